#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "documents/PdfFonts.h"
#include "documents/PdfLayout.h"
#include "platform/PdfPrinter.h"
#include "security/ReceiptPaper.h"

struct AppSettings;

// The page kit of every paper the shop prints or shares (receipts, statements, reports).
//
// How a document is made:
//   1. const PdfFonts fonts = loadPdfFonts();              // once per run, cached
//   2. const PdfPageTheme theme = PdfDocs::buildRtlPageTheme(
//          PdfPageFormat::a4Document(), PdfPageFormat::a4Document().contentMargins,
//          fonts.regular, fonts.bold);
//   3. build the content from blocks: PdfDocs::buildPdfHeader, pdfInfoRow, pdfTableCell in a
//      pdf::Table, ..., and the plain blocks of PdfLayout.h (pdf::column, pdf::row, pdf::text);
//   4. PdfDocs::renderPage(theme, content) for a one-page paper (A5, or a roll page as long as
//      its content), or PdfDocs::renderFlow(theme, blocks, footer) for papers over several
//      pages: blocks are placed top to bottom, a pdf::table is split between rows and its
//      header rows are repeated on every page it continues on, and each page gets the footer
//      made for its PdfPageContext (pdfPageFooter gives "صفحة i من n").
// The results are the bytes of a PDF file. layPage and layFlow lay the same pages out and keep
// them (PaperPages), to be written as PDF bytes and drawn again on a printer. Every size is in
// points (1/72 inch).

// A page format. A roll has a fixed width and no fixed height.
struct PdfPageFormat {
    double width = 0;
    double height = 0;         // 0 on a roll: the page is as long as its content
    double formatMargin = 0;   // the format's own margin on every side (for print jobs)
    QMarginsF contentMargins;  // the margins the content is laid out in (left, top, right, bottom)

    bool isRoll() const { return height <= 0; }
    double contentWidth() const { return width - contentMargins.left() - contentMargins.right(); }

    static PdfPageFormat a5Receipt();     // 148 × 210 mm
    static PdfPageFormat a4Document();    // 210 × 297 mm
    static PdfPageFormat roll80();        // 80 mm wide
    static PdfPageFormat roll57();        // 57 mm wide
    static PdfPageFormat printDefault();  // what a print job uses when it is given no format
    // roll80 for ReceiptPaper::roll80, roll57 for any other paper.
    static PdfPageFormat rollFor(ReceiptPaper paper);
};

// The named colours of the pages.
namespace PdfPalette {
inline const QColor navy{0x18, 0x29, 0x4A};
inline const QColor ink{0x13, 0x1D, 0x2E};
inline const QColor grey{0x6B, 0x7A, 0x90};
inline const QColor line{0xDD, 0xE3, 0xEC};
inline const QColor pale{0xF4, 0xF7, 0xFB};
inline const QColor green{0x27, 0x80, 0x1F};
inline const QColor greenBackground{0xED, 0xF7, 0xEB};
inline const QColor red{0xB3, 0x26, 0x1E};
inline const QColor redBackground{0xFD, 0xED, 0xEC};
inline const QColor amber{0x9A, 0x67, 0x00};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor black{0x00, 0x00, 0x00};
}  // namespace PdfPalette

// A format with the margins its content is laid out in and the page's fonts; the pages read
// right to left and are drawn over a white background.
struct PdfPageTheme {
    PdfPageFormat format;
    QMarginsF margins;
    pdf::PdfFont regular;
    pdf::PdfFont bold;
    Qt::LayoutDirection direction = Qt::RightToLeft;
    double wordSpacing = 1.6;

    double contentWidth() const { return format.width - margins.left() - margins.right(); }
};

// Where a page stands in its document; page numbers start at 1.
struct PdfPageContext {
    int pageNumber = 1;
    int pageCount = 1;
};

struct PdfInfoRowOptions {
    bool wide = false;  // the label takes 4 parts and the value 7 parts, the value wraps
    std::optional<QColor> valueColour = std::nullopt;
    bool emphasis = false;
};

struct PdfCellOptions {
    QColor colour = PdfPalette::ink;
    bool bold = false;
    pdf::Align align = pdf::Align::centre;
};

// A paper laid out in pages, kept as the blocks placed on each page. The same drawing makes
// the PDF file (pdf) and the printed pages (paintPage on the printer's painter), so a printer
// gets the texts and lines of the file, not a picture of them.
class PaperPages final : public VectorPages {
  public:
    // A block and the rectangle it is drawn into, in points from the page's corner.
    struct Placed {
        pdf::BlockPtr block;
        QRectF rect;
    };

    PaperPages(QSizeF pageSize, std::vector<std::vector<Placed>> pages);

    int pageCount() const override;
    QSizeF pageSize(int page) const override;
    // Paints the page white, then its blocks.
    void paintPage(int page, QPainter& painter) const override;

    // The pages as the bytes of a PDF file of pages of this size; a mark, when given, goes into
    // the file's metadata, where pdfMarkOf finds it.
    QByteArray pdf(const QString& mark = {}) const;

  private:
    QSizeF size_;
    std::vector<std::vector<Placed>> pages_;
};
using PaperPagesPtr = std::shared_ptr<const PaperPages>;

// The mark PaperPages::pdf wrote into a PDF file's metadata; none for a file without one (or
// not a PDF).
std::optional<QString> pdfMarkOf(const QByteArray& pdf);

// The pages of a flow written as its blocks come, each page drawn into the file and let go once
// the next block does not fit on it: the pages renderFlow makes of the same blocks with no
// footer, without holding every block of a long table at once. A table comes as its header
// rows (startTable) and then its body rows one at a time (addRow); its header is repeated on
// every page it continues on and never stands alone at the foot of a page.
class PdfFlowWriter {
  public:
    explicit PdfFlowWriter(const PdfPageTheme& theme);
    ~PdfFlowWriter();
    PdfFlowWriter(const PdfFlowWriter&) = delete;
    PdfFlowWriter& operator=(const PdfFlowWriter&) = delete;

    void add(const pdf::BlockPtr& block);
    // The table's ratios, border and header rows; its body rows, if any, come after them.
    void startTable(const pdf::Table& table);
    void addRow(const pdf::TableRow& row);
    // The pages drawn into the file so far.
    int pagesWritten() const;
    // The last page drawn; the bytes of the PDF file.
    QByteArray finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

class PdfDocs {
  public:
    PdfDocs() = delete;

    static PdfPageTheme buildRtlPageTheme(const PdfPageFormat& format, const QMarginsF& margins,
                                          const pdf::PdfFont& regular, const pdf::PdfFont& bold);

    // Paints the page white, ignoring the margins.
    static void whitePageBackground(QPainter& painter, const QSizeF& page);

    // A text style of the kit's fonts: regular or bold.
    static pdf::TextStyle style(double size, const QColor& colour, bool bold = false);
    // A text style in a named font (the extra bold of the large figures).
    static pdf::TextStyle style(double size, const QColor& colour, const pdf::PdfFont& font);

    // The header of a document: shop name (or "بيع بالتقسيط") and phone, an optional QR code,
    // the title pill with an optional "رقم" line, then a navy rule.
    static pdf::BlockPtr buildPdfHeader(const AppSettings& settings, const QString& title,
                                        const std::optional<QString>& number = std::nullopt,
                                        const std::optional<QString>& qrData = std::nullopt);

    static pdf::BlockPtr pdfInfoRow(const QString& label, const QString& value,
                                    const PdfInfoRowOptions& options = {});

    static pdf::TableBorder pdfTableBorder();
    // A report table's cell: the text centred in 10 points, ink, 6 points inside.
    static pdf::TableCell pdfReportCell(const QString& text);
    // A report table's heading row: the titles so, in bold white on navy.
    static pdf::TableRow pdfReportHeading(const QStringList& titles);
    static pdf::BlockPtr pdfTableCell(const QString& text, const PdfCellOptions& options = {});

    // A centred label (9 pt grey) over its value (11.5 pt bold).
    static pdf::BlockPtr pdfLabelOverValue(const QString& label, const QString& value,
                                           const std::optional<QColor>& valueColour = std::nullopt);

    // "<shop>  •  صفحة i من n  •  <date>" under a thin rule.
    static pdf::BlockPtr pdfPageFooter(const QString& shopName, const PdfPageContext& page,
                                       const QDateTime& today);

    // "كود الاستعلام: " and the code, left to right, in the given font.
    static pdf::BlockPtr pdfLookupCodeLine(const QString& code, const pdf::PdfFont& font);

    // The two signature boxes "توقيع العميل" and "توقيع المستلم".
    static pdf::BlockPtr pdfSignatureRow();

    static pdf::BlockPtr pdfQrCode(const QString& text, double size, const QColor& colour);

    // One page. A fixed-size page lays the content out in the page's content area (so a
    // flexible space pushes what follows it to the foot); a roll page is as long as the content.
    static QByteArray renderPage(const PdfPageTheme& theme, const pdf::BlockPtr& content);
    // The page renderPage writes, kept as its laid-out blocks.
    static PaperPagesPtr layPage(const PdfPageTheme& theme, const pdf::BlockPtr& content);

    using FooterBuilder = std::function<pdf::BlockPtr(const PdfPageContext&)>;

    // Several pages of a fixed-size format: the blocks in order, a new page where the next one
    // does not fit, tables split between rows with their header rows repeated; each page ends
    // in its footer.
    static QByteArray renderFlow(const PdfPageTheme& theme, const std::vector<pdf::BlockPtr>& flow,
                                 const FooterBuilder& footer);
    // The pages renderFlow writes, kept as their laid-out blocks.
    static PaperPagesPtr layFlow(const PdfPageTheme& theme, const std::vector<pdf::BlockPtr>& flow,
                                 const FooterBuilder& footer);

    // The pages renderFlow makes of the blocks: the blocks of each page, top to bottom.
    static std::vector<std::vector<pdf::BlockPtr>> paginate(const PdfPageTheme& theme,
                                                            const std::vector<pdf::BlockPtr>& flow,
                                                            const FooterBuilder& footer);
};
