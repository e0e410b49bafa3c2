#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "data/Db.h"
#include "data/Rows.h"

class AppDatabase;

// Reverses one entry of the operations log in one transaction, by its action: payments and paid
// settlements through undoPayment, contract changes from their contract snapshot, item edits
// from their item snapshot, deleted contracts and customers from their deletion snapshots. The
// reversal logs an entry whose undo_of holds the entry's id. None when done, else the refusal
// sentence (nothing written).
std::optional<QString> undoAuditEntry(Db& db, std::int64_t entryId, const QString& userName);
QFuture<std::optional<QString>> undoAuditEntry(AppDatabase& database, std::int64_t entryId,
                                               const QString& userName);

// The reversals, each a step inside the caller's transaction.
std::optional<QString> undoContractChange(Db& db, const AuditLogData& entry,
                                          const QString& userName);
std::optional<QString> undoItemEdit(Db& db, const AuditLogData& entry, const QString& userName);
std::optional<QString> restoreContractFromDeleteSnapshot(Db& db, const AuditLogData& entry,
                                                         const QString& userName);
std::optional<QString> restoreCustomerFromSnapshot(Db& db, const AuditLogData& entry,
                                                   const QString& userName);

// Whether some entry's undo_of holds entryId.
bool isEntryUndone(Db& db, std::int64_t entryId);

// Deletes the queued lookup deletions of these codes; an empty list issues no statement.
void removeLookupDeletions(Db& db, const QStringList& codes);
QFuture<void> removeLookupDeletions(AppDatabase& database, const QStringList& codes);

// The notes without the dated repossession lines; none when nothing else is left.
OptText stripRepossessionNote(const OptText& notes);
