#include "data/DateTimeValues.h"

#include <QRegularExpression>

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

std::int64_t unixMillisOfSeconds(std::int64_t seconds) {
    if (seconds < -maxDateTimeSeconds || seconds > maxDateTimeSeconds)
        throw RangeError(
            QStringLiteral("Date-time out of range: %1 s since the epoch").arg(seconds));
    return seconds * 1000;
}

QDateTime dateTimeFromUnixSeconds(std::int64_t seconds) {
    return dateTimeFromUnixMillis(unixMillisOfSeconds(seconds));
}

QDateTime utcDateTimeFromUnixSeconds(std::int64_t seconds) {
    return QDateTime::fromMSecsSinceEpoch(unixMillisOfSeconds(seconds), Qt::UTC);
}

QString dateTimeText(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return QStringLiteral("Invalid date-time");
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString isoDayText(const QDate& day) {
    // Qt's own ISO form is empty for the years before 1 and after 9999.
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDateTime> tryParseDateTime(const QString& text) {
    // Date, then optionally a time, then optionally a zone; every field in ASCII digits.
    static const QRegularExpression re(
        QStringLiteral("\\A([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]|([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    // Years past 9999 have no place in the program (nor in the texts it writes).
    if (number(1) > 9999) return std::nullopt;
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid()) return std::nullopt;
    int msec = 0;
    if (m.hasCaptured(7)) {
        // Milliseconds from the first three digits of the fraction; later digits are dropped.
        const QString fraction = (m.captured(7) + QStringLiteral("00")).left(3);
        msec = fraction.toInt();
    }
    const QTime time(m.hasCaptured(4) ? number(4) : 0, m.hasCaptured(5) ? number(5) : 0,
                     m.hasCaptured(6) ? number(6) : 0, msec);
    if (!time.isValid()) return std::nullopt;
    // An instant beyond the range of DateTimeValues.h is no date-time of the program.
    const auto inRange = [](const QDateTime& d) -> std::optional<QDateTime> {
        if (!d.isValid()) return std::nullopt;
        const qint64 millis = d.toMSecsSinceEpoch();
        if (millis < -maxDateTimeMillis || millis > maxDateTimeMillis) return std::nullopt;
        return d;
    };
    if (!m.hasCaptured(8)) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (local.isValid()) return inRange(local);
        // A wall-clock time that the local zone skips (clocks jumping forward at midnight) is
        // read with the offset in force before the jump, so it lands just after the jump.
        const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        const int offset =
            QDateTime::fromMSecsSinceEpoch(wall - 86'400'000, Qt::LocalTime).offsetFromUtc();
        const QDateTime moved =
            QDateTime::fromMSecsSinceEpoch(wall - qint64{offset} * 1000, Qt::LocalTime);
        return inRange(moved);
    }
    QDateTime utc(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int sign = m.captured(9) == QStringLiteral("-") ? -1 : 1;
        const int offset = number(10) * 3600 + (m.hasCaptured(11) ? number(11) : 0) * 60;
        utc = utc.addSecs(-sign * static_cast<qint64>(offset));
    }
    return inRange(utc);
}
