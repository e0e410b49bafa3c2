/*
 * Lets an output report its progress from whichever thread makes it, and carries out the steps
 * before and after that output. Reports land in a state shared under a mutex, and one queued call
 * on the application's thread draws the newest into the snack bar. runOutputAction awaits
 * startOutput, which leaves the busy mark set when it answers true; unless it answers false, one
 * of outputFailed, outputRefused or outputDone follows and clears the mark.
 */
#include "kit/OutputAction.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include "shell/FriendlyError.h"

// The mutex guards text, done, total and posted. snack is used outside it, so begin and end belong
// on the UI thread with showNewest.
struct OutputProgress::Shared {
    QMutex mutex;
    QString text;
    std::int64_t done = 0;
    std::int64_t total = 0;
    bool posted = false;  // a turn is asked for that shows the newest report
    QPointer<SnackBar> snack;
};

OutputProgress::OutputProgress(QString startText)
    : shared_(std::make_shared<Shared>()), startText_(std::move(startText)) {}

namespace {

// Shows the newest report, while the progress is still shown (not ended, not replaced by
// another snack bar). UI thread only.
void showNewest(OutputProgress::Shared& shared) {
    QString text;
    std::int64_t done = 0;
    std::int64_t total = 0;
    {
        const QMutexLocker lock(&shared.mutex);
        // Cleared under the same lock that takes the copy, so a later report asks for a new turn
        // and the last one is not lost. With 1, 2 and 3 of 10 reported before the turn runs, one
        // call shows 3 of 10.
        shared.posted = false;
        text = shared.text;
        done = shared.done;
        total = shared.total;
    }
    if (shared.snack && SnackBar::current(shared.snack) == shared.snack)
        shared.snack->setProgress(text, done, total);
}

}  // namespace

void OutputProgress::report(QString text, std::int64_t done, std::int64_t total) {
    // The queued call holds its own reference, so the state outlives an OutputProgress deleted
    // before the turn comes.
    const std::shared_ptr<Shared> shared = shared_;
    {
        const QMutexLocker lock(&shared->mutex);
        shared->text = std::move(text);
        shared->done = done;
        shared->total = total;
        if (shared->posted) return;
        shared->posted = true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread()) {
        showNewest(*shared);
        return;
    }
    QMetaObject::invokeMethod(
        application, [shared] { showNewest(*shared); }, Qt::QueuedConnection);
}

void OutputProgress::begin(QWidget* view) {
    if (view) shared_->snack = SnackBar::showProgress(view, startText_);
}

void OutputProgress::end() {
    // Taken away at once; an output that has nothing to say leaves the window clear.
    if (SnackBar* snack = shared_->snack) snack->dismiss();
    // A turn still queued finds no snack bar and draws nothing.
    shared_->snack = nullptr;
}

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
        // While the question was open the view may have gone or another output may have set the
        // flag. The view is tested first because the flag belongs to it.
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
