#pragma once

#include <QApplication>
#include <QWidget>
#include <memory>

#include "kit/Theme.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

// A shown top-level window of the program's size with the theme applied, for widget tests.
struct UiHost {
    std::unique_ptr<QWidget> window;

    UiHost() {
        applyAppTheme(*qApp);
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(720, 1024);
        window->show();
        // On a real X server without a window manager nothing activates a new window, and
        // without an active window no widget has the keys: the tests' focus checks read null.
        window->activateWindow();
        waitUntil([&] { return window->isActiveWindow(); }, 3000);
    }
};
