/*
 * Wraps the engine's operations on a contract's months in single transactions and prepares the
 * input of the month's editor. installmentActionsInput decides which payment may be corrected and
 * up to what amount; saveInstallmentEdit later applies the chosen changes. Inside a transaction a
 * refusal is thrown, so that the steps already done are undone. The overloads taking AppDatabase
 * run the same code through its run and answer with a future.
 */
#include "sales/MonthWrites.h"

#include "data/AppDatabase.h"
#include "data/QueryHelpers.h"
#include "engine/MonthActions.h"
#include "engine/PostPayment.h"
#include "engine/RescheduleOps.h"
#include "engine/ScheduleRow.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

// A refusal that ends the editor's save; thrown inside its transaction so that every step
// before it is rolled back.
struct InstallmentEditRefused {
    QString text;
};

}  // namespace

Schedule rescheduleStoredContract(Db& db, const QString& userName, std::int64_t contractId,
                                  std::int64_t months, const QDateTime& now) {
    return db.transaction([&]() -> Schedule {
        // Checked apart from the empty schedule below so that a missing contract gets its own
        // message, and inside the transaction so that the check and the write belong together.
        if (!contractById(db, contractId))
            throw NothingToRescheduleError(QStringLiteral("العقد مش موجود"));
        Schedule next = rescheduleRemaining(db, userName, contractId, months, now);
        if (next.empty())
            throw NothingToRescheduleError(QStringLiteral("مفيش باقي يتجدول على العقد ده"));
        return next;
    });
}

QFuture<Schedule> rescheduleStoredContract(AppDatabase& database, const QString& userName,
                                           std::int64_t contractId, std::int64_t months,
                                           const QDateTime& now) {
    // Captures by copy, because the caller's references may be gone when the work runs.
    return database.run(
        [=](Db& db) { return rescheduleStoredContract(db, userName, contractId, months, now); });
}

InstallmentEditOutcome saveInstallmentEdit(Db& db, const InstallmentEdit& edit,
                                           const QString& userName, const QDateTime& now) {
    InstallmentEditOutcome out;
    const QString month = QString::number(edit.number);
    // A correction takes precedence: with correctedPaymentId set, amount is the corrected value
    // and no new payment is posted. An amount of 0 without it means that nothing is paid.
    const bool paidNow = !edit.correctedPaymentId && edit.amount >= 1;
    try {
        db.transaction([&] {
            // Set once a step has been handed the note, so that no later step is given it again.
            bool noteTaken = false;
            // Keeps two cases apart: no value when the note didn't change, and an empty text when
            // it is to be cleared.
            const OptText note = edit.note ? OptText(*edit.note) : OptText();
            if (edit.correctedPaymentId) {
                // The engine answers a refusal as a value, which alone would let the transaction
                // commit; throwing it ends the save.
                if (auto refusal = editLastPayment(db, edit.amount, userName, note, edit.method,
                                                   edit.paidAt, *edit.correctedPaymentId))
                    throw InstallmentEditRefused{*refusal};
                out.message = QStringLiteral("القسط اتعدّل والجدول اتحسب من أول وتاني");
                out.moneyMoved = true;
                noteTaken = true;
            } else if (paidNow) {
                postInstallmentPayment(db, edit.amount, userName, edit.contractId, edit.method,
                                       edit.paidAt,
                                       {.installmentNumber = edit.number, .rowNote = note});
                out.message = QStringLiteral("اتسجّل ") + formatMoney(edit.amount) +
                              QStringLiteral(" على قسط ") + month;
                out.moneyMoved = true;
                noteTaken = true;
            } else if (edit.note) {
                // Only the message is chosen here. The note itself is written by the mode step or
                // by setInstallmentNote further down, and a mode step may replace this message.
                out.message = edit.note->isEmpty()
                                  ? QStringLiteral("الملاحظة اتمسحت")
                                  : QStringLiteral("الملاحظة اتحفظت — هتلاقيها فوق شاشة الاستلام");
            }
            if (edit.mode) {
                const OptText modeNote = noteTaken ? OptText() : note;
                switch (*edit.mode) {
                    case OpenChoice::writeOff: {
                        const std::optional<QString> refusal = writeOffInstallment(
                            db, userName, edit.contractId, modeNote, edit.number, now);
                        // After a correction paidNow is false, so a refused write-off undoes the
                        // correction too. After a payment now, the refusal is ignored and the
                        // payment's message stays.
                        if (refusal && !paidNow) throw InstallmentEditRefused{*refusal};
                        if (!refusal)
                            out.message = QStringLiteral("الباقي من قسط ") + month +
                                          QStringLiteral(" اتقفل كخسارة");
                        // Right even when the write-off was refused: that point is reached only
                        // after a payment now, which had already taken the note.
                        noteTaken = true;
                        break;
                    }
                    case OpenChoice::pending:
                        markInstallmentMissed(db, edit.contractId, modeNote, edit.number);
                        // A payment's message is kept over the mode's, but a correction's message
                        // is replaced, since paidNow is false then.
                        if (!paidNow)
                            out.message = QStringLiteral("قسط ") + month +
                                          QStringLiteral(" اتعلّم «مدفعش وفي انتظار الدفع»");
                        noteTaken = true;
                        break;
                    case OpenChoice::regular:
                        // Takes no note, so noteTaken stays as it was and a changed note is still
                        // written below.
                        clearInstallmentMissed(db, edit.contractId, edit.number);
                        if (!paidNow)
                            out.message = QStringLiteral("قسط ") + month +
                                          QStringLiteral(" رجع للتحصيل العادي");
                        break;
                }
            }
            if (edit.note && !noteTaken)
                setInstallmentNote(db, edit.contractId, *edit.note, edit.number);
            if (edit.promise) {
                // The outer optional says whether the promise changed, the inner one whether there
                // is a date. Its message appears only when no earlier step left one.
                setInstallmentPromise(db, edit.contractId, edit.number, *edit.promise);
                if (out.message.isEmpty())
                    out.message = *edit.promise ? QStringLiteral("اتسجّل: وعد يجيب ") +
                                                      formatDateArabic(**edit.promise)
                                                : QStringLiteral("الوعد اتشال");
            }
        });
    } catch (const InstallmentEditRefused& refused) {
        // Starts from a fresh outcome because out may already be filled by steps now rolled back:
        // a correction followed by a refused write-off leaves moneyMoved true and a success
        // message in it.
        InstallmentEditOutcome refusedOutcome;
        refusedOutcome.refusal = refused.text;
        return refusedOutcome;
    }
    return out;
}

QFuture<InstallmentEditOutcome> saveInstallmentEdit(AppDatabase& database,
                                                    const InstallmentEdit& edit,
                                                    const QString& userName, const QDateTime& now) {
    return database.run([=](Db& db) { return saveInstallmentEdit(db, edit, userName, now); });
}

// One pass finds both the contract's newest installment payment and the newest on this month.
// Newest means the highest id, not the latest date. Payments of other kinds are skipped, so they
// don't stop a correction.
InstallmentActionsInput installmentActionsInput(bool mayCollect, bool mayEditContracts,
                                                const ContractBundle& bundle,
                                                const ScheduleRow& row) {
    InstallmentActionsInput in;
    in.contractId = bundle.contract.id;
    in.row = row;
    in.canRecordPayments = mayCollect;
    in.canEditContracts = mayEditContracts;
    const Payment* newest = nullptr;
    const Payment* newestOfMonth = nullptr;
    for (const Payment& p : bundle.payments) {
        if (p.kind != PaymentKind::installment) continue;
        if (!newest || p.id > newest->id) newest = &p;
        if (p.installmentNumber && *p.installmentNumber == row.number &&
            (!newestOfMonth || p.id > newestOfMonth->id))
            newestOfMonth = &p;
    }
    // Both pointers point into bundle.payments, so equality means the same payment. If this
    // month's newest has id 40 and another month's has id 41, nothing is editable here.
    if (mayEditContracts && newestOfMonth && newestOfMonth == newest)
        in.editablePayment = *newestOfMonth;
    // A correction replaces the old amount, so that amount becomes available again: with 50000
    // remaining and an editable payment of 20000, up to 70000 may be entered.
    in.maxAmount = bundle.stats.remaining + (in.editablePayment ? in.editablePayment->amount : 0);
    // For a user who could correct payments but finds a month that is no longer open and has no
    // correctable payment.
    in.showLastPaymentOnlyHint = mayEditContracts && !isRowOpen(row) && !in.editablePayment;
    return in;
}
