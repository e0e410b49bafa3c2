/*
 * Computes the home screen's figures from contracts, their months and payments, mostly as SQL
 * aggregates. A period choice becomes two local midnights, which bound the due dates as they are
 * and the payment times once the second is moved to the end of its day. The functions taking a Db
 * do the work where they are called; the overloads taking an AppDatabase hand the same work to its
 * worker and return a future.
 */
#include "home/HomeQueries.h"

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "shell/Dates.h"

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

std::pair<QDateTime, QDateTime> homePeriodRange(const HomePeriodSelection& selection,
                                                const QDateTime& today) {
    const QDateTime day = dateOnly(today);
    switch (selection.period) {
        case HomePeriod::today:
            return {day, day};
        // With today 10 March the range runs from 4 to 10 March, seven days with both ends
        // counted.
        case HomePeriod::week:
            // Six calendar days back, not six times 24 hours: a clock change in the week would
            // otherwise put the first day's midnight an hour off.
            return {day.date().addDays(-6).startOfDay(), day};
        case HomePeriod::month:
            // The end is today, not the last of the month: on 10 March the range is 1 to 10 March,
            // and a month due on the 20th is not yet in the figures.
            return {QDate(day.date().year(), day.date().month(), 1).startOfDay(), day};
        case HomePeriod::custom: {
            // The chosen day takes the place of today altogether, so the due figures call overdue
            // what was due before that day and leave out what falls due after it.
            const QDateTime chosen = dateOnly(selection.day);
            return {chosen, chosen};
        }
    }
    // Reached only by a value outside the cases above, which is then treated as today.
    return {day, day};
}

namespace homeStatements {

// Every query here starts from the active contracts and reaches their months through the
// contract index. A shop with years of history holds nearly all its months under finished
// contracts; walking the due-date index instead visits almost every month in date order, and
// a plain scan of the months reads all of them.
const QString& dueFigures() {
    // CROSS JOIN makes SQLite walk the contracts first, and the plus before due_date keeps that
    // condition from using an index. One pass splits the months at ?1: with both bounds on 10
    // March, a month due that day with 500 due and 200 paid adds 300 and one to the due pair, and
    // one due on the 9th goes to the overdue pair.
    static const QString sql = QStringLiteral(
        "SELECT"
        " SUM(CASE WHEN r.due_date >= ?1 THEN r.amount_due - r.amount_paid END),"
        " COUNT(CASE WHEN r.due_date >= ?1 THEN r.id END),"
        " SUM(CASE WHEN r.due_date < ?1 THEN r.amount_due - r.amount_paid END),"
        " COUNT(CASE WHEN r.due_date < ?1 THEN r.id END)"
        " FROM contracts c CROSS JOIN installment_rows r ON r.contract_id = c.id"
        " WHERE c.status = ?3 AND r.settled = 0 AND +r.due_date <= ?2"
        " AND r.amount_paid < r.amount_due");
    return sql;
}

const QString& paymentSums() {
    // The first sum takes in payments of every kind, so the other two are parts of it and must not
    // be added to it.
    static const QString sql = QStringLiteral(
        "SELECT SUM(amount),"
        " SUM(CASE WHEN kind = ?3 THEN amount END),"
        " SUM(CASE WHEN kind = ?4 THEN amount END)"
        " FROM payments WHERE paid_at >= ?1 AND paid_at <= ?2");
    return sql;
}

const QString& activeContractCount() {
    static const QString sql = QStringLiteral("SELECT COUNT(*) FROM contracts WHERE status = ?");
    return sql;
}

// The open months are grouped per active contract (in contract id order, as the contracts
// are walked); only the few groups kept are joined to their contract and customer.
const QString& nearFinishing() {
    // The row is the contract's columns, the customer's, then open_count and remaining, and the
    // reader below relies on that order. The inner join gives a group only to a contract with an
    // open month, so open_count is 1 or 2. Two open months of 500 with 100 paid on one give 2 and
    // 900; if either was due before ?1, the contract drops out.
    static const QString sql =
        QStringLiteral("SELECT ") + schema::contracts().qualifiedColumnsSql() +
        QStringLiteral(", ") + schema::customers().qualifiedColumnsSql() +
        QStringLiteral(
            ", g.open_count, g.remaining FROM ("
            "SELECT c.id AS contract_id, COUNT(r.id) AS open_count,"
            " SUM(r.amount_due - r.amount_paid) AS remaining,"
            " COUNT(CASE WHEN r.due_date < ?1 THEN r.id END) AS overdue"
            " FROM contracts c CROSS JOIN installment_rows r ON r.contract_id = c.id"
            " WHERE c.status = ?2 AND r.amount_paid < r.amount_due"
            " GROUP BY c.id HAVING open_count <= 2 AND overdue = 0) g"
            " CROSS JOIN contracts ON contracts.id = g.contract_id"
            " CROSS JOIN customers ON customers.id = contracts.customer_id"
            " ORDER BY contracts.id");
    return sql;
}

}  // namespace homeStatements

HomeDueFigures homeDueFigures(Db& db, const QDateTime& from, const QDateTime& to) {
    // The values bind by number: from is ?1, to is ?2 and the status ?3, although ?3 comes before
    // ?2 in the text.
    const auto row = db.queryOne(
        homeStatements::dueFigures(),
        {unixSecondsOf(from), unixSecondsOf(to), toSqlValue(ContractStatusKind::active)});
    HomeDueFigures out;
    if (!row) return out;
    // Aggregates without GROUP BY give one row even when no month matches; its sums are then null,
    // and int64OrZero turns them into 0.
    out.dueAmount = int64OrZero(row->at(0));
    out.dueCount = int64OrZero(row->at(1));
    out.overdueAmount = int64OrZero(row->at(2));
    out.overdueCount = int64OrZero(row->at(3));
    return out;
}

std::vector<Payment> paymentsInPeriod(Db& db, const QDateTime& from, const QDateTime& to) {
    std::vector<Payment> out;
    // The upper bound is taken as given: a caller that wants the whole last day passes its end,
    // since its midnight would leave out payments made later that day.
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM payments WHERE paid_at >= ? AND "
                                                 "paid_at <= ? ORDER BY paid_at DESC"),
                                  {unixSecondsOf(from), unixSecondsOf(to)}))
        out.push_back(readPaymentRow(r));
    return out;
}

std::vector<Contract> listActiveContracts(Db& db) {
    std::vector<Contract> out;
    // No ORDER BY, so callers cannot count on the order of the contracts.
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM contracts WHERE status = ?"),
                                  {toSqlValue(ContractStatusKind::active)}))
        out.push_back(readContractRow(r));
    return out;
}

std::int64_t countActiveContracts(Db& db) {
    const auto row = db.queryOne(homeStatements::activeContractCount(),
                                 {toSqlValue(ContractStatusKind::active)});
    return row ? int64OrZero(row->at(0)) : 0;
}

HomeIncomeFigures homeIncomeFigures(Db& db, const HomePeriodSelection& selection,
                                    const QDateTime& today) {
    const auto [from, to] = homePeriodRange(selection, today);
    // The due dates are compared with the last day's midnight itself; only the payment sums below
    // move the bound to the end of that day.
    const HomeDueFigures due = homeDueFigures(db, from, to);
    HomeIncomeFigures out;
    out.dueAmount = due.dueAmount;
    out.dueCount = due.dueCount;
    out.overdueAmount = due.overdueAmount;
    out.overdueCount = due.overdueCount;
    // The sums of paymentsInPeriod(from, endOfDay(to)), taken in SQL.
    if (const auto sums =
            db.queryOne(homeStatements::paymentSums(),
                        {unixSecondsOf(from), unixSecondsOf(endOfDay(to)),
                         toSqlValue(PaymentKind::downPayment), toSqlValue(PaymentKind::lateFee)})) {
        out.collected = int64OrZero(sums->at(0));
        out.downPayments = int64OrZero(sums->at(1));
        out.lateFees = int64OrZero(sums->at(2));
    }
    // Not tied to the period: it counts the contracts active now, whichever days were chosen.
    out.activeContracts = countActiveContracts(db);
    return out;
}

std::vector<NearFinishingEntry> nearFinishing(Db& db, const QDateTime& today) {
    // Offsets into the joined row, taken from the schema so that they follow an added column. With
    // 10 contract and 6 customer columns, the customer would start at 10, open_count be at 16 and
    // remaining at 17.
    static const std::size_t customerAt = schema::contracts().columns.size();
    static const std::size_t countsAt = customerAt + schema::customers().columns.size();
    std::vector<NearFinishingEntry> out;
    db.queryEach(
        homeStatements::nearFinishing(),
        {unixSecondsOf(dateOnly(today)), toSqlValue(ContractStatusKind::active)},
        [&](const ResultRow& row) {
            out.push_back({readContractRowAt(row, 0), readCustomerRowAt(row, customerAt),
                           int64OrZero(row.at(countsAt)), int64OrZero(row.at(countsAt + 1))});
        });
    return out;
}

QFuture<HomeIncomeFigures> homeIncomeFigures(AppDatabase& database,
                                             const HomePeriodSelection& selection,
                                             const QDateTime& today) {
    // Choice and date are captured by value, because the job may run after the caller's references
    // have ended. The inner call picks the Db overload.
    return database.run(
        [selection, today](Db& db) { return homeIncomeFigures(db, selection, today); });
}

QFuture<std::vector<NearFinishingEntry>> nearFinishing(AppDatabase& database,
                                                       const QDateTime& today) {
    return database.run([today](Db& db) { return nearFinishing(db, today); });
}
