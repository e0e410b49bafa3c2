#include "backup/DamagedFile.h"

DamagedFileState damagedFileState() {
    return {};
}
void recordLiveFileSound() {}
void recordLiveFileDamaged(std::optional<QString>) {}
void acceptWritingToDamagedFile() {}
bool damagedFileQuestionPending() {
    return false;
}
bool liveFileKnownDamaged() {
    return false;
}
void resetDamagedFileState() {}
QString keepDamagedFileCopy(const QString&, const QDateTime&) {
    return {};
}
QString damagedFileQuestionTitle() {
    return {};
}
QString damagedFileQuestionText() {
    return {};
}
QString damagedFileRestoreButton() {
    return {};
}
QString damagedFileGoOnButton() {
    return {};
}
