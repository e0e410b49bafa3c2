#include "shell/DateText.h"

#include <QRegularExpression>
#include <array>

#include "platform/Platform.h"
#include "shell/Dates.h"

QString arabicMonthName(int month) {
    static const std::array<QString, 12> names = {
        QStringLiteral("يناير"),  QStringLiteral("فبراير"), QStringLiteral("مارس"),
        QStringLiteral("إبريل"),  QStringLiteral("مايو"),   QStringLiteral("يونيو"),
        QStringLiteral("يوليو"),  QStringLiteral("أغسطس"),  QStringLiteral("سبتمبر"),
        QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر")};
    if (month < 1 || month > 12) return {};
    return names[static_cast<std::size_t>(month - 1)];
}

QString formatDateArabic(const QDateTime& d) {
    const QDate date = d.date();
    if (!date.isValid()) return {};
    return QString::number(date.day()) + u' ' + arabicMonthName(date.month()) + u' ' +
           QString::number(date.year());
}

namespace {

// |n| / 30 rounded to the nearest whole number, halves away from zero.
qint64 monthsOfDays(qint64 days) {
    return (days + 15) / 30;
}

}  // namespace

QString relativeDayText(const QDateTime& d, const QDateTime& reference) {
    const qint64 n = daysBetween(d, dateOnly(reference));
    if (n == 0) return QStringLiteral("النهاردة");
    if (n == 1) return QStringLiteral("بكرة");
    if (n == -1) return QStringLiteral("فات عليه يوم");
    if (n == 2) return QStringLiteral("بعد يومين");
    if (n == -2) return QStringLiteral("فات عليه يومين");
    if (n >= -10 && n <= -3)
        return QStringLiteral("فات عليه ") + QString::number(-n) + QStringLiteral(" أيام");
    if (n >= -29 && n <= -11)
        return QStringLiteral("فات عليه ") + QString::number(-n) + QStringLiteral(" يوم");
    if (n <= -30) {
        const qint64 m = monthsOfDays(-n);
        if (m == 1) return QStringLiteral("فات عليه شهر");
        return QStringLiteral("فات عليه ") + QString::number(m) + QStringLiteral(" شهور");
    }
    if (n <= 10) return QStringLiteral("بعد ") + QString::number(n) + QStringLiteral(" أيام");
    if (n <= 29) return QStringLiteral("بعد ") + QString::number(n) + QStringLiteral(" يوم");
    const qint64 m = monthsOfDays(n);
    if (m == 1) return QStringLiteral("بعد شهر");
    return QStringLiteral("بعد ") + QString::number(m) + QStringLiteral(" شهور");
}

QString relativeDayText(const QDateTime& d) {
    return relativeDayText(d, Platform::clock().now());
}

QString promiseText(const QDateTime& d, const QDateTime& reference) {
    const QDateTime ref = dateOnly(reference);
    const qint64 n = daysBetween(dateOnly(d), ref);
    if (n == -1) return QStringLiteral("وعد يجيب امبارح ومجاش");
    if (n == -2) return QStringLiteral("وعد يجيب من يومين ومجاش");
    if (n <= -3) {
        const qint64 a = -n;
        return QStringLiteral("وعد يجيب من ") + QString::number(a) + u' ' +
               (a > 10 ? QStringLiteral("يوم") : QStringLiteral("أيام")) + QStringLiteral(" ومجاش");
    }
    return QStringLiteral("وعد يجيب ") + relativeDayText(d, ref);
}

QString promiseText(const QDateTime& d) {
    return promiseText(d, Platform::clock().now());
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
    if (!m.hasCaptured(8)) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (local.isValid()) return local;
        // A wall-clock time that the local zone skips (clocks jumping forward at midnight) is
        // read with the offset in force before the jump, so it lands just after the jump.
        const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        const int offset =
            QDateTime::fromMSecsSinceEpoch(wall - 86'400'000, Qt::LocalTime).offsetFromUtc();
        const QDateTime moved =
            QDateTime::fromMSecsSinceEpoch(wall - qint64{offset} * 1000, Qt::LocalTime);
        if (!moved.isValid()) return std::nullopt;
        return moved;
    }
    QDateTime utc(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int sign = m.captured(9) == QStringLiteral("-") ? -1 : 1;
        const int offset = number(10) * 3600 + (m.hasCaptured(11) ? number(11) : 0) * 60;
        utc = utc.addSecs(-sign * static_cast<qint64>(offset));
    }
    if (!utc.isValid()) return std::nullopt;
    return utc;
}
