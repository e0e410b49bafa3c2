/*
 * Computes the home screen's figures from installment rows, payments, contracts and customers. The
 * functions that take a Db run their queries at once; the overloads that take an AppDatabase hand
 * the same work to its run and return a future. A period is first turned into a first and a last
 * day, and both ends count. The current day comes in as an argument and the clock is not read
 * here, so a result depends only on the arguments and the stored rows.
 */
#include "shell/HomeQueries.h"

#include <QStringList>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/RowReaders.h"
#include "shell/Dates.h"

namespace {

// SUM over no values gives NULL in SQL, which is not an integer here and so becomes 0.
std::int64_t intOr0(const SqlValue& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    return 0;
}

// "?, ?, ?" for n values.
QString placeholders(std::size_t n) {
    QStringList marks;
    for (std::size_t i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

}  // namespace

QString homePeriodLabel(HomePeriod period) {
    switch (period) {
        case HomePeriod::today:
            return QStringLiteral("النهاردة");
        case HomePeriod::week:
            return QStringLiteral("آخر أسبوع");
        case HomePeriod::month:
            return QStringLiteral("الشهر ده");
        case HomePeriod::custom:
            return QStringLiteral("يوم معيّن");
    }
    return {};
}

// Both ends are starts of days, so the second one is 00:00 of the last day and not its end. A
// caller that compares moments within that day has to widen it with endOfDay, as homeIncomeFigures
// does for payments.
std::pair<QDateTime, QDateTime> homePeriodRange(const HomePeriodSelection& selection,
                                                const QDateTime& today) {
    const QDateTime day = dateOnly(today);
    switch (selection.period) {
        case HomePeriod::today:
            return {day, day};
        case HomePeriod::week:
            return {day.addSecs(-518400), day};
        case HomePeriod::month:
            // Runs from the 1st up to today, not to the month's end: on 12 March it gives 1 March
            // to 12 March.
            return {QDate(day.date().year(), day.date().month(), 1).startOfDay(), day};
        case HomePeriod::custom: {
            const QDateTime chosen = dateOnly(selection.day);
            return {chosen, chosen};
        }
    }
    return {day, day};
}

QDateTime endOfDay(const QDateTime& day) {
    // Goes through the start of the next day instead of adding 24 hours, so it also holds on days
    // that a clock change makes shorter or longer: 12 March gives 23:59:59.999 of that day.
    return day.date().addDays(1).startOfDay().addMSecs(-1);
}

HomeDueFigures homeDueFigures(Db& db, const QDateTime& from, const QDateTime& to) {
    // One pass fills both pairs: open rows due before the period's first day are overdue, the rest
    // up to its last day are due. A CASE without ELSE gives NULL, which SUM and COUNT skip. A row
    // due on 5 March with 500 due and 200 paid adds 300 to overdue when the period is 12 March
    // alone, but to due when it starts on 1 March.
    static const QString sql = QStringLiteral(
        "SELECT"
        " SUM(CASE WHEN r.due_date >= ?1 THEN r.amount_due - r.amount_paid END),"
        " COUNT(CASE WHEN r.due_date >= ?1 THEN r.id END),"
        " SUM(CASE WHEN r.due_date < ?1 THEN r.amount_due - r.amount_paid END),"
        " COUNT(CASE WHEN r.due_date < ?1 THEN r.id END)"
        " FROM installment_rows r INNER JOIN contracts c ON c.id = r.contract_id"
        " WHERE r.due_date <= ?2 AND r.settled = 0 AND r.amount_paid < r.amount_due"
        " AND c.status = ?3");
    const auto row = db.queryOne(
        sql, {unixSecondsOf(from), unixSecondsOf(to), toSqlValue(ContractStatusKind::active)});
    HomeDueFigures out;
    // An aggregate query without GROUP BY gives a row even when nothing matches; its sums are then
    // NULL and intOr0 turns them into 0.
    if (!row) return out;
    out.dueAmount = intOr0(row->at(0));
    out.dueCount = intOr0(row->at(1));
    out.overdueAmount = intOr0(row->at(2));
    out.overdueCount = intOr0(row->at(3));
    return out;
}

std::vector<Payment> paymentsInPeriod(Db& db, const QDateTime& from, const QDateTime& to) {
    std::vector<Payment> out;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM payments WHERE paid_at >= ? AND "
                                                 "paid_at <= ? ORDER BY paid_at DESC"),
                                  {unixSecondsOf(from), unixSecondsOf(to)}))
        out.push_back(readPaymentRow(r));
    return out;
}

std::vector<Contract> listActiveContracts(Db& db) {
    std::vector<Contract> out;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM contracts WHERE status = ?"),
                                  {toSqlValue(ContractStatusKind::active)}))
        out.push_back(readContractRow(r));
    return out;
}

HomeIncomeFigures homeIncomeFigures(Db& db, const HomePeriodSelection& selection,
                                    const QDateTime& today) {
    const auto [from, to] = homePeriodRange(selection, today);
    const HomeDueFigures due = homeDueFigures(db, from, to);
    HomeIncomeFigures out;
    out.dueAmount = due.dueAmount;
    out.dueCount = due.dueCount;
    out.overdueAmount = due.overdueAmount;
    out.overdueCount = due.overdueCount;
    for (const Payment& p : paymentsInPeriod(db, from, endOfDay(to))) {
        // Takes in every kind of payment, so the two figures below are parts of it and must not be
        // added to it again: a down payment of 1000, a late fee of 50 and another payment of 300
        // give 1350.
        out.collected += p.amount;
        if (p.kind == PaymentKind::downPayment) out.downPayments += p.amount;
        if (p.kind == PaymentKind::lateFee) out.lateFees += p.amount;
    }
    // Counts the contracts active now, whatever the period is.
    out.activeContracts = static_cast<std::int64_t>(listActiveContracts(db).size());
    return out;
}

std::vector<NearFinishingEntry> nearFinishing(Db& db, const QDateTime& today) {
    // Keeps contracts with one or two rows not fully paid, none of them due before the start of
    // today. Two open rows of 300 and 200 due next month give open_count 2 and remaining 500; a
    // third open row, or one due yesterday, drops the contract.
    static const QString groups = QStringLiteral(
        "SELECT contract_id,"
        " COUNT(CASE WHEN amount_paid < amount_due THEN id END) AS open_count,"
        " SUM(CASE WHEN amount_paid < amount_due THEN amount_due - amount_paid END) AS remaining,"
        " COUNT(CASE WHEN amount_paid < amount_due AND due_date < ? THEN id END) AS overdue"
        " FROM installment_rows GROUP BY contract_id"
        " HAVING open_count > 0 AND open_count <= 2 AND overdue = 0"
        " ORDER BY contract_id");
    struct Group {
        std::int64_t openCount;
        std::int64_t remaining;
    };
    std::map<std::int64_t, Group> kept;
    for (const auto& r : db.query(groups, {unixSecondsOf(dateOnly(today))}))
        kept[intOr0(r.at(0))] = {intOr0(r.at(1)), intOr0(r.at(2))};
    // Leaves before an IN list without any marks would be built; the check on contracts below does
    // the same for the customer query.
    if (kept.empty()) return {};

    // The status goes first because its mark stands before the IN list. After it there must be
    // exactly as many ids as placeholders makes marks.
    std::vector<SqlValue> binds = {toSqlValue(ContractStatusKind::active)};
    for (const auto& [id, g] : kept) binds.emplace_back(id);
    std::vector<Contract> contracts;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM contracts WHERE status = ? AND id "
                                                 "IN (") +
                                      placeholders(kept.size()) + QStringLiteral(") ORDER BY id"),
                                  binds))
        contracts.push_back(readContractRow(r));
    if (contracts.empty()) return {};

    std::vector<SqlValue> customerIds;
    // Two contracts of one customer put the same id in twice. That does no harm: IN still returns
    // the customer's row once.
    for (const auto& c : contracts) customerIds.emplace_back(c.customerId);
    std::map<std::int64_t, Customer> customers;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM customers WHERE id IN (") +
                                      placeholders(customerIds.size()) + QStringLiteral(")"),
                                  customerIds)) {
        Customer c = readCustomerRow(r);
        customers.emplace(c.id, std::move(c));
    }
    std::vector<NearFinishingEntry> out;
    for (const auto& c : contracts) {
        auto it = customers.find(c.customerId);
        // A contract whose customer row was not found is left out of the result.
        if (it == customers.end()) continue;
        // The contracts were selected by the ids in kept, so at() finds the group.
        const Group& g = kept.at(c.id);
        out.push_back({c, it->second, g.openCount, g.remaining});
    }
    return out;
}

QFuture<HomeIncomeFigures> homeIncomeFigures(AppDatabase& database,
                                             const HomePeriodSelection& selection,
                                             const QDateTime& today) {
    // Captures copies because the work may run after this function has returned, when the caller's
    // objects may be gone.
    return database.run(
        [selection, today](Db& db) { return homeIncomeFigures(db, selection, today); });
}

QFuture<std::vector<NearFinishingEntry>> nearFinishing(AppDatabase& database,
                                                       const QDateTime& today) {
    return database.run([today](Db& db) { return nearFinishing(db, today); });
}
