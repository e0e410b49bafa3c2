#pragma once

#include <cstdint>
#include <vector>

#include "data/Db.h"
#include "data/Rows.h"
#include "engine/ScheduleRow.h"

// Writes a new schedule over the stored one as one batch inside the caller's transaction: a new
// row whose number a stored row has overwrites that row (by id) in every column but id,
// contract_id, number and written_off_at, unless those columns already hold its values (a
// payment on one month writes that month only); a new row with another number is inserted.
// Stored rows missing from the new schedule are left alone. The installment rows are reported
// updated whenever the new schedule is not empty.
void writeRowChanges(Db& db, std::int64_t contractId, const std::vector<InstallmentRow>& stored,
                     const Schedule& newRows);
