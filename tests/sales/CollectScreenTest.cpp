// The collect screen on the small shop, through its widgets: the picker (today's months, the
// search), the payment page's preview against what the posting stores, the late fee, the month
// not paid, the note and promise, and the guards of every write.
#include <QCoroTask>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "ContractScreensFixture.h"
#include "backup/HandoverRole.h"
#include "engine/EnumLabels.h"
#include "engine/MonthActions.h"
#include "kit/ProgressCircle.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "sales/CollectPreview.h"
#include "sales/ui/AmountChoiceCard.h"
#include "sales/ui/CollectNoteSection.h"
#include "sales/ui/CollectPaymentPage.h"
#include "sales/ui/CollectScreen.h"
#include "sales/ui/DueListScreen.h"
#include "sales/ui/InstallmentTile.h"
#include "sales/ui/RescheduleSheet.h"
#include "security/ui/SettingsSections.h"
#include "testkit/AwaitTask.h"

namespace {

// Drives the collect screen through its widgets over a small shop database and checks both what is
// shown and what is stored. The fixture opens the screen, waits for its payment page, types and
// presses through small helpers, and then reads payments and months back from the database. A test
// that changes rows directly calls bumpDataRevision when open pages or cached data must read them
// again. Choices rebuild the page, so widgets are looked up anew after such a step instead of
// being kept. Amounts are typed in whole units and stored in piasters, so a typed 1000 is 100000
// in the rows.
class CollectScreenTest : public ContractScreensFixture {
  public:
    // The role cache is cleared before the base sets up and again after it tears down, so a role
    // written by one test with writeHandoverRole does not reach the next.
    void SetUp() override {
        resetHandoverRoleCache();
        ContractScreensFixture::SetUp();
    }
    void TearDown() override {
        ContractScreensFixture::TearDown();
        resetHandoverRoleCache();
    }
    // Opens the collect screen as its callers do, with or without a contract.
    CollectScreen* openCollect(std::optional<std::int64_t> contractId = std::nullopt) {
        ::openCollect(*scope, navigator->topPage(), contractId);
        // The cast gives null when another page is on top. The expectation records that and the
        // null is still returned, so the caller has to expect it.
        auto* screen = dynamic_cast<CollectScreen*>(navigator->topPage());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // The payment page of the screen once its data has come.
    CollectPaymentPage* pageOf(CollectScreen* screen) {
        // Two widgets end the wait because a finished contract shows collectFinished and has no
        // confirm button; waiting for the button alone would time out there.
        EXPECT_TRUE(waitUntil([&] {
            return screen->paymentPage() &&
                   (findShown(screen->paymentPage(), "collectConfirmButton") ||
                    findShown(screen->paymentPage(), "collectFinished"));
        }));
        return screen->paymentPage();
    }
    CollectPaymentPage* openPage(std::int64_t contractId) {
        return pageOf(openCollect(contractId));
    }
    QPushButton* confirmButton(QWidget* page) {
        return findShown<QPushButton>(page, "collectConfirmButton");
    }
    QString confirmText(QWidget* page) {
        auto* l = findShown<QLabel>(page, "confirmLabel");
        return l ? l->text() : QString();
    }
    QString confirmSecond(QWidget* page) {
        auto* l = findShown<QLabel>(page, "confirmSecondLine");
        return l ? l->text() : QString();
    }
    QStringList previewTexts(QWidget* page) {
        // The notices come back in the order they stand in the preview. A page without a preview
        // gives an empty list, which tests use to show that nothing is promised for an unreadable
        // amount.
        QStringList out;
        if (auto* holder = findShown(page, "collectPreview"))
            for (InfoBox* box : holder->findChildren<InfoBox*>(QStringLiteral("previewNotice")))
                out << box->text();
        return out;
    }
    void typeAmount(QWidget* page, const QString& text) {
        typeMoney(page, "collectAmountField", text);
    }
    std::vector<Payment> payments(std::int64_t contractId) {
        return run([contractId](Db& db) { return paymentsOf(db, contractId); });
    }
    std::vector<InstallmentRow> months(std::int64_t contractId) {
        return run([contractId](Db& db) { return installmentsOfContract(db, contractId); });
    }
    // Sums what is still open on the stored rows rather than reading a label, so the preview's
    // figure can be checked against an independent one.
    std::int64_t storedRemaining(std::int64_t contractId) {
        std::int64_t sum = 0;
        for (const InstallmentRow& r : months(contractId))
            sum += installmentRemaining(scheduleRowFromInstallmentRow(r));
        return sum;
    }
    // Clicks the tile of the segmented choice with the label.
    void choose(QWidget* root, const char* choice, const QString& label) {
        auto* c = findShown<SegmentedChoice>(root, choice);
        // The assertion leaves this helper and not the test that called it, so a missing choice
        // shows up as a recorded failure while the test goes on.
        ASSERT_NE(c, nullptr) << choice;
        for (ChoiceTile* tile : c->tiles())
            if (tile->label() == label) {
                QTest::mouseClick(tile, Qt::LeftButton);
                runPostedEvents();
                return;
            }
        ADD_FAILURE() << "no tile " << label.toStdString();
    }
    // Presses confirm and closes the payment-done dialog; answers its summary line.
    QString confirmAndCloseDialog(QWidget* page) {
        // Uses click() on the button, which does nothing while it is disabled; the wait for a
        // route then yields null and the answer is an empty string.
        confirmButton(page)->click();
        ModalRoute* route = waitForRoute();
        if (!route) return QString();
        if (route->findChild<QWidget*>(QStringLiteral("rescheduleSheet"))) {
            // A last month left short: the reschedule is offered first, and left for later.
            answer("rescheduleLater");
            waitUntil([&] {
                // The first route was the reschedule sheet and is on its way out after the answer.
                // The pointer is taken again from the top until the done dialog is there, since
                // the old one must not be used any more.
                route = ModalRoute::topOf(window());
                return route && route->findChild<QWidget*>(QStringLiteral("paymentDoneDialog"));
            });
            if (!route) return QString();
        }
        // The line is copied before the dialog is answered, because closing it takes the label
        // away.
        auto* line = route->findChild<QLabel*>(QStringLiteral("paymentDoneLine"));
        const QString text = line ? line->text() : QString();
        answer("paymentDoneClose");
        return text;
    }
    // A new customer's contract shaped as the phone's: months of 1,000 due Apr..Aug 10 with
    // April paid.
    std::int64_t phoneLike() {
        // The monthly sum comes from (600000 - 100000) / 5 = 100000. After April is collected
        // 400000 stays open, and the contract has two payments: the down payment and April.
        const std::int64_t c = customer(QStringLiteral("منى عادل"), QStringLiteral("555"));
        const std::int64_t id =
            sale(c, QStringLiteral("موبايل"), 600000, 100000, 5, day(2024, 3, 5));
        collect(id, 100000, QDateTime(QDate(2024, 4, 12), QTime(18, 0)));
        return id;
    }
    // Shaped as the fridge's: months of 2,000 due Feb..Jul 10, all but July paid.
    std::int64_t fridgeLike() {
        // Here (1400000 - 200000) / 6 = 200000 a month. Five months are collected in the loop, so
        // the one left is also the last, with no later month to carry a shortfall.
        const std::int64_t c = customer(QStringLiteral("أحمد سمير"), QStringLiteral("556"));
        const std::int64_t id =
            sale(c, QStringLiteral("تلاجة"), 1400000, 200000, 6, day(2024, 1, 20));
        for (int m = 2; m <= 6; ++m)
            collect(id, 200000, QDateTime(QDate(2024, m, 10), QTime(11, 0)));
        return id;
    }
    bool collectClosed() { return dynamic_cast<CollectScreen*>(navigator->topPage()) == nullptr; }
    void lateFeesOf1500PerMonth() {
        // The fee is a fixed 1500 piasters for a month late beyond three days of grace. On 15 June
        // the phone's May and June both qualify, which is the 3000 seen in the tests below.
        setting(QStringLiteral("late_fee_mode"), QStringLiteral("fixed"));
        setting(QStringLiteral("late_fee_amount"), QStringLiteral("1500"));
        setting(QStringLiteral("late_fee_grace"), QStringLiteral("3"));
    }
};

// The late fee's switch: its short title stands on one line beside the switch, in both states.
TEST_F(CollectScreenTest, TheLateFeeSwitchTitleStaysOnOneLine) {
    // The settings are written before the page opens, since the switch exists only where a late
    // fee is due.
    lateFeesOf1500PerMonth();
    CollectPaymentPage* page = openPage(phone);
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "takeLateFeeSwitch") != nullptr; }));
    for (const char* title : {"هسامحه في الغرامة", "هاخد الغرامة"}) {
        // The switch row is searched for again on every try: flipping it rebuilds the page, and a
        // row kept from before could be gone.
        ASSERT_TRUE(waitUntil([&] {
            auto* row = findShown<SwitchRow>(page, "takeLateFeeSwitch");
            return row && row->titleLabel()->text() == QString::fromUtf8(title);
        }));
        runPostedEvents();
        QLabel* label = findShown<SwitchRow>(page, "takeLateFeeSwitch")->titleLabel();
        // The limit is one and a half lines. With a line spacing of 20 it is 30, so a title on one
        // line passes and one wrapped to 40 fails, with room left for small font differences.
        EXPECT_LT(label->height(), 2 * QFontMetrics(label->font()).lineSpacing() * 3 / 4)
            << title << " " << label->width() << "x" << label->height();
        // The switch is pressed on the first pass alone, when the fee is not yet taken. On the
        // second pass it stays on and the loop ends.
        if (!page->takesLateFee())
            findShown<SwitchRow>(page, "takeLateFeeSwitch")->toggle()->click();
    }
}

}  // namespace

// ---- the picker ----

TEST_F(CollectScreenTest, PickerListsTodaysMonthsAndOpensThePaymentPage) {
    CollectScreen* screen = openCollect();
    // The list arrives after the screen does, so the test waits for rows and not merely for the
    // list widget.
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = findShown<DueRowsList>(screen, "todayDueList");
        return shown && shown->rowCount() > 0;
    }));
    EXPECT_NE(findShown<GradientAppBar>(screen, "gradientAppBar"), nullptr);
    auto* list = findShown<DueRowsList>(screen, "todayDueList");
    ASSERT_NE(list, nullptr);
    // The phone's May and June (the TV's June was closed by its part payment).
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->rowAt(0).contract.id, phone);
    // Month numbers count from April as 1, so the phone's second late month, June, is number 3.
    EXPECT_EQ(list->rowAt(1).row.number, 3);
    EXPECT_EQ(screen->searchField()->placeholderText(),
              QStringLiteral("اكتب الاسم أو رقم التليفون"));
    snap(QStringLiteral("collect_picker_today"));
    // A refresh while the picture is taken builds the list anew: find it again.
    list = findShown<DueRowsList>(screen, "todayDueList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    // On the month's tile, above its button.
    const QRect second = list->rowRect(1);
    // A row holds both the month's tile and a button. The click is placed 40 pixels below the
    // row's top edge to land on the tile.
    ASSERT_TRUE(clickListRow(list, 1, QPoint(second.center().x(), second.top() + 40)));
    CollectPaymentPage* page = pageOf(screen);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->contractId(), phone);
    // Opened on the picker: the page offers the way back, and the search text survives it.
    auto* change = findShown<QPushButton>(page, "changeCustomerButton");
    ASSERT_NE(change, nullptr);
    change->click();
    ASSERT_TRUE(waitUntil([&] { return screen->searchField() != nullptr; }));
    // Going back has to drop the chosen contract too; otherwise the screen would still count as
    // being on a payment page.
    EXPECT_FALSE(screen->chosenContract());
}

// Back on top after a payment, the picker keeps today's months on screen while it reads them
// again, and then shows the new ones: no spinner in between.
TEST_F(CollectScreenTest, ThePickerKeepsTodaysMonthsWhileItReadsThemAgain) {
    // The list must be standing with its two rows before the watch starts, because the first load
    // may well show a spinner.
    CollectScreen* screen = openCollect();
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = findShown<DueRowsList>(screen, "todayDueList");
        return shown && shown->rowCount() == 2;
    }));
    bool spinnerSeen = false;
    // A timer with interval 0 fires on each turn of the event loop, so a spinner that shows for a
    // moment between two waits is caught as well. It is declared after the flag it writes to, and
    // so is destroyed before it.
    QTimer everyTurn;
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, [&] {
        if (findShown(screen, "spinner")) spinnerSeen = true;
    });
    everyTurn.start();
    // The phone's May paid elsewhere: June is left.
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, settled = "
                                  "1 WHERE contract_id = ? AND number = 2"),
                   {phone});
    });
    // The SQL above changes the table behind the page's back. Raising the revision is what makes
    // the picker read again.
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = findShown<DueRowsList>(screen, "todayDueList");
        return shown && shown->rowCount() == 1;
    }));
    everyTurn.stop();
    // The flag is read after the new single row has shown, so it covers the whole span from the
    // old list to the new one.
    EXPECT_FALSE(spinnerSeen);
}

TEST_F(CollectScreenTest, SearchFindsCustomersAfterThePause) {
    // An archived customer never shows, not even by his exact phone.
    const std::int64_t archived = customer(QStringLiteral("أرشيف"), QStringLiteral("01000000001"));
    // Archiving is done directly in the table. The number given to this customer begins with the
    // "01" typed below, so he would match if archived customers were searched.
    run([archived](Db& db) {
        db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {archived});
    });
    CollectScreen* screen = openCollect();
    ASSERT_TRUE(waitUntil([&] { return screen->searchField() != nullptr; }));
    QLineEdit* field = screen->searchField();
    typeText(field, QStringLiteral("01"));
    // Nothing is searched before the pause.
    EXPECT_EQ(screen->searchText(), QString());
    // The search view appears once the typing pause is over, and only then does searchText carry
    // the typed text.
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "customerSearchView") != nullptr; }));
    EXPECT_EQ(screen->searchText(), QStringLiteral("01"));
    // The tiles fill in after the view shows. The wait asks for three customers and for both kinds
    // of content, one with nothing due and one with a contract, so the checks below do not run on
    // a half-filled list.
    ASSERT_TRUE(waitUntil([&] {
        return screen->findChildren<QWidget*>(QStringLiteral("customerPickTile")).size() == 3 &&
               findShown(screen, "pickNothingDue") && findShown(screen, "pickContract");
    }));
    // By name: أحمد (fridge), كريم (TV), هدى (paid off); منى's phones hold no "01".
    QList<std::int64_t> ids;
    for (QWidget* t : screen->findChildren<QWidget*>(QStringLiteral("customerPickTile")))
        ids << t->property("customerId").toLongLong();
    EXPECT_EQ(ids.size(), 3);
    EXPECT_FALSE(ids.contains(archived));
    auto* nothing = findShown(screen, "pickNothingDue");
    EXPECT_EQ(nothing->findChild<QLabel*>(QStringLiteral("pickSubtitle"))->text(),
              QStringLiteral("مفيش عليه أقساط"));
    snap(QStringLiteral("collect_picker_search"));
    // White space alone brings today's list back at once.
    field->selectAll();
    typeText(field, QStringLiteral("  "));
    // Only posted events are run here, with no waitUntil: if white space had to sit out the typing
    // pause as well, today's list would not be back yet and the next check would fail.
    runPostedEvents();
    EXPECT_NE(findShown(screen, "todayDueView"), nullptr);
    EXPECT_EQ(findShown(screen, "customerSearchView"), nullptr);
    typeText(field, QStringLiteral("zzz"));
    // A text that matches nobody gets its own empty state instead of a blank list.
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "customerSearchEmpty") != nullptr; }));
    snap(QStringLiteral("collect_picker_no_match"));
}

TEST_F(CollectScreenTest, PickTilesShowEachRunningContract) {
    // The second contract goes to the customer of the fridge, so that one search result has to
    // list two contracts.
    const std::int64_t ahmed = run([this](Db& db) { return contractById(db, fridge)->customerId; });
    const std::int64_t second =
        sale(ahmed, QStringLiteral("بوتاجاز"), 500000, 0, 5, day(2024, 6, 1));
    CollectScreen* screen = openCollect();
    ASSERT_TRUE(waitUntil([&] { return screen->searchField() != nullptr; }));
    typeText(screen->searchField(), QStringLiteral("أحمد"));
    // The search runs after the pause, so the wait is for both contract lines and not for the
    // customer's tile.
    ASSERT_TRUE(waitUntil([&] {
        return screen->findChildren<QWidget*>(QStringLiteral("pickContract")).size() == 2;
    }));
    QStringList subtitles;
    for (QWidget* line : screen->findChildren<QWidget*>(QStringLiteral("pickContract")))
        subtitles << line->findChild<QLabel*>(QStringLiteral("pickSubtitle"))->text();
    EXPECT_TRUE(subtitles.contains(QStringLiteral("تلاجة — باقي ") + formatMoney(200000)));
    // The new contract's figure is taken from its stored rows, which ties the subtitle to the
    // database instead of to a number repeated in the test.
    EXPECT_TRUE(subtitles.contains(QStringLiteral("بوتاجاز — باقي ") +
                                   formatMoney(storedRemaining(second))));
    // The line is chosen by its contractId property, so the test does not depend on the order in
    // which the contracts are listed.
    QWidget* stove = nullptr;
    for (QWidget* line : screen->findChildren<QWidget*>(QStringLiteral("pickContract")))
        if (line->property("contractId").toLongLong() == second) stove = line;
    ASSERT_NE(stove, nullptr);
    QTest::mouseClick(stove, Qt::LeftButton);
    CollectPaymentPage* page = pageOf(screen);
    ASSERT_NE(page, nullptr);
    // With two contracts under one customer, opening the wrong one would still look like a payment
    // page. The id tells them apart.
    EXPECT_EQ(page->contractId(), second);
}

TEST_F(CollectScreenTest, WithoutTheRightTheScreenIsBlocked) {
    // An employee with an empty permission mask stands for someone who may not record payments.
    signIn(UserRole::employee, 0);
    // Both ways in are tried, the picker and a given contract, because a block on the picker alone
    // would leave the direct way open.
    for (std::optional<std::int64_t> id : {std::optional<std::int64_t>(), std::optional(phone)}) {
        CollectScreen* screen = openCollect(id);
        EXPECT_NE(findShown(screen, "collectBlockedPage"), nullptr);
        EXPECT_EQ(screen->paymentPage(), nullptr);
        if (!id) snap(QStringLiteral("collect_blocked"));
        // Popping puts the navigator back as it was, so the second way in starts from the same
        // page as the first.
        navigator->pop();
    }
}

TEST_F(CollectScreenTest, OpenedForAContractHasNoWayBackToThePicker) {
    CollectPaymentPage* page = openPage(phone);
    ASSERT_NE(page, nullptr);
    // The button leads to the picker, which this screen was not opened on. The picker test above
    // checks the opposite case, where it must be there.
    EXPECT_EQ(findShown(page, "changeCustomerButton"), nullptr);
}

TEST_F(CollectScreenTest, EveryCallerPassesItsContract) {
    // The due list's collect action and the home's due card go through openCollect.
    ::openCollect(*scope, navigator->topPage(), tv);
    // The call above is written with :: to reach the free function the app uses; inside the
    // fixture the plain name means the helper of the same name.
    auto* screen = dynamic_cast<CollectScreen*>(navigator->topPage());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->chosenContract(), tv);
}

// ---- the preview against the posting ----

TEST_F(CollectScreenTest, PreviewTellsWhatThePostingStores) {
    // Amount is in the units typed, the last two fields in piasters. For 2500 on the phone, 100000
    // closes May, 100000 closes June, and 50000 comes off the last month, leaving 150000 of
    // 400000. For 5000 just the 400000 owed is applied, and the other 100000 is reported and not
    // stored.
    struct Case {
        const char* name;
        bool lastMonth;
        QString amount;
        QStringList preview;
        std::int64_t remainingAfter;
        std::int64_t applied;
    };
    // Phone: months of 1,000 due Apr..Aug, April paid (4,000 left); fridge: only July's 2,000
    // left, the last month.
    const Case cases[] = {
        {"exact",
         false,
         QStringLiteral("1000"),
         {QStringLiteral("قسط الشهر ده هيتقفل بالكامل، والباقي على العميل ") + formatMoney(300000) +
          QStringLiteral(".")},
         300000,
         100000},
        {"partial",
         false,
         QStringLiteral("500"),
         {QStringLiteral("قسط الشهر ده ") + formatMoney(100000) + QStringLiteral(" وهو بيدفع ") +
              formatMoney(50000) + QStringLiteral(" — الناقص ") + formatMoney(50000) +
              QStringLiteral(" هيتضاف على آخر قسط، وشهر ده هيتقفل."),
          QStringLiteral("الباقي على العميل بعد الدفعة ") + formatMoney(350000) +
              QStringLiteral(".")},
         350000,
         50000},
        {"several months",
         false,
         QStringLiteral("2500"),
         {QStringLiteral("قسط الشهر ده ") + formatMoney(100000) + QStringLiteral(" وهو بيدفع ") +
              formatMoney(250000) + QStringLiteral(" — الزيادة ") + formatMoney(150000) +
              QStringLiteral(" هتسدّ الأقساط المستحقة عليه بالترتيب، الأقدم الأول، والباقي "
                             "منها ") +
              formatMoney(50000) + QStringLiteral(" هيتخصم من آخر قسط."),
          QStringLiteral("الباقي على العميل بعد الدفعة ") + formatMoney(150000) +
              QStringLiteral(".")},
         150000,
         250000},
        {"overpaid beyond everything",
         false,
         QStringLiteral("5000"),
         {QStringLiteral("قسط الشهر ده ") + formatMoney(100000) + QStringLiteral(" وهو بيدفع ") +
              formatMoney(500000) + QStringLiteral(" — الزيادة ") + formatMoney(400000) +
              QStringLiteral(" هتسدّ الأقساط المستحقة عليه بالترتيب، الأقدم الأول، والباقي "
                             "منها ") +
              formatMoney(200000) + QStringLiteral(" هيتخصم من آخر الأقساط."),
          QStringLiteral("المبلغ أكبر من اللي عليه بـ ") + formatMoney(100000) +
              QStringLiteral(" — هيتسجل المستحق بس (") + formatMoney(400000) + QStringLiteral(")."),
          QStringLiteral("الباقي على العميل بعد الدفعة ") + formatMoney(0) + QStringLiteral(".")},
         0,
         400000},
        {"short on the last month",
         true,
         QStringLiteral("500"),
         {QStringLiteral("ده آخر قسط، ومفيش شهر بعده نرحّل له الباقي. هيفضل عليه ") +
          formatMoney(150000) + QStringLiteral(" — بعد الحفظ هنسألك تقسّمه على كام شهر.")},
         150000,
         50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new contract is made for each case, because posting changes its rows and the next case
        // counts from the untouched schedule.
        const std::int64_t id = c.lastMonth ? fridgeLike() : phoneLike();
        bumpDataRevision(*scope);
        const auto before = payments(id).size();
        CollectPaymentPage* page = openPage(id);
        ASSERT_NE(page, nullptr);
        typeAmount(page, c.amount);
        // Whole lists are compared, so a notice too many or in another order fails just as a wrong
        // figure does.
        EXPECT_EQ(previewTexts(page), c.preview);
        snap(QStringLiteral("collect_preview_") + QString::fromLatin1(c.name).replace(u' ', u'_'));
        const QString done = confirmAndCloseDialog(page);
        // The dialog must name the sum that was applied and not the one typed; the two differ when
        // 5000 is typed against 4000 owed.
        EXPECT_TRUE(done.contains(formatMoneyExact(c.applied))) << done.toStdString();
        ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
        // This closes the circle: the remainder the preview announced before the press is now
        // compared with what the posting left in the rows.
        EXPECT_EQ(storedRemaining(id), c.remainingAfter);
        // One press gives one payment row, even when the sum was spread over several months.
        ASSERT_EQ(payments(id).size(), before + 1);
        EXPECT_EQ(payments(id).back().amount, c.applied);
    }
}

// "المتأخر كله" on May and June (both late on 15 June) closes both, and the preview, which
// follows the payment day, says so; dated 20 May, June is not due yet and the surplus would lower
// the last month instead.
TEST_F(CollectScreenTest, AllThatIsLateLeavesNoLateMonthOpen) {
    const std::int64_t id = phoneLike();
    bumpDataRevision(*scope);
    CollectPaymentPage* page = openPage(id);
    ASSERT_NE(page, nullptr);
    // The card fills the field with the late total, here May and June at 1000 each.
    QTest::mouseClick(findShown(page, "choiceOverdue"), Qt::LeftButton);
    runPostedEvents();
    ASSERT_EQ(page->amountText(), QStringLiteral("2000"));
    const QString paying = QStringLiteral("قسط الشهر ده ") + formatMoney(100000) +
                           QStringLiteral(" وهو بيدفع ") + formatMoney(200000) +
                           QStringLiteral(" — الزيادة ") + formatMoney(100000);
    const QStringList coversJune{
        paying + QStringLiteral(" هتسدّ الأقساط المستحقة عليه بالترتيب، الأقدم الأول."),
        QStringLiteral("الباقي على العميل بعد الدفعة ") + formatMoney(200000) +
            QStringLiteral(".")};
    EXPECT_EQ(previewTexts(page), coversJune);
    // Seen from 20 May just the May instalment is due. The second 1000 therefore has no due month
    // to close and goes off the last one.
    page->setPaymentDate(day(2024, 5, 20));
    ASSERT_TRUE(waitUntil([&] { return previewTexts(page) != coversJune; }));
    // value(0) gives an empty string when the list is empty, so a missing preview fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ(previewTexts(page).value(0),
              paying + QStringLiteral(" هتتخصم من آخر قسط. الشهر الجاي هيفضل زي ما هو."));
    page->setPaymentDate(day(2024, 6, 15));
    // Setting the day back must restore the first wording before the payment is confirmed, as the
    // rows checked below belong to a payment dated 15 June.
    ASSERT_TRUE(waitUntil([&] { return previewTexts(page) == coversJune; }));
    snap(QStringLiteral("collect_preview_all_that_is_late"));
    confirmAndCloseDialog(page);
    ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
    const std::vector<InstallmentRow> rows = months(id);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // The amount due stays 100000 in all five months, which shows that no surplus was taken
        // off the last one.
        EXPECT_EQ(rows[i].amountDue, 100000);
        // Indices 0 to 2 are April, May and June. July and August must still be unpaid.
        EXPECT_EQ(rows[i].amountPaid, i <= 2 ? 100000 : 0);
    }
    EXPECT_EQ(storedRemaining(id), 200000);
}

TEST_F(CollectScreenTest, ReadyAmountsAndTheStartingAmount) {
    struct Case {
        const char* name;
        // The pointer refers to the fixture's own contract id and is followed when the page is
        // opened.
        std::int64_t* contract;
        QString initial;
        QStringList cards;
    };
    const Case cases[] = {
        // Two late months: the late total, "المتأخر كله" beside the next month.
        {"late months",
         &phone,
         QStringLiteral("2000"),
         {QStringLiteral("choiceNext"), QStringLiteral("choiceOverdue"),
          QStringLiteral("choiceRemaining")}},
        // Nothing late: the next month.
        {"nothing late",
         &tv,
         QStringLiteral("3000"),
         {QStringLiteral("choiceNext"), QStringLiteral("choiceRemaining")}},
        {"only the last month left",
         &fridge,
         QStringLiteral("2000"),
         {QStringLiteral("choiceNext"), QStringLiteral("choiceRemaining")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectPaymentPage* page = openPage(*c.contract);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->amountText(), c.initial);
        QStringList cards;
        // The names are tried in a fixed order, so this tells which cards are shown and says
        // nothing about where they stand.
        for (const char* name : {"choiceNext", "choiceOverdue", "choiceRemaining"})
            if (findShown(page, name)) cards << QString::fromLatin1(name);
        EXPECT_EQ(cards, c.cards);
        // The page is left again so that the next contract opens from the same place with a fresh
        // starting amount.
        navigator->pop();
        runPostedEvents();
    }
    // A missed month is left out of the starting amount.
    run([this](Db& db) { markInstallmentMissed(db, phone, std::nullopt, 2); });
    // May, number 2, is now marked as missed. The starting amount falls from 2000 to 1000, which
    // is June alone.
    bumpDataRevision(*scope);
    CollectPaymentPage* page = openPage(phone);
    EXPECT_EQ(page->amountText(), QStringLiteral("1000"));
    EXPECT_NE(findShown(page, "summaryMissed"), nullptr);
    // A card puts its amount into the field.
    QTest::mouseClick(findShown(page, "choiceRemaining"), Qt::LeftButton);
    runPostedEvents();
    // A missed month is still owed: the whole remainder is 4000, May included, although May no
    // longer counts in the starting amount.
    EXPECT_EQ(findShown<MoneyField>(page, "collectAmountField")->text(), QStringLiteral("4000"));
    EXPECT_EQ(confirmText(page), QStringLiteral("استلمت ") + formatMoneyExact(400000));
    snap(QStringLiteral("collect_page_missed_month"));
}

TEST_F(CollectScreenTest, LateFeeTakenIsAddedAndStoredOnEveryMonth) {
    lateFeesOf1500PerMonth();
    CollectPaymentPage* page = openPage(phone);
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectLateFeeSection") != nullptr; }));
    // One fee line stands for each month late beyond the grace days, here May and June.
    EXPECT_EQ(page->findChildren<LabelValueRow*>(QStringLiteral("lateFeeItem")).size(), 2);
    typeAmount(page, QStringLiteral("1000"));
    // The switch starts off, so the fee is listed but not charged until the user turns it on.
    EXPECT_EQ(confirmText(page), QStringLiteral("استلمت ") + formatMoneyExact(100000));
    findShown<SwitchRow>(page, "takeLateFeeSwitch")->toggle()->click();
    ASSERT_TRUE(
        waitUntil([&] { return page->takesLateFee() && findShown(page, "confirmSecondLine"); }));
    // The fee is 2 x 1500 = 3000 for both late months, though the 1000 typed pays one of them. It
    // comes on top of the amount and does not eat into it.
    EXPECT_EQ(confirmText(page), QStringLiteral("استلمت ") + formatMoneyExact(103000));
    EXPECT_EQ(confirmSecond(page), QStringLiteral("قسط ") + formatMoneyExact(100000) +
                                       QStringLiteral(" + غرامة ") + formatMoneyExact(3000));
    snap(QStringLiteral("collect_page_late_fee_taken"));
    confirmAndCloseDialog(page);
    const std::vector<Payment> stored = payments(phone);
    ASSERT_GE(stored.size(), 2u);
    // The posting stores two rows, first the instalment money and then the fee with its own kind,
    // so the fee does not count as paying off the contract.
    EXPECT_EQ(stored[stored.size() - 2].amount, 100000);
    EXPECT_EQ(stored.back().amount, 3000);
    EXPECT_EQ(stored.back().kind, PaymentKind::lateFee);
    const std::vector<InstallmentRow> rows = months(phone);
    // The fee is split back onto May and June at 1500 each, so each month knows what was paid for
    // it.
    EXPECT_EQ(rows[1].lateFeePaid, 1500);
    EXPECT_EQ(rows[2].lateFeePaid, 1500);
}

// The confirm button speaks white on its colour, also with the late fee taken, and while its
// write runs a small white circle turns in its icon's place.
TEST_F(CollectScreenTest, TheConfirmButtonIsWhiteOnItsColourAndTurnsAWhiteCircleWhileSaving) {
    lateFeesOf1500PerMonth();
    // With this role the confirm first asks a question, and the page counts as saving while it is
    // open. That holds the circle in place long enough to be examined.
    writeHandoverRole(HandoffRole::notHolder);
    CollectPaymentPage* page = openPage(phone);
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectLateFeeSection") != nullptr; }));
    typeAmount(page, QStringLiteral("1000"));
    findShown<SwitchRow>(page, "takeLateFeeSwitch")->toggle()->click();
    ASSERT_TRUE(
        waitUntil([&] { return page->takesLateFee() && findShown(page, "confirmSecondLine"); }));
    // Dark ink: the navy of a label the button's colour did not reach.
    const auto darkInk = [](QWidget* w) {
        return pixelsLike(w->grab().toImage(), QColor::fromRgb(AppColor::darkNavy), 60);
    };
    // Counts the pixels close to white in a picture of the widget. Looking at the picture catches
    // a label whose colour was set but not painted.
    const auto whiteInk = [](QWidget* w) {
        return pixelsLike(w->grab().toImage(), QColor(Qt::white), 30);
    };
    // Both directions are checked, no navy left over and enough white present, because a label
    // that is not drawn at all would pass the first check alone.
    EXPECT_EQ(darkInk(confirmButton(page)), 0);
    EXPECT_GT(whiteInk(findShown(page, "confirmLabel")), 20);
    EXPECT_GT(whiteInk(findShown(page, "confirmSecondLine")), 20);
    snap(QStringLiteral("collect_confirm_fee_taken"));
    EXPECT_EQ(darkInk(confirmButton(page)), 0);

    confirmButton(page)->click();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    // The flag is already up while the question waits for its answer, and the circle goes with it.
    ASSERT_TRUE(page->isSaving());
    auto* circle = findShown<ProgressCircle>(page, "collectConfirmSpinner");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->ink(), QColor(Qt::white));
    EXPECT_TRUE(circle->isTurning());
    // The circle takes the place of an icon, so its size is fixed to keep the button from shifting
    // when it appears.
    EXPECT_EQ(circle->size(), QSize(IconSize::spinner, IconSize::spinner));
    EXPECT_EQ(darkInk(circle), 0);
    EXPECT_GT(whiteInk(circle), 10);
    saveScreenshot(*confirmButton(page), QStringLiteral("collect_confirm_saving"));
    // Answering no ends the attempt before anything is written, after which the flag falls and the
    // circle is no longer shown.
    answer("confirmNo");
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
    EXPECT_FALSE(findShown(page, "collectConfirmSpinner"));
}

// Without a promise the promise block is still a choice to open: navy, not the grey of a control
// that cannot be pressed.
TEST_F(CollectScreenTest, TheEmptyPromiseBlockReadsAsAChoice) {
    CollectPaymentPage* page = openPage(phone);
    QWidget* block = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (block = findShown(page, "collect-promise")) != nullptr; }));
    // An unset property means that no promise is held; with one, the block would show another
    // state and the colours below would prove nothing.
    ASSERT_FALSE(block->property("promisedAt").isValid());
    const QImage shot = block->grab().toImage();
    // The greys are measured against the navy found in the same picture. With 400 navy pixels
    // fewer than 40 grey ones are allowed, so the check scales with font and size.
    const int navy = pixelsLike(shot, QColor::fromRgb(AppColor::darkNavy), 40);
    EXPECT_GT(navy, 40);
    // (A few edge pixels of the navy glyphs come near the greys.)
    EXPECT_LT(pixelsLike(shot, QColor::fromRgb(AppColor::muted), 10), navy / 10);
    EXPECT_LT(pixelsLike(shot, QColor::fromRgb(AppColor::hint), 10), navy / 10);
}

TEST_F(CollectScreenTest, ChoicesKeepThePageWhereTheUserReadsIt) {
    lateFeesOf1500PerMonth();
    CollectPaymentPage* page = openPage(phone);
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectLateFeeSection") != nullptr; }));
    QScrollArea* scroll = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        scroll = findShown<QScrollArea>(page, "collectPageScroll");
        // A page that fits its window has nothing to scroll. The wait needs a range above 100 so
        // that the middle is a real place to lose.
        return scroll && scroll->verticalScrollBar()->maximum() > 100;
    }));
    const int place = scroll->verticalScrollBar()->maximum() / 2;
    scroll->verticalScrollBar()->setValue(place);
    // Each choice builds the page again; the reader's place stays.
    const std::function<void()> choices[] = {
        [&] { findShown<SwitchRow>(page, "takeLateFeeSwitch")->toggle()->click(); },
        [&] { choose(page, "paymentMethodChoice", paymentMethodLabel(PaymentMethod::wallet)); },
        [&] { page->setPaymentDate(day(2024, 6, 14)); },
    };
    for (std::size_t i = 0; i < std::size(choices); ++i) {
        SCOPED_TRACE(i);
        // The pointer turns null when the old scroll area is destroyed. Without that condition the
        // wait would be met at once by the old area, which still stands at the right place, and
        // the rebuild would go untested.
        QPointer<QScrollArea> before = scroll;
        choices[i]();
        ASSERT_TRUE(waitUntil([&] {
            // The area is fetched again on each try, and the loop goes on with the new one, so the
            // next choice is measured against the page it acts on.
            scroll = findShown<QScrollArea>(page, "collectPageScroll");
            return !before && scroll && scroll->verticalScrollBar()->value() == place;
        })) << (scroll ? scroll->verticalScrollBar()->value() : -1)
            << " of " << place;
    }
    // The last choice moves the day to 14 June, when June is four days late and still past the
    // grace. The fee therefore still applies and the switch has to have kept its state.
    EXPECT_TRUE(page->takesLateFee());
    EXPECT_EQ(page->method(), PaymentMethod::wallet);
    snap(QStringLiteral("collect_page_scrolled_after_choices"));
}

TEST_F(CollectScreenTest, AnEarlierPaymentDayLowersTheLateFee) {
    lateFeesOf1500PerMonth();
    CollectPaymentPage* page = openPage(phone);
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectLateFeeSection") != nullptr; }));
    // On 12 June only May is late beyond the grace days.
    page->setPaymentDate(day(2024, 6, 12));
    // May, due on the 10th, is 33 days late on 12 June, while June is two days late and within the
    // three days of grace. One fee line is left.
    ASSERT_TRUE(waitUntil([&] {
        return page->findChildren<LabelValueRow*>(QStringLiteral("lateFeeItem")).size() == 1;
    }));
    // Payment days run from 2015 to today.
    page->setPaymentDate(day(2014, 12, 31));
    page->setPaymentDate(day(2024, 6, 16));
    // Both days just outside the range are ignored and the earlier choice stays; they are not
    // moved to the nearest allowed day.
    EXPECT_EQ(page->paymentDate(), day(2024, 6, 12));
    page->setPaymentDate(day(2015, 1, 1));
    EXPECT_EQ(page->paymentDate(), day(2015, 1, 1));
    // In 2015 none of these months was due yet, so the whole fee section goes away.
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectLateFeeSection") == nullptr; }));
    // The picker offers the same days.
    findShown<QPushButton>(page, "paymentDateButton")->click();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    auto* calendar = route->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"));
    // The calendar's limits match what setPaymentDate accepts, so the user cannot pick a day that
    // would then be dropped without a word.
    EXPECT_EQ(calendar->minimumDate(), QDate(2015, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2024, 6, 15));
    dismissRoute();
}

// ---- the rulings of every write ----

TEST_F(CollectScreenTest, UnreadableAmountIsNeverNought) {
    CollectPaymentPage* page = openPage(phone);
    // One text is malformed and the other is below a piaster. The second is the tempting one,
    // since rounding would turn it into nought.
    for (const QString& text : {QStringLiteral("1.2.3"), QStringLiteral("0.004")}) {
        typeAmount(page, text);
        EXPECT_EQ(confirmText(page), QStringLiteral("اكتب مبلغ صح")) << text.toStdString();
        EXPECT_FALSE(confirmButton(page)->isEnabled());
        // The decision section belongs to an amount of nought. Showing it here would offer to mark
        // a month unpaid over a slip of typing.
        EXPECT_EQ(findShown(page, "collectDecisionSection"), nullptr);
        EXPECT_TRUE(previewTexts(page).isEmpty());
    }
    snap(QStringLiteral("collect_page_unreadable"));
    // The confirm routine is called directly, past the disabled button, to show that it refuses
    // such an amount by itself. The lambda is kept in a variable because a coroutine uses its
    // captures for as long as it runs.
    auto confirmBody = [&]() -> QCoro::Task<void> { co_await page->confirmCollectPayment(); };
    awaitTask(confirmBody());
    EXPECT_EQ(payments(phone).size(), 2u);
    // Index 1 is May, the next open month and the one that a nought would have marked.
    EXPECT_FALSE(months(phone)[1].missed);
    QLineEdit* input = findShown<MoneyField>(page, "collectAmountField")->input();
    input->selectAll();
    // Emptying the field gives the blank state with its own wording, apart from the unreadable
    // one, and the button stays off in both.
    QTest::keyClick(input, Qt::Key_Backspace);
    runPostedEvents();
    EXPECT_EQ(confirmText(page), QStringLiteral("اكتب المبلغ"));
    EXPECT_FALSE(confirmButton(page)->isEnabled());
    snap(QStringLiteral("collect_page_blank"));
}

TEST_F(CollectScreenTest, NoughtOpensTheMissedOrWrittenOffChoice) {
    struct Case {
        const char* name;
        const char* choice;
        QString button;
        QString snack;
    };
    // A null choice leaves the decision as the page sets it, which is pending. The second case
    // picks the tile for a loss before it confirms.
    const Case cases[] = {
        {"pending", nullptr, QStringLiteral("سجّل إنه مدفعش"),
         QStringLiteral("اتسجّل إن منى عادل مدفعش الشهر ده وفي انتظار الدفع — الدفعة الجاية "
                        "هتروح للشهر اللي بعده.")},
        {"write_off", "مش هيتدفع — خسارة", QStringLiteral("سجّل الشهر خسارة"),
         QStringLiteral("قسط 2 اتقفل كخسارة ") + formatMoney(100000) +
             QStringLiteral(" — الدفعة الجاية هتروح للشهر اللي بعده.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = phoneLike();
        bumpDataRevision(*scope);
        CollectPaymentPage* page = openPage(id);
        typeAmount(page, QStringLiteral("0"));
        ASSERT_NE(findShown(page, "collectDecisionSection"), nullptr);
        if (c.choice) choose(page, "missedDecisionChoice", QString::fromUtf8(c.choice));
        // The button's label follows the decision, so waiting for it makes sure the choice has
        // arrived before the press.
        ASSERT_TRUE(waitUntil([&] { return confirmText(page) == c.button; }));
        ASSERT_EQ(previewTexts(page).size(), 1);
        snap(QStringLiteral("collect_page_zero_") + QString::fromLatin1(c.name));
        confirmButton(page)->click();
        ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
        EXPECT_EQ(shownSnackText(window()), c.snack);
        const InstallmentRow may = months(id)[1];
        // The two ways out differ in the row. A loss closes the month and records the sum given
        // up, while pending marks it as missed with a short note.
        if (c.choice) {
            EXPECT_GT(may.writtenOff, 0);
            EXPECT_TRUE(may.settled);
        } else {
            EXPECT_TRUE(may.missed);
            EXPECT_EQ(may.note, QStringLiteral("مدفعش"));
        }
        EXPECT_EQ(payments(id).size(), 2u);  // the down payment and April
    }
}

TEST_F(CollectScreenTest, HandOverGateAnsweredNoWritesNothing) {
    writeHandoverRole(HandoffRole::notHolder);
    // Money and nought end in different writes, a payment and a month action, and the question has
    // to stand before both of them.
    for (const QString& amount : {QStringLiteral("1000"), QStringLiteral("0")}) {
        SCOPED_TRACE(amount.toStdString());
        CollectPaymentPage* page = openPage(phone);
        typeAmount(page, amount);
        // The whole database is compared before and after, so a stray write to any table would
        // show, not just one to the payments.
        const auto before = run([](Db& db) { return dumpTables(db); });
        confirmButton(page)->click();
        ModalRoute* route = waitForRoute();
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                  QStringLiteral("الشغل مع الجهاز التاني"));
        // While the question is open a second press does nothing.
        EXPECT_TRUE(page->isSaving());
        answer("confirmNo");
        ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
        // A no must leave the page usable: the button comes back on and the user can try again.
        EXPECT_TRUE(confirmButton(page)->isEnabled());
        EXPECT_EQ(run([](Db& db) { return dumpTables(db); }), before);
        navigator->pop();
        runPostedEvents();
    }
}

TEST_F(CollectScreenTest, DoublePressWritesOnePayment) {
    CollectPaymentPage* page = openPage(phone);
    typeAmount(page, QStringLiteral("1000"));
    QPushButton* button = confirmButton(page);
    button->click();
    // The second click comes with no event loop turn in between, so the guard has to be up by the
    // time the first click returns.
    button->click();
    auto again = [&]() -> QCoro::Task<void> { co_await page->confirmCollectPayment(); };
    // This call goes past the button to the routine itself. The task is held in a local so that it
    // stays alive while the dialog is awaited.
    auto pending = again();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    // Stored: the confirm stays off while the dialog shows and never arms again.
    EXPECT_FALSE(confirmButton(page)->isEnabled());
    auto third = [&]() -> QCoro::Task<void> { co_await page->confirmCollectPayment(); };
    // Now the payment is stored and the dialog is open. A further call has to end without waiting
    // on that dialog, or awaitTask would not come back.
    awaitTask(third());
    // Two payments were there before, so three means that exactly one was added by all the
    // attempts.
    EXPECT_EQ(payments(phone).size(), 3u);
    snap(QStringLiteral("collect_payment_done"));
    answer("paymentDoneClose");
    ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
    EXPECT_EQ(payments(phone).size(), 3u);
}

TEST_F(CollectScreenTest, AFailedPostingLeavesNothingAndArmsAgain) {
    CollectPaymentPage* page = openPage(phone);
    typeAmount(page, QStringLiteral("1000"));
    run([](Db& db) { injectFailure(db, QStringLiteral("payments")); });
    // The picture of the tables is taken after the failure is planted, so the planting itself
    // cannot count as a difference.
    const auto before = run([](Db& db) { return dumpTables(db); });
    confirmButton(page)->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
    EXPECT_FALSE(shownSnackText(window()).isEmpty());
    EXPECT_EQ(SnackBar::current(window())->background(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_TRUE(confirmButton(page)->isEnabled());
    // The failing step is the payment row, yet the months must be unchanged too: the posting goes
    // in as a whole or not at all.
    EXPECT_EQ(run([](Db& db) { return dumpTables(db); }), before);
    run([](Db& db) { dropInjectedFailure(db); });
    // The same page is used for the retry, with the amount still typed, to show that a failure
    // does not lock it as a stored payment does.
    confirmAndCloseDialog(page);
    EXPECT_EQ(payments(phone).size(), 3u);
}

TEST_F(CollectScreenTest, PermissionIsAskedAgainAtTheWrite) {
    // The page on its own, so that taking the right away does not close it.
    auto* page = new CollectPaymentPage(*scope, phone);
    navigator->push(page);
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectConfirmButton") != nullptr; }));
    const auto before = run([](Db& db) { return dumpTables(db); });
    struct Case {
        std::int64_t permissions;
        QString amount;
        QString refusal;
    };
    // Permissions are a bit mask in which each right sits at the place of its enum value. This
    // mask holds the single right to record payments.
    const std::int64_t collectOnly = 1 << static_cast<int>(Permission::recordPayments);
    const Case cases[] = {
        {0, QStringLiteral("1000"), QStringLiteral("تسجيل الأقساط مش من صلاحياتك.")},
        // A month not paid is a month action: it asks for editing contracts.
        {collectOnly, QStringLiteral("0"), QStringLiteral("تعديل العقود مش من صلاحياتك.")},
    };
    for (const Case& c : cases) {
        typeAmount(page, c.amount);
        // The amount is typed while the manager is signed in and the user changes just before the
        // press, so the check made on opening cannot stand in for the one at the write.
        signIn(UserRole::employee, c.permissions);
        confirmButton(page)->click();
        ASSERT_TRUE(waitUntil([&] { return shownSnackText(window()) == c.refusal; }));
        // A refusal ends the attempt, so the page must not be left saving for the next case.
        EXPECT_FALSE(page->isSaving());
        EXPECT_EQ(run([](Db& db) { return dumpTables(db); }), before);
        // The manager is put back so that the next case types its amount under full rights.
        signIn(UserRole::manager);
    }
}

// ---- finished contracts, notes and promises ----

TEST_F(CollectScreenTest, AFinishedContractLeadsToTheCustomerFile) {
    CollectPaymentPage* page = openPage(washer);
    ASSERT_NE(findShown(page, "collectFinished"), nullptr);
    // The button is looked up among the shown widgets, so null means that the page offers no way
    // to pay a finished contract.
    EXPECT_EQ(confirmButton(page), nullptr);
    snap(QStringLiteral("collect_page_finished"));
    findShown<QPushButton>(page, "openCustomerFileButton")->click();
    // Depth 2 is the first page plus one, so the customer file takes the place of the collect
    // screen. Going back from it does not lead to a page with nothing to collect.
    ASSERT_TRUE(waitUntil([&] {
        return dynamic_cast<CollectScreen*>(navigator->topPage()) == nullptr &&
               navigator->depth() == 2;
    }));
}

TEST_F(CollectScreenTest, NoteTypedGoesOnThePaidMonth) {
    // The note sits on April, which is already paid, to show that a pending note is brought up
    // wherever it was written.
    run([this](Db& db) { setInstallmentNote(db, phone, QStringLiteral("هيجي آخر الشهر"), 1); });
    bumpDataRevision(*scope);
    CollectPaymentPage* page = openPage(phone);
    // A pending note puts the note section first, tinted, with its month.
    auto* note = findShown<QPlainTextEdit>(page, "installment-note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("هيجي آخر الشهر"));
    EXPECT_TRUE(findShown<QLabel>(page, "noteOrigin")
                    ->text()
                    .startsWith(QStringLiteral("اتكتبت على قسط 1")));
    // The note reads from the right, as every line around it.
    {
        const QImage shot = note->viewport()->grab().toImage();
        // Two pixels are cut from each side so that a border is not taken for ink.
        const QRect inside = shot.rect().adjusted(2, 2, -2, -2);
        const InkColumns ink = inkColumns(shot, inside.topLeft(), inside);
        // The first inked column has to lie in the right half and the last within 40 pixels of the
        // right edge. Text set from the left would fail both.
        EXPECT_GT(ink.first, note->viewport()->width() / 2) << ink.first;
        EXPECT_GT(ink.last, note->viewport()->width() - 40) << ink.last;
    }
    snap(QStringLiteral("collect_page_pending_note"));
    findShown<QPlainTextEdit>(page, "installment-note")->setPlainText(QStringLiteral("دفع نص"));
    typeAmount(page, QStringLiteral("1000"));
    confirmAndCloseDialog(page);
    const std::vector<InstallmentRow> rows = months(phone);
    // The new text goes on May, the month this payment closes, and stays open there. The old note
    // on April is marked done, so it does not come up again as pending.
    EXPECT_EQ(rows[1].note, QStringLiteral("دفع نص"));
    EXPECT_FALSE(rows[1].noteDone);
    EXPECT_TRUE(rows[0].noteDone);
}

TEST_F(CollectScreenTest, ClearingTheNoteAndThePromise) {
    run([this](Db& db) {
        // Note and promise are put on different months, 2 and 3, so that each button has to find
        // the month its own entry came from.
        setInstallmentNote(db, phone, QStringLiteral("ملاحظة"), 2);
        setInstallmentPromise(db, phone, 3, day(2024, 6, 20));
    });
    bumpDataRevision(*scope);
    CollectPaymentPage* page = openPage(phone);
    auto* block = findShown(page, "collect-promise");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(findShown<QLabel>(block, "promiseText")->text(),
              promiseText(day(2024, 6, 20), day(2024, 6, 15)));
    snap(QStringLiteral("collect_page_promise"));
    findShown<QToolButton>(page, "clearNoteButton")->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(window()) == QStringLiteral("الملاحظة اتمسحت"); }));
    // The check is for no value at all, as an empty text left in the row would not be the same as
    // a cleared note.
    EXPECT_FALSE(months(phone)[1].note.has_value());
    // Clearing the note makes the page read its data again, so the promise's button is waited for
    // instead of being assumed.
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "removePromiseButton") != nullptr; }));
    findShown<QToolButton>(page, "removePromiseButton")->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(window()) == QStringLiteral("الوعد اتشال"); }));
    EXPECT_FALSE(months(phone)[2].promisedAt.has_value());
    ASSERT_TRUE(waitUntil([&] {
        auto* b = findShown(page, "collect-promise");
        return b && findShown<QLabel>(b, "promiseText")->text() ==
                        QStringLiteral("وعد يجيب يوم — مفيش وعد");
    }));
    // A promise set without one held goes on the next month, through the day picker.
    auto pickBody = [&]() -> QCoro::Task<void> {
        co_await applyPromiseDate(*scope, page,
                                  *contractBundleProvider(*scope, phone)->state().valueOrNull(),
                                  day(2024, 6, 25));
    };
    // The task is run to its end before the rows are read; otherwise the check could come ahead of
    // the write.
    awaitTask(pickBody());
    // With no promise left to replace, the day goes on May, index 1, which is the next open month,
    // and not back on month 3.
    EXPECT_EQ(months(phone)[1].promisedAt, day(2024, 6, 25));
}

// Spread over new months, the shortfall's line in the done dialog tells what was spread and over
// how many months.
TEST_F(CollectScreenTest, TheDoneDialogTellsTheReschedule) {
    const std::int64_t id = fridgeLike();
    bumpDataRevision(*scope);
    CollectPaymentPage* page = openPage(id);
    ASSERT_NE(page, nullptr);
    // 500 against a last month of 2000 leaves 1500 short, with no later month to take it. That is
    // what brings up the sheet.
    typeAmount(page, QStringLiteral("500"));
    confirmButton(page)->click();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    auto* sheet = static_cast<RescheduleSheet*>(
        route->findChild<QWidget*>(QStringLiteral("rescheduleSheet")));
    ASSERT_NE(sheet, nullptr);
    // The number of months is set on the sheet directly, in place of working its controls, and
    // submitted as the user would.
    sheet->storePickedMonths(3);
    answer("rescheduleSubmit");
    QWidget* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The top route is asked for on each try, since the sheet's route is replaced by the
        // dialog's.
        ModalRoute* top = ModalRoute::topOf(window());
        dialog = top ? top->findChild<QWidget*>(QStringLiteral("paymentDoneDialog")) : nullptr;
        return dialog != nullptr;
    }));
    auto* note = findShown<InfoBox>(dialog, "paymentShortNote");
    ASSERT_NE(note, nullptr);
    // Both figures are 150000 here because the month was the last one: what was short, 200000 -
    // 50000, is also all that is left on the contract.
    EXPECT_EQ(note->text(), QStringLiteral("دفع ناقص ") + formatMoney(150000) +
                                QStringLiteral(" — الباقي ") + formatMoney(150000) +
                                QStringLiteral(" اتقسّم على 3 شهور جديدة."));
    answer("paymentDoneClose");
    ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
    // Spreading moves the debt over new months without changing its size.
    EXPECT_EQ(storedRemaining(id), 150000);
    EXPECT_EQ(months(id).size(), 9u);  // six months, then three new ones
}

TEST_F(CollectScreenTest, ShortOnTheLastMonthOffersTheRescheduleOnlyToWhoMayEdit) {
    struct Case {
        const char* name;
        std::int64_t permissions;
        bool offered;
    };
    const std::int64_t collectOnly = 1 << static_cast<int>(Permission::recordPayments);
    // Both cases sign in as an employee; "manager" is just the label of the one whose mask, 255,
    // has the eight lowest bits set.
    const Case cases[] = {{"manager", 255, true}, {"collector", collectOnly, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = fridgeLike();
        bumpDataRevision(*scope);
        // The user is switched before the page opens, so the offer is judged by the rights of the
        // one who collects.
        signIn(UserRole::employee, c.permissions);
        CollectPaymentPage* page = openPage(id);
        ASSERT_NE(page, nullptr);
        typeAmount(page, QStringLiteral("500"));
        confirmButton(page)->click();
        ModalRoute* route = waitForRoute();
        ASSERT_NE(route, nullptr);
        const bool sheet = route->findChild<QWidget*>(QStringLiteral("rescheduleSheet")) != nullptr;
        // Without the right to edit, the payment still goes through and the first route is already
        // the done dialog. What falls away is the offer.
        EXPECT_EQ(sheet, c.offered);
        if (sheet) {
            snap(QStringLiteral("collect_reschedule_offer"));
            answer("rescheduleLater");
            ASSERT_TRUE(waitUntil([&] {
                ModalRoute* top = ModalRoute::topOf(window());
                return top && top->findChild<QWidget*>(QStringLiteral("paymentDoneDialog"));
            }));
        }
        EXPECT_NE(
            ModalRoute::topOf(window())->findChild<QWidget*>(QStringLiteral("paymentDoneDialog")),
            nullptr);
        answer("paymentDoneClose");
        ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
        // Putting the reschedule off and not being offered it leave the same debt, 200000 - 50000.
        EXPECT_EQ(storedRemaining(id), 150000);
    }
}

// An over-payment says where its surplus went: the months already due, oldest first, and what
// was left of it off the last months; only a surplus that paid nothing else "went off the last
// month".
TEST_F(CollectScreenTest, ThePaymentDoneDialogSaysWhereTheSurplusWent) {
    // The phone's next month is 1000. Of 2000 the surplus is 1000, which June takes whole; of 2500
    // it is 1500, of which June takes 1000 and 500 is left to come off the last month.
    const struct {
        const char* amount;
        const char* text;
    } cases[] = {
        {"2000", "دفع زيادة 1,000\u00a0ج — سدّت الأقساط المستحقة عليه، الأقدم الأول."},
        {"2500",
         "دفع زيادة 1,500\u00a0ج — سدّت الأقساط المستحقة عليه، والباقي 500\u00a0ج اتخصم من "
         "آخر قسط."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const std::int64_t id = phoneLike();
        CollectPaymentPage* page = openPage(id);
        typeAmount(page, QString::fromLatin1(c.amount));
        confirmButton(page)->click();
        InfoBox* over = nullptr;
        // The note is searched for in the whole window because the dialog lies outside the page.
        // Waiting for it also covers the time the posting takes.
        ASSERT_TRUE(
            waitUntil([&] { return (over = findShown<InfoBox>(window(), "paymentOverNote")); }));
        EXPECT_EQ(over->text(), QString::fromUtf8(c.text));
        answer("paymentDoneClose");
        ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
    }
}

// ---- the return after the done dialog ----

// "تمام" pressed the moment a payoff's dialog shows lands where the collect screen was opened
// from, every time, whatever comes meanwhile: the page's reload into "العقد ده خلص خلاص", another
// write with its reload still on the worker, a snack bar over the dialog, a page opened above
// the collect screen.
TEST_F(CollectScreenTest, TheDoneDialogOfAPayoffAlwaysReturnsWhereCollectingBegan) {
    // Each value is something that may happen between the dialog showing and its button being
    // pressed.
    enum class Meanwhile { nothing, reload, writeInFlight, snack, pageAbove };
    const Meanwhile all[] = {Meanwhile::nothing, Meanwhile::reload, Meanwhile::writeInFlight,
                             Meanwhile::snack, Meanwhile::pageAbove};
    QWidget* home = navigator->firstPage();
    for (int round = 0; round < 20; ++round) {
        // Twenty rounds over five cases run each of them four times, which gives an unlucky timing
        // more than one chance to show.
        const Meanwhile meanwhile = all[round % std::size(all)];
        SCOPED_TRACE(testing::Message() << "round " << round << ", case " << round % 5);
        const std::int64_t c = customer(QStringLiteral("عميل ") + QString::number(round),
                                        QStringLiteral("70") + QString::number(round));
        // One month of 100000 with no down payment: the starting amount pays off the contract in a
        // single press, so the page reloads into its finished state.
        const std::int64_t id = sale(c, QStringLiteral("مروحة"), 100000, 0, 1, day(2024, 5, 1));
        bumpDataRevision(*scope);
        CollectPaymentPage* page = openPage(id);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(storedRemaining(id), 100000);
        // The next reload waits on the worker behind a slow job: it lands after the press.
        if (meanwhile == Meanwhile::writeInFlight)
            (void)scope->database().run([](Db&) {
                // The job returns a value that nobody reads; its sole purpose is to keep the
                // worker busy for 200 milliseconds.
                QThread::msleep(200);
                return 0;
            });
        QTest::mouseClick(confirmButton(page), Qt::LeftButton);
        ModalRoute* route = nullptr;
        // The finished note is waited for, so the dialog on top is known to be that of a payoff
        // and not of an ordinary payment.
        ASSERT_TRUE(waitUntil([&] {
            route = ModalRoute::topOf(window());
            return route && route->findChild<QWidget*>(QStringLiteral("contractFinishedNote"));
        }));
        switch (meanwhile) {
            case Meanwhile::nothing:
                break;
            case Meanwhile::reload:
                bumpDataRevision(*scope);
                break;
            case Meanwhile::writeInFlight:
                (void)scope->database().run([this](Db& db) {
                    // The write goes to another contract, so the debt checked at the end of the
                    // round is not touched by it.
                    collectPayment(db, 1000, QStringLiteral("المدير"), tv, {}, std::nullopt, 0,
                                   PaymentMethod::cash, day(2024, 6, 15));
                    return 0;
                });
                bumpDataRevision(*scope);
                break;
            case Meanwhile::snack:
                showInfoSnack(window(), QStringLiteral("اتعملت نسخة احتياطية"));
                break;
            case Meanwhile::pageAbove:
                // A bare widget will do, since what matters is that the collect screen is no
                // longer the top page when the dialog closes.
                navigator->push(new QWidget());
                break;
        }
        auto* close = route->findChild<QPushButton*>(QStringLiteral("paymentDoneClose"));
        ASSERT_NE(close, nullptr);
        // The press follows without letting events run first, so the disturbance above is still
        // under way when the dialog is answered.
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            // All three conditions have to hold together: no dialog left, one page on the stack,
            // and that page the one collecting began on. A page pushed above must be gone too.
            return !ModalRoute::topOf(window()) && navigator->depth() == 1 &&
                   navigator->topPage() == home;
        })) << "depth "
            << navigator->depth();
        runPostedEvents();
        // The check is for visible screens, because one that has been left may still exist until
        // it is deleted.
        for (QWidget* w : window()->findChildren<QWidget*>())
            ASSERT_FALSE(dynamic_cast<CollectScreen*>(w) && w->isVisible());
        EXPECT_EQ(storedRemaining(id), 0);
    }
}

// Once the payment is stored the confirm's circle stops: the dialog shows over a page that only
// waits to leave, its confirm still off.
TEST_F(CollectScreenTest, TheConfirmStopsTurningWhenTheDoneDialogShows) {
    CollectPaymentPage* page = openPage(phone);
    typeAmount(page, QStringLiteral("1000"));
    confirmButton(page)->click();
    ASSERT_TRUE(waitUntil([&] {
        ModalRoute* top = ModalRoute::topOf(window());
        return top && top->findChild<QWidget*>(QStringLiteral("paymentDoneDialog"));
    }));
    runPostedEvents();
    // Plain findChild is used because the circle is expected to exist while hidden, and a search
    // among shown widgets would not find it.
    auto* spinner = page->findChild<QWidget*>(QStringLiteral("collectConfirmSpinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(confirmButton(page)->isEnabled());
    // The saving flag stays up although the circle has stopped. It is what keeps a second payment
    // out until the page closes.
    EXPECT_TRUE(page->isSaving());
    answer("paymentDoneClose");
    ASSERT_TRUE(waitUntil([&] { return collectClosed(); }));
}

// Days late past a thousand are grouped as money is, in the summary's notice and on each late
// month's fee row, as on the due list and the installment tiles.
TEST_F(CollectScreenTest, DaysLatePastAThousandAreGroupedAsMoneyIs) {
    lateFeesOf1500PerMonth();
    // Due dates are held in seconds, so 1200 x 86400 moves every month of the contract back by
    // 1200 days. May, 36 days late on 15 June, comes to some 1,236, and the months still ahead
    // become late by more than a thousand as well.
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE installment_rows SET due_date = due_date - ? "
                                  "WHERE contract_id = ?"),
                   {std::int64_t{1200} * 86400, phone});
    });
    bumpDataRevision(*scope);
    CollectPaymentPage* page = openPage(phone);
    ASSERT_NE(page, nullptr);
    // At least one comma group is required before the word for day, so an ungrouped 1236 does not
    // match.
    const QRegularExpression grouped(QStringLiteral("\\d{1,3}(,\\d{3})+ يوم"));
    ASSERT_TRUE(waitUntil([&] { return findShown<InfoBox>(page, "summaryOverdue") != nullptr; }));
    const QString late = findShown<InfoBox>(page, "summaryOverdue")->text();
    EXPECT_TRUE(grouped.match(late).hasMatch()) << late.toStdString();
    ASSERT_TRUE(waitUntil([&] { return findShown(page, "collectLateFeeSection") != nullptr; }));
    const auto rows = page->findChildren<LabelValueRow*>(QStringLiteral("lateFeeItem"));
    // An empty list would let the loop below pass without having checked a single label.
    ASSERT_FALSE(rows.isEmpty());
    for (LabelValueRow* row : rows) {
        const QString label = row->labelView()->text();
        EXPECT_TRUE(grouped.match(label).hasMatch()) << label.toStdString();
    }
}
