#pragma once

#include <QCoroTask>
#include <QString>

#include "backup/BackupFiles.h"
#include "backup/BackupProgress.h"
#include "data/Errors.h"

class AppDatabase;

// A refusal or failure of the backup work whose message is the Arabic sentence to show.
class BackupError : public AppError {
    using AppError::AppError;
};

struct BackupOptions {
    bool prune = true;   // prune the folder after the new zip is in place
    bool verify = true;  // quick-check the snapshot before it is packed
    QString kind = backupkind::manual;
    // Name it as made from a damaged file even when the start-up check has not said so.
    bool damagedSource = false;
};

// Makes one backup zip in the backup folder: a consistent snapshot of the live database
// (through the snapshot hook when one is set, else a side connection, else a plain copy of the
// file), checked when asked (while it is packed), packed with the customer photos into
// "<final>.<hex6>.part" (the database entry first, deflated; the photos stored; UTF-8 names; each
// entry with its file's modification time), moved to its final name, then the folder pruned when
// asked. Two backups begun in the same second get distinct names (a "-2", "-3" ... before ".zip").
// A backup made while the live file is known damaged says so in its name.
//
// The heavy work runs off the UI thread; progress is reported on the UI thread. On failure
// nothing new is left in the folder and nothing is pruned; the error is a BackupError with its
// Arabic sentence, a FileSystemError or a SqliteError. A prune failure never fails a finished
// backup.
QCoro::Task<BackupFile> createBackup(BackupOptions options = {},
                                     BackupProgressCallback progress = {});

// How many createBackup calls of this process are running now (a restore waits for them).
int backupsRunning();

// The sentences of createBackup's refusals.
QString noDatabaseFileSentence();   // "مفيش ملف بيانات للنسخ"
QString snapshotDamagedSentence();  // "النسخة الجديدة طلعت تالفة — ..."

// Routes every later snapshot through the program's own connection (SQLite's online copy on the
// database worker, in short steps with the other work taken between them). Cleared when that
// database closes; afterwards snapshots use a side connection again.
void setBackupSnapshotHook(AppDatabase& database);
void clearBackupSnapshotHook();
bool hasBackupSnapshotHook();

// Quick-checks a database file on a side connection; throws BackupError(snapshotDamaged) when
// it is not sound.
void verifySnapshot(const QString& path);
// Whether SQLite's quick check of the file (on a side connection) finds it damaged; a check that
// cannot run for another cause (a lock) says no.
bool fileFailsQuickCheck(const QString& path);

// Keeps, of the recognised files of the backup folder: the file kept (normally the zip just
// made), the newest ordinary backup made from a sound file, and safety copies younger than 7
// days; deletes every other recognised file, passing over one that cannot be deleted or has
// vanished. Only a failure to list the folder throws.
void pruneBackups(const QString& keep);

// Deletes, directly in the backup folder, ".part" files and orphaned snapshot and preview files
// (".لقطة-…tmp", ".معاينة-…tmp", each with its "-journal", "-wal" and "-shm" companions) older
// than one hour; errors are ignored.
void sweepStaleBackupParts();
// The start's sweep of what a run that ended mid-way left: in the backup folder the same kinds of
// file, and beside the live file the temporary copies of a damaged file, all only when last
// written before `before` (the start of this run), so nothing being written now is touched.
// Nothing is made when the folder is missing; errors are ignored. Answers how many went.
int sweepBackupLeftovers(const QDateTime& before);
