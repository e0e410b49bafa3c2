#pragma once

#include <QString>

#include "backup/HandoverState.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

// What the hand-over card shows: this computer's label, the state on Drive and whether it
// names this computer. Waits for the settings; without a linked Drive account the label and the
// state are empty. Read from Drive when first watched and again at each refresh (the card's
// button, its actions, a link), not at every data change.
struct HandoverCardInfo {
    QString label;
    HandoverState state;
    bool heldHere = false;
};
struct HandoverCardProviderTag {
    using Provider = FutureProvider<HandoverCardInfo>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<HandoverCardInfo>& handoverCardProvider(AppScope& scope);
