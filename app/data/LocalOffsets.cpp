#include "data/LocalOffsets.h"

#include "data/DateTimeValues.h"

namespace {

constexpr std::int64_t utcDaySeconds = 86'400;

std::int64_t firstSecondOfUtcDay(std::int64_t seconds) {
    const std::int64_t day =
        seconds >= 0 ? seconds / utcDaySeconds : -((-seconds + utcDaySeconds - 1) / utcDaySeconds);
    return day * utcDaySeconds;
}

}  // namespace

QDateTime LocalOffsets::dateTimeOf(std::int64_t unixSeconds) {
    // The conversion every reader makes refuses an instant out of range; so does this one.
    if (unixSeconds < -maxDateTimeSeconds || unixSeconds > maxDateTimeSeconds)
        return dateTimeFromUnixSeconds(unixSeconds);
    const std::int64_t first = firstSecondOfUtcDay(unixSeconds);
    const std::int64_t last = first + utcDaySeconds - 1;
    auto found = offsetByUtcDay_.find(first);
    if (found == offsetByUtcDay_.end()) {
        std::optional<int> offset;
        // A day reaching past the range is left to the zone.
        if (first >= -maxDateTimeSeconds && last <= maxDateTimeSeconds) {
            const int atFirst = dateTimeFromUnixSeconds(first).offsetFromUtc();
            if (dateTimeFromUnixSeconds(last).offsetFromUtc() == atFirst) offset = atFirst;
        }
        found = offsetByUtcDay_.emplace(first, offset).first;
    }
    if (!found->second) return dateTimeFromUnixSeconds(unixSeconds);
    return QDateTime::fromMSecsSinceEpoch(unixSeconds * 1000, Qt::OffsetFromUTC, *found->second);
}
