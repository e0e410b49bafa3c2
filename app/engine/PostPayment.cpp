/*
 * Posts payments to a contract: the payment record, the audit entry, the changed months and the
 * contract's status. postInstallmentPayment does the installment part, addLateFeePaid the late
 * fee, and collectPayment joins both; recordPastInstallments posts old months one by one. Each
 * writes inside db.transaction, so transactions nest when one calls another. The QFuture forms
 * hand the same work to AppDatabase::run.
 */
#include "engine/PostPayment.h"

#include <algorithm>

#include "data/AppDatabase.h"
#include "data/Companions.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/ContractSnapshot.h"
#include "engine/PaymentNotes.h"
#include "engine/RowChanges.h"
#include "engine/SafeMath.h"
#include "shell/MoneyText.h"

namespace {

Schedule scheduleOf(const std::vector<InstallmentRow>& stored) {
    Schedule out;
    out.reserve(stored.size());
    for (const auto& r : stored) out.push_back(scheduleRowFromInstallmentRow(r));
    return out;
}

// True for an empty schedule as well, so the caller checks for that separately.
bool allClosed(const Schedule& rows) {
    return std::none_of(rows.begin(), rows.end(), isRowOpen);
}

// An active contract becomes completed; any other status stays.
void completeIfActive(Db& db, std::int64_t contractId) {
    // The status test sits in the WHERE clause, so a contract in another status simply matches no
    // row.
    db.update(schema::contracts(),
              {{QStringLiteral("status"), toSqlValue(ContractStatusKind::completed)}},
              QStringLiteral("id = ? AND status = ?"),
              {contractId, toSqlValue(ContractStatusKind::active)});
}

}  // namespace

PaymentAllocation postInstallmentPayment(Db& db, std::int64_t amount, const QString& userName,
                                         std::int64_t contractId, PaymentMethod method,
                                         const QDateTime& paidAt,
                                         const PostPaymentOptions& options) {
    // Reading, allocating and writing share one transaction, so the rows written are based on the
    // months just read.
    return db.transaction([&] {
        // The snapshot is read before any write, so the audit entry holds the contract as it stood
        // before the payment.
        const MonthsAndSnapshot read = monthsWithSnapshot(db, contractId);
        const std::vector<InstallmentRow>& stored = read.months;
        PaymentAllocation allocation =
            allocatePayment(amount, scheduleOf(stored), paidAt, options.installmentNumber);
        const std::int64_t applied = safemath::sub(amount, allocation.leftover);
        // Only the part that fits is recorded, and the months are allocated afresh from the stored
        // rows with exactly that part. Paying 50,000 where 30,000 fits leaves 20,000: applied is
        // 30,000, the second run allocates 30,000, and the first run's leftover is put back for
        // the caller.
        if (allocation.leftover > 0 && applied > 0) {
            const std::int64_t leftover = allocation.leftover;
            allocation =
                allocatePayment(applied, scheduleOf(stored), paidAt, options.installmentNumber);
            allocation.leftover = leftover;
        }
        // With nothing applied or no target month, no payment or audit entry is written, though
        // the steps below still run.
        if (applied > 0 && allocation.targetNumber) {
            PaymentsCompanion p;
            p.contractId = contractId;
            p.amount = applied;
            p.paidAt = paidAt;
            p.kind = PaymentKind::installment;
            p.method = method;
            // options.note stays with the payment record, while options.rowNote goes on the month
            // further down.
            p.note = options.note;
            p.installmentNumber = OptInt(*allocation.targetNumber);
            const std::int64_t paymentId = db.insert(schema::payments(), columnValues(p));
            writeAuditEntry(
                db, QStringLiteral("payment"),
                QStringLiteral("استلم ") + wholePounds(applied, true) + QStringLiteral(" — قسط ") +
                    QString::number(*allocation.targetNumber),
                userName,
                {.contractId = contractId, .paymentId = paymentId, .snapshot = read.snapshot});
        }
        const Schedule newRows =
            applyPaymentNote(allocation.rows, allocation.targetNumber, options.rowNote);
        writeRowChanges(db, contractId, stored, newRows);
        if (!newRows.empty() && allClosed(newRows)) completeIfActive(db, contractId);
        return allocation;
    });
}

// lateFee becomes one payment record, while items spread fees over the months; each item's fee is
// added as given, without comparing their sum to lateFee.
void addLateFeePaid(Db& db, std::int64_t lateFee, std::int64_t contractId,
                    const std::vector<LateFeeItem>& items, PaymentMethod method,
                    const QDateTime& paidAt) {
    if (lateFee <= 0) return;
    db.transaction([&] {
        PaymentsCompanion p;
        p.contractId = contractId;
        p.amount = lateFee;
        p.paidAt = paidAt;
        p.kind = PaymentKind::lateFee;
        p.method = method;
        db.insert(schema::payments(), columnValues(p));
        for (const LateFeeItem& item : items) {
            if (item.fee <= 0) continue;
            // The sum is made in SQL from the stored value, so earlier late fees on the month are
            // kept: 500 stored plus a fee of 300 gives 800.
            db.execute(QStringLiteral("UPDATE installment_rows SET late_fee_paid = late_fee_paid + "
                                      "? WHERE contract_id = ? AND number = ?"),
                       {item.fee, contractId, item.number});
        }
        // execute is given only SQL text, so the table change is announced by hand, once for all
        // items.
        db.notifyTableUpdates({{QStringLiteral("installment_rows"), UpdateKind::update}});
    });
}

PaymentAllocation collectPayment(Db& db, std::int64_t amount, const QString& userName,
                                 std::int64_t contractId, const std::vector<LateFeeItem>& items,
                                 const OptText& rowNote, std::int64_t lateFee, PaymentMethod method,
                                 const QDateTime& paidAt) {
    // The outer transaction keeps the installment and its late fee together: a failure in the
    // second also undoes the first.
    return db.transaction([&] {
        PaymentAllocation allocation = postInstallmentPayment(db, amount, userName, contractId,
                                                              method, paidAt, {.rowNote = rowNote});
        if (lateFee > 0) addLateFeePaid(db, lateFee, contractId, items, method, paidAt);
        return allocation;
    });
}

QFuture<PaymentAllocation> collectPayment(AppDatabase& database, std::int64_t amount,
                                          const QString& userName, std::int64_t contractId,
                                          const std::vector<LateFeeItem>& items,
                                          const OptText& rowNote, std::int64_t lateFee,
                                          PaymentMethod method, const QDateTime& paidAt) {
    // Captures by value, since the caller's references may be gone by the time the work runs.
    return database.run([=](Db& db) {
        return collectPayment(db, amount, userName, contractId, items, rowNote, lateFee, method,
                              paidAt);
    });
}

QString pastInstallmentNote() {
    return QStringLiteral("قسط قديم اتسجّل مع إدخال العقد");
}

void recordPastInstallments(Db& db, const Schedule& schedule,
                            const std::vector<PastInstallment>& months, PaymentMethod method,
                            const QString& userName, std::int64_t contractId) {
    std::vector<PastInstallment> sorted = months;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    db.transaction([&] {
        for (const PastInstallment& m : sorted) {
            const auto it =
                std::find_if(schedule.begin(), schedule.end(),
                             [&](const ScheduleRow& r) { return r.number == m.number; });
            if (it == schedule.end()) continue;
            // Only the unpaid rest is posted: with 10,000 due and 4,000 paid that is 6,000, and a
            // settled month is skipped. The figures come from the schedule passed in, not from the
            // database.
            const std::int64_t due = safemath::sub(it->amountDue, it->amountPaid);
            if (due <= 0) continue;
            // Names the month explicitly and uses its own paidAt. Closing the last open month this
            // way also completes an active contract.
            postInstallmentPayment(db, due, userName, contractId, method, m.paidAt,
                                   {.installmentNumber = m.number, .note = pastInstallmentNote()});
        }
    });
}

QFuture<void> recordPastInstallments(AppDatabase& database, const Schedule& schedule,
                                     const std::vector<PastInstallment>& months,
                                     PaymentMethod method, const QString& userName,
                                     std::int64_t contractId) {
    return database.run([=](Db& db) {
        recordPastInstallments(db, schedule, months, method, userName, contractId);
    });
}
