// The program's screens by name, and their typed openers (kit/RouteOpeners.h). A new screen
// adds its entry to the table and its opener below; a screen whose work is still to come has no
// factory and opens the placeholder page of its title.
#include <string_view>
#include <vector>

#include "backup/ui/BackupScreen.h"
#include "backup/ui/RestoreSourceScreen.h"
#include "customers/ui/CustomerFileScreen.h"
#include "customers/ui/CustomerScoresScreen.h"
#include "customers/ui/CustomersScreen.h"
#include "documents/ui/ExcelExportScreen.h"
#include "documents/ui/ExpensesScreen.h"
#include "documents/ui/ProfitReportScreen.h"
#include "documents/ui/ReminderTemplateScreen.h"
#include "engine/ui/AuditLogScreen.h"
#include "kit/Actions.h"
#include "kit/RouteOpeners.h"
#include "kit/RouteTable.h"
#include "lookup/ui/LookupScreen.h"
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

namespace {

// The name of every route, once: the table's entries and the openers below may name only these,
// so a misspelt name does not compile.
constexpr std::string_view routeNames[] = {
    "collect",
    "new_sale",
    "customers",
    "cash_sale",
    "installments",
    "customer_scores",
    "calculator",
    "profit",
    "expenses",
    "backup",
    "settings",
    "customer_file",
    "restore",
    "lookup",
    "customer_mode_settings",
    "employees",
    "reminder_template",
    "excel_export",
    "operations_log",
    "lookup_by_code",
    "contract",
    "contract_edit",
    "earlier_payments",
};

constexpr bool isRouteName(std::string_view name) {
    for (std::string_view known : routeNames)
        if (known == name) return true;
    return false;
}

// A route's name, checked against routeNames when the program is compiled.
class RouteName {
  public:
    // Not explicit: each use writes the name as a literal.
    consteval RouteName(const char* name) : name_(name) {
        if (!isRouteName(name_)) throw "not the name of a route";
    }
    QString text() const { return QString::fromLatin1(name_); }

  private:
    const char* name_;
};

// The arguments the record screens are opened with: written only by the openers below.
const QString contractIdKey = QStringLiteral("contractId");
const QString customerIdKey = QStringLiteral("customerId");
const QString itemNameKey = QStringLiteral("title");

Route screen(RouteName name, QString title, std::function<QWidget*(AppScope&)> factory) {
    return Route{name.text(), std::move(title), std::move(factory), {}};
}

// A screen made for one record: the factory reads the arguments of the call that opens it.
Route recordScreen(RouteName name, QString title,
                   std::function<QWidget*(AppScope&, const QVariantMap&)> factory) {
    Route route{name.text(), std::move(title), nullptr, {}};
    route.factoryWithArguments = std::move(factory);
    return route;
}

// The collect screen: without a "contractId" on the customer picker, with one on that
// contract's payment page.
Route collectRoute() {
    Route route = screen("collect", QStringLiteral("استلام قسط"), [](AppScope& scope) -> QWidget* {
        return new CollectScreen(scope, std::nullopt);
    });
    route.factoryWithArguments = [](AppScope& scope, const QVariantMap& a) -> QWidget* {
        const QVariant id = a.value(contractIdKey);
        return new CollectScreen(
            scope, id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt);
    };
    return route;
}

// The screens the home leads to: its actions and menu, the backup, the settings, a customer's
// page and the restore.
std::vector<Route> homeRoutes() {
    return {
        collectRoute(),
        screen("new_sale", QStringLiteral("بيع جديد"),
               [](AppScope& scope) -> QWidget* { return new InstallmentSaleWizard(scope); }),
        screen("customers", QStringLiteral("العملاء"),
               [](AppScope& scope) -> QWidget* { return new CustomersScreen(scope); }),
        screen("cash_sale", QStringLiteral("بيع كاش"),
               [](AppScope& scope) -> QWidget* { return new CashSaleScreen(scope); }),
        screen("installments", QStringLiteral("الأقساط والمتأخرات"),
               [](AppScope& scope) -> QWidget* { return new DueListScreen(scope); }),
        screen("customer_scores", QStringLiteral("تصنيف العملاء"),
               [](AppScope& scope) -> QWidget* { return new CustomerScoresScreen(scope); }),
        screen("calculator", QStringLiteral("الحاسبة السريعة"),
               [](AppScope& scope) -> QWidget* { return new QuickCalculatorScreen(scope); }),
        screen("profit", QStringLiteral("الأرباح"),
               [](AppScope& scope) -> QWidget* {
                   // The report is made, and starts reading its figures, once the gate opens.
                   return new ProfitLockGate(
                       scope, [&scope]() -> QWidget* { return new ProfitReportScreen(scope); });
               }),
        screen("expenses", QStringLiteral("المصاريف"),
               [](AppScope& scope) -> QWidget* { return new ExpensesScreen(scope); }),
        screen("backup", QStringLiteral("النسخة الاحتياطية"),
               [](AppScope& scope) -> QWidget* { return new BackupScreen(scope); }),
        screen("settings", QStringLiteral("الحساب والإعدادات"),
               [](AppScope& scope) -> QWidget* { return new SettingsScreen(scope); }),
        // A customer's page, opened with his id ("customerId").
        recordScreen("customer_file", QStringLiteral("ملف العميل"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new CustomerFileScreen(scope, a.value(customerIdKey).toLongLong());
                     }),
        screen("restore", QStringLiteral("استرجاع نسخة احتياطية"),
               [](AppScope& scope) -> QWidget* { return new RestoreSourceScreen(scope); }),
    };
}

// Customer mode's screens.
std::vector<Route> customerModeRoutes() {
    return {
        // The lookup screen as customer mode's home: the codes found are kept.
        screen("lookup", QStringLiteral("استعلام عن عقد"),
               [](AppScope& scope) -> QWidget* { return new LookupScreen(scope, true); }),
        screen("customer_mode_settings", QStringLiteral("الإعدادات"),
               [](AppScope& scope) -> QWidget* { return new CustomerModeSettingsScreen(scope); }),
    };
}

// The screens the settings list leads to.
std::vector<Route> settingsRoutes() {
    return {
        screen("employees", QStringLiteral("الموظفين والصلاحيات"),
               [](AppScope& scope) -> QWidget* { return new EmployeesScreen(scope); }),
        screen("reminder_template", QStringLiteral("رسالة الواتساب"),
               [](AppScope& scope) -> QWidget* { return new ReminderTemplateScreen(scope); }),
        screen("excel_export", QStringLiteral("تصدير البيانات Excel"),
               [](AppScope& scope) -> QWidget* { return new ExcelExportScreen(scope); }),
        screen("operations_log", QStringLiteral("سجل العمليات"),
               [](AppScope& scope) -> QWidget* { return createOperationsLogScreen(scope); }),
        // The same screen opened from the shop's settings: nothing is kept.
        screen("lookup_by_code", QStringLiteral("استعلام بكود العقد"),
               [](AppScope& scope) -> QWidget* { return new LookupScreen(scope, false); }),
    };
}

// A contract's screens, opened with its id ("contractId") and, for the page, the item name its
// opener knows ("title").
std::vector<Route> contractRoutes() {
    return {
        recordScreen("contract", QStringLiteral("السلعة"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new CustomerFileContractSheet(scope,
                                                              a.value(contractIdKey).toLongLong(),
                                                              a.value(itemNameKey).toString());
                     }),
        recordScreen("contract_edit", QStringLiteral("تعديل السلعة"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new ContractEditScreen(scope, a.value(contractIdKey).toLongLong());
                     }),
        recordScreen("earlier_payments", QStringLiteral("أقساط اتدفعت قبل كده"),
                     [](AppScope& scope, const QVariantMap& a) -> QWidget* {
                         return new EarlierPaymentsScreen(scope,
                                                          a.value(contractIdKey).toLongLong());
                     }),
    };
}

// Every route, the groups one after the other.
std::vector<Route> allRoutes() {
    std::vector<Route> routes;
    for (const std::vector<Route>& group :
         {homeRoutes(), customerModeRoutes(), settingsRoutes(), contractRoutes()})
        routes.insert(routes.end(), group.begin(), group.end());
    return routes;
}

}  // namespace

const RouteTable& appRouteTable() {
    static const RouteTable table(allRoutes());
    return table;
}

QStringList appRouteNames() {
    QStringList names;
    for (std::string_view name : routeNames)
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names;
}

namespace {

// The page of the named route of the table, given the arguments of its opener.
QWidget* routePage(AppScope& scope, RouteName name, const QVariantMap& arguments = {}) {
    return appRouteTable().page(scope, name.text(), arguments);
}

void openRoutePage(AppScope& scope, QWidget* context, RouteName name,
                   const QVariantMap& arguments = {}) {
    if (context) openPage(context, routePage(scope, name, arguments));
}

QVariantMap contractArguments(std::int64_t contractId) {
    return {{contractIdKey, qlonglong(contractId)}};
}

QVariantMap customerArguments(std::int64_t customerId) {
    return {{customerIdKey, qlonglong(customerId)}};
}

}  // namespace

void openCollect(AppScope& scope, QWidget* context, std::optional<std::int64_t> contractId) {
    openRoutePage(scope, context, "collect",
                  contractId ? contractArguments(*contractId) : QVariantMap{});
}

void openCustomerFile(AppScope& scope, QWidget* context, std::int64_t customerId) {
    openRoutePage(scope, context, "customer_file", customerArguments(customerId));
}

void replaceWithCustomerFile(AppScope& scope, QWidget* context, std::int64_t customerId) {
    if (context)
        openPage(context, routePage(scope, "customer_file", customerArguments(customerId)), true);
}

void openContract(AppScope& scope, QWidget* context, std::int64_t contractId,
                  const QString& itemName) {
    QVariantMap arguments = contractArguments(contractId);
    arguments.insert(itemNameKey, itemName);
    openRoutePage(scope, context, "contract", arguments);
}

void openContractEdit(AppScope& scope, QWidget* context, std::int64_t contractId) {
    openRoutePage(scope, context, "contract_edit", contractArguments(contractId));
}

void openEarlierPayments(AppScope& scope, QWidget* context, std::int64_t contractId) {
    openRoutePage(scope, context, "earlier_payments", contractArguments(contractId));
}

void openNewSale(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "new_sale");
}

void openCashSale(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "cash_sale");
}

void openCalculator(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "calculator");
}

void openCustomers(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "customers");
}

void openCustomerScores(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "customer_scores");
}

void openInstallments(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "installments");
}

void openSettings(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "settings");
}

void openCustomerModeSettings(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "customer_mode_settings");
}

void openEmployees(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "employees");
}

void openOperationsLog(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "operations_log");
}

void openProfit(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "profit");
}

void openExpenses(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "expenses");
}

void openBackup(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "backup");
}

void openRestore(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "restore");
}

void openReminderTemplate(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "reminder_template");
}

void openExcelExport(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "excel_export");
}

void openLookupByCode(AppScope& scope, QWidget* context) {
    openRoutePage(scope, context, "lookup_by_code");
}

QWidget* createLookupHome(AppScope& scope) {
    return appRouteTable().page(scope, RouteName("lookup").text(), {});
}
