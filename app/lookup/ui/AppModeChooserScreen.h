#pragma once

#include <QCoroTask>
#include <QWidget>

#include "security/AppMode.h"

class AppScope;
class QPushButton;
class PressCard;

// The first screen of a fresh install: does a shop or a customer use the program?
class AppModeChooserScreen : public QWidget {
  public:
    explicit AppModeChooserScreen(AppScope& scope, QWidget* parent = nullptr);
    bool isBusy() const { return busy_; }
    // The tap on a card: saves the mode once; a failed save clears busy and shows the error.
    QCoro::Task<void> chooseAppMode(AppMode mode);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showBusy(bool busy);
    AppScope& scope_;
    bool busy_ = false;
    bool committed_ = false;
    PressCard* merchantCard_;
    PressCard* customerCard_;
};
