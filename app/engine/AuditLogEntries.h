#pragma once

#include <QFuture>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/Rows.h"
#include "shell/Providers.h"

class AppDatabase;
class AppScope;
class Db;

// Reading the operations log: its newest entries, which of them may still be undone, and the
// texts the log shows of an entry.

// The newest 200 entries of the operations log, newest first, each moment in UTC (the same
// instant as the row readers' local date-time; auditEntrySubtitle shows it in local time).
std::vector<AuditLogData> latestAuditEntries(Db& db);
QFuture<std::vector<AuditLogData>> latestAuditEntries(AppDatabase& database);

// latestAuditEntries, again after every data revision.
struct OperationsLogProviderTag {
    using Provider = FutureProvider<std::vector<AuditLogData>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<AuditLogData>>& operationsLogProvider(AppScope& scope);

// The undo_of values among the entries.
QSet<std::int64_t> undoneEntryIds(const std::vector<AuditLogData>& entries);
// An entry that may be undone: not an undo itself, not undone, of an undoable action, with its
// payment id for a payment, and with a snapshot.
bool canUndoEntry(const AuditLogData& entry, const QSet<std::int64_t>& undone);
// What the confirmation says the undo brings back.
QString undoEffectText(const QString& action);
// The subtitle of a row: user name, time and contract joined by " • ".
QString auditEntrySubtitle(const AuditLogData& entry);
