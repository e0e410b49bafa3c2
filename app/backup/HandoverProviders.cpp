/*
 * Supplies the hand-over card's data, going to Drive only after the settings show a linked account
 * and the account is found on this computer.
 */
#include "backup/HandoverProviders.h"

#include "backup/DriveSettings.h"
#include "backup/Handover.h"
#include "security/SettingsProvider.h"
#include "shell/ScopedProvider.h"

std::unique_ptr<FutureProvider<HandoverCardInfo>> HandoverCardProviderTag::create(AppScope& scope) {
    return makeScopedProvider<HandoverCardInfo>(
        scope, {}, [](ScopeRef scope) -> QCoro::Task<HandoverCardInfo> {
            auto reading = settingsProvider(*scope).read();
            const AppSettings settings = co_await std::move(reading);
            // Either missing link ends in an empty card without a Drive call. Past both checks,
            // reading the state also updates this computer's role file, so a refresh of the card
            // can change the role.
            if (!isDriveLinked(settings)) co_return HandoverCardInfo{};
            auto looking = driveAccountHereProvider(*scope).read();
            if (!co_await std::move(looking)) co_return HandoverCardInfo{};
            const HandoverComputer here = thisComputer();
            auto fetching = readHandoverState(handoverDrive(), here);
            const HandoverState state = co_await std::move(fetching);
            co_return HandoverCardInfo{here.label, state, isHeldHere(state, here)};
        });
}

FutureProvider<HandoverCardInfo>& handoverCardProvider(AppScope& scope) {
    return scope.provider<HandoverCardProviderTag>();
}
