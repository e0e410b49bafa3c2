#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "data/Db.h"
#include "data/RowJson.h"
#include "data/Rows.h"

// The snapshots that the operations log keeps for the undo. Dates are integer milliseconds
// since the epoch; schedule booleans are 1 or 0; money is integer piasters.

// The contract snapshot: {"terms"?, "downPaymentRecord"?, "contract", "rows"} of the contract as
// stored now. "terms" comes only with includeTerms and an existing contract; "downPaymentRecord"
// with includeTerms always (null without a down payment). A missing contract gives a "contract"
// object of nulls (writeOff 0) and whatever rows exist.
RowJson contractSnapshotJson(Db& db, std::int64_t contractId, bool includeTerms = false);

// contractSnapshotJson as compact JSON text.
QString buildContractSnapshot(Db& db, std::int64_t contractId, bool includeTerms = false);
// The contract's months as installmentsOfContract reads them, and from the same read the text of
// buildContractSnapshot without terms (so that a posting reads its months once).
struct MonthsAndSnapshot {
    std::vector<InstallmentRow> months;
    QString snapshot;
};
MonthsAndSnapshot monthsWithSnapshot(Db& db, std::int64_t contractId);

// The item snapshot {"item": {"deviceName", "deviceSerial", "supplierName", "notes"}} of the
// contract's values, as compact JSON text.
QString buildItemSnapshot(const Contract& contract);

// Compact JSON text of a snapshot object (UTF-8, no whitespace).
QString snapshotText(const RowJson& json);
