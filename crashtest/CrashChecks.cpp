/*
 * Judges one shop database against what was acknowledged before the kill, and answers with a list
 * of problems in words. The entry point opens the file and goes from the most basic check to the
 * most specific: integrity, schema version, foreign keys, acknowledged operations, then rules
 * between the tables. A failed integrity check or another schema version ends the run early, since
 * the later queries rely on readable pages and on the tables being there. The helpers share one
 * connection and append to one list, so a single loss can show up as several problems.
 */
#include "CrashChecks.h"

#include "data/Db.h"
#include "data/Enums.h"
#include "data/FieldValues.h"

namespace {

// Integers and reals become digits, and whatever is neither text nor a number, SQL null included,
// reads as NULL. Callers can thus compare or print a column without knowing its stored type.
QString text(const SqlValue& v) {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v)) return QString::number(*d);
    return QStringLiteral("NULL");
}

// Answers 0 both for a stored zero and for no row, no column or a value that is not an integer, so
// callers cannot tell these apart.
std::int64_t number(Db& db, const QString& sql, const Db::Binds& binds = {}) {
    const auto row = db.queryOne(sql, binds);
    if (!row || row->size() == 0) return 0;
    const auto* n = std::get_if<std::int64_t>(&row->at(0));
    return n ? *n : 0;
}

bool exists(Db& db, const QString& sql, const Db::Binds& binds) {
    return db.queryOne(sql, binds).has_value();
}

// Each row of the query is one problem, told by the label and the row's values.
void eachRowIsAProblem(Db& db, const QString& label, const QString& sql, const Db::Binds& binds,
                       QStringList& problems) {
    // The values follow the order of the SELECT: a row of 7, 500, 300 ends its line with "7, 500,
    // 300". A query that finds nothing adds nothing.
    for (const ResultRow& row : db.query(sql, binds)) {
        QStringList values;
        for (std::size_t i = 0; i < row.size(); ++i) values << text(row.at(i));
        problems << label + QStringLiteral(": ") + values.join(QStringLiteral(", "));
    }
}

// Looks only for what was acknowledged. Extra rows are no problem here, because an operation may
// commit just before the kill cuts off its line.
void checkAcknowledged(Db& db, const crashlines::Acks& acks, QStringList& problems) {
    for (const std::int64_t id : acks.customers)
        if (!exists(db, QStringLiteral("SELECT 1 FROM customers WHERE id = ?"), {id}))
            problems << QStringLiteral("acknowledged customer %1 is missing").arg(id);
    for (const auto& [id, serial] : acks.noteSerials) {
        const auto row =
            db.queryOne(QStringLiteral("SELECT notes FROM customers WHERE id = ?"), {id});
        const auto stored = row ? crashlines::serialOf(text(row->at(0))) : std::nullopt;
        // A higher serial passes, since a later note may have been committed but not acknowledged:
        // with 500 acknowledged, 501 is fine and 499 is a loss. A missing customer or a note
        // without a serial counts as lost too.
        if (!stored || *stored < serial)
            problems
                << QStringLiteral("customer %1 lost its acknowledged note %2").arg(id).arg(serial);
    }
    for (const auto& [id, sale] : acks.sales) {
        const auto row =
            db.queryOne(QStringLiteral("SELECT months FROM contracts WHERE id = ?"), {id});
        if (!row) {
            problems << QStringLiteral("acknowledged sale %1 is missing").arg(id);
            continue;
        }
        // Compared as text, so a null or a value of another type is reported as it stands instead
        // of failing the read.
        if (text(row->at(0)) != QString::number(sale.months))
            problems << QStringLiteral("sale %1 has %2 months, not %3")
                            .arg(id)
                            .arg(text(row->at(0)))
                            .arg(sale.months);
        // A sale with nothing paid down has no such payment to look for. Otherwise the amount must
        // match exactly, not merely exist.
        if (sale.down > 0 &&
            !exists(db,
                    QStringLiteral("SELECT 1 FROM payments WHERE contract_id = ? AND kind = ? "
                                   "AND amount = ?"),
                    {id, toSqlValue(PaymentKind::downPayment), sale.down}))
            problems << QStringLiteral("sale %1 lost its down payment").arg(id);
    }
    for (const std::int64_t id : acks.payments) {
        if (acks.undoTried.count(id)) continue;  // an undo of it may have committed unseen
        if (!exists(db, QStringLiteral("SELECT 1 FROM payments WHERE id = ?"), {id}))
            problems << QStringLiteral("acknowledged payment %1 is missing").arg(id);
    }
    for (const std::int64_t id : acks.undone)
        if (exists(db, QStringLiteral("SELECT 1 FROM payments WHERE id = ?"), {id}))
            problems << QStringLiteral("payment %1 is back after its acknowledged undo").arg(id);
    // Zero means that no setting was acknowledged, so a file without the row is then accepted.
    if (acks.settingSerial > 0) {
        const auto row = db.queryOne(
            QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_name'"));
        const auto stored = row ? crashlines::serialOf(text(row->at(0))) : std::nullopt;
        if (!stored || *stored < acks.settingSerial)
            problems
                << QStringLiteral("the acknowledged setting %1 is lost").arg(acks.settingSerial);
    }
}

// These rules tie rows written in one transaction to each other, so they must hold for operations
// never acknowledged as well. They need no list of what was acknowledged.
void checkNothingHalfWritten(Db& db, QStringList& problems) {
    const SqlValue installment = toSqlValue(PaymentKind::installment);
    const SqlValue lateFee = toSqlValue(PaymentKind::lateFee);
    eachRowIsAProblem(db, QStringLiteral("installment payment without its log entry"),
                      QStringLiteral("SELECT id FROM payments p WHERE kind = ? AND NOT EXISTS "
                                     "(SELECT 1 FROM audit_log a WHERE a.payment_id = p.id "
                                     "AND a.action = 'payment')"),
                      {installment}, problems);
    // An undo removes the payment but leaves its log entry, and a further entry points back to
    // that one through undo_of. Only a payment gone without such an entry is a problem.
    eachRowIsAProblem(db, QStringLiteral("log entry of a payment gone without an undo"),
                      QStringLiteral("SELECT id, payment_id FROM audit_log a WHERE "
                                     "action = 'payment' AND NOT EXISTS (SELECT 1 FROM payments "
                                     "p WHERE p.id = a.payment_id) AND NOT EXISTS (SELECT 1 FROM "
                                     "audit_log u WHERE u.undo_of = a.id)"),
                      {}, problems);
    // If the months hold 500 and the payments add up to 300, the contract is listed. The coalesce
    // matters: a sum over no rows is null, and null != 500 is not true in SQL, so a contract that
    // lost all its payments would slip through.
    eachRowIsAProblem(
        db,
        QStringLiteral("months out of step with the installments paid (contract, months, paid)"),
        QStringLiteral("SELECT c.id, (SELECT coalesce(sum(amount_paid), 0) FROM installment_rows r "
                       "WHERE r.contract_id = c.id) AS in_months, (SELECT coalesce(sum(amount), 0) "
                       "FROM payments p WHERE p.contract_id = c.id AND p.kind = ?) AS in_payments "
                       "FROM contracts c WHERE in_months != in_payments"),
        {installment}, problems);
    eachRowIsAProblem(
        db, QStringLiteral("months out of step with the late fees paid (contract, months, paid)"),
        QStringLiteral(
            "SELECT c.id, (SELECT coalesce(sum(late_fee_paid), 0) FROM "
            "installment_rows r WHERE r.contract_id = c.id) AS in_months, (SELECT "
            "coalesce(sum(amount), 0) FROM payments p WHERE p.contract_id = c.id AND "
            "p.kind = ?) AS in_payments FROM contracts c WHERE in_months != in_payments"),
        {lateFee}, problems);
    // A contract of 6 months with 5 schedule rows is listed. Other kinds of sale are left out by
    // the sale_kind condition.
    eachRowIsAProblem(db, QStringLiteral("sale without its whole schedule (contract, months)"),
                      QStringLiteral("SELECT id, months FROM contracts c WHERE sale_kind = ? AND "
                                     "months != (SELECT count(*) FROM installment_rows r WHERE "
                                     "r.contract_id = c.id)"),
                      {toSqlValue(SaleKind::installment)}, problems);
    eachRowIsAProblem(db, QStringLiteral("sale without its log entry"),
                      QStringLiteral("SELECT id FROM contracts c WHERE NOT EXISTS (SELECT 1 FROM "
                                     "audit_log a WHERE a.contract_id = c.id AND "
                                     "a.action = 'contract')"),
                      {}, problems);
}

}  // namespace

QStringList checkShopFile(const QString& file, const crashlines::Acks& acks) {
    QStringList problems;
    try {
        Db db = Db::open(file);
        const std::vector<ResultRow> integrity = db.query(QStringLiteral("PRAGMA integrity_check"));
        // SQLite answers a sound file with the single row "ok", and a damaged one with a row for
        // each fault found.
        if (integrity.size() != 1 || text(integrity.front().at(0)) != QLatin1String("ok")) {
            for (const ResultRow& row : integrity)
                problems << QStringLiteral("integrity: ") + text(row.at(0));
            return problems;
        }
        const std::int64_t version = number(db, QStringLiteral("PRAGMA user_version"));
        if (version != 15) {
            // Killed while the schema was being made: nothing can have been acknowledged.
            if (acks.count > 0)
                problems << QStringLiteral("schema version %1 after %2 acknowledged operations")
                                .arg(version)
                                .arg(acks.count);
            return problems;
        }
        eachRowIsAProblem(db, QStringLiteral("foreign key"),
                          QStringLiteral("PRAGMA foreign_key_check"), {}, problems);
        checkAcknowledged(db, acks, problems);
        checkNothingHalfWritten(db, problems);
    } catch (const std::exception& e) {
        // A failure to open or query the file becomes a problem like the others, and those found
        // before it are kept.
        problems << QStringLiteral("the copy cannot be read: ") + QString::fromUtf8(e.what());
    }
    return problems;
}
