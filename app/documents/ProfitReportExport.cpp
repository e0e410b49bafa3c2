/*
 * Turns one period's profit figures into CSV rows and into a one-page A4 report. Both start from
 * the same ProfitByKind and call totalProfitFigures for the combined numbers, so the two outputs
 * agree on the totals. The CSV runs one list of label and function pairs over the installment,
 * cash and total figures. The page collects blocks from top to bottom in a vector and hands them
 * to layPage at the end, and buildProfitPdfDocument takes the PDF bytes from that same layout.
 */
#include "documents/ProfitReportExport.h"

#include <functional>

#include "documents/CsvText.h"
#include "documents/PdfFonts.h"
#include "documents/ProfitReport.h"
#include "security/AppSettings.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

// One CSV row: a UTF-8 label and the function that reads or derives its amount from a single
// ProfitFigures. Because the function takes the figures as an argument, the same entry serves the
// installment, cash and total columns.
struct CsvFigure {
    const char* label;
    // Holds a lambda for a stored field and a plain function such as netSales for a derived
    // amount, so the loop in profitCsvRows treats both alike.
    std::function<std::int64_t(const ProfitFigures&)> of;
};

// The list is built on the first call and kept; the language makes that first initialisation safe
// between threads. The order here is the row order in the file. The PDF page writes its labels out
// separately, so a label changed here has to be changed in profitReportPages too if both are to
// read the same.
const std::vector<CsvFigure>& csvFigures() {
    static const std::vector<CsvFigure> rows = {
        {"قيمة العقود اللي اتعملت", [](const ProfitFigures& f) { return f.salesValue; }},
        {"سعر جملة اللي اتباع", [](const ProfitFigures& f) { return f.costSold; }},
        {"اللي اتحصّل فعلًا", [](const ProfitFigures& f) { return f.collected; }},
        {"غرامات تأخير محصّلة", [](const ProfitFigures& f) { return f.lateFees; }},
        {"المصاريف", [](const ProfitFigures& f) { return f.expenses; }},
        {"تسويات وخصومات ومشطوب", [](const ProfitFigures& f) { return f.writeOffs; }},
        {"مكسبك لو الكل دفع", profitIfAllPay},
        {"صافي البيع بعد المصاريف والمشطوب", netSales},
        {"مكسبك اللي في إيدك", profitInHand},
        {"صافي اللي في إيدك بعد المصاريف", netInHand},
        {"فلوسك اللي لسه في السوق", [](const ProfitFigures& f) { return f.outstanding; }},
    };
    return rows;
}

}  // namespace

// The total column applies each function to the summed figures, so derived amounts such as
// netInHand are worked out from the totals and not by adding up the two cells beside them.
QList<CsvRow> profitCsvRows(const ProfitByKind& parts, const QDateTime& from, const QDateTime& to) {
    const ProfitFigures total = totalProfitFigures(parts);
    QList<CsvRow> out = csvReportOpening(QStringLiteral("تقرير الأرباح"), from.date(), to.date());
    // The headings fix the cell order of the loop below: label, installment, cash, total. A column
    // added to one must be added to the other at the same place.
    out.append({QStringLiteral("البند"), QStringLiteral("التقسيط"), QStringLiteral("الكاش"),
                QStringLiteral("الإجمالي")});
    for (const CsvFigure& figure : csvFigures())
        out.append({QString::fromUtf8(figure.label), csvMoney(figure.of(parts.installment)),
                    csvMoney(figure.of(parts.cash)), csvMoney(figure.of(total))});
    return out;
}

// The dates alone go into the name, so two exports of the same days get the same name whatever
// their times of day.
QString profitCsvFileName(const QDateTime& from, const QDateTime& to) {
    return csvPeriodFileName(QStringLiteral("تقرير-الأرباح-"), from.date(), to.date());
}

QString profitPdfFileName() {
    return QStringLiteral("تقرير-الأرباح.pdf");
}

QString profitPrintJobName() {
    return QStringLiteral("تقرير-الأرباح");
}

// Builds the page from the combined figures; the separate parts are used again in the comparison
// table near the end. The blocks appear on paper in the order they are pushed.
PaperPagesPtr profitReportPages(const AppSettings& settings, const PdfFonts& fonts,
                                const QDateTime& from, const ProfitByKind& parts,
                                const QDateTime& to) {
    using namespace pdf;
    const ProfitFigures t = totalProfitFigures(parts);
    // QMarginsF takes left, top, right, bottom: 30 at the sides, 26 above and 36 below.
    const PdfPageTheme theme = PdfDocs::buildRtlPageTheme(
        PdfPageFormat::a4Document(), QMarginsF(30, 26, 30, 36), fonts.regular, fonts.bold);

    // A headline box: a small grey label over a large amount. The one colour paints both the
    // amount and the outline, so passing red or green changes the two together.
    const auto figureBox = [&](const QString& label, std::int64_t amount, const QColor& colour,
                               const QColor& background) {
        return box(column({text(label, centred(PdfDocs::style(11, PdfPalette::grey))), vspace(4),
                           text(formatMoneyExact(amount),
                                centred(PdfDocs::style(20, colour, fonts.extraBold)))},
                          ColumnAlign::centre),
                   BoxStyle{QMarginsF(10, 14, 10, 14), background, colour, 1, 8});
    };
    // A section heading: a navy bar 15 wide and 4 high, a gap of 7, then the title taking the rest
    // of the row.
    const auto sectionTitle = [](const QString& title) {
        return row({{box(space(15, 4), BoxStyle{QMarginsF(), PdfPalette::navy, {}, 0, 0})},
                    {hspace(7)},
                    flexItem(text(title, PdfDocs::style(13.5, PdfPalette::ink, true)))},
                   CrossAlign::centre);
    };
    // Decided once, so the headline box and the last line of the details have the same colour for
    // the same amount. Exactly zero is not a loss and stays green.
    const bool loss = netInHand(t) < 0;

    std::vector<BlockPtr> page;
    page.push_back(PdfDocs::buildPdfHeader(settings, QStringLiteral("تقرير الأرباح")));
    page.push_back(vspace(8));
    page.push_back(text(QStringLiteral("عن الفترة من ") + formatDateArabic(from) +
                            QStringLiteral(" إلى ") + formatDateArabic(to),
                        PdfDocs::style(11, PdfPalette::grey)));
    page.push_back(vspace(12));
    page.push_back(
        row({flexItem(figureBox(QStringLiteral("صافي مكسبك اللي في إيدك"), netInHand(t),
                                loss ? PdfPalette::red : PdfPalette::green,
                                loss ? PdfPalette::redBackground : PdfPalette::greenBackground)),
             {hspace(10)},
             flexItem(figureBox(QStringLiteral("فلوسك اللي لسه في السوق"), t.outstanding,
                                PdfPalette::navy, PdfPalette::pale))}));
    page.push_back(vspace(14));
    page.push_back(sectionTitle(QStringLiteral("تفاصيل الفترة")));
    page.push_back(vspace(6));
    // Appends to page through a reference, so a call lands wherever the page has got to and the
    // order of the calls is the order of the lines. It must not be called once page has been moved
    // from.
    const auto line = [&](const char* label, const QString& value, PdfInfoRowOptions options = {}) {
        page.push_back(PdfDocs::pdfInfoRow(QString::fromUtf8(label), value, options));
    };
    line("قيمة العقود اللي اتعملت", formatMoneyExact(t.salesValue));
    line("سعر جملة اللي اتباع", formatMoneyExact(t.costSold));
    line("اللي اتحصّل فعلًا", formatMoneyExact(t.collected));
    // A period without late fees leaves this line out, while the CSV keeps its row with a zero so
    // that its shape stays the same.
    if (t.lateFees > 0) line("غرامات تأخير محصّلة", formatMoneyExact(t.lateFees));
    line("المصاريف", formatMoneyExact(t.expenses));
    // Write-offs are held as a positive amount, so the minus sign is put in front here by hand: a
    // stored 5000 piasters is printed as minus 50, in red. Zero drops the line.
    if (t.writeOffs > 0)
        line("تسويات وخصومات ومشطوب",
             minusSign() + QStringLiteral(" ") + formatMoneyExact(t.writeOffs),
             {.valueColour = PdfPalette::red});
    // Above the divider stand the stored figures, below it the amounts derived from them.
    page.push_back(divider(16, 0.6, PdfPalette::line));
    line("مكسبك لو الكل دفع", formatMoneyExact(profitIfAllPay(t)), {.emphasis = true});
    line("صافي البيع بعد المصاريف والمشطوب", formatMoneyExact(netSales(t)), {.emphasis = true});
    line("مكسبك اللي في إيدك", formatMoneyExact(profitInHand(t)),
         {.valueColour = PdfPalette::green, .emphasis = true});
    // Repeats the amount of the first headline box and takes its colour from the same loss flag;
    // the line before it is green whatever its amount.
    line("صافي اللي في إيدك بعد المصاريف", formatMoneyExact(netInHand(t)),
         {.valueColour = loss ? PdfPalette::red : PdfPalette::green, .emphasis = true});

    // The comparison table needs both kinds to be active; otherwise the page goes from the details
    // straight to its foot.
    if (bothKindsActive(parts)) {
        page.push_back(vspace(14));
        page.push_back(sectionTitle(QStringLiteral("التقسيط مقابل الكاش")));
        page.push_back(vspace(6));
        const auto cell = &PdfDocs::pdfReportCell;
        Table table;
        // One ratio per column, four in all, matching the four headings and the four cells of
        // kindRow. They add up to 5.8, so the name column gets 1.6 / 5.8, about 28 percent of the
        // width.
        table.ratios = {1.6, 1.4, 1.4, 1.4};
        table.border = PdfDocs::pdfTableBorder();
        table.header.push_back(
            PdfDocs::pdfReportHeading({QStringLiteral("النوع"), QStringLiteral("بعت بـ"),
                                       QStringLiteral("قبضت"), QStringLiteral("مكسب محقّق")}));
        // The last column is profitInHand while the headline box shows netInHand, so these two
        // rows are not a breakdown of the headline amount.
        const auto kindRow = [&](const QString& name, const ProfitFigures& f) {
            TableRow r;
            r.cells = {cell(name), cell(formatMoneyExact(f.salesValue, false)),
                       cell(formatMoneyExact(f.collected, false)),
                       cell(formatMoneyExact(profitInHand(f), false))};
            return r;
        };
        table.body.push_back(kindRow(QStringLiteral("التقسيط"), parts.installment));
        table.body.push_back(kindRow(QStringLiteral("الكاش"), parts.cash));
        page.push_back(pdf::table(table));
    }
    // Takes up the height left on the page, which pushes the note below it down to the foot.
    // Content added after this point would land at the foot as well.
    page.push_back(flexibleSpace());
    page.push_back(text(QStringLiteral("الورقة دي فيها تكلفة ومكاسب — متتطبعش لعميل."),
                        centred(PdfDocs::style(9, PdfPalette::grey))));
    // page is moved from here, so neither it nor the line helper may be used afterwards.
    return PdfDocs::layPage(theme, column(std::move(page)));
}

QByteArray buildProfitPdfDocument(const AppSettings& settings, const PdfFonts& fonts,
                                  const QDateTime& from, const ProfitByKind& parts,
                                  const QDateTime& to) {
    return profitReportPages(settings, fonts, from, parts, to)->pdf();
}
