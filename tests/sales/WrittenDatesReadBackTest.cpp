#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "backup/DriveSettings.h"
#include "backup/HandoverState.h"
#include "data/DateTimeValues.h"
#include "data/QueryHelpers.h"
#include "data/RowJson.h"
#include "engine/ContractSnapshot.h"
#include "engine/UndoAudit.h"
#include "sales/ContractEdits.h"
#include "sales/CreateSale.h"
#include "security/AppSettings.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/PlanInputs.h"
#include "testkit/ShopRows.h"

// Every text the program writes a date or a time into and reads back later, read back by its own
// reader for the instants the program can hold: years before 1 (Qt writes 1 BC as "-0001"), the
// ends of the four-digit years, and the five- and six-digit years at the range's ends.

namespace {

// A writer's text of an instant and its reader, which answers the instant or none.
struct DateTextPair {
    const char* name;
    std::function<QString(const QDateTime&)> write;
    std::function<std::optional<QDateTime>(const QString&)> read;
    bool readsYearsPast9999;
};

std::vector<DateTextPair> dateTextPairs() {
    return {
        {"the local ISO time of the settings", &localIsoText, &tryParseDateTime, false},
        {"the last Drive upload in the settings",
         [](const QDateTime& t) { return localIsoText(t); },
         [](const QString& text) {
             AppSettings settings;
             settings.driveLastUpload = text;
             return driveLastUploadTime(settings);
         },
         false},
        {"the hand-over state's time",
         [](const QDateTime& t) {
             return handoverClaimText(QStringLiteral("س"), QStringLiteral("t"), QStringLiteral("d"),
                                      t);
         },
         [](const QString& text) { return parseHandoverState(text).at; }, false},
        {"the row's text form", &dateTimeText, &tryParseDateTime, false},
        {"the row JSON",
         [](const QDateTime& t) { return QString::fromStdString(encodeRowJsonValue(t).dump()); },
         [](const QString& text) -> std::optional<QDateTime> {
             return decodeRowJsonValue<QDateTime>(RowJson::parse(text.toStdString()));
         },
         true},
    };
}

QDateTime utcAt(int y, int m, int d, QTime time = QTime(0, 0)) {
    return QDateTime(QDate(y, m, d), time, Qt::UTC).toLocalTime();
}

TEST(WrittenDates, EveryWriterIsReadBackByItsReader) {
    const QDateTime instants[] = {
        dateTimeFromUnixMillis(-maxDateTimeMillis),
        utcAt(-271821, 12, 31, QTime(23, 59, 59, 999)),
        utcAt(-10000, 6, 15, QTime(12, 30)),
        utcAt(-1000, 1, 1),
        utcAt(-1, 12, 31, QTime(23, 59, 59, 999)),  // the last moment of 1 BC
        utcAt(1, 1, 1),
        utcAt(999, 3, 5, QTime(7, 8, 9, 10)),
        utcAt(2024, 3, 31, QTime(1, 30)),
        utcAt(9999, 12, 31, QTime(20, 0)),
        utcAt(10000, 1, 2),
        dateTimeFromUnixMillis(maxDateTimeMillis),
    };
    for (const DateTextPair& pair : dateTextPairs()) {
        SCOPED_TRACE(pair.name);
        for (const QDateTime& instant : instants) {
            const QString text = pair.write(instant);
            SCOPED_TRACE(text.toStdString());
            const std::optional<QDateTime> back = pair.read(text);
            // A text reader knows no year past 9999, in whatever zone the text was written.
            const bool readable =
                pair.readsYearsPast9999 ||
                std::max(instant.date().year(), instant.toUTC().date().year()) <= 9999;
            ASSERT_EQ(back.has_value(), readable);
            if (back) {
                EXPECT_EQ(back->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
            }
        }
    }
}

// The day of a text reads as that day's local midnight, whatever its year.
TEST(WrittenDates, TheDayTextReadsBackAsItsDay) {
    const struct {
        QDate day;
        const char* text;
    } cases[] = {
        // QDate has no year 0: 1 BC is leap, and so every 400th year before it.
        {QDate(-271820, 1, 1), "-271820-01-01"}, {QDate(-10001, 2, 29), "-10001-02-29"},
        {QDate(-1000, 3, 5), "-1000-03-05"},     {QDate(-1, 12, 31), "-0001-12-31"},
        {QDate(1, 1, 1), "0001-01-01"},          {QDate(2024, 3, 5), "2024-03-05"},
        {QDate(9999, 12, 31), "9999-12-31"},
    };
    const QRegularExpression pattern(QStringLiteral("\\A") + QLatin1String(dayTextPattern) +
                                     QStringLiteral("\\z"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isoDayText(c.day), QString::fromLatin1(c.text));
        EXPECT_TRUE(pattern.match(isoDayText(c.day)).hasMatch());
        const std::optional<QDateTime> back = tryParseDateTime(isoDayText(c.day));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.day.startOfDay());
    }
}

// The sale date's change is undone from its details when its snapshot lacks the old date (as
// the entries of older versions do): the details name the old day in a form the undo reads.
TEST(WrittenDates, ASaleDateOfAnyYearComesBackFromTheChangesDetails) {
    FreshDatabase fx;
    const struct {
        QDate saleDay;
        const char* written;
        bool undone;
    } cases[] = {
        {QDate(-10000, 6, 15), "-10000-06-15", true},
        {QDate(-1, 3, 5), "-0001-03-05", true},
        {QDate(1, 1, 1), "0001-01-01", true},
        {QDate(2023, 11, 30), "2023-11-30", true},
        {QDate(9999, 12, 31), "9999-12-31", true},
        // The date reader knows no year past 9999: the undo says the old date is missing.
        {QDate(10000, 1, 1), "10000-01-01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        fx.run([&c](Db& db) {
            const PlanInput in = termsInput(300000, 0, 3);
            const std::int64_t id =
                createSale(db, QString(), insertTestCustomer(db), QStringLiteral("تلاجة"),
                           std::nullopt, 10, in, computePlan(in), day(2024, 1, 10), {});
            const QDateTime sold = c.saleDay.startOfDay();
            db.execute(QStringLiteral("UPDATE contracts SET sale_date = ? WHERE id = ?"),
                       {unixSecondsOf(sold), id});
            ASSERT_TRUE(changeSaleDate(db, QString(), id, day(2024, 2, 15), false));
            const AuditLogData entry = auditEntries(db).back();
            EXPECT_EQ(entry.details, QStringLiteral("تاريخ العقد اتغيّر من ") +
                                         QString::fromLatin1(c.written) +
                                         QStringLiteral(" لـ 2024-02-15"));
            RowJson snapshot = RowJson::parse(entry.snapshot->toStdString());
            snapshot["contract"].erase("saleDate");
            db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE id = ?"),
                       {snapshotText(snapshot), entry.id});
            const std::optional<QString> refusal = undoAuditEntry(db, entry.id, QString());
            if (c.undone) {
                EXPECT_EQ(refusal, std::nullopt);
                EXPECT_EQ(contractById(db, id)->saleDate, sold);
            } else {
                EXPECT_EQ(refusal, QStringLiteral(
                                       "اللقطة القديمة مفيهاش تاريخ العقد — مينفعش يتراجع عنها."));
            }
        });
    }
}

}  // namespace
