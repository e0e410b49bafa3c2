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

std::int64_t LocalDayNumbers::startOf(std::int64_t julianDay) {
    if (const auto it = starts_.find(julianDay); it != starts_.end()) return it->second;
    const std::int64_t start = QDate::fromJulianDay(julianDay).startOfDay().toSecsSinceEpoch();
    starts_.emplace(julianDay, start);
    return start;
}

std::int64_t LocalDayNumbers::dayOf(std::int64_t unixSeconds) {
    std::vector<Span>& met = spansOfUtcDay(utcDayOf(unixSeconds));
    for (const Span& s : met)
        if (unixSeconds >= s.from && unixSeconds < s.to) return s.day;
    constexpr std::int64_t daySeconds = 86'400;
    constexpr std::int64_t unixEpochJulianDay = 2'440'588;
    // The day guessed from the offset of the day learnt last, taken when its start and the
    // next day's hold the instant: the same span the zone's own answer gives, for one question
    // of the zone instead of three. Instants near the ends of the range take the long way,
    // which refuses those out of it.
    if (haveOffset_ && unixSeconds > -maxDateTimeSeconds + 4 * daySeconds &&
        unixSeconds < maxDateTimeSeconds - 4 * daySeconds) {
        const std::int64_t guess = utcDayOf(unixSeconds + lastOffset_) + unixEpochJulianDay;
        const std::int64_t from = startOf(guess);
        const std::int64_t to = startOf(guess + 1);
        if (from <= unixSeconds && unixSeconds < to) {
            met.push_back({from, to, guess});
            lastOffset_ = (guess - unixEpochJulianDay) * daySeconds - from;
            return guess;
        }
    }
    // The conversion every reader makes; it refuses an instant out of range as they do.
    const QDate date = dateTimeFromUnixSeconds(unixSeconds).date();
    Span span;
    span.day = date.toJulianDay();
    span.from = startOf(span.day);
    span.to = startOf(span.day + 1);
    lastOffset_ = (span.day - unixEpochJulianDay) * daySeconds - span.from;
    haveOffset_ = true;
    // A span always holds the instant it was learnt from, whatever the zone answers at its ends.
    span.from = std::min(span.from, unixSeconds);
    span.to = std::max(span.to, unixSeconds + 1);
    met.push_back(span);
    return span.day;
}
