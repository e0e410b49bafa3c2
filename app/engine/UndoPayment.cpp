/*
 * Takes a recorded payment back out of a contract and writes contract snapshots back onto the
 * database. undoPayment loads the payment and branches on its kind: a down payment is refused, a
 * late fee is subtracted from the months that carry it, and an installment payment or settlement
 * returns the contract to the snapshot held by its log entry. Both undo paths make their refusal
 * checks before their first write, then delete the payment row and log the undo.
 * restoreContractFromSnapshot reads the JSON into bound values and then updates, inserts and
 * deletes months until they match.
 */
#include "engine/UndoPayment.h"

#include <QHash>
#include <QSet>
#include <vector>

#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/PaymentQueries.h"
#include "engine/SnapshotJson.h"
#include "shell/MoneyText.h"

namespace sj = snapshotjson;

namespace {

// "Later" means a higher id, not a later paid_at, and the strict comparison keeps p from matching
// itself. The kind is a separate argument because an installment payment is also checked against
// later late fees.
bool laterPaymentExists(Db& db, const Payment& p, PaymentKind kind) {
    return db
        .queryOne(QStringLiteral("SELECT 1 FROM payments WHERE contract_id = ? AND kind = ? "
                                 "AND id > ? LIMIT 1"),
                  {p.contractId, toSqlValue(kind), p.id})
        .has_value();
}

// A fee payment does not record which months it paid, so the amount is spread back over the months
// by rule instead of being restored from a snapshot. Only the newest late fee of the contract can
// be undone this way.
std::optional<QString> undoLateFee(Db& db, const Payment& p, const QString& userName) {
    if (laterPaymentExists(db, p, PaymentKind::lateFee))
        return QStringLiteral("فيه غرامة أحدث منها — ارجع عن الأحدث الأول.");
    // A fee is most likely taken for the latest months that carry one, so the undo lowers those
    // first and leaves fees paid long ago on their own months.
    std::int64_t left = p.amount;
    const std::vector<InstallmentRow> rows = installmentsOfContract(db, p.contractId);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const InstallmentRow& r = *it;
        if (left < 1) break;
        if (r.lateFeePaid < 1) continue;
        // Never takes more than the month carries. With 50 to give back, a last month holding 40
        // drops to 0, and the month before it, holding 30, drops to 20 for the remaining 10.
        const std::int64_t take = std::min(r.lateFeePaid, left);
        db.update(schema::installmentRows(),
                  {{QStringLiteral("late_fee_paid"), r.lateFeePaid - take}},
                  QStringLiteral("id = ?"), {r.id});
        left -= take;
    }
    db.deleteWhere(schema::payments(), QStringLiteral("id = ?"), {p.id});
    clearContractSync(db, p.contractId);
    // This path looks up no log entry, so the line is tied to the contract alone and carries no
    // undoOf.
    writeAuditEntry(db, QStringLiteral("undo_payment"),
                    QStringLiteral("تراجع عن غرامة ") + wholePounds(p.amount, true), userName,
                    {.contractId = p.contractId});
    return std::nullopt;
}

// The late fee collected in the same write as the installment payment p: stored right after it,
// on the same contract and at the same moment. It has no log entry of its own, so it goes with p.
std::optional<Payment> lateFeeTakenWith(Db& db, const Payment& p) {
    // For payment 41 only row 42 can match, and only if kind, contract and timestamp agree too.
    // The writer must therefore insert the fee straight after the payment with the identical
    // paid_at.
    const auto found = db.queryOne(
        QStringLiteral("SELECT * FROM payments WHERE id = ? AND "
                       "contract_id = ? AND kind = ? AND paid_at = ?"),
        {p.id + 1, p.contractId, toSqlValue(PaymentKind::lateFee), toSqlValue(p.paidAt)});
    if (!found) return std::nullopt;
    return readPaymentRow(*found);
}

// Runs the refusals first, from newer payments to later contract changes, and only then restores
// the snapshot. The restore replaces the whole schedule, so anything that changed the months after
// this payment has to be undone before it.
std::optional<QString> undoInstallment(Db& db, const Payment& p, const QString& userName,
                                       bool withItsLateFee) {
    // A later installment payment would vanish from the restored months while its own row stayed
    // in payments.
    if (laterPaymentExists(db, p, PaymentKind::installment))
        return QStringLiteral("فيه دفعة أحدث على العقد ده — اتراجع عنها الأول.");
    const std::optional<Payment> fee =
        withItsLateFee ? lateFeeTakenWith(db, p) : std::optional<Payment>();
    // The search starts after the paired fee when there is one, so that fee does not block its own
    // undo. With payment 41 and fee 42, only fees above 42 refuse; without withItsLateFee the
    // search starts at 41 and fee 42 itself refuses.
    if (laterPaymentExists(db, fee ? *fee : p, PaymentKind::lateFee))
        return QStringLiteral("اتحصّلت غرامة تأخير بعد الدفعة دي — اتراجع عنها الأول.");
    // Undo entries written here set no payment_id, so they are not picked up as the payment's
    // entry.
    const auto found = db.queryOne(
        QStringLiteral("SELECT * FROM audit_log WHERE payment_id = ? ORDER BY id DESC LIMIT 1"),
        {p.id});
    const std::optional<AuditLogData> entry =
        found ? std::optional<AuditLogData>(readAuditLogRow(*found)) : std::nullopt;
    if (!entry || !entry->snapshot)
        return QStringLiteral("الدفعة دي اتسجلت قبل تحديث البرنامج — مفيش لقطة نرجع لها.");
    // These actions change contract fields or months that the snapshot would overwrite. A
    // reschedule logged after the payment, for instance, would be silently lost, so the refusal
    // names it instead.
    if (auto label = laterEffectiveActions(
            db,
            {QStringLiteral("settle"), QStringLiteral("repossess"), QStringLiteral("reschedule"),
             QStringLiteral("sale_date"), QStringLiteral("due_day"), QStringLiteral("write_off"),
             QStringLiteral("edit_terms")},
            entry->id, p.contractId)) {
        return QStringLiteral("بعد الدفعة دي حصلت عملية «") + *label +
               QStringLiteral(
                   "» على العقد. التراجع دلوقتي هيلغيها من غير ما تعرف — اتراجع "
                   "عنها الأول من سجل العمليات.");
    }
    // The snapshot holds the months as before the payment, their late fees paid included.
    restoreContractFromSnapshot(db, p.contractId, *entry->snapshot);
    // The snapshot covers the contract, its months and the down-payment record, but not other
    // payments, so this row has to be deleted separately.
    db.deleteWhere(schema::payments(), QStringLiteral("id = ?"), {p.id});
    if (fee) db.deleteWhere(schema::payments(), QStringLiteral("id = ?"), {fee->id});
    clearContractSync(db, p.contractId);
    // An early settlement reaches this path as an installment payment; only its log entry tells it
    // apart. undoOf links the new line to the undone entry, which is how laterEffectiveActions
    // knows that the entry no longer stands.
    if (entry->action == QLatin1String("settle")) {
        writeAuditEntry(db, QStringLiteral("undo_settle"),
                        QStringLiteral("تراجع عن سداد معجّل — العقد رجع شغال بالباقي القديم"),
                        userName, {.contractId = p.contractId, .undoOf = entry->id});
    } else {
        // The late fee taken with the payment goes with it, and the line says so.
        QString details = QStringLiteral("تراجع عن دفعة ") + wholePounds(p.amount, true);
        if (fee) details += QStringLiteral(" وغرامة ") + wholePounds(fee->amount, true);
        writeAuditEntry(db, QStringLiteral("undo_payment"), details, userName,
                        {.contractId = p.contractId, .undoOf = entry->id});
    }
    return std::nullopt;
}

// Overwrites the fifteen term columns together, so the derived amounts stay in step with the
// inputs saved beside them. Only the serial and the supplier are read as optional text.
void restoreTerms(Db& db, std::int64_t contractId, const RowJson& terms) {
    ColumnValues set = {
        {QStringLiteral("device_name"), toSqlValue(sj::read<QString>(terms, "deviceName"))},
        {QStringLiteral("device_serial"), toSqlValue(sj::read<OptText>(terms, "deviceSerial"))},
        {QStringLiteral("supplier_name"), toSqlValue(sj::read<OptText>(terms, "supplierName"))},
        {QStringLiteral("cost"), toSqlValue(sj::read<std::int64_t>(terms, "cost"))},
        {QStringLiteral("margin_type"), toSqlValue(sj::read<MarginType>(terms, "marginType"))},
        {QStringLiteral("margin_value"), toSqlValue(sj::read<double>(terms, "marginValue"))},
        {QStringLiteral("margin"), toSqlValue(sj::read<std::int64_t>(terms, "margin"))},
        {QStringLiteral("cash_price"), toSqlValue(sj::read<std::int64_t>(terms, "cashPrice"))},
        {QStringLiteral("down_payment"), toSqlValue(sj::read<std::int64_t>(terms, "downPayment"))},
        {QStringLiteral("financed"), toSqlValue(sj::read<std::int64_t>(terms, "financed"))},
        {QStringLiteral("interest_mode"),
         toSqlValue(sj::read<InterestMode>(terms, "interestMode"))},
        {QStringLiteral("interest_value"), toSqlValue(sj::read<double>(terms, "interestValue"))},
        {QStringLiteral("interest_amount"),
         toSqlValue(sj::read<std::int64_t>(terms, "interestAmount"))},
        {QStringLiteral("total_deferred"),
         toSqlValue(sj::read<std::int64_t>(terms, "totalDeferred"))},
        {QStringLiteral("rounding_unit"),
         toSqlValue(sj::read<std::int64_t>(terms, "roundingUnit"))},
    };
    db.update(schema::contracts(), set, QStringLiteral("id = ?"), {contractId});
}

// The thirteen values of a snapshot month from due_date to promised_at, in column order.
Db::Binds monthValues(const RowJson& m) {
    // The order is a contract with both statements in restoreContractFromSnapshot: it must match
    // the SET list of the UPDATE and the INSERT columns after contract_id and number. A value
    // added here needs its column at the same place in both. A settled of 1 becomes true and any
    // other number false.
    return {toSqlValue(sj::read<QDateTime>(m, "due")),
            toSqlValue(sj::read<std::int64_t>(m, "amountDue")),
            toSqlValue(sj::read<std::int64_t>(m, "orig")),
            toSqlValue(sj::read<std::int64_t>(m, "paid")),
            toSqlValue(sj::read<std::int64_t>(m, "settled") == 1),
            toSqlValue(sj::read<OptDateTime>(m, "paidAt")),
            toSqlValue(sj::intOrZero(m, "lf")),
            toSqlValue(sj::read<OptText>(m, "note")),
            toSqlValue(sj::isOne(m, "nd")),
            toSqlValue(sj::isOne(m, "missed")),
            toSqlValue(sj::intOrZero(m, "wo")),
            toSqlValue(sj::read<OptDateTime>(m, "woAt")),
            toSqlValue(sj::read<OptDateTime>(m, "pr"))};
}

}  // namespace

std::optional<QString> undoPayment(Db& db, std::int64_t paymentId, const QString& userName,
                                   bool withItsLateFee) {
    // The row is read inside the transaction, together with the checks and writes that depend on
    // it. The return type is spelled out because the branches return both plain sentences and
    // optionals.
    return db.transaction([&]() -> std::optional<QString> {
        const auto found =
            db.queryOne(QStringLiteral("SELECT * FROM payments WHERE id = ?"), {paymentId});
        if (!found) return QStringLiteral("الدفعة مش موجودة");
        const Payment p = readPaymentRow(*found);
        switch (p.kind) {
            case PaymentKind::downPayment:
                return QStringLiteral("المقدم جزء من العقد نفسه — مبيتراجعش عنه لوحده.");
            case PaymentKind::lateFee:
                return undoLateFee(db, p, userName);
            case PaymentKind::installment:
                break;
        }
        // Only installment payments get here, since the other kinds return from the switch.
        return undoInstallment(db, p, userName, withItsLateFee);
    });
}

QFuture<std::optional<QString>> undoPayment(AppDatabase& database, std::int64_t paymentId,
                                            const QString& userName) {
    // The id and name are captured by value because the job may run after the caller's arguments
    // are gone. withItsLateFee stays false, so a payment whose late fee was taken with it is
    // refused until that fee is undone.
    return database.run([=](Db& db) { return undoPayment(db, paymentId, userName); });
}

void restoreContractFromSnapshot(Db& db, std::int64_t contractId, const QString& snapshot,
                                 bool restoreNotes) {
    const RowJson json = sj::parseObject(snapshot);
    const RowJson& c = sj::requireObject(json, "contract");
    const RowJson& rows = sj::requireArray(json, "rows");

    ColumnValues set;
    // A null status leaves the column as it is. The months, due day, sale date and installment
    // amount below follow the same rule.
    if (!sj::field(c, "status").is_null())
        set.emplace_back(QStringLiteral("status"),
                         toSqlValue(sj::read<ContractStatusKind>(c, "status")));
    // The closing fields are written even when null, because null is their meaning for an open
    // contract: undoing a settlement has to clear the closing date and kind.
    set.emplace_back(QStringLiteral("closed_at"), toSqlValue(sj::read<OptDateTime>(c, "closedAt")));
    set.emplace_back(QStringLiteral("closure_kind"),
                     toSqlValue(sj::read<std::optional<ContractClosureKind>>(c, "closureKind")));
    set.emplace_back(QStringLiteral("write_off"), toSqlValue(sj::intOrZero(c, "writeOff")));
    if (!sj::field(c, "months").is_null())
        set.emplace_back(QStringLiteral("months"), toSqlValue(sj::read<std::int64_t>(c, "months")));
    if (!sj::field(c, "dueDay").is_null())
        set.emplace_back(QStringLiteral("due_day"),
                         toSqlValue(sj::read<std::int64_t>(c, "dueDay")));
    if (!sj::field(c, "saleDate").is_null())
        set.emplace_back(QStringLiteral("sale_date"),
                         toSqlValue(sj::read<QDateTime>(c, "saleDate")));
    if (!sj::field(c, "installmentAmount").is_null())
        set.emplace_back(QStringLiteral("installment_amount"),
                         toSqlValue(sj::read<std::int64_t>(c, "installmentAmount")));
    // Tests for the key rather than for null: a null note is a real earlier value and clears the
    // notes, while a missing key leaves them alone.
    if (restoreNotes && c.contains("notes"))
        set.emplace_back(QStringLiteral("notes"), toSqlValue(sj::read<OptText>(c, "notes")));

    // Everything is read before the first write, so a malformed snapshot fails early.
    std::vector<std::pair<std::int64_t, Db::Binds>> months;
    for (const RowJson& m : rows) {
        if (!m.is_object()) throw TypeError(QStringLiteral("a snapshot month is not an object"));
        months.emplace_back(sj::read<std::int64_t>(m, "n"), monthValues(m));
    }
    const RowJson& terms = sj::field(json, "terms");

    db.update(schema::contracts(), set, QStringLiteral("id = ?"), {contractId});
    if (!terms.is_null()) restoreTerms(db, contractId, terms);
    // A null record is an instruction to delete the down payment, so presence of the key decides
    // here, not its value.
    if (json.contains("downPaymentRecord"))
        restoreDownPaymentRecord(db, contractId, json["downPaymentRecord"]);

    // Months are matched by number so that surviving rows keep their ids. If the contract now has
    // months 1 to 6 and the snapshot 1 to 4, the first four are updated and 5 and 6 deleted; in
    // the opposite case 5 and 6 are inserted.
    QHash<std::int64_t, std::int64_t> idByNumber;
    for (const InstallmentRow& r : installmentsOfContract(db, contractId))
        idByNumber.insert(r.number, r.id);
    QSet<std::int64_t> seen;
    std::vector<BatchStatement> batch;
    for (auto& [number, values] : months) {
        seen.insert(number);
        const auto it = idByNumber.constFind(number);
        if (it != idByNumber.constEnd()) {
            // The row id goes last, as the fourteenth value, for the closing WHERE id = ?.
            values.emplace_back(std::in_place_type<std::int64_t>, *it);
            batch.push_back(
                {QStringLiteral(
                     "UPDATE installment_rows SET due_date = ?, amount_due = ?, "
                     "original_amount = ?, amount_paid = ?, settled = ?, paid_at = ?, "
                     "late_fee_paid = ?, note = ?, note_done = ?, missed = ?, "
                     "written_off = ?, written_off_at = ?, promised_at = ? WHERE id = ?"),
                 std::move(values)});
        } else {
            // Contract id and number go in front of the thirteen month values, which fills the
            // fifteen placeholders.
            values.insert(values.begin(), {contractId, number});
            batch.push_back(
                {QStringLiteral("INSERT INTO installment_rows (contract_id, number, due_date, "
                                "amount_due, original_amount, amount_paid, settled, paid_at, "
                                "late_fee_paid, note, note_done, missed, written_off, "
                                "written_off_at, promised_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?)"),
                 std::move(values)});
        }
    }
    if (!batch.empty()) db.batch(batch);
    // Removes months that the snapshot does not know. With an empty snapshot list this clears the
    // whole schedule.
    for (auto it = idByNumber.constBegin(); it != idByNumber.constEnd(); ++it)
        if (!seen.contains(it.key()))
            db.deleteWhere(schema::installmentRows(), QStringLiteral("id = ?"), {it.value()});
    // The batch is plain SQL text, so the change to the table is announced explicitly.
    db.notifyTableUpdates({{QStringLiteral("installment_rows"), std::nullopt}});
}

void restoreDownPaymentRecord(Db& db, std::int64_t contractId, const RowJson& record) {
    const std::optional<Payment> existing = findDownPaymentRecord(db, contractId);
    if (record.is_null()) {
        if (existing) db.deleteWhere(schema::payments(), QStringLiteral("id = ?"), {existing->id});
        return;
    }
    const std::int64_t amount = sj::read<std::int64_t>(record, "amount");
    const QDateTime paidAt = sj::read<QDateTime>(record, "paidAt");
    // A record without a method counts as cash.
    const PaymentMethod method = sj::field(record, "method").is_null()
                                     ? PaymentMethod::cash
                                     : sj::read<PaymentMethod>(record, "method");
    if (!existing) {
        PaymentsCompanion p;
        p.contractId = contractId;
        p.amount = amount;
        p.paidAt = paidAt;
        p.kind = PaymentKind::downPayment;
        p.method = method;
        db.insert(schema::payments(), columnValues(p));
    } else {
        // Updating in place keeps the payment's id, so log entries that hold it still point to the
        // same row.
        db.update(schema::payments(),
                  {{QStringLiteral("amount"), toSqlValue(amount)},
                   {QStringLiteral("paid_at"), toSqlValue(paidAt)},
                   {QStringLiteral("method"), toSqlValue(method)}},
                  QStringLiteral("id = ?"), {existing->id});
    }
}

// Used as a guard before a snapshot is restored: a returned label means that a listed action still
// shapes the contract and must be undone first.
std::optional<QString> laterEffectiveActions(Db& db, const QStringList& actions,
                                             std::int64_t entryId, std::int64_t contractId) {
    // With 10 a payment, 11 a reschedule and 12 the undo of 11, asking from 10 finds nothing: 11
    // is undone, and 12 reverses something newer than 10. If 12 undid a reschedule numbered 8
    // instead, it stays in the result with reschedule as its effective action, because it changed
    // the state that entry 10 had seen.
    const auto rows = db.query(
        QStringLiteral("SELECT a.action AS action, COALESCE(t.action, a.action) AS effective FROM "
                       "audit_log a LEFT JOIN audit_log t ON t.id = a.undo_of WHERE a.contract_id "
                       "= ? AND a.id > ? AND NOT EXISTS (SELECT 1 FROM audit_log u WHERE u.undo_of "
                       "= a.id) AND (a.undo_of IS NULL OR a.undo_of < ?) ORDER BY a.id DESC"),
        {contractId, entryId, entryId});
    for (const ResultRow& r : rows) {
        const auto effective = fromSqlValue<QString>(r.value(QStringLiteral("effective")),
                                                     QStringLiteral("effective"));
        // The match uses the effective action, but the label comes from the entry's own action, so
        // the user is pointed to the line that stands in the log.
        if (actions.contains(effective))
            return auditActionLabel(
                fromSqlValue<QString>(r.value(QStringLiteral("action")), QStringLiteral("action")));
    }
    return std::nullopt;
}
