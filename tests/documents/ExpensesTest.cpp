/*
 * Checks the rules beneath the expenses screen: where a day ends, which period comes first, the
 * category names with their icons, the statements on the database and the providers that feed the
 * screen. Calendar days carry all of it, so the dates are chosen around Cairo's clock changes,
 * where a day does not last 24 hours. The database tests write rows, read them back with
 * expensesBetween, and count both bounds as inside. The last test ties the parts together: a
 * period is the key of an entry, and a raised data revision makes that entry read again.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <set>

#include "data/DateTimeValues.h"
#include "documents/Expenses.h"
#include "kit/ExpenseLooks.h"
#include "kit/Icons.h"
#include "shell/AppScope.h"
#include "testkit/AwaitFuture.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Wait.h"

namespace {

// Guards the checks whose numbers hold in Cairo alone; the others hold in any time zone.
bool zoneIsCairo() {
    return QTimeZone::systemTimeZoneId() == QByteArrayLiteral("Africa/Cairo");
}

// Returns the id of the new row, which the period test compares with the ids it reads back.
std::int64_t addExpense(Db& db, const QDateTime& at, std::int64_t amount, const QString& category,
                        const QString& note = {}) {
    ExpensesCompanion c = expenseCompanion(at, amount, category, note);
    c.date = at;  // kept as given: a time of day tests the bounds
    return insertExpense(db, c);
}

// Keeps the order of the rows, so comparing ids checks the sorting as well as the contents.
std::vector<std::int64_t> idsOf(const std::vector<Expense>& rows) {
    std::vector<std::int64_t> out;
    for (const Expense& e : rows) out.push_back(e.id);
    return out;
}

// The weeks of Cairo's clock changes in 2025: the midnight of 25 April is skipped (clocks go
// from 00:00 to 01:00), the midnight of 31 October comes twice (back from 00:00 to 23:00).
const std::vector<QDate> clockChangeWeeks = [] {
    // Holds plain dates, 21 to 28 April and 27 October to 3 November, with days on both sides of
    // each change.
    std::vector<QDate> days;
    for (QDate d(2025, 4, 21); d <= QDate(2025, 4, 28); d = d.addDays(1)) days.push_back(d);
    for (QDate d(2025, 10, 27); d <= QDate(2025, 11, 3); d = d.addDays(1)) days.push_back(d);
    return days;
}();

}  // namespace

TEST(ExpenseDays, EndOfDayIsOneMillisecondBeforeTheNextCalendarMidnight) {
    for (const QDate& d : clockChangeWeeks) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        // For 25 April the end is 23:59:59.999, one millisecond before the start of the 26th. It
        // follows from the next calendar day; adding 24 hours to the start would miss it on the
        // short and the long day.
        const QDateTime end = endOfDay(d.startOfDay());
        EXPECT_EQ(end.date(), d);
        EXPECT_EQ(end.addMSecs(1), d.addDays(1).startOfDay());
        // A time of day inside the day gives the same end.
        EXPECT_EQ(endOfDay(d.startOfDay().addSecs(15 * 3600)), end);
        // In whole seconds the last second admitted is 23:59:59 of that day.
        EXPECT_EQ(dateTimeFromUnixSeconds(unixSecondsOf(end)).date(), d);
        // Stored dates are whole seconds, so the end counts as 23:59:59, and one second more is
        // already the next day.
        EXPECT_EQ(dateTimeFromUnixSeconds(unixSecondsOf(end) + 1).date(), d.addDays(1));
    }
    // Month and year ends roll over.
    EXPECT_EQ(endOfDay(day(2024, 2, 29)).addMSecs(1), day(2024, 3, 1));
    EXPECT_EQ(endOfDay(day(2025, 12, 31)).addMSecs(1), day(2026, 1, 1));
    // The long day is 30 October, not the 31st: the clock goes back at its end, so its last hour
    // comes twice.
    if (zoneIsCairo()) {
        // The short and the long day: 23 and 25 hours, never a fixed 24.
        EXPECT_EQ(day(2025, 4, 25).msecsTo(endOfDay(day(2025, 4, 25))), 23 * 3600 * 1000 - 1);
        EXPECT_EQ(day(2025, 10, 30).msecsTo(endOfDay(day(2025, 10, 30))), 25 * 3600 * 1000 - 1);
    }
}

TEST(ExpenseDays, TheFirstPeriodIsThisMonthSoFarInCalendarDays) {
    struct Case {
        QDateTime now;
        QDate from;
        QDate to;
    };
    // The second case is one minute into the first of the month and gives a period of a single
    // day. The last is the first moment of a year, which must not reach back into December.
    const std::vector<Case> cases = {
        {day(2025, 4, 25).addSecs(10 * 3600), QDate(2025, 4, 1), QDate(2025, 4, 25)},
        {day(2025, 4, 1).addSecs(60), QDate(2025, 4, 1), QDate(2025, 4, 1)},
        {day(2025, 10, 31).addSecs(23 * 3600), QDate(2025, 10, 1), QDate(2025, 10, 31)},
        {day(2026, 1, 1), QDate(2026, 1, 1), QDate(2026, 1, 1)},
    };
    for (const Case& c : cases) {
        const DateRange range = monthSoFar(c.now);
        // Both ends are starts of days. The end of the last day is worked out later, when the rows
        // are read.
        EXPECT_EQ(range.from, c.from.startOfDay());
        EXPECT_EQ(range.to, c.to.startOfDay());
    }
    // The time of day drops out, so two moments of one day give equal periods; with equal starts,
    // the earlier end sorts first.
    EXPECT_EQ(monthSoFar(day(2025, 4, 26)), monthSoFar(day(2025, 4, 26).addSecs(3600)));
    EXPECT_TRUE(monthSoFar(day(2025, 4, 1)) < monthSoFar(day(2025, 4, 2)));
}

TEST(ExpenseCategories, SevenInOrderEachWithItsOwnIconAndOneFallback) {
    const QStringList names = {QStringLiteral("إيجار"),      QStringLiteral("مواصلات"),
                               QStringLiteral("رواتب"),      QStringLiteral("كهربا ومياه"),
                               QStringLiteral("تليفون ونت"), QStringLiteral("صيانة"),
                               QStringLiteral("حاجة تانية")};
    EXPECT_EQ(expenseCategories(), names);
    // A set drops duplicates, so a size of seven proves that no two categories share an icon.
    std::set<char16_t> icons;
    for (const QString& name : names) icons.insert(iconForExpenseCategory(name));
    EXPECT_EQ(icons.size(), 7u);
    // Older or restored names share the fallback, which is none of the seven.
    for (const QString& other : {QStringLiteral("كهربا"), QStringLiteral(""),
                                 QStringLiteral("إيجار "), QStringLiteral("مرتبات")}) {
        // The match is exact: the name with a space at its end is not trimmed and counts as
        // unknown, as the empty name does.
        EXPECT_EQ(expenseCategoryIndex(other), std::nullopt);
        EXPECT_EQ(iconForExpenseCategory(other), Glyph::category);
    }
    EXPECT_EQ(icons.count(Glyph::category), 0u);
}

class ExpenseStatements : public ScopeFixture {};

TEST_F(ExpenseStatements, APeriodHoldsItsLastDayUpTo235959AndNothingOfTheNextDay) {
    const QDate first(2025, 4, 21), last(2025, 4, 27);  // Cairo's spring change inside
    // The ids are gathered in the order of the dates, oldest first, so the read below must give
    // them back reversed. The last row is stored at 23:59:59.000, a time that whole seconds keep
    // exactly.
    const auto inside = run([&](Db& db) {
        std::vector<std::int64_t> ids;
        ids.push_back(addExpense(db, first.startOfDay(), 100, QStringLiteral("إيجار")));
        ids.push_back(
            addExpense(db, QDate(2025, 4, 25).startOfDay(), 200, QStringLiteral("رواتب")));
        ids.push_back(addExpense(db, endOfDay(last.startOfDay()).addMSecs(-999), 300,
                                 QStringLiteral("صيانة")));
        return ids;
    });
    // These two lie one second before the first day and at the first moment after the last. With
    // amounts of 1 and 2, a total of 601, 602 or 603 would show which of them slipped in.
    run([&](Db& db) {
        addExpense(db, first.startOfDay().addSecs(-1), 1, QStringLiteral("إيجار"));
        addExpense(db, last.addDays(1).startOfDay(), 2, QStringLiteral("إيجار"));
        return 0;
    });
    const std::vector<Expense> rows = run([&](Db& db) {
        return expensesBetween(db, first.startOfDay(), endOfDay(last.startOfDay()));
    });
    // Newest date first.
    EXPECT_EQ(idsOf(rows), (std::vector<std::int64_t>{inside[2], inside[1], inside[0]}));
    EXPECT_EQ(expensesTotal(rows), 600);
}

TEST_F(ExpenseStatements, WritesKeepWhatTheyDoNotNameAndANoteOfSpacesIsNone) {
    const QDateTime spent = day(2025, 4, 24);
    // The five hours are dropped, so the date equals the start of the day, and the note of spaces
    // becomes none.
    const ExpensesCompanion typed = expenseCompanion(
        spent.addSecs(5 * 3600), 750, QStringLiteral("مواصلات"), QStringLiteral("   "));
    EXPECT_EQ(typed.date.value(), spent);
    EXPECT_EQ(typed.description.value(), std::nullopt);
    EXPECT_EQ(expenseCompanion(spent, 1, QStringLiteral("رواتب"), QStringLiteral("  أجرة  "))
                  .description.value(),
              OptText(QStringLiteral("أجرة")));

    // Uses the forms that take the database itself and answer through a future, unlike the period
    // test, which works inside run.
    const std::int64_t id = awaitFuture(insertExpense(scope->database(), typed));
    const Expense stored =
        run([&](Db& db) { return expensesBetween(db, spent, endOfDay(spent)); }).at(0);
    EXPECT_EQ(stored.id, id);
    EXPECT_EQ(stored.amount, 750);
    EXPECT_EQ(stored.description, std::nullopt);

    const QDateTime later = day(2025, 4, 26);
    // The new values replace the amount, the category, the note and the date, while the id and the
    // time of creation stay; the row is found again under its new day.
    EXPECT_TRUE(awaitFuture(updateExpense(
        scope->database(), id,
        expenseCompanion(later, 125050, QStringLiteral("صيانة"), QStringLiteral("تكييف")))));
    const Expense changed =
        run([&](Db& db) { return expensesBetween(db, later, endOfDay(later)); }).at(0);
    EXPECT_EQ(changed.id, id);
    EXPECT_EQ(changed.createdAt, stored.createdAt);
    EXPECT_EQ(changed.amount, 125050);
    EXPECT_EQ(changed.category, QStringLiteral("صيانة"));
    EXPECT_EQ(changed.description, OptText(QStringLiteral("تكييف")));

    // The result tells whether a row was there: an unknown id gives false, and so does deleting
    // the same row twice.
    EXPECT_FALSE(awaitFuture(updateExpense(scope->database(), id + 1, typed)));
    EXPECT_TRUE(awaitFuture(deleteExpense(scope->database(), id)));
    EXPECT_FALSE(awaitFuture(deleteExpense(scope->database(), id)));
    EXPECT_TRUE(run([&](Db& db) { return expensesBetween(db, spent, endOfDay(later)); }).empty());
}

TEST_F(ExpenseStatements, TheProvidersShareOnePeriodAndReadAgainAfterEveryChange) {
    // The clock has to be set before the provider is first asked, because its first period is
    // taken from the current time.
    auto clock = std::make_shared<FakeClock>(day(2025, 4, 27).addSecs(9 * 3600));
    Platform::setClock(clock);
    StateProvider<DateRange>& period = reportPeriodProvider(*scope);
    EXPECT_EQ(period.get(), (DateRange{day(2025, 4, 1), day(2025, 4, 27)}));
    // At 23:00 on the last day the row lies after the period's stored end, the start of the 27th,
    // so finding it proves that the provider reads up to the end of that day.
    run([&](Db& db) {
        return addExpense(db, day(2025, 4, 27).addSecs(23 * 3600), 5000, QStringLiteral("إيجار"));
    });

    auto entry = expensesInPeriodProvider(*scope).watch(period.get());
    EXPECT_EQ(expensesTotal(*read(*entry)), 5000);
    // The same days are the same entry.
    EXPECT_EQ(expensesInPeriodProvider(*scope).watch(DateRange{day(2025, 4, 1), day(2025, 4, 27)}),
              entry);

    // The row is written without going through the provider, so the entry learns of it from the
    // raised revision.
    run([&](Db& db) { return addExpense(db, day(2025, 4, 2), 250, QStringLiteral("رواتب")); });
    bumpDataRevision(*scope);
    // The entry may still hold the old total while it reads again, so the wait asks for a value,
    // for the loading to be over and for 5000 + 250 = 5250.
    ASSERT_TRUE(waitUntil([&] {
        const PeriodExpenses* now = entry->currentValue();
        return now && !entry->state().isLoading() && expensesTotal(**now) == 5250;
    }));
}
