// A cashier's whole round through the program, from the home: find a customer by part of a phone
// number, collect a month with its late fee, see the contract, the home and the operations log
// follow, and undo the payment from the log.
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "customers/ui/CustomerFileScreen.h"
#include "engine/ui/AuditLogScreen.h"
#include "home/HomeProviders.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "sales/ui/CollectPaymentPage.h"
#include "sales/ui/CollectScreen.h"
#include "security/ui/SettingsScreen.h"
#include "security/ui/SettingsSections.h"
#include "shell/MoneyText.h"
#include "shell/ui/MerchantHome.h"
#include "testkit/DatabaseDump.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"
#include "testkit/Widgets.h"

namespace {

class CollectWalkTest : public HomeShopFixture {
  protected:
    QWidget* window() { return host->window.get(); }
    QWidget* top() { return navigator->topPage(); }
    void snap(const QString& name) {
        runPostedEvents();
        waitForAnimations(window());
        runPostedEvents();
        saveScreenshot(*window(), name);
    }
    void press(QWidget* root, const char* name) {
        auto* w = findShown<QWidget>(root, name);
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        runPostedEvents();
    }
    ModalRoute* routeWith(const char* child) {
        ModalRoute* route = nullptr;
        waitUntil([&] {
            route = ModalRoute::topOf(window());
            return route && route->findChild<QWidget*>(QString::fromLatin1(child));
        });
        return route;
    }
    // The home's figure of money collected in the chosen period (today), as shown.
    QString shownIncome() {
        auto* l = window()->findChild<QLabel*>(QStringLiteral("incomeCollected"));
        return l && l->isVisibleTo(window()) ? l->text() : QString();
    }
    std::int64_t collectedToday() { return read(homeIncomeFiguresProvider(*scope)).collected; }
    // The months and the payments as stored, row for row.
    QStringList schedulesAndPayments() {
        return run([](Db& db) {
            const auto tables = dumpTables(db, false, false);
            return tables.at(QStringLiteral("installment_rows")) +
                   tables.at(QStringLiteral("payments"));
        });
    }
    void backHome() {
        while (navigator->depth() > 1) navigator->pop();
        runPostedEvents();
    }
    Navigator* navigator = nullptr;
};

}  // namespace

TEST_F(CollectWalkTest, FromTheHomeACollectedMonthShowsEverywhereAndItsUndoRestoresIt) {
    buildShop();
    setting(QStringLiteral("lookup_sync_asked"), QStringLiteral("true"));
    setting(QStringLiteral("tour_done"), QStringLiteral("true"));
    setting(QStringLiteral("privacy_mode"), QStringLiteral("false"));
    // 15 ج a month late beyond three days: the phone's May and June are.
    setting(QStringLiteral("late_fee_mode"), QStringLiteral("fixed"));
    setting(QStringLiteral("late_fee_amount"), QStringLiteral("1500"));
    setting(QStringLiteral("late_fee_grace"), QStringLiteral("3"));
    signIn(UserRole::manager);
    host = std::make_unique<UiHost>();
    host->window->resize(720, 1100);
    navigator = fillWithNavigator(window());
    navigator->push(createMerchantHome(*scope));

    const std::int64_t incomeBefore = collectedToday();
    ASSERT_TRUE(waitUntil([&] { return shownIncome() == formatMoney(incomeBefore); }));
    const QStringList storedBefore = schedulesAndPayments();
    snap(QStringLiteral("walk_1_home"));

    // The collect tile, then part of منى's second phone (+20 111 222 3333).
    press(top(), "quickAction_collect");
    auto* collect = dynamic_cast<CollectScreen*>(top());
    ASSERT_NE(collect, nullptr);
    ASSERT_TRUE(waitUntil([&] { return collect->searchField() != nullptr; }));
    typeText(collect->searchField(), QStringLiteral("3333"));
    ASSERT_TRUE(waitUntil([&] {
        return collect->searchText() == QStringLiteral("3333") &&
               collect->findChildren<QWidget*>(QStringLiteral("customerPickTile")).size() == 1 &&
               findShown(collect, "pickContract");
    }));
    snap(QStringLiteral("walk_2_picker"));
    press(collect, "pickContract");

    // The payment page: a month of 1000 ج with the late fee of May and June taken.
    CollectPaymentPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = collect->paymentPage();
        return page && findShown(page, "collectConfirmButton") &&
               findShown(page, "collectLateFeeSection");
    }));
    EXPECT_EQ(collect->chosenContract(), phone);
    auto* amount = findShown<MoneyField>(page, "collectAmountField");
    ASSERT_NE(amount, nullptr);
    amount->input()->selectAll();
    typeText(amount->input(), QStringLiteral("1000"));
    findShown<SwitchRow>(page, "takeLateFeeSwitch")->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return page->takesLateFee(); }));
    ASSERT_TRUE(waitUntil([&] {
        auto* l = findShown<QLabel>(page, "confirmLabel");
        return l && l->text() == QStringLiteral("استلمت ") + formatMoneyExact(103000);
    }));
    snap(QStringLiteral("walk_3_payment_page"));
    findShown<QPushButton>(page, "collectConfirmButton")->click();
    ModalRoute* done = routeWith("paymentDoneDialog");
    ASSERT_NE(done, nullptr);
    snap(QStringLiteral("walk_4_payment_done"));
    done->findChild<QPushButton*>(QStringLiteral("paymentDoneClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::topOf(window()) && navigator->depth() == 1; }));

    // The home follows at once.
    EXPECT_TRUE(waitUntil([&] { return shownIncome() == formatMoney(incomeBefore + 103000); }))
        << shownIncome().toStdString();
    snap(QStringLiteral("walk_5_home_after"));

    // The customer's file, from the customers list: 3000 ج left of the phone, May paid.
    press(top(), "quickAction_customers");
    QListView* list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = findShown<QListView>(top(), "customersTable");
        return list && list->model()->rowCount() == 4;
    }));
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()
                ->index(i, 0)
                .data(Qt::DisplayRole)
                .toString()
                .contains(QStringLiteral("منى")))
            row = i;
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<CustomerFileScreen*>(top()) != nullptr; }));
    QWidget* file = top();
    ASSERT_TRUE(waitUntil([&] {
        auto* balance = findShown<AnimatedNumberText>(file, "balanceAmount");
        return balance && balance->value() == 300000;
    }));
    snap(QStringLiteral("walk_6_customer_file"));

    // The operations log, from the settings: the payment is its newest entry.
    backHome();
    press(top(), "homeSettingsButton");
    SettingsNavTile* logTile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* t : top()->findChildren<SettingsNavTile*>(QStringLiteral("settingsNavTile")))
            if (t->title() == QStringLiteral("سجل العمليات")) logTile = t;
        return logTile != nullptr;
    }));
    logTile->tap();
    // The log's rows may be built again while the test waits (a refresh): they are found anew
    // each time they are used.
    OperationsLogRows* rows = nullptr;
    const auto logShowsThePayment = [&] {
        rows = top()->findChild<OperationsLogRows*>(QStringLiteral("operationsLogRows"));
        return rows && !rows->rows().empty() && rows->rows().front().entry.contractId == phone;
    };
    ASSERT_TRUE(waitUntil(logShowsThePayment));
    const AuditLogData newest = rows->rows().front().entry;
    EXPECT_EQ(newest.action, QStringLiteral("payment"));
    snap(QStringLiteral("walk_7_log"));

    // Its undo, through its button and the confirmation.
    ASSERT_TRUE(waitUntil(logShowsThePayment));
    const QRect undo = rows->undoRect(newest.id);
    ASSERT_FALSE(undo.isEmpty());
    QTest::mouseClick(rows, Qt::LeftButton, {}, undo.center());
    ModalRoute* confirm = routeWith("undoConfirmDialog");
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>(QStringLiteral("undoConfirmYes"))->click();
    ASSERT_TRUE(waitUntil([&] {
        SnackBar* snack = SnackBar::current(window());
        return snack &&
               snack->text() == QStringLiteral("اتراجعنا عن العملية — كل حاجة رجعت زي ما كانت");
    }));
    snap(QStringLiteral("walk_8_log_undone"));
    EXPECT_EQ(schedulesAndPayments(), storedBefore);

    backHome();
    EXPECT_TRUE(waitUntil([&] { return shownIncome() == formatMoney(incomeBefore); }))
        << shownIncome().toStdString();
    EXPECT_EQ(collectedToday(), incomeBefore);
}
