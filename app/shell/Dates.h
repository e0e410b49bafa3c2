#pragma once

#include <QDateTime>

// Calendar-day arithmetic shared by every rule that counts days.

// The local date-time of d's calendar day (read in d's own zone) at 00:00:00.000.
QDateTime dateOnly(const QDateTime& d);

// dateOnly of the given moment; callers pass the moment from the injected clock.
QDateTime todayOf(const QDateTime& now);

// dateOnly of the current moment of the process clock (Platform::clock()).
QDateTime today();

// Whole calendar days from b's date to a's date; positive when a's date is later. Time of day
// and daylight-saving changes never affect it.
qint64 daysBetween(const QDateTime& a, const QDateTime& b);
