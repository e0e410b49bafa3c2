#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Where local backups live, how they are named and which files count as backups. Every
// locator asks the platform for the Documents folder; each call is synchronous and may run on
// any thread.

// The words that begin the name of every backup zip this program writes.
namespace backupkind {
inline const QString manual = QStringLiteral("نسخة");
inline const QString automatic = QStringLiteral("تلقائية");
inline const QString handover = QStringLiteral("تسليم");
inline const QString safetyCopy = QStringLiteral("قبل_الاستعادة");
}  // namespace backupkind

// The name of the database entry of a backup zip (and of the live file).
inline const QString backupDatabaseEntry = QStringLiteral("morvek.sqlite");
// The folder of the photo entries inside a backup zip ("صور/" + base name).
inline const QString backupPhotoEntryPrefix = QStringLiteral("صور/");
// The hand-over's data file, on Drive and as kept in the backup folder.
inline const QString handoverZipName = QStringLiteral("شغل-بيلومار.zip");
// The words that begin the name of a Drive copy downloaded into the backup folder.
inline const QString fromDrivePrefix = QStringLiteral("من_درايف_");
// The word added to the name of a backup made while the live file was found damaged.
inline const QString damagedSourceMark = QStringLiteral("من-ملف-تالف");
// A customer photo being copied into the photos folder lies there as prefix + a unique id +
// suffix until it is renamed to its own name; backups leave such files out.
inline const QString photoCopyPrefix = QStringLiteral(".جديدة-");
inline const QString photoCopySuffix = QStringLiteral(".tmp");

// One backup file on disk.
struct BackupFile {
    QString file;          // full path
    QDateTime modifiedAt;  // last modification (for a backup just made: when it began)
    std::int64_t sizeBytes = 0;
    bool operator==(const BackupFile&) const = default;
};

// Documents/"بيلومار-نسخ-احتياطية", made with its parents when missing. Throws an Arabic
// sentence when there is no Documents folder, a FileSystemError when it cannot be made.
QString backupFolder();
// Documents/"صور_العملاء", made with its parents when missing, and remembered as the photos
// folder of the process (its canonical path). Throws as backupFolder does.
QString customerPhotosDirectory();
// customerPhotosDirectory at start-up: a failure is swallowed (the next photo save reports it).
void customerPhotosDirectoryQuietly();
// The folder the last call of customerPhotosDirectory gave, or none before the first.
std::optional<QString> knownCustomerPhotosDirectory();
// Documents/"morvek.sqlite"; the file is not touched. Throws when there is no Documents folder.
QString databaseFile();

// Whether a base name (no folder) is one of the backup names this program lists.
bool isRecognisedBackupName(const QString& baseName);
// The recognised plain files directly in the backup folder, newest modification first.
// Throws a FileSystemError when the folder cannot be listed.
std::vector<BackupFile> listBackups();
// The first entry of listBackups, or none.
std::optional<BackupFile> newestBackup();
// The first entry of listBackups that is not a safety copy, or none.
std::optional<BackupFile> newestRegularBackup();
// The first listed entry that is not a safety copy; when all are, the first; none when empty.
std::optional<BackupFile> newestLocalBackup();

// The path, lower-cased, ends with ".sqlite": the database alone, without photos.
bool isSqliteBackup(const BackupFile& backup);
// The base name is that of a photo still being copied in (photoCopyPrefix … photoCopySuffix).
bool isPhotoCopyName(const QString& baseName);
// The base name begins with "قبل_الاستعادة".
bool isSafetyCopy(const BackupFile& backup);
// The backup was made while the live file was found damaged (its name says so).
bool isDamagedSourceBackup(const BackupFile& backup);

// The name of a backup zip of the kind begun at the local time: kind, "_", the date-time part
// (yyyy-MM-dd_HH-mm-ss), the damaged-source mark when asked, ".zip".
QString backupZipName(const QString& kind, const QDateTime& begunAt, bool damagedSource = false);
// The name with "-n" before its extension (".zip", ".sqlite"); the name itself for n below 2.
QString numberedBackupName(const QString& name, int n);
// The local time a backup's name says it was begun: a kind word (after "من_درايف_" for a Drive
// copy), "_" and the date-time part of backupZipName; none for any other name.
std::optional<QDateTime> backupNameTime(const QString& baseName);
// The time a backup chosen by the user is dated by once it arrived (at arrivedAt): the time its
// name says (backupNameTime), else the chosen file's modification time; an invalid time, or one
// later than its arrival (a clock set wrong where it was made), gives way to arrivedAt.
QDateTime importedBackupTime(const QString& chosenName, const QDateTime& fileTime,
                             const QDateTime& arrivedAt);
// The name a backup chosen by the user is stored under in the backup folder, so that it is
// listed, counted and pruned like every other backup: its own name when that is recognised and
// not taken (or taken and replaceTaken); a recognised name that is taken: the same with "-2",
// "-3" ... before the extension; any other name (or a numbered one that would no longer be
// recognised): backupZipName of the manual kind at the backup's own time, numbered in the same
// way when taken.
QString importedBackupName(const QString& chosenName, const QDateTime& ownTime,
                           const std::function<bool(const QString&)>& taken, bool replaceTaken);
// Six lower-case hexadecimal digits from a freshly seeded general-purpose generator.
QString randomHex6();
// The decimal text of n, filled on the left with "0" to two characters at least.
QString twoDigits(int n);
// n bytes as the screens show a size: from 1,048,576 bytes the megabytes with one decimal
// ("1,229.5", the whole part grouped as every count) and the unit given, else kilobytesText.
QString sizeText(std::int64_t bytes, const QString& megabyteUnit);
// The backup list's size: sizeText with " ميجا".
QString backupSizeText(std::int64_t bytes);
// The size in whole kilobytes, rounded with halves away from zero (the list's tiles).
std::int64_t sizeInKilobytes(std::int64_t bytes);
// That size as the list's tiles and the taken backup's message write it: grouped as every count
// of the screens, then " كيلوبايت" ("26,998 كيلوبايت").
QString kilobytesText(std::int64_t bytes);
// Total bytes of the plain files directly in the customer photos folder; 0 when it is missing.
std::int64_t photosFolderSize();
