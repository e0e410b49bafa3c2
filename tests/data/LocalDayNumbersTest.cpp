#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <random>
#include <vector>

#include "ZoneCheckDays.h"
#include "data/DateTimeValues.h"
#include "data/Errors.h"
#include "data/LocalDayNumbers.h"

namespace {

// Seconds every 7 minutes and 13 seconds over the days around a moment, so that every hour of
// each day, both sides of each midnight and both sides of a clock change are met.
std::vector<std::int64_t> instantsAround(const QDate& date) {
    std::vector<std::int64_t> out;
    const std::int64_t from = QDateTime(date.addDays(-2), QTime(12, 0)).toSecsSinceEpoch();
    const std::int64_t to = QDateTime(date.addDays(2), QTime(12, 0)).toSecsSinceEpoch();
    for (std::int64_t s = from; s < to; s += 7 * 60 + 13) out.push_back(s);
    // The last second before each local midnight and the midnight itself.
    for (int d = -1; d <= 2; ++d) {
        const std::int64_t start = date.addDays(d).startOfDay().toSecsSinceEpoch();
        out.push_back(start - 1);
        out.push_back(start);
    }
    return out;
}

}  // namespace

// The day of every instant is the day its local date-time falls on, whichever order the instants
// come in and however often a day is met again: around ordinary days, Cairo's spring change (the
// midnight of 2025-04-25 does not exist), its autumn change (the last hour of 2025-10-30 comes
// twice), the changes of 2014 it made around Ramadan, and before the epoch.
TEST(LocalDayNumbers, AnswersTheLocalCalendarDayOfEachInstant) {
    LocalDayNumbers days;
    for (const QDate& date : zoneCheckDays()) {
        for (const std::int64_t s : forwardThenBack(instantsAround(date))) {
            ASSERT_EQ(days.dayOf(s), dateTimeFromUnixSeconds(s).date().toJulianDay())
                << "at " << s << " near " << qPrintable(date.toString(Qt::ISODate));
        }
    }
}

TEST(LocalDayNumbers, RefusesAnInstantOutOfRangeAsTheReadersDo) {
    LocalDayNumbers days;
    EXPECT_THROW(days.dayOf(maxDateTimeSeconds + 1), RangeError);
}

// Over years of days met in a shuffled order, as a pass over stored months meets them (a new
// day is first guessed from the last day's offset): every answer is the zone's own, across every
// clock change of those years.
TEST(LocalDayNumbers, AnswersEveryDayOfYearsMetInAnyOrder) {
    const std::int64_t from = QDateTime(QDate(2009, 12, 25), QTime(0, 0)).toSecsSinceEpoch();
    const std::int64_t to = QDateTime(QDate(2027, 1, 5), QTime(0, 0)).toSecsSinceEpoch();
    std::vector<std::int64_t> instants;
    for (std::int64_t s = from; s < to; s += 5 * 3600 + 13 * 60 + 7) instants.push_back(s);
    // A fixed shuffle: the same on every run.
    std::shuffle(instants.begin(), instants.end(), std::mt19937(20261217));
    LocalDayNumbers days;
    for (const std::int64_t s : instants)
        ASSERT_EQ(days.dayOf(s), dateTimeFromUnixSeconds(s).date().toJulianDay()) << "at " << s;
}
