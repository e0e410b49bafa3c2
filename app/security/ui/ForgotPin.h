#pragma once

#include <QCoroTask>
#include <QLineEdit>
#include <QWidget>
#include <optional>

#include "data/Rows.h"
#include "security/PinEntry.h"

class AppScope;
class PinDots;
class QLabel;
class QPushButton;
class QStackedWidget;

// The recovery sheet: the right answer to the user's question leads to a new PIN typed twice.
class ForgotPinSheet : public QWidget {
  public:
    ForgotPinSheet(AppScope& scope, AppUser user, QWidget* parent = nullptr);
    bool isSaving() const { return saving_; }

  private:
    QCoro::Task<void> checkAnswer();
    void newPinDigit(const QString& pin);
    QCoro::Task<void> saveRecoveryPin(QString pin);
    void refresh();

    AppScope& scope_;
    AppUser user_;
    PinEntry entry_;
    QString firstPin_;
    std::optional<QString> error_;
    bool saving_ = false;
    bool checking_ = false;

    QStackedWidget* steps_;
    QLineEdit* answer_;
    QLabel* answerError_;
    QPushButton* check_;
    QLabel* pinTitle_;
    PinDots* dots_;
    QLabel* pinError_;
    QWidget* ring_;
};

// Opens the sheet for the user; true when a new PIN was stored.
QCoro::Task<bool> showForgotPinSheet(QWidget* context, AppScope& scope, AppUser user);
