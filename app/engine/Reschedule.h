#pragma once

#include <QDateTime>
#include <cstdint>
#include <utility>

#include "engine/LateFeeSettings.h"
#include "engine/ScheduleRow.h"

// The remainder of a contract spread over months new months on the contract's due day, starting
// after both today and the last month kept. Months with something paid are closed at what they
// received; unpaid open months are dropped and their pending notes carried to the first new month.
// With months <= 0 or nothing remaining the rows come back unchanged.
Schedule rescheduleRows(std::int64_t dueDay, std::int64_t months, std::int64_t roundingUnit,
                        const Schedule& rows, const QDateTime& today);

// The first and last amount due of the open months after rescheduling on today; (0, 0) when
// none is open.
std::pair<std::int64_t, std::int64_t> previewReschedule(std::int64_t dueDay, std::int64_t months,
                                                        std::int64_t roundingUnit,
                                                        const Schedule& rows,
                                                        const QDateTime& today);

// The late fees due now that rescheduling on today gives up.
std::int64_t lateFeesWaivedByReschedule(std::int64_t dueDay, std::int64_t collectedBefore,
                                        std::int64_t months, const LateFeeSettings& settings,
                                        std::int64_t roundingUnit, const Schedule& rows,
                                        const QDateTime& today);

// remaining ÷ months rounded up to a whole piaster: the estimate of one new installment while
// the contract loads. months below 1 count as 1.
std::int64_t ceilDiv(std::int64_t remaining, std::int64_t months);
