#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// Conversions between date-times and the integers that carry them: Unix seconds in database
// columns, milliseconds since the epoch in row JSON. Date-times come back as local date-times
// of the instant. Every conversion is range-checked: instants beyond 8.64e15 milliseconds on
// either side of the epoch (about 273,790 years) are refused with a RangeError, and so is an
// invalid date-time.

inline constexpr std::int64_t maxDateTimeMillis = 8'640'000'000'000'000;
inline constexpr std::int64_t maxDateTimeSeconds = maxDateTimeMillis / 1000;

// Milliseconds since the epoch of the instant.
std::int64_t unixMillisOf(const QDateTime& dateTime);

// Whole Unix seconds of the instant: its milliseconds divided by 1000, truncated toward zero.
std::int64_t unixSecondsOf(const QDateTime& dateTime);

// The milliseconds of an instant stored as Unix seconds, refused as dateTimeFromUnixSeconds
// refuses it: unixMillisOf(dateTimeFromUnixSeconds(seconds)) without the date-time between.
std::int64_t unixMillisOfSeconds(std::int64_t seconds);

// The local date-time of the instant.
QDateTime dateTimeFromUnixMillis(std::int64_t millis);
QDateTime dateTimeFromUnixSeconds(std::int64_t seconds);
// The same instant in UTC, refused alike: a date-time that holds it without an allocation of
// its own and without a look-up in the zone, for many instants read and few shown
// (toLocalTime() gives the local date-time above).
QDateTime utcDateTimeFromUnixSeconds(std::int64_t seconds);

// The text form of rows: local "yyyy-MM-dd HH:mm:ss.zzz".
QString dateTimeText(const QDateTime& dateTime);

// The day as the program writes it into texts that are read back (the sale date in the audit
// log's details): year, month and day joined by "-", the month and the day in two digits, the
// year in four at least, after a minus sign before the year 1 (1 BC is "-0001", as QDate
// counts). tryParseDateTime reads it back, and dayTextPattern finds it inside a text.
QString isoDayText(const QDate& day);
// A regular expression that matches isoDayText's texts of the years tryParseDateTime reads.
inline constexpr const char* dayTextPattern = "[+-]?[0-9]{4,6}-[0-9]{2}-[0-9]{2}";

// The date-time of an ISO-8601 text as the program writes it into settings and snapshots:
// local time without a zone, the UTC instant with one. None for any other text, for a year past
// 9999 and for an instant beyond 8.64e15 milliseconds on either side of the epoch.
std::optional<QDateTime> tryParseDateTime(const QString& text);
