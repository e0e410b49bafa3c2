#pragma once

// The profit of a period, read from the database: what was sold and what it cost, what came in
// and the cost it paid back (by the profit method), the expenses, late fees and write-offs,
// kept apart for installment and cash sales; the money still out with the customers; the
// periods the report offers (presets, the period before, the last six months) in calendar
// days; and the report's providers. Nothing is stored: every figure is a query.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "documents/Expenses.h"
#include "engine/ProfitFigures.h"
#include "engine/ProfitMethod.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

class AppDatabase;
class Db;

// ---- The periods, in calendar days ----

// The preset tiles of the report's period, in their order.
enum class ProfitPreset { today, thisWeek, thisMonth, lastMonth, thisYear };
const std::vector<ProfitPreset>& profitPresets();
// "النهاردة", "الأسبوع ده", "الشهر ده", "الشهر اللي فات", "السنة دي".
QString profitPresetLabel(ProfitPreset preset);
// The first and last day of the preset for today (any moment of it), both at local midnight.
// The week starts on the last Saturday (today on a Saturday).
DateRange profitPresetRange(ProfitPreset preset, const QDateTime& today);
// True when the range falls on the same calendar days as the preset's.
bool presetMatches(ProfitPreset preset, const DateRange& range, const QDateTime& today);

// The period as long as the chosen one (in calendar days) that ends the day before it; both
// days at local midnight.
DateRange previousPeriod(const DateRange& range);

// The first and last day of each of the six months that end with today's, oldest first.
std::vector<DateRange> lastSixMonths(const QDateTime& today);

// ---- The figures ----

// The figures of the period from (local midnight of its first day) to (endOfDay of its last),
// both included in whole seconds: installment and cash apart; expenses, outstanding and late
// fees on the installment part alone.
ProfitByKind profitSums(Db& db, const QDateTime& from, ProfitMethod method, const QDateTime& to);
QFuture<ProfitByKind> profitSums(AppDatabase& database, const QDateTime& from, ProfitMethod method,
                                 const QDateTime& to);
// The total of profitSums under the proportional method.
ProfitFigures profitFiguresProportional(Db& db, const QDateTime& from, const QDateTime& to);
// The late fees received in the period.
std::int64_t lateFeesBetween(Db& db, const QDateTime& from, const QDateTime& to);
// The sum of the expenses dated in the period.
std::int64_t expensesTotalBetween(Db& db, const QDateTime& from, const QDateTime& to);
// The money still owed on every contract's months now, whatever the period.
std::int64_t outstandingTotal(Db& db);

// The total figures that netInHand reads (collected, the cost it paid back, late fees and
// expenses), the others left 0: the same numbers as profitSums gives them, without its scans of
// every contract and month, for the comparison and the months of the report.
ProfitFigures inHandFigures(Db& db, const QDateTime& from, ProfitMethod method,
                            const QDateTime& to);
// The same for each of the periods (first and last day; from midnight to endOfDay), which come
// in order and apart from each other, read together: the payments of all of them in one pass,
// and what each paid contract had received before the first.
std::vector<ProfitFigures> inHandFiguresOf(Db& db, const std::vector<DateRange>& periods,
                                           ProfitMethod method);

// Whether the period from .. to (Unix seconds, both included) covers more than a quarter of the
// time from the first payment to the last, taken as its part of the payments. Such a period's
// figures read the payments in one pass (the statements ...InOnePass below: every payment once
// in its contract's order, the late fees summed over the table) instead of finding each payment
// through its date and each contract's earlier payments through the contract; both ways give
// the same figures.
bool periodHoldsMostPayments(Db& db, std::int64_t from, std::int64_t to);

// The statement texts, for the benchmarks' bare side. sold binds (from, to, cancelled status);
// paid and paidInOnePass (from, to, late-fee kind); lateFees, lateFeesInOnePass and expenses
// (from, to, [late-fee kind]); contractWriteOffs and rowWriteOffs (from, to); of the in-hand
// figures, paidBefore and paidBeforeInOnePass (from, to, late-fee kind), paymentsIn and
// expensesIn (from, to); holdsMostPayments (from, to) answers periodHoldsMostPayments.
namespace profitStatements {
const QString& sold();
const QString& paid();
const QString& paidInOnePass();
const QString& lateFees();
const QString& lateFeesInOnePass();
const QString& holdsMostPayments();
const QString& expenses();
const QString& outstanding();
const QString& contractWriteOffs();
const QString& rowWriteOffs();
const QString& paidBefore();
const QString& paidBeforeInOnePass();
const QString& paymentsIn();
const QString& expensesIn();
}  // namespace profitStatements

// Both kinds had business in the period: something sold or received under each.
bool bothKindsActive(const ProfitByKind& parts);

// The comparison line's text for the net of the period and that of the one before: none when
// the one before is 0; "زي الفترة اللي فاتت بالظبط" when they are equal; else "أكتر" or "أقل"
// by the difference, with its percentage of the one before when that is above 0.
std::optional<QString> profitComparisonText(std::int64_t net, std::int64_t previous);

// ---- The providers (recomputed after every write, settings change and change of period) ----

// The month's first day and its netInHand.
struct MonthNet {
    QDateTime month;
    std::int64_t net = 0;
    bool operator==(const MonthNet&) const = default;
};

// profitSums of the period of reportPeriodProvider with the settings' profit method.
struct ProfitReportProviderTag {
    using Provider = FutureProvider<ProfitByKind>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<ProfitByKind>& profitReportProvider(AppScope& scope);

// The in-hand figures of the period before the chosen one.
struct PreviousPeriodProfitProviderTag {
    using Provider = FutureProvider<ProfitFigures>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<ProfitFigures>& previousPeriodProfitProvider(AppScope& scope);

// The net in hand of the last six months, oldest first.
struct MonthlyNetProviderTag {
    using Provider = FutureProvider<std::vector<MonthNet>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<MonthNet>>& monthlyNetProvider(AppScope& scope);
