#include "backup/RestoreBackup.h"

#include "data/Schema.h"

bool BackupPreview::isNewerThanThisProgram() const {
    return schemaVersion > newestRestorableSchemaVersion();
}
int newestRestorableSchemaVersion() {
    return schemaVersion;
}
QCoro::Task<BackupPreview> readBackupPreview(BackupFile) {
    co_return BackupPreview{};
}
void validateRestoreCandidate(const QString&) {}
QCoro::Task<void> restoreBackup(BackupFile, BackupProgressCallback) {
    co_return;
}
void keepOnlyBackup(const QString&) {}
void finishInterruptedRestore() {}
QCoro::Task<BackupFile> importChosenBackup(QString, ImportNaming) {
    co_return BackupFile{};
}
std::optional<QString> chosenBackupName(const QString&) {
    return std::nullopt;
}
QString notABackupFileSentence() {
    return QStringLiteral("الملف ده مش نسخة بيلومار — النسخة بتكون ملف .zip");
}
QString backupErrorText(const std::exception_ptr&) {
    return {};
}
