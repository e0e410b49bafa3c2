#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <vector>

#include "RowSamples.h"
#include "ZoneCheckDays.h"
#include "data/DateTimeValues.h"
#include "data/Errors.h"
#include "data/LocalDateTimeMemo.h"
#include "data/LocalOffsets.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"

namespace {

// Seconds every 5 minutes and 7 seconds over the week around a day, with the second before
// and the second of each UTC and each local midnight, so that both sides of a clock change are
// met.
std::vector<std::int64_t> weekAround(const QDate& date) {
    std::vector<std::int64_t> out;
    const std::int64_t from = date.addDays(-3).startOfDay().toSecsSinceEpoch();
    const std::int64_t to = date.addDays(4).startOfDay().toSecsSinceEpoch();
    for (std::int64_t s = from; s < to; s += 5 * 60 + 7) out.push_back(s);
    for (int d = -3; d <= 4; ++d) {
        for (const std::int64_t edge :
             {date.addDays(d).startOfDay().toSecsSinceEpoch(),
              QDateTime(date.addDays(d), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()}) {
            out.push_back(edge - 1);
            out.push_back(edge);
        }
    }
    return out;
}

void expectSameLocalDateTime(const QDateTime& cached, std::int64_t s) {
    const QDateTime zone = dateTimeFromUnixSeconds(s);
    ASSERT_EQ(cached.toSecsSinceEpoch(), s);
    ASSERT_EQ(cached.date(), zone.date()) << s;
    ASSERT_EQ(cached.time(), zone.time()) << s;
    ASSERT_EQ(cached.offsetFromUtc(), zone.offsetFromUtc()) << s;
    ASSERT_EQ(cached, zone) << s;
    ASSERT_EQ(dateTimeText(cached), dateTimeText(zone)) << s;
}

}  // namespace

// Every instant reads as the zone reads it, in whatever order the instants come and however
// often a day is met again: an ordinary week, the weeks of Cairo's spring change (the midnight
// of 2025-04-25 does not exist) and its autumn change (the last hour of 2025-10-30 comes twice),
// the changes of 2014 around Ramadan, and before the epoch.
TEST(LocalOffsets, EachInstantReadsAsTheZoneReadsIt) {
    LocalOffsets offsets;
    for (const QDate& date : zoneCheckDays()) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        for (const std::int64_t s : forwardThenBack(weekAround(date))) {
            expectSameLocalDateTime(offsets.dateTimeOf(s), s);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(LocalOffsets, RefusesAnInstantOutOfRangeAsTheReadersDo) {
    LocalOffsets offsets;
    EXPECT_THROW(offsets.dateTimeOf(maxDateTimeSeconds + 1), RangeError);
    EXPECT_THROW(offsets.dateTimeOf(-maxDateTimeSeconds - 1), RangeError);
    expectSameLocalDateTime(offsets.dateTimeOf(maxDateTimeSeconds), maxDateTimeSeconds);
}

// The log's reader through the cache reads the same entry as the plain reader, and fails as it
// does on a time that is missing or of the wrong kind.
TEST(LocalOffsets, TheLogReaderThroughTheCacheReadsTheSameEntry) {
    LocalOffsets offsets;
    for (const AuditLogData& entry : {samples::fullAuditLog(), samples::sparseAuditLog()}) {
        const ResultRow row = samples::resultRow(columnValues(entry, true));
        EXPECT_EQ(readAuditLogRow(row, offsets), readAuditLogRow(row));
        EXPECT_EQ(readAuditLogRow(row, offsets), entry);
    }
    ColumnValues values = columnValues(samples::fullAuditLog(), true);
    for (const SqlValue& bad : {SqlValue{}, SqlValue{QStringLiteral("noon")}}) {
        for (auto& [name, v] : values)
            if (name == QLatin1String("at")) v = bad;
        const ResultRow row = samples::resultRow(values);
        EXPECT_THROW(readAuditLogRow(row, offsets), TypeError);
        EXPECT_THROW(readAuditLogRow(row), TypeError);
    }
}

// The months' reader through a pass's memo reads every month as the plain reader does, and
// keeps doing so for values met again, for a due day on each side of Cairo's spring change
// (2025-04-25 starts at one in the morning) and once the memo has forgotten what it held.
TEST(LocalDateTimeMemo, TheMonthsReaderThroughTheMemoReadsTheSameMonth) {
    LocalDateTimeMemo memo;
    std::vector<InstallmentRow> months = {samples::fullInstallmentRow(),
                                          samples::sparseInstallmentRow()};
    for (const QDate& day : {QDate(2025, 4, 24), QDate(2025, 4, 25), QDate(2025, 4, 26)}) {
        InstallmentRow m = samples::fullInstallmentRow();
        m.dueDate = day.startOfDay();
        m.paidAt = QDateTime(day, QTime(23, 30));
        months.push_back(m);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const InstallmentRow& month : months) {
            const ResultRow row = samples::resultRow(columnValues(month, true));
            const InstallmentRow read = readInstallmentRow(row, memo);
            EXPECT_EQ(read, readInstallmentRow(row));
            EXPECT_EQ(read.dueDate.timeSpec(), readInstallmentRow(row).dueDate.timeSpec());
            EXPECT_EQ(read, month);
        }
    // More values than it keeps: still the zone's answers.
    for (std::int64_t s = 0; s < 20000; ++s) {
        const std::int64_t stored = 1'700'000'000'000 + s * 3'600'000;
        const QDateTime plain = QDateTime::fromMSecsSinceEpoch(stored);
        ASSERT_EQ(memo.get(stored, [&] { return plain; }), plain);
    }
    ColumnValues values = columnValues(samples::fullInstallmentRow(), true);
    for (auto& [name, v] : values)
        if (name == QLatin1String("due_date")) v = SqlValue{QStringLiteral("noon")};
    EXPECT_THROW(readInstallmentRow(samples::resultRow(values), memo), TypeError);
}
