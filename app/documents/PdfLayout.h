#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A small layout layer for the program's PDF pages, drawn with QPainter in points (1/72 inch).
//
// A page is a tree of blocks. Every block answers three questions: how wide it is when nothing
// limits it (naturalWidth), how tall it is at a given width (heightFor), and how it draws itself
// into a rectangle (paint). Pages read right to left: the first item of a row stands at the
// right, "start" means the right edge and "end" the left edge.
//
// Blocks are immutable values shared by pointer (BlockPtr), used on one thread (they keep their
// last measures); build them with the free functions below (text, column, row, box, ...) and hand
// the root to PdfDocs::renderPage or renderFlow. Texts are shaped by Qt (Arabic joining and
// right-to-left order included), in the fonts named by their style; the PDF writer embeds the fonts
// it draws with.
namespace pdf {

// One font of the page kit: a family registered with Qt and a weight within it.
struct PdfFont {
    QString family = QStringLiteral("Tajawal");
    int weight = 400;  // QFont::Weight

    bool operator==(const PdfFont&) const = default;
};

// Horizontal placement within a rectangle, in reading terms (start = right on these pages),
// or absolute (left, right).
enum class Align { start, centre, end, left, right };

struct TextStyle {
    double size = 10;  // points
    QColor colour = QColor(0x13, 0x1D, 0x2E);
    PdfFont font;
    Align align = Align::start;
    bool wrap = true;  // wrap onto further lines when wider than the space given
    bool ltr = false;  // lay the text out left to right (codes, numbers, links)
    double letterSpacing = 0;
    double wordSpacing = 1.6;
};

// The style with its text centred.
inline TextStyle centred(TextStyle style) {
    style.align = Align::centre;
    return style;
}

class Block {
  public:
    virtual ~Block() = default;
    // The width the block takes when nothing limits it.
    virtual double naturalWidth() const = 0;
    // The height the block takes at the given width.
    virtual double heightFor(double width) const = 0;
    // Draws the block into rect (whose width is the one it was measured at).
    virtual void paint(QPainter& painter, const QRectF& rect) const = 0;
    // A flexible space takes what a column of fixed height has left over.
    virtual bool expands() const { return false; }
};
using BlockPtr = std::shared_ptr<const Block>;

// A text in one style.
BlockPtr text(const QString& content, const TextStyle& style);

// Empty space of a fixed size; vspace and hspace are the usual forms.
BlockPtr space(double width, double height);
inline BlockPtr vspace(double height) {
    return space(0, height);
}
inline BlockPtr hspace(double width) {
    return space(width, 0);
}

// The flexible space of a page column: takes the height the column has left.
BlockPtr flexibleSpace();

// A filled bar across the width given, of a fixed height (rules, underlines).
BlockPtr filledBar(double height, const QColor& colour);

// A line of the given thickness centred in a band of the given height.
BlockPtr divider(double bandHeight, double thickness, const QColor& colour);

// Cross-axis placement of a column's children: stretched to its width, or kept at their natural
// width and placed by alignment.
enum class ColumnAlign { stretch, start, centre, end };

BlockPtr column(std::vector<BlockPtr> children, ColumnAlign align = ColumnAlign::stretch);

// One item of a row: a block at its natural width (flex 0) or taking `flex` parts of the width
// that the natural items leave.
struct RowItem {
    BlockPtr block;
    double flex = 0;
};
inline RowItem flexItem(BlockPtr block, double parts = 1) {
    return {std::move(block), parts};
}

enum class CrossAlign { top, centre, bottom };

// Items placed from the right; when no item is flexible the free width is placed by `main`.
BlockPtr row(std::vector<RowItem> items, CrossAlign cross = CrossAlign::top,
             Align main = Align::start);

struct BoxStyle {
    QMarginsF padding;  // left, top, right, bottom
    std::optional<QColor> background;
    std::optional<QColor> border;
    double borderWidth = 0;
    double radius = 0;
};

// The child inside padding, over an optional background and inside an optional border.
BlockPtr box(BlockPtr child, const BoxStyle& style);
inline BlockPtr padded(BlockPtr child, const QMarginsF& padding) {
    return box(std::move(child), BoxStyle{padding, {}, {}, 0, 0});
}

// A QR code of the text (error correction L) as a square of `size` points, without text.
BlockPtr qrCode(const QString& content, double size, const QColor& colour);

// Table lines: every outer and inner line solid, of one width and colour.
struct TableBorder {
    double width = 0.6;
    QColor colour = QColor(0xDD, 0xE3, 0xEC);
};

// One table cell; `span` columns wide.
struct TableCell {
    BlockPtr content;
    int span = 1;
};

struct TableRow {
    std::vector<TableCell> cells;
    std::optional<QColor> background;
};

// A table whose columns share the width by ratio (first ratio = rightmost column). The header
// rows stand above the body and, when the table is split over pages, again at the top of every
// page it continues on.
struct Table {
    std::vector<double> ratios;
    std::vector<TableRow> header;
    std::vector<TableRow> body;
    TableBorder border;
};

// One table row as a block of the table's ratios and border (used by the page flow).
BlockPtr tableRow(const Table& table, const TableRow& row);

// The whole table as one block (header, then body, never split).
BlockPtr table(const Table& table);

// The block of a table, with the table's parts kept for the page flow.
class TableBlock : public Block {
  public:
    explicit TableBlock(Table table);
    double naturalWidth() const override;
    double heightFor(double width) const override;
    void paint(QPainter& painter, const QRectF& rect) const override;

    const Table& table() const { return table_; }
    const std::vector<BlockPtr>& headerRows() const { return header_; }
    const std::vector<BlockPtr>& bodyRows() const { return body_; }

  private:
    Table table_;
    std::vector<BlockPtr> header_;
    std::vector<BlockPtr> body_;
};

}  // namespace pdf
