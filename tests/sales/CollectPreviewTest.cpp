// The collect page's rules without widgets: how the amount text reads, the amount the page
// starts with, the confirm button, the pending note and the payment days.
#include <gtest/gtest.h>

#include "engine/ContractStats.h"
#include "sales/CollectPreview.h"
#include "shell/MoneyText.h"
#include "testkit/ScheduleRows.h"

// Checks the plain rules behind the collect page by feeding tables of inputs to free functions,
// with no widgets and no database. An amount text becomes a CollectAmount, whose kind then decides
// the confirm button's label, tone and state; a schedule's statistics give the amount the page
// starts with, and the notes on its rows give the pending one. Amounts are in piasters, 100 to the
// unit typed. The current day is passed in where a rule needs it, so the results do not hang on
// the clock.
TEST(CollectAmountTest, ReadsOnlyMoneyAndExactNought) {
    using K = CollectAmount::Kind;
    struct Case {
        const char* text;
        K kind;
        std::int64_t piasters;
    };
    // Text too fine for a piaster, such as "0.004", must read as unreadable and not round to zero,
    // because zero is a decision of its own. In "1,5" the comma is the decimal sign: 1.5 units,
    // 150 piasters. 200000000 is all digits and is still refused for its size.
    const Case cases[] = {
        {"", K::blank, 0},
        {"   ", K::blank, 0},
        {"0", K::zero, 0},
        {"0.00", K::zero, 0},
        {"٠", K::zero, 0},
        {"150", K::money, 15000},
        {"1,5", K::money, 150},
        {"١٢٠٠", K::money, 120000},
        {"1.2.3", K::unreadable, 0},
        {"abc", K::unreadable, 0},
        {"0.001", K::unreadable, 0},
        {"0.004", K::unreadable, 0},
        {"200000000", K::unreadable, 0},
    };
    for (const Case& c : cases) {
        const CollectAmount a = readCollectAmount(QString::fromUtf8(c.text));
        EXPECT_EQ(a.kind, c.kind) << c.text;
        // Kinds other than money must carry 0 here, so a caller has to look at the kind before it
        // uses the number.
        EXPECT_EQ(a.piasters, c.piasters) << c.text;
    }
}

TEST(CollectAmountTest, ConfirmButtonFollowsTheAmount) {
    using K = CollectAmount::Kind;
    struct Case {
        CollectAmount amount;
        MissedDecision decision;
        std::int64_t fee;
        bool saving;
        QString label, second;
        CollectTone tone;
        bool enabled;
    };
    // The fee counts beside money alone: 100000 + 3000 reads as 103000, while the same 3000 beside
    // nought changes nothing. Saving keeps the label and tone and just turns the button off.
    const Case cases[] = {
        // The late fee is added to the amount and told apart on the second line.
        {{K::money, 100000},
         MissedDecision::pending,
         3000,
         false,
         QStringLiteral("استلمت ") + formatMoneyExact(103000),
         QStringLiteral("قسط ") + formatMoneyExact(100000) + QStringLiteral(" + غرامة ") +
             formatMoneyExact(3000),
         CollectTone::success,
         true},
        {{K::money, 100000},
         MissedDecision::pending,
         0,
         true,
         QStringLiteral("استلمت ") + formatMoneyExact(100000),
         QString(),
         CollectTone::success,
         false},
        {{K::zero, 0},
         MissedDecision::pending,
         3000,
         false,
         QStringLiteral("سجّل إنه مدفعش"),
         QString(),
         CollectTone::warning,
         true},
        {{K::zero, 0},
         MissedDecision::writeOff,
         0,
         false,
         QStringLiteral("سجّل الشهر خسارة"),
         QString(),
         CollectTone::danger,
         true},
        {{K::blank, 0},
         MissedDecision::pending,
         0,
         false,
         QStringLiteral("اكتب المبلغ"),
         QString(),
         CollectTone::warning,
         false},
        {{K::blank, 0},
         MissedDecision::writeOff,
         0,
         false,
         QStringLiteral("اكتب المبلغ"),
         QString(),
         CollectTone::danger,
         false},
        // Never nought: a text that is not money keeps the button off.
        {{K::unreadable, 0},
         MissedDecision::pending,
         3000,
         false,
         QStringLiteral("اكتب مبلغ صح"),
         QString(),
         CollectTone::danger,
         false},
    };
    for (const Case& c : cases) {
        const ConfirmBarState s = confirmBarState(c.amount, c.decision, c.fee, c.saving);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.secondLine, c.second) << c.label.toStdString();
        EXPECT_EQ(s.tone, c.tone) << c.label.toStdString();
        EXPECT_EQ(s.enabled, c.enabled) << c.label.toStdString();
    }
}

TEST(CollectAmountTest, StartsWithWhatIsLateElseTheNextMonth) {
    const QDateTime today(QDate(2024, 6, 15), QTime(0, 0));
    // Every month built here is due 100000, so a part payment of 40000 leaves 60000 open.
    const auto month = [](std::int64_t n, QDate due, std::int64_t paid, bool missed = false) {
        ScheduleRow r = rows::month(n, due.startOfDay(), 100000);
        r.amountPaid = paid;
        r.missed = missed;
        return r;
    };
    struct Case {
        const char* name;
        Schedule rows;
        std::int64_t expected;
    };
    // Late months are summed with what was already paid taken off; when none is late, the next
    // open month is used alone. Two months due before 15 June give 200000, and marking the first
    // as missed drops it, leaving 100000.
    const Case cases[] = {
        {"two late months",
         {month(1, QDate(2024, 5, 10), 0), month(2, QDate(2024, 6, 10), 0),
          month(3, QDate(2024, 7, 10), 0)},
         200000},
        {"late month half paid",
         {month(1, QDate(2024, 6, 10), 40000), month(2, QDate(2024, 7, 10), 0)},
         60000},
        {"next month half paid, nothing late",
         {month(1, QDate(2024, 6, 20), 30000), month(2, QDate(2024, 7, 20), 0)},
         70000},
        {"missed month left out",
         {month(1, QDate(2024, 5, 10), 0, true), month(2, QDate(2024, 6, 10), 0),
          month(3, QDate(2024, 7, 10), 0)},
         100000},
        {"everything paid", {month(1, QDate(2024, 5, 10), 100000)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialCollectAmount(computeContractStats(c.rows, today)), c.expected) << c.name;
}

TEST(CollectAmountTest, PendingNoteIsTheLastNotDone) {
    Schedule schedule;
    for (int n = 1; n <= 4; ++n)
        schedule.push_back(rows::month(n, QDate(2024, n, 10).startOfDay(), 100));
    schedule[0].note = QStringLiteral("قديمة");
    // The search goes from the end: month 4 is done and skipped, so month 3 wins over the older
    // note on month 1. Cutting month 3 down to white space then makes month 1 the answer.
    schedule[2].note = QStringLiteral("  جديدة  ");
    schedule[3].note = QStringLiteral("خلصت");
    schedule[3].noteDone = true;
    ASSERT_TRUE(pendingNoteRow(schedule));
    EXPECT_EQ(pendingNoteRow(schedule)->number, 3);
    schedule[2].note = QStringLiteral("   ");
    EXPECT_EQ(pendingNoteRow(schedule)->number, 1);
    schedule[0].noteDone = true;
    EXPECT_FALSE(pendingNoteRow(schedule));
}

TEST(CollectAmountTest, PaymentDaysFrom2015ToToday) {
    const QDateTime today(QDate(2024, 6, 15), QTime(0, 0));
    EXPECT_TRUE(isPaymentDayAllowed(QDate(2015, 1, 1).startOfDay(), today));
    // Days are compared, not moments: 23:59 today lies after the midnight held in today and is
    // still allowed. Both end days belong to the range, and an invalid date is refused.
    EXPECT_TRUE(isPaymentDayAllowed(QDateTime(QDate(2024, 6, 15), QTime(23, 59)), today));
    EXPECT_FALSE(isPaymentDayAllowed(QDate(2014, 12, 31).startOfDay(), today));
    EXPECT_FALSE(isPaymentDayAllowed(QDate(2024, 6, 16).startOfDay(), today));
    EXPECT_FALSE(isPaymentDayAllowed(QDateTime(), today));
}
