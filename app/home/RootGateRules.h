#pragma once

#include <QString>
#include <exception>
#include <optional>

#include "data/AppConnection.h"
#include "security/AppMode.h"
#include "shell/AsyncValue.h"

// The root gate's choice of the screen it shows, from the start-up values as it reads them.

// What the root gate shows.
enum class RootScreen {
    loading,        // a value the decision needs is not there yet
    error,          // a value the decision needs failed
    modeChooser,    // no usage mode chosen yet
    lookup,         // customer mode
    ownerSetup,     // merchant, no manager account yet
    signIn,         // merchant, nobody signed in
    autoSignIn,     // merchant, the lone user without a PIN is being signed in (loading page)
    merchantShell,  // merchant, somebody signed in
};

// One input of the decision as the gate reads it: the value (also the previous one kept while
// it loads again or after a later failure); else the error text, and whether that failure may
// pass when tried again (a lock, a full or read-only disk); else still loading.
template <class T>
struct GateValue {
    std::optional<T> value;
    std::optional<QString> error;
    bool errorMayPass = false;
    bool errorIsLock = false;  // a lock held by another connection: it passes by itself
    // A failure that no try of this run passes and a restore mends (a damaged file, one that is
    // no database): its page leads to the first run's restore.
    bool errorAsksRestore = false;

    static GateValue loading() { return {}; }
    static GateValue of(T v) { return {std::move(v), std::nullopt}; }
    static GateValue failed(QString text, bool mayPass = false, bool isLock = false,
                            bool asksRestore = false) {
        return {std::nullopt, std::move(text), mayPass, isLock, asksRestore};
    }
};

struct SignInUsers {
    int count = 0;
    bool loneUserHasPin = false;  // meaningful when count is 1
};

struct GateInputs {
    GateValue<AppMode> mode;
    // The start-up check of the file, while it holds the start: its failure (it could not read
    // the file, and nothing may write into it before it has: no screen shows), or loading while
    // it runs again after one. None while its first run reads (the start goes on beside it) and
    // once it has answered.
    std::optional<GateValue<bool>> fileCheckHold = std::nullopt;
    bool driveCheckSettled = false;  // the Drive check has finished (or failed) at least once
    GateValue<bool> needsOwner;
    bool signedIn = false;
    GateValue<SignInUsers> users;
    bool autoSignInFailed = false;  // the lone user's automatic sign-in was refused
    // The sentence of an automatic sign-in that failed with an error (not a refusal).
    std::optional<QString> autoSignInError = std::nullopt;
    bool autoSignInErrorIsLock = false;  // that error was a lock held by another connection
};

struct GateDecision {
    RootScreen screen = RootScreen::loading;
    QString errorText;        // for RootScreen::error
    bool offerRetry = false;  // for RootScreen::error: "جرّب تاني" under the text
    // For RootScreen::error: the failure is a lock that passes by itself, so the gate tries
    // again on its own while the page is shown.
    bool retryByItself = false;
    // For RootScreen::error: no try passes it, and the way on is the first run's restore
    // ("رجّع نسخة احتياطية" under the text).
    bool offerRestore = false;
    bool operator==(const GateDecision&) const = default;
};

// The gate's choice for the inputs.
GateDecision decideRootScreen(const GateInputs& inputs);

// The error text of a settings load that failed: the newer-version message for a database of
// a newer program, else "مشكلة في قراءة الإعدادات: " and the friendly sentence of the error.
QString settingsErrorText(const std::exception_ptr& error);
// The error text of any other start-up value that failed: the friendly sentence of the error.
QString startupErrorText(const std::exception_ptr& error);
// Whether the failure's page leads to the first run's restore: one that no try passes, other
// than a file of a newer program (whose data stays as it is, for that program).
bool failureAsksRestore(const std::exception_ptr& error);

// Reads a provider's asynchronous value the way the gate does.
template <class T, class U, class F>
GateValue<U> gateValueOf(const AsyncValue<T>& state, F&& map,
                         QString (*errorText)(const std::exception_ptr&)) {
    if (state.hasValue()) return GateValue<U>::of(map(*state.value()));
    if (state.hasError())
        return GateValue<U>::failed(errorText(state.error()), isPassingOpenFailure(state.error()),
                                    isLockFailure(state.error()),
                                    failureAsksRestore(state.error()));
    return GateValue<U>::loading();
}
