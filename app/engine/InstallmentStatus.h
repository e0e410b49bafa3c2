#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "data/EnumTraits.h"
#include "engine/ScheduleRow.h"

// The display status of a schedule month; derived, never stored.
enum class InstallmentStatus { paid, partial, late, dueToday, upcoming, missed, writtenOff };
PELLOMAR_ENUM_INFO(InstallmentStatus, "paid", "partial", "late", "dueToday", "upcoming", "missed",
                   "writtenOff");

// The month's status on day (its calendar day is what counts).
InstallmentStatus classifyInstallment(const ScheduleRow& row, const QDateTime& day);

// The badge word; the status colours are the kit's (kit/StatusColors.h).
QString installmentStatusBadgeText(InstallmentStatus status);

// An earlier overpayment emptied the month.
bool isCoveredByOverpayment(const ScheduleRow& row);
// Closed below its original amount (the shortfall went to the last month).
bool isClosedShort(const ScheduleRow& row);
// Closed above its original amount (the excess came off the last month).
bool isClosedOver(const ScheduleRow& row);
// A promise date on a month that is open and not written off.
bool hasOpenPromise(const ScheduleRow& row);
bool isMissedAndOpen(const ScheduleRow& row);
// Whole calendar days from the due date to the day of paidAt; 0 without paidAt or when on time.
std::int64_t daysPaidLate(const ScheduleRow& row);
