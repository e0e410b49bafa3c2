/*
 * Lists, downloads and uploads backup copies in one Google Drive folder, and clears away copies
 * that hold no newer work than this computer. Listing, downloading and uploading each open a
 * client of their own and pass the failures of the Drive steps through rethrowAsDriveError, which
 * turns them into sentences to show. An upload finds or makes the folder, reads the data stamp of
 * the local database, creates the file with that stamp, and only then prunes, handing over the new
 * file's id and the same stamp. What to delete, which names are acceptable and when an upload is
 * due are decided in plain functions that do not talk to Drive.
 */
#include "backup/DriveBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/DriveError.h"
#include "backup/GoogleSignIn.h"
#include "data/SideConnection.h"
#include "platform/Platform.h"
#include "shell/FileSystemError.h"
#include "shell/NetworkError.h"
#include "shell/OffUiThread.h"

// findBackupFolder both searches for and creates the folder by this exact text, so a changed name
// would leave the copies in the existing folder unfound.
QString driveFolderName() {
    return QStringLiteral("بيلومار - نسخ احتياطية");
}

QString handoverDataFileName() {
    return handoverZipName;
}

QString handoverStateFileName() {
    return QStringLiteral("الشغل-مع.json");
}

QString newerCopyNotice() {
    return QStringLiteral(
        "فيه نسخة على درايف من جهاز تاني فيها شغل أحدث من الجهاز ده — سبناها زي ما هي. لو "
        "بتشتغل من جهازين استخدم «تسليم الشغل» بدل ما نسخة تكتب فوق نسخة.");
}

QString offlineSentence() {
    return QStringLiteral("مفيش إنترنت.");
}

QString lostConnectionSentence() {
    return QStringLiteral("الاتصال بجوجل اتقطع قبل ما يكمّل — جرّب تاني.");
}

QString brokenConnectionSentence() {
    return QStringLiteral("الاتصال بجوجل مكملش — اتأكد من النت وساعة الجهاز وجرّب تاني.");
}

bool isLostConnection(const NetworkError& error) {
    return error.code() == QNetworkReply::RemoteHostClosedError ||
           error.code() == QNetworkReply::ProxyConnectionClosedError;
}

std::optional<QString> connectionFailureSentence(const NetworkError& error, const QString& offline,
                                                 const QString& lost) {
    // Tested first, so a connection closed midway gets the lost sentence whatever
    // isConnectionFailure answers for it.
    if (isLostConnection(error)) return lost;
    if (error.isConnectionFailure()) return offline;
    return std::nullopt;
}

void rethrowAsDriveError(const QString& prefix, const QString& offline, const QString& lost) {
    try {
        // Throws the exception being handled once more so that the handlers below can sort it by
        // type. With none in flight this would end the program. A type that no handler names, such
        // as FileSystemError, leaves the function unchanged.
        throw;
    } catch (const DriveError&) {
        throw;
    } catch (const GoogleApiError& error) {
        throw DriveError(prefix + error.causeSentence());
    } catch (const NetworkError& error) {
        // The offline and lost sentences stand alone, without the prefix, so a caller can pass
        // whole sentences of its own, as uploadBackupToDrive does.
        if (const auto sentence = connectionFailureSentence(error, offline, lost))
            throw DriveError(*sentence);
        // A secure connection that could not be made, a protocol error: Qt's text stays out.
        throw DriveError(prefix + brokenConnectionSentence());
    }
}

namespace {

// The client of one operation, closed when it goes.
using Client = std::unique_ptr<DriveClient>;

// Drive's listing includes trashed files unless the query excludes them, so without the last
// condition deleted copies would show up again.
QString inFolderQuery(const QString& folderId) {
    return driveQueryLiteral(folderId) + QStringLiteral(" in parents and trashed = false");
}

// A backup copy's name; the hand-over's data file is taken only through the hand-over, which
// claims the work as it restores it.
bool isListedBackupName(const QString& name) {
    // Compared exactly, before the name is lowered. The hand-over's state file needs no test here,
    // since its ".json" ending already fails the check of endings.
    if (name == handoverDataFileName()) return false;
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".zip")) || lower.endsWith(QLatin1String(".sqlite"));
}

// None when the copy has no properties, lacks this one, or holds text that is not a whole number:
// "120" gives 120, "120x" gives none. planDrivePrune then judges the copy by its modification time
// instead.
std::optional<std::int64_t> stampOf(const DriveFileEntry& file) {
    if (!file.appProperties) return std::nullopt;
    const auto it = file.appProperties->constFind(QString::fromLatin1(dataStampProperty));
    if (it == file.appProperties->constEnd()) return std::nullopt;
    bool ok = false;
    const qlonglong n = it.value().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<QDateTime> databaseModifiedTime() {
    try {
        const QFileInfo info(databaseFile());
        if (!info.exists()) return std::nullopt;
        const QDateTime t = info.lastModified();
        if (!t.isValid()) return std::nullopt;
        return t;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

QCoro::Task<std::optional<QString>> findBackupFolder(DriveClient& client, bool create) {
    const QString q = QStringLiteral("mimeType = ") +
                      driveQueryLiteral(QString::fromLatin1(driveFolderMimeType)) +
                      QStringLiteral(" and name = ") + driveQueryLiteral(driveFolderName()) +
                      QStringLiteral(" and trashed = false");
    // Of several folders of the name, always the same one: the first made.
    const DriveListQuery query{q, 100, QStringLiteral("files(id)"), QStringLiteral("createdTime")};
    auto listing = client.listFiles(query);
    const auto found = co_await std::move(listing);
    for (const auto& file : found)
        if (!file.id.isEmpty()) co_return file.id;
    if (!create) co_return std::nullopt;
    // The failure is kept here because a coroutine may not co_await inside a catch block, and the
    // second search has to be awaited.
    std::exception_ptr dropped;
    try {
        auto creating = client.createFolder(driveFolderName());
        co_return co_await std::move(creating);
    } catch (const NetworkError&) {
        dropped = std::current_exception();
    }
    // The connection went before Drive's answer, which may have made the folder all the same.
    auto again = client.listFiles(query);
    // If Drive did make the folder, this search finds it, and a later call does not add a second
    // one of the same name.
    const auto foundAfter = co_await std::move(again);
    for (const auto& file : foundAfter)
        if (!file.id.isEmpty()) co_return file.id;
    // Still no folder, so the caller gets the failure of the creation itself, with its network
    // cause intact.
    std::rethrow_exception(dropped);
}

QCoro::Task<std::vector<DriveBackupFile>> listDriveBackups() {
    // Opened outside the try, so a failure to open the client keeps its own message and does not
    // get the listing prefix.
    Client client = co_await openDriveClient();
    std::vector<DriveBackupFile> out;
    try {
        const auto folder = co_await findBackupFolder(*client, false);
        if (!folder) co_return out;
        auto listing = client->listFiles(DriveListQuery{
            inFolderQuery(*folder), 100, QStringLiteral("files(id, name, size, modifiedTime)"),
            QStringLiteral("modifiedTime desc")});
        const auto files = co_await std::move(listing);
        for (const auto& file : files) {
            if (file.id.isEmpty() || !file.name || !isListedBackupName(*file.name)) continue;
            out.push_back(DriveBackupFile{file.id, *file.name, listedSize(file).value_or(0),
                                          file.modifiedTime});
        }
    } catch (...) {
        rethrowAsDriveError(QStringLiteral("مقدرناش نقرا النسخ: "), offlineSentence());
    }
    co_return out;
}

// The name comes from Drive, where it may hold characters that mean something else in a local
// path. A bad name is refused, not repaired: "a.zip" comes back as it is, while "a/b.zip" and "
// a.zip" give none.
std::optional<QString> safeLocalFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : name) {
        // Both slashes are refused on every system; the colon marks a drive or an alternate stream
        // on Windows.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return std::nullopt;
        // Format characters are invisible, and some, such as the right-to-left override, make a
        // name display differently from what it is.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return std::nullopt;
    }
    if (name.trimmed() != name) return std::nullopt;
    return name;
}

std::optional<QString> pathInsideFolder(const QString& folder, const QString& name) {
    const auto safe = safeLocalFileName(name);
    if (!safe) return std::nullopt;
    // Made absolute first, so that a relative folder can be compared with the absolute parent path
    // below.
    const QString base = QDir(folder).absolutePath();
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + *safe);
    // A second check that does not rely on the name rules: for folder "/b" and name "x.zip" the
    // joined path is "/b/x.zip", whose parent must again be "/b".
    if (QFileInfo(joined).absolutePath() != QDir::cleanPath(base)) return std::nullopt;
    return joined;
}

QCoro::Task<QString> saveMediaToFile(DriveClient& client, QString fileId, QString target,
                                     TransferProgress progress,
                                     std::optional<std::int64_t> expectedSize) {
    // Beside the target, so the final rename stays within one folder and does not have to copy the
    // content.
    const QString part = target + QStringLiteral(".part");
    try {
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileSystemError(
                QStringLiteral("cannot write the download: ") + out.errorString(), part,
                out.error() == QFileDevice::PermissionsError ? FileSystemError::Cause::readOnly
                                                             : FileSystemError::Cause::storage);
        co_await client.download(fileId, &out, progress, expectedSize);
        // Buffered bytes may fail to reach the disk only now, for example when it is full; this
        // has to show before the target is touched.
        if (!out.flush()) throw FileSystemError(QStringLiteral("cannot write the download"), part);
        out.close();
        // QFile::rename does not overwrite an existing file, so the earlier one has to go first.
        if (QFile::exists(target) && !QFile::remove(target))
            throw FileSystemError(QStringLiteral("cannot replace the earlier file"), target);
        if (!QFile::rename(part, target))
            throw FileSystemError(QStringLiteral("cannot move the download into place"), target);
    } catch (...) {
        // The QFile belongs to the try block and is already closed here, which Windows needs
        // before it lets the file be removed.
        if (QFile::exists(part)) QFile::remove(part);
        throw;
    }
    co_return target;
}

QCoro::Task<QString> downloadDriveBackup(DriveBackupFile file, QString folder,
                                         TransferProgress progress) {
    // The bare name is checked before the prefix is added, because the prefix would hide a bad
    // one: ".." is refused, but the prefix followed by ".." would pass as an ordinary name. A
    // refused name ends the call before any client is opened.
    const auto safeName = safeLocalFileName(file.name);
    const auto target =
        safeName ? pathInsideFolder(folder, fromDrivePrefix + *safeName) : std::nullopt;
    if (!target)
        throw DriveError(QStringLiteral("اسم النسخة اللي على درايف مش سليم — مقدرناش ننزّلها."));
    Client client = co_await openDriveClient();
    QString saved;
    // Drive's size 0 may stand for a size it did not give.
    const auto expected =
        file.sizeBytes > 0 ? std::optional<std::int64_t>(file.sizeBytes) : std::nullopt;
    try {
        saved = co_await saveMediaToFile(*client, file.id, *target, progress, expected);
    } catch (...) {
        rethrowAsDriveError(QStringLiteral("مقدرناش ننزّل النسخة: "), offlineSentence());
    }
    co_return saved;
}

QCoro::Task<DriveUploadResult> uploadBackupToDrive(QString localFile, TransferProgress progress) {
    const QString kept = QStringLiteral(" — النسخة اتحفظت على الجهاز بس.");
    const QString offline = QStringLiteral("مفيش إنترنت") + kept;
    const QString lost = QStringLiteral("الاتصال بجوجل اتقطع قبل ما يكمّل") + kept;
    Client client;
    try {
        client = co_await openDriveClient();
    } catch (const DriveError& error) {
        // The client's own sentences of the connection say nothing of the local copy; these do.
        if (error.message() == offlineSentence()) throw DriveError(offline);
        // Matched by the full text, so the messages thrown by openDriveClient must stay equal to
        // these sentences; otherwise the user is not told that the local copy was kept.
        if (error.message() == lostConnectionSentence()) throw DriveError(lost);
        throw;
    }
    DriveUploadResult result;
    try {
        // With create set, the call answers an id or throws, so the folder can be dereferenced
        // below without a test.
        const auto folder = co_await findBackupFolder(*client, true);
        QFile content(localFile);
        if (!content.open(QIODevice::ReadOnly)) {
            const FileSystemError::Cause cause = lastSourceFailureCause(localFile);
            throw FileSystemError(
                QStringLiteral("cannot read the backup to upload: ") + content.errorString(),
                localFile, cause);
        }
        // When no stamp can be read, the file is created without the property, and a later prune
        // treats it as an unstamped copy.
        const auto stamp = co_await localDataStamp();
        std::optional<QMap<QString, QString>> properties;
        if (stamp)
            properties = QMap<QString, QString>{
                {QString::fromLatin1(dataStampProperty), QString::number(*stamp)}};
        auto creating = client->createFile(QFileInfo(localFile).fileName(), *folder, properties,
                                           &content, progress);
        const DriveFileEntry created = co_await std::move(creating);
        // Runs only once the new copy exists, so a failed upload deletes nothing. The new id must
        // be passed along: the new copy carries this very stamp and would otherwise count as old.
        // A failure in the guard does not fail the upload.
        result.notice = co_await pruneDriveCopies(*client, *folder, created.id, stamp);
    } catch (...) {
        rethrowAsDriveError(QStringLiteral("جوجل درايف رفض الرفع: "), offline, lost);
    }
    co_return result;
}

// With a local stamp of 50, copies stamped 40 and 50 are deleted, while those stamped 60 and 75
// are kept and newestKeptStamp becomes 75.
PrunePlan planDrivePrune(const std::vector<DriveFileEntry>& files, const QString& newFileId,
                         std::optional<std::int64_t> stamp,
                         std::optional<QDateTime> databaseModified) {
    PrunePlan plan;
    for (const auto& file : files) {
        if (file.id.isEmpty() || file.id == newFileId) continue;
        const QString name = file.name.value_or(QString());
        if (name == handoverDataFileName() || name == handoverStateFileName()) continue;
        const auto remote = stampOf(file);
        bool remove = false;
        if (remote) {
            // An equal stamp counts as the same work and is removed. Without a local stamp there
            // is nothing to compare with, so a stamped copy is kept, but not reported as newer.
            remove = stamp && *remote <= *stamp;
        } else {
            // A known local stamp outweighs any unstamped copy. Without one the times decide: with
            // a database changed at 12:00, a copy from 10:00 goes and one from 14:00 stays.
            remove = stamp.has_value() || !file.modifiedTime || !databaseModified ||
                     *file.modifiedTime <= *databaseModified;
        }
        if (remove) {
            plan.toDelete.push_back(file.id);
        } else if (remote && stamp && *remote > *stamp) {
            // The first copy kept is compared with itself, so the value starts at its stamp and
            // can only rise.
            plan.newestKeptStamp = std::max(plan.newestKeptStamp.value_or(*remote), *remote);
        }
    }
    return plan;
}

QCoro::Task<std::optional<QString>> pruneDriveCopies(DriveClient& client, QString folderId,
                                                     QString newFileId,
                                                     std::optional<std::int64_t> stamp) {
    try {
        auto listing = client.listFiles(DriveListQuery{
            inFolderQuery(folderId), 100,
            QStringLiteral("files(id, name, modifiedTime, appProperties)"), QString()});
        const auto files = co_await std::move(listing);
        PrunePlan plan = planDrivePrune(files, newFileId, stamp, databaseModifiedTime());
        // Each delete has its own try, so one failure does not stop the remaining ones.
        for (const QString& id : plan.toDelete) {
            try {
                co_await client.deleteFile(id);
            } catch (...) {
                // The copy stays; the next upload tries again.
            }
        }
        // A copy whose delete failed and whose stamp is higher would still be counted above.
        if (plan.newestKeptStamp) co_return newerCopyNotice();
    } catch (...) {
    }
    // None therefore means either that no newer stamped copy was found or that the guard itself
    // failed; the caller cannot tell which.
    co_return std::nullopt;
}

std::int64_t maxRowIdOfTable(SideConnection& connection, const QString& table) {
    // Asked first because selecting from a missing table is an SQL error, whereas here a missing
    // table has to count as 0.
    const auto exists = connection.query(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
        {SqlValue(table)});
    if (exists.empty()) return 0;
    // Only the two fixed names of localDataStamp are ever passed; no other name reaches SQL.
    if (table != QLatin1String("audit_log") && table != QLatin1String("payments")) return 0;
    // A table name cannot be bound as a parameter, hence two whole statements. MAX over an empty
    // table is NULL, which COALESCE turns into 0.
    const QString sql = table == QLatin1String("audit_log")
                            ? QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM audit_log")
                            : QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM payments");
    const auto rows = connection.query(sql);
    if (rows.empty() || rows.front().size() == 0) return 0;
    const SqlValue& value = rows.front().at(0);
    const auto* n = std::get_if<std::int64_t>(&value);
    return n ? *n : 0;
}

// None and 0 differ: 0 is a usable stamp of a database whose two tables are empty or missing,
// while none makes planDrivePrune fall back on file times.
QCoro::Task<std::optional<std::int64_t>> localDataStamp() {
    QString path;
    try {
        path = databaseFile();
    } catch (...) {
        co_return std::nullopt;
    }
    if (!QFileInfo::exists(path)) co_return std::nullopt;
    try {
        // Holds its own copy of the path, and opens and closes the connection inside the call, so
        // the connection lives entirely on the thread that does the reading.
        auto readStamp = [path]() -> std::optional<std::int64_t> {
            SideConnection connection(path);
            // Waits up to 3 seconds for a lock held by another connection instead of failing at
            // once.
            connection.query(QStringLiteral("PRAGMA busy_timeout = 3000"));
            std::int64_t stamp = maxRowIdOfTable(connection, QStringLiteral("audit_log"));
            // payments counts only when audit_log gives nothing: 120 in audit_log yields 120
            // whatever payments holds, while 0 there and 35 in payments yields 35.
            if (stamp < 1) stamp = maxRowIdOfTable(connection, QStringLiteral("payments"));
            return stamp;
        };
        co_return co_await runOffUiThread(std::move(readStamp));
    } catch (...) {
        co_return std::nullopt;
    }
}

bool driveUploadDue(DriveInterval interval, const std::optional<QDateTime>& lastUpload,
                    const QDateTime& now) {
    const auto length = driveIntervalLength(interval);
    if (!length) return false;
    if (length->count() == 0 || !lastUpload) return true;
    // The length is in seconds and its end is included: for a length of 3600 and an upload at
    // 10:00:00, 10:59:59 is not yet due and 11:00:00 is.
    return lastUpload->secsTo(now) >= length->count();
}

bool driveUploadDue(DriveInterval interval, const std::optional<QDateTime>& lastUpload) {
    return driveUploadDue(interval, lastUpload, Platform::clock().now());
}
