#pragma once

#include <QColor>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/Permissions.h"

class AppScope;

// One write a user starts on a screen (a save, a deletion, an undo), run by runWriteAction in
// the one order every write keeps:
//
//   confirm → the rights, asked again at the press → the hand-over gate (canWriteHere) →
//   busy → the write's future, awaited → still shown? → the refusal, the friendly error or
//   the success snack → the after-write step.
//
// After every wait the view is looked up again (a QPointer): once it is gone nothing of it is
// touched and nothing is shown, though a write that went through still raises the data
// revision. A write that committed with `committed` set never starts again from that view.
struct WriteAction {
    // A right the write needs, with the red sentence shown when the signed-in user lacks it (an
    // empty sentence stops without a message).
    struct Right {
        Permission permission;
        QString refusal;
    };

    // The scope whose signed-in user is asked and whose data revision rises after the write.
    AppScope* scope = nullptr;
    // The view that pressed: the hand-over question is asked over it, the snacks are shown in
    // its window, and every step after a wait runs only while it is still there.
    QWidget* view = nullptr;

    // Asked first when set (a confirmation dialog, a picker); false or none ends here, silently;
    // an error it throws is shown as the write's failure.
    std::function<QCoro::Task<bool>()> confirm;
    // Asked after the confirmation and again after the hand-over question (silently then).
    std::vector<Right> rights;
    // The hand-over question; off for the writes of the settings, the users and the program's
    // mode, which never asked it (a settings field saves at each change of focus).
    bool askHandOver = true;
    // The damaged-file question (kit/HandoverGate.h); off for the backup and restore actions,
    // which write nothing into the live file and are the way out of a damaged one.
    bool askDamagedFile = true;

    // The view's busy flag: the write does not start while it is set; it is set for the write,
    // cleared after a refusal or failure, and after success too unless `committed` is given.
    bool* busy = nullptr;
    // The view's committed flag: the write does not start while it is set; set by a write that
    // went through, and never cleared here.
    bool* committed = nullptr;
    // Called with the busy state each time it changes (the view redraws its button).
    std::function<void(bool)> showBusy;
    // The busy mark is set already while the hand-over question is open, and cleared when it
    // is answered no.
    bool busyWhileAsking = false;
    // Holds the process-wide busy counter (shell/BusyCounter.h) raised while the write runs.
    bool holdBusyCounter = false;
    // Raise the data revision after the write (makeDataChangedCallback); off for a write that
    // announces its change itself.
    bool raisesDataRevision = true;
    // A write of several steps, of which an earlier one may have gone through when a later one
    // fails: the data revision rises after a failure too.
    bool stepsMayCommit = false;

    // Before the error's sentence in the red snack bar ("مقدرناش نحفظ: ").
    QString errorPrefix;
    // The sentence of a caught error; friendlyError when empty.
    std::function<QString(const std::exception_ptr&)> describeError;

    // The snack bar of a write that went through; none when the text is empty.
    QString successText;
    QColor successColour = QColor::fromRgb(AppColor::successGreen);
    std::chrono::milliseconds successDuration = SnackDuration::standard;
};

// The value a write of QFuture<void> or QCoro::Task<void> answers.
struct WriteDone {};

template <class V>
struct WriteOutcome {
    enum class End { notStarted, refused, failed, committed };
    End end = End::notStarted;
    // The view was still there when the outcome was made (before the after-write step ran).
    bool shown = false;
    // The write's answer, when it committed.
    std::optional<V> value;

    bool committed() const { return end == End::committed; }
    // Committed, and the view is still shown: the caller may go on with its next steps.
    bool committedHere() const { return committed() && shown; }
};

namespace write_action_detail {

template <class A>
struct Awaited;
template <class T>
struct Awaited<QFuture<T>> {
    using type = T;
};
template <class T>
struct Awaited<QCoro::Task<T>> {
    using type = T;
};
template <class Make>
using AwaitedOf = typename Awaited<std::decay_t<std::invoke_result_t<Make&>>>::type;
template <class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, WriteDone, T>;

// The refusal a write answered: the sentence of an optional answer, or of an answer's
// `refusal` member.
template <class V>
std::optional<QString> refusalOf(const V& value) {
    if constexpr (std::is_same_v<V, std::optional<QString>>)
        return value;
    else if constexpr (requires {
                           { value.refusal } -> std::convertible_to<std::optional<QString>>;
                       })
        return value.refusal;
    else
        return std::nullopt;
}

// The steps before the write: true when it may start (the busy mark is then set).
QCoro::Task<bool> startWrite(WriteAction& action);
// The data-changed callback, made before the write starts.
std::function<void()> dataChangedCallback(const WriteAction& action);
void writeFailed(WriteAction& action, const QPointer<QWidget>& view, std::exception_ptr failure,
                 const std::function<void()>& dataChanged);
void writeRefused(WriteAction& action, const QPointer<QWidget>& view, const QString& refusal);
void writeCommitted(WriteAction& action, const QPointer<QWidget>& view,
                    const std::function<void()>& dataChanged);

// The outcome of a write that ended so, with whether the view is still there.
template <class V>
WriteOutcome<V> endedAs(typename WriteOutcome<V>::End end, const QPointer<QWidget>& view) {
    WriteOutcome<V> outcome;
    outcome.end = end;
    outcome.shown = !view.isNull();
    return outcome;
}

// The steps after the awaited write: the friendly error, the refusal or the success snack, then
// the after-write step while the view is still there.
template <class V, class After>
WriteOutcome<V> finishWrite(WriteAction& action, const QPointer<QWidget>& view,
                            std::exception_ptr failure, std::optional<V> value,
                            const std::function<void()>& dataChanged, After& afterWrite) {
    using End = typename WriteOutcome<V>::End;
    if (failure) {
        writeFailed(action, view, failure, dataChanged);
        return endedAs<V>(End::failed, view);
    }
    if (const std::optional<QString> refusal = refusalOf(*value)) {
        writeRefused(action, view, *refusal);
        return endedAs<V>(End::refused, view);
    }
    writeCommitted(action, view, dataChanged);
    WriteOutcome<V> outcome = endedAs<V>(End::committed, view);
    if (view) {
        if constexpr (std::is_invocable_v<After&, V&>)
            afterWrite(*value);
        else
            afterWrite();
    }
    outcome.value = std::move(value);
    return outcome;
}

// The first of the rights the scope's signed-in user lacks (all of them without a scope), or
// none; the write and the output actions ask it at the press.
const WriteAction::Right* firstMissingRight(AppScope* scope,
                                            const std::vector<WriteAction::Right>& rights);
// Sets a view's busy flag, when it has one, and tells its look.
void markBusy(bool* flag, const std::function<void(bool)>& show, bool busy);

// Holds the busy counter raised for its lifetime when asked to.
class BusyCounterWhile {
  public:
    explicit BusyCounterWhile(bool raise);
    ~BusyCounterWhile();
    BusyCounterWhile(const BusyCounterWhile&) = delete;
    BusyCounterWhile& operator=(const BusyCounterWhile&) = delete;

  private:
    bool raised_;
};

}  // namespace write_action_detail

// No after-write step.
struct NoAfterWrite {
    void operator()() const {}
};

// Runs the write in the order above. makeWrite is called once, in a statement of its own, and
// answers the QFuture or QCoro::Task of the write; a refusal is its answer (an optional
// sentence, or an answer whose `refusal` holds one) or an error carrying the sentence. The
// after-write step runs only when the write went through and the view is still there, after the
// success snack; it takes the write's answer, or nothing.
//
// makeWrite is called right after the last check that the view is still there, so it may read
// the view's state. The caller keeps the task in a statement of its own and awaits it on the
// next line:
//     auto writing = runWriteAction(std::move(action), [db, id] { return deleteIt(db, id); });
//     const auto outcome = co_await std::move(writing);
template <class Make, class After = NoAfterWrite>
auto runWriteAction(WriteAction action, Make makeWrite, After afterWrite = {}) -> QCoro::Task<
    WriteOutcome<write_action_detail::ValueOf<write_action_detail::AwaitedOf<Make>>>> {
    using T = write_action_detail::AwaitedOf<Make>;
    using V = write_action_detail::ValueOf<T>;
    using End = typename WriteOutcome<V>::End;
    const QPointer<QWidget> view(action.view);
    bool go = false;
    try {
        auto starting = write_action_detail::startWrite(action);
        go = co_await std::move(starting);
    } catch (...) {
        // A confirmation step that failed (a picker that could not read the file): reported as
        // the write's failure; nothing was written.
        write_action_detail::writeFailed(action, view, std::current_exception(), [] {});
        co_return write_action_detail::endedAs<V>(End::failed, view);
    }
    if (!go) co_return write_action_detail::endedAs<V>(End::notStarted, view);
    const std::function<void()> dataChanged = write_action_detail::dataChangedCallback(action);
    std::exception_ptr failure;
    std::optional<V> value;
    {
        const write_action_detail::BusyCounterWhile counter(action.holdBusyCounter);
        try {
            auto pending = makeWrite();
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
    co_return write_action_detail::finishWrite<V>(action, view, failure, std::move(value),
                                                  dataChanged, afterWrite);
}
