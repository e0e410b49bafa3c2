/*
 * Counts calendar months, dropping an unfinished one: 31 January to 28 February 2023 gives 1, to
 * 27 February 0.
 */
#include "sales/MonthsBetween.h"

std::int64_t monthsBetween(const QDateTime& first, const QDateTime& later) {
    const QDate a = first.date();
    const QDate b = later.date();
    std::int64_t months =
        (static_cast<std::int64_t>(b.year()) - a.year()) * 12 + b.month() - a.month();
    if (b.day() < a.day() && b.day() != b.daysInMonth()) --months;
    return months;
}
