// The earlier-payments screen on a small shop, through its widgets: the quick count, ticking
// months and their paid days, the total, the save with its rights and the hand-over gate, a
// double press, and a failing month that leaves no payment at all.
#include <QCalendarWidget>
#include <QTest>

#include "ContractScreensFixture.h"
#include "backup/HandoverRole.h"
#include "sales/ui/EarlierPaymentsScreen.h"
#include "security/Permissions.h"
#include "shell/Dates.h"

namespace {

// Opens the screen through the navigator and works it by the object names of its widgets, then
// reads the stored payments back from the database. Today is 15 June 2024 on the fixture's clock,
// which decides the latest paid day.
class EarlierPaymentsScreenTest : public ContractScreensFixture {
  public:
    // The last test writes a hand-over role, and the cached copy would otherwise carry over into
    // the next test.
    void TearDown() override {
        resetHandoverRoleCache();
        ContractScreensFixture::TearDown();
    }
    // An old contract of twenty months of 1,000 ج due on the 10th from February 2023.
    std::int64_t oldContract() {
        const auto who = customer(QStringLiteral("سعيد ربيع"), QStringLiteral("01011112222"));
        // 2000000 over 20 months is 100000 each, in hundredths of a pound. Month 1 falls on 10
        // February 2023, month 12 on 10 January 2024 and month 18 on 10 July 2024, and the tests
        // below count on these days.
        const std::int64_t id =
            sale(who, QStringLiteral("لابتوب"), 2000000, 0, 20, day(2023, 1, 20));
        bumpDataRevision(*scope);
        return id;
    }
    // Returns null when another page is on top, so callers check the result before using it. The
    // content may appear only after a while, so it waits for either the save button or the empty
    // state, one of which must show.
    EarlierPaymentsScreen* openScreen(std::int64_t id) {
        openEarlierPayments(*scope, navigator->topPage(), id);
        auto* screen = dynamic_cast<EarlierPaymentsScreen*>(navigator->topPage());
        if (!screen) return nullptr;
        EXPECT_TRUE(waitUntil(
            [&] { return findShown(screen, "earlierSave") || findShown(screen, "earlierEmpty"); }));
        return screen;
    }
    QList<std::int64_t> quickNumbers(QWidget* screen) {
        QList<std::int64_t> out;
        for (auto* b : screen->findChildren<QPushButton*>(QStringLiteral("earlierQuickButton")))
            out << b->property("number").toLongLong();
        return out;
    }
    // Returns straight after the click instead of going on through the buttons, since the screen
    // may redraw them. FAIL() leaves only this helper, not the test that called it, so the checks
    // after the call still run.
    void tapQuick(QWidget* screen, std::int64_t number) {
        for (auto* b : screen->findChildren<QPushButton*>(QStringLiteral("earlierQuickButton")))
            if (b->property("number").toLongLong() == number) {
                b->click();
                runPostedEvents();
                return;
            }
        FAIL() << number;
    }
    // Null when the month has no row on the screen.
    EarlierPaymentRow* monthRow(QWidget* screen, std::int64_t number) {
        for (auto* r :
             screen->findChildren<EarlierPaymentRow*>(QStringLiteral("earlierPaymentRow")))
            if (r->number() == number) return r;
        return nullptr;
    }
    void tapMonth(QWidget* screen, std::int64_t number) {
        EarlierPaymentRow* row = monthRow(screen, number);
        ASSERT_NE(row, nullptr) << number;
        // Sends a real mouse click to the row, near its top edge, so the row's own handling of the
        // mouse is tested too.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 8));
        runPostedEvents();
    }
    QList<std::int64_t> chosenNumbers(EarlierPaymentsScreen* screen) {
        return screen->chosen().keys();
    }
    // Reads from the database, not from the screen, and keeps only instalment payments, so
    // payments of another kind do not disturb the counts.
    std::vector<Payment> installmentPayments(std::int64_t id) {
        const QDateTime today = todayOf(clock->now());
        std::vector<Payment> out;
        for (const Payment& p : run([=](Db& db) {
                                    return loadContractBundle(db, id, LateFeeSettings{}, today);
                                }).payments)
            if (p.kind == PaymentKind::installment) out.push_back(p);
        return out;
    }
    // Taken before and after an attempt, two equal dumps show that it left no trace in the dumped
    // tables, not only that it added no payment.
    std::map<QString, QStringList> dump() {
        return run([](Db& db) { return dumpTables(db); });
    }
    // Looks the button up anew on each call and gives null when none is shown, which the
    // empty-state test relies on.
    QPushButton* save(QWidget* screen) { return findShown<QPushButton>(screen, "earlierSave"); }
};

}  // namespace

TEST_F(EarlierPaymentsScreenTest, TheQuickCountTicksEveryMonthUpToTheOneTapped) {
    const std::int64_t id = oldContract();
    EarlierPaymentsScreen* screen = openScreen(id);
    ASSERT_NE(screen, nullptr);
    // The contract has twenty open months, but the quick count offers only the first twelve.
    EXPECT_EQ(quickNumbers(screen), (QList<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(save(screen)->text(), QStringLiteral("علّم على الأقساط اللي اتدفعت"));
    // With nothing ticked there is nothing to save: the button is disabled and carries a hint
    // instead of a count, and the total bar is not shown.
    EXPECT_FALSE(save(screen)->isEnabled());
    EXPECT_FALSE(findShown<QWidget>(screen, "earlierTotalBar"));
    snap(QStringLiteral("earlier_payments_nothing_chosen"));

    // Months ticked by hand are replaced by the quick count.
    tapMonth(screen, 15);
    tapMonth(screen, 16);
    EXPECT_EQ(chosenNumbers(screen), (QList<std::int64_t>{15, 16}));
    tapQuick(screen, 12);
    QList<std::int64_t> twelve;
    for (std::int64_t n = 1; n <= 12; ++n) twelve << n;
    EXPECT_EQ(chosenNumbers(screen), twelve);
    // Each ticked month is paid on its own due day.
    EXPECT_EQ(screen->chosen().value(1), QDate(2023, 2, 10).startOfDay());
    EXPECT_EQ(screen->chosen().value(12), QDate(2024, 1, 10).startOfDay());
    EXPECT_EQ(save(screen)->text(), QStringLiteral("سجّل 12 قسط"));
    EXPECT_EQ(findShown<QLabel>(screen, "earlierTotalCount")->text(), QStringLiteral("12 قسط — "));
    EXPECT_EQ(findShown<QLabel>(screen, "earlierTotalAmount")->text(),
              formatMoneyExact(12 * 100000));
    EXPECT_TRUE(monthRow(screen, 12)->isChosen());
    EXPECT_FALSE(monthRow(screen, 13)->isChosen());
    // A smaller count also takes ticks away: months 4 to 12 are dropped, not kept beside the first
    // three.
    tapQuick(screen, 3);
    EXPECT_EQ(chosenNumbers(screen), (QList<std::int64_t>{1, 2, 3}));
    snap(QStringLiteral("earlier_payments_three_chosen"));
    // A tap on a ticked month takes it out.
    tapMonth(screen, 2);
    EXPECT_EQ(chosenNumbers(screen), (QList<std::int64_t>{1, 3}));
}

TEST_F(EarlierPaymentsScreenTest, PaidDaysStayBetween2015AndToday) {
    const std::int64_t id = oldContract();
    EarlierPaymentsScreen* screen = openScreen(id);
    ASSERT_NE(screen, nullptr);
    // Month 18 falls due on 10 July 2024, after today: it is paid today at the latest.
    tapMonth(screen, 18);
    EXPECT_EQ(screen->chosen().value(18), todayOf(clock->now()));
    // A day outside the range is moved to the nearest end instead of being refused: 1 May 2014
    // becomes 1 January 2015.
    screen->setPastInstallmentDate(18, QDate(2014, 5, 1).startOfDay());
    EXPECT_EQ(screen->chosen().value(18), QDate(2015, 1, 1).startOfDay());
    // The picker offers no other days.
    tapMonth(screen, 4);
    // The line with the paid day is looked for inside the row of month 4, as each ticked month has
    // its own day.
    auto* line = findShown<QPushButton>(monthRow(screen, 4), "earlierPaidDate");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(),
              QStringLiteral("اتدفع ") + formatDateArabic(QDate(2023, 5, 10).startOfDay()));
    line->click();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    auto* calendar = route->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    // The picker has the same limits as setPastInstallmentDate(): from 1 January 2015 to today. It
    // opens on the day already chosen, here the month's due day.
    EXPECT_EQ(calendar->minimumDate(), QDate(2015, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2024, 6, 15));
    EXPECT_EQ(calendar->selectedDate(), QDate(2023, 5, 10));
    calendar->setSelectedDate(QDate(2023, 5, 20));
    answer("datePickerOk");
    // The picked day may reach the screen only after the picker has closed, so the test waits for
    // it. The line fetched before the picker opened must then show the new day.
    ASSERT_TRUE(
        waitUntil([&] { return screen->chosen().value(4) == QDate(2023, 5, 20).startOfDay(); }));
    EXPECT_EQ(line->text(),
              QStringLiteral("اتدفع ") + formatDateArabic(QDate(2023, 5, 20).startOfDay()));
}

TEST_F(EarlierPaymentsScreenTest, SavingRecordsEachMonthOnceOnItsDay) {
    const std::int64_t id = oldContract();
    EarlierPaymentsScreen* screen = openScreen(id);
    ASSERT_NE(screen, nullptr);
    tapQuick(screen, 3);
    screen->setPastInstallmentDate(2, QDate(2023, 3, 25).startOfDay());
    // Counted before saving, because the shop's setup may already have logged payments. Only the
    // increase of three is checked later.
    const int paymentsLogged = static_cast<int>(auditActions().count(QStringLiteral("payment")));
    // The screen may be deleted once it closes. A QPointer turns null at that moment, where a
    // plain pointer would be left dangling.
    QPointer<EarlierPaymentsScreen> guard(screen);
    save(screen)->click();
    ASSERT_TRUE(guard);
    EXPECT_EQ(save(screen)->text(), QStringLiteral("بيسجّل..."));
    EXPECT_FALSE(save(screen)->isEnabled());
    // A second save while the first is still running must do nothing. If it went through, the
    // counts below would be six payments and six log entries instead of three.
    screen->recordPastInstallments();
    ASSERT_TRUE(waitUntil([&] { return screenClosed(guard); }));
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("اتسجّل 3 قسط"));
    const std::vector<Payment> payments = installmentPayments(id);
    ASSERT_EQ(payments.size(), 3u);
    QList<QDate> days;
    for (const Payment& p : payments) {
        EXPECT_EQ(p.amount, 100000);
        EXPECT_EQ(p.note, OptText(pastInstallmentNote()));
        days << p.paidAt.date();
    }
    // Sorted so that the check does not depend on the order in which payments are loaded. Month 2
    // shows 25 March, the day set by hand, in place of its due day, 10 March.
    std::sort(days.begin(), days.end());
    EXPECT_EQ(days, (QList<QDate>{QDate(2023, 2, 10), QDate(2023, 3, 25), QDate(2023, 4, 10)}));
    EXPECT_EQ(auditActions().count(QStringLiteral("payment")), paymentsLogged + 3);
}

TEST_F(EarlierPaymentsScreenTest, OpenMonthsOnlyAndAPartlyPaidOneForWhatItLacks) {
    // The phone's first month is paid: the quick count starts at 2.
    EarlierPaymentsScreen* screen = openScreen(phone);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(quickNumbers(screen), (QList<std::int64_t>{2, 3, 4, 5}));
    tapQuick(screen, 4);
    EXPECT_EQ(chosenNumbers(screen), (QList<std::int64_t>{2, 3, 4}));
    // A month with 400 of its 1,000 ج already paid is recorded for the 600 it lacks.
    const std::int64_t id = oldContract();
    // Changes the month's row directly without adding a payment, so the single payment found at
    // the end is the one the screen recorded. It has to run before the screen opens and loads the
    // months.
    run([id](Db& db) {
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 40000 "
                                  "WHERE contract_id = ? AND number = 1"),
                   {SqlValue(id)});
    });
    screen = openScreen(id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(monthRow(screen, 1), nullptr);
    // 100000 - 40000 = 60000 is shown in the row, added to the total and finally recorded as the
    // payment.
    EXPECT_EQ(findShown<QLabel>(monthRow(screen, 1), "earlierAmount")->text(), formatMoney(60000));
    tapMonth(screen, 1);
    EXPECT_EQ(findShown<QLabel>(screen, "earlierTotalAmount")->text(), formatMoneyExact(60000));
    save(screen)->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(window()) == QStringLiteral("اتسجّل 1 قسط"); }));
    const std::vector<Payment> payments = installmentPayments(id);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments.front().amount, 60000);
}

// With no open month there is nothing to tick, so the save button and the quick count are absent,
// not merely disabled.
TEST_F(EarlierPaymentsScreenTest, AContractWithNothingOpenShowsOnlyTheEmptyState) {
    EarlierPaymentsScreen* screen = openScreen(washer);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(findShown<QWidget>(screen, "earlierEmpty"), nullptr);
    EXPECT_EQ(save(screen), nullptr);
    EXPECT_TRUE(quickNumbers(screen).isEmpty());
    snap(QStringLiteral("earlier_payments_nothing_open"));
}

TEST_F(EarlierPaymentsScreenTest, AFailureInTheThirdOfFiveMonthsLeavesNoPayment) {
    const std::int64_t id = oldContract();
    // RAISE(ABORT) undoes only the statement that failed. Months written earlier in the same save
    // disappear only if the whole save is one transaction that is rolled back, and that is what
    // this test proves. A TEMP trigger belongs to one connection, so it must be created on the one
    // the save uses.
    run([](Db& db) {
        db.execute(QStringLiteral(
            "CREATE TEMP TRIGGER injected_failure BEFORE INSERT ON payments "
            "WHEN NEW.installment_number = 3 BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    });
    EarlierPaymentsScreen* screen = openScreen(id);
    ASSERT_NE(screen, nullptr);
    tapQuick(screen, 5);
    // Taken after the trigger is in place and the months are ticked, so that any difference comes
    // from the save alone.
    const auto before = dump();
    save(screen)->click();
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(screen).isEmpty(); }));
    EXPECT_FALSE(screenClosed(screen));
    EXPECT_FALSE(screen->isSaving());
    // The ticks stay and the button works again after the failure, so the same save can be tried
    // once more without choosing again.
    EXPECT_EQ(chosenNumbers(screen), (QList<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(save(screen)->isEnabled());
    EXPECT_EQ(dump(), before);
}

TEST_F(EarlierPaymentsScreenTest, WithoutTheRightOrWithTheGateDeclinedNothingIsWritten) {
    const std::int64_t id = oldContract();
    const auto before = dump();
    EarlierPaymentsScreen* screen = openScreen(id);
    ASSERT_NE(screen, nullptr);
    tapQuick(screen, 2);
    // The user changes after the screen is open and months are ticked, so the right to record
    // payments must be checked at the moment of saving. Being allowed to edit contracts is not
    // enough.
    signIn(UserRole::employee, withPermission(PermissionSet(), Permission::editContracts).mask());
    save(screen)->click();
    EXPECT_TRUE(waitUntil(
        [&] { return shownSnackText(screen) == QStringLiteral("تسجيل الدفع مش من صلاحياتك."); }));
    EXPECT_EQ(dump(), before);

    // A manager passes the check of rights, which leaves the hand-over role as the one thing that
    // makes the save ask first.
    signIn(UserRole::manager);
    writeHandoverRole(HandoffRole::notHolder);
    save(screen)->click();
    snap(QStringLiteral("earlier_payments_gate"));
    answer("confirmNo");
    runPostedEvents();
    // Declining keeps the screen open with the two months still ticked, and the next save needs no
    // new choice. The dump was taken before the role was written, so equality also shows that the
    // role is not kept in the dumped tables.
    EXPECT_FALSE(screenClosed(screen));
    EXPECT_EQ(dump(), before);
    // The question comes again on each save: the earlier "no" is not remembered, and only "yes"
    // lets the two payments through.
    save(screen)->click();
    answer("confirmYes");
    ASSERT_TRUE(waitUntil([&] { return screenClosed(screen); }));
    EXPECT_EQ(installmentPayments(id).size(), 2u);
}
