/*
 * Works out profit figures for spans of calendar days by running SQL sums over contracts,
 * payments, installment rows and expenses and passing the results to computeProfitFigures. Two
 * paths lead there: profitSums gathers the full figures of one period by sale kind, while inHandOf
 * replays the payments of several periods in time order to fill in the collected side alone. Both
 * first ask periodHoldsMostPayments whether to reach payments through their date or to read them
 * in one pass, which changes the cost and not the result. Dates become Unix seconds with both ends
 * included, so a range whose last day is given as midnight must be widened with endOfDay before it
 * is queried. The providers at the end join the chosen period, the settings' profit method and the
 * database.
 */
#include "documents/ProfitReport.h"

#include <QCoroFuture>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "engine/SafeMath.h"
#include "platform/Platform.h"
#include "security/AppSettings.h"
#include "security/SettingsProvider.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"
#include "shell/ScopedProvider.h"

namespace {

// Every other value, an unknown kind included, counts as installment, because the callers test for
// cash alone.
bool isCashKind(const SqlValue& saleKind) {
    return saleKind == toSqlValue(SaleKind::cash);
}

SqlValue lateFeeKind() {
    return toSqlValue(PaymentKind::lateFee);
}

// The installment and the cash contracts that received money in the period, each with its
// amounts.
struct PaidContracts {
    std::vector<ContractPeriodFigures> installment;
    std::vector<ContractPeriodFigures> cash;
};

// Both statements bind the same three values and return the same five columns in the same order,
// so one reader serves either. A change to the columns of one must be made in the other too.
PaidContracts paidContracts(Db& db, std::int64_t from, std::int64_t to, bool onePass) {
    PaidContracts out;
    const QString& sql = onePass ? profitStatements::paidInOnePass() : profitStatements::paid();
    db.queryEach(sql, {from, to, lateFeeKind()}, [&](const ResultRow& row) {
        ContractPeriodFigures c;
        c.value = int64OrZero(row.at(1));
        c.cost = int64OrZero(row.at(2));
        c.collectedInPeriod = int64OrZero(row.at(3));
        c.collectedBefore = int64OrZero(row.at(4));
        (isCashKind(row.at(0)) ? out.cash : out.installment).push_back(c);
    });
    return out;
}

// For statements that return one sum. A missing row counts as 0, like the COALESCE in the
// statements does for a sum over no rows.
std::int64_t singleSum(Db& db, const QString& sql, const std::vector<SqlValue>& values) {
    const auto row = db.queryOne(sql, values);
    return row ? int64OrZero(row->at(0)) : 0;
}

// Adds each row's first column to the cash or the installment sum by its second.
void addByKind(Db& db, const QString& sql, std::int64_t from, std::int64_t to,
               std::int64_t& installment, std::int64_t& cash) {
    // The sums are added to and not reset, so the caller sets them to 0 first and can run several
    // statements into the same pair. A kind without rows leaves its sum as it was.
    db.queryEach(sql, {from, to}, [&](const ResultRow& row) {
        std::int64_t& sum = isCashKind(row.at(1)) ? cash : installment;
        sum = safemath::add(sum, int64OrZero(row.at(0)));
    });
}

// startOfDay gives the first valid moment of the day, which matters in time zones where a clock
// change skips midnight.
QDateTime dayOf(const QDate& d) {
    return d.startOfDay();
}

}  // namespace

// ---- Periods ----

const std::vector<ProfitPreset>& profitPresets() {
    static const std::vector<ProfitPreset> all = {ProfitPreset::today, ProfitPreset::thisWeek,
                                                  ProfitPreset::thisMonth, ProfitPreset::lastMonth,
                                                  ProfitPreset::thisYear};
    return all;
}

QString profitPresetLabel(ProfitPreset preset) {
    switch (preset) {
        case ProfitPreset::today:
            return QStringLiteral("النهاردة");
        case ProfitPreset::thisWeek:
            return QStringLiteral("الأسبوع ده");
        case ProfitPreset::thisMonth:
            return QStringLiteral("الشهر ده");
        case ProfitPreset::lastMonth:
            return QStringLiteral("الشهر اللي فات");
        case ProfitPreset::thisYear:
            return QStringLiteral("السنة دي");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can point out a preset without a label.
    return {};
}

// Works on the date of today, so its time of day has no effect. For the week, a Wednesday is day 3
// and goes back (3 + 1) % 7 = 4 days to Saturday; a Saturday is day 6 and goes back 0, a Sunday 1,
// a Friday 6. The second value is the start of the last day, not its end.
DateRange profitPresetRange(ProfitPreset preset, const QDateTime& today) {
    const QDate d = today.date();
    const QDate monthStart(d.year(), d.month(), 1);
    switch (preset) {
        case ProfitPreset::today:
            // Leaves the switch for the one-day range at the end of the function.
            break;
        case ProfitPreset::thisWeek:
            // Monday = 1 … Sunday = 7: back to the last Saturday, in calendar days.
            return {dayOf(d.addDays(-((d.dayOfWeek() + 1) % 7))), dayOf(d)};
        case ProfitPreset::thisMonth:
            return {dayOf(monthStart), dayOf(d)};
        case ProfitPreset::lastMonth:
            // Both steps start from the first of the month, a day that exists in every month, so
            // addMonths never has to shorten the date. In January this gives 1 to 31 December of
            // the year before.
            return {dayOf(monthStart.addMonths(-1)), dayOf(monthStart.addDays(-1))};
        case ProfitPreset::thisYear:
            return {dayOf(QDate(d.year(), 1, 1)), dayOf(d)};
    }
    return {dayOf(d), dayOf(d)};
}

// Compares dates alone, so a range that ends at midnight matches one that ends late on the same
// day. Several presets can match at once: on the first of a month, today and thisMonth are the
// same range.
bool presetMatches(ProfitPreset preset, const DateRange& range, const QDateTime& today) {
    const DateRange p = profitPresetRange(preset, today);
    return p.from.date() == range.from.date() && p.to.date() == range.to.date();
}

// The day count is the distance between the two ends, one less than the days covered. For 10 to 16
// March it is 6, the new end is 9 March and the new start 3 March, seven days again.
DateRange previousPeriod(const DateRange& range) {
    const QDate first = range.from.date();
    // A range whose end lies before its start counts as a single day, so the result is the day
    // before its start and never a reversed range.
    const qint64 days = std::max<qint64>(0, first.daysTo(range.to.date()));
    const QDate end = first.addDays(-1);
    return {dayOf(end.addDays(-days)), dayOf(end)};
}

// For a day in March 2024 the first entry is 1 to 31 October 2023 and the last 1 to 31 March 2024.
// The last month runs to its end even when some of its days are still to come.
std::vector<DateRange> lastSixMonths(const QDateTime& today) {
    const QDate d = today.date();
    const QDate current(d.year(), d.month(), 1);
    std::vector<DateRange> out;
    for (int n = 5; n >= 0; --n) {
        const QDate start = current.addMonths(-n);
        // The day before the next month's first is the month's last, whatever its length: 1
        // February 2024 gives 1 March and then 29 February.
        out.push_back({dayOf(start), dayOf(start.addMonths(1).addDays(-1))});
    }
    return out;
}

// ---- Statements ----

namespace profitStatements {

// Counts a contract's whole value and cost in the period of its sale, whatever has been paid so
// far. There is one row per kind with sales, and no row for a kind without them.
const QString& sold() {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(down_payment + total_deferred), 0), COALESCE(SUM(cost), 0), sale_kind"
        " FROM contracts WHERE sale_date >= ?1 AND sale_date <= ?2 AND status <> ?3"
        " GROUP BY sale_kind");
    return sql;
}

// Per contract paid in the period (late fees aside): its kind, value and cost, what it received
// in the period and what it received before it. The payments of the period are found through
// their date, and each contract's payments before it through the contract: for a period that
// holds few of the payments.
const QString& paid() {
    // SQLite keeps the left side of a CROSS JOIN as the outer loop, so the period's few contracts
    // are found first and each is then looked up by id. The join also drops payments whose
    // contract no longer exists.
    static const QString sql = QStringLiteral(
        "SELECT c.sale_kind, c.down_payment + c.total_deferred, c.cost, p.in_period,"
        " (SELECT COALESCE(SUM(b.amount), 0) FROM payments b"
        " WHERE b.contract_id = p.contract_id AND b.paid_at < ?1 AND b.kind <> ?3)"
        " FROM (SELECT contract_id, SUM(amount) AS in_period FROM payments"
        " WHERE paid_at >= ?1 AND paid_at <= ?2 AND kind <> ?3 GROUP BY contract_id) p"
        " CROSS JOIN contracts c ON c.id = p.contract_id");
    return sql;
}

// The same rows in one pass over every payment up to the period's end in the order of their
// contracts, both sums of a contract taken together: for a period that holds most of the
// payments, where finding them through their date and then each contract's earlier ones costs
// more than one walk through the contracts' index. (The date's index is kept out of it with the
// unary plus, which would otherwise be walked for the range and the rows sorted after.)
const QString& paidInOnePass() {
    // HAVING drops the contracts whose last payment came before the period; they would otherwise
    // appear with in_period 0. Payments after ?2 are already filtered out, so MAX cannot be raised
    // by a later one. With ?1 = 100 and ?2 = 200, payments of 30 at 50 and 20 at 150 give
    // in_period 20 and before 30.
    static const QString sql = QStringLiteral(
        "SELECT c.sale_kind, c.down_payment + c.total_deferred, c.cost, p.in_period, p.before"
        " FROM (SELECT contract_id,"
        " SUM(CASE WHEN paid_at >= ?1 THEN amount ELSE 0 END) AS in_period,"
        " SUM(CASE WHEN paid_at < ?1 THEN amount ELSE 0 END) AS before"
        " FROM payments WHERE +paid_at <= ?2 AND kind <> ?3"
        " GROUP BY contract_id HAVING MAX(paid_at) >= ?1) p"
        " CROSS JOIN contracts c ON c.id = p.contract_id");
    return sql;
}

// The counterpart of the kind <> ?3 in the contract statements: a late fee is summed here and left
// out there, so no payment is counted twice.
const QString& lateFees() {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(amount), 0) FROM payments"
        " WHERE paid_at >= ?1 AND paid_at <= ?2 AND kind = ?3");
    return sql;
}

// The same sum read from the whole table in its order, without a look-up per payment.
const QString& lateFeesInOnePass() {
    // NOT INDEXED forbids SQLite to use an index for this table. The conditions are those of
    // lateFees, so the sum is the same.
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(amount), 0) FROM payments NOT INDEXED"
        " WHERE paid_at >= ?1 AND paid_at <= ?2 AND kind = ?3");
    return sql;
}

// The part of the time from the first payment to the last that the period covers, as a measure
// of its part of the payments: the two ends are found in the date's index at once, where a
// count would walk it.
const QString& holdsMostPayments() {
    // MIN and MAX with two arguments are SQLite's scalar functions and cut the period to the span
    // of the payments. With payments from 0 to 1000, the period 600 to 900 gives 300 * 4 > 1000,
    // so 1, and 600 to 800 gives 800 > 1000, so 0. A period outside the span gives a negative
    // overlap and 0, a single payment gives 0 > 0 and so 0, and an empty table gives NULL.
    static const QString sql = QStringLiteral(
        "SELECT (MIN(?2, last) - MAX(?1, first)) * 4 > last - first"
        " FROM (SELECT (SELECT MIN(paid_at) FROM payments) AS first,"
        " (SELECT MAX(paid_at) FROM payments) AS last)");
    return sql;
}

const QString& expenses() {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE date >= ?1 AND date <= ?2");
    return sql;
}

// Rows paid in full or beyond are skipped, so an overpaid row does not reduce what others owe: 40
// paid of 100 and 120 paid of 100 leave 60, not 40.
const QString& outstanding() {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(amount_due - amount_paid), 0) AS total FROM installment_rows"
        " WHERE amount_paid < amount_due");
    return sql;
}

// A contract's write-off belongs to the period in which it was closed, not to that of its sale.
// The sum comes first and the kind second, as addByKind reads them.
const QString& contractWriteOffs() {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(write_off), 0) AS total, sale_kind FROM contracts"
        " WHERE closed_at IS NOT NULL AND closed_at >= ?1 AND closed_at <= ?2 GROUP BY sale_kind");
    return sql;
}

// Dated by the row's own write-off time. The join is there for the sale kind, which is read from
// the contract.
const QString& rowWriteOffs() {
    static const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(r.written_off), 0) AS total, c.sale_kind FROM installment_rows r"
        " JOIN contracts c ON c.id = r.contract_id WHERE r.written_off > 0"
        " AND r.written_off_at IS NOT NULL AND r.written_off_at >= ?1 AND r.written_off_at <= ?2"
        " GROUP BY c.sale_kind");
    return sql;
}

// Per contract that received money (late fees aside) from .. to: its value, its cost and what
// it received before from.
const QString& paidBefore() {
    // Unlike paid, this returns the contract's id, by which inHandOf matches the single payments
    // to it. DISTINCT gives each contract one row however many payments it had.
    static const QString sql = QStringLiteral(
        "SELECT p.contract_id, c.down_payment + c.total_deferred, c.cost,"
        " (SELECT COALESCE(SUM(b.amount), 0) FROM payments b"
        " WHERE b.contract_id = p.contract_id AND b.paid_at < ?1 AND b.kind <> ?3)"
        " FROM (SELECT DISTINCT contract_id FROM payments"
        " WHERE paid_at >= ?1 AND paid_at <= ?2 AND kind <> ?3) p"
        " CROSS JOIN contracts c ON c.id = p.contract_id");
    return sql;
}

// The same rows in one pass over every payment up to to, as paidInOnePass.
const QString& paidBeforeInOnePass() {
    static const QString sql = QStringLiteral(
        "SELECT p.contract_id, c.down_payment + c.total_deferred, c.cost, p.before"
        " FROM (SELECT contract_id, SUM(CASE WHEN paid_at < ?1 THEN amount ELSE 0 END) AS before"
        " FROM payments WHERE +paid_at <= ?2 AND kind <> ?3"
        " GROUP BY contract_id HAVING MAX(paid_at) >= ?1) p"
        " CROSS JOIN contracts c ON c.id = p.contract_id");
    return sql;
}

// inHandOf relies on this order: it keeps a running total per contract, which is what the contract
// had received before a payment only when earlier payments come first. Late fees are included,
// with their kind, so that one read serves both.
const QString& paymentsIn() {
    static const QString sql = QStringLiteral(
        "SELECT contract_id, paid_at, amount, kind FROM payments"
        " WHERE paid_at >= ?1 AND paid_at <= ?2 ORDER BY paid_at");
    return sql;
}

// No order is needed, since each expense is placed in its period by its own date.
const QString& expensesIn() {
    static const QString sql =
        QStringLiteral("SELECT date, amount FROM expenses WHERE date >= ?1 AND date <= ?2");
    return sql;
}

}  // namespace profitStatements

// ---- Figures ----

bool periodHoldsMostPayments(Db& db, std::int64_t from, std::int64_t to) {
    // When the answer is missing or 0, the statements that go through the date are used. A wrong
    // estimate costs time but does not change a figure.
    const auto row = db.queryOne(profitStatements::holdsMostPayments(), {from, to});
    return row && int64OrZero(row->at(0)) != 0;
}

namespace {

// The caller passes its choice in, so profitSums asks about the period once and uses the answer
// for both payment reads.
std::int64_t lateFeesIn(Db& db, std::int64_t from, std::int64_t to, bool onePass) {
    return singleSum(db,
                     onePass ? profitStatements::lateFeesInOnePass() : profitStatements::lateFees(),
                     {from, to, lateFeeKind()});
}

}  // namespace

std::int64_t lateFeesBetween(Db& db, const QDateTime& from, const QDateTime& to) {
    const std::int64_t a = unixSecondsOf(from);
    const std::int64_t b = unixSecondsOf(to);
    return lateFeesIn(db, a, b, periodHoldsMostPayments(db, a, b));
}

std::int64_t expensesTotalBetween(Db& db, const QDateTime& from, const QDateTime& to) {
    return singleSum(db, profitStatements::expenses(), {unixSecondsOf(from), unixSecondsOf(to)});
}

std::int64_t outstandingTotal(Db& db) {
    return singleSum(db, profitStatements::outstanding(), {});
}

// Collects the sold contracts, the paid contracts, the outstanding money, the write-offs, the
// expenses and the late fees, and then computes each kind on its own. The outstanding sum is the
// present one even for a past period.
ProfitByKind profitSums(Db& db, const QDateTime& from, ProfitMethod method, const QDateTime& to) {
    const std::int64_t a = unixSecondsOf(from);
    const std::int64_t b = unixSecondsOf(to);
    // Contracts sold, each kind's sums as one entry: the figures only add their values up.
    std::vector<ContractPeriodFigures> soldInstallment, soldCash;
    db.queryEach(profitStatements::sold(), {a, b, toSqlValue(ContractStatusKind::cancelled)},
                 [&](const ResultRow& row) {
                     (isCashKind(row.at(2)) ? soldCash : soldInstallment)
                         .push_back({int64OrZero(row.at(0)), int64OrZero(row.at(1)), 0, 0});
                 });
    // Most of the payments in the period: each is read once in the table's order.
    const bool onePass = periodHoldsMostPayments(db, a, b);
    const PaidContracts paid = paidContracts(db, a, b, onePass);
    const std::int64_t outstanding = outstandingTotal(db);
    std::int64_t writeOffsInstallment = 0;
    std::int64_t writeOffsCash = 0;
    // Both statements add to the same two sums, so write-offs on closed contracts and on single
    // rows end up together under their kind.
    addByKind(db, profitStatements::contractWriteOffs(), a, b, writeOffsInstallment, writeOffsCash);
    addByKind(db, profitStatements::rowWriteOffs(), a, b, writeOffsInstallment, writeOffsCash);
    const std::int64_t expenses = expensesTotalBetween(db, from, to);
    const std::int64_t lateFees = lateFeesIn(db, a, b, onePass);
    ProfitByKind out;
    out.installment = computeProfitFigures(paid.installment, expenses, lateFees, method,
                                           outstanding, soldInstallment, writeOffsInstallment);
    // The zeros stand for expenses, late fees and outstanding money. They are not split by kind,
    // and passing them here too would count them twice in a total of both parts.
    out.cash = computeProfitFigures(paid.cash, 0, 0, method, 0, soldCash, writeOffsCash);
    return out;
}

QFuture<ProfitByKind> profitSums(AppDatabase& database, const QDateTime& from, ProfitMethod method,
                                 const QDateTime& to) {
    // The values are captured by copy because the work can run after this call has returned, when
    // the caller's from and to may be gone.
    return database.run([from, method, to](Db& db) { return profitSums(db, from, method, to); });
}

ProfitFigures profitFiguresProportional(Db& db, const QDateTime& from, const QDateTime& to) {
    return totalProfitFigures(profitSums(db, from, ProfitMethod::proportional, to));
}

namespace {

// Both ends are included.
struct SecondsRange {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The in-hand figures of periods in order and apart, in whole seconds: a contract's money
// received before a period is what it had before the first one and every payment of it since,
// taken in time order.
std::vector<ProfitFigures> inHandOf(Db& db, const std::vector<SecondsRange>& periods,
                                    ProfitMethod method) {
    // One result per period, at the same index. The early return is needed because front() and
    // back() on an empty list are undefined.
    std::vector<ProfitFigures> out(periods.size());
    if (periods.empty()) return out;
    const std::int64_t first = periods.front().from;
    const std::int64_t last = periods.back().to;
    // The period of a moment, or -1 when it falls between two.
    const auto periodOf = [&periods](std::int64_t at) {
        // Finds the first period that starts after the moment, so the one before it is the only
        // candidate, and then checks that one's end. With 100 to 199 and 300 to 399, the moment
        // 250 yields period 0, lies past 199 and gives -1, while 300 gives 1. This needs the
        // periods sorted and without overlap.
        const auto it =
            std::upper_bound(periods.begin(), periods.end(), at,
                             [](std::int64_t t, const SecondsRange& p) { return t < p.from; });
        if (it == periods.begin()) return -1;
        const auto k = static_cast<int>(std::distance(periods.begin(), it)) - 1;
        return at <= periods[static_cast<std::size_t>(k)].to ? k : -1;
    };
    // The running state of one contract while the payments are walked.
    struct Paid {
        std::int64_t value = 0;
        std::int64_t cost = 0;
        std::int64_t received = 0;  // before the payment in hand
        int period = -1;            // the last period it was paid in
        std::size_t at = 0;         // its entry in that period's list
    };
    // By contract id, filled in full before the payments are read.
    std::unordered_map<std::int64_t, Paid> contracts;
    const QString& paidBefore = periodHoldsMostPayments(db, first, last)
                                    ? profitStatements::paidBeforeInOnePass()
                                    : profitStatements::paidBefore();
    // Starts received at what the contract got before the first period, late fees left out. The
    // range spans from the first start to the last end, so a contract paid only between two
    // periods is loaded too.
    db.queryEach(paidBefore, {first, last, lateFeeKind()}, [&](const ResultRow& row) {
        contracts[int64OrZero(row.at(0))] = {int64OrZero(row.at(1)), int64OrZero(row.at(2)),
                                             int64OrZero(row.at(3))};
    });
    std::vector<std::vector<ContractPeriodFigures>> paid(periods.size());
    std::vector<std::int64_t> lateFees(periods.size(), 0);
    const SqlValue lateFee = lateFeeKind();
    db.queryEach(profitStatements::paymentsIn(), {first, last}, [&](const ResultRow& row) {
        const int k = periodOf(int64OrZero(row.at(1)));
        const std::int64_t amount = int64OrZero(row.at(2));
        // A late fee goes to its period's sum and leaves before the contract's received is
        // touched, as the statements that supply the starting amounts also exclude it.
        if (row.at(3) == lateFee) {
            if (k >= 0) lateFees[k] = safemath::add(lateFees[k], amount);
            return;
        }
        const auto found = contracts.find(int64OrZero(row.at(0)));
        if (found == contracts.end()) return;  // a payment of a contract that is gone
        Paid& c = found->second;
        if (k >= 0) {
            auto& list = paid[static_cast<std::size_t>(k)];
            // The first payment of a contract in a period opens its entry with what it had
            // received until then. Time order means k never goes back, so comparing with the last
            // period is enough. Take value 1000, cost 600 and 200 received before: payments of 100
            // and 50 in period 0 and 70 in period 1 give {1000, 600, 150, 200} and {1000, 600, 70,
            // 350}.
            if (c.period != k) {
                c.period = k;
                // Kept as an index because the list grows as other contracts are added, and a
                // pointer into it would be invalid after a reallocation.
                c.at = list.size();
                list.push_back({c.value, c.cost, 0, c.received});
            }
            list[c.at].collectedInPeriod = safemath::add(list[c.at].collectedInPeriod, amount);
        }
        // Also done for a payment that falls between two periods, so the next period counts it as
        // received before. It comes after the entry is opened, so that a payment is not part of
        // its own collectedBefore.
        c.received = safemath::add(c.received, amount);
    });
    std::vector<std::int64_t> expenses(periods.size(), 0);
    db.queryEach(profitStatements::expensesIn(), {first, last}, [&](const ResultRow& row) {
        const int k = periodOf(int64OrZero(row.at(0)));
        // An expense dated between two periods belongs to none and is left out.
        if (k >= 0) expenses[k] = safemath::add(expenses[k], int64OrZero(row.at(1)));
    });
    // Sale kinds are not separated here, so each period has one list. Outstanding money, sales and
    // write-offs are passed as zero or empty.
    for (std::size_t k = 0; k < periods.size(); ++k)
        out[k] = computeProfitFigures(paid[k], expenses[k], lateFees[k], method, 0, {}, 0);
    return out;
}

}  // namespace

ProfitFigures inHandFigures(Db& db, const QDateTime& from, ProfitMethod method,
                            const QDateTime& to) {
    // The list holds one period, so there is a first result to take.
    return inHandOf(db, {{unixSecondsOf(from), unixSecondsOf(to)}}, method).front();
}

// The end of each range is widened to the end of its day before the conversion. Without that,
// money received on the last day after its first moment would be missing.
std::vector<ProfitFigures> inHandFiguresOf(Db& db, const std::vector<DateRange>& periods,
                                           ProfitMethod method) {
    std::vector<SecondsRange> seconds;
    seconds.reserve(periods.size());
    for (const DateRange& p : periods)
        seconds.push_back({unixSecondsOf(p.from), unixSecondsOf(endOfDay(p.to))});
    return inHandOf(db, seconds, method);
}

// Expenses, late fees and outstanding money do not count as business, since profitSums puts them
// on the installment part even when nothing was sold there.
bool bothKindsActive(const ProfitByKind& parts) {
    const auto active = [](const ProfitFigures& f) {
        return f.salesValue != 0 || f.collected != 0;
    };
    return active(parts.installment) && active(parts.cash);
}

std::optional<QString> profitComparisonText(std::int64_t net, std::int64_t previous) {
    if (previous == 0) return std::nullopt;
    if (net == previous) return QStringLiteral("زي الفترة اللي فاتت بالظبط");
    // The smaller is taken from the larger, so the amount is positive and the word before it tells
    // the direction.
    const std::int64_t d =
        net > previous ? safemath::sub(net, previous) : safemath::sub(previous, net);
    QString text = (net > previous ? QStringLiteral("أكتر") : QStringLiteral("أقل")) +
                   QStringLiteral(" من الفترة اللي فاتت بـ ") + formatMoney(d);
    // A percentage of a negative amount would mislead, so the text then ends with the difference.
    // A net of 1500 after 1200 gives a difference of 300 and 25 percent; 100 after -50 gives 150
    // and no percentage.
    if (previous > 0) {
        // The conversion to double comes before the multiplication, so d * 100 cannot overflow an
        // integer. The result is rounded to a whole percent, so 1 of 1000 shows as 0.
        const double percent =
            std::round(static_cast<double>(d) * 100.0 / static_cast<double>(previous));
        text += QStringLiteral(" (") + QString::number(static_cast<long long>(percent)) +
                QStringLiteral("٪)");
    }
    return text;
}

// ---- Providers ----

std::unique_ptr<FutureProvider<ProfitByKind>> ProfitReportProviderTag::create(AppScope& scope) {
    // The lambda captures nothing and takes its scope as a parameter. A coroutine's by-value
    // parameters are kept in its frame, while captures stay in the lambda object, which may be
    // gone when the coroutine resumes.
    return makeScopedProvider<ProfitByKind>(
        scope, {&scope.dataRevision(), &settingsProvider(scope), &reportPeriodProvider(scope)},
        [](ScopeRef scope) -> QCoro::Task<ProfitByKind> {
            // Read before the first co_await, so the whole run works on the period that was chosen
            // when it began.
            const DateRange range = reportPeriodProvider(*scope).get();
            const AppSettings settings = co_await settingsProvider(*scope).read();
            auto reading = profitSums(scope->database(), range.from, settings.profitMethod,
                                      endOfDay(range.to));
            co_return co_await reading;
        });
}

FutureProvider<ProfitByKind>& profitReportProvider(AppScope& scope) {
    return scope.provider<ProfitReportProviderTag>();
}

std::unique_ptr<FutureProvider<ProfitFigures>> PreviousPeriodProfitProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<ProfitFigures>(
        scope, {&scope.dataRevision(), &settingsProvider(scope), &reportPeriodProvider(scope)},
        [](ScopeRef scope) -> QCoro::Task<ProfitFigures> {
            // The range is shifted first and widened with endOfDay only in the query, since
            // previousPeriod counts in calendar days.
            const DateRange range = previousPeriod(reportPeriodProvider(*scope).get());
            const AppSettings settings = co_await settingsProvider(*scope).read();
            const ProfitMethod method = settings.profitMethod;
            // Uses inHandFigures and not profitSums, because the comparison needs no sales,
            // write-offs or outstanding money. The range and method are copied into the work.
            auto reading = scope->database().run([range, method](Db& db) {
                return inHandFigures(db, range.from, method, endOfDay(range.to));
            });
            co_return co_await reading;
        });
}

FutureProvider<ProfitFigures>& previousPeriodProfitProvider(AppScope& scope) {
    return scope.provider<PreviousPeriodProfitProviderTag>();
}

std::unique_ptr<FutureProvider<std::vector<MonthNet>>> MonthlyNetProviderTag::create(
    AppScope& scope) {
    // The chosen report period is not among the sources, because the months are counted from
    // today.
    return makeScopedProvider<std::vector<MonthNet>>(
        scope, {&scope.dataRevision(), &settingsProvider(scope)},
        [](ScopeRef scope) -> QCoro::Task<std::vector<MonthNet>> {
            const AppSettings settings = co_await settingsProvider(*scope).read();
            const ProfitMethod method = settings.profitMethod;
            const std::vector<DateRange> months = lastSixMonths(todayOf(Platform::clock().now()));
            auto reading = scope->database().run([months, method](Db& db) {
                // All six months are read in one call, and the figures come back in the order of
                // the months, so the same index pairs each with its first day.
                const std::vector<ProfitFigures> figures = inHandFiguresOf(db, months, method);
                std::vector<MonthNet> out;
                for (std::size_t k = 0; k < months.size(); ++k)
                    out.push_back({months[k].from, netInHand(figures[k])});
                return out;
            });
            co_return co_await reading;
        });
}

FutureProvider<std::vector<MonthNet>>& monthlyNetProvider(AppScope& scope) {
    return scope.provider<MonthlyNetProviderTag>();
}
