#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Db.h"
#include "data/Enums.h"
#include "engine/Allocation.h"
#include "engine/LateFees.h"

class AppDatabase;

// Optional parts of a posting.
struct PostPaymentOptions {
    std::optional<std::int64_t> installmentNumber = std::nullopt;  // aim at this month
    OptText rowNote = std::nullopt;  // written onto the month the payment goes to
    OptText note = std::nullopt;     // stored on the payment row
};

// Posts an installment payment in one (nested) transaction: allocates the amount over the stored
// schedule; when something is applied takes the contract snapshot, inserts the payment of the
// applied amount and logs "payment"; writes the schedule back with the row note; an active
// contract whose months are all closed becomes completed. Answers the allocation (its leftover
// is what no month could take).
PaymentAllocation postInstallmentPayment(Db& db, std::int64_t amount, const QString& userName,
                                         std::int64_t contractId, PaymentMethod method,
                                         const QDateTime& paidAt,
                                         const PostPaymentOptions& options = {});

// Records a late fee taken: one payment of kind lateFee and the fee of each item added to its
// month's late_fee_paid. Nothing when the fee is 0 or less.
void addLateFeePaid(Db& db, std::int64_t lateFee, std::int64_t contractId,
                    const std::vector<LateFeeItem>& items, PaymentMethod method,
                    const QDateTime& paidAt);

// What the collect sheet confirms, in one transaction: the installment posting, then the late
// fee when above 0.
PaymentAllocation collectPayment(Db& db, std::int64_t amount, const QString& userName,
                                 std::int64_t contractId, const std::vector<LateFeeItem>& items,
                                 const OptText& rowNote, std::int64_t lateFee, PaymentMethod method,
                                 const QDateTime& paidAt);
QFuture<PaymentAllocation> collectPayment(AppDatabase& database, std::int64_t amount,
                                          const QString& userName, std::int64_t contractId,
                                          const std::vector<LateFeeItem>& items,
                                          const OptText& rowNote, std::int64_t lateFee,
                                          PaymentMethod method, const QDateTime& paidAt);

// One month paid before the contract was entered, with the day it was paid.
struct PastInstallment {
    std::int64_t number = 0;
    QDateTime paidAt;
};

// The note of the payments that recordPastInstallments writes.
QString pastInstallmentNote();

// Records months paid before the contract was entered, in one transaction: by month number
// ascending, each month of the shown schedule that still asks something gets its own payment of
// what it asks (and its own "payment" entry).
void recordPastInstallments(Db& db, const Schedule& schedule,
                            const std::vector<PastInstallment>& months, PaymentMethod method,
                            const QString& userName, std::int64_t contractId);
QFuture<void> recordPastInstallments(AppDatabase& database, const Schedule& schedule,
                                     const std::vector<PastInstallment>& months,
                                     PaymentMethod method, const QString& userName,
                                     std::int64_t contractId);
