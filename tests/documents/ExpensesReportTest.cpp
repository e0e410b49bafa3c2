/*
 * Checks the two exports of a list of expenses, a CSV text and a PDF, with no database or window.
 * The CSV tests pass expensesCsvRows into buildCsvText and compare the whole output or whole
 * lines, which pins the quoting, the number form, the line ends and the byte order mark. The PDF
 * tests build the bytes and search the text read back from them. Amounts go in as whole hundredths
 * of a pound, and aprilExpenses feeds one test of either kind.
 */
#include <gtest/gtest.h>

#include "documents/CsvText.h"
#include "documents/Expenses.h"
#include "documents/ExpensesReport.h"
#include "documents/PdfFonts.h"
#include "security/AppSettings.h"
#include "testkit/Dates.h"
#include "testkit/PdfReaders.h"

namespace {

// The moment given fills both date fields of the record. The amount is in hundredths: 150050
// stands for 1500.50.
Expense spent(std::int64_t id, const QDateTime& at, std::int64_t amount, const QString& category,
              OptText note = std::nullopt) {
    return Expense{id, at, amount, category, std::move(note), at};
}

// Newest first, as the period's list comes.
std::vector<Expense> aprilExpenses() {
    // The rows differ in what they exercise: an amount with a fraction and a note opening with a
    // minus, a whole amount and a note holding a comma, and an amount under one pound with no
    // note. The sum is 150050 + 150000 + 5 = 300055, printed as 3000.55.
    return {
        spent(3, day(2025, 4, 26), 150050, QStringLiteral("صيانة"), QStringLiteral("-تكييف")),
        spent(2, day(2025, 4, 25), 150000, QStringLiteral("إيجار"), QStringLiteral("محل, ومخزن")),
        spent(1, day(2025, 4, 21), 5, QStringLiteral("مواصلات")),
    };
}

}  // namespace

TEST(ExpensesCsv, TheExactBytesOfAPeriod) {
    const QString text =
        buildCsvText(expensesCsvRows(aprilExpenses(), day(2025, 4, 21), day(2025, 4, 27)));
    // The first three bytes are the UTF-8 byte order mark. A comma puts the cell in quotes, a
    // leading minus also adds an apostrophe, a missing note leaves an empty cell, and a whole
    // amount drops its fraction, so 150000 becomes 1500.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "تقرير المصاريف\r\n"
        "من,2025-04-21,إلى,2025-04-27\r\n"
        "\r\n"
        "التاريخ,البند,البيان,المبلغ بالجنيه\r\n"
        "2025-04-26,صيانة,\"'-تكييف\",1500.50\r\n"
        "2025-04-25,إيجار,\"محل, ومخزن\",1500\r\n"
        "2025-04-21,مواصلات,,0.05\r\n"
        "\r\n"
        "الإجمالي,,,3000.55\r\n";
    EXPECT_EQ(text.toUtf8(), expected);
}

// What the user typed is text however it reads: a description "-2" is not the number -2, and
// keeps the guard of every text that opens with a minus. The amounts stay numbers.
TEST(ExpensesCsv, ADescriptionThatReadsAsANumberStaysText) {
    // The negative amount shows the contrast inside one row: -200 is written bare as -2, while the
    // category and note "-2" get the apostrophe. The total is -200 + 150 + 4200 = 4150, hence
    // 41.50.
    const std::vector<Expense> expenses = {
        spent(3, day(2025, 4, 26), -200, QStringLiteral("-2"), QStringLiteral("-2")),
        spent(2, day(2025, 4, 25), 150, QStringLiteral("صيانة"), QStringLiteral("-1.50")),
        spent(1, day(2025, 4, 21), 4200, QStringLiteral("42"), QStringLiteral("42")),
    };
    const QString text =
        buildCsvText(expensesCsvRows(expenses, day(2025, 4, 21), day(2025, 4, 27)));
    // The line breaks at both ends make the match cover a whole row, so an extra cell or a stray
    // quote fails it.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2025-04-26,\"'-2\",\"'-2\",-2\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2025-04-25,صيانة,\"'-1.50\",1.50\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2025-04-21,42,42,42\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nالإجمالي,,,41.50\r\n"))) << text.toStdString();
}

TEST(ExpensesCsv, AnEmptyPeriodStillHasItsFrameAndAZeroTotal) {
    const QString text = buildCsvText(expensesCsvRows({}, day(2025, 4, 1), day(2025, 4, 30)));
    EXPECT_EQ(text.toUtf8(), QByteArray("\xEF\xBB\xBF"
                                        "تقرير المصاريف\r\n"
                                        "من,2025-04-01,إلى,2025-04-30\r\n"
                                        "\r\n"
                                        "التاريخ,البند,البيان,المبلغ بالجنيه\r\n"
                                        "\r\n"
                                        "الإجمالي,,,0\r\n"));
}

TEST(ExpensesCsv, TheFileNameNamesTheDaysOnScreenNotTheQueryBound) {
    // The end day reads the same whether it comes as the day's start or as its last millisecond.
    EXPECT_EQ(expensesCsvFileName(day(2024, 3, 1), day(2024, 3, 31)),
              QStringLiteral("المصاريف-2024-03-01-2024-03-31.csv"));
    // The end bound of the query is the same day's last millisecond.
    EXPECT_EQ(expensesCsvFileName(day(2024, 3, 1), endOfDay(day(2024, 3, 31))),
              QStringLiteral("المصاريف-2024-03-01-2024-03-31.csv"));
    // Unlike the CSV name, this one takes no period, so it is the same for every report.
    EXPECT_EQ(expensesPdfFileName(), QStringLiteral("تقرير-المصاريف.pdf"));
}

TEST(ExpensesPdf, TheReportReadsBackWithItsPeriodTotalAndRows) {
    AppSettings settings;
    settings.businessName = QStringLiteral("محل النور");
    const QByteArray pdf = buildExpensesPdf(settings, loadPdfFonts(), aprilExpenses(),
                                            day(2025, 4, 21), day(2025, 4, 27));
    const QString text = pdfText(pdf);
    // Short pieces are searched for, which leaves the layout between them free. The PDF groups
    // thousands, 3,000.55, where the CSV writes 3000.55.
    for (const QString& part :
         {QStringLiteral("محل النور"), QStringLiteral("تقرير المصاريف"),
          QStringLiteral("عن الفترة من"), QStringLiteral("إجمالي مصاريف الفترة"),
          QStringLiteral("3,000.55"), QStringLiteral("التاريخ"), QStringLiteral("البيان"),
          QStringLiteral("1,500.50"), QStringLiteral("1,500"), QStringLiteral("0.05"),
          QStringLiteral("تكييف"), QStringLiteral("مواصلات"), QStringLiteral("2025")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    savePdfImages(pdf, QStringLiteral("expenses-pdf"));
}

TEST(ExpensesPdf, AnEmptyPeriodSaysSoUnderAZeroTotal) {
    const QByteArray pdf =
        buildExpensesPdf(AppSettings{}, loadPdfFonts(), {}, day(2025, 4, 1), day(2025, 4, 30));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("مفيش مصاريف متسجلة في الفترة دي.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("إجمالي مصاريف الفترة"))) << text.toStdString();
    // Without rows the table's column heading is left out too.
    EXPECT_FALSE(text.contains(QStringLiteral("البيان"))) << text.toStdString();
}

TEST(ExpensesPdf, ALongPeriodRunsOverPagesWithTheHeadingOnce) {
    std::vector<Expense> many;
    // The days run back from 1 April to 2 January, 89 days earlier, so the 90 rows stay inside the
    // period and newest first.
    for (int i = 0; i < 90; ++i)
        many.push_back(
            spent(100 - i, day(2025, 4, 1).addDays(-i), 1000 + i, QStringLiteral("رواتب")));
    const QByteArray pdf =
        buildExpensesPdf(AppSettings{}, loadPdfFonts(), many, day(2025, 1, 1), day(2025, 4, 1));
    const QStringList pages = pdfPagesText(pdf);
    // Must stop the test here, because the second page is read below.
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pdfText(pdf).count(QStringLiteral("البيان")), 1);
    EXPECT_FALSE(pages.at(1).contains(QStringLiteral("البيان")));
}
