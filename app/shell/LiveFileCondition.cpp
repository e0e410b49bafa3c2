#include "shell/LiveFileCondition.h"

#include <mutex>

namespace {

std::mutex& liveFileStateMutex() {
    static std::mutex m;
    return m;
}

DamagedFileState& liveFileState() {
    static DamagedFileState s;
    return s;
}

}  // namespace

DamagedFileState damagedFileState() {
    std::lock_guard lock(liveFileStateMutex());
    return liveFileState();
}

void recordLiveFileSound() {
    std::lock_guard lock(liveFileStateMutex());
    liveFileState().condition = LiveFileCondition::sound;
}

void recordLiveFileDamaged(std::optional<QString> keptCopy) {
    std::lock_guard lock(liveFileStateMutex());
    liveFileState().condition = LiveFileCondition::damaged;
    liveFileState().keptCopy = std::move(keptCopy);
}

void acceptWritingToDamagedFile() {
    std::lock_guard lock(liveFileStateMutex());
    liveFileState().writingAccepted = true;
}

bool damagedFileQuestionPending() {
    std::lock_guard lock(liveFileStateMutex());
    return liveFileState().condition == LiveFileCondition::damaged &&
           !liveFileState().writingAccepted;
}

bool ownWritesHeld() {
    return damagedFileQuestionPending();
}

bool liveFileKnownDamaged() {
    std::lock_guard lock(liveFileStateMutex());
    return liveFileState().condition == LiveFileCondition::damaged;
}

void resetDamagedFileState() {
    std::lock_guard lock(liveFileStateMutex());
    liveFileState() = DamagedFileState{};
}
