/*
 * Checks the Arabic texts for distances in days, promises, dates and months, and the parser that
 * reads written date-times back. The distance tests turn a signed day count into a date around a
 * fixed reference and vary the time of day, since calendar days alone may decide the text. The
 * parser is held to a table of accepted and refused forms, then to local times around the clock
 * changes. Local times follow the zone of the process, so the Cairo cases meet a skipped or
 * repeated hour only when that zone is Cairo's.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Platform.h"
#include "shell/DateText.h"
#include "testkit/Fakes.h"
#include "testkit/QtPrinters.h"

namespace {

QString num(qint64 n) {
    return QString::number(n);
}

// The reference moment of the tables: mid-afternoon, so that its own time of day shows up if it
// leaked into the count.
const QDateTime reference(QDate(2024, 3, 10), QTime(15, 30));

// A negative count of days lies before the reference day, a positive one after it.
struct RelativeCase {
    qint64 days;
    QString text;
};

// The cases sit on both sides of each change of wording. One and two days have words of their own,
// 3 to 10 take the plural and 11 to 29 the singular. From 30 days on the text counts months of 30
// days, rounded to the nearest with halves going up: 44 is still one month, 45 / 30 = 1.5 gives 2,
// 74 gives 2, 75 / 30 = 2.5 gives 3, and 400 gives 13.
std::vector<RelativeCase> relativeCases() {
    const QString pastPrefix = QStringLiteral("فات عليه ");
    const QString aheadPrefix = QStringLiteral("بعد ");
    const QString months = QStringLiteral(" شهور");
    const QString days = QStringLiteral(" أيام");
    const QString day = QStringLiteral(" يوم");
    return {
        {0, QStringLiteral("النهاردة")},        {1, QStringLiteral("بكرة")},
        {-1, QStringLiteral("فات عليه يوم")},   {2, QStringLiteral("بعد يومين")},
        {-2, QStringLiteral("فات عليه يومين")}, {3, aheadPrefix + num(3) + days},
        {10, QStringLiteral("بعد 10 أيام")},    {11, QStringLiteral("بعد 11 يوم")},
        {29, QStringLiteral("بعد 29 يوم")},     {30, QStringLiteral("بعد شهر")},
        {44, QStringLiteral("بعد شهر")},        {45, QStringLiteral("بعد 2 شهور")},
        {74, aheadPrefix + num(2) + months},    {75, aheadPrefix + num(3) + months},
        {365, QStringLiteral("بعد 12 شهور")},   {-3, QStringLiteral("فات عليه 3 أيام")},
        {-10, pastPrefix + num(10) + days},     {-11, QStringLiteral("فات عليه 11 يوم")},
        {-29, pastPrefix + num(29) + day},      {-30, QStringLiteral("فات عليه شهر")},
        {-44, QStringLiteral("فات عليه شهر")},  {-45, pastPrefix + num(2) + months},
        {-400, pastPrefix + num(13) + months},
    };
}

TEST(DateText, RelativeDayTextByDistanceFromTheReferenceDay) {
    for (const RelativeCase& c : relativeCases()) {
        const QDate day = reference.date().addDays(c.days);
        // How long ago is the past text without its "فات عليه "; no day ahead has one.
        const QString past =
            c.days < 0 ? c.text.mid(QStringLiteral("فات عليه ").size()) : QString();
        // For -3 days the expected text is "3 أيام"; for today and the days ahead it is empty.
        EXPECT_EQ(pastDistanceText(QDateTime(day, QTime(23, 59)), reference), past) << c.days;
        // The time of day of either side never changes the text.
        EXPECT_EQ(relativeDayText(QDateTime(day, QTime(0, 5)), reference), c.text) << c.days;
        EXPECT_EQ(relativeDayText(QDateTime(day, QTime(23, 59)), reference), c.text) << c.days;
        // The reference moves to the start of its day here, the other end from its usual 15:30.
        EXPECT_EQ(relativeDayText(QDateTime(day, QTime(12, 0)), reference.date().startOfDay()),
                  c.text)
            << c.days;
    }
}

// Each pair is chosen so that the hours that really pass differ from what the two clock readings
// suggest; the text must follow the dates.
TEST(DateText, RelativeDayTextAcrossTheSpringClockChange) {
    // In Cairo the clocks jump from midnight to one o'clock on the last Friday of April.
    const QDateTime thursdayNight(QDate(2024, 4, 25), QTime(23, 0));
    EXPECT_EQ(relativeDayText(QDateTime(QDate(2024, 4, 26), QTime(12, 0)), thursdayNight),
              QStringLiteral("بكرة"));
    // The clocks read 25 and a half hours apart but only 24 and a half pass, and it is still two
    // days ahead.
    EXPECT_EQ(relativeDayText(QDateTime(QDate(2024, 4, 27), QTime(0, 30)), thursdayNight),
              QStringLiteral("بعد يومين"));
    // This day has no 00:00, so startOfDay() gives its first valid moment, one o'clock.
    EXPECT_EQ(relativeDayText(QDate(2024, 4, 26).startOfDay(), QDate(2024, 4, 26).startOfDay()),
              QStringLiteral("النهاردة"));
    EXPECT_EQ(relativeDayText(QDateTime(QDate(2024, 4, 25), QTime(8, 0)),
                              QDateTime(QDate(2024, 4, 26), QTime(9, 0))),
              QStringLiteral("فات عليه يوم"));
}

// A promise ahead is the relative text after "وعد يجيب ", month form included. A past one is
// worded separately: it ends in "ومجاش", has its own word for yesterday, and stays in days however
// old it is, so -45 reads 45 days where the relative text would say 2 months.
TEST(DateText, PromiseTexts) {
    const QString pastPrefix = QStringLiteral("وعد يجيب من ");
    const QString days = QStringLiteral("أيام");
    const QString end = QStringLiteral(" ومجاش");
    const std::pair<qint64, QString> cases[] = {
        {-1, QStringLiteral("وعد يجيب امبارح ومجاش")},
        {-2, QStringLiteral("وعد يجيب من يومين ومجاش")},
        {-3, pastPrefix + num(3) + u' ' + days + end},
        {-10, QStringLiteral("وعد يجيب من 10 أيام ومجاش")},
        {-11, QStringLiteral("وعد يجيب من 11 يوم ومجاش")},
        // The past form has no month variant.
        {-45, QStringLiteral("وعد يجيب من 45 يوم ومجاش")},
        {0, QStringLiteral("وعد يجيب النهاردة")},
        {1, QStringLiteral("وعد يجيب بكرة")},
        {30, QStringLiteral("وعد يجيب بعد شهر")},
        {11, QStringLiteral("وعد يجيب ") + QStringLiteral("بعد 11 يوم")},
    };
    for (const auto& [n, text] : cases) {
        const QDate day = reference.date().addDays(n);
        EXPECT_EQ(promiseText(QDateTime(day, QTime(21, 0)), reference), text) << n;
        EXPECT_EQ(promiseText(QDateTime(day, QTime(0, 1)), reference.date().startOfDay()), text)
            << n;
    }
}

TEST(DateText, WithoutAReferenceTheInjectedClockDecides) {
    // The day after 31 January falls in another month, so comparing day numbers alone (1 against
    // 31) would fail here.
    Platform::setClock(std::make_shared<FakeClock>(QDateTime(QDate(2025, 1, 31), QTime(9, 0))));
    const QDateTime tomorrow(QDate(2025, 2, 1), QTime(18, 0));
    EXPECT_EQ(relativeDayText(tomorrow), QStringLiteral("بكرة"));
    EXPECT_EQ(promiseText(QDateTime(QDate(2025, 1, 30), QTime(18, 0))),
              QStringLiteral("وعد يجيب امبارح ومجاش"));
    // The clock is shared by the whole process and must not stay fixed for later tests. The checks
    // above are EXPECTs, so a mismatch still reaches this line.
    Platform::reset();
}

TEST(DateText, FormatDateArabic) {
    EXPECT_EQ(formatDateArabic(QDateTime(QDate(2024, 12, 1), QTime(13, 0))),
              QStringLiteral("1 ديسمبر 2024"));
    EXPECT_EQ(formatDateArabic(QDate(2025, 3, 5).startOfDay()), QStringLiteral("5 مارس 2025"));
    // Read in the date-time's own zone.
    EXPECT_EQ(formatDateArabic(QDateTime(QDate(2024, 12, 1), QTime(23, 30), Qt::UTC)),
              QStringLiteral("1 ديسمبر 2024"));
    // An invalid date-time gives an empty text.
    EXPECT_EQ(formatDateArabic(QDateTime()), QString());
}

TEST(DateText, MonthNamesInOrder) {
    const QString names[] = {
        QStringLiteral("يناير"),  QStringLiteral("فبراير"), QStringLiteral("مارس"),
        QStringLiteral("إبريل"),  QStringLiteral("مايو"),   QStringLiteral("يونيو"),
        QStringLiteral("يوليو"),  QStringLiteral("أغسطس"),  QStringLiteral("سبتمبر"),
        QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر")};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(arabicMonthName(m), names[m - 1]) << m;
        EXPECT_EQ(formatDateArabic(QDate(2023, m, 9).startOfDay()),
                  QStringLiteral("9 ") + names[m - 1] + QStringLiteral(" 2023"));
    }
    // The numbers just outside 1 to 12 give an empty name; they do not wrap round to December or
    // January.
    EXPECT_EQ(arabicMonthName(0), QString());
    EXPECT_EQ(arabicMonthName(13), QString());
}

// An empty expected value means that the text must be refused.
struct DateParseCase {
    const char* text;
    std::optional<QDateTime> expected;
};

std::optional<QDateTime> local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

std::optional<QDateTime> utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A text without a zone is read as local time; one with Z or an offset becomes UTC, so 01:00 at
// +03:00 is 22:00 of the day before. Digits past the milliseconds are cut off (.1234567 gives
// 123), and a fraction is taken only after seconds. Values out of range are refused and not
// carried over: 30 February does not become 1 March. Spaces before the date, trailing text and
// digits other than ASCII are refused too.
TEST(DateText, TryParseDateTime) {
    const DateParseCase cases[] = {
        {"2024-05-01", local(2024, 5, 1)},
        {"20240501", local(2024, 5, 1)},
        {"2024-05-01T10:20:30.123", local(2024, 5, 1, 10, 20, 30, 123)},
        {"2024-05-01T10:20:30.1234567", local(2024, 5, 1, 10, 20, 30, 123)},
        {"2024-05-01T10:20:30,5", local(2024, 5, 1, 10, 20, 30, 500)},
        {"2024-05-01 10:20", local(2024, 5, 1, 10, 20)},
        {"2024-05-01T10", local(2024, 5, 1, 10)},
        {"20240501T102030", local(2024, 5, 1, 10, 20, 30)},
        {"+002024-05-01", local(2024, 5, 1)},
        {"2024-05-01T10:20:30Z", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T10:20:30 z", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T12:20:30+02:00", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T12:20:30+0200", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T12:20:30+02", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T07:50:30-02:30", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T01:00:00+03:00", utc(2024, 4, 30, 22)},
        {"", std::nullopt},
        {"hello", std::nullopt},
        {"2024-05-01abc", std::nullopt},
        {"2024-05-01\n", std::nullopt},
        {" 2024-05-01", std::nullopt},
        {"2024-5-1", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-05-01T25:00", std::nullopt},
        {"2024-05-01T10:20.5", std::nullopt},
        {"2024-05-01T10:20:30+2", std::nullopt},
        {"\u0662\u0660\u0662\u0664-\u0660\u0665-\u0660\u0661", std::nullopt},
        // Years up to 9999 and instants within 8.64e15 ms of the epoch only.
        {"9999-12-31T23:59:59.999", local(9999, 12, 31, 23, 59, 59, 999)},
        {"+009999-12-31", local(9999, 12, 31)},
        {"10000-01-01", std::nullopt},
        {"+010000-01-01", std::nullopt},
        {"+275760-09-13T00:00:00Z", std::nullopt},
        {"-100000-01-01T00:00:00Z", utc(-100000, 1, 1)},
        {"-271822-01-01T00:00:00Z", std::nullopt},
        {"-999999-01-01", std::nullopt},
    };
    for (const DateParseCase& c : cases) {
        const auto got = tryParseDateTime(QString::fromUtf8(c.text));
        // An ASSERT, because the lines below read both values and may do so only when both are
        // there.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(*got, *c.expected) << c.text;
        // Equality of QDateTime compares instants, so a local and a UTC value can be equal; the
        // kind of time needs its own check.
        EXPECT_EQ(got->timeSpec(), c.expected->timeSpec()) << c.text;
    }
}

TEST(DateText, ALocalTimeThatTheClockSkipsStillReads) {
    // In Cairo the last Friday of April 2024 has no midnight; the day still starts.
    const auto midnight = tryParseDateTime(QStringLiteral("2024-04-26"));
    ASSERT_TRUE(midnight);
    // The date alone reads as the first moment the day has, 01:00 in Cairo.
    EXPECT_EQ(*midnight, QDate(2024, 4, 26).startOfDay());
    const auto halfPast = tryParseDateTime(QStringLiteral("2024-04-26T00:30"));
    ASSERT_TRUE(halfPast);
    EXPECT_TRUE(halfPast->isValid());
    EXPECT_EQ(halfPast->date(), QDate(2024, 4, 26));
    // 00:30 falls in the skipped hour and is moved on by that hour to 01:30, half an hour after
    // the day's start at 01:00.
    EXPECT_EQ(midnight->msecsTo(*halfPast), 30 * 60 * 1000);
}

// The written text carries no offset, so the parser must settle on the same instant as the
// QDateTime constructor. The first time comes just after Cairo's skipped hour; the second lies in
// the hour that Cairo's clocks run through twice when they go back.
TEST(DateText, AWrittenLocalTimeReadsBackAsTheSameInstant) {
    for (const QDateTime& t : {QDateTime(QDate(2024, 4, 26), QTime(1, 15, 7, 250)),
                               QDateTime(QDate(2024, 10, 31), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(2025, 1, 2), QTime(8, 0))}) {
        const QString text = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const auto back = tryParseDateTime(text);
        ASSERT_TRUE(back) << text.toStdString();
        EXPECT_EQ(back->toMSecsSinceEpoch(), t.toMSecsSinceEpoch()) << text.toStdString();
        EXPECT_EQ(back->timeSpec(), Qt::LocalTime);
    }
}

}  // namespace
