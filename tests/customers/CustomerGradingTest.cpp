/*
 * Checks how a customer's payment history becomes a score with a grade, and how scores turn into a
 * reason text, a sort position and a summary line. The grading cases build months in memory and
 * pass a fixed reference time, so the result does not depend on the day they run. The reason,
 * order and summary cases fill scores by hand and skip the grading. The last case runs
 * loadCustomerScores on database rows, so reading, grading and ordering have to work together.
 */
#include <gtest/gtest.h>

#include "customers/CustomerGrading.h"
#include "engine/EnumLabels.h"
#include "shell/MoneyText.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ScheduleRows.h"
#include "testkit/ShopRows.h"

namespace {

// An afternoon time: a month due at today's midnight is already past by the clock but not by the
// calendar, which the onTimeAndOneDueToday case relies on.
const QDateTime reference = QDateTime(QDate(2025, 6, 15), QTime(14, 30));

// A month due on due, paid in full daysLate days after it (negative: early).
ScheduleRow paidLate(std::int64_t number, const QDateTime& due, int daysLate) {
    ScheduleRow r = rows::paidMonth(number, due, 100000);
    r.paidAt = QDateTime(due.date().addDays(daysLate), QTime(18, 0));
    return r;
}

// Counts back from reference in calendar days: openDue(2, 61) is due on 2025-04-15.
ScheduleRow openDue(std::int64_t number, int daysAgo, std::int64_t amount = 100000) {
    return rows::month(number, QDateTime(reference.date().addDays(-daysAgo).startOfDay()), amount);
}

const QDateTime due1 = day(2025, 1, 10);

struct GradeCase {
    // Also the suffix of the generated test name, so it must be unique in the table and hold
    // letters, digits or underscores only.
    const char* name;
    std::int64_t defaulted;
    Schedule rows;
    CustomerGrade grade;
};

class GradeBoundaries : public ::testing::TestWithParam<GradeCase> {};

TEST_P(GradeBoundaries, GivesTheGrade) {
    const GradeCase& c = GetParam();
    // The braces make the rows one contract, so noRows is a contract without months, not a
    // customer without contracts.
    EXPECT_EQ(gradeCustomer(c.defaulted, {c.rows}, reference).grade, c.grade) << c.name;
}

// 61 days late gives danger and 60 does not, for closed and open months alike. A month closed 60
// days late is still risky, while one open for 60 days stays out of the average and leaves good.
// An average of exactly 10 is good, (10 + 11) / 2 = 10.5 is risky. One month on time against two
// late is risky even at an average of 2.5. Early payment counts as on time, and one day overdue
// already costs excellent.
INSTANTIATE_TEST_SUITE_P(
    Table, GradeBoundaries,
    ::testing::Values(
        GradeCase{"defaultedButOnTime", 1, {paidLate(1, due1, 0)}, CustomerGrade::danger},
        GradeCase{"closed61DaysLate", 0, {paidLate(1, due1, 61)}, CustomerGrade::danger},
        GradeCase{"closed60DaysLate", 0, {paidLate(1, due1, 60)}, CustomerGrade::risky},
        GradeCase{
            "open61DaysOverdue", 0, {paidLate(1, due1, 0), openDue(2, 61)}, CustomerGrade::danger},
        GradeCase{
            "open60DaysOverdue", 0, {paidLate(1, due1, 0), openDue(2, 60)}, CustomerGrade::good},
        GradeCase{"averageExactly10",
                  0,
                  {paidLate(1, due1, 10), paidLate(2, due1, 0), paidLate(3, due1, 0)},
                  CustomerGrade::good},
        GradeCase{"average10AndAHalfAlone",
                  0,
                  {paidLate(1, due1, 10), paidLate(2, due1, 11)},
                  CustomerGrade::risky},
        GradeCase{"oneOnTimeTwoLate",
                  0,
                  {paidLate(1, due1, 0), paidLate(2, due1, 2), paidLate(3, due1, 3)},
                  CustomerGrade::risky},
        GradeCase{"twoOnTimeOneFiveDaysLate",
                  0,
                  {paidLate(1, due1, 0), paidLate(2, due1, -3), paidLate(3, due1, 5)},
                  CustomerGrade::good},
        GradeCase{"allOnTime",
                  0,
                  {paidLate(1, due1, 0), paidLate(2, due1, -1)},
                  CustomerGrade::excellent},
        GradeCase{"onTimeAndOneDueToday",
                  0,
                  {paidLate(1, due1, 0), openDue(2, 0)},
                  CustomerGrade::excellent},
        GradeCase{
            "overdueYesterday", 0, {paidLate(1, due1, 0), openDue(2, 1)}, CustomerGrade::good},
        GradeCase{"noRows", 0, {}, CustomerGrade::excellent}),
    [](const auto& info) { return std::string(info.param.name); });

// Spreads the unusual kinds of month over three contracts, the last one empty but still counted. A
// written-off month is late even without a payment date. A paid month without a date and a month
// of amount 0 count neither as on time nor as late.
TEST(GradeCustomer, CountsEachKindOfMonthOnce) {
    ScheduleRow writtenOffNoDate = rows::month(1, due1, 100000);
    writtenOffNoDate.writtenOff = 100000;
    writtenOffNoDate.settled = true;
    ScheduleRow writtenOffLate = rows::month(2, due1, 100000);
    writtenOffLate.writtenOff = 40000;
    writtenOffLate.amountPaid = 60000;
    writtenOffLate.settled = true;
    writtenOffLate.paidAt = QDateTime(due1.date().addDays(8), QTime(9, 0));
    ScheduleRow settledWithoutDate = rows::paidMonth(3, due1, 100000);
    ScheduleRow empty = rows::paidMonth(4, due1, 0);
    empty.paidAt = due1;
    ScheduleRow missedOverdue = openDue(5, 30, 70000);
    // The missed mark does not take the month out of the arrears: 70000 - 20000 = 50000 is still
    // overdue.
    missedOverdue.missed = true;
    missedOverdue.amountPaid = 20000;

    const CustomerScore s = gradeCustomer(
        0, {{writtenOffNoDate, writtenOffLate, settledWithoutDate, empty}, {missedOverdue}, {}},
        reference);
    EXPECT_EQ(s.contractCount, 3);
    EXPECT_EQ(s.onTimeCount, 0);
    EXPECT_EQ(s.lateCount, 2);  // both written-off months, one of them with 0 days
    // (0 + 8) / 2: the open month's 30 days set maxDaysLate but stay out of the average.
    EXPECT_DOUBLE_EQ(s.averageDaysLate, 4.0);
    EXPECT_EQ(s.maxDaysLate, 30);
    EXPECT_EQ(s.overdueAmount, 50000);
    EXPECT_EQ(s.grade, CustomerGrade::good);
}

TEST(GradeCustomer, CountsDaysByCalendarDayUnderCairoTime) {
    // 2025-04-25 is the first day of summer time in Cairo: its midnight does not exist.
    const ScheduleRow r = paidLate(1, day(2025, 4, 24), 2);
    // Due on the 24th, paid on the 26th. From midnight to midnight that is 47 hours, so dividing
    // elapsed hours by 24 would give 1.
    const CustomerScore s = gradeCustomer(0, {{r}}, reference);
    EXPECT_EQ(s.maxDaysLate, 2);
}

struct ReasonCase {
    CustomerScore score;
    const char* text;
};

TEST(ScoreReason, JoinsItsPartsInOrder) {
    auto score = [](std::int64_t contracts, std::int64_t defaulted, std::int64_t onTime,
                    std::int64_t late, double average, std::int64_t overdue) {
        CustomerScore s;
        s.contractCount = contracts;
        s.defaultedCount = defaulted;
        s.onTimeCount = onTime;
        s.lateCount = late;
        s.averageDaysLate = average;
        s.overdueAmount = overdue;
        return s;
    };
    // No contract reads as a new customer, a contract without payments as nothing paid yet. One
    // default has its own wording, three are given as a number. The average is rounded to whole
    // days: 2.5 gives 3, 10.49 gives 10. In the last case the arrears part replaces the text for
    // nothing paid yet.
    const ReasonCase cases[] = {
        {score(0, 0, 0, 0, 0, 0), "عميل جديد — مفيش تاريخ ليه"},
        {score(1, 0, 0, 0, 0, 0), "لسه مدفعش أي قسط"},
        {score(1, 0, 4, 0, 0, 0), "دفع 4 قسط كلهم في معادهم"},
        {score(2, 1, 2, 1, 2.5, 0), "اتعثر في عقد قبل كده • متوسط تأخيره 3 يوم"},
        {score(3, 3, 0, 2, 10.49, 500),
         "اتعثر في 3 عقود • متوسط تأخيره 10 يوم • عليه متأخرات دلوقتي"},
        {score(1, 0, 0, 0, 0, 1), "عليه متأخرات دلوقتي"},
    };
    for (const ReasonCase& c : cases) EXPECT_EQ(scoreReason(c.score), QString::fromUtf8(c.text));
}

CustomerScoreEntry entry(const char* name, std::int64_t contracts, CustomerGrade grade,
                         std::int64_t overdue, std::int64_t maxDays) {
    CustomerScoreEntry e;
    e.customer.name = QString::fromUtf8(name);
    e.score.contractCount = contracts;
    e.score.grade = grade;
    e.score.overdueAmount = overdue;
    e.score.maxDaysLate = maxDays;
    return e;
}

// Danger comes before risky even with less overdue (100 against 5000). Within danger, 900 overdue
// goes before 100 despite 1 day late against 70; then more days late go first, then the name
// decides. An excellent customer with a contract precedes those without one, even where the name
// alone would put him later.
TEST(OrderCustomerScores, DecidesKeyByKey) {
    std::vector<CustomerScoreEntry> list = {
        entry("ياسر", 0, CustomerGrade::excellent, 0, 0),
        entry("باسم", 1, CustomerGrade::excellent, 0, 0),
        entry("سامي", 1, CustomerGrade::danger, 100, 5),
        entry("أمل", 1, CustomerGrade::danger, 100, 5),
        entry("هاني", 1, CustomerGrade::danger, 100, 70),
        entry("زياد", 1, CustomerGrade::danger, 900, 1),
        entry("علا", 1, CustomerGrade::risky, 5000, 50),
        entry("أحمد", 0, CustomerGrade::excellent, 0, 0),
    };
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return orderCustomerScores(a, b) < 0; });
    QStringList names;
    for (const auto& e : list) names << e.customer.name;
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("زياد,هاني,أمل,سامي,علا,باسم,أحمد,ياسر"));
    EXPECT_EQ(orderCustomerScores(list[0], list[0]), 0);
}

TEST(GradeSummaryText, CountsOnlyGradedWorryingCustomers) {
    auto withRemaining = [](CustomerScoreEntry e, std::int64_t remaining) {
        e.remainingTotal = remaining;
        return e;
    };
    // A good customer with money left and a danger customer without a contract are both left out,
    // so nobody needs following up.
    EXPECT_TRUE(gradeSummaryText({withRemaining(entry("أ", 1, CustomerGrade::good, 0, 0), 9000),
                                  withRemaining(entry("ب", 0, CustomerGrade::danger, 0, 0), 9000)})
                    .allGood);
    const GradeSummary s =
        gradeSummaryText({withRemaining(entry("أ", 1, CustomerGrade::danger, 0, 0), 150000),
                          withRemaining(entry("ب", 1, CustomerGrade::risky, 0, 0), 50000),
                          withRemaining(entry("ج", 1, CustomerGrade::excellent, 0, 0), 70000)});
    EXPECT_FALSE(s.allGood);
    // 150000 + 50000: the excellent customer's 70000 is not added.
    EXPECT_EQ(s.text, QStringLiteral("2 عميل محتاجين متابعة، وباقي عندهم ") + formatMoney(200000) +
                          QStringLiteral("."));
}

class GradingList : public ::testing::Test {
  protected:
    FreshDatabase fx;
};

}  // namespace

// The archived customer is left out although he has a contract. The others come worst grade first,
// and the cash customer goes before the new one because he has a contract, even one without
// months.
TEST_F(GradingList, GradesEveryCustomerNotArchivedFromAllHisContracts) {
    const auto entries = fx.run([](Db& db) {
        const auto fresh = insertTestCustomer(db, QStringLiteral("جديد"));
        const auto cash = insertTestCustomer(db, QStringLiteral("كاش"));
        const auto bad = insertTestCustomer(db, QStringLiteral("متعثر"));
        const auto gone = insertTestCustomer(db, QStringLiteral("مؤرشف"));
        db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {gone});
        auto c = testContractCompanion(cash);
        c.saleKind = SaleKind::cash;
        c.status = ContractStatusKind::completed;
        insertTestContract(db, c);
        auto d = testContractCompanion(bad);
        d.status = ContractStatusKind::defaulted;
        const auto dc = insertTestContract(db, d);
        // At reference this month is 14 days overdue and the July one is not yet due:
        // overdueAmount takes this one, remainingTotal takes both.
        insertTestInstallment(db, dc, 1, day(2025, 6, 1), 100000);
        insertTestInstallment(db, dc, 2, day(2025, 7, 1), 100000);
        insertTestContract(db, testContractCompanion(gone));
        Q_UNUSED(fresh);
        return loadCustomerScores(db, reference);
    });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].customer.name, QStringLiteral("متعثر"));
    EXPECT_EQ(entries[0].score.grade, CustomerGrade::danger);
    EXPECT_EQ(entries[0].score.defaultedCount, 1);
    EXPECT_EQ(entries[0].score.overdueAmount, 100000);
    EXPECT_EQ(entries[0].remainingTotal, 200000);
    EXPECT_EQ(entries[1].customer.name, QStringLiteral("كاش"));
    EXPECT_EQ(entries[1].score.grade, CustomerGrade::excellent);
    EXPECT_EQ(scoreReason(entries[1].score), QStringLiteral("لسه مدفعش أي قسط"));
    EXPECT_EQ(entries[2].customer.name, QStringLiteral("جديد"));
    EXPECT_EQ(entries[2].score.contractCount, 0);
}
