#pragma once

#include <cstdint>
#include <vector>

#include "data/Db.h"
#include "engine/ScheduleRow.h"

// A reschedule closes every partly paid open month at what it received, keeping its original
// amount: stored, such a month looks like one closed short (or over) by a payment, yet it moved
// nothing to the last month. The operations log tells them apart: a month open with something
// paid in the snapshot of a "reschedule" entry that was not undone, and now closed at its amount
// paid, was closed by that reschedule.

// Whether the stored form of row could be a month closed by a reschedule: closed at its amount
// paid, not written off, with a paid amount other than its original amount.
bool mayBeClosedByReschedule(const ScheduleRow& row);

// The numbers of the months of rows (the contract's stored schedule) that a reschedule closed,
// ascending. Nothing is read when no month of rows may be one. The log has no index on the
// contract: what it says of reschedules is gathered once per connection and then brought up to
// date from the entries written since.
std::vector<std::int64_t> monthsClosedByReschedule(Db& db, std::int64_t contractId,
                                                   const Schedule& rows);
