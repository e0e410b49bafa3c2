#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "data/Enums.h"
#include "data/Rows.h"
#include "security/SignedInUser.h"
#include "shell/Providers.h"
#include "shell/ScopedProvider.h"

class AppScope;

// The holder of the signed-in user (none at every start; nothing of it is stored) and its
// operations. Every sign-in decides on the user's freshly read row: a row that is gone or
// suspended is refused whatever the list on screen said.
class CurrentUserController : public ProviderBase {
    Q_OBJECT
  public:
    explicit CurrentUserController(AppScope& scope, QObject* parent = nullptr);

    const std::optional<SignedInUser>& value() const { return value_; }
    // The signed-in user's row, or nullptr while nobody is signed in.
    const AppUser* user() const { return value_ ? &value_->user : nullptr; }
    bool signedIn() const { return value_.has_value(); }

    // Every new value is announced (a refreshed copy of the same row too); none over none is
    // not.
    void setValue(std::optional<SignedInUser> value);

    // Makes the freshly read row the signed-in user after stamping its last login; refused
    // (nothing written, nobody signed in by it) when the row is gone or suspended.
    QCoro::Task<std::optional<QString>> signIn(AppUser user);
    void signOut() { setValue(std::nullopt); }
    // None on success, otherwise the text to show.
    QCoro::Task<std::optional<QString>> signInWithPin(AppUser user, QString pin);
    QCoro::Task<std::optional<QString>> trySignInWithoutPin(AppUser user);
    // Reads the signed-in user's row again: a fresh copy when it is there and active, else
    // nobody. Nothing happens while nobody is signed in.
    QCoro::Task<void> refreshSignedInUser();

    // The counted check of the signed-in user's PIN (the same lockout as sign-in): none when
    // it is right, else the wait or failure text. A StateError while nobody is signed in.
    QCoro::Task<std::optional<QString>> confirmSignedInPin(QString pin);
    // Removes the signed-in user's PIN and recovery question after the counted check of his
    // current PIN; none when removed, else the text to show.
    QCoro::Task<std::optional<QString>> removePinLock(QString pin);

  private:
    ScopeRef scope_;
    std::optional<SignedInUser> value_;
};

struct CurrentUserProviderTag {
    using Provider = CurrentUserController;
    static std::unique_ptr<Provider> create(AppScope& scope);
};

CurrentUserController& currentUserProvider(AppScope& scope);

// The name the operations log is given: the signed-in user's, or empty when nobody is.
QString logUserName(AppScope& scope);

// The signed-in user of the scope holds the permission; false while nobody is signed in.
// Views that ask follow changes of currentUserProvider(scope).
bool hasPermission(AppScope& scope, Permission permission);
