#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "backup/GoogleHttp.h"
#include "security/DriveInterval.h"

class NetworkError;
class SideConnection;

// The backups on Google Drive: one folder of the linked account, its list of copies,
// downloading one into the local backup folder, uploading a local backup tagged with the data
// stamp of the database, and the conflict guard that runs after every upload. Every operation
// that talks to Drive fails with DriveError for the cases its description names and passes
// other failures on; it closes the client it opened on every path.

// The folder on Drive and the hand-over's two files in it (never deleted by the guard).
QString driveFolderName();        // "بيلومار - نسخ احتياطية"
QString handoverDataFileName();   // handoverZipName (backup/BackupFiles.h)
QString handoverStateFileName();  // "الشغل-مع.json"
inline constexpr char driveFolderMimeType[] = "application/vnd.google-apps.folder";
inline constexpr char dataStampProperty[] = "zrDataStamp";

// One copy on Drive.
struct DriveBackupFile {
    QString id;
    QString name;
    std::int64_t sizeBytes = 0;             // Drive's size; 0 when missing or not a number
    std::optional<QDateTime> modifiedTime;  // local time
    bool operator==(const DriveBackupFile&) const = default;
};

// What an upload reports: the conflict guard's notice, when a copy with newer work was kept.
struct DriveUploadResult {
    std::optional<QString> notice;
};

// The folder's id; created at the top of the account when missing and create is true, else
// none.
QCoro::Task<std::optional<QString>> findBackupFolder(DriveClient& client, bool create = true);
// The copies (names ending, in any case, with ".zip" or ".sqlite", but not the hand-over's data
// file), newest first, at most the 100 newest. No folder yet: the empty list, and none is made.
QCoro::Task<std::vector<DriveBackupFile>> listDriveBackups();
// Downloads the copy into the folder as "من_درايف_" + its name and answers that path. The name
// must be one safe file name (else DriveError), and the path is checked to lie in the folder.
QCoro::Task<QString> downloadDriveBackup(DriveBackupFile file, QString folder,
                                         TransferProgress progress = {});
// Writes a Drive file's content into target + ".part", then puts it in the target's place. On
// any failure the ".part" file is removed and the target is left as it was; a content of another
// length than the expected size (when given) is a lost connection (DriveClient::download).
QCoro::Task<QString> saveMediaToFile(DriveClient& client, QString fileId, QString target,
                                     TransferProgress progress = {},
                                     std::optional<std::int64_t> expectedSize = std::nullopt);
// Uploads a local backup into the folder (made when missing) with the data stamp, then runs the
// conflict guard. Offline: DriveError "مفيش إنترنت — النسخة اتحفظت على الجهاز بس."; the
// connection lost midway (an answer cut short): "الاتصال بجوجل اتقطع قبل ما يكمّل — النسخة
// اتحفظت على الجهاز بس."; the local file stays as it is.
QCoro::Task<DriveUploadResult> uploadBackupToDrive(QString localFile,
                                                   TransferProgress progress = {});
// The conflict guard: deletes the older copies and keeps, and reports, one with newer work
// than this computer. Never fails (any failure gives none).
QCoro::Task<std::optional<QString>> pruneDriveCopies(DriveClient& client, QString folderId,
                                                     QString newFileId,
                                                     std::optional<std::int64_t> stamp);
// The guard's notice.
QString newerCopyNotice();

// The guard's decision for one listing, without Drive: the ids to delete, in listing order, and
// whether a newer copy was kept.
struct PrunePlan {
    std::vector<QString> toDelete;
    std::optional<std::int64_t> newestKeptStamp;
};
PrunePlan planDrivePrune(const std::vector<DriveFileEntry>& files, const QString& newFileId,
                         std::optional<std::int64_t> stamp,
                         std::optional<QDateTime> databaseModified);

// The data stamp of the live database (largest row id of audit_log, else of payments, else
// 0), read through a short read-only side connection off the UI thread; none when the file is
// missing or the read fails.
QCoro::Task<std::optional<std::int64_t>> localDataStamp();
// The largest row id of one of the two fixed tables, 0 when it is missing or empty.
std::int64_t maxRowIdOfTable(SideConnection& connection, const QString& table);

// Whether an automatic upload is due: never when off; always after every change or when none
// was made yet; else once the interval's length has passed since the last one.
bool driveUploadDue(DriveInterval interval, const std::optional<QDateTime>& lastUpload,
                    const QDateTime& now);
bool driveUploadDue(DriveInterval interval, const std::optional<QDateTime>& lastUpload);

// "مفيش إنترنت."
QString offlineSentence();
// "الاتصال بجوجل اتقطع قبل ما يكمّل — جرّب تاني."
QString lostConnectionSentence();

// The Drive error of a failed Drive step: a Google error answer as prefix + the sentence of its
// cause (GoogleApiError::causeSentence; Google's own text stays in the error's text); a
// connection that could not be made as the given offline sentence, one made and lost midway (an
// answer cut short among them) as the given lost sentence; another network failure (a secure
// connection that could not be made) as prefix + brokenConnectionSentence; a DriveError
// unchanged; anything else rethrown as it was. Call from inside a catch block.
[[noreturn]] void rethrowAsDriveError(const QString& prefix, const QString& offline,
                                      const QString& lost = lostConnectionSentence());
// Whether the connection was made and then lost: closed before the answer's end, or an answer
// cut short (GoogleHttp.h), as against one that could not be made.
bool isLostConnection(const NetworkError& error);
// The sentence of a connection that failed: lost (isLostConnection) or offline (no connection
// made); none for another network failure.
std::optional<QString> connectionFailureSentence(const NetworkError& error,
                                                 const QString& offline = offlineSentence(),
                                                 const QString& lost = lostConnectionSentence());

// The sentence of a connection to Google that broke other than by a lost network.
QString brokenConnectionSentence();

// One safe file name (no separators, ".", "..", ":" or control characters, not empty), or none.
std::optional<QString> safeLocalFileName(const QString& name);
// The name joined under the folder, checked to lie directly in it; none when it would not.
std::optional<QString> pathInsideFolder(const QString& folder, const QString& name);
