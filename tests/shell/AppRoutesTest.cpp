/*
 * Opens each screen of the route table through its opener function and checks that the right page
 * appears. A list of walks pairs a route name with the call that opens it; the list is first
 * compared with the table, then run one by one on a single navigator. Each step opens a page,
 * checks it and pops it, so the next starts from the same base page.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <functional>

#include "data/QueryHelpers.h"
#include "kit/Actions.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/RouteTable.h"
#include "testkit/HomeShop.h"

namespace {

class AppRoutes : public HomeShopFixture {
  protected:
    // The shop and the signed-in manager come before the window, so pages open with data and a
    // user in place. The empty widget pushed last is the base page that each walk returns to.
    void SetUp() override {
        HomeShopFixture::SetUp();
        buildShop();
        signIn(UserRole::manager);
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        navigator->push(new QWidget);
    }

    Navigator* navigator = nullptr;
};

// One route of the table, opened through its typed opener; a record screen also says which
// property of its page carries the record's id.
struct RouteWalk {
    const char* name;
    std::function<void(AppScope&, QWidget*)> open;
    // Null for a screen without a record, which skips the id check.
    const char* idProperty = nullptr;
    std::int64_t id = 0;
};

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

TEST_F(AppRoutes, EveryRouteOpensItsPageThroughItsOpener) {
    // The customer's id is taken from the contract, so the customer file opens for someone who
    // exists in the shop.
    const std::int64_t karim = run([this](Db& db) { return contractById(db, tv)->customerId; });
    const std::vector<RouteWalk> walks = {
        {"collect", [](AppScope& s, QWidget* c) { openCollect(s, c); }},
        {"new_sale", &openNewSale},
        {"customers", &openCustomers},
        {"cash_sale", &openCashSale},
        {"installments", &openInstallments},
        {"customer_scores", &openCustomerScores},
        {"calculator", &openCalculator},
        {"profit", &openProfit},
        {"expenses", &openExpenses},
        {"backup", &openBackup},
        {"settings", &openSettings},
        {"customer_file", [karim](AppScope& s, QWidget* c) { openCustomerFile(s, c, karim); },
         "customerId", karim},
        {"restore", &openRestore},
        {"lookup", [](AppScope& s, QWidget* c) { openPage(c, createLookupHome(s)); }},
        {"customer_mode_settings", &openCustomerModeSettings},
        {"employees", &openEmployees},
        {"reminder_template", &openReminderTemplate},
        {"excel_export", &openExcelExport},
        {"operations_log", &openOperationsLog},
        {"lookup_by_code", &openLookupByCode},
        {"contract",
         [this](AppScope& s, QWidget* c) { openContract(s, c, tv, QStringLiteral("شاشة")); },
         "contractId", tv},
        {"contract_edit", [this](AppScope& s, QWidget* c) { openContractEdit(s, c, tv); },
         "contractId", tv},
        {"earlier_payments", [this](AppScope& s, QWidget* c) { openEarlierPayments(s, c, tv); },
         "contractId", tv},
    };

    // The walk covers the table, the table has one route for each name an opener may open.
    QStringList walked, registered;
    // Sorting makes the order of the lists irrelevant but keeps repeats, so a route left out or
    // walked twice fails.
    for (const RouteWalk& w : walks) walked << QString::fromLatin1(w.name);
    for (const Route& route : appRouteTable().routes()) registered << route.name;
    EXPECT_EQ(sorted(walked), sorted(registered));
    EXPECT_EQ(sorted(appRouteNames()), sorted(registered));
    // Works on a copy, because removeDuplicates changes its list; it returns how many entries it
    // removed.
    EXPECT_EQ(QStringList(registered).removeDuplicates(), 0);

    for (const RouteWalk& w : walks) {
        SCOPED_TRACE(w.name);
        const QString name = QString::fromLatin1(w.name);
        const Route* route = appRouteTable().find(name);
        ASSERT_NE(route, nullptr);
        QWidget* before = navigator->topPage();
        w.open(*scope, before);
        QWidget* page = navigator->topPage();
        // Stops the test if nothing opened, since the pop below would otherwise act on the base
        // page.
        ASSERT_NE(page, before);
        EXPECT_EQ(page->property("screenName").toString(), name);
        // A screen that exists opens its own page, a screen still to come its placeholder.
        const bool planned = page->objectName().startsWith(QLatin1String("plannedScreen_")) ||
                             page->objectName() == route->placeholder.pageName;
        // The page shown and the table must agree: a placeholder appears exactly when the route
        // has neither kind of factory.
        EXPECT_EQ(planned, !route->factory && !route->factoryWithArguments) << page->objectName();
        if (w.idProperty) {
            // A page lacking the property would read as 0 and fail against a real id.
            EXPECT_EQ(page->property(w.idProperty).toLongLong(), w.id);
        }
        // The events posted by the pop are run before the next walk, which relies on the base page
        // being on top again.
        navigator->pop();
        runPostedEvents();
        ASSERT_EQ(navigator->topPage(), before);
    }
}

}  // namespace
