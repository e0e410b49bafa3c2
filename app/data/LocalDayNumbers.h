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
    using Spans = std::vector<Span>;
    Spans& spansOfUtcDay(std::int64_t utcDay);

    // By UTC day (seconds divided by 86400, rounded down): the local days met in it so far. The
    // days of a window of a few centuries are found by their place from the window's first day
    // (a pass meets every day of its years, each hundreds of times); a day outside it by look-up.
    std::vector<Spans> window_;
    std::int64_t windowFirst_ = 0;
    std::unordered_map<std::int64_t, Spans> outside_;

    // The first second of a local day (by Julian day number), asked of the zone once: a day's
    // end is the next day's start, so a pass over consecutive days asks once per day.
    std::int64_t startOf(std::int64_t julianDay);
    std::unordered_map<std::int64_t, std::int64_t> starts_;
    // Seconds from UTC to local time at the start of the day learnt last: a new instant's day
    // is first guessed with it, and taken only when the day's two starts hold the instant.
    std::int64_t lastOffset_ = 0;
    bool haveOffset_ = false;
};
