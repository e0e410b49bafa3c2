#include "shell/Dates.h"

#include "platform/Platform.h"

QDateTime dateOnly(const QDateTime& d) {
    return d.date().startOfDay();
}

QDateTime todayOf(const QDateTime& now) {
    return dateOnly(now);
}

QDateTime today() {
    return todayOf(Platform::clock().now());
}

qint64 daysBetween(const QDateTime& a, const QDateTime& b) {
    // Both calendar days as UTC midnights, so the difference is an exact number of days.
    const qint64 ms = QDateTime(a.date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() -
                      QDateTime(b.date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return ms / 86'400'000;
}
