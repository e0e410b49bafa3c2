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

LocalDayNumbers::Spans& LocalDayNumbers::spansOfUtcDay(std::int64_t utcDay) {
    // The window holds at most this many days; it is laid where the first day asked falls.
    constexpr std::int64_t mostDays = 120'000;
    constexpr std::int64_t growBy = 1'024;
    if (window_.empty()) windowFirst_ = utcDay;
    std::int64_t at = utcDay - windowFirst_;
    const auto size = static_cast<std::int64_t>(window_.size());
    if (at >= 0 && at < size) return window_[static_cast<std::size_t>(at)];
    if (at >= size && at < mostDays) {
        window_.resize(static_cast<std::size_t>(std::min(mostDays, at + growBy)));
        return window_[static_cast<std::size_t>(at)];
    }
    if (at < 0 && size - at <= mostDays) {
        const std::int64_t added = std::min(mostDays - size, -at + growBy);
        window_.insert(window_.begin(), static_cast<std::size_t>(added), Spans{});
        windowFirst_ -= added;
        at = utcDay - windowFirst_;
        return window_[static_cast<std::size_t>(at)];
    }
    return outside_[utcDay];
}

std::int64_t LocalDayNumbers::dayOf(std::int64_t unixSeconds) {
    std::vector<Span>& met = spansOfUtcDay(utcDayOf(unixSeconds));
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
