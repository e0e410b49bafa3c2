/*
 * Turns blocks of text, tables and rules into pages measured in points, then into PDF bytes or
 * drawings on a painter. Small builders make the shared pieces (header, info rows, table cells,
 * footer), and layPage or layFlow gives each block a page and a rectangle, kept in PaperPages.
 * PaperPages draws those rectangles through PdfPages, which owns the Qt writer and painter.
 * PdfFlowWriter follows the page-break rules of paginate but draws each full page at once, so a
 * change to those rules belongs in both. Blocks are measured at the theme's content width
 * throughout, so the heights used for breaking pages match the heights drawn.
 */
#include "documents/PdfDocs.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "data/Errors.h"
#include "security/AppSettings.h"
#include "shell/DateText.h"

using namespace pdf;

namespace {

// An inch is 72 points or 25.4 mm, so 80 mm becomes about 226.77 points and 210 mm about 595.28.
constexpr double pointsPerMm = 72.0 / 25.4;

// Writes pages of one size into PDF bytes.
// The metadata packet that carries a paper's mark: one attribute of the program's own
// namespace, found again by pdfMarkOf.
const QByteArray markAttribute = QByteArrayLiteral("pellomar:mark=\"");

// The mark sits inside a quoted XML attribute, so it is escaped first: a raw quote in it would end
// the attribute early and pdfMarkOf would read back only the part before it. The text is stored as
// UTF-8, which pdfMarkOf decodes again.
QByteArray markPacket(const QString& mark) {
    return QByteArrayLiteral(
               "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "<rdf:Description rdf:about=\"\" xmlns:pellomar=\"urn:pellomar:paper\" ") +
           markAttribute + mark.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("\"/>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
}

// One PDF file being written into memory. The constructor leaves the first page open, so newPage
// is called only between pages, and finish is called once, last, because it destroys the writer
// that newPage needs.
class PdfPages {
  public:
    explicit PdfPages(const QSizeF& page, const QString& mark = {}) {
        // The order matters: the writer needs an open buffer, and the resolution, metadata and
        // page size have to be set before the painter begins, since beginning opens the first page
        // with them.
        buffer_.open(QIODevice::WriteOnly);
        writer_.emplace(&buffer_);
        writer_->setResolution(72);  // one device unit is one point
        writer_->setCreator(QStringLiteral("بيلومار"));
        if (!mark.isEmpty()) writer_->setDocumentXmpMetadata(markPacket(mark));
        // ExactMatch keeps the size as given, where Qt's default matching may swap it for a
        // standard size close to it. The margins are zero because the placed rectangles already
        // include the theme's margins, which would otherwise be counted twice.
        writer_->setPageLayout(
            QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        if (!painter_.begin(&*writer_)) throw AppError(QStringLiteral("مقدرناش نعمل ملف الـ PDF"));
        startPage();
    }

    QPainter& painter() { return painter_; }

    void newPage() {
        writer_->newPage();
        startPage();
    }

    // Ending the painter makes Qt complete the document, so the buffer is read only after that;
    // read earlier, it would hold an unfinished file.
    QByteArray finish() {
        painter_.end();
        writer_.reset();
        return buffer_.data();
    }

  private:
    void startPage() {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }

    // Declared in order of dependence: members are destroyed in reverse, so the painter goes
    // before the writer it draws on, and the writer before its buffer, also when an exception cuts
    // the work short.
    QBuffer buffer_;
    std::optional<QPdfWriter> writer_;
    QPainter painter_;
};

// The height is a parameter because a roll's format holds 0; layPage passes the height it has
// worked out from the content. The margins come from the theme, not from the format's
// contentMargins.
QRectF contentRect(const PdfPageTheme& theme, double pageHeight) {
    const QMarginsF& m = theme.margins;
    return QRectF(m.left(), m.top(), theme.contentWidth(), pageHeight - m.top() - m.bottom());
}

// Meaningful for fixed formats only: a roll's height of 0 less its margins gives a negative
// result.
double contentHeight(const PdfPageTheme& theme) {
    return theme.format.height - theme.margins.top() - theme.margins.bottom();
}

// Page sizes come in millimetres but both kinds of margin in points, so a format margin given in
// millimetres is converted by the caller. A height of 0 stays 0, which is what isRoll tests.
PdfPageFormat format(double widthMm, double heightMm, double marginPt, QMarginsF content) {
    return PdfPageFormat{widthMm * pointsPerMm, heightMm * pointsPerMm, marginPt, content};
}

}  // namespace

PdfPageFormat PdfPageFormat::a5Receipt() {
    return format(148, 210, 2 * 10 * pointsPerMm, QMarginsF(26, 26, 26, 26));
}

// In points the page is about 595.28 by 841.89; less the margins of 30 at each side, 26 above and
// 36 below, the content area is about 535.28 by 779.89.
PdfPageFormat PdfPageFormat::a4Document() {
    return format(210, 297, 2 * 10 * pointsPerMm, QMarginsF(30, 26, 30, 36));
}

// Height 0 marks a roll. The content is about 210.77 points wide: 226.77 less 8 at each side.
PdfPageFormat PdfPageFormat::roll80() {
    return format(80, 0, 5 * pointsPerMm, QMarginsF(8, 10, 8, 10));
}

PdfPageFormat PdfPageFormat::roll57() {
    return format(57, 0, 5 * pointsPerMm, QMarginsF(8, 10, 8, 10));
}

PdfPageFormat PdfPageFormat::printDefault() {
    return a4Document();
}

PdfPageFormat PdfPageFormat::rollFor(ReceiptPaper paper) {
    return paper == ReceiptPaper::roll80 ? roll80() : roll57();
}

PdfPageTheme PdfDocs::buildRtlPageTheme(const PdfPageFormat& format, const QMarginsF& margins,
                                        const PdfFont& regular, const PdfFont& bold) {
    PdfPageTheme theme;
    theme.format = format;
    theme.margins = margins;
    theme.regular = regular;
    theme.bold = bold;
    return theme;
}

void PdfDocs::whitePageBackground(QPainter& painter, const QSizeF& page) {
    painter.fillRect(QRectF(QPointF(0, 0), page), PdfPalette::white);
}

TextStyle PdfDocs::style(double size, const QColor& colour, bool bold) {
    const PdfFonts fonts = loadPdfFonts();
    return style(size, colour, bold ? fonts.bold : fonts.regular);
}

TextStyle PdfDocs::style(double size, const QColor& colour, const PdfFont& font) {
    TextStyle s;
    s.size = size;
    s.colour = colour;
    s.font = font;
    return s;
}

// An absent number or QR text leaves its part out altogether, while a present but empty number
// still prints its label. The shop's name and phone are trimmed first, so a name of spaces counts
// as missing and gets the default heading, and such a phone gets no line.
BlockPtr PdfDocs::buildPdfHeader(const AppSettings& settings, const QString& title,
                                 const std::optional<QString>& number,
                                 const std::optional<QString>& qrData) {
    const QString name = settings.businessName.trimmed();
    const QString phone = settings.businessPhone.trimmed();

    std::vector<BlockPtr> shop{text(name.isEmpty() ? QStringLiteral("بيع بالتقسيط") : name,
                                    style(19, PdfPalette::navy, true))};
    if (!phone.isEmpty()) {
        TextStyle phoneStyle = style(10.5, PdfPalette::grey);
        phoneStyle.ltr = true;
        shop.push_back(text(phone, phoneStyle));
    }

    std::vector<BlockPtr> titleBlock{
        box(text(title, style(13, PdfPalette::white, true)),
            BoxStyle{QMarginsF(14, 6, 14, 6), PdfPalette::navy, std::nullopt, 0, 6})};
    // The label and the number are separate texts because only the number is set left to right; in
    // one text they would have to share a direction.
    if (number) {
        TextStyle numberStyle = style(9, PdfPalette::grey);
        numberStyle.ltr = true;
        titleBlock.push_back(vspace(4));
        titleBlock.push_back(row({{text(QStringLiteral("رقم "), style(9, PdfPalette::grey))},
                                  {text(*number, numberStyle)}}));
    }

    // The shop column is the flexible item and takes the width the others leave, which pushes the
    // QR code and the title to the far side. The 10-point gap is added together with the code, so
    // a header without one has no stray space.
    std::vector<RowItem> top{flexItem(column(std::move(shop), ColumnAlign::start))};
    if (qrData) {
        top.push_back({pdfQrCode(*qrData, 58, PdfPalette::ink)});
        top.push_back({hspace(10)});
    }
    top.push_back({column(std::move(titleBlock), ColumnAlign::end)});

    return column(
        {row(std::move(top), CrossAlign::top), vspace(10), filledBar(2.5, PdfPalette::navy)});
}

// Emphasis changes the value's size and weight, not its colour, so it combines with valueColour.
// The 1.1 points above and below each row put 2.2 between two rows stacked directly.
BlockPtr PdfDocs::pdfInfoRow(const QString& label, const QString& value,
                             const PdfInfoRowOptions& options) {
    const QColor colour = options.valueColour.value_or(PdfPalette::ink);
    // A value that fits stays on one line; one longer than the row wraps instead of running off
    // the page.
    TextStyle valueStyle = options.emphasis ? style(12.5, colour, true) : style(11, colour);
    std::vector<RowItem> items{
        flexItem(text(label, style(10.5, PdfPalette::grey)), options.wide ? 4 : 1), {hspace(8)}};
    if (options.wide)
        items.push_back(flexItem(text(value, valueStyle), 7));
    else
        items.push_back({text(value, valueStyle)});
    return padded(row(std::move(items), CrossAlign::top), QMarginsF(0, 1.1, 0, 1.1));
}

TableBorder PdfDocs::pdfTableBorder() {
    return TableBorder{0.6, PdfPalette::line};
}

namespace {

// Shared by heading and body cells, so that their padding and centring stay the same and the
// titles line up with the columns under them.
TableCell reportCell(const QString& content, const TextStyle& style) {
    return TableCell{padded(text(content, centred(style)), QMarginsF(6, 6, 6, 6))};
}

}  // namespace

TableCell PdfDocs::pdfReportCell(const QString& content) {
    return reportCell(content, style(10, PdfPalette::ink));
}

TableRow PdfDocs::pdfReportHeading(const QStringList& titles) {
    TableRow header;
    for (const QString& title : titles)
        header.cells.push_back(reportCell(title, style(10, PdfPalette::white, true)));
    header.background = PdfPalette::navy;
    return header;
}

BlockPtr PdfDocs::pdfTableCell(const QString& content, const PdfCellOptions& options) {
    TextStyle s = style(9.5, options.colour, options.bold);
    s.align = options.align;
    return padded(text(content, s), QMarginsF(3, 4, 3, 4));
}

BlockPtr PdfDocs::pdfLabelOverValue(const QString& label, const QString& value,
                                    const std::optional<QColor>& valueColour) {
    TextStyle labelStyle = style(9, PdfPalette::grey);
    labelStyle.align = Align::centre;
    TextStyle valueStyle = style(11.5, valueColour.value_or(PdfPalette::ink), true);
    valueStyle.align = Align::centre;
    return column({text(label, labelStyle), vspace(1), text(value, valueStyle)},
                  ColumnAlign::centre);
}

// Its height must be the same for any page number: paginate measures it once as page 1 of 1, while
// layFlow builds it again with the real numbers. The space and rule above the text take 12 + 0.6 +
// 8 = 20.6 points, and the line of text comes on top of that.
BlockPtr PdfDocs::pdfPageFooter(const QString& shopName, const PdfPageContext& page,
                                const QDateTime& today) {
    const QString name = shopName.trimmed();
    const TextStyle s = style(8.5, PdfPalette::grey);
    const QString dot = QStringLiteral("  •  ");
    const QString pageText =
        QStringLiteral("صفحة %1 من %2").arg(page.pageNumber).arg(page.pageCount);
    return column({vspace(12), filledBar(0.6, PdfPalette::line), vspace(8),
                   row({{text(name.isEmpty() ? QStringLiteral("بيلومار") : name, s)},
                        {text(dot, s)},
                        {text(pageText, s)},
                        {text(dot, s)},
                        {text(formatDateArabic(today), s)}},
                       CrossAlign::top, Align::centre)});
}

// The code is a text of its own, set left to right, so its characters keep their order beside the
// Arabic label.
BlockPtr PdfDocs::pdfLookupCodeLine(const QString& code, const PdfFont& font) {
    TextStyle codeStyle = style(12.5, PdfPalette::navy, font);
    codeStyle.letterSpacing = 1.2;
    codeStyle.ltr = true;
    return column(
        {vspace(3), row({{text(QStringLiteral("كود الاستعلام: "), style(10.5, PdfPalette::grey))},
                         {text(code, codeStyle)}},
                        CrossAlign::centre)});
}

// The two boxes are flexible items of equal weight, so they share equally what the fixed 50-point
// gap leaves.
BlockPtr PdfDocs::pdfSignatureRow() {
    const auto signature = [](const QString& label) {
        TextStyle s = style(9.5, PdfPalette::grey);
        s.align = Align::centre;
        return column({filledBar(0.8, PdfPalette::grey), vspace(5), text(label, s)});
    };
    return row({flexItem(signature(QStringLiteral("توقيع العميل"))),
                {hspace(50)},
                flexItem(signature(QStringLiteral("توقيع المستلم")))});
}

BlockPtr PdfDocs::pdfQrCode(const QString& content, double size, const QColor& colour) {
    return qrCode(content, size, colour);
}

PaperPages::PaperPages(QSizeF pageSize, std::vector<std::vector<Placed>> pages)
    : size_(pageSize), pages_(std::move(pages)) {}

int PaperPages::pageCount() const {
    return static_cast<int>(pages_.size());
}

// The page index is ignored because all pages of one paper have the same size.
QSizeF PaperPages::pageSize(int) const {
    return size_;
}

// The background comes first, as it would cover blocks painted before it. A page number out of
// range, negative ones included, throws from at(), since a negative value turns into a huge index.
void PaperPages::paintPage(int page, QPainter& painter) const {
    PdfDocs::whitePageBackground(painter, size_);
    for (const Placed& placed : pages_.at(static_cast<std::size_t>(page)))
        placed.block->paint(painter, placed.rect);
}

// PdfPages opens the first page itself, so newPage runs before the second and later pages only:
// three pages make two calls. An empty mark writes no packet, and pdfMarkOf then finds none.
QByteArray PaperPages::pdf(const QString& mark) const {
    PdfPages pages(size_, mark);
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0) pages.newPage();
        paintPage(i, pages.painter());
    }
    return pages.finish();
}

// Searches the raw bytes for the attribute instead of parsing the PDF. The first quote after it
// ends the mark, because quotes within the mark were escaped when it was written. A missing
// closing quote, as in a file cut short, gives none.
std::optional<QString> pdfMarkOf(const QByteArray& pdf) {
    if (!pdf.startsWith("%PDF-")) return std::nullopt;
    const qsizetype at = pdf.indexOf(markAttribute);
    if (at < 0) return std::nullopt;
    const qsizetype from = at + markAttribute.size();
    const qsizetype to = pdf.indexOf('"', from);
    if (to < 0) return std::nullopt;
    // The marks written are plain: no entity to undo but those toHtmlEscaped makes.
    QString mark = QString::fromUtf8(pdf.mid(from, to - from));
    // The ampersand is restored last. A mark holding the literal text &lt; is stored as &amp;lt;
    // and comes back as &lt;, whereas restoring the ampersand first would let the next replacement
    // turn it into <.
    mark.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return mark;
}

// The page under way and the table under way, kept between calls. The blocks in page are placed
// but not drawn; used is the height they fill, measured from the top of the content area.
struct PdfFlowWriter::State {
    explicit State(const PdfPageTheme& t)
        : theme(t),
          width(t.contentWidth()),
          area(contentRect(t, t.format.height)),
          file(QSizeF(t.format.width, t.format.height)) {}

    PdfPageTheme theme;
    double width;
    QRectF area;
    PdfPages file;
    std::vector<PaperPages::Placed> page;  // the blocks of the page under way
    double used = 0;
    int written = 0;
    // The table under way: its ratios, border and header rows.
    Table table;
    std::vector<BlockPtr> header;
    double headerHeight = 0;
    bool headerPending = false;  // placed with the table's first row
    bool rowsOnPage = false;

    // The 0.01 point absorbs rounding in the summed heights, so blocks that exactly fill the page
    // do not spill over. paginate uses the same allowance, which keeps the page breaks of both
    // equal.
    bool fits(double h) const { return used + h <= area.height() + 0.01; }
    void place(const BlockPtr& block, double h) {
        page.push_back({block, QRectF(area.left(), area.top() + used, width, h)});
        used += h;
    }
    void placeHeader() {
        for (const BlockPtr& r : header) place(r, r->heightFor(width));
    }
    // The file already has its first page open, so a new one is started only once something has
    // been written. Clearing page and used afterwards lets the next block start at the top.
    void drawPage() {
        if (written > 0) file.newPage();
        const PaperPages one(QSizeF(theme.format.width, theme.format.height), {std::move(page)});
        one.paintPage(0, file.painter());
        page.clear();
        used = 0;
        ++written;
    }
    // A header waiting for a first row that never came stands alone.
    void placePendingHeader() {
        if (!headerPending) return;
        headerPending = false;
        if (!fits(headerHeight) && !page.empty()) drawPage();
        placeHeader();
    }
};

// A roll has height 0, so its content area would be negative and no block could fit; it is refused
// before any file is opened.
PdfFlowWriter::PdfFlowWriter(const PdfPageTheme& theme) {
    if (theme.format.isRoll())
        throw StateError(std::string("a page flow needs pages of a fixed height"));
    state_ = std::make_unique<State>(theme);
}

// Defined here, where State is complete, because the unique_ptr needs the full type to delete it.
PdfFlowWriter::~PdfFlowWriter() = default;

// Ends the table under way: a header still waiting is placed first, then the header rows are
// dropped so they are not repeated on later pages. A block taller than a whole page still gets
// placed, on a page of its own start, and runs past the content area instead of causing endless
// breaks.
void PdfFlowWriter::add(const BlockPtr& block) {
    State& s = *state_;
    s.placePendingHeader();
    s.header.clear();
    const double h = block->heightFor(s.width);
    if (!s.fits(h) && !s.page.empty()) s.drawPage();
    s.place(block, h);
}

// The previous table's waiting header is placed before its rows are cleared, or it would be lost.
// Ratios and border are set before the header rows are built, since tableRow takes them from the
// stored table. The header itself waits for the first row, when it is known whether both fit.
void PdfFlowWriter::startTable(const Table& table) {
    State& s = *state_;
    s.placePendingHeader();
    s.table.ratios = table.ratios;
    s.table.border = table.border;
    s.header.clear();
    s.headerHeight = 0;
    for (const TableRow& r : table.header) {
        s.header.push_back(tableRow(s.table, r));
        s.headerHeight += s.header.back()->heightFor(s.width);
    }
    s.headerPending = true;
    s.rowsOnPage = false;
    for (const TableRow& r : table.body) addRow(r);
}

// The first row is tested together with the header, later rows alone. With A4 margins, a table
// starting a page and 24 points for the header and each row, 32 lines take 768 of 779.89 points,
// so a page holds the header and 31 rows; 100 rows fill three pages and leave 7 for a fourth.
void PdfFlowWriter::addRow(const TableRow& row) {
    State& s = *state_;
    const BlockPtr block = tableRow(s.table, row);
    const double h = block->heightFor(s.width);
    if (s.headerPending) {
        s.headerPending = false;
        if (!s.fits(s.headerHeight + h) && !s.page.empty()) s.drawPage();
        // Placed without another test: if header and row are too tall even for an empty page, the
        // row still follows its header and overflows.
        s.placeHeader();
    } else if (!s.fits(h) && s.rowsOnPage) {
        s.drawPage();
        s.placeHeader();
    }
    s.place(block, h);
    s.rowsOnPage = true;
}

// The page under way is not counted, so the number reaches the full page count only after finish.
int PdfFlowWriter::pagesWritten() const {
    return state_->written;
}

// Called once, after the last block. The final draw is unconditional: a page break is followed at
// once by a placement, so there is no blank page at the end, and a flow with no blocks still gives
// one blank page.
QByteArray PdfFlowWriter::finish() {
    State& s = *state_;
    s.placePendingHeader();
    s.drawPage();
    return s.file.finish();
}

// Writes no mark; a caller that needs one takes the pages from layPage and passes the mark to pdf.
QByteArray PdfDocs::renderPage(const PdfPageTheme& theme, const BlockPtr& content) {
    return layPage(theme, content)->pdf();
}

// Does not split: on a fixed page the content gets the whole content area, however tall it is. On
// an 80 mm roll, content 300 points tall makes a page of 10 + 300 + 10 = 320 points, with the
// content's rectangle exactly 300 high.
PaperPagesPtr PdfDocs::layPage(const PdfPageTheme& theme, const BlockPtr& content) {
    const double width = theme.format.width;
    const double height = theme.format.isRoll()
                              ? theme.margins.top() + content->heightFor(theme.contentWidth()) +
                                    theme.margins.bottom()
                              : theme.format.height;
    return std::make_shared<const PaperPages>(
        QSizeF(width, height),
        std::vector<std::vector<PaperPages::Placed>>{{{content, contentRect(theme, height)}}});
}

// Decides the breaks without drawing. Only a table standing directly in the flow is taken apart
// into rows; one wrapped in another block, such as a column, is measured and moved as a whole. The
// result starts with one page, so an empty flow still yields a page.
std::vector<std::vector<BlockPtr>> PdfDocs::paginate(const PdfPageTheme& theme,
                                                     const std::vector<BlockPtr>& flow,
                                                     const FooterBuilder& footer) {
    const double width = theme.contentWidth();
    // The page count is not known yet, so the footer is measured with the default context, and its
    // height is kept free on each page.
    const double footerHeight = footer ? footer(PdfPageContext{})->heightFor(width) : 0;
    const double available = contentHeight(theme) - footerHeight;

    std::vector<std::vector<BlockPtr>> pages(1);
    double used = 0;
    const auto fits = [&](double h) { return used + h <= available + 0.01; };
    const auto place = [&](const BlockPtr& block, double h) {
        pages.back().push_back(block);
        used += h;
    };
    const auto breakPage = [&] {
        pages.emplace_back();
        used = 0;
    };

    for (const BlockPtr& block : flow) {
        const auto* table = dynamic_cast<const TableBlock*>(block.get());
        if (!table) {
            const double h = block->heightFor(width);
            if (!fits(h) && !pages.back().empty()) breakPage();
            place(block, h);
            continue;
        }
        double headerHeight = 0;
        for (const BlockPtr& r : table->headerRows()) headerHeight += r->heightFor(width);
        const auto placeHeader = [&] {
            for (const BlockPtr& r : table->headerRows()) place(r, r->heightFor(width));
        };
        // The header never stands alone at the foot of a page: it goes with the first row.
        const double first =
            table->bodyRows().empty() ? 0 : table->bodyRows().front()->heightFor(width);
        // The check for an empty page stops a table too tall for any page from leaving a blank
        // page before it.
        if (!fits(headerHeight + first) && !pages.back().empty()) breakPage();
        placeHeader();
        bool rowsOnPage = false;
        for (const BlockPtr& r : table->bodyRows()) {
            const double h = r->heightFor(width);
            // Before the table's first row, rowsOnPage is false and no break is made, as that
            // would leave the header alone and repeat it on the next page.
            if (!fits(h) && rowsOnPage) {
                breakPage();
                placeHeader();
            }
            place(r, h);
            rowsOnPage = true;
        }
    }
    return pages;
}

QByteArray PdfDocs::renderFlow(const PdfPageTheme& theme, const std::vector<BlockPtr>& flow,
                               const FooterBuilder& footer) {
    return layFlow(theme, flow, footer)->pdf();
}

// Works in two passes, because the footer shows the total: paginate settles the page count, then
// the blocks get their rectangles and each page its own footer. A roll is refused, as its height
// of 0 leaves no room for any block.
PaperPagesPtr PdfDocs::layFlow(const PdfPageTheme& theme, const std::vector<BlockPtr>& flow,
                               const FooterBuilder& footer) {
    if (theme.format.isRoll())
        throw StateError(std::string("a page flow needs pages of a fixed height"));
    const std::vector<std::vector<BlockPtr>> laid = paginate(theme, flow, footer);
    const double width = theme.contentWidth();
    const QRectF area = contentRect(theme, theme.format.height);
    const int count = static_cast<int>(laid.size());
    std::vector<std::vector<PaperPages::Placed>> pages(laid.size());
    for (int i = 0; i < count; ++i) {
        std::vector<PaperPages::Placed>& page = pages[static_cast<std::size_t>(i)];
        double y = area.top();
        for (const BlockPtr& block : laid[static_cast<std::size_t>(i)]) {
            const double h = block->heightFor(width);
            page.push_back({block, QRectF(area.left(), y, width, h)});
            y += h;
        }
        if (footer) {
            BlockPtr foot = footer(PdfPageContext{i + 1, count});
            const double h = foot->heightFor(width);
            // The footer hangs from the bottom of the content area, not from the last block, so it
            // stands at the same place on short pages. On A4, a footer 30 points tall starts at 26
            // + 779.89 - 30 = 775.89.
            page.push_back({std::move(foot), QRectF(area.left(), area.bottom() - h, width, h)});
        }
    }
    return std::make_shared<const PaperPages>(QSizeF(theme.format.width, theme.format.height),
                                              std::move(pages));
}
