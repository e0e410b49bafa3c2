#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <vector>

// Calendar months and amount splitting: the arithmetic every schedule rests on. Dates are local
// calendar days; the time of day of an input carries no meaning.

// date moved by whole months (any sign). With day (1..31) the result takes that day of the
// target month instead of the day of date; either way the day is held to the target month's
// length. The result is the local start of that day.
QDateTime addMonths(const QDateTime& date, std::int64_t months,
                    std::optional<int> day = std::nullopt);

// The number of days of a month of the Gregorian calendar (28..31). A month outside 1..12
// rolls into the neighbouring years (13 is January of the next year).
int daysInMonth(std::int64_t year, std::int64_t month);

// amount × percent ÷ 100 in double precision (multiplied first), rounded half away from zero.
// A percent that is not finite counts as 0; a result outside the int64 range fails with a
// RangeError.
std::int64_t percentOfAmount(std::int64_t amount, double percent);

// The longest schedule the program builds: far beyond any real contract, small enough that its
// list always fits in memory.
inline constexpr std::int64_t kMaxScheduleMonths = 100'000;

// total split into months installments; with unit > 1 each month but the last is rounded up to
// a multiple of unit. The result sums to total (for months >= 1, total >= 1) and never rises
// from one month to the next.
std::vector<std::int64_t> splitAmount(std::int64_t total, std::int64_t months, std::int64_t unit);
