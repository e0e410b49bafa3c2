#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// The local calendar day of an instant stored as Unix seconds, as its Julian day number: what
// dateTimeFromUnixSeconds(seconds).date().toJulianDay() answers, for passes over many stored
// dates. Each local day is asked of the zone once and kept as the span of seconds it covers, so
// a pass over hundreds of thousands of months that fall on a few thousand days converts a few
// thousand times. Clock changes are the zone's own: a day that loses or gains an hour is a
// shorter or longer span. Not thread-safe; one pass keeps one.
class LocalDayNumbers {
  public:
    std::int64_t dayOf(std::int64_t unixSeconds);

  private:
    struct Span {
        std::int64_t from = 0;  // first second of the day
        std::int64_t to = 0;    // first second of the next day
        std::int64_t day = 0;
    };
    // By UTC day (seconds divided by 86400, rounded down): the local days met in it so far.
    std::unordered_map<std::int64_t, std::vector<Span>> spans_;
};
