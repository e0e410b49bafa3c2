/*
 * Writes the due list out as CSV and as PDF. Both CSV functions feed dueListCsvLines, which fixes
 * the order of the lines and asks its caller for each month and for what to do with each line, so
 * the collected and the streamed document cannot differ. The PDF is built front to back through a
 * PdfFlowWriter: heading, total box, then the table row by row, with an optional callback as pages
 * fill. Positions index into rows and are not range-checked, so they must belong to that same
 * list.
 */
#include "sales/DueListExport.h"

#include <algorithm>

#include "documents/CsvText.h"
#include "documents/PdfDocs.h"
#include "documents/PdfFonts.h"
#include "sales/DueFilter.h"
#include "security/AppSettings.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

// Every line of the CSV in order, to line: the title, an empty line, the headings, a line per
// month (count of them, the i-th from rowAt), an empty line and the total.
template <class RowAt, class Line>
void dueListCsvLines(std::size_t count, RowAt rowAt, const QString& filterLabel,
                     const QDateTime& today, Line line) {
    line({QStringLiteral("الأقساط المستحقة — ") + filterLabel, csvDate(today.date())});
    line(CsvRow());
    line({QStringLiteral("العميل"), QStringLiteral("التليفون"), QStringLiteral("الجهاز"),
          QStringLiteral("ميعاد القسط"), QStringLiteral("أيام التأخير"),
          QStringLiteral("الباقي بالجنيه")});
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const DueRow& r = rowAt(i);
        // A month not yet due shows 0 here rather than a negative count; the PDF shows a dash for
        // the same month.
        const std::int64_t late = std::max<std::int64_t>(0, dueDaysLate(r, today));
        total += r.remaining();
        line({r.customer.name, r.customer.phone1, r.contract.deviceName,
              csvDate(r.row.dueDate.date()), csvCount(late), csvMoney(r.remaining())});
    }
    line(CsvRow());
    line({QStringLiteral("الإجمالي"), QString(), QString(), QString(), QString(), csvMoney(total)});
}

}  // namespace

QList<CsvRow> dueListCsvRows(const std::vector<DueRow>& rows, const QString& filterLabel,
                             const QDateTime& today) {
    QList<CsvRow> out;
    // The 5 extra rows are the title, the two empty rows, the headings and the total.
    out.reserve(static_cast<qsizetype>(rows.size()) + 5);
    dueListCsvLines(
        rows.size(), [&rows](std::size_t i) -> const DueRow& { return rows[i]; }, filterLabel,
        today, [&out](CsvRow cells) { out.append(std::move(cells)); });
    return out;
}

void writeDueListCsv(CsvWriter& csv, const std::vector<DueRow>& rows,
                     const std::vector<std::int32_t>& positions, const QString& filterLabel,
                     const QDateTime& today) {
    // Each line goes straight to the writer, and the months are read through positions, so a
    // filtered list needs no copy of its rows.
    dueListCsvLines(
        positions.size(),
        [&](std::size_t i) -> const DueRow& {
            return rows[static_cast<std::size_t>(positions[i])];
        },
        filterLabel, today, [&csv](const CsvRow& cells) { csv.row(cells); });
}

QString dueListCsvFileName(const QDateTime& today) {
    return QStringLiteral("الأقساط-المستحقة-") + csvDate(today.date()) + QStringLiteral(".csv");
}

QString dueListPdfFileName() {
    return QStringLiteral("الأقساط-المستحقة.pdf");
}

QString dueListPdfSubtitle(const QString& filterLabel) {
    return QStringLiteral("فلتر: ") + filterLabel;
}

QString dueListPdfProgressText(int pages, std::int64_t monthsLaidOut, std::int64_t months) {
    // Tested first, so an empty list (0 of 0) also reads as being closed.
    if (monthsLaidOut >= months) return QStringLiteral("بنقفل الملف…");
    // Until a page and a month are in there is no pace to project from, and monthsLaidOut is the
    // divisor below.
    if (pages < 1 || monthsLaidOut < 1) return QStringLiteral("بنكتب الصفحات…");
    // The pages ahead as many as the months ahead take at the pace so far (the first page,
    // under the heading and the total, holds fewer).
    const std::int64_t whole = std::max<std::int64_t>(
        pages + 1, (static_cast<std::int64_t>(pages) * months + monthsLaidOut - 1) / monthsLaidOut);
    // The estimate rounds up: 3 pages holding 70 of 500 months give (3 * 500 + 69) / 70 = 22
    // pages. It is worked out afresh on every call, so the figure can shift as more months are
    // laid out.
    return QStringLiteral("بنكتب الصفحات: %1 من حوالي %2").arg(pages).arg(whole);
}

QByteArray buildDueListPdf(const AppSettings& settings, const PdfFonts& fonts,
                           const std::vector<DueRow>& rows, const QString& subtitle,
                           const QDateTime& today) {
    // Lists every row in its own order, so the whole list goes through the same code as a filtered
    // one.
    std::vector<std::int32_t> positions(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) positions[i] = static_cast<std::int32_t>(i);
    return buildDueListPdf(settings, fonts, rows, positions, subtitle, today);
}

QByteArray buildDueListPdf(const AppSettings& settings, const PdfFonts& fonts,
                           const std::vector<DueRow>& rows,
                           const std::vector<std::int32_t>& positions, const QString& subtitle,
                           const QDateTime& today,
                           const std::function<void(int, std::int64_t)>& pageWritten) {
    using namespace pdf;
    const PdfPageFormat format = PdfPageFormat::a4Document();
    const PdfPageTheme theme =
        PdfDocs::buildRtlPageTheme(format, QMarginsF(30, 26, 30, 36), fonts.regular, fonts.bold);
    const auto rowAt = [&](std::size_t i) -> const DueRow& {
        return rows[static_cast<std::size_t>(positions[i])];
    };
    // Summed in a pass of its own because the total stands above the table, and a page already
    // written cannot be filled in later.
    std::int64_t total = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) total += rowAt(i).remaining();

    // Each page goes into the file as soon as it is full: the rows are made into blocks one at
    // a time and let go with their page.
    PdfFlowWriter file(theme);
    file.add(PdfDocs::buildPdfHeader(settings, QStringLiteral("الأقساط المستحقة")));
    file.add(vspace(8));
    file.add(text(subtitle + QStringLiteral(" — ") + formatDateArabic(today),
                  PdfDocs::style(11, PdfPalette::grey)));
    file.add(vspace(12));
    file.add(box(
        column(
            {text(QStringLiteral("المطلوب تحصيله (") + countText(std::int64_t(positions.size())) +
                      QStringLiteral(" قسط)"),
                  PdfDocs::style(11, PdfPalette::grey)),
             vspace(4),
             text(formatMoneyExact(total), PdfDocs::style(20, PdfPalette::red, fonts.extraBold))}),
        BoxStyle{QMarginsF(10, 14, 10, 14), PdfPalette::redBackground, PdfPalette::red, 1, 8}));
    file.add(vspace(14));
    // An empty list still gives a complete PDF, with the zero total and this sentence in place of
    // a table.
    if (positions.empty()) {
        file.add(text(QStringLiteral("مفيش أقساط في القايمة دي."),
                      PdfDocs::style(12, PdfPalette::grey)));
        return file.finish();
    }

    const auto cell = [](const QString& content, const TextStyle& style) {
        return TableCell{padded(text(content, style), QMarginsF(6, 6, 6, 6))};
    };
    const TextStyle head = PdfDocs::style(10, PdfPalette::white, true);
    const TextStyle body = PdfDocs::style(10, PdfPalette::ink);
    TextStyle phone = body;
    phone.ltr = true;  // "+20 ..." keeps its plus sign in front

    Table table;
    // One ratio per column: the six here, the six titles below and the six cells of each line must
    // stay in the same order and number.
    table.ratios = {1.8, 1.2, 1.4, 1.3, 0.9, 1.1};
    table.border = PdfDocs::pdfTableBorder();
    TableRow header;
    // The titles are plain char literals, so they have to be decoded as UTF-8 to become a QString.
    for (const char* title : {"العميل", "التليفون", "الجهاز", "ميعاد القسط", "التأخير", "الباقي"})
        header.cells.push_back(cell(QString::fromUtf8(title), head));
    header.background = PdfPalette::navy;
    table.header.push_back(std::move(header));
    // The table handed over holds only its ratios, border and heading row. The months follow one
    // at a time through addRow, which keeps them from piling up in the table.
    file.startTable(table);
    // The page count last passed to pageWritten, so that rows landing on the same page do not
    // report it again.
    int reported = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const DueRow& r = rowAt(i);
        // Left negative for months still ahead, since the text and the red background below only
        // ask whether it is above 0.
        const std::int64_t late = dueDaysLate(r, today);
        TableRow line;
        line.cells = {
            cell(r.customer.name, body),
            cell(r.customer.phone1, phone),
            cell(r.contract.deviceName, body),
            cell(formatDateArabic(r.row.dueDate), body),
            cell(late > 0 ? countText(late) + QStringLiteral(" يوم") : QStringLiteral("—"), body),
            cell(formatMoneyExact(r.remaining(), false), body)};
        if (late > 0) line.background = PdfPalette::redBackground;
        file.addRow(line);
        // The page count is compared after each row, since a page is written when a row no longer
        // fits on it. If the row at i = 24 opens page 2, the call is pageWritten(1, 24), for rows
        // 0 to 23. An empty callback skips all of this.
        if (pageWritten && file.pagesWritten() != reported) {
            reported = file.pagesWritten();
            // The month that opened the new page is not on a written page yet.
            pageWritten(reported, static_cast<std::int64_t>(i));
        }
    }
    // Closes the document and hands back its bytes, so no row can be added after it.
    return file.finish();
}
