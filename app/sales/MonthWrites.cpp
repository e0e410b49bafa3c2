#include "sales/MonthWrites.h"

#include "data/AppDatabase.h"
#include "data/QueryHelpers.h"
#include "engine/RescheduleOps.h"

Schedule rescheduleStoredContract(Db& db, const QString& userName, std::int64_t contractId,
                                  std::int64_t months, const QDateTime& now) {
    return db.transaction([&]() -> Schedule {
        if (!contractById(db, contractId))
            throw NothingToRescheduleError(QStringLiteral("العقد مش موجود"));
        Schedule next = rescheduleRemaining(db, userName, contractId, months, now);
        if (next.empty())
            throw NothingToRescheduleError(QStringLiteral("مفيش باقي يتجدول على العقد ده"));
        return next;
    });
}

QFuture<Schedule> rescheduleStoredContract(AppDatabase& database, const QString& userName,
                                           std::int64_t contractId, std::int64_t months,
                                           const QDateTime& now) {
    return database.run(
        [=](Db& db) { return rescheduleStoredContract(db, userName, contractId, months, now); });
}
