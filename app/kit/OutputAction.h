#pragma once

#include <QColor>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "kit/WriteAction.h"

class AppScope;
class SnackBar;

// What a long output has done so far, told from any thread while it is made (a report written
// a page at a time on a worker): a sentence and a share of the whole. runOutputAction shows it
// from the press until the output ends, as a snack bar in the view's window with a bar under
// the sentence (one that runs without an end while the whole is not known); reports that come
// faster than the window's turns are taken together, the newest shown.
class OutputProgress {
  public:
    explicit OutputProgress(QString startText);

    void report(QString text, std::int64_t done, std::int64_t total);

    // Shown over the view (runOutputAction), and taken away.
    void begin(QWidget* view);
    void end();

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    QString startText_;
};

// What a paper's button or a report's menu hands out.
enum class Output {
    print,  // printed through the print dialog
    pdf,    // a PDF handed on (on the desktop: saved, its folder opened, its place copied)
    csv,    // a CSV file saved into the reports folder
    image,  // pictures of the pages saved to send on
};

// One print, share or save a user starts on a screen, run by runOutputAction in the one order
// every output keeps:
//
//   still shown, not busy → confirm → the rights, asked again at the press → busy (and the
//   process-wide busy counter, when asked) → the output's future, awaited → still shown? → the
//   refusal, the failure's prefix with friendlyError, or the success snack.
//
// It writes nothing into the shop's file: there is no hand-over question and no data revision.
// After every wait the view is looked up again (a QPointer): once it is gone nothing of it is
// touched and nothing is shown.
struct OutputAction {
    using Right = WriteAction::Right;

    // The scope whose signed-in user is asked for the rights.
    AppScope* scope = nullptr;
    // The view that pressed: the messages show in its window, and every step after a wait runs
    // only while it is still there. An action that should still speak after the dialog it was
    // started from has closed names the dialog's window.
    QWidget* view = nullptr;

    // Asked first when set (a PIN sheet, a question); false or none ends here, silently (it
    // shows its own refusal); an error it throws is shown as the output's failure.
    std::function<QCoro::Task<bool>()> confirm;
    // Asked at the press, after the confirmation; the first one the user lacks shows its red
    // sentence (none when the sentence is empty) and nothing is made.
    std::vector<Right> rights;

    // The view's busy flag: the output does not start while it is set; it is set while the
    // output runs and cleared after it, while the view is there.
    bool* busy = nullptr;
    // Called with the busy state each time it changes (the view redraws its button).
    std::function<void(bool)> showBusy;
    // Holds the process-wide busy counter (shell/BusyCounter.h) while the output is made and
    // handed out, so that the idle sign-out waits for a long one; off for an output whose
    // print or share step holds it itself while its system dialog is open.
    bool holdBusyCounter = false;

    // Before the error's sentence in the red snack bar ("مقدرناش نشارك التقرير: ").
    QString errorPrefix;
    // The sentence of a caught error; friendlyError when empty.
    std::function<QString(const std::exception_ptr&)> describeError;

    // Told while the output is made, when set (see OutputProgress).
    std::shared_ptr<OutputProgress> progress;

    // The look of the success snack; its text comes from the output's answer.
    QColor successColour = QColor::fromRgb(AppColor::successGreen);
    std::chrono::milliseconds successDuration = SnackDuration::standard;
};

// The value an output of QFuture<void> or QCoro::Task<void> answers.
struct OutputDone {};

template <class V>
struct OutputOutcome {
    enum class End { notStarted, refused, failed, done };
    End end = End::notStarted;
    // The view was still there at the end.
    bool shown = false;
    // The output's answer, when it was made.
    std::optional<V> value;

    bool done() const { return end == End::done; }
};

// No success snack: the output says nothing when it went through (a print, whose dialog was the
// answer, or a save that shows its own message).
struct NoOutputSnack {
    template <class V>
    QString operator()(const V&) const {
        return {};
    }
};

namespace output_action_detail {

template <class Make>
using AwaitedOf = write_action_detail::AwaitedOf<Make>;
template <class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, OutputDone, T>;

// The steps before the output: true when it may start (the busy mark is then set).
QCoro::Task<bool> startOutput(OutputAction& action);
void outputFailed(OutputAction& action, const QPointer<QWidget>& view, std::exception_ptr failure);
void outputRefused(OutputAction& action, const QPointer<QWidget>& view, const QString& refusal);
void outputDone(OutputAction& action, const QPointer<QWidget>& view, const QString& snack);

}  // namespace output_action_detail

// Runs the output in the order above. makeOutput is called once, in a statement of its own,
// right after the last check that the view is still there (it may read the view's state), and
// answers the QFuture or QCoro::Task of the output. An answer that cannot be handed out says so
// as a refusal (an optional sentence, or an answer whose `refusal` holds one), shown in red
// without the prefix. say takes the answer and gives the success snack's text (none when
// empty); it runs only while the view is still there.
//
// The caller keeps the task in a statement of its own and awaits it on the next line:
//     auto sharing = runOutputAction(std::move(action), [bytes] { return share(bytes); }, say);
//     co_await std::move(sharing);
template <class Make, class Say = NoOutputSnack>
auto runOutputAction(OutputAction action, Make makeOutput, Say say = {}) -> QCoro::Task<
    OutputOutcome<output_action_detail::ValueOf<output_action_detail::AwaitedOf<Make>>>> {
    using T = output_action_detail::AwaitedOf<Make>;
    using V = output_action_detail::ValueOf<T>;
    OutputOutcome<V> outcome;
    const QPointer<QWidget> view(action.view);
    std::exception_ptr failure;
    bool go = false;
    try {
        auto starting = output_action_detail::startOutput(action);
        go = co_await std::move(starting);
    } catch (...) {
        // A confirmation that failed: reported as the output's failure; nothing was made.
        failure = std::current_exception();
    }
    if (!go && !failure) {
        outcome.shown = !view.isNull();
        co_return outcome;
    }
    std::optional<V> value;
    if (!failure) {
        const write_action_detail::BusyCounterWhile counter(action.holdBusyCounter);
        if (action.progress) action.progress->begin(view);
        try {
            auto pending = makeOutput();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(pending);
                value.emplace();
            } else {
                value.emplace(co_await std::move(pending));
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (action.progress) action.progress->end();
    outcome.shown = !view.isNull();
    if (failure) {
        output_action_detail::outputFailed(action, view, failure);
        outcome.end = OutputOutcome<V>::End::failed;
        co_return outcome;
    }
    if (const std::optional<QString> refusal = write_action_detail::refusalOf(*value)) {
        output_action_detail::outputRefused(action, view, *refusal);
        outcome.end = OutputOutcome<V>::End::refused;
        co_return outcome;
    }
    output_action_detail::outputDone(action, view, view ? QString(say(*value)) : QString());
    outcome.end = OutputOutcome<V>::End::done;
    outcome.value = std::move(value);
    co_return outcome;
}
