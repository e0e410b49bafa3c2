/*
 * Changes single months of a contract's schedule (missed flag, note, promise date, write-off) and
 * replaces a posted payment. The longer actions run in a db.transaction and call one another
 * inside it, so a note set during a write-off belongs to the same unit. writeOffInstallment and
 * editLastPayment finish their own checks before their first write and return a refusal sentence,
 * or none on success; the simpler actions return whether the month was updated. Setting a note or
 * a promise also touches the contract's other months, so that at most one stays open.
 */
#include "engine/MonthActions.h"

#include <QHash>

#include "data/AppDatabase.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/ContractSnapshot.h"
#include "engine/PostPayment.h"
#include "engine/SafeMath.h"
#include "engine/ScheduleRow.h"
#include "engine/UndoPayment.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

const QString kMonth = QStringLiteral("contract_id = ? AND number = ?");

// extraWhere is joined as text and gets no bound values, so it must hold no placeholder of its
// own. The result is the number of rows updated, 0 when the month is absent or the extra condition
// fails.
std::int64_t updateMonth(Db& db, const ColumnValues& set, std::int64_t contractId,
                         std::int64_t number, const QString& extraWhere = {}) {
    return db.update(schema::installmentRows(), set,
                     extraWhere.isEmpty() ? kMonth : kMonth + QStringLiteral(" AND ") + extraWhere,
                     {contractId, number});
}

}  // namespace

bool markInstallmentMissed(Db& db, std::int64_t contractId, const OptText& note,
                           std::int64_t number) {
    return db.transaction([&] {
        // A settled month does not take the flag, and the return value reports this update alone,
        // not the note.
        const bool changed = updateMonth(db, {{QStringLiteral("missed"), toSqlValue(true)}},
                                         contractId, number, QStringLiteral("settled = 0")) > 0;
        const QString t = note ? note->trimmed() : QString();
        if (!t.isEmpty()) {
            setInstallmentNote(db, contractId, t, number);
        } else {
            // Without a typed note a stock one is written, but only where the month has none, so
            // an existing note stays. It is stored as done and so does not count as an open note.
            updateMonth(db,
                        {{QStringLiteral("note"), SqlValue(QStringLiteral("مدفعش"))},
                         {QStringLiteral("note_done"), toSqlValue(true)}},
                        contractId, number, QStringLiteral("note IS NULL"));
        }
        clearContractSync(db, contractId);
        return changed;
    });
}

bool clearInstallmentMissed(Db& db, std::int64_t contractId, std::int64_t number) {
    const bool changed =
        updateMonth(db, {{QStringLiteral("missed"), toSqlValue(false)}}, contractId, number) > 0;
    if (changed) clearContractSync(db, contractId);
    return changed;
}

bool setInstallmentNote(Db& db, std::int64_t contractId, const QString& text, std::int64_t number) {
    return db.transaction([&] {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            // Blank text removes the note: it is stored as NULL, which the "note IS NULL" and
            // "note IS NOT NULL" filters rely on, not as an empty string.
            return updateMonth(db,
                               {{QStringLiteral("note"), SqlValue{}},
                                {QStringLiteral("note_done"), toSqlValue(false)}},
                               contractId, number) > 0;
        }
        // Closes the contract's open notes before the new one is written. In the reverse order
        // this update would mark the new note done as well.
        db.update(schema::installmentRows(), {{QStringLiteral("note_done"), toSqlValue(true)}},
                  QStringLiteral("contract_id = ? AND note IS NOT NULL AND note_done = 0"),
                  {contractId});
        return updateMonth(db,
                           {{QStringLiteral("note"), SqlValue(t)},
                            {QStringLiteral("note_done"), toSqlValue(false)}},
                           contractId, number) > 0;
    });
}

bool setInstallmentPromise(Db& db, std::int64_t contractId, std::int64_t number,
                           const OptDateTime& date) {
    return db.transaction([&] {
        OptDateTime d;
        if (date) {
            d = dateOnly(*date);
            // A new date moves the promise to this month, so the other months lose theirs. Without
            // a date this is skipped and just this month is cleared below.
            db.update(schema::installmentRows(), {{QStringLiteral("promised_at"), SqlValue{}}},
                      QStringLiteral("contract_id = ? AND number <> ? AND promised_at IS NOT NULL"),
                      {contractId, number});
        }
        return updateMonth(db, {{QStringLiteral("promised_at"), toSqlValue(d)}}, contractId,
                           number) > 0;
    });
}

std::optional<QString> writeOffInstallment(Db& db, const QString& userName, std::int64_t contractId,
                                           const OptText& note, std::int64_t number,
                                           const QDateTime& now) {
    return db.transaction([&]() -> std::optional<QString> {
        if (!contractById(db, contractId)) return QStringLiteral("العقد مش موجود");
        const std::vector<InstallmentRow> stored = installmentsOfContract(db, contractId);
        const InstallmentRow* month = nullptr;
        for (const auto& r : stored)
            if (r.number == number) month = &r;
        if (!month) return QStringLiteral("القسط مش موجود");
        const ScheduleRow row = scheduleRowFromInstallmentRow(*month);
        if (!isRowOpen(row)) return QStringLiteral("القسط ده مقفول خلاص");
        const std::int64_t w = installmentRemaining(row);
        if (w < 1) return QStringLiteral("مفيش باقي على القسط ده");

        // Taken before the update so that the snapshot holds the month as it was.
        const QString snapshot = buildContractSnapshot(db, contractId);
        // The due drops to what was paid and the rest moves to written_off: 1000 due with 400 paid
        // becomes 400 due and 600 written off.
        db.update(schema::installmentRows(),
                  {{QStringLiteral("amount_due"), SqlValue(month->amountPaid)},
                   {QStringLiteral("settled"), toSqlValue(true)},
                   {QStringLiteral("missed"), toSqlValue(false)},
                   {QStringLiteral("written_off"), SqlValue(w)},
                   {QStringLiteral("written_off_at"), toSqlValue(now)}},
                  QStringLiteral("id = ?"), {month->id});
        const QString t = note ? note->trimmed() : QString();
        if (!t.isEmpty()) setInstallmentNote(db, contractId, t, number);
        bool anyOpen = false;
        // Read again, since stored still shows this month as open.
        for (const auto& r : installmentsOfContract(db, contractId))
            if (isRowOpen(scheduleRowFromInstallmentRow(r))) anyOpen = true;
        if (!anyOpen) {
            // Only an active contract becomes completed; another status is left alone.
            db.update(schema::contracts(),
                      {{QStringLiteral("status"), toSqlValue(ContractStatusKind::completed)}},
                      QStringLiteral("id = ? AND status = ?"),
                      {contractId, toSqlValue(ContractStatusKind::active)});
        }
        clearContractSync(db, contractId);
        writeAuditEntry(db, QStringLiteral("write_off"),
                        QStringLiteral("شطب قسط ") + QString::number(number) +
                            QStringLiteral(" كخسارة ") + wholePounds(w, true),
                        userName, {.contractId = contractId, .snapshot = snapshot});
        return std::nullopt;
    });
}

QFuture<std::optional<QString>> writeOffInstallment(AppDatabase& database, const QString& userName,
                                                    std::int64_t contractId, const OptText& note,
                                                    std::int64_t number, const QDateTime& now) {
    return database.run(
        [=](Db& db) { return writeOffInstallment(db, userName, contractId, note, number, now); });
}

QString settlementPaymentEditRefusal() {
    return QStringLiteral(
        "دي دفعة سداد معجّل — مبتتعدّلش من هنا، اتراجع عن التسوية من سجل العمليات.");
}

std::optional<QString> editLastPayment(Db& db, std::int64_t amount, const QString& userName,
                                       const OptText& note, PaymentMethod method,
                                       const QDateTime& paidAt, std::int64_t paymentId) {
    return db.transaction([&]() -> std::optional<QString> {
        if (amount < 1) return QStringLiteral("المبلغ لازم يكون أكبر من صفر.");
        const auto found =
            db.queryOne(QStringLiteral("SELECT * FROM payments WHERE id = ?"), {paymentId});
        if (!found) return QStringLiteral("الدفعة مش موجودة");
        const Payment payment = readPaymentRow(*found);
        if (payment.kind != PaymentKind::installment)
            return QStringLiteral("ده مش قسط — المقدم والغرامة مبيتعدّلوش من هنا.");
        // The newest audit entry naming this payment decides: "settle" marks an early settlement,
        // and the refusal points the user to the operations log to undo it there.
        const auto entryAction = db.queryOne(
            QStringLiteral("SELECT action FROM audit_log WHERE payment_id = ? ORDER BY id DESC "
                           "LIMIT 1"),
            {paymentId});
        if (entryAction && entryAction->at(0) == SqlValue(QStringLiteral("settle")))
            return settlementPaymentEditRefusal();

        const std::int64_t c = payment.contractId;
        const std::vector<InstallmentRow> stored = installmentsOfContract(db, c);
        std::int64_t open = 0;
        for (const auto& r : stored)
            open = safemath::add(open, installmentRemaining(scheduleRowFromInstallmentRow(r)));
        // Undoing gives the old amount back to the schedule, so the limit is that amount plus what
        // is open: 300 paid with 700 open allows up to 1000.
        const std::int64_t most = safemath::add(payment.amount, open);
        if (most < amount)
            return QStringLiteral("المبلغ أكبر من اللي على العقد — الأقصى ") +
                   wholePounds(most, true) + QStringLiteral(".");

        // The edit is an undo followed by a new posting, not a change to the payment row. A
        // refusal from the undo is passed on before anything is posted.
        if (auto refusal = undoPayment(db, paymentId, userName)) return refusal;
        postInstallmentPayment(
            db, amount, userName, c, method, paidAt,
            {.installmentNumber = payment.installmentNumber, .note = payment.note});
        // Puts back the notes and promise dates read before the undo, whatever the undo and the
        // posting did to them. This has to come before the new note is set, or it would overwrite
        // it.
        for (const auto& r : stored) {
            updateMonth(db,
                        {{QStringLiteral("note"), toSqlValue(r.note)},
                         {QStringLiteral("note_done"), toSqlValue(r.noteDone)},
                         {QStringLiteral("promised_at"), toSqlValue(r.promisedAt)}},
                        c, r.number);
        }
        // No note leaves the old one in place, while a blank one erases it through
        // setInstallmentNote. A payment not tied to a month has nowhere to put it.
        if (note && payment.installmentNumber)
            setInstallmentNote(db, c, *note, *payment.installmentNumber);
        return std::nullopt;
    });
}

QFuture<std::optional<QString>> editLastPayment(AppDatabase& database, std::int64_t amount,
                                                const QString& userName, const OptText& note,
                                                PaymentMethod method, const QDateTime& paidAt,
                                                std::int64_t paymentId) {
    return database.run([=](Db& db) {
        return editLastPayment(db, amount, userName, note, method, paidAt, paymentId);
    });
}
