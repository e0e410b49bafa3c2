#pragma once

#include "security/ui/ProfitLockGate.h"  // askCurrentPin, confirmPinIfProfitLocked

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/Rows.h"
#include "kit/ProviderView.h"

class AppScope;
class QHBoxLayout;
class QVBoxLayout;
struct WriteAction;

// ---- PIN prompts of the account card and the employee screens ----
// They open the shared PIN sheets; none of them checks anything.

QCoro::Task<std::optional<QString>> askNewPin(QWidget* context);
QCoro::Task<std::optional<QString>> askEmployeePin(QWidget* context);

// Asks the signed-in user's current PIN and checks it on the counted path; false (with the red
// snack bar of the refusal) when it is wrong or the prompt was dismissed.
QCoro::Task<bool> confirmCurrentPin(AppScope& scope, QWidget* contextWidget);

// A write of the users (an employee saved, his PIN reset, switched on or off, deleted): the
// operation asks the signed-in user's role itself and refuses with its sentence, shown in red
// as it comes; no hand-over question, and the users announce their change themselves.
WriteAction userWrite(AppScope& scope, QWidget* view, bool* busy = nullptr,
                      bool* committed = nullptr, std::function<void(bool)> showBusy = {});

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
