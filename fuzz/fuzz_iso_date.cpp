// tryParseDateTime: any text gives none or a valid date-time of a year up to 9999 that the rest
// of the program can hold (within 8.64e15 ms of the epoch).
#include "FuzzInput.h"
#include "data/DateTimeValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzText(data, size);
    const std::optional<QDateTime> d = tryParseDateTime(text);
    if (!d) return 0;
    FUZZ_REQUIRE(d->isValid());
    const qint64 millis = d->toMSecsSinceEpoch();
    FUZZ_REQUIRE(millis >= -maxDateTimeMillis && millis <= maxDateTimeMillis);
    // The conversions of stored values take it without a range error.
    FUZZ_REQUIRE(dateTimeFromUnixMillis(unixMillisOf(*d)) == *d);
    return 0;
}
