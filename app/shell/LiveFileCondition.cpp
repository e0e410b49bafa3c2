#include "shell/LiveFileCondition.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "data/AppConnection.h"
#include "data/Errors.h"
#include "shell/FriendlyError.h"

namespace {

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

DamagedFileState& state() {
    static DamagedFileState s;
    return s;
}

// Woken when a running check ends; the promise finishes then too (for the UI thread, which
// awaits instead of waiting).
std::condition_variable& checkEnded() {
    static std::condition_variable c;
    return c;
}

std::unique_ptr<QPromise<void>>& runningCheck() {
    static std::unique_ptr<QPromise<void>> p;
    return p;
}

// Under the lock: the check no longer runs; whoever waits for it goes on.
void endCheckLocked() {
    if (auto& promise = runningCheck()) {
        promise->finish();
        promise.reset();
    }
    checkEnded().notify_all();
}

// The number of the check running or last begun, so that the end of one that failed is never
// taken for the end of a later one.
int& checkNumber() {
    static int n = 0;
    return n;
}

bool onUiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Off the UI thread, until a running check has answered. The UI thread never waits: its callers
// await liveFileCheckEnded first, and the check's end may need a turn of its event loop.
void waitForCheckLocked(std::unique_lock<std::mutex>& lock) {
    if (onUiThread()) return;
    checkEnded().wait(lock, [] { return state().condition != LiveFileCondition::checking; });
}

// Under the lock: the file was found damaged and writing to it is not accepted yet.
bool questionPendingLocked() {
    return state().condition == LiveFileCondition::damaged && !state().writingAccepted;
}

// Under the lock: what kept the last check from reading the file, while it is unanswered.
std::exception_ptr unansweredFailureLocked() {
    if (state().condition != LiveFileCondition::unanswered) return nullptr;
    return state().checkFailure
               ? state().checkFailure
               : std::make_exception_ptr(
                     StateError(QStringLiteral("the start-up check could not read the file")));
}

}  // namespace

DamagedFileState damagedFileState() {
    std::lock_guard lock(stateMutex());
    return state();
}

int beginLiveFileCheck() {
    std::lock_guard lock(stateMutex());
    if (state().condition == LiveFileCondition::checking) return checkNumber();
    state().condition = LiveFileCondition::checking;
    state().checkFailure = nullptr;
    runningCheck() = std::make_unique<QPromise<void>>();
    runningCheck()->start();
    return ++checkNumber();
}

void recordLiveFileSound() {
    std::lock_guard lock(stateMutex());
    state().condition = LiveFileCondition::sound;
    endCheckLocked();
}

void recordLiveFileDamaged(std::optional<QString> keptCopy) {
    std::lock_guard lock(stateMutex());
    state().condition = LiveFileCondition::damaged;
    state().keptCopy = std::move(keptCopy);
    endCheckLocked();
}

void endLiveFileCheckUnknown(int check, std::exception_ptr failure) {
    std::lock_guard lock(stateMutex());
    if (state().condition != LiveFileCondition::checking || check != checkNumber()) return;
    state().condition = LiveFileCondition::unanswered;
    state().checkFailure = std::move(failure);
    endCheckLocked();
}

QFuture<void> liveFileCheckEnded() {
    std::lock_guard lock(stateMutex());
    if (runningCheck()) return runningCheck()->future();
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

void acceptWritingToDamagedFile() {
    std::lock_guard lock(stateMutex());
    state().writingAccepted = true;
}

bool damagedFileQuestionPending() {
    std::lock_guard lock(stateMutex());
    return questionPendingLocked();
}

bool ownWritesHeld() {
    std::unique_lock lock(stateMutex());
    waitForCheckLocked(lock);
    const LiveFileCondition condition = state().condition;
    return questionPendingLocked() || condition == LiveFileCondition::unanswered ||
           condition == LiveFileCondition::checking;
}

std::exception_ptr liveFileCheckFailure() {
    std::unique_lock lock(stateMutex());
    waitForCheckLocked(lock);
    return unansweredFailureLocked();
}

void refuseWriteWhileUnanswered() {
    const std::exception_ptr failure = liveFileCheckFailure();
    if (!failure) return;
    // A lock, a disk that refused the read: the write fails as the check did, and passes as it
    // does. Anything else is told by its sentence, and a later try asks again.
    if (isPassingOpenFailure(failure)) std::rethrow_exception(failure);
    throw OpeningHeldError(friendlyError(failure));
}

void holdOpeningOfDamagedFile() {
    refuseWriteWhileUnanswered();
    if (ownWritesHeld()) throw OpeningHeldError(heldOpeningSentence());
}

QString heldOpeningSentence() {
    return QStringLiteral(
        "ملف البيانات فيه تلف، ومش هنفتحه ولا نكتب فيه غير لما تختار: ترجّع نسخة احتياطية ولا "
        "تكمّل عليه.");
}

bool liveFileKnownDamaged() {
    std::unique_lock lock(stateMutex());
    waitForCheckLocked(lock);
    return state().condition == LiveFileCondition::damaged;
}

void resetDamagedFileState() {
    std::lock_guard lock(stateMutex());
    state() = DamagedFileState{};
    endCheckLocked();
}
