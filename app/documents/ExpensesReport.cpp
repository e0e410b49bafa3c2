/*
 * Lays out the expenses of a period as CSV rows and as a PDF, from a list the caller has already
 * read. Neither builder sorts or filters: the dates passed in only label the report, so they must
 * be the ones the rows were read for. Both compute the total from the same list they print, which
 * keeps the total and the rows in agreement.
 */
#include "documents/ExpensesReport.h"

#include "documents/CsvText.h"
#include "documents/Expenses.h"
#include "documents/PdfDocs.h"
#include "documents/PdfFonts.h"
#include "security/AppSettings.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

QList<CsvRow> expensesCsvRows(const std::vector<Expense>& expenses, const QDateTime& from,
                              const QDateTime& to) {
    QList<CsvRow> out = csvReportOpening(QStringLiteral("تقرير المصاريف"), from.date(), to.date());
    // The six extra rows are the three of the opening, the headings, the empty row and the total:
    // 10 expenses make 16 rows.
    out.reserve(static_cast<qsizetype>(expenses.size()) + 6);
    out.append({QStringLiteral("التاريخ"), QStringLiteral("البند"), QStringLiteral("البيان"),
                QStringLiteral("المبلغ بالجنيه")});
    // An expense without a note still gets an empty third cell, or its amount would slide into the
    // note's column.
    for (const Expense& e : expenses)
        out.append({csvDate(e.date.date()), e.category, e.description.value_or(QString()),
                    csvMoney(e.amount)});
    out.append(CsvRow());
    // The two empty cells put the total in the fourth column, under the amounts.
    out.append(
        {QStringLiteral("الإجمالي"), QString(), QString(), csvMoney(expensesTotal(expenses))});
    return out;
}

QString expensesCsvFileName(const QDateTime& from, const QDateTime& to) {
    return csvPeriodFileName(QStringLiteral("المصاريف-"), from.date(), to.date());
}

QString expensesPdfFileName() {
    return QStringLiteral("تقرير-المصاريف.pdf");
}

// Blocks are gathered top to bottom in flow and turned into pages only by renderFlow at the end.
QByteArray buildExpensesPdf(const AppSettings& settings, const PdfFonts& fonts,
                            const std::vector<Expense>& expenses, const QDateTime& from,
                            const QDateTime& to) {
    using namespace pdf;
    const PdfPageFormat format = PdfPageFormat::a4Document();
    const PdfPageTheme theme =
        PdfDocs::buildRtlPageTheme(format, QMarginsF(30, 26, 30, 36), fonts.regular, fonts.bold);

    std::vector<BlockPtr> flow;
    flow.push_back(PdfDocs::buildPdfHeader(settings, QStringLiteral("تقرير المصاريف")));
    flow.push_back(vspace(8));
    flow.push_back(text(QStringLiteral("عن الفترة من ") + formatDateArabic(from) +
                            QStringLiteral(" إلى ") + formatDateArabic(to),
                        PdfDocs::style(11, PdfPalette::grey)));
    flow.push_back(vspace(12));
    flow.push_back(
        box(column({text(QStringLiteral("إجمالي مصاريف الفترة"),
                         centred(PdfDocs::style(11, PdfPalette::grey))),
                    vspace(4),
                    text(formatMoneyExact(expensesTotal(expenses)),
                         centred(PdfDocs::style(20, PdfPalette::navy, fonts.extraBold)))},
                   ColumnAlign::centre),
            BoxStyle{QMarginsF(10, 14, 10, 14), PdfPalette::pale, PdfPalette::navy, 1, 8}));
    flow.push_back(vspace(14));
    // An empty period still gets its header, dates and a total of zero; this sentence then stands
    // in place of a table with headings alone.
    if (expenses.empty()) {
        flow.push_back(text(QStringLiteral("مفيش مصاريف متسجلة في الفترة دي."),
                            PdfDocs::style(12, PdfPalette::grey)));
        return PdfDocs::renderFlow(theme, flow, nullptr);
    }

    const auto cell = &PdfDocs::pdfReportCell;
    Table table;
    // One ratio for each cell, in the order of the heading and the rows below. The note gets 2.2,
    // twice the category's 1.1. A column added to the table needs a ratio, a heading and a cell.
    table.ratios = {1.3, 1.1, 2.2, 1.1};
    table.border = PdfDocs::pdfTableBorder();
    // The heading is the first body row, so that a table running onto another page does not
    // print it again.
    table.body.reserve(expenses.size() + 1);
    table.body.push_back(
        PdfDocs::pdfReportHeading({QStringLiteral("التاريخ"), QStringLiteral("البند"),
                                   QStringLiteral("البيان"), QStringLiteral("المبلغ")}));
    for (const Expense& e : expenses) {
        TableRow line;
        line.cells = {cell(formatDateArabic(e.date)), cell(e.category),
                      cell(e.description.value_or(QString())),
                      cell(formatMoneyExact(e.amount, false))};
        table.body.push_back(std::move(line));
    }
    // The table is moved into its block, so rows must be added before this point.
    flow.push_back(std::make_shared<TableBlock>(std::move(table)));
    return PdfDocs::renderFlow(theme, flow, nullptr);
}
