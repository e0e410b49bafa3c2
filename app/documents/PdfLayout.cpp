/*
 * Implements the blocks of a PDF page: text, space, lines, columns, rows, boxes, QR codes and
 * tables. A parent first asks its children for natural widths and for their heights at the widths
 * it grants; painting then repeats the same arithmetic and gives each child its rectangle.
 * Containers store no positions, so measuring and painting have to share the same width helpers,
 * or the drawing drifts away from the measured height. The free functions near the end build the
 * blocks, and a table is itself a stack of row blocks that can also be used one by one.
 */
#include "documents/PdfLayout.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <numeric>

#include "documents/QrCode.h"

namespace pdf {
namespace {

// Texts are measured on a 72 dpi device, so that one unit is one point as on the PDF pages
// (which are written at 72 dpi too).
const QPaintDevice& measureDevice() {
    // Built once on first use and never drawn on: only its resolution matters, which Qt uses to
    // turn point sizes into layout units.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 72 / 0.0254 is about 2834.6, rounded to 2835 dots per metre, which Qt reads back as 72
        // dpi.
        const int dotsPerMeter = qRound(72 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

QFont fontOf(const TextStyle& style) {
    QFont font(style.font.family);
    font.setWeight(static_cast<QFont::Weight>(style.font.weight));
    font.setPointSizeF(style.size);
    // Without this, glyph widths could be snapped to the coarse pixel grid of a 72 dpi device and
    // would no longer scale evenly with the font size.
    font.setHintingPreference(QFont::PreferNoHinting);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    font.setWordSpacing(style.wordSpacing);
    return font;
}

// AlignAbsolute is needed because Qt otherwise swaps left and right for right-to-left text, which
// would send "start" to the left edge.
Qt::Alignment qtAlignment(Align align) {
    switch (align) {
        case Align::start:
        case Align::right:
            return Qt::AlignRight | Qt::AlignAbsolute;
        case Align::end:
        case Align::left:
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case Align::centre:
            break;
    }
    return Qt::AlignHCenter;
}

// The x offset of something `used` wide within `width` by alignment.
double placeWithin(Align align, double width, double used) {
    // With width 100 and used 60, 40 is free: start and right give 40, centre 20, end and left 0.
    // Something wider than the space gets offset 0 rather than a negative one.
    const double free = std::max(0.0, width - used);
    switch (align) {
        case Align::start:
        case Align::right:
            return free;
        case Align::end:
        case Align::left:
            return 0;
        case Align::centre:
            break;
    }
    return free / 2;
}

// heightFor and paint each build a fresh QTextLayout but run it through the same lay() with the
// same text, font and device, so the lines drawn are the lines that were measured.
class TextBlock final : public Block {
  public:
    // QTextLayout does not treat a plain newline as a line end, so each one becomes a line
    // separator, which breaks the line even when wrapping is off. The replacement works on a copy,
    // as replace changes the string in place.
    TextBlock(const QString& content, const TextStyle& style)
        : content_(QString(content).replace(u'\n', QChar::LineSeparator)),
          style_(style),
          font_(fontOf(style)) {}

    double naturalWidth() const override {
        if (!natural_) natural_ = measureNaturalWidth();
        return *natural_;
    }

    double heightFor(double width) const override {
        // Only the last width is remembered; asking at another width lays the text out again and
        // overwrites it.
        if (width != measuredWidth_) {
            QTextLayout layout(content_, font_, &measureDevice());
            measuredHeight_ = lay(layout, width);
            measuredWidth_ = width;
        }
        return measuredHeight_;
    }

    void paint(QPainter& painter, const QRectF& rect) const override {
        QTextLayout layout(content_, font_, &measureDevice());
        lay(layout, rect.width());
        painter.save();
        painter.setPen(style_.colour);
        layout.draw(&painter, rect.topLeft());
        painter.restore();
    }

  private:
    double measureNaturalWidth() const {
        QTextLayout layout(content_, font_, &measureDevice());
        layout.setTextOption(option(false));
        double widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Far wider than real page text, so only the line separators end a line here and the
            // widest line is the natural width.
            line.setLineWidth(1e6);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // Rounded up to a hundredth, for example 57.123 to 57.13, so that a text later given
        // exactly this width is not a fraction too narrow and does not wrap its last word.
        return std::ceil(widest * 100) / 100;
    }

    QTextOption option(bool wrap) const {
        QTextOption option(qtAlignment(style_.align));
        // The base direction is set from the style instead of being guessed from the characters,
        // so a text of digits alone still follows its style.
        option.setTextDirection(style_.ltr ? Qt::LeftToRight : Qt::RightToLeft);
        // Breaks between words where possible and inside a word only when it does not fit on a
        // line by itself.
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        return option;
    }

    double lay(QTextLayout& layout, double width) const {
        layout.setTextOption(option(style_.wrap));
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Lines are stacked by hand, since QTextLayout does not place them: three lines of
            // height 12.5 stand at 0, 12.5 and 25, and the returned height is 37.5.
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    QString content_;
    TextStyle style_;
    QFont font_;
    // The last measures: pages ask a block for its height several times while they lay out.
    mutable std::optional<double> natural_;
    // -1 matches no real width, so the first heightFor call is sure to measure.
    mutable double measuredWidth_ = -1;
    mutable double measuredHeight_ = 0;
};

// An expanding space still counts its own fixed size when measured; the column adds the spare
// height only while painting.
class SpaceBlock final : public Block {
  public:
    SpaceBlock(double width, double height, bool expands)
        : width_(width), height_(height), expands_(expands) {}
    double naturalWidth() const override { return width_; }
    double heightFor(double) const override { return height_; }
    void paint(QPainter&, const QRectF&) const override {}
    bool expands() const override { return expands_; }

  private:
    double width_;
    double height_;
    bool expands_;
};

// Its natural width is 0, so it shows only where the parent sets the width, as in a stretching
// column or a flexible row item. In a column that keeps natural widths it would be drawn 0 wide.
class DividerBlock final : public Block {
  public:
    DividerBlock(double band, double thickness, QColor colour)
        : band_(band), thickness_(thickness), colour_(colour) {}
    double naturalWidth() const override { return 0; }
    double heightFor(double) const override { return band_; }
    void paint(QPainter& painter, const QRectF& rect) const override {
        // A thickness of 1 in a band of 10 starts 4.5 below the top. The band height is used, not
        // the rectangle's.
        const double y = rect.top() + (band_ - thickness_) / 2;
        painter.fillRect(QRectF(rect.left(), y, rect.width(), thickness_), colour_);
    }

  private:
    double band_;
    double thickness_;
    QColor colour_;
};

// Stacks children from the top. Measuring ignores spare height; only paint hands it out, when the
// rectangle is taller than the content. The column does not report expands() itself, so a flexible
// space inside it takes nothing from an outer column.
class ColumnBlock final : public Block {
  public:
    ColumnBlock(std::vector<BlockPtr> children, ColumnAlign align)
        : children_(std::move(children)), align_(align) {}

    double naturalWidth() const override {
        double widest = 0;
        for (const BlockPtr& child : children_) widest = std::max(widest, child->naturalWidth());
        return widest;
    }

    double heightFor(double width) const override {
        double total = 0;
        for (const BlockPtr& child : children_)
            total += child->heightFor(childWidth(*child, width));
        return total;
    }

    void paint(QPainter& painter, const QRectF& rect) const override {
        const double content = heightFor(rect.width());
        const auto flexible = std::count_if(children_.begin(), children_.end(),
                                            [](const BlockPtr& c) { return c->expands(); });
        // A rectangle 700 high with 500 of content and two expanding children gives each 100 more.
        // Content taller than the rectangle gives no extra and is not shrunk.
        const double extra =
            flexible > 0 ? std::max(0.0, rect.height() - content) / static_cast<double>(flexible)
                         : 0;
        double y = rect.top();
        for (const BlockPtr& child : children_) {
            // The same width as in heightFor, or a wrapped text could need more lines than were
            // counted.
            const double w = childWidth(*child, rect.width());
            const double h = child->heightFor(w) + (child->expands() ? extra : 0);
            const double x = rect.left() + placeWithin(alignOf(), rect.width(), w);
            child->paint(painter, QRectF(x, y, w, h));
            y += h;
        }
    }

  private:
    // Stretch may map to any side, because a stretched child fills the width and leaves nothing
    // free to place.
    Align alignOf() const {
        switch (align_) {
            case ColumnAlign::stretch:
            case ColumnAlign::start:
                return Align::start;
            case ColumnAlign::centre:
                return Align::centre;
            case ColumnAlign::end:
                break;
        }
        return Align::end;
    }

    // Capped at the column's width, so a long text wraps inside it instead of running past the
    // edge.
    double childWidth(const Block& child, double width) const {
        if (align_ == ColumnAlign::stretch) return width;
        return std::min(child.naturalWidth(), width);
    }

    std::vector<BlockPtr> children_;
    ColumnAlign align_;
};

// Widths are worked out anew by widthsFor for both measuring and painting; the tallest item at its
// granted width sets the height of the row.
class RowBlock final : public Block {
  public:
    RowBlock(std::vector<RowItem> items, CrossAlign cross, Align main)
        : items_(std::move(items)), cross_(cross), main_(main) {}

    double naturalWidth() const override {
        double total = 0;
        for (const RowItem& item : items_) total += item.block->naturalWidth();
        return total;
    }

    double heightFor(double width) const override {
        const std::vector<double> widths = widthsFor(width);
        double tallest = 0;
        for (std::size_t i = 0; i < items_.size(); ++i)
            tallest = std::max(tallest, items_[i].block->heightFor(widths[i]));
        return tallest;
    }

    void paint(QPainter& painter, const QRectF& rect) const override {
        const std::vector<double> widths = widthsFor(rect.width());
        const double used = std::accumulate(widths.begin(), widths.end(), 0.0);
        // Items are aligned against the row's own content height, not the rectangle's, and each is
        // painted at its own height. A column inside a row therefore gets no spare height to share
        // out.
        const double height = heightFor(rect.width());
        // Items go from the right edge leftwards; a row without flexible items places its
        // free width by the main alignment.
        double right = rect.left() + placeWithin(main_, rect.width(), used) + used;
        // `right` is the right edge of the next item. With a row 100 wide from 0 and items using
        // 60, it begins at 100 for start, 80 for centre and 60 for end.
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const double w = widths[i];
            const double h = items_[i].block->heightFor(w);
            double y = rect.top();
            if (cross_ == CrossAlign::centre) y += (height - h) / 2;
            if (cross_ == CrossAlign::bottom) y += height - h;
            items_[i].block->paint(painter, QRectF(right - w, y, w, h));
            right -= w;
        }
    }

  private:
    // Returns one width per item, in item order. Natural items are settled first, since the
    // flexible ones divide what is left: at width 100 with 40 of natural items, flex 1 and flex 2
    // get 20 and 40.
    std::vector<double> widthsFor(double width) const {
        std::vector<double> widths(items_.size(), 0);
        double fixed = 0;
        double parts = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].flex > 0) {
                parts += items_[i].flex;
            } else {
                widths[i] = items_[i].block->naturalWidth();
                fixed += widths[i];
            }
        }
        // Natural items that together overflow the width (or, beside flexible items, more than
        // 70 % of it) are shrunk in proportion, so that a long value wraps inside the page
        // instead of running off it or leaving its label no room.
        const double room = parts > 0 ? width * 0.7 : width;
        // Natural widths 80 and 40 in a row of 100 become about 66.7 and 33.3. Beside a flexible
        // item, a single natural 90 is cut to 70, which leaves 30. The test for fixed above 0
        // keeps the division valid.
        if (fixed > room && fixed > 0) {
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].flex <= 0) widths[i] *= room / fixed;
            fixed = room;
        }
        const double free = std::max(0.0, width - fixed);
        // parts is above 0 whenever this division runs, because a flexible item has already added
        // its share.
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].flex > 0) widths[i] = free * items_[i].flex / parts;
        return widths;
    }

    std::vector<RowItem> items_;
    CrossAlign cross_;
    Align main_;
};

// Wraps one child; the border takes up space just as padding does, so across() and down() count it
// twice, once for each side. An expanding child is not reported to an outer column.
class BoxBlock final : public Block {
  public:
    BoxBlock(BlockPtr child, BoxStyle style) : child_(std::move(child)), style_(std::move(style)) {}

    double naturalWidth() const override { return child_->naturalWidth() + across(); }
    double heightFor(double width) const override {
        return child_->heightFor(std::max(0.0, width - across())) + down();
    }

    void paint(QPainter& painter, const QRectF& rect) const override {
        const double b = style_.border ? style_.borderWidth : 0;
        // A pen draws half its width on each side of the path. Moving the path in by half the
        // border keeps the line inside the rectangle: a border of 2 runs from 0 to 2, not from -1
        // to 1.
        const QRectF outline = rect.adjusted(b / 2, b / 2, -b / 2, -b / 2);
        if (style_.background || style_.border) {
            painter.save();
            // NoPen has to be set explicitly, or a box with only a background would be outlined
            // with whatever pen the painter holds.
            painter.setPen(style_.border ? QPen(*style_.border, b) : QPen(Qt::NoPen));
            painter.setBrush(style_.background ? QBrush(*style_.background) : QBrush(Qt::NoBrush));
            if (style_.radius > 0)
                painter.drawRoundedRect(outline, style_.radius, style_.radius);
            else
                painter.drawRect(outline);
            painter.restore();
        }
        const QMarginsF& p = style_.padding;
        // Takes off the same amounts as across() and down(), so the child gets the width it was
        // measured at, plus any extra height the box was given.
        const QRectF inner =
            rect.adjusted(p.left() + b, p.top() + b, -(p.right() + b), -(p.bottom() + b));
        child_->paint(painter, inner);
    }

  private:
    double border() const { return style_.border ? style_.borderWidth : 0; }
    double across() const { return style_.padding.left() + style_.padding.right() + 2 * border(); }
    double down() const { return style_.padding.top() + style_.padding.bottom() + 2 * border(); }

    BlockPtr child_;
    BoxStyle style_;
};

// The text is encoded once, in the constructor; painting only scales the stored matrix.
class QrBlock final : public Block {
  public:
    QrBlock(const QString& content, double size, QColor colour)
        : matrix_(encodeQr(content)), size_(size), colour_(colour) {}

    double naturalWidth() const override { return size_; }
    double heightFor(double) const override { return size_; }

    void paint(QPainter& painter, const QRectF& rect) const override {
        // A matrix 25 modules wide drawn at 100 points has modules of 4 points. The square keeps
        // its size in a wider rectangle and is centred across it.
        const double module = size_ / matrix_.width;
        const double left = rect.left() + (rect.width() - size_) / 2;
        // Dark runs of each row as one rectangle each, all in one path, so that neighbouring
        // modules show no seams between them.
        QPainterPath path;
        // With winding fill, rectangles that touch or overlap through rounding stay filled; the
        // default odd-even rule would leave overlaps empty.
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < matrix_.width; ++y) {
            int x = 0;
            while (x < matrix_.width) {
                if (!matrix_.isDark(x, y)) {
                    ++x;
                    continue;
                }
                // A dark run over modules 3 to 6 has from = 3 and ends with x = 7; at 4 points a
                // module it becomes a rectangle 16 wide, 12 from the left.
                const int from = x;
                while (x < matrix_.width && matrix_.isDark(x, y)) ++x;
                path.addRect(QRectF(left + from * module, rect.top() + y * module,
                                    (x - from) * module, module));
            }
        }
        painter.fillPath(path, colour_);
    }

  private:
    QrMatrix matrix_;
    double size_;
    QColor colour_;
};

// Cells run from right to left and share one height, that of the tallest content. Column widths
// come from the ratios alone and never from the content, which keeps the lines of separate rows
// aligned when they are painted at the same width.
class TableRowBlock final : public Block {
  public:
    TableRowBlock(std::vector<double> ratios, TableRow row, TableBorder border)
        : ratios_(std::move(ratios)), row_(std::move(row)), border_(border) {}

    double naturalWidth() const override {
        double total = 0;
        for (const TableCell& cell : row_.cells) total += cell.content->naturalWidth();
        return total;
    }

    double heightFor(double width) const override {
        const std::vector<double> widths = cellWidths(width);
        double tallest = 0;
        for (std::size_t i = 0; i < row_.cells.size(); ++i)
            tallest = std::max(tallest, row_.cells[i].content->heightFor(widths[i]));
        return tallest;
    }

    void paint(QPainter& painter, const QRectF& rect) const override {
        const std::vector<double> widths = cellWidths(rect.width());
        const double height = heightFor(rect.width());
        // Filled first and over the full row width, so the contents and lines drawn later stay
        // visible on it.
        if (row_.background)
            painter.fillRect(QRectF(rect.topLeft(), QSizeF(rect.width(), height)),
                             *row_.background);
        std::vector<QRectF> cells;
        double right = rect.right();
        for (std::size_t i = 0; i < row_.cells.size(); ++i) {
            const QRectF cell(right - widths[i], rect.top(), widths[i], height);
            const BlockPtr& content = row_.cells[i].content;
            const double h = content->heightFor(widths[i]);
            // Content shorter than the row is centred vertically: 12 high in a row of 20 starts 4
            // below the top.
            content->paint(painter,
                           QRectF(cell.left(), cell.top() + (height - h) / 2, cell.width(), h));
            cells.push_back(cell);
            right -= widths[i];
        }
        // The lines go over the cells, in the border's own pen.
        painter.save();
        painter.setPen(QPen(border_.colour, border_.width));
        painter.setBrush(Qt::NoBrush);
        // Neighbouring cells both draw their shared edge, at the same place and with the same pen,
        // so it looks like one line.
        for (const QRectF& cell : cells) painter.drawRect(cell);
        painter.restore();
    }

  private:
    // With ratios 2, 1, 1 and a width of 400, a cell of span 1 followed by one of span 2 gives 200
    // and 200.
    std::vector<double> cellWidths(double width) const {
        const double total = std::accumulate(ratios_.begin(), ratios_.end(), 0.0);
        std::vector<double> widths;
        std::size_t column = 0;
        for (const TableCell& cell : row_.cells) {
            double parts = 0;
            // `column` runs on from cell to cell. A span that reaches past the last ratio stops
            // there, and a cell with no column left gets width 0.
            for (int k = 0; k < cell.span && column < ratios_.size(); ++k)
                parts += ratios_[column++];
            // Ratios need not add up to 1, as they are divided by their total; a total of 0 gives
            // zero widths instead of a division by zero.
            widths.push_back(total > 0 ? width * parts / total : 0);
        }
        return widths;
    }

    std::vector<double> ratios_;
    TableRow row_;
    TableBorder border_;
};

}  // namespace

BlockPtr text(const QString& content, const TextStyle& style) {
    return std::make_shared<TextBlock>(content, style);
}

BlockPtr space(double width, double height) {
    return std::make_shared<SpaceBlock>(width, height, false);
}

BlockPtr flexibleSpace() {
    return std::make_shared<SpaceBlock>(0, 0, true);
}

// Band and thickness are equal, so the bar fills its whole height with no offset.
BlockPtr filledBar(double height, const QColor& colour) {
    return std::make_shared<DividerBlock>(height, height, colour);
}

BlockPtr divider(double bandHeight, double thickness, const QColor& colour) {
    return std::make_shared<DividerBlock>(bandHeight, thickness, colour);
}

BlockPtr column(std::vector<BlockPtr> children, ColumnAlign align) {
    return std::make_shared<ColumnBlock>(std::move(children), align);
}

BlockPtr row(std::vector<RowItem> items, CrossAlign cross, Align main) {
    return std::make_shared<RowBlock>(std::move(items), cross, main);
}

BlockPtr box(BlockPtr child, const BoxStyle& style) {
    return std::make_shared<BoxBlock>(std::move(child), style);
}

BlockPtr qrCode(const QString& content, double size, const QColor& colour) {
    return std::make_shared<QrBlock>(content, size, colour);
}

// The block copies the ratios, row and border, so it does not depend on the Table object staying
// alive.
BlockPtr tableRow(const Table& table, const TableRow& row) {
    return std::make_shared<TableRowBlock>(table.ratios, row, table.border);
}

BlockPtr table(const Table& table) {
    return std::make_shared<TableBlock>(table);
}

TableBlock::TableBlock(Table table) : table_(std::move(table)) {
    // Rows are built from the member, because the parameter has already been moved from.
    for (const TableRow& r : table_.header) header_.push_back(tableRow(table_, r));
    for (const TableRow& r : table_.body) body_.push_back(tableRow(table_, r));
}

double TableBlock::naturalWidth() const {
    double widest = 0;
    for (const auto* rows : {&header_, &body_})
        for (const BlockPtr& r : *rows) widest = std::max(widest, r->naturalWidth());
    return widest;
}

// Adds up the same row blocks that headerRows() and bodyRows() return, so rows placed one by one
// at this width take the same total height.
double TableBlock::heightFor(double width) const {
    double total = 0;
    for (const auto* rows : {&header_, &body_})
        for (const BlockPtr& r : *rows) total += r->heightFor(width);
    return total;
}

void TableBlock::paint(QPainter& painter, const QRectF& rect) const {
    double y = rect.top();
    for (const auto* rows : {&header_, &body_}) {
        for (const BlockPtr& r : *rows) {
            // Each row is placed by its measured height, so the rows touch and the bottom line of
            // one falls on the top line of the next.
            const double h = r->heightFor(rect.width());
            r->paint(painter, QRectF(rect.left(), y, rect.width(), h));
            y += h;
        }
    }
}

}  // namespace pdf
