/*
 * Reads and writes the rows of the expenses table and supplies them, period by period, to the
 * screens. The Db forms run a statement directly; the AppDatabase forms hand the same work to
 * run() and return a future. The shared report period starts as the month so far, and a range
 * passed to the family's watch() becomes a query from its first midnight to the end of its last
 * day. A raise of the data revision makes a held period read its rows again.
 */
#include "documents/Expenses.h"

#include <QCoroFuture>
#include <tuple>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "platform/Platform.h"
#include "shell/Dates.h"
#include "shell/ScopedProvider.h"

const QStringList& expenseCategories() {
    static const QStringList names = {
        QStringLiteral("إيجار"),       QStringLiteral("مواصلات"),    QStringLiteral("رواتب"),
        QStringLiteral("كهربا ومياه"), QStringLiteral("تليفون ونت"), QStringLiteral("صيانة"),
        QStringLiteral("حاجة تانية"),
    };
    return names;
}

// The match is exact: the third name gives 2, while a name with an extra space gives none, because
// indexOf answers -1.
std::optional<int> expenseCategoryIndex(const QString& name) {
    const qsizetype at = expenseCategories().indexOf(name);
    if (at < 0) return std::nullopt;
    return static_cast<int>(at);
}

bool DateRange::operator<(const DateRange& other) const {
    return std::tuple(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch()) <
           std::tuple(other.from.toMSecsSinceEpoch(), other.to.toMSecsSinceEpoch());
}

// At 14:30 on 17 March the range is 1 March to 17 March; on the first of a month both ends fall on
// the same day.
DateRange monthSoFar(const QDateTime& now) {
    const QDate day = now.date();
    return DateRange{QDate(day.year(), day.month(), 1).startOfDay(), todayOf(now)};
}

QDateTime endOfDay(const QDateTime& d) {
    // The next calendar day's midnight, not 24 hours on: a day of a clock change is 23 or 25
    // hours long.
    return d.date().addDays(1).startOfDay().addMSecs(-1);
}

ExpensesCompanion expenseCompanion(const QDateTime& day, std::int64_t amount,
                                   const QString& category, const QString& note) {
    ExpensesCompanion c;
    c.date = dateOnly(day);
    c.amount = amount;
    c.category = category;
    c.description = trimmedTextOrNull(note);
    return c;
}

std::int64_t insertExpense(Db& db, const ExpensesCompanion& expense) {
    return db.insert(schema::expenses(), columnValues(expense));
}

// The companion is captured by value because the job may run after the caller's own copy is gone.
// The same holds for the update below.
QFuture<std::int64_t> insertExpense(AppDatabase& database, const ExpensesCompanion& expense) {
    return database.run([expense](Db& db) { return insertExpense(db, expense); });
}

// The count of changed rows decides the result, so an id that matches no row gives false.
bool updateExpense(Db& db, std::int64_t id, const ExpensesCompanion& expense) {
    return db.update(schema::expenses(), columnValues(expense), QStringLiteral("id = ?"), {id}) > 0;
}

QFuture<bool> updateExpense(AppDatabase& database, std::int64_t id,
                            const ExpensesCompanion& expense) {
    return database.run([id, expense](Db& db) { return updateExpense(db, id, expense); });
}

bool deleteExpense(Db& db, std::int64_t id) {
    return db.deleteWhere(schema::expenses(), QStringLiteral("id = ?"), {id}) > 0;
}

QFuture<bool> deleteExpense(AppDatabase& database, std::int64_t id) {
    return database.run([id](Db& db) { return deleteExpense(db, id); });
}

// Rows of the same date come in no fixed order among themselves, since only the date is sorted on.
// A range whose start lies after its end gives an empty list.
std::vector<Expense> expensesBetween(Db& db, const QDateTime& from, const QDateTime& to) {
    std::vector<Expense> out;
    db.queryEach(
        QStringLiteral("SELECT * FROM expenses WHERE date >= ? AND date <= ? ORDER BY date DESC"),
        {unixSecondsOf(from), unixSecondsOf(to)},
        [&out](const ResultRow& row) { out.push_back(readExpenseRow(row)); });
    return out;
}

std::int64_t expensesTotal(const std::vector<Expense>& expenses) {
    std::int64_t total = 0;
    for (const Expense& e : expenses) total += e.amount;
    return total;
}

// The clock is read once, at creation, so a period left open past midnight keeps its last day
// until it is replaced.
std::unique_ptr<StateProvider<DateRange>> ReportPeriodProviderTag::create(AppScope&) {
    return std::make_unique<StateProvider<DateRange>>(monthSoFar(Platform::clock().now()));
}

StateProvider<DateRange>& reportPeriodProvider(AppScope& scope) {
    return scope.provider<ReportPeriodProviderTag>();
}

ExpensesInPeriodFamily::ExpensesInPeriodFamily(AppScope& scope)
    : family_([family = ScopeRef(scope)](const DateRange& range) {
          return makeScopedProvider<PeriodExpenses>(
              *family, {&family->dataRevision()},
              [range](ScopeRef scope) -> QCoro::Task<PeriodExpenses> {
                  // The range is copied into the job before the first suspension. A coroutine
                  // lambda's captures live in the lambda object and not in the coroutine's frame,
                  // so nothing after co_await should read them.
                  auto reading = scope->database().run([range](Db& db) {
                      return PeriodExpenses(std::make_shared<const std::vector<Expense>>(
                          expensesBetween(db, range.from, endOfDay(range.to))));
                  });
                  co_return co_await reading;
              });
      }) {}

std::unique_ptr<ExpensesInPeriodFamily> ExpensesInPeriodProviderTag::create(AppScope& scope) {
    return std::make_unique<ExpensesInPeriodFamily>(scope);
}

ExpensesInPeriodFamily& expensesInPeriodProvider(AppScope& scope) {
    return scope.provider<ExpensesInPeriodProviderTag>();
}
