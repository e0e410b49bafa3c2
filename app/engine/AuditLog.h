#pragma once

#include <QString>
#include <cstdint>

#include "data/Db.h"
#include "data/Rows.h"

// The one writer of the operations log and the two steps that mark a contract as changed for
// the lookup publisher. Each runs inside the caller's transaction and opens none of its own.

// The optional columns of a new entry; unset ones are written as NULL.
struct AuditEntryExtras {
    OptInt contractId = std::nullopt;
    OptInt paymentId = std::nullopt;
    OptText snapshot = std::nullopt;
    OptInt undoOf = std::nullopt;
};

// Inserts one audit_log row: action, details, user name and the extras; id and at come from
// the database. Answers the new entry's id.
std::int64_t writeAuditEntry(Db& db, const QString& action, const QString& details,
                             const QString& userName, const AuditEntryExtras& extras = {});

// synced_at = NULL on the contract, then its sync_marks row removed.
void clearContractSync(Db& db, std::int64_t contractId);

// Which contracts markContractsUnsynced addresses: the one contract when contractId is set,
// otherwise every contract of customerId.
struct UnsyncedTarget {
    OptInt contractId = std::nullopt;
    OptInt customerId = std::nullopt;
};

// One update of contracts setting synced_at to NULL (sync marks untouched). Neither id given is
// an InvalidDataError and writes nothing.
void markContractsUnsynced(Db& db, const UnsyncedTarget& target);

// The Arabic label of an action key; "undo_" + rest reads "تراجع عن " + the label of rest; a key
// the log does not know is its own label.
QString auditActionLabel(const QString& action);
