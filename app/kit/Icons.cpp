#include "kit/Icons.h"

#include <QPainter>

#include "kit/Theme.h"

char16_t forwardArrowGlyph(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? Glyph::chevronLeft : Glyph::chevronRight;
}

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
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(side));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString(QChar(glyph)));
    return pixmap;
}

QIcon glyphIcon(char16_t glyph, int size, const QColor& color) {
    return QIcon(glyphPixmap(glyph, size, color));
}

IconLabel::IconLabel(char16_t glyph, int size, const QColor& color, QWidget* parent)
    : QLabel(parent), glyph_(glyph), size_(size), color_(color) {
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void IconLabel::setGlyph(char16_t glyph) {
    if (glyph == glyph_) return;
    glyph_ = glyph;
    refresh();
}

void IconLabel::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    refresh();
}

void IconLabel::refresh() {
    setPixmap(glyphPixmap(glyph_, size_, color_));
}
