#pragma once

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "testkit/UiHost.h"

// Test fixture: a shown window to put widgets in, one under the other.
class WidgetFixture : public ::testing::Test {
  protected:
    QWidget* window() { return host.window.get(); }

    // Puts a widget into the window, shows it and lets the window lay it out.
    template <class W>
    W* place(W* widget) {
        auto* layout = window()->layout() ? window()->layout() : new QVBoxLayout(window());
        layout->addWidget(widget);
        widget->show();
        runPostedEvents();
        return widget;
    }

    // The widget of the type with the object name in the window, or null.
    template <class W>
    W* find(const char* name) {
        return window()->findChild<W*>(QString::fromLatin1(name));
    }

    UiHost host;
};
