// The program's screens by name. A new screen adds its entry here; a screen whose work is
// still to come has no factory and opens the placeholder page of its title.
#include "customers/ui/CustomerFileScreen.h"
#include "customers/ui/CustomerScoresScreen.h"
#include "customers/ui/CustomersScreen.h"
#include "engine/ui/AuditLogScreen.h"
#include "kit/RouteTable.h"
#include "sales/ui/CashSaleScreen.h"
#include "sales/ui/CollectScreen.h"
#include "sales/ui/ContractEditScreen.h"
#include "sales/ui/ContractPage.h"
#include "sales/ui/DueListScreen.h"
#include "sales/ui/EarlierPaymentsScreen.h"
#include "sales/ui/InstallmentSaleWizard.h"
#include "sales/ui/QuickCalculatorScreen.h"
#include "security/ui/EmployeesScreen.h"
#include "security/ui/ModeSwitchScreens.h"
#include "security/ui/ProfitLockGate.h"
#include "security/ui/SettingsScreen.h"
#include "shell/ui/AppRoot.h"

namespace {

Route placeholder(const char* name, QString title, PlaceholderOptions options = {}) {
    return Route{QString::fromLatin1(name), std::move(title), nullptr, std::move(options)};
}

Route screen(const char* name, QString title, std::function<QWidget*(AppScope&)> factory) {
    return Route{QString::fromLatin1(name), std::move(title), std::move(factory), {}};
}

// A screen made for one record: the factory reads the arguments of the call that opens it.
Route recordScreen(const char* name, QString title,
                   std::function<QWidget*(AppScope&, const QVariantMap&)> factory) {
    Route route{QString::fromLatin1(name), std::move(title), nullptr, {}};
    route.factoryWithArguments = std::move(factory);
    return route;
}

// The page of a screen still to come that already has its own name: only its app bar.
PlaceholderOptions barePage(const char* pageName) {
    return PlaceholderOptions{QString::fromLatin1(pageName), true, false, {}};
}

// The collect screen: without a "contractId" on the customer picker, with one on that
// contract's payment page.
Route collectRoute() {
    Route route = screen("collect", QStringLiteral("استلام قسط"), [](AppScope& scope) -> QWidget* {
        return new CollectScreen(scope, std::nullopt);
    });
    route.factoryWithArguments = [](AppScope& scope, const QVariantMap& a) -> QWidget* {
        const QVariant id = a.value(QStringLiteral("contractId"));
        return new CollectScreen(
            scope, id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt);
    };
    return route;
}

}  // namespace

const RouteTable& appRouteTable() {
    static const RouteTable table({
        collectRoute(),
        screen("new_sale", QStringLiteral("بيع جديد"),
               [](AppScope& scope) -> QWidget* {
                   return new ScreenNameTag(QStringLiteral("new_sale"),
                                            new InstallmentSaleWizard(scope));
               }),
        screen("customers", QStringLiteral("العملاء"),
               [](AppScope& scope) -> QWidget* { return new CustomersScreen(scope); }),
        screen("cash_sale", QStringLiteral("بيع كاش"),
               [](AppScope& scope) -> QWidget* {
                   return new ScreenNameTag(QStringLiteral("cash_sale"), new CashSaleScreen(scope));
               }),
        screen("installments", QStringLiteral("الأقساط والمتأخرات"),
               [](AppScope& scope) -> QWidget* { return new DueListScreen(scope); }),
        screen("customer_scores", QStringLiteral("تصنيف العملاء"),
               [](AppScope& scope) -> QWidget* { return new CustomerScoresScreen(scope); }),
        screen("calculator", QStringLiteral("الحاسبة السريعة"),
               [](AppScope& scope) -> QWidget* {
                   return new ScreenNameTag(QStringLiteral("calculator"),
                                            new QuickCalculatorScreen(scope));
               }),
        screen("profit", QStringLiteral("الأرباح"),
               [](AppScope& scope) -> QWidget* {
                   return new ProfitLockGate(
                       scope,
                       createPlaceholderPage(QStringLiteral("profit"), QStringLiteral("الأرباح")));
               }),
        placeholder("expenses", QStringLiteral("المصاريف")),
        placeholder("backup", QStringLiteral("النسخة الاحتياطية")),
        screen("settings", QStringLiteral("الحساب والإعدادات"),
               [](AppScope& scope) -> QWidget* { return new SettingsScreen(scope); }),
        // A customer's page, opened with his id ("customerId").
        recordScreen("customer_file", QStringLiteral("ملف العميل"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new CustomerFileScreen(
                             scope, a.value(QStringLiteral("customerId")).toLongLong());
                     }),
        placeholder("restore", QStringLiteral("استرجاع نسخة احتياطية"), barePage("restoreScreen")),
        placeholder("lookup", QStringLiteral("استعلام عن عقد"), barePage("lookupScreen")),
        screen("customer_mode_settings", QStringLiteral("الإعدادات"),
               [](AppScope& scope) -> QWidget* { return new CustomerModeSettingsScreen(scope); }),
        // The screens the settings list leads to.
        screen("employees", QStringLiteral("الموظفين والصلاحيات"),
               [](AppScope& scope) -> QWidget* { return new EmployeesScreen(scope); }),
        placeholder("reminder_template", QStringLiteral("رسالة الواتساب")),
        placeholder("excel_export", QStringLiteral("تصدير البيانات Excel")),
        screen("operations_log", QStringLiteral("سجل العمليات"),
               [](AppScope& scope) -> QWidget* { return createOperationsLogScreen(scope); }),
        placeholder("lookup_by_code", QStringLiteral("استعلام بكود العقد")),
        // A contract's screens, opened with its id ("contractId") and, for the page, the item
        // name its opener knows ("title").
        recordScreen("contract", QStringLiteral("السلعة"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new CustomerFileContractSheet(
                             scope, a.value(QStringLiteral("contractId")).toLongLong(),
                             a.value(QStringLiteral("title")).toString());
                     }),
        recordScreen("contract_edit", QStringLiteral("تعديل السلعة"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new ContractEditScreen(
                             scope, a.value(QStringLiteral("contractId")).toLongLong());
                     }),
        recordScreen("earlier_payments", QStringLiteral("أقساط اتدفعت قبل كده"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new EarlierPaymentsScreen(
                             scope, a.value(QStringLiteral("contractId")).toLongLong());
                     }),
    });
    return table;
}
