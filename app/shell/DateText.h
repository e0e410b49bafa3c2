#pragma once

#include "data/DateTimeValues.h"  // tryParseDateTime

#include <QDateTime>
#include <QString>
#include <optional>

// Arabic texts of calendar dates. Dates are read in the zone of the date-time they come in;
// "today" is the reference passed in, or the injected clock's moment when it is left out.

// The Arabic name of a month 1 .. 12; the empty text for any other number.
QString arabicMonthName(int month);

// Day, month name and year: "5 مارس 2025". The empty text for an invalid date-time.
QString formatDateArabic(const QDateTime& d);

// The Egyptian Arabic text of d's day seen from the reference day ("النهاردة", "بكرة", ...).
QString relativeDayText(const QDateTime& d, const QDateTime& reference);
QString relativeDayText(const QDateTime& d);

// How long before the reference day d's day is, as relativeDayText says it after "فات عليه ":
// "يوم", "يومين", "7 أيام", "11 يوم", "شهر", "3 شهور". The empty text for a day that is not
// before it.
QString pastDistanceText(const QDateTime& d, const QDateTime& reference);

// The text of a customer's promise to pay on d, seen from the reference day.
QString promiseText(const QDateTime& d, const QDateTime& reference);
QString promiseText(const QDateTime& d);
