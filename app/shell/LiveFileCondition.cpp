#include "shell/LiveFileCondition.h"

#include <QPromise>
#include <condition_variable>
#include <memory>
#include <mutex>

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

void waitForCheckLocked(std::unique_lock<std::mutex>& lock) {
    checkEnded().wait(lock, [] { return state().condition != LiveFileCondition::checking; });
}

}  // namespace

DamagedFileState damagedFileState() {
    std::lock_guard lock(stateMutex());
    return state();
}

void beginLiveFileCheck() {
    std::lock_guard lock(stateMutex());
    if (state().condition == LiveFileCondition::checking) return;
    state().condition = LiveFileCondition::checking;
    runningCheck() = std::make_unique<QPromise<void>>();
    runningCheck()->start();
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

void endLiveFileCheckUnknown() {
    std::lock_guard lock(stateMutex());
    if (state().condition != LiveFileCondition::checking) return;
    state().condition = LiveFileCondition::unchecked;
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
    return state().condition == LiveFileCondition::damaged && !state().writingAccepted;
}

bool ownWritesHeld() {
    std::unique_lock lock(stateMutex());
    waitForCheckLocked(lock);
    return state().condition == LiveFileCondition::damaged && !state().writingAccepted;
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
