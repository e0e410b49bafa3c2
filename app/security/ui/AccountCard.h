#pragma once

#include "security/ui/ProfitLockGate.h"  // askCurrentPin, confirmPinIfProfitLocked

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/Rows.h"
#include "kit/ProviderView.h"

class AppScope;
class PinDots;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// ---- PIN prompts of the account card and the employee screens ----
// The PIN-only prompts open the shared PIN sheets. The lock set-up has its own sheet here, whose
// recovery answer is typed hidden with a button that shows it. None of them checks anything.

struct LockSetupAnswer {
    QString pin;  // empty when only the question was asked
    QString question;
    QString answer;
};

// The lock set-up sheet: a new PIN twice (title, dots, error line, pad), then the recovery
// question page; or the question page alone.
class PinPromptSheet : public QWidget {
  public:
    enum class Kind { lockSetup, questionOnly };
    explicit PinPromptSheet(Kind kind, QWidget* parent = nullptr);

    // A typed digit (as the pad's keys give it).
    void addDigit(const QString& digit);
    QString title() const;
    QString error() const;
    bool onQuestionPage() const;
    QLineEdit* questionInput() const { return question_; }
    QLineEdit* answerInput() const { return answer_; }
    QPushButton* showAnswerButton() const { return showAnswer_; }
    void submitQuestion();

  private:
    void completed(const QString& pin);
    void refresh();
    Kind kind_;
    QString entry_;
    QString first_;
    QString error_;
    bool confirming_ = false;
    QStackedWidget* pages_;
    QLabel* title_;
    PinDots* dots_;
    QLabel* errorLine_;
    QLineEdit* question_ = nullptr;
    QLineEdit* answer_ = nullptr;
    QPushButton* showAnswer_ = nullptr;
    QLabel* questionError_ = nullptr;
};

QCoro::Task<std::optional<QString>> askNewPin(QWidget* context);
QCoro::Task<std::optional<QString>> askEmployeePin(QWidget* context);
QCoro::Task<std::optional<LockSetupAnswer>> askLockSetup(QWidget* context, bool questionOnly);

// Asks the signed-in user's current PIN and checks it on the counted path; false (with the red
// snack bar of the refusal) when it is wrong or the prompt was dismissed.
QCoro::Task<bool> confirmCurrentPin(AppScope& scope, QWidget* contextWidget);

// Turns the PIN lock on for the signed-in user: PIN twice and a recovery question. True when
// the lock was set.
QCoro::Task<bool> enableLockConfirmed(AppScope& scope, QWidget* contextWidget);

// The card of the signed-in user: name and role, the privacy switch, the PIN lock, the
// recovery question and the sign-out. It follows the signed-in user and the privacy flag; while
// nobody is signed in it is an empty box.
class AccountCard : public ProviderView {
  public:
    explicit AccountCard(AppScope& scope, QWidget* parent = nullptr);

    QCoro::Task<void> changePinConfirmed();
    QCoro::Task<void> saveRecoveryQuestion();
    QCoro::Task<void> removeLockConfirmed();
    QCoro::Task<void> flipPrivacyMode();

  protected:
    ViewState state() override;
    void buildData(QVBoxLayout* column) override;

  private:
    QHBoxLayout* buildHeader(const AppUser& user, QWidget* body);
    // The PIN buttons, the recovery warning and the lock removal of a user with a PIN.
    void buildPinActions(const AppUser& user, QVBoxLayout* col, QWidget* body);
    QWidget* buildEnableLockTile(QWidget* body);
    AppScope& scope_;
};
