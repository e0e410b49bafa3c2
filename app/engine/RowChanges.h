#pragma once

#include <cstdint>
#include <vector>

#include "data/Db.h"
#include "data/Rows.h"
#include "engine/ScheduleRow.h"

// Writes a new schedule over the stored one as one batch inside the caller's transaction: a new
// row whose number a stored row has overwrites that row (by id) in every column but id,
// contract_id, number and written_off_at; a new row with another number is inserted. Stored rows
// missing from the new schedule are left alone.
void writeRowChanges(Db& db, std::int64_t contractId, const std::vector<InstallmentRow>& stored,
                     const Schedule& newRows);
