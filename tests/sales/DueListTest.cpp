/*
 * Checks the due-instalment list from the filters down to the exported files. month() and
 * twoMonths() build rows in memory, so nothing here reads a database. The filter tests classify
 * single rows by calendar days against a given today, the DueListIndex tests count and place those
 * rows, and the CSV and PDF tests feed the same two months to both exporters. The day is passed in
 * by each test rather than read from a clock, so the expected dates and totals stay fixed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "documents/CsvText.h"
#include "documents/PdfFonts.h"
#include "sales/DueFilter.h"
#include "sales/DueListExport.h"
#include "security/AppSettings.h"
#include "testkit/PdfReaders.h"

namespace {

// The zone is fixed to Cairo, so results do not depend on the machine's own zone. startOfDay()
// gives the first instant that exists on that day, which is not 00:00 when midnight is skipped.
QDateTime cairoDay(int y, int m, int d) {
    return QDate(y, m, d).startOfDay(QTimeZone("Africa/Cairo"));
}

// Amounts are in hundredths of a pound: the default 100000 is 1,000 pounds. The contract id goes
// into both the contract and the month, as the two must agree, and the month number is 1 for each
// row, so tests tell rows apart by contract id.
DueRow month(std::int64_t contractId, const QDateTime& due, std::int64_t amountDue = 100000,
             std::int64_t paid = 0, const QString& name = QStringLiteral("علي"),
             const QString& phone = QStringLiteral("01012345678")) {
    DueRow r;
    r.contract.id = contractId;
    r.contract.deviceName = QStringLiteral("تلاجة");
    r.customer.name = name;
    r.customer.phone1 = phone;
    r.row.contractId = contractId;
    r.row.number = 1;
    r.row.dueDate = due;
    r.row.amountDue = amountDue;
    r.row.originalAmount = amountDue;
    r.row.amountPaid = paid;
    return r;
}

// The promised filter is left out because it accepts any row and would add the same label to each
// result. Labels come out in the order of allDueFilters, and the expected lists must be written in
// that order.
QStringList filtersOf(const DueRow& row, const QDateTime& today) {
    QStringList out;
    for (DueFilter f : allDueFilters)
        if (f != DueFilter::promised && matchesDueFilter(f, row, today)) out << dueFilterLabel(f);
    return out;
}

// daysLate is positive for a month already late, 0 on its due day and negative for one still
// ahead: due in 7 days is -7.
struct BoundaryCase {
    const char* what;
    QDateTime today;
    QDateTime due;
    std::int64_t daysLate;
    QStringList filters;
};

}  // namespace

// Every boundary of the filters, in an ordinary week and in the weeks of Cairo's clock
// changes: the spring change skips the midnight of 2025-04-25 (that day starts at 01:00), the
// autumn one repeats an hour at the end of 2025-10-30. Counting 24-hour steps would put a
// month one day off across either change.
TEST(DueFilter, BoundariesInCalendarDaysAlsoAcrossCairoClockChanges) {
    const QString all = QStringLiteral("الكل");
    const QString late30 = QStringLiteral("متأخر شهر+");
    const QString late = QStringLiteral("متأخر");
    const QString today = QStringLiteral("النهاردة");
    const QString week = QStringLiteral("الأسبوع ده");
    // An ordinary day with no clock change within 31 days before it or 8 days after. addDays()
    // moves by calendar day and keeps the clock time, so t.addDays(-31) is the start of 7
    // February.
    const QDateTime t = cairoDay(2025, 3, 10);
    // The spring rows sit where a count of hours goes wrong. From 22 to 30 April is 8 days but
    // only 191 hours, and 191 / 24 cut down gives 7, which would put the month in the week filter.
    // From 19 April to 20 May is 31 days but 743 hours, which gives 30 and would lose the
    // month-late filter. In autumn, seven steps of 24 hours from 27 October end at 23:00 on 2
    // November, a day short.
    const BoundaryCase cases[] = {
        {"31 days late", t, t.addDays(-31), 31, {all, late30}},
        {"30 days late", t, t.addDays(-30), 30, {all, late}},
        {"1 day late", t, t.addDays(-1), 1, {all, late}},
        {"due today", t, t, 0, {all, today}},
        {"due tomorrow", t, t.addDays(1), -1, {all, week}},
        {"due in 7 days", t, t.addDays(7), -7, {all, week}},
        {"due in 8 days", t, t.addDays(8), -8, {all}},
        // Spring: the week ahead of 22 April holds the short day.
        {"spring, in 7 days", cairoDay(2025, 4, 22), cairoDay(2025, 4, 29), -7, {all, week}},
        {"spring, in 8 days", cairoDay(2025, 4, 22), cairoDay(2025, 4, 30), -8, {all}},
        {"spring, the day after the change",
         cairoDay(2025, 4, 25),
         cairoDay(2025, 4, 24),
         1,
         {all, late}},
        {"spring, the short day due today",
         cairoDay(2025, 4, 25),
         cairoDay(2025, 4, 25),
         0,
         {all, today}},
        {"spring, 31 days across it",
         cairoDay(2025, 5, 20),
         cairoDay(2025, 4, 19),
         31,
         {all, late30}},
        {"spring, 30 days across it",
         cairoDay(2025, 5, 20),
         cairoDay(2025, 4, 20),
         30,
         {all, late}},
        // Autumn: the long day is in the week.
        {"autumn, 1 day late", cairoDay(2025, 10, 31), cairoDay(2025, 10, 30), 1, {all, late}},
        {"autumn, in 7 days", cairoDay(2025, 10, 27), cairoDay(2025, 11, 3), -7, {all, week}},
        {"autumn, in 8 days", cairoDay(2025, 10, 27), cairoDay(2025, 11, 4), -8, {all}},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DueRow row = month(1, c.due);
        EXPECT_EQ(dueDaysLate(row, c.today), c.daysLate);
        // Comparing the whole list also proves that the filters exclude one another: 31 days late
        // is in the month-late filter and not in the plain late one, and 8 days ahead is left with
        // "all" alone.
        EXPECT_EQ(filtersOf(row, c.today), c.filters);
        // The promised filter takes whatever the promised rows hold.
        EXPECT_TRUE(matchesDueFilter(DueFilter::promised, row, c.today));
    }
}

// Walking all the filters checks both sides: the two late ones must be alerts, and a filter that
// wrongly became one would add a label and fail the comparison.
TEST(DueFilter, OnlyTheLateChipsAreAlerts) {
    QStringList alerts;
    for (DueFilter f : allDueFilters)
        if (isAlertDueFilter(f)) alerts << dueFilterLabel(f);
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("متأخر شهر+"), QStringLiteral("متأخر")}));
}

// Every chip's count is the number of rows its filter shows, and the shown rows keep the
// order of their source; the promised filter shows the promised rows.
TEST(DueListIndex, CountsEqualTheRowsEachFilterShows) {
    const QDateTime t = cairoDay(2025, 3, 10);
    const std::vector<DueRow> due = {
        month(1, t.addDays(-40)),
        month(2, t.addDays(-31)),
        month(3, t.addDays(-30)),
        month(4, t.addDays(-1)),
        month(5, t),
        month(6, t),
        month(7, t.addDays(3)),
        month(8, t.addDays(7)),
    };
    // The month of contract 3 is in both lists on purpose. The promised list is a source of its
    // own, so a month there neither leaves the due list nor changes its counts.
    const std::vector<DueRow> promised = {month(9, t.addDays(20)), month(3, t.addDays(-30))};
    const DueListIndex index(&due, &promised, t);
    // Positions count within the filter's own source: {0, 1} means contracts 1 and 2 under
    // late30Plus but contracts 9 and 3 under promised. at() throws for a filter with no entry
    // here, so a filter added to allDueFilters needs its expected rows too.
    const std::map<DueFilter, std::vector<std::int32_t>> expected = {
        {DueFilter::all, {0, 1, 2, 3, 4, 5, 6, 7}},
        {DueFilter::late30Plus, {0, 1}},
        {DueFilter::late1To30, {2, 3}},
        {DueFilter::today, {4, 5}},
        {DueFilter::promised, {0, 1}},
        {DueFilter::thisWeek, {6, 7}},
    };
    for (DueFilter f : allDueFilters) {
        SCOPED_TRACE(dueFilterLabel(f).toStdString());
        EXPECT_EQ(index.shownPositions(f), expected.at(f));
        EXPECT_EQ(index.count(f), static_cast<std::int64_t>(expected.at(f).size()));
    }
    // Addresses are compared, not contents: the index must hand back the caller's own vectors.
    // Both vectors therefore have to outlive any use of sourceOf().
    EXPECT_EQ(&index.sourceOf(DueFilter::promised), &promised);
    EXPECT_EQ(&index.sourceOf(DueFilter::today), &due);
}

TEST(DueListIndex, WithoutRowsEveryCountIsZero) {
    const std::vector<DueRow> none;
    // The promised list may be null. Its filter then counts 0 like the others.
    const DueListIndex index(&none, nullptr, cairoDay(2025, 3, 10));
    for (DueFilter f : allDueFilters) {
        EXPECT_EQ(index.count(f), 0);
        EXPECT_TRUE(index.shownPositions(f).empty());
    }
}

TEST(DueListIndex, TotalIsTheRemainingOfTheShownRows) {
    const QDateTime t = cairoDay(2025, 3, 10);
    const std::vector<DueRow> due = {month(1, t, 100000, 25050), month(2, t, 50000),
                                     month(3, t.addDays(-3), 70000)};
    // The total follows the given positions and takes off what was paid: 100000 - 25050 = 74950,
    // plus 50000. The third month's 70000 is not among the positions and stays out.
    EXPECT_EQ(dueRemainingTotal(due, {0, 1}), 74950 + 50000);
}

// ---- CSV ----

namespace {

// Two months: one due yesterday, partly paid, of a customer whose phone starts with "+" and
// whose name holds a comma; one due today.
std::vector<DueRow> twoMonths(const QDateTime& t) {
    // The first month has 150000 - 24950 = 125050 left, the second 30000, so exports must show
    // 1250.50, 300 and a total of 1550.50. The second customer's empty phone covers the blank
    // field.
    return {month(1, t.addDays(-1), 150000, 24950, QStringLiteral("أحمد, الكبير"),
                  QStringLiteral("+201012345678")),
            month(2, t, 30000, 0, QStringLiteral("منى"), QString())};
}

}  // namespace

TEST(DueListCsv, ExactBytesOfTwoRows) {
    const QDateTime t = cairoDay(2026, 3, 5);
    const QByteArray bytes =
        buildCsvText(dueListCsvRows(twoMonths(t), QStringLiteral("متأخر"), t)).toUtf8();
    // The expected bytes begin with the UTF-8 mark, and each line ends in CRLF. A name with a
    // comma is put in quotes, and the phone gets a leading apostrophe, since spreadsheet programs
    // take a field that starts with "+" as a formula. Whole amounts have no decimals (300), others
    // have two (1250.50).
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
                                "الأقساط المستحقة — متأخر,2026-03-05\r\n"
                                "\r\n"
                                "العميل,التليفون,الجهاز,ميعاد القسط,أيام التأخير,الباقي بالجنيه\r\n"
                                "\"أحمد, الكبير\",\"'+201012345678\",تلاجة,2026-03-04,1,1250.50\r\n"
                                "منى,,تلاجة,2026-03-05,0,300\r\n"
                                "\r\n"
                                "الإجمالي,,,,,1550.50\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(dueListCsvFileName(t), QStringLiteral("الأقساط-المستحقة-2026-03-05.csv"));
}

// Written a row at a time for the shown months (their places in the list), the file's bytes are
// those of the document of the same months.
TEST(DueListCsv, TheRowsWrittenByTheirPlacesAreTheSameBytes) {
    const QDateTime t = cairoDay(2026, 3, 5);
    const std::vector<DueRow> rows = twoMonths(t);
    // {1} skips the first month, so a writer that ignored the places would fail. {} must give the
    // same bytes as a document built from no months.
    const std::vector<std::vector<std::int32_t>> placesCases = {{0, 1}, {1}, {}};
    for (const std::vector<std::int32_t>& places : placesCases) {
        SCOPED_TRACE(places.size());
        std::vector<DueRow> shown;
        for (std::int32_t p : places) shown.push_back(rows[static_cast<std::size_t>(p)]);
        QByteArray bytes;
        // The sink appends because the writer may hand over the document in several pieces. The
        // bytes are compared only after finish() has ended the document.
        CsvWriter csv([&bytes](const QByteArray& chunk) { bytes += chunk; }, 16);
        writeDueListCsv(csv, rows, places, QStringLiteral("متأخر"), t);
        csv.finish();
        EXPECT_EQ(bytes, buildCsvText(dueListCsvRows(shown, QStringLiteral("متأخر"), t)).toUtf8());
    }
}

// Read back as a spreadsheet program does: Python's csv module over UTF-8 with its mark.
TEST(DueListCsv, ReadsBackWithArabicIntact) {
    const QDateTime t = cairoDay(2026, 3, 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("due.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buildCsvText(dueListCsvRows(twoMonths(t), QStringLiteral("الكل"), t)).toUtf8());
    // Closing flushes the file, so Python finds all the bytes on disk.
    file.close();
    QProcess python;
    // utf-8-sig drops the leading mark, which would otherwise stick to the first title cell.
    // newline='' leaves the line ends to the csv module, as that module asks, and
    // ensure_ascii=False prints Arabic as letters instead of escapes.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))"),
                  path});
    // This is false both when python3 cannot be started and when it runs past 30 seconds, so the
    // test needs python3 on the path.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    // The quotes around the comma name are gone after parsing, while the apostrophe before the
    // phone stays as part of the value. Blank lines come back as empty lists.
    EXPECT_EQ(
        out, QStringLiteral("[[\"الأقساط المستحقة — الكل\", \"2026-03-05\"], [], [\"العميل\", "
                            "\"التليفون\", \"الجهاز\", \"ميعاد القسط\", \"أيام التأخير\", \"الباقي "
                            "بالجنيه\"], [\"أحمد, الكبير\", \"'+201012345678\", \"تلاجة\", "
                            "\"2026-03-04\", \"1\", \"1250.50\"], [\"منى\", \"\", \"تلاجة\", "
                            "\"2026-03-05\", \"0\", \"300\"], [], [\"الإجمالي\", \"\", \"\", \"\", "
                            "\"\", \"1550.50\"]]"));
}

// ---- PDF ----

TEST(DueListPdf, TextReadBackWithDaysLateAndTotals) {
    const QDateTime t = cairoDay(2026, 3, 5);
    AppSettings settings;
    settings.businessName = QStringLiteral("محل النور");
    settings.businessPhone = QStringLiteral("01000000000");
    const QByteArray pdf = buildDueListPdf(settings, loadPdfFonts(), twoMonths(t),
                                           dueListPdfSubtitle(QStringLiteral("الكل")), t);
    const QString text = pdfText(pdf);
    // Unlike the CSV, the PDF groups thousands (1,550.50) and its phone is looked for without the
    // apostrophe. A failure prints the whole extracted text, which shows whether a part is missing
    // or only read differently.
    for (const QString& part :
         {QStringLiteral("محل النور"), QStringLiteral("الأقساط المستحقة"),
          QStringLiteral("فلتر: الكل"), QStringLiteral("المطلوب تحصيله"), QStringLiteral("2 قسط"),
          QStringLiteral("1,550.50"), QStringLiteral("العميل"), QStringLiteral("التأخير"),
          QStringLiteral("1,250.50"), QStringLiteral("يوم"), QStringLiteral("—"),
          QStringLiteral("منى"), QStringLiteral("+201012345678")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    savePdfImages(pdf, QStringLiteral("due-list-pdf"));
}

// The progress tells the pages laid out of the pages the whole list will take at the pace so
// far (never fewer than one more while months are left), and the closing once all are in.
TEST(DueListPdf, ProgressTellsThePagesOfTheWhole) {
    // The estimate is pages * months / laidOut, rounded up: 1 * 15333 / 20 = 766.65 gives 767, and
    // 120 * 15333 / 3205 = 574.09 gives 575. With no page yet there is no pace and no estimate.
    // The last case shows that "all months are in" is decided before "no page yet", as an empty
    // list goes straight to the closing text.
    const struct {
        int pages;
        std::int64_t laidOut, months;
        const char* text;
    } cases[] = {
        {0, 0, 15333, "بنكتب الصفحات…"},
        {1, 20, 15333, "بنكتب الصفحات: 1 من حوالي 767"},
        {120, 3205, 15333, "بنكتب الصفحات: 120 من حوالي 575"},
        {572, 15330, 15333, "بنكتب الصفحات: 572 من حوالي 573"},
        {572, 15333, 15333, "بنقفل الملف…"},
        {0, 0, 0, "بنقفل الملف…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dueListPdfProgressText(c.pages, c.laidOut, c.months), QString::fromUtf8(c.text))
            << c.pages << " " << c.laidOut;
}

// The pages reported as they are written, each with the months laid out before it ends.
TEST(DueListPdf, EachWrittenPageIsReportedWithTheMonthsBeforeIt) {
    const QDateTime t(QDate(2024, 6, 15), QTime(12, 0));
    std::vector<DueRow> rows;
    // 120 equal months are enough to fill more than one page, which the comparison of neighbouring
    // reports below needs.
    for (int i = 0; i < 120; ++i) rows.push_back(twoMonths(t).front());
    std::vector<std::int32_t> positions(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) positions[i] = static_cast<std::int32_t>(i);
    std::vector<std::pair<int, std::int64_t>> reports;
    buildDueListPdf(AppSettings{}, loadPdfFonts(), rows, positions, QStringLiteral("فلتر: الكل"), t,
                    [&](int pages, std::int64_t months) { reports.emplace_back(pages, months); });
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, static_cast<int>(i) + 1);
        // Strictly rising counts mean each page took at least one new month. The count stays below
        // 120 even on the last page, because months on a page are not all counted before that page
        // ends.
        EXPECT_GT(reports[i].second, i ? reports[i - 1].second : 0);
        EXPECT_LT(reports[i].second, 120);
    }
}

// No rows is valid input: a document is still built, with a sentence in place of the months and a
// count of 0.
TEST(DueListPdf, EmptyListSaysSo) {
    const QDateTime t = cairoDay(2026, 3, 5);
    const QByteArray pdf = buildDueListPdf(AppSettings{}, loadPdfFonts(), {},
                                           dueListPdfSubtitle(QStringLiteral("متأخر")), t);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("مفيش أقساط في القايمة دي."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0 قسط"))) << text.toStdString();
}
