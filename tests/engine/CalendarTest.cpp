/*
 * Pins month arithmetic, percentages and the splitting of an amount into monthly parts. Tables of
 * worked cases feed the addMonths and splitAmount fixtures, while the other tests loop over local
 * tables or check single extreme inputs. Amounts are whole 64-bit integers, so the cases sit where
 * rounding falls, where a remainder goes and where a result no longer fits, which must throw
 * RangeError. The last test draws seeded random inputs and checks properties of the parts instead
 * of exact values.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <limits>
#include <numeric>
#include <random>

#include "data/Errors.h"
#include "engine/Calendar.h"

namespace {

// With day unset, the day of from is the target; when set, it replaces that day. Either way the
// target is held to the length of the month reached: 2025-06-10 plus 0 months with day 31 gives 30
// June.
struct AddMonthsCase {
    QDate from;
    std::int64_t months;
    std::optional<int> day;
    QDate expected;
};

class AddMonthsTest : public ::testing::TestWithParam<AddMonthsCase> {};

TEST_P(AddMonthsTest, LandsOnTheExpectedDay) {
    const auto& c = GetParam();
    // The time of day of the input is dropped.
    const QDateTime result = addMonths(QDateTime(c.from, QTime(15, 45)), c.months, c.day);
    EXPECT_EQ(result.date(), c.expected);
    // Compared with startOfDay and not with 00:00, because a date may have no midnight in the
    // local time zone.
    EXPECT_EQ(result, c.expected.startOfDay());
}

// The clamp applies only to the month reached, not to months passed over: 31 January plus 2 gives
// 31 March, although February has 28 days. A year boundary carries both ways: 2025-01-15 minus 13
// months is 2023-12-15. With an explicit day, 25 months from January 2025 reaches February 2027,
// where day 30 becomes 28.
INSTANTIATE_TEST_SUITE_P(
    Calendar, AddMonthsTest,
    ::testing::Values(AddMonthsCase{QDate(2025, 1, 31), 1, std::nullopt, QDate(2025, 2, 28)},
                      AddMonthsCase{QDate(2024, 1, 31), 1, std::nullopt, QDate(2024, 2, 29)},
                      AddMonthsCase{QDate(2025, 3, 15), -3, std::nullopt, QDate(2024, 12, 15)},
                      AddMonthsCase{QDate(2025, 5, 10), 0, 31, QDate(2025, 5, 31)},
                      AddMonthsCase{QDate(2025, 6, 10), 0, 31, QDate(2025, 6, 30)},
                      AddMonthsCase{QDate(2024, 12, 5), 1, std::nullopt, QDate(2025, 1, 5)},
                      AddMonthsCase{QDate(2025, 1, 5), -1, std::nullopt, QDate(2024, 12, 5)},
                      AddMonthsCase{QDate(2024, 2, 29), 12, std::nullopt, QDate(2025, 2, 28)},
                      AddMonthsCase{QDate(2024, 2, 29), 48, std::nullopt, QDate(2028, 2, 29)},
                      AddMonthsCase{QDate(2025, 1, 31), 1, 31, QDate(2025, 2, 28)},
                      AddMonthsCase{QDate(2025, 1, 31), 2, std::nullopt, QDate(2025, 3, 31)},
                      AddMonthsCase{QDate(2025, 1, 15), 25, 30, QDate(2027, 2, 28)},
                      AddMonthsCase{QDate(2025, 1, 15), -13, std::nullopt, QDate(2023, 12, 15)},
                      AddMonthsCase{QDate(2025, 1, 15), -24, std::nullopt, QDate(2023, 1, 15)},
                      AddMonthsCase{QDate(2025, 1, 15), 1200, std::nullopt, QDate(2125, 1, 15)},
                      // Days below 1 are held to the first of the month.
                      AddMonthsCase{QDate(2025, 1, 15), 1, 0, QDate(2025, 2, 1)}));

// startOfDay works in the local time zone, so the gap is met only when that zone is Cairo's. Where
// the day does have a midnight, the same checks still hold.
TEST(Calendar, AddMonthsOntoADayWithoutMidnightGivesThatDay) {
    // In Cairo clocks jumped from 00:00 to 01:00 on the last Friday of April 2024; the day still
    // exists, its start is just later.
    const QDateTime r = addMonths(QDate(2024, 3, 26).startOfDay(), 1);
    // Stops here on an invalid result, since the comparisons below mean nothing without a real
    // date.
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(r.date(), QDate(2024, 4, 26));
    EXPECT_EQ(r, QDate(2024, 4, 26).startOfDay());
}

TEST(Calendar, AddMonthsRefusesYearsNoDateHolds) {
    EXPECT_THROW(
        addMonths(QDate(2025, 1, 1).startOfDay(), std::numeric_limits<std::int64_t>::max()),
        RangeError);
    // The lowest int64 has no positive counterpart, so code that negated the month count to go
    // backwards would overflow before it could refuse.
    EXPECT_THROW(
        addMonths(QDate(2025, 1, 1).startOfDay(), std::numeric_limits<std::int64_t>::min()),
        RangeError);
}

// Months outside 1 to 12 carry into other years: month 13 of 2025 is January 2026, month 0 is
// December 2024, and month 26 of 2024 is February 2026 with 28 days. 1900 and 2000 cover the
// century rule for leap years.
TEST(Calendar, DaysInMonth) {
    struct Case {
        std::int64_t year, month;
        int days;
    } cases[] = {{2025, 1, 31},  {2025, 2, 28}, {2024, 2, 29},  {1900, 2, 28},
                 {2000, 2, 29},  {2025, 4, 30}, {2025, 12, 31}, {2025, 13, 31},
                 {2025, 14, 28}, {2025, 0, 31}, {2024, 26, 28}};
    for (const auto& c : cases)
        EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

// 2.5% of 12345 is 308.625, so 309; 1% of 50 is exactly 0.5 and goes to 1, while 1% of -50 goes to
// -1. At 49 the result 0.49 falls to 0.
TEST(Calendar, PercentOfAmountRoundsHalfAwayFromZero) {
    struct Case {
        std::int64_t amount;
        double percent;
        std::int64_t expected;
    } cases[] = {{12345, 2.5, 309},    {-12345, 2.5, -309},
                 {50, 1, 1},           {-50, 1, -1},
                 {49, 1, 0},           {800000, 15, 120000},
                 {12345, 0, 0},        {10'000'000'000, 100, 10'000'000'000},
                 {720000, 20, 144000}, {1, -50, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(percentOfAmount(c.amount, c.percent), c.expected) << c.amount << " " << c.percent;
}

TEST(Calendar, PercentOfAmountTreatsANonFinitePercentAsZeroAndRefusesOverflow) {
    EXPECT_EQ(percentOfAmount(1000, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(percentOfAmount(1000, std::numeric_limits<double>::infinity()), 0);
    // The percent is finite here, but 10^10 times 10^300 is already past the range of a double.
    // That infinity must end in the exception and not in the zero given for a percent that was
    // itself infinite.
    EXPECT_THROW(percentOfAmount(10'000'000'000, 1e300), RangeError);
    EXPECT_THROW(percentOfAmount(std::numeric_limits<std::int64_t>::max(), 200), RangeError);
}

struct SplitCase {
    std::int64_t total, months, unit;
    std::vector<std::int64_t> expected;
};

class SplitAmountTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAmountTest, Splits) {
    const auto& c = GetParam();
    EXPECT_EQ(splitAmount(c.total, c.months, c.unit), c.expected);
}

// Each part is the even share rounded up to the unit, and the last takes what is left: 864000 over
// 10 is 86400, so nine parts of 87000 and one of 81000. When rounding up would use up the total
// early, as with 1000 over 3 at unit 1000, the split falls back to single units: 334, 333, 333. A
// unit of zero or less acts as 1, a negative total gives zeros, and a month count of zero or less
// gives no parts.
INSTANTIATE_TEST_SUITE_P(
    Calendar, SplitAmountTest,
    ::testing::Values(
        SplitCase{100000, 3, 1000, {34000, 34000, 32000}},
        SplitCase{100000, 3, 1, {33334, 33333, 33333}},
        SplitCase{90000, 3, 1000, {30000, 30000, 30000}}, SplitCase{1000, 3, 1000, {334, 333, 333}},
        SplitCase{100, 1, 1000, {100}}, SplitCase{250, 2, 1000, {125, 125}},
        SplitCase{5, 10, 1, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}}, SplitCase{0, 4, 1000, {0, 0, 0, 0}},
        SplitCase{-7, 2, 1, {0, 0}}, SplitCase{500, 0, 1, {}}, SplitCase{500, -3, 1, {}},
        SplitCase{864000,
                  10,
                  1000,
                  {87000, 87000, 87000, 87000, 87000, 87000, 87000, 87000, 87000, 81000}},
        SplitCase{100, 3, 0, {34, 33, 33}}, SplitCase{100, 3, -5, {34, 33, 33}}));

TEST(Calendar, SplitAmountOfHugeTotalsKeepsTheSum) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // With the unit at the int64 maximum, rounding up by adding unit minus 1 first would overflow.
    for (std::int64_t unit : {std::int64_t{1}, std::int64_t{1000}, max}) {
        for (std::int64_t total : {std::int64_t{10'000'000'000}, max - 1, max}) {
            const auto parts = splitAmount(total, 7, unit);
            ASSERT_EQ(parts.size(), 7u);
            // Summed in 128 bits so that wrong parts cannot wrap round to the right total.
            __int128 sum = 0;
            for (auto p : parts) sum += p;
            EXPECT_TRUE(sum == total) << total << " unit " << unit;
        }
    }
}

TEST(Calendar, SplitAmountPropertiesHoldOnRandomInputs) {
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937_64 rng(20240426);
    std::uniform_int_distribution<std::int64_t> totals(1, 10'000'000'000);
    std::uniform_int_distribution<std::int64_t> monthsDist(1, 120);
    const std::int64_t units[] = {1, 100, 500, 1000, 5000, 100000};
    for (int i = 0; i < 3000; ++i) {
        // Every third total is squeezed into 1 to 5000, where it can be smaller than the unit or
        // the month count. Since units go round in sixes, these small totals meet only the units 1
        // and 1000.
        const std::int64_t total = i % 3 == 0 ? totals(rng) % 5000 + 1 : totals(rng);
        const std::int64_t n = monthsDist(rng);
        const std::int64_t unit = units[i % 6];
        const auto parts = splitAmount(total, n, unit);
        ASSERT_EQ(static_cast<std::int64_t>(parts.size()), n);
        // The int64 start value sets the type of the running sum; a plain 0 would add up in int
        // and overflow on large totals.
        EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), std::int64_t{0}), total)
            << total << "/" << n << "/" << unit;
        // Parts may never grow from one month to the next, so any shortfall from rounding lands at
        // the end.
        for (std::size_t k = 1; k < parts.size(); ++k)
            ASSERT_LE(parts[k], parts[k - 1]) << total << "/" << n << "/" << unit;
        for (auto p : parts) ASSERT_GE(p, 0);
    }
}

}  // namespace
