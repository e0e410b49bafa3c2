// The program's screens by name. A new screen adds its entry here; a screen whose work is
// still to come has no factory and opens the placeholder page of its title.
#include "kit/RouteTable.h"
#include "security/ui/ProfitLockGate.h"
#include "security/ui/SettingsScreen.h"

namespace {

Route placeholder(const char* name, QString title) {
    return Route{QString::fromLatin1(name), std::move(title), nullptr};
}

}  // namespace

const RouteTable& appRouteTable() {
    static const RouteTable table({
        placeholder("collect", QStringLiteral("استلام قسط")),
        placeholder("new_sale", QStringLiteral("بيع جديد")),
        placeholder("customers", QStringLiteral("العملاء")),
        placeholder("cash_sale", QStringLiteral("بيع كاش")),
        placeholder("installments", QStringLiteral("الأقساط والمتأخرات")),
        placeholder("customer_scores", QStringLiteral("تصنيف العملاء")),
        placeholder("calculator", QStringLiteral("الحاسبة السريعة")),
        Route{QStringLiteral("profit"), QStringLiteral("الأرباح"),
              [](AppScope& scope) -> QWidget* {
                  return new ProfitLockGate(
                      scope,
                      createPlaceholderPage(QStringLiteral("profit"), QStringLiteral("الأرباح")));
              }},
        placeholder("expenses", QStringLiteral("المصاريف")),
        placeholder("backup", QStringLiteral("النسخة الاحتياطية")),
        Route{QStringLiteral("settings"), QStringLiteral("الحساب والإعدادات"),
              [](AppScope& scope) -> QWidget* { return new SettingsScreen(scope); }},
        placeholder("customer_file", QStringLiteral("ملف العميل")),
    });
    return table;
}
