#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>

#include "data/Db.h"
#include "data/Errors.h"
#include "engine/ScheduleRow.h"

class AppDatabase;

// The writes the month sheets start, each one transaction that refuses loudly where the engine
// operation would quietly write nothing.

// The contract a reschedule was asked for is gone, or has nothing left to spread: the sheet that
// asked has nothing more to do.
class NothingToRescheduleError : public AppError {
    using AppError::AppError;
};

// Spreads what remains of a stored contract over months new months (rescheduleRemaining). A
// missing contract fails with "العقد مش موجود", a contract with nothing left to spread (closed,
// or no open month) with "مفيش باقي يتجدول على العقد ده", both NothingToRescheduleError. Either way
// nothing is written.
Schedule rescheduleStoredContract(Db& db, const QString& userName, std::int64_t contractId,
                                  std::int64_t months, const QDateTime& now);
QFuture<Schedule> rescheduleStoredContract(AppDatabase& database, const QString& userName,
                                           std::int64_t contractId, std::int64_t months,
                                           const QDateTime& now);
