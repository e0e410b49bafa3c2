#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Db.h"
#include "data/Enums.h"
#include "data/Rows.h"

class AppDatabase;

// Work on single months of a schedule. The boolean operations answer whether their main update
// changed a row; the text ones answer none on success or a refusal sentence, and a refusal
// writes nothing.

// Marks the month missed (unless settled); a note that trims to something goes on the month as
// setInstallmentNote does, otherwise a month without any note gets the done note "مدفعش". The
// contract's sync is cleared in every case.
bool markInstallmentMissed(Db& db, std::int64_t contractId, const OptText& note,
                           std::int64_t number);
// Takes the mark back; clears the contract's sync only when a row changed. Runs as plain
// statements in the caller's transaction, if any.
bool clearInstallmentMissed(Db& db, std::int64_t contractId, std::int64_t number);
// A note that trims to nothing clears the month's note; any other marks every pending note of
// the contract done and becomes the month's pending note.
bool setInstallmentNote(Db& db, std::int64_t contractId, const QString& text, std::int64_t number);
// With a date (its calendar day is stored) the month holds the contract's one promise; none
// clears only this month's promise.
bool setInstallmentPromise(Db& db, std::int64_t contractId, std::int64_t number,
                           const OptDateTime& date);

// Writes the open month off as a loss at now (logged "write_off" with a contract snapshot); an
// active contract left without open months becomes completed.
std::optional<QString> writeOffInstallment(Db& db, const QString& userName, std::int64_t contractId,
                                           const OptText& note, std::int64_t number,
                                           const QDateTime& now);
QFuture<std::optional<QString>> writeOffInstallment(AppDatabase& database, const QString& userName,
                                                    std::int64_t contractId, const OptText& note,
                                                    std::int64_t number, const QDateTime& now);

// The refusal of editLastPayment for the payment of an early settlement.
QString settlementPaymentEditRefusal();

// Corrects the last installment payment: undoes it and posts the new amount on its month, keeping
// every month's note and promise; a given note goes on that month afterwards.
std::optional<QString> editLastPayment(Db& db, std::int64_t amount, const QString& userName,
                                       const OptText& note, PaymentMethod method,
                                       const QDateTime& paidAt, std::int64_t paymentId);
QFuture<std::optional<QString>> editLastPayment(AppDatabase& database, std::int64_t amount,
                                                const QString& userName, const OptText& note,
                                                PaymentMethod method, const QDateTime& paidAt,
                                                std::int64_t paymentId);
