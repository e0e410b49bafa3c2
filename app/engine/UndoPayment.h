#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "data/Db.h"
#include "data/RowJson.h"

class AppDatabase;

// Takes one recorded payment back out of its contract in one (nested) transaction: a late fee
// lowers the months' late fees it paid; an installment payment (or a paid early settlement)
// puts the contract and its schedule back to the snapshot of its log entry. Answers none when
// done, else the refusal sentence (nothing written). With withItsLateFee (the undo of the
// payment's log entry), the late fee collected in the same write goes with the installment
// payment, since it has no log entry of its own; otherwise a later fee refuses the undo.
std::optional<QString> undoPayment(Db& db, std::int64_t paymentId, const QString& userName,
                                   bool withItsLateFee = false);
QFuture<std::optional<QString>> undoPayment(AppDatabase& database, std::int64_t paymentId,
                                            const QString& userName);

// Writes a contract snapshot back onto the contract and its schedule: the contract fields (the
// notes only with restoreNotes), the terms and the down-payment record when the snapshot has
// them, and exactly the snapshot's months. A snapshot that cannot be read throws.
void restoreContractFromSnapshot(Db& db, std::int64_t contractId, const QString& snapshot,
                                 bool restoreNotes = false);

// Makes the contract's first down-payment record match record ({"amount", "paidAt", "method"}):
// inserted, updated, or deleted when record is null.
void restoreDownPaymentRecord(Db& db, std::int64_t contractId, const RowJson& record);

// The label of the newest entry of the contract, later than entryId, that still stands and whose
// effective action (its own, or for an undo of an older entry the undone one's) is in actions;
// none when there is no such entry.
std::optional<QString> laterEffectiveActions(Db& db, const QStringList& actions,
                                             std::int64_t entryId, std::int64_t contractId);
