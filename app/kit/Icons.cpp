/*
 * Draws icons as characters of the icon font. Plain glyphs and headings both end in the first
 * glyphPixmap, which paints one character into a transparent pixmap; a heading is first turned
 * into its left-to-right glyph and the result is flipped for right to left. The icon functions
 * wrap these pixmaps, and IconLabel keeps its glyph or heading, size and colour so that it can
 * draw itself again when one of them or the reading direction changes.
 */
#include "kit/Icons.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include "kit/Theme.h"

namespace {

// Each heading's glyph as it reads left to right.
char16_t leftToRightGlyph(Heading heading) {
    switch (heading) {
        case Heading::forward:
            return 0xe5cc;  // chevron right
        case Heading::back:
            return 0xe5cb;  // chevron left
        case Heading::forwardArrow:
            return 0xe5c8;  // arrow forward
        case Heading::backArrow:
            return 0xe5c4;  // arrow back
        case Heading::undo:
            return 0xe166;
        case Heading::send:
            return 0xe163;
    }
    // Reached just by a value outside the enum, since each heading returns above.
    return 0xe5cc;
}

}  // namespace

QFont iconFont(double pixelSize) {
    loadAppFonts();
    QFont font(iconFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(pixelSize)));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QPixmap glyphPixmap(char16_t glyph, int size, const QColor& color, qreal devicePixelRatio) {
    const int side = std::max(1, size);
    QPixmap pixmap(static_cast<int>(side * devicePixelRatio),
                   static_cast<int>(side * devicePixelRatio));
    // Set before the painter opens, so that it works in logical units: size 24 at ratio 2 is a 48
    // by 48 pixmap painted as 24 by 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The glyph as the font draws it: the painter takes no reading direction from the program.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(side));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString(QChar(glyph)));
    return pixmap;
}

QIcon glyphIcon(char16_t glyph, int size, const QColor& color) {
    return QIcon(glyphPixmap(glyph, size, color));
}

QPixmap glyphPixmap(Heading heading, int size, const QColor& color, Qt::LayoutDirection direction,
                    qreal devicePixelRatio) {
    const QPixmap drawn = glyphPixmap(leftToRightGlyph(heading), size, color, devicePixelRatio);
    // The undo's curl keeps its own form: mirrored, it is the picture of redo.
    if (direction != Qt::RightToLeft || heading == Heading::undo) return drawn;
    QPixmap mirrored = QPixmap::fromImage(drawn.toImage().mirrored(true, false));
    // Keeps the mirrored picture at the same logical size as the drawn one.
    mirrored.setDevicePixelRatio(drawn.devicePixelRatio());
    return mirrored;
}

QIcon glyphIcon(Heading heading, int size, const QColor& color, Qt::LayoutDirection direction) {
    return QIcon(glyphPixmap(heading, size, color, direction));
}

QPixmap glyphPixmap(const IconGlyph& icon, int size, const QColor& color,
                    Qt::LayoutDirection direction) {
    // The heading wins when there is one; the plain code is not looked at then.
    return icon.heading ? glyphPixmap(*icon.heading, size, color, direction)
                        : glyphPixmap(icon.glyph, size, color);
}

IconLabel::IconLabel(char16_t glyph, int size, const QColor& color, QWidget* parent)
    : QLabel(parent), glyph_(glyph), size_(size), color_(color) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    // Clicks pass through to the widget under the label, so an icon on a button or tile does not
    // swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

IconLabel::IconLabel(Heading heading, int size, const QColor& color, QWidget* parent)
    : QLabel(parent), heading_(heading), size_(size), color_(color) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

IconLabel::IconLabel(const IconGlyph& icon, int size, const QColor& color, QWidget* parent)
    : QLabel(parent), glyph_(icon.glyph), heading_(icon.heading), size_(size), color_(color) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void IconLabel::setGlyph(char16_t glyph) {
    if (glyph == glyph_ && !heading_) return;
    glyph_ = glyph;
    // Without this the old heading would still win over the new glyph in refresh().
    heading_.reset();
    refresh();
}

void IconLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A plain glyph looks the same in both directions, so just a heading is drawn again.
    if (event->type() == QEvent::LayoutDirectionChange && heading_) refresh();
}

void IconLabel::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    refresh();
}

void IconLabel::refresh() {
    IconGlyph icon(glyph_);
    icon.heading = heading_;
    setPixmap(glyphPixmap(icon, size_, color_, layoutDirection()));
}
