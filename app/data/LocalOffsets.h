#pragma once

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <unordered_map>

// The local date-time of an instant stored as Unix seconds, for passes over many stored
// instants: the date, the time of day, the offset from UTC and the instant are those of
// dateTimeFromUnixSeconds(seconds), but the date-time is made at its fixed offset instead of in
// the local zone, so it costs no look-up in the zone. Each UTC day met is asked of the zone
// once, at its first and last second: a day whose two ends have one offset keeps it for every
// instant in it; a day with a clock change in it is left to the zone, instant by instant. For
// date-times that are shown or stored, not for date arithmetic across clock changes (a fixed
// offset does not follow them). Not thread-safe; one pass keeps one.
class LocalOffsets {
  public:
    QDateTime dateTimeOf(std::int64_t unixSeconds);

  private:
    // By UTC day (seconds divided by 86400, rounded down): the offset of the whole day in
    // seconds, none when it changes within the day.
    std::unordered_map<std::int64_t, std::optional<int>> offsetByUtcDay_;
};
