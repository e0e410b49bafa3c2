/*
 * Closes an active contract in one of two ways, by settlement or by repossession. Both work inside
 * one transaction and in the same order: check and refuse, take a snapshot, close the open months
 * in a batch, update the contract row, write the audit entry. Refusals come before the first
 * write, so a returned sentence means that nothing was changed. Closing a month lowers its
 * amount_due to what it received, which is why the unpaid remainder is worked out from the rows as
 * first read.
 */
#include "engine/Settlement.h"

#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/ContractSnapshot.h"
#include "engine/SafeMath.h"
#include "engine/ScheduleRow.h"
#include "shell/MoneyText.h"

namespace {

const QString kNotActive = QStringLiteral("العقد ده مش شغال أصلًا");

// Settled and fully paid months add 0, so the whole stored list can be passed in. A sum above 0
// proves that at least one month is open, which settleContractEarly relies on for firstOpen.
std::int64_t remainingOf(const std::vector<InstallmentRow>& rows) {
    std::int64_t sum = 0;
    for (const auto& r : rows)
        sum = safemath::add(sum, installmentRemaining(scheduleRowFromInstallmentRow(r)));
    return sum;
}

bool isOpen(const InstallmentRow& r) {
    return isRowOpen(scheduleRowFromInstallmentRow(r));
}

// The batch is empty when a contract without open months is repossessed; returning early then also
// skips the table notification.
void runBatch(Db& db, const std::vector<BatchStatement>& batch) {
    if (batch.empty()) return;
    db.batch(batch);
    db.notifyTableUpdates({{QStringLiteral("installment_rows"), UpdateKind::update}});
}

}  // namespace

std::optional<QString> settleContractEarly(Db& db, const QString& userName, std::int64_t contractId,
                                           const QDateTime& at, std::int64_t amount) {
    return db.transaction([&]() -> std::optional<QString> {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract) return QStringLiteral("العقد مش موجود");
        if (contract->status != ContractStatusKind::active) return kNotActive;
        const std::vector<InstallmentRow> stored = installmentsOfContract(db, contractId);
        const std::int64_t remaining = remainingOf(stored);
        if (remaining < 1) return QStringLiteral("مفيش باقي على العقد ده");
        // 0 is accepted: the whole remainder is then given up as discount and no payment is
        // inserted.
        if (amount < 0 || amount > remaining)
            return QStringLiteral("المبلغ لازم يكون من صفر لحد الباقي (") +
                   wholePounds(remaining, true) + QStringLiteral(")");

        // Has to come before the batch. undoContractChange restores from this snapshot, and one
        // taken later would show the months already closed.
        const QString snapshot = buildContractSnapshot(db, contractId);
        std::int64_t left = amount;
        std::optional<std::int64_t> firstOpen;
        std::vector<BatchStatement> batch;
        // Fills the open months in stored order until the amount runs out. Take three open months
        // of 500, the first with 200 already paid, so 1300 remains. An amount of 600 is taken as
        // 300, 300 and 0; the months close at 500, 300 and 0, and 700 becomes the discount.
        for (const auto& r : stored) {
            if (!isOpen(r)) continue;
            if (!firstOpen) firstOpen = r.number;
            // isOpen has established that paid is below due, so the month has room and take is 0
            // only once left is used up.
            const std::int64_t take = std::min(left, safemath::sub(r.amountDue, r.amountPaid));
            left -= take;
            const std::int64_t paid = safemath::add(r.amountPaid, take);
            if (take > 0) {
                batch.push_back({QStringLiteral("UPDATE installment_rows SET amount_due = ?, "
                                                "amount_paid = ?, settled = 1, paid_at = ? WHERE "
                                                "id = ?"),
                                 {paid, paid, toSqlValue(at), r.id}});
            } else {
                // No new money reaches this month: it closes at what it had received before, and
                // its paid_at stays as it was.
                batch.push_back({QStringLiteral("UPDATE installment_rows SET amount_due = ?, "
                                                "amount_paid = ?, settled = 1 WHERE id = ?"),
                                 {paid, paid, r.id}});
            }
        }
        runBatch(db, batch);
        // Plain subtraction is enough, because amount was checked to lie between 0 and remaining.
        const std::int64_t discount = remaining - amount;
        OptInt paymentId;
        // For an amount of 0 paymentId stays empty, and undoAuditEntry then takes the entry back
        // through undoContractChange instead of undoPayment.
        if (amount >= 1) {
            PaymentsCompanion p;
            p.contractId = contractId;
            p.amount = amount;
            p.paidAt = at;
            p.kind = PaymentKind::installment;
            p.method = PaymentMethod::cash;
            p.note = OptText(discount < 1 ? QStringLiteral("سداد معجّل")
                                          : QStringLiteral("سداد معجّل — خصم ") +
                                                wholePounds(discount, true));
            // One payment may cover several months but carries the number of the first. firstOpen
            // is set by now, since a remainder of at least 1 needs an open month.
            p.installmentNumber = OptInt(firstOpen);
            paymentId = db.insert(schema::payments(), columnValues(p));
        }
        db.update(
            schema::contracts(),
            {{QStringLiteral("status"), toSqlValue(ContractStatusKind::completed)},
             {QStringLiteral("closed_at"), toSqlValue(at)},
             {QStringLiteral("closure_kind"), toSqlValue(ContractClosureKind::earlySettlement)},
             {QStringLiteral("write_off"), SqlValue(discount)},
             {QStringLiteral("synced_at"), SqlValue{}}},
            QStringLiteral("id = ?"), {contractId});
        // Comes after the payment insert because the entry carries the new payment's id.
        writeAuditEntry(db, QStringLiteral("settle"),
                        QStringLiteral("سداد معجّل: دفع ") + wholePounds(amount, true) +
                            QStringLiteral(" وخصم ") + wholePounds(discount, true),
                        userName,
                        {.contractId = contractId, .paymentId = paymentId, .snapshot = snapshot});
        return std::nullopt;
    });
}

QFuture<std::optional<QString>> settleContractEarly(AppDatabase& database, const QString& userName,
                                                    std::int64_t contractId, const QDateTime& at,
                                                    std::int64_t amount) {
    // The arguments are captured by value, so the task does not depend on the caller's objects
    // still existing when it runs.
    return database.run(
        [=](Db& db) { return settleContractEarly(db, userName, contractId, at, amount); });
}

std::optional<QString> repossessContract(Db& db, const QString& userName, std::int64_t contractId,
                                         const OptText& note, const QDateTime& at) {
    return db.transaction([&]() -> std::optional<QString> {
        const std::optional<Contract> contract = contractById(db, contractId);
        if (!contract) return QStringLiteral("العقد مش موجود");
        if (contract->status != ContractStatusKind::active) return kNotActive;
        const std::vector<InstallmentRow> stored = installmentsOfContract(db, contractId);
        // Taken from the rows as read before the batch; once the months are closed the same sum
        // would be 0. Unlike a settlement, a remainder of 0 is not refused, and write_off is then
        // 0.
        const std::int64_t written = remainingOf(stored);

        const QString snapshot = buildContractSnapshot(db, contractId);
        std::vector<BatchStatement> batch;
        // A month with 500 due and 200 paid becomes 200 due and settled, and its missing 300 is
        // part of written. No money comes in, so amount_paid and paid_at are not set.
        for (const auto& r : stored)
            if (isOpen(r))
                batch.push_back({QStringLiteral("UPDATE installment_rows SET amount_due = ?, "
                                                "settled = 1 WHERE id = ?"),
                                 {r.amountPaid, r.id}});
        runBatch(db, batch);

        const bool hasNote = note && !note->isEmpty();
        const QDate d = at.date();
        // stripRepossessionNote recognises this line by its opening words, so the wording must
        // change in both places together. Month and day are not padded, as in 2024/3/5.
        QString line = QStringLiteral("اتسحب الجهاز يوم ") + QString::number(d.year()) +
                       QLatin1Char('/') + QString::number(d.month()) + QLatin1Char('/') +
                       QString::number(d.day());
        if (hasNote) line += QStringLiteral(" — ") + *note;
        // The new line goes below the earlier notes, after a line break, because the undo looks
        // for its words at the start of a line.
        const QString notes = contract->notes && !contract->notes->isEmpty()
                                  ? *contract->notes + QLatin1Char('\n') + line
                                  : line;
        db.update(schema::contracts(),
                  {{QStringLiteral("status"), toSqlValue(ContractStatusKind::defaulted)},
                   {QStringLiteral("closed_at"), toSqlValue(at)},
                   {QStringLiteral("closure_kind"), toSqlValue(ContractClosureKind::repossession)},
                   {QStringLiteral("write_off"), SqlValue(written)},
                   {QStringLiteral("notes"), SqlValue(notes)},
                   {QStringLiteral("synced_at"), SqlValue{}}},
                  QStringLiteral("id = ?"), {contractId});
        QString details = QStringLiteral("سحب الجهاز وشطب ") + wholePounds(written, true);
        if (hasNote) details += QStringLiteral(" — ") + *note;
        writeAuditEntry(db, QStringLiteral("repossess"), details, userName,
                        {.contractId = contractId, .snapshot = snapshot});
        return std::nullopt;
    });
}

QFuture<std::optional<QString>> repossessContract(AppDatabase& database, const QString& userName,
                                                  std::int64_t contractId, const OptText& note,
                                                  const QDateTime& at) {
    return database.run(
        [=](Db& db) { return repossessContract(db, userName, contractId, note, at); });
}
