#pragma once

#include <QString>
#include <QWidget>

#include "shell/WindowPlace.h"

class Navigator;

// Wraps the navigator in what holds for every page, dialog, sheet and snack bar: the clamped
// text scale and right-to-left text. Returns the wrapper (the navigator becomes its child).
QWidget* appBuilder(Navigator* navigator, double systemTextScale = 1.0);

// The root view: the title, the theme, right to left, the clamped text scale and the one
// navigator, given to appNavigatorKey.
class AppRoot : public QWidget {
    Q_OBJECT
  public:
    explicit AppRoot(QWidget* parent = nullptr);
    Navigator* navigator() const { return navigator_; }
    // Applies the system text scale again (held to 1.0 .. 1.3) and restyles the program.
    void setSystemTextScale(double systemScale);

  private:
    Navigator* navigator_;
};
