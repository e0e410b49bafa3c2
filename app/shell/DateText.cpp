/*
 * Turns calendar dates into Arabic text by counting the whole days between a date and a reference
 * day and choosing the wording from that count. relativeDayText leaves past days to
 * pastDistanceText, while promiseText words a missed promise itself and leaves today and later
 * days to relativeDayText. The overloads without a reference read the platform clock once and pass
 * that moment on.
 */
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
    // Must come before the lookup: month 1 reads index 0, so 0 or 13 would read outside the array.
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
    // Whole-number division after adding half of 30: 44 days give 59 / 30 = 1, 45 days give 60 /
    // 30 = 2. The callers pass 30 or more, so the result is at least 1.
    return (days + 15) / 30;
}

}  // namespace

QString pastDistanceText(const QDateTime& d, const QDateTime& reference) {
    // Negated so that past days count upwards: the 5th seen from the 12th is -7 in daysBetween and
    // 7 here.
    const qint64 back = -daysBetween(d, dateOnly(reference));
    if (back <= 0) return {};
    if (back == 1) return QStringLiteral("يوم");
    if (back == 2) return QStringLiteral("يومين");
    if (back <= 10) return QString::number(back) + QStringLiteral(" أيام");
    if (back <= 29) return QString::number(back) + QStringLiteral(" يوم");
    const qint64 m = monthsOfDays(back);
    if (m == 1) return QStringLiteral("شهر");
    return QString::number(m) + QStringLiteral(" شهور");
}

QString relativeDayText(const QDateTime& d, const QDateTime& reference) {
    const qint64 n = daysBetween(d, dateOnly(reference));
    if (n == 0) return QStringLiteral("النهاردة");
    if (n == 1) return QStringLiteral("بكرة");
    if (n < 0) return QStringLiteral("فات عليه ") + pastDistanceText(d, reference);
    if (n == 2) return QStringLiteral("بعد يومين");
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
        // Late days stay days however many they are, unlike in pastDistanceText: 45 days late is
        // worded with the number 45, not in months.
        const qint64 a = -n;
        return QStringLiteral("وعد يجيب من ") + QString::number(a) + u' ' +
               (a > 10 ? QStringLiteral("يوم") : QStringLiteral("أيام")) + QStringLiteral(" ومجاش");
    }
    return QStringLiteral("وعد يجيب ") + relativeDayText(d, ref);
}

QString promiseText(const QDateTime& d) {
    return promiseText(d, Platform::clock().now());
}
