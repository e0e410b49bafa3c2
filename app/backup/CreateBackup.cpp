#include "backup/CreateBackup.h"

QCoro::Task<BackupFile> createBackup(BackupOptions, BackupProgressCallback) {
    throw BackupError(QStringLiteral("not yet"));
    co_return BackupFile{};
}
QString noDatabaseFileSentence() {
    return QStringLiteral("مفيش ملف بيانات للنسخ");
}
QString snapshotDamagedSentence() {
    return QStringLiteral(
        "النسخة الجديدة طلعت تالفة — النسخ القديمة اتسابت مكانها ومفيش حاجة اترفعت");
}
void setBackupSnapshotHook(AppDatabase&) {}
void clearBackupSnapshotHook() {}
bool hasBackupSnapshotHook() {
    return false;
}
void verifySnapshot(const QString&) {}
void pruneBackups(const QString&) {}
void sweepStaleBackupParts() {}
