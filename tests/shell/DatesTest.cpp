/*
 * Checks that daysBetween counts whole calendar days, first date minus second, and that dateOnly
 * keeps the date as read in the value's own zone but returns it as local midnight.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "shell/Dates.h"

TEST(Dates, DaysBetweenCountsCalendarDays) {
    const QDate d(2024, 3, 5);
    // Only 31 minutes apart, yet one day, because midnight lies between.
    EXPECT_EQ(daysBetween(QDateTime(d, QTime(0, 30)), QDateTime(d.addDays(-1), QTime(23, 59))), 1);
    EXPECT_EQ(daysBetween(QDateTime(d, QTime(23, 59)), QDateTime(d, QTime(0, 0))), 0);
    EXPECT_EQ(daysBetween(QDateTime(d, QTime(8, 0)), QDateTime(d.addDays(40), QTime(8, 0))), -40);
    // Across Egypt's spring change (clocks jump at midnight) the count stays whole.
    EXPECT_EQ(daysBetween(QDateTime(QDate(2024, 4, 27), QTime(12, 0)),
                          QDateTime(QDate(2024, 4, 24), QTime(12, 0))),
              3);
}

TEST(Dates, DateOnlyKeepsTheCalendarDayOfItsOwnZone) {
    // In Cairo this is already 2 June.
    const QDateTime utcEvening(QDate(2024, 6, 1), QTime(23, 30), Qt::UTC);
    const QDateTime d = dateOnly(utcEvening);
    EXPECT_EQ(d.date(), QDate(2024, 6, 1));
    EXPECT_EQ(d.time(), QTime(0, 0));
    EXPECT_EQ(d.timeSpec(), Qt::LocalTime);
}
