#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "backup/BackupFiles.h"
#include "backup/BackupProgress.h"
#include "data/Errors.h"

// What a candidate backup holds, read without changing anything.
struct BackupPreview {
    QString businessName;  // setting "business_name"; empty without one
    std::int64_t customerCount = 0;
    std::int64_t contractCount = 0;
    std::int64_t photoCount = 0;  // photo entries of the zip; 0 for a ".sqlite" backup
    QStringList accountNames;     // active users, managers first
    std::int64_t pinAccountCount = 0;
    std::optional<QDateTime> lastActivity;  // newest log entry, else newest payment
    int schemaVersion = 0;                  // the candidate's user_version

    // The candidate was written by a newer program than this one: it is never restored.
    bool isNewerThanThisProgram() const;
    bool operator==(const BackupPreview&) const = default;
};

// The database was replaced but a later step did not finish; the message is the Arabic
// sentence ("القاعدة اتبدلت بس رجوع الصور موصلش للآخر: " + the cause).
class RestorePartialError : public AppError {
    using AppError::AppError;
};

// The highest user_version a candidate may have: the program's own schema version.
int newestRestorableSchemaVersion();

// Reads the preview of a backup (zip or ".sqlite"): the database taken out to a temporary file
// of the backup folder, checked like a restore candidate's entry names and sizes, read on a
// side connection, the temporary file removed in every case. Off the UI thread. Throws a
// BackupError with the Arabic sentence of the refusal.
QCoro::Task<BackupPreview> readBackupPreview(BackupFile backup);

// The preview of a copy of a chosen file just brought into the backup folder. A copy whose
// preview is refused or cannot be read is no backup: it is removed, the folder synced, and the
// preview's error thrown on, so that it is never listed, counted, pruned or offered. (The chosen
// file itself is not touched.)
QCoro::Task<BackupPreview> previewImportedCopy(BackupFile copy);

// Checks a database file before it may replace the live one: it opens, its integrity check
// says "ok", it holds the program's tables and its user_version is at most the program's.
// Throws a BackupError with the sentence of the first failure. The file is not modified.
void validateRestoreCandidate(const QString& path);

// Replaces the live database and the customer photos with the backup's. The caller closed the
// AppDatabase first (closeDatabaseForRestore) and never uses it again; the program ends
// afterwards. In order: the candidate is staged beside the live file and checked, its photo
// entries are checked (plain base names only, a capped count and size) and written into a
// staging folder beside the photos folder, a safety copy of the current data is made and
// checked, and only then the new files are swapped in (a crash from there on is completed at
// the next start, see finishInterruptedRestore); the other backups are deleted only after all
// of it succeeded. A refusal before the swap leaves every file as it was and throws a
// BackupError; a failure after the database was replaced throws RestorePartialError.
QCoro::Task<void> restoreBackup(BackupFile backup, BackupProgressCallback progress = {});

// Deletes every recognised file of the backup folder but the given one; never throws.
void keepOnlyBackup(const QString& file);

// Completes a restore that a crash or a power cut interrupted after its swap began (down to the
// removal of every backup but its safety copy, which the marker names), or removes the staged
// files of one that had not reached it. Start-up calls it before the database is opened;
// failures are swallowed (the next start tries again).
void finishInterruptedRestore();

// A file the user chose, copied into the backup folder under importedBackupName (BackupFiles.h)
// and with the backup's own time (importedBackupTime: the time its name says, else the chosen
// file's, never later than its arrival) as its modification time. keepExisting: a name that is
// taken is numbered (the backup screen); replaceExisting: a file of that name is replaced (the
// first-run restore). Off the UI thread. Throws a BackupError(notABackupFileSentence) unless the
// name ends with ".zip" or ".sqlite" (any case), or the file error of the copy.
enum class ImportNaming { keepExisting, replaceExisting };
QCoro::Task<BackupFile> importChosenBackup(QString chosenPath, ImportNaming naming);
// The last part of a chosen path (after its last "/" or "\") when it names a backup file.
std::optional<QString> chosenBackupName(const QString& chosenPath);
QString notABackupFileSentence();  // "الملف ده مش نسخة بيلومار — النسخة بتكون ملف .zip"

// The backup file the user picks to open: its path, or the sentence to show when the picker
// failed or the file is not a backup (neither when the user closed the picker). The live
// database and its companions are not offered, and refused (liveFileChosenSentence) when named.
struct PickedBackupFile {
    std::optional<QString> path;
    std::optional<QString> refusal;
};
QCoro::Task<PickedBackupFile> pickBackupFileToOpen();
QString liveFileChosenSentence();

// The text a screen shows after its prefix for a failed backup, preview or restore: the
// Arabic sentence the error carries, else friendlyError of it.
QString backupErrorText(const std::exception_ptr& error);
