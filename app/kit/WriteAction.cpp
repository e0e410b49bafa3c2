/*
 * Runs the steps around a write that a view starts. startWrite checks, asks and marks the write
 * busy; once it returns true, the write is ended by one of writeCommitted, writeFailed or
 * writeRefused. startWrite suspends while a question is open, so afterwards it looks again at what
 * may have changed, such as the view being gone. It takes the action by reference, so the action
 * must outlive it.
 */
#include "kit/WriteAction.h"

#include "home/DataChanged.h"
#include "kit/HandoverGate.h"
#include "security/CurrentUser.h"
#include "shell/BusyCounter.h"
#include "shell/FriendlyError.h"

namespace write_action_detail {

namespace {

// The write may not start: the view's write runs or already went through.
bool heldBack(const WriteAction& action) {
    return (action.busy && *action.busy) || (action.committed && *action.committed);
}

const WriteAction::Right* missingRight(const WriteAction& action) {
    return firstMissingRight(action.scope, action.rights);
}

void setBusy(WriteAction& action, bool busy) {
    markBusy(action.busy, action.showBusy, busy);
}

}  // namespace

// Without a scope the first right counts as missing, while an empty list has none missing. The
// pointer leads into rights and is valid only as long as that vector stays unchanged.
const WriteAction::Right* firstMissingRight(AppScope* scope,
                                            const std::vector<WriteAction::Right>& rights) {
    for (const WriteAction::Right& right : rights)
        if (!scope || !hasPermission(*scope, right.permission)) return &right;
    return nullptr;
}

void markBusy(bool* flag, const std::function<void(bool)>& show, bool busy) {
    if (flag) *flag = busy;
    if (show) show(busy);
}

QCoro::Task<bool> startWrite(WriteAction& action) {
    const QPointer<QWidget> view(action.view);
    if (!view || heldBack(action)) co_return false;
    if (action.confirm) {
        auto asking = action.confirm();
        const bool yes = co_await std::move(asking);
        if (!yes || !view || heldBack(action)) co_return false;
    }
    if (const WriteAction::Right* missing = missingRight(action)) {
        // A right without a refusal text stops the write silently.
        if (!missing->refusal.isEmpty()) showErrorSnack(view, missing->refusal);
        co_return false;
    }
    if (!action.askHandOver) {
        if (action.askDamagedFile) {
            auto damaged = passDamagedFileGate(view, action.scope);
            const bool mayWrite = co_await std::move(damaged);
            if (!mayWrite || !view || heldBack(action) || missingRight(action)) co_return false;
        }
        setBusy(action, true);
        co_return true;
    }
    if (action.busyWhileAsking) setBusy(action, true);
    auto gate = canWriteHere(view, action.scope);
    const bool mayWrite = co_await std::move(gate);
    if (!view) co_return false;
    // heldBack is left out in this branch: it would see the busy flag set above for this very
    // write and refuse it.
    if (action.busyWhileAsking) {
        // The user may have signed out while the question was open.
        if (mayWrite && !missingRight(action)) co_return true;
        setBusy(action, false);
        co_return false;
    }
    // The user may have signed out, or pressed again, while the question was open.
    if (!mayWrite || heldBack(action) || missingRight(action)) co_return false;
    setBusy(action, true);
    co_return true;
}

std::function<void()> dataChangedCallback(const WriteAction& action) {
    // A function that does nothing, not an empty std::function, so it can be called without a
    // test.
    if (!action.scope || !action.raisesDataRevision) return [] {};
    return makeDataChangedCallback(*action.scope);
}

void writeFailed(WriteAction& action, const QPointer<QWidget>& view, std::exception_ptr failure,
                 const std::function<void()>& dataChanged) {
    // Comes before the test of the view: steps that went through have changed the data even when
    // the view is gone.
    if (action.stepsMayCommit) dataChanged();
    const QString sentence =
        action.describeError ? action.describeError(failure) : friendlyError(failure);
    if (!view) return;
    setBusy(action, false);
    showErrorSnack(view, action.errorPrefix + sentence);
}

void writeRefused(WriteAction& action, const QPointer<QWidget>& view, const QString& refusal) {
    if (!view) return;
    setBusy(action, false);
    showErrorSnack(view, refusal);
}

void writeCommitted(WriteAction& action, const QPointer<QWidget>& view,
                    const std::function<void()>& dataChanged) {
    dataChanged();
    if (!view) return;
    // With a committed flag busy stays set, and heldBack refuses another start for as long as the
    // flag is true.
    if (action.committed)
        *action.committed = true;
    else
        setBusy(action, false);
    if (!action.successText.isEmpty())
        SnackBar::show(view, action.successText, action.successColour, action.successDuration);
}

// Ties the counter to a scope: it is lowered on each way out, exceptions included, and only if
// this object raised it.
BusyCounterWhile::BusyCounterWhile(bool raise) : raised_(raise) {
    if (raised_) raiseBusyCounter();
}

BusyCounterWhile::~BusyCounterWhile() {
    if (raised_) lowerBusyCounter();
}

}  // namespace write_action_detail
