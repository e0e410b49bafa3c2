/*
 * Keeps the one signed-in user of a scope and changes it through coroutines that read the user's
 * row from the database before they decide. The entries with and without a PIN make their own
 * checks and then hand over to signIn, which stamps the login and keeps the row it reads after the
 * stamp. Refusals come back as texts, while a vanished controller throws StateError. Each change
 * of user goes through setValue, so listeners of changed hear of sign-in, refresh and sign-out
 * alike.
 */
#include "security/CurrentUser.h"

#include <QCoroFuture>
#include <QPointer>

#include "data/AppDatabase.h"
#include "security/Permissions.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "shell/AppScope.h"
#include "shell/LiveFileCondition.h"

namespace {

// Ends an operation whose controller was destroyed while it waited. A co_await can let that
// happen, so the operations hold a QPointer and test it before they touch a member again.
[[noreturn]] void gone() {
    throw StateError(QStringLiteral("the signed-in user holder is gone"));
}

}  // namespace

CurrentUserController::CurrentUserController(AppScope& scope, QObject* parent)
    : ProviderBase(parent), scope_(scope) {}

// Stores before it emits, because a slot reads the new state back through the holder, as
// IdleLockGuard::userChanged does.
void CurrentUserController::setValue(std::optional<SignedInUser> value) {
    if (!value && !value_) return;
    value_ = std::move(value);
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> CurrentUserController::signIn(AppUser user) {
    QPointer<CurrentUserController> self(this);
    const std::optional<AppUser> before = co_await findUserById(scope_->database(), user.id);
    if (!self) gone();
    // Both refusals come before the stamp, so a removed or suspended user gets no new last login.
    if (!before) co_return PinTexts::removedUser();
    if (!before->active) co_return PinTexts::suspended();
    // The stamp is written once the start-up check has read the file, whatever its speed: the
    // sign-in waits here for its answer (on this thread, so that the worker is left to the
    // reads meanwhile), and a stamp that fails (a read-only or full disk, a file the check could
    // not read) fails the sign-in. Into a damaged file the user has not chosen to go on with,
    // nothing is written and the sign-in goes on.
    {
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
    }
    if (!self) gone();
    co_await stampLastLogin(self->scope_->database(), user.id);
    if (!self) gone();
    // Read again after the stamp, so that the copy kept holds what the stamp wrote and a removal
    // or suspension during the waits still refuses.
    const std::optional<AppUser> row = co_await findUserById(self->scope_->database(), user.id);
    if (!self) gone();
    if (!row) co_return PinTexts::removedUser();
    if (!row->active) co_return PinTexts::suspended();
    self->setValue(SignedInUser{*row});
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CurrentUserController::signInWithPin(AppUser user,
                                                                         QString pin) {
    if (!user.active) co_return PinTexts::suspended();
    QPointer<CurrentUserController> self(this);
    const std::optional<AppUser> row = co_await findUserById(scope_->database(), user.id);
    if (!self) gone();
    if (!row) co_return PinTexts::removedUser();
    if (!row->active) co_return PinTexts::suspended();
    // The PIN is tried against the fresh row, not the caller's copy, whose hash may be out of
    // date.
    const std::optional<QString> refusal =
        co_await checkPinAttempt(self->scope_->database(), *row, pin);
    if (!self) gone();
    if (refusal) co_return refusal;
    co_return co_await self->signIn(*row);
}

QCoro::Task<std::optional<QString>> CurrentUserController::trySignInWithoutPin(AppUser user) {
    if (!user.active) co_return PinTexts::suspended();
    if (hasPin(user)) co_return PinTexts::hasPinRefusal();
    QPointer<CurrentUserController> self(this);
    const std::optional<AppUser> row = co_await findUserById(scope_->database(), user.id);
    if (!self) gone();
    if (!row) co_return PinTexts::removedUser();
    if (!row->active) co_return PinTexts::suspended();
    // A PIN may have been set since the caller's copy was read; without this second test the stale
    // copy would let the user in with none.
    if (hasPin(*row)) co_return PinTexts::hasPinRefusal();
    co_return co_await self->signIn(*row);
}

QCoro::Task<void> CurrentUserController::refreshSignedInUser() {
    if (!value_) co_return;
    QPointer<CurrentUserController> self(this);
    // Copied out, since value_ may be emptied or replaced while the read is pending.
    const std::int64_t id = value_->user.id;
    const std::optional<AppUser> row = co_await findUserById(scope_->database(), id);
    if (!self) gone();
    // Signed out (or another user signed in) meanwhile: that newer state stands.
    if (!self->value_ || self->value_->user.id != id) co_return;
    if (row && row->active)
        self->setValue(SignedInUser{*row});
    else
        self->setValue(std::nullopt);
}

QCoro::Task<std::optional<QString>> CurrentUserController::confirmSignedInPin(QString pin) {
    if (!value_) throw StateError(QStringLiteral("nobody is signed in"));
    QPointer<CurrentUserController> self(this);
    const std::int64_t id = value_->user.id;
    const std::optional<AppUser> row = co_await findUserById(scope_->database(), id);
    if (!self) gone();
    if (!row) co_return PinTexts::removedUser();
    co_return co_await checkPinAttempt(self->scope_->database(), *row, pin);
}

QCoro::Task<std::optional<QString>> CurrentUserController::removePinLock(QString pin) {
    QPointer<CurrentUserController> self(this);
    const std::optional<QString> refusal = co_await confirmSignedInPin(pin);
    if (!self) gone();
    if (refusal) co_return refusal;
    if (!self->value_) co_return std::nullopt;
    const AppUser user = self->value_->user;
    co_await clearUserPin(self->scope_->database(), user);
    if (!self) gone();
    // The held copy still carries the old PIN hash, so hasPin would stay true for it until the row
    // is read again.
    co_await self->refreshSignedInUser();
    if (!self) gone();
    bumpDataRevision(*self->scope_);
    co_return std::nullopt;
}

std::unique_ptr<CurrentUserController> CurrentUserProviderTag::create(AppScope& scope) {
    return std::make_unique<CurrentUserController>(scope);
}

CurrentUserController& currentUserProvider(AppScope& scope) {
    return scope.provider<CurrentUserProviderTag>();
}

bool hasPermission(AppScope& scope, Permission permission) {
    const auto& value = currentUserProvider(scope).value();
    return value && userHasPermission(*value, permission);
}

QString logUserName(AppScope& scope) {
    const AppUser* user = currentUserProvider(scope).user();
    return user ? user->name : QString();
}
