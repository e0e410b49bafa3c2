#include "testkit/Widgets.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "kit/LongList.h"
#include "kit/Navigator.h"
#include "kit/SnackBar.h"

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
    for (QWidget* w = under ? under : window; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QWheelEvent turn(w->mapFromGlobal(global), global, QPoint(), QPoint(0, -120 * notches),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &turn);
        if (turn.isAccepted()) return;
    }
}

void pressDigits(QWidget* pad, const QString& digits) {
    for (QChar c : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier,
                        QString(c));
        QCoreApplication::sendEvent(pad, &press);
    }
}

QString shownSnackText(const QWidget* context) {
    const SnackBar* bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

bool clickListRow(LongListView* list, int row, QPoint at) {
    if (!list || row < 0 || row >= list->rowCount()) return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      at.isNull() ? list->rowRect(row).center() : at);
    return true;
}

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
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixel(x, y) == background) continue;
            if (ink.first < 0) ink.first = x;
            ink.last = x;
            break;
        }
    }
    return ink;
}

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
            if (c.alpha() > 128 && std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

InkColumns inkColumns(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return inkColumns(image, QPoint(image.width() / 2, 0));
}
