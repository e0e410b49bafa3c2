#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "lookup/LookupContract.h"

// How customer mode reads a found contract: finished, the state of each schedule row, the
// next installment's amount and distance, and the counts shown beside the schedule.

// Done, or nothing left to pay.
bool isLookupFinished(const LookupContract& record);

// Settled, or paid at least its amount.
bool isLookupRowPaid(const LookupScheduleRow& row);
// Not paid and due before today's date.
bool isLookupRowLate(const LookupScheduleRow& row, const QDateTime& today);
// Not settled, with something but not all of its amount paid.
bool isLookupRowPartlyPaid(const LookupScheduleRow& row);
// The rows that count as paid.
int paidLookupRowCount(const LookupContract& record);

// The open balance of the first open row (not settled and paid below its amount), or the
// installment when no row is open.
std::int64_t nextLookupInstallmentAmount(const LookupContract& record);

// Whole days from today's date to the date of the next due day (negative when late).
std::int64_t daysUntilLookupDue(const QDateTime& nextDue, const QDateTime& today);
// "مستحق النهاردة", "بكرة", "باقي n يوم", "متأخر يوم", "متأخر n يوم".
QString nextDueDistanceText(std::int64_t days);

// The share images' title line: the shop's trimmed name, or "كشف حساب".
QString lookupShareTitleLine(const LookupContract& record);
// The code between the marks that keep it left to right inside an Arabic line.
QString isolatedLookupCode(const QString& code);
