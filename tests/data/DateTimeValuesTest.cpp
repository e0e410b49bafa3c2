/*
 * Checks the conversions between QDateTime and the whole numbers of seconds or milliseconds since
 * the epoch. Going to seconds drops the milliseconds, and coming back gives the same instant in
 * local time, or in UTC through the separate function. Values outside the allowed range and
 * invalid date-times throw RangeError in both directions.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "data/DateTimeValues.h"
#include "data/Errors.h"

TEST(DateTimeValues, SecondsDropTheMillisecondsTowardZero) {
    struct Case {
        std::int64_t millis;
        std::int64_t seconds;
    };
    // The negative cases tell truncation from rounding down: -1500 ms gives -1 s, where rounding
    // down would give -2.
    const Case cases[] = {{0, 0},  {999, 0},    {1000, 1},  {1'709'640'000'750, 1'709'640'000},
                          {-1, 0}, {-1500, -1}, {-2000, -2}};
    for (const auto& c : cases) {
        const QDateTime d = QDateTime::fromMSecsSinceEpoch(c.millis, Qt::UTC);
        EXPECT_EQ(unixSecondsOf(d), c.seconds) << c.millis;
        EXPECT_EQ(unixMillisOf(d), c.millis);
    }
}

TEST(DateTimeValues, NoonWithMillisecondsIsStoredAsItsWholeSecond) {
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0, 0, 750));
    // The 750 ms are lost on the way to seconds, so the way back ends on 12:00:00.000.
    const QDateTime back = dateTimeFromUnixSeconds(unixSecondsOf(noon));
    EXPECT_EQ(back, QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0)));
    EXPECT_EQ(dateTimeText(back), QStringLiteral("2024-03-05 12:00:00.000"));
}

TEST(DateTimeValues, ReadBackAsLocalDateTimeOfTheInstant) {
    const QDateTime d = dateTimeFromUnixSeconds(1'709'640'000);
    EXPECT_EQ(d.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(d, QDateTime::fromSecsSinceEpoch(1'709'640'000, Qt::UTC));
    EXPECT_EQ(dateTimeFromUnixMillis(-86'400'000).toMSecsSinceEpoch(), -86'400'000);
    const QDateTime utc = utcDateTimeFromUnixSeconds(1'709'640'000);
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    // QDateTime compares instants, so the UTC and local values are equal although their time specs
    // differ.
    EXPECT_EQ(utc, d);
    EXPECT_EQ(utc.toLocalTime().time(), d.time());
}

// Every second around Egypt's clock changes (spring jump at midnight, autumn fall back) maps
// to a local date-time and back to the same second, whatever the zone.
TEST(DateTimeValues, SecondsSurviveTheLocalRoundTripAcrossClockChanges) {
    const std::int64_t springJump = QDateTime(QDate(2024, 4, 25), QTime(22, 0), Qt::UTC)
                                        .toSecsSinceEpoch();  // 00:00 Cairo on 26 April
    const std::int64_t autumn = QDateTime(QDate(2024, 10, 31), QTime(21, 0), Qt::UTC)
                                    .toSecsSinceEpoch();  // 24:00 Cairo summer time
    for (std::int64_t base : {springJump, autumn}) {
        // Takes 17 instants around each change, 450 s apart. Where the autumn hour repeats, two
        // instants share one clock reading, and the way back must still tell them apart.
        for (std::int64_t s = base - 3600; s <= base + 3600; s += 450) {
            const QDateTime local = dateTimeFromUnixSeconds(s);
            ASSERT_TRUE(local.isValid());
            EXPECT_EQ(unixSecondsOf(local), s);
        }
    }
}

TEST(DateTimeValues, OutOfRangeAndInvalidAreRefused) {
    EXPECT_THROW(unixSecondsOf(QDateTime()), RangeError);
    // This date is valid for Qt but past the limit, so validity alone is not enough.
    EXPECT_THROW(unixMillisOf(QDateTime(QDate(300000, 1, 1), QTime(0, 0), Qt::UTC)), RangeError);
    EXPECT_THROW(dateTimeFromUnixSeconds(maxDateTimeSeconds + 1), RangeError);
    // The lowest 64-bit value has no positive counterpart, so a range check that negated it would
    // overflow.
    EXPECT_THROW(dateTimeFromUnixSeconds(std::numeric_limits<std::int64_t>::min()), RangeError);
    EXPECT_THROW(utcDateTimeFromUnixSeconds(maxDateTimeSeconds + 1), RangeError);
    EXPECT_THROW(utcDateTimeFromUnixSeconds(-maxDateTimeSeconds - 1), RangeError);
    EXPECT_THROW(dateTimeFromUnixMillis(maxDateTimeMillis + 1), RangeError);
    EXPECT_THROW(dateTimeFromUnixMillis(-maxDateTimeMillis - 1), RangeError);
    // The limits themselves are allowed at both ends; only one step beyond is refused.
    EXPECT_EQ(unixMillisOf(dateTimeFromUnixMillis(maxDateTimeMillis)), maxDateTimeMillis);
    EXPECT_EQ(unixMillisOf(dateTimeFromUnixMillis(-maxDateTimeMillis)), -maxDateTimeMillis);
}
