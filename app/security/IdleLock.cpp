/*
 * Turns input events and a periodic timer into an automatic sign-out. The event filter and the
 * busy counter's hook only move the time of last activity forward to now; the timer's check
 * compares that time with the setting and signs out through the current-user holder. The holder's
 * change signal then comes back to userChanged, which tells a lost user from a new one and
 * announces the loss.
 */
#include "security/IdleLock.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/Platform.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/BusyCounter.h"

namespace {
// The guard made last; its destructor clears the pointer, so current() does not dangle.
IdleLockGuard* live = nullptr;

bool isActivity(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
            return true;
        default:
            return false;
    }
}
}  // namespace

IdleLockGuard::IdleLockGuard(AppScope& scope, QObject* parent) : QObject(parent), scope_(&scope) {
    live = this;
    setBusyCounterActivityHook([this] { stampActivity(); });
    // Stamped before the timer starts: with the initial 0 the idle time would count from 1970 and
    // the first check would sign the user out.
    stampActivity();
    timer_.setInterval(checkIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &IdleLockGuard::checkIdleLock);
    timer_.start();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    CurrentUserController& users = currentUserProvider(scope);
    wasSignedIn_ = users.signedIn();
    connect(&users, &ProviderBase::changed, this, &IdleLockGuard::userChanged);
}

IdleLockGuard::~IdleLockGuard() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    timer_.stop();
    // A newer guard may have taken over both the pointer and the hook; then they are left to it.
    if (live == this) {
        live = nullptr;
        setBusyCounterActivityHook({});
    }
}

IdleLockGuard* IdleLockGuard::current() {
    return live;
}

void IdleLockGuard::stampActivity() {
    lastActivityMs_ = Platform::clock().now().toMSecsSinceEpoch();
}

bool IdleLockGuard::eventFilter(QObject* watched, QEvent* event) {
    if (isActivity(event->type())) stampActivity();
    return QObject::eventFilter(watched, event);  // never takes the event
}

void IdleLockGuard::checkIdleLock() {
    if (busyCounter() >= 1 || !scope_) return;
    // The last settings loaded count, also while they load again or after a failed reload.
    const AppSettings* settings = settingsProvider(*scope_).state().valueOrNull();
    const std::int64_t minutes = settings ? settings->autoLockMinutes : 0;
    if (minutes <= 0) return;
    CurrentUserController& users = currentUserProvider(*scope_);
    const AppUser* user = users.user();
    if (!user || !hasPin(*user)) return;
    // With 5 minutes set the limit is 5 * 60 * 1000 = 300000 ms, noticed at the first check after
    // it has passed. The 128-bit type keeps a huge stored number of minutes from overflowing in
    // the product.
    const __int128 idleMs =
        static_cast<__int128>(Platform::clock().now().toMSecsSinceEpoch()) - lastActivityMs_;
    if (idleMs >= static_cast<__int128>(minutes) * 60 * 1000) users.signOut();
}

void IdleLockGuard::userChanged() {
    if (!scope_) return;
    const bool signedIn = currentUserProvider(*scope_).signedIn();
    // Only the step from somebody to nobody counts; a refreshed row or a sign-in just updates the
    // remembered state.
    const bool lost = wasSignedIn_ && !signedIn;
    wasSignedIn_ = signedIn;
    if (lost)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT signedOut(); }, Qt::QueuedConnection);
}
