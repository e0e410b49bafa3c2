#pragma once

#include <cstdint>
#include <optional>

#include "engine/ScheduleRow.h"

struct ContractStats;

// The rows after a payment to target carries the typed note: a note that is not empty after
// trimming goes on the target month (pending) and marks every other pending note done; a note
// that trims to nothing clears every pending note. Without a note or a target the rows come back
// unchanged.
Schedule applyPaymentNote(const Schedule& rows, std::optional<std::int64_t> target,
                          const OptText& note);

// The first row holding a promise date that is open and not written off.
std::optional<ScheduleRow> firstOpenPromisedRow(const Schedule& rows);

// firstOpenPromisedRow, or else the contract's next row (stats.nextRow).
std::optional<ScheduleRow> firstOpenPromisedRowOr(const Schedule& rows, const ContractStats& stats);
