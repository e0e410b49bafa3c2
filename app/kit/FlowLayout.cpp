/*
 * Places items in lines, starting a new line when the next item no longer fits the width. One
 * routine serves both measuring and placing, so the height reported for a width matches the lines
 * that setGeometry then lays out.
 */
#include "kit/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the widgets in them, which belong to their parent widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (const QLayoutItem* item : items_) {
        w += item->sizeHint().width() + (w ? hSpacing_ : 0);
        h = std::max(h, item->sizeHint().height());
    }
    return QSize(w, h);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        // An item whose widget is hidden takes no room and no spacing.
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The x > 0 test keeps a line from staying empty. In a width of 100 with spacing 8, an
        // item of 60 leaves x at 68, so one of 40 wraps (108 > 100).
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (!testOnly) {
            // QRect::right() is one less than the true edge, hence the + 1: in an area from 0, 100
            // wide, a first item of 60 starts at 40.
            const int left = rtl ? area.right() + 1 - x - size.width() : area.x() + x;
            item->setGeometry(QRect(QPoint(left, y), size));
        }
        x += size.width() + hSpacing_;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
