#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <optional>

#include "security/PinEntry.h"

class PinDots;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The small dark sheets that collect a PIN (and a recovery question) and hand the typed values
// back; they read and write nothing themselves.

// Asks for the current PIN once and answers the four digits (unchecked).
class CurrentPinSheet : public QWidget {
  public:
    explicit CurrentPinSheet(QWidget* parent = nullptr);

  private:
    PinEntry entry_;
    PinDots* dots_;
};

// A new PIN typed twice; a mismatch starts over with "الرقمين مش زي بعض".
class NewPinSheet : public QWidget {
  public:
    // firstTitle: "اكتب الرقم السري الجديد" for one's own PIN, "اكتب رقم سري من 4 أرقام" for an
    // employee's.
    explicit NewPinSheet(QString firstTitle, QWidget* parent = nullptr);

  private:
    void digitsDone(const QString& pin);
    void refresh();
    QString firstTitle_;
    PinEntry entry_;
    QString firstPin_;
    std::optional<QString> error_;
    QLabel* title_;
    PinDots* dots_;
    QLabel* errorLine_;
};

struct LockSetupResult {
    QString pin;  // empty when opened for the question only
    QString question;
    QString answer;
};
Q_DECLARE_METATYPE(LockSetupResult)

// A new PIN twice, then the recovery question and answer; or the question page alone.
class LockSetupSheet : public QWidget {
  public:
    enum class Step { pin, confirmPin, recovery };
    explicit LockSetupSheet(bool questionOnly, QWidget* parent = nullptr);
    Step step() const { return step_; }

  private:
    // The two pages: the PIN typed twice, then the recovery question (its suggestion chips, the
    // question, the hidden answer with its eye, and the submit button).
    QWidget* buildPinPage();
    QWidget* buildRecoveryPage();
    QLineEdit* buildAnswerField();
    void fillQuestionChips(QWidget* chips);
    void digitsDone(const QString& pin);
    void submit();
    void refresh();
    bool questionOnly_;
    Step step_;
    PinEntry entry_;
    QString firstPin_;
    std::optional<QString> error_;
    QStackedWidget* pages_;
    QLabel* pinTitle_;
    PinDots* dots_;
    QLabel* pinError_;
    QLineEdit* question_;
    QLineEdit* answer_;
    QLabel* recoveryError_;
};

QCoro::Task<std::optional<QString>> showCurrentPinSheet(QWidget* context);
QCoro::Task<std::optional<QString>> showNewPinSheet(QWidget* context);
QCoro::Task<std::optional<QString>> showEmployeePinSheet(QWidget* context);
QCoro::Task<std::optional<LockSetupResult>> showLockSetupSheet(QWidget* context, bool questionOnly);
