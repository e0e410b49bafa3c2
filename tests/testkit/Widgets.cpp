/*
 * Drives widgets with made-up input and measures what they drew. The input helpers deliver key,
 * wheel and mouse events directly, so the handlers have run when they return. The picture helpers
 * compare pixels with a background, a colour or an icon's alpha and reduce them to columns, a
 * count, a direction or a contrast ratio. None of them waits, so the caller lets layout and
 * animations settle first.
 */
#include "testkit/Widgets.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "kit/LongList.h"
#include "kit/Navigator.h"
#include "kit/SnackBar.h"

// The events go straight to the widget, whether or not it has the focus. The key code is unknown
// for each character, so only handlers that read the event's text react.
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void turnWheelOver(QWidget* widget, int notches) {
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, widget->rect().center());
    const QPointF global = window->mapToGlobal(QPointF(inWindow));
    QWidget* under = window->childAt(inWindow);
    // Offers the turn to the deepest child under the widget's centre, then to each parent up to
    // the window, until one accepts it. The position is mapped anew for each receiver. Positive
    // notches scroll down: 2 gives an angle of -240.
    for (QWidget* w = under ? under : window; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QWheelEvent turn(w->mapFromGlobal(global), global, QPoint(), QPoint(0, -120 * notches),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &turn);
        if (turn.isAccepted()) return;
    }
}

void pressDigits(QWidget* pad, const QString& digits) {
    for (QChar c : digits) {
        // The key code is counted from Key_0, so '7' becomes Key_7; this holds only for the digits
        // 0 to 9 in ASCII.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier,
                        QString(c));
        QCoreApplication::sendEvent(pad, &press);
    }
}

QString shownSnackText(const QWidget* context) {
    const SnackBar* bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

// Yields false without a click when the list is null or the row out of range. QPoint(0, 0) is a
// null point, so it too means the row's centre.
bool clickListRow(LongListView* list, int row, QPoint at) {
    if (!list || row < 0 || row >= list->rowCount()) return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      at.isNull() ? list->rowRect(row).center() : at);
    return true;
}

// The window must not have a layout yet; it becomes the owner of the layout and the navigator.
Navigator* fillWithNavigator(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(window);
    layout->addWidget(navigator);
    return navigator;
}

InkColumns inkColumns(const QImage& image, QPoint backgroundAt, QRect within) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    const QRgb background = image.pixel(backgroundAt);
    InkColumns ink;
    for (int x = area.left(); x <= area.right(); ++x) {
        // One differing pixel settles a column, so the rest of it is skipped. Columns run left to
        // right: ink in columns 12 to 40 gives first 12 and last 40, gaps between them unseen.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixel(x, y) == background) continue;
            if (ink.first < 0) ink.first = x;
            ink.last = x;
            break;
        }
    }
    return ink;
}

// Compares where the ink starts in the middle row and a quarter of the way down. In a "<" 8 wide
// and 16 high the middle row starts near x 0 and row 4 near x 3, so the answer is true; a ">"
// reverses this. With nothing drawn both sides are equal and the answer is false.
bool drawnChevronPointsLeft(const QImage& picture, QRect within, const QColor& ink, int tolerance) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRect area = within.intersected(image.rect());
    const auto inked = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - ink.red()) <= tolerance &&
               std::abs(c.green() - ink.green()) <= tolerance &&
               std::abs(c.blue() - ink.blue()) <= tolerance;
    };
    QRect drawn;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (inked(x, y)) drawn |= QRect(x, y, 1, 1);
    const auto firstInk = [&](int y) {
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            if (inked(x, y)) return x;
        // A row without ink counts as starting at the right edge.
        return drawn.right();
    };
    return firstInk(drawn.center().y()) < firstInk(drawn.top() + drawn.height() / 4);
}

int pixelsLike(const QImage& image, const QColor& color, int tolerance, QRect within) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels at most half opaque are left out, whatever their colour.
            if (c.alpha() > 128 && std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

// Takes the top middle pixel as background, so nothing may be drawn there.
InkColumns inkColumns(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return inkColumns(image, QPoint(image.width() / 2, 0));
}

namespace {

// The relative luminance of a colour, as the web's contrast guidelines count it.
double luminanceOf(double red, double green, double blue) {
    const auto linear = [](double channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

}  // namespace

// Averages the shown colours under the icon's opaque pixels and those under its empty ones, then
// compares the two luminances. The ratio runs from 1 for equal colours to 21 for black on white,
// whichever of the two is lighter.
double iconContrast(QAbstractButton& button) {
    QWidget* window = button.window();
    const QImage shown =
        window->grab(QRect(button.mapTo(window, QPoint()), button.size())).toImage();
    const QSize side = button.iconSize();
    const QImage icon = button.icon().pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32);
    // The style draws the icon in the middle of the button.
    const QPoint origin((shown.width() - icon.width()) / 2, (shown.height() - icon.height()) / 2);
    // The icon's pixels are those it covers whole; the free ones count only away from its soft
    // edge, by a pixel.
    const auto allAround = [&](int x, int y, auto test) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int ax = x + dx, ay = y + dy;
                // Outside the icon counts as transparent, so pixels on its border can still be
                // free.
                const int alpha = icon.rect().contains(ax, ay) ? qAlpha(icon.pixel(ax, ay)) : 0;
                if (!test(alpha)) return false;
            }
        return true;
    };
    double ink[3] = {0, 0, 0}, free[3] = {0, 0, 0};
    int inkCount = 0, freeCount = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (!shown.rect().contains(at)) continue;
            const QColor c = shown.pixelColor(at);
            const double rgbOf[3] = {double(c.red()), double(c.green()), double(c.blue())};
            // Pixels that are neither nearly opaque nor clear of the edge join no average, since
            // their blended colour would pull both together.
            if (qAlpha(icon.pixel(x, y)) > 200) {
                for (int i = 0; i < 3; ++i) ink[i] += rgbOf[i];
                ++inkCount;
            } else if (allAround(x, y, [](int alpha) { return alpha == 0; })) {
                for (int i = 0; i < 3; ++i) free[i] += rgbOf[i];
                ++freeCount;
            }
        }
    // Zero, below any real ratio, says that there was no ink or no free pixel to measure.
    if (inkCount == 0 || freeCount == 0) return 0;
    const double a = luminanceOf(ink[0] / inkCount, ink[1] / inkCount, ink[2] / inkCount);
    const double b = luminanceOf(free[0] / freeCount, free[1] / freeCount, free[2] / freeCount);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
