#pragma once

// What the shop spends (rent, transport, salaries and the like): the seven categories the
// screens offer, the statements on the expenses table, and the report period that the expenses
// screen and the profit report share for the whole run. A period runs from local midnight of
// its first day to endOfDay of its last day; both bounds are compared in Unix seconds and both
// are included.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/Companions.h"
#include "data/Db.h"
#include "data/Rows.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

class AppDatabase;

// The categories in the order of their chips; the first is a new expense's.
const QStringList& expenseCategories();
// The position of the category of that name among expenseCategories(), or none for any other
// text (older or restored data may hold other names).
std::optional<int> expenseCategoryIndex(const QString& name);

// The first and last calendar day of a report period, both at local midnight.
struct DateRange {
    QDateTime from;
    QDateTime to;

    bool operator==(const DateRange&) const = default;
    // By first day, then last day: the key order of the period family.
    bool operator<(const DateRange& other) const;
};

// This month so far: the first of the month at local midnight to today at local midnight.
DateRange monthSoFar(const QDateTime& now);

// One millisecond before the midnight that ends d's calendar day, in local time: the last
// stored second it admits is 23:59:59 of that day, whatever a clock change does to its length.
QDateTime endOfDay(const QDateTime& d);

// The row to write for one expense: the day at local midnight, the amount, the category and the
// note trimmed (an empty one is none); id and creation time left to the database.
ExpensesCompanion expenseCompanion(const QDateTime& day, std::int64_t amount,
                                   const QString& category, const QString& note);

// One statement each; the AppDatabase forms run it on the database worker.
std::int64_t insertExpense(Db& db, const ExpensesCompanion& expense);
QFuture<std::int64_t> insertExpense(AppDatabase& database, const ExpensesCompanion& expense);
// Writes the companion's present fields onto the row of that id; true when a row changed.
bool updateExpense(Db& db, std::int64_t id, const ExpensesCompanion& expense);
QFuture<bool> updateExpense(AppDatabase& database, std::int64_t id,
                            const ExpensesCompanion& expense);
// True when a row went.
bool deleteExpense(Db& db, std::int64_t id);
QFuture<bool> deleteExpense(AppDatabase& database, std::int64_t id);
// The rows dated from .. to, both included (compared in whole seconds), newest date first.
std::vector<Expense> expensesBetween(Db& db, const QDateTime& from, const QDateTime& to);

// The rows of one period, shared by the screen and its exports and never changed once read.
using PeriodExpenses = std::shared_ptr<const std::vector<Expense>>;

// The sum of the amounts, in piasters.
std::int64_t expensesTotal(const std::vector<Expense>& expenses);

// The period of the reports, shared by the profit report and the expenses screen: this month
// so far at its first read, replaced only by the profit report; kept for the run, never stored.
struct ReportPeriodProviderTag {
    using Provider = StateProvider<DateRange>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StateProvider<DateRange>& reportPeriodProvider(AppScope& scope);

// The expenses of a period (expensesBetween of its first day and endOfDay of its last), read
// again after every raise of the data revision; an entry lives while somebody holds it.
class ExpensesInPeriodFamily : public QObject {
  public:
    explicit ExpensesInPeriodFamily(AppScope& scope);
    std::shared_ptr<FutureProvider<PeriodExpenses>> watch(const DateRange& range) {
        return family_.watch(range);
    }
    std::size_t liveEntries() { return family_.liveEntries(); }

  private:
    ProviderFamily<DateRange, PeriodExpenses> family_;
};
struct ExpensesInPeriodProviderTag {
    using Provider = ExpensesInPeriodFamily;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
ExpensesInPeriodFamily& expensesInPeriodProvider(AppScope& scope);
