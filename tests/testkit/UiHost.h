#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "kit/Theme.h"

// A shown top-level window of the program's size with the theme applied, for widget tests.
struct UiHost {
    std::unique_ptr<QWidget> window;

    UiHost() {
        applyAppTheme(*qApp);
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(720, 1024);
        window->show();
    }
};

// Runs the event loop for about ms milliseconds.
inline void spinUi(int ms = 20) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < ms);
}

#include <QKeyEvent>

// Types each character of text into the widget as a key press and release carrying the
// character (works for any script, unlike QTest::keyClicks).
inline void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}
