#include "data/DateTimeValues.h"

#include "data/Errors.h"

namespace {

void checkMillis(std::int64_t millis) {
    if (millis < -maxDateTimeMillis || millis > maxDateTimeMillis)
        throw RangeError(
            QStringLiteral("Date-time out of range: %1 ms since the epoch").arg(millis));
}

}  // namespace

std::int64_t unixMillisOf(const QDateTime& dateTime) {
    if (!dateTime.isValid()) throw RangeError(QStringLiteral("Invalid date-time"));
    const std::int64_t millis = dateTime.toMSecsSinceEpoch();
    checkMillis(millis);
    return millis;
}

std::int64_t unixSecondsOf(const QDateTime& dateTime) {
    // C++ integer division truncates toward zero, also for instants before the epoch.
    return unixMillisOf(dateTime) / 1000;
}

QDateTime dateTimeFromUnixMillis(std::int64_t millis) {
    checkMillis(millis);
    QDateTime d = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    if (!d.isValid())
        throw RangeError(
            QStringLiteral("Date-time out of range: %1 ms since the epoch").arg(millis));
    return d;
}

QDateTime dateTimeFromUnixSeconds(std::int64_t seconds) {
    if (seconds < -maxDateTimeSeconds || seconds > maxDateTimeSeconds)
        throw RangeError(
            QStringLiteral("Date-time out of range: %1 s since the epoch").arg(seconds));
    return dateTimeFromUnixMillis(seconds * 1000);
}

QString dateTimeText(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return QStringLiteral("Invalid date-time");
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
