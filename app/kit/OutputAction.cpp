#include "kit/OutputAction.h"

#include "shell/FriendlyError.h"

namespace output_action_detail {

namespace {

bool outputBusy(const OutputAction& action) {
    return action.busy && *action.busy;
}

const OutputAction::Right* rightMissingForOutput(const OutputAction& action) {
    return write_action_detail::firstMissingRight(action.scope, action.rights);
}

void setOutputBusy(OutputAction& action, bool busy) {
    write_action_detail::markBusy(action.busy, action.showBusy, busy);
}

}  // namespace

QCoro::Task<bool> startOutput(OutputAction& action) {
    const QPointer<QWidget> view(action.view);
    if (!view || outputBusy(action)) co_return false;
    if (action.confirm) {
        auto asking = action.confirm();
        const bool yes = co_await std::move(asking);
        if (!yes || !view || outputBusy(action)) co_return false;
    }
    if (const OutputAction::Right* missing = rightMissingForOutput(action)) {
        if (!missing->refusal.isEmpty()) showErrorSnack(view, missing->refusal);
        co_return false;
    }
    setOutputBusy(action, true);
    co_return true;
}

void outputFailed(OutputAction& action, const QPointer<QWidget>& view, std::exception_ptr failure) {
    if (!view) return;
    setOutputBusy(action, false);
    showErrorSnack(view, action.errorPrefix + (action.describeError ? action.describeError(failure)
                                                                    : friendlyError(failure)));
}

void outputRefused(OutputAction& action, const QPointer<QWidget>& view, const QString& refusal) {
    if (!view) return;
    setOutputBusy(action, false);
    showErrorSnack(view, refusal);
}

void outputDone(OutputAction& action, const QPointer<QWidget>& view, const QString& snack) {
    if (!view) return;
    setOutputBusy(action, false);
    if (!snack.isEmpty()) SnackBar::show(view, snack, action.successColour, action.successDuration);
}

}  // namespace output_action_detail
