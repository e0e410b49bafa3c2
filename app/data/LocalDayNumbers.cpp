#include "data/LocalDayNumbers.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

#include "data/DateTimeValues.h"

namespace {

std::int64_t utcDayOf(std::int64_t seconds) {
    constexpr std::int64_t daySeconds = 86'400;
    return seconds >= 0 ? seconds / daySeconds : -((-seconds + daySeconds - 1) / daySeconds);
}

}  // namespace

std::int64_t LocalDayNumbers::dayOf(std::int64_t unixSeconds) {
    std::vector<Span>& met = spans_[utcDayOf(unixSeconds)];
    for (const Span& s : met)
        if (unixSeconds >= s.from && unixSeconds < s.to) return s.day;
    // The conversion every reader makes; it refuses an instant out of range as they do.
    const QDate date = dateTimeFromUnixSeconds(unixSeconds).date();
    Span span;
    span.day = date.toJulianDay();
    span.from = date.startOfDay().toSecsSinceEpoch();
    span.to = date.addDays(1).startOfDay().toSecsSinceEpoch();
    // A span always holds the instant it was learnt from, whatever the zone answers at its ends.
    span.from = std::min(span.from, unixSeconds);
    span.to = std::max(span.to, unixSeconds + 1);
    met.push_back(span);
    return span.day;
}
