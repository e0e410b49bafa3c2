#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/Rows.h"
#include "security/PinEntry.h"

class AppScope;
class PinDots;
class SignInPickerView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Who works now: the user picker, then the PIN pad of the chosen user. Success changes the
// signed-in user; the root gate then replaces this screen.
class SignInScreen : public QWidget {
  public:
    explicit SignInScreen(AppScope& scope, QWidget* parent = nullptr);

    const std::optional<AppUser>& selectedUser() const { return selected_; }
    bool isSubmitting() const { return submitting_; }
    const PinEntry& entry() const { return entry_; }

    void selectSignInUser(AppUser user);
    void submitPinSignIn(QString pin);
    void openForgotPin();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    friend class SignInPickerView;
    // The two faces: the users to pick from, and the PIN pad of the one picked (with the line
    // under its dots that shows the refusal or the checking ring).
    QWidget* buildPickerFace();
    QWidget* buildPadFace();
    QWidget* buildPadStatusLine();
    void showPicker();
    void refreshPad();
    QCoro::Task<void> tapSignIn(AppUser user);
    QCoro::Task<void> runSubmit(QString pin);
    QCoro::Task<void> runForgotPin();

    AppScope& scope_;
    PinEntry entry_;
    std::optional<AppUser> selected_;
    std::optional<QString> error_;
    bool submitting_ = false;

    QStackedWidget* faces_;
    QLabel* padName_;
    QLabel* padRole_;
    QLabel* padAvatar_;
    PinDots* dots_;
    QLabel* status_;
    QWidget* statusRing_;
    QPushButton* forgot_;
};
