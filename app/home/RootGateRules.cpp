/*
 * Picks the root screen through a chain of early returns, where the first need not met decides,
 * and turns start-up exceptions into the text and the restore offer of the error page.
 */
#include "home/RootGateRules.h"

#include "data/DatabaseTooNewError.h"
#include "shell/FriendlyError.h"

namespace {

template <class T>
GateDecision failedOrLoading(const GateValue<T>& v) {
    // Called only when there is no value, so a value kept from before wins over a later failure.
    if (v.error)
        return {RootScreen::error, *v.error, v.errorMayPass, v.errorIsLock, v.errorAsksRestore};
    return {RootScreen::loading, {}};
}

}  // namespace

GateDecision decideRootScreen(const GateInputs& in) {
    if (!in.mode.value) return failedOrLoading(in.mode);
    // Stands before the mode is looked at, so the hold covers customer mode and the mode chooser
    // too.
    if (in.fileCheckHold) return failedOrLoading(*in.fileCheckHold);
    switch (*in.mode.value) {
        case AppMode::customer:
            return {RootScreen::lookup, {}};
        case AppMode::unset:
            return {RootScreen::modeChooser, {}};
        case AppMode::merchant:
            break;
    }
    if (!in.driveCheckSettled) return {RootScreen::loading, {}};
    if (!in.needsOwner.value) return failedOrLoading(in.needsOwner);
    if (*in.needsOwner.value) return {RootScreen::ownerSetup, {}};
    if (in.signedIn) return {RootScreen::merchantShell, {}};
    if (!in.users.value) return failedOrLoading(in.users);
    const SignInUsers& users = *in.users.value;
    // Only a lone user without a PIN, not yet refused, goes on to automatic sign-in; no users at
    // all also leads here.
    if (users.count != 1 || users.loneUserHasPin || in.autoSignInFailed)
        return {RootScreen::signIn, {}};
    if (in.autoSignInError)
        return {RootScreen::error, *in.autoSignInError, true, in.autoSignInErrorIsLock};
    return {RootScreen::autoSignIn, {}};
}

QString settingsErrorText(const std::exception_ptr& error) {
    try {
        // Rethrown to learn its type; a null error falls through to the general sentence.
        if (error) std::rethrow_exception(error);
    } catch (const DatabaseTooNewError& e) {
        return newerDataVersionMessage(e.storedVersion, e.supportedVersion);
    } catch (...) {
    }
    return QStringLiteral("مشكلة في قراءة الإعدادات: ") + friendlyError(error);
}

QString startupErrorText(const std::exception_ptr& error) {
    return friendlyError(error);
}

bool failureAsksRestore(const std::exception_ptr& error) {
    if (!error || isPassingOpenFailure(error)) return false;
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseTooNewError&) {
        return false;
    } catch (...) {
    }
    // What is left is neither passing nor a newer program's file.
    return true;
}
