#pragma once

#include <QFuture>
#include <QString>
#include <cstdint>

#include "data/Db.h"
#include "data/Rows.h"
#include "engine/ScheduleRow.h"

class AppDatabase;

// Spreads what an active contract still owes over months new months from the day of now (logged
// "reschedule" with a contract snapshot) and answers the new schedule. Answers an empty list and
// writes nothing when the contract is missing or not active, months is below 1, or no month is
// open.
Schedule rescheduleRemaining(Db& db, const QString& userName, std::int64_t contractId,
                             std::int64_t months, const QDateTime& now);
QFuture<Schedule> rescheduleRemaining(AppDatabase& database, const QString& userName,
                                      std::int64_t contractId, std::int64_t months,
                                      const QDateTime& now);

// Moves the contract's due day to day (1..31) and re-dates its open months within their own
// month (logged "due_day"). Answers how many months moved; 0 with nothing written when the
// contract is missing, the day is out of range or no month is open.
std::int64_t changeDueDay(Db& db, const QString& userName, std::int64_t contractId,
                          std::int64_t day);
QFuture<std::int64_t> changeDueDay(AppDatabase& database, const QString& userName,
                                   std::int64_t contractId, std::int64_t day);

// Stores the trimmed note about the item sold (none when blank) and logs "edit_item" with the
// item snapshot from before. Nothing happens for a missing contract.
void saveItemNote(Db& db, const QString& userName, std::int64_t contractId, const OptText& note);
QFuture<void> saveItemNote(AppDatabase& database, const QString& userName, std::int64_t contractId,
                           const OptText& note);
