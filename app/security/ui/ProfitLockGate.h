#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

class AppScope;
class QStackedLayout;

// The current-PIN sheet: the four digits typed, or none when dismissed.
QCoro::Task<std::optional<QString>> askCurrentPin(QWidget* context);

// True at once when the profit lock is not active; otherwise asks the PIN (counted toward the
// sign-in lockout) and answers whether it was accepted. A refused PIN shows its text in a red
// snack bar while the view is shown.
QCoro::Task<bool> confirmPinIfProfitLocked(QPointer<QWidget> context, AppScope& scope);

// Shows the figures after confirmPinIfProfitLocked; hides them at once.
QCoro::Task<> showNumbersGuarded(QPointer<QWidget> context, AppScope& scope);

// The eye button of the home's app bar, which gives it the look of its icon buttons.
class PrivacyEyeButton : public QToolButton {
  public:
    PrivacyEyeButton(AppScope& scope, QWidget* parent = nullptr);

  private:
    void refresh();
    QPointer<AppScope> scope_;
};

// Shows its child (the profit report) only to a user who may see the profit, and after the PIN
// check when the profit lock is on; otherwise the locked page. The child is made only when the
// gate opens, so that nothing behind it is built or read before. Without the right, or with a
// refused or dismissed check, the gate's page closes.
class ProfitLockGate : public QWidget {
  public:
    ProfitLockGate(AppScope& scope, std::function<QWidget*()> makeChild, QWidget* parent = nullptr);
    bool isUnlocked() const { return unlocked_; }
    bool isChecking() const { return checking_; }
    QCoro::Task<> openProfitGuarded();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void open();

    QPointer<AppScope> scope_;
    std::function<QWidget*()> makeChild_;
    QWidget* child_ = nullptr;
    QWidget* locked_;
    QStackedLayout* stack_;
    bool unlocked_ = false;
    bool checking_ = false;
    bool started_ = false;
};
