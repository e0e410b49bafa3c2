#include "backup/RestoreBackup.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <chrono>

#include "backup/BackupFileOps.h"
#include "backup/BackupZip.h"
#include "backup/CreateBackup.h"
#include "data/DateTimeValues.h"
#include "data/Schema.h"
#include "data/SideConnection.h"
#include "platform/Platform.h"
#include "shell/FileSystemError.h"
#include "shell/FriendlyError.h"
#include "shell/OffUiThread.h"

namespace {

// The candidate opened read-only on a side connection of its own; a file SQLite cannot open at
// all is refused with the sentence the user reads.
void openCandidate(std::optional<SideConnection>& side, const QString& path) {
    try {
        side.emplace(path, true);
    } catch (const SqliteError&) {
        throw BackupError(cannotOpenBackupSentence());
    }
}

QString damagedContentSentence() {
    return QStringLiteral("ملف النسخة تالف — البيانات اللي جواه مش سليمة");
}
QString notOurBackupSentence() {
    return QStringLiteral("الملف ده مش نسخة بيلومار");
}
QString newerProgramSentence() {
    return QStringLiteral(
        "النسخة دي متسجلة بإصدار أحدث من التطبيق المسطّب هنا. حدّث التطبيق الأول وبعدين رجّعها.");
}
QString unreadableCandidateSentence() {
    return QStringLiteral("ملف النسخة تالف أو مش نسخة بيلومار");
}
QString partialPrefix() {
    return QStringLiteral("القاعدة اتبدلت بس رجوع الصور موصلش للآخر: ");
}

// The tables every database of the program has held since its first version.
const char* const requiredTables[] = {"app_settings", "customers", "contracts", "installment_rows",
                                      "payments"};

// The files of a restore beside the live ones.
struct RestorePlaces {
    QString database;      // the live file
    QString staged;        // the candidate, checked
    QString photos;        // the live photos folder
    QString stagedPhotos;  // the backup's photos, all written
    QString oldPhotos;     // the live photos, moved aside during the swap
    QString marker;        // present from the start of the swap to its end

    static RestorePlaces here() {
        RestorePlaces p;
        p.database = databaseFile();
        p.staged = p.database + QStringLiteral(".استعادة");
        p.marker = p.database + QStringLiteral(".استعادة-جارية");
        const auto documents = Platform::knownFolders().documents();
        p.photos = QFileInfo(*documents + QStringLiteral("/صور_العملاء")).absoluteFilePath();
        p.stagedPhotos = p.photos + QStringLiteral(".استعادة");
        p.oldPhotos = p.photos + QStringLiteral(".قديمة");
        return p;
    }
};

// Gives the file that modification time; a file system that refuses keeps the time of the copy.
void setModificationTimeQuietly(const QString& path, const QDateTime& at) {
    QFile file(path);
    if (at.isValid() && file.open(QIODevice::ReadWrite))
        file.setFileTime(at, QFileDevice::FileModificationTime);
}

bool tableExists(SideConnection& side, const QString& name) {
    return !side.query(
                    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                    {SqlValue(name)})
                .empty();
}

std::optional<std::int64_t> intOf(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::nullopt;
}

std::int64_t countRows(SideConnection& side, const QString& table) {
    if (!tableExists(side, table)) return 0;
    const auto rows = side.query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return rows.empty() ? 0 : intOf(rows.front().at(0)).value_or(0);
}

std::optional<QDateTime> timeOf(const SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return QDateTime::fromSecsSinceEpoch(*i);
    if (const auto* t = std::get_if<QString>(&v)) return tryParseDateTime(*t);
    return std::nullopt;
}

BackupPreview readPreviewFacts(const QString& path, std::int64_t photoCount) {
    std::optional<SideConnection> side;
    openCandidate(side, path);
    try {
        if (!tableExists(*side, QStringLiteral("app_settings")))
            throw BackupError(notOurBackupSentence());
        BackupPreview p;
        p.photoCount = photoCount;
        if (tableExists(*side, QStringLiteral("app_users"))) {
            for (const ResultRow& row : side->query(QStringLiteral(
                     "SELECT name, pin_hash FROM app_users WHERE active = 1 ORDER BY role"))) {
                const auto* name = std::get_if<QString>(&row.at(0));
                p.accountNames.push_back(name ? *name : QString());
                const auto* pin = std::get_if<QString>(&row.at(1));
                if (pin && !pin->isEmpty()) ++p.pinAccountCount;
            }
        }
        for (const auto& [table, sql] :
             {std::pair{"audit_log", "SELECT MAX(at) FROM audit_log"},
              std::pair{"payments", "SELECT MAX(paid_at) FROM payments"}}) {
            if (!tableExists(*side, QString::fromLatin1(table))) continue;
            const auto rows = side->query(QString::fromLatin1(sql));
            if (!rows.empty()) p.lastActivity = timeOf(rows.front().at(0));
            if (p.lastActivity) break;
        }
        const auto version = side->query(QStringLiteral("PRAGMA user_version"));
        p.schemaVersion =
            version.empty() ? 0 : static_cast<int>(intOf(version.front().at(0)).value_or(0));
        const auto name =
            side->query(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"),
                        {SqlValue(QStringLiteral("business_name"))});
        if (!name.empty())
            if (const auto* text = std::get_if<QString>(&name.front().at(0)))
                p.businessName = *text;
        p.customerCount = countRows(*side, QStringLiteral("customers"));
        p.contractCount = countRows(*side, QStringLiteral("contracts"));
        return p;
    } catch (const SqliteError&) {
        throw BackupError(unreadableCandidateSentence());
    }
}

// Whether the disk holding the folder has room for the bytes, with a margin.
void ensureRoomFor(const QString& folder, std::int64_t bytes) {
    const QStorageInfo storage(folder);
    if (!storage.isValid()) return;
    const std::int64_t margin = std::int64_t(64) << 20;
    if (storage.bytesAvailable() >= 0 && bytes + margin > storage.bytesAvailable())
        throw BackupError(oversizedBackupSentence());
}

// The candidate of a backup written to path, checked; the archive of a zip is kept for its
// photos. Removes what it wrote on failure.
std::unique_ptr<BackupArchive> stageCandidate(const BackupFile& backup, const QString& path) {
    std::unique_ptr<BackupArchive> archive;
    try {
        if (isSqliteBackup(backup)) {
            ensureRoomFor(QFileInfo(path).absolutePath(), QFileInfo(backup.file).size());
            copyFileSynced(backup.file, path);
        } else {
            archive = std::make_unique<BackupArchive>(backup.file);
            if (!archive->hasDatabase()) throw BackupError(noDatabaseEntrySentence());
            ensureRoomFor(QFileInfo(path).absolutePath(), archive->totalSize());
            archive->extractDatabase(path);
        }
        validateRestoreCandidate(path);
    } catch (...) {
        removeDatabaseFilesQuietly(path);
        throw;
    }
    return archive;
}

// Writes every photo of the archive into a fresh staging folder. Removes it on failure.
void stagePhotos(const BackupArchive& archive, const QString& folder,
                 const std::function<void(std::int64_t, std::int64_t)>& progress) {
    removeFolderQuietly(folder);
    try {
        makeFolder(folder);
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        std::int64_t done = 0;
        for (const BackupArchive::Photo& photo : archive.photos()) {
            const QString target = folder + QLatin1Char('/') + photo.baseName;
            if (QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath() != canonical)
                throw BackupError(unsafeEntriesSentence());
            archive.extractPhoto(photo, target);
            progress(++done, static_cast<std::int64_t>(archive.photos().size()));
        }
        // Durable before the marker may say the swap can complete: every photo (each synced as
        // it was unpacked), the folder's entries and the folder's own entry in its parent.
        syncToDisk(folder);
        syncToDisk(QFileInfo(folder).absolutePath());
    } catch (...) {
        removeFolderQuietly(folder);
        throw;
    }
}

// The marker's content: what the swap moves ("photos" or "database"), then the safety copy made
// before it (an empty line without one), which is the one backup left once the swap completes.
QByteArray markerContent(bool hasPhotos, const QString& safetyCopy) {
    return (hasPhotos ? QByteArrayLiteral("photos\n") : QByteArrayLiteral("database\n")) +
           safetyCopy.toUtf8() + '\n';
}

std::optional<QString> safetyCopyInMarker(const QString& marker) {
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || lines.at(1).isEmpty()) return std::nullopt;
    const QString path = QString::fromUtf8(lines.at(1));
    // Only a backup of the backup folder, by its own name, is taken for the one kept.
    if (QFileInfo(path).absolutePath() != QFileInfo(backupFolder()).absoluteFilePath() ||
        !lastPathPart(path).startsWith(backupkind::safetyCopy))
        return std::nullopt;
    return path;
}

// The swap, from the marker on. Each step can run again after a crash: what is done already is
// passed over. raisePartial: a failure once the database is replaced is a RestorePartialError.
void swapIn(const RestorePlaces& p) {
    if (QFileInfo::exists(p.staged)) {
        // A live journal or log of the old file must not be played onto the new one.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            removeFileIfThere(p.database + QString::fromLatin1(suffix));
        renameReplacing(p.staged, p.database);
        syncToDisk(QFileInfo(p.database).absolutePath());
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        removeFileQuietly(p.staged + QString::fromLatin1(suffix));
    try {
        const QString photosParent = QFileInfo(p.photos).absolutePath();
        if (QFileInfo(p.stagedPhotos).isDir()) {
            if (QFileInfo(p.photos).isDir()) {
                if (QFileInfo::exists(p.oldPhotos)) removeFolderQuietly(p.oldPhotos);
                renameFolder(p.photos, p.oldPhotos);
            }
            renameFolder(p.stagedPhotos, p.photos);
            // The new folder is durable under its name before anything of the old one goes.
            syncToDisk(photosParent);
        }
        if (QFileInfo(p.oldPhotos).isDir()) {
            // Sub-folders of the photos folder are not part of a backup: they stay.
            bool moved = false;
            for (const QString& sub : subfoldersIn(p.oldPhotos)) {
                const QString into = p.photos + QLatin1Char('/') + sub;
                if (!QFileInfo::exists(into)) {
                    renameFolder(p.oldPhotos + QLatin1Char('/') + sub, into);
                    moved = true;
                }
            }
            if (moved) {
                syncToDisk(p.photos);
                syncToDisk(p.oldPhotos);
            }
            removeFolderQuietly(p.oldPhotos);
            if (QFileInfo::exists(p.oldPhotos))
                throw FileSystemError(QStringLiteral("cannot remove the old photos"), p.oldPhotos);
        }
        syncToDisk(photosParent);
    } catch (...) {
        throw RestorePartialError(partialPrefix() + backupErrorText(std::current_exception()));
    }
}

// The end of a swap: every backup but the safety copy goes (none without one), and only then the
// marker, so that a restore cut short between the two is pruned at the next start.
void endSwap(const RestorePlaces& p, const std::optional<QString>& kept) {
    if (kept && QFileInfo(*kept).isFile()) keepOnlyBackup(*kept);
    try {
        removeFileIfThere(p.marker);
        // Durably gone: a marker back after a power cut would make a later start take this
        // finished restore for one cut short and remove every backup made since.
        syncToDisk(QFileInfo(p.marker).absolutePath());
    } catch (...) {
        throw RestorePartialError(partialPrefix() + backupErrorText(std::current_exception()));
    }
}

}  // namespace

bool BackupPreview::isNewerThanThisProgram() const {
    return schemaVersion > newestRestorableSchemaVersion();
}

int newestRestorableSchemaVersion() {
    return schemaVersion;
}

QCoro::Task<BackupPreview> readBackupPreview(BackupFile backup) {
    const QString temporary =
        backupFolder() + QStringLiteral("/.معاينة-") + randomHex6() + QStringLiteral(".tmp");
    auto reading = runOffUiThread([backup, temporary] {
        try {
            std::int64_t photos = 0;
            if (!QFileInfo::exists(backup.file)) throw BackupError(missingBackupSentence());
            if (isSqliteBackup(backup)) {
                copyFileSynced(backup.file, temporary);
            } else {
                const BackupArchive archive(backup.file);
                if (!archive.hasDatabase()) throw BackupError(noDatabaseEntrySentence());
                ensureRoomFor(QFileInfo(temporary).absolutePath(), archive.databaseSize());
                archive.extractDatabase(temporary);
                photos = static_cast<std::int64_t>(archive.photos().size());
            }
            BackupPreview preview = readPreviewFacts(temporary, photos);
            removeDatabaseFilesQuietly(temporary);
            return preview;
        } catch (...) {
            removeDatabaseFilesQuietly(temporary);
            throw;
        }
    });
    co_return co_await std::move(reading);
}

QCoro::Task<BackupPreview> previewImportedCopy(BackupFile copy) {
    std::exception_ptr refusal;
    try {
        auto reading = readBackupPreview(copy);
        co_return co_await std::move(reading);
    } catch (...) {
        refusal = std::current_exception();
    }
    auto removing = runOffUiThread([file = copy.file] {
        removeFileQuietly(file);
        // Durably gone: after a power cut a refused file back under its name would be listed.
        syncToDisk(QFileInfo(file).absolutePath());
        return true;
    });
    co_await std::move(removing);
    std::rethrow_exception(refusal);
}

void validateRestoreCandidate(const QString& path) {
    std::optional<SideConnection> side;
    openCandidate(side, path);
    try {
        const auto check = side->query(QStringLiteral("PRAGMA integrity_check(20)"));
        if (check.empty() || check.front().size() == 0 ||
            check.front().at(0) != SqlValue(QStringLiteral("ok")))
            throw BackupError(damagedContentSentence());
        for (const char* table : requiredTables)
            if (!tableExists(*side, QString::fromLatin1(table)))
                throw BackupError(notOurBackupSentence());
        const auto version = side->query(QStringLiteral("PRAGMA user_version"));
        if (!version.empty())
            if (const auto v = intOf(version.front().at(0));
                v && *v > newestRestorableSchemaVersion())
                throw BackupError(newerProgramSentence());
    } catch (const SqliteError&) {
        throw BackupError(unreadableCandidateSentence());
    }
}

QCoro::Task<void> restoreBackup(BackupFile backup, BackupProgressCallback progress) {
    const ProgressRelay relay(std::move(progress));
    const ProgressRelay::Reporter report = relay.reporter();
    if (!QFileInfo::exists(backup.file)) throw BackupError(missingBackupSentence());
    finishInterruptedRestore();
    customerPhotosDirectory();
    const RestorePlaces places = RestorePlaces::here();
    report({BackupProgress::Stage::reading});

    // 1. The candidate and its photos, beside the live files; nothing live is touched.
    auto staging = runOffUiThread([backup, places] {
        std::unique_ptr<BackupArchive> archive = stageCandidate(backup, places.staged);
        return std::shared_ptr<BackupArchive>(std::move(archive));
    });
    std::shared_ptr<BackupArchive> archive = co_await std::move(staging);
    const auto dropStaged = [places] {
        removeDatabaseFilesQuietly(places.staged);
        removeFolderQuietly(places.stagedPhotos);
    };
    try {
        if (archive) {
            report({BackupProgress::Stage::photos, 0,
                    static_cast<std::int64_t>(archive->photos().size())});
            auto photos = runOffUiThread([archive, places, report] {
                ensureRoomFor(QFileInfo(places.photos).absolutePath(), archive->totalSize());
                stagePhotos(*archive, places.stagedPhotos,
                            [&report](std::int64_t done, std::int64_t total) {
                                report({BackupProgress::Stage::photos, done, total});
                            });
                return true;
            });
            co_await std::move(photos);
        }
        archive.reset();  // the zip is let go before anything is replaced

        // 2. The safety copy of the current data, checked.
        std::optional<BackupFile> safety;
        if (QFileInfo::exists(places.database)) {
            report({BackupProgress::Stage::safetyCopy});
            bool liveDamaged = false;
            try {
                auto copying = createBackup(
                    BackupOptions{.prune = false, .verify = true, .kind = backupkind::safetyCopy});
                safety = co_await std::move(copying);
            } catch (const BackupError& e) {
                // A damaged live file gives no copy that passes the check; that is what this
                // restore is for, so its copy is kept unchecked, named as made from a damaged
                // file. Any other failure stops the restore.
                if (e.message() != snapshotDamagedSentence() ||
                    !fileFailsQuickCheck(places.database))
                    throw;
                liveDamaged = true;
            }
            if (liveDamaged) {
                auto copying = createBackup(BackupOptions{.prune = false,
                                                          .verify = false,
                                                          .kind = backupkind::safetyCopy,
                                                          .damagedSource = true});
                safety = co_await std::move(copying);
            }
        }

        // 3. No other backup may be reading the live files while they are swapped.
        while (backupsRunning() > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(20));

        // 4. The swap: from the marker on, a crash is completed at the next start.
        report({BackupProgress::Stage::replacing});
        const QString kept = safety ? safety->file : QString();
        auto swapping =
            runOffUiThread([places, kept, hasPhotos = QFileInfo(places.stagedPhotos).isDir()] {
                writeFileAtomically(places.marker, markerContent(hasPhotos, kept));
                try {
                    for (const char* suffix : {"-journal", "-wal", "-shm"})
                        removeFileIfThere(places.database + QString::fromLatin1(suffix));
                    renameReplacing(places.staged, places.database);
                } catch (...) {
                    // Nothing was replaced: the restore is called off whole.
                    removeFileQuietly(places.marker);
                    throw;
                }
                swapIn(places);
                // 5. Only now the other backups go, and then the marker.
                endSwap(places, kept.isEmpty() ? std::nullopt : std::optional<QString>(kept));
                return true;
            });
        co_await std::move(swapping);
        report({BackupProgress::Stage::done});
    } catch (const RestorePartialError&) {
        throw;
    } catch (...) {
        if (!QFileInfo::exists(places.marker)) dropStaged();
        throw;
    }
}

void keepOnlyBackup(const QString& file) {
    try {
        const QString kept = QFileInfo(file).absoluteFilePath();
        for (const BackupFile& b : listBackups())
            if (QFileInfo(b.file).absoluteFilePath() != kept) removeFileQuietly(b.file);
    } catch (...) {
    }
}

void finishInterruptedRestore() {
    try {
        const RestorePlaces places = RestorePlaces::here();
        // A marker still under its temporary name: the swap had not begun.
        removeFileQuietly(places.marker + QStringLiteral(".tmp"));
        if (QFileInfo::exists(places.marker)) {
            const std::optional<QString> kept = safetyCopyInMarker(places.marker);
            swapIn(places);
            // As at the end of a restore that was not cut short: only its safety copy stays.
            endSwap(places, kept);
            return;
        }
        removeDatabaseFilesQuietly(places.staged);
        removeFolderQuietly(places.stagedPhotos);
    } catch (...) {
    }
}

std::optional<QString> chosenBackupName(const QString& chosenPath) {
    const QString name = lastPathPart(chosenPath);
    if (name.isEmpty()) return std::nullopt;
    const QString lower = name.toLower();
    if (!lower.endsWith(QLatin1String(".zip")) && !lower.endsWith(QLatin1String(".sqlite")))
        return std::nullopt;
    return name;
}

QString notABackupFileSentence() {
    return QStringLiteral("الملف ده مش نسخة بيلومار — النسخة بتكون ملف .zip");
}

QCoro::Task<BackupFile> importChosenBackup(QString chosenPath, ImportNaming naming) {
    const std::optional<QString> name = chosenBackupName(chosenPath);
    if (!name) throw BackupError(notABackupFileSentence());
    const QString folder = backupFolder();
    const bool replace = naming == ImportNaming::replaceExisting;
    auto copying = runOffUiThread([chosenPath, folder, name = *name, replace] {
        // The backup's own time stays its time here: the list, the banner, the pruning and the
        // restore's question date it by that.
        const QDateTime own =
            importedBackupTime(name, QFileInfo(chosenPath).lastModified(), Platform::clock().now());
        const QString target =
            folder + QLatin1Char('/') +
            importedBackupName(
                name, own,
                [&folder](const QString& n) { return QFileInfo::exists(folder + u'/' + n); },
                replace);
        const QString temporary =
            target + QLatin1Char('.') + randomHex6() + QStringLiteral(".part");
        copyFileSynced(chosenPath, temporary);
        setModificationTimeQuietly(temporary, own);
        try {
            renameReplacing(temporary, target);
        } catch (...) {
            removeFileQuietly(temporary);
            throw;
        }
        const QFileInfo info(target);
        return BackupFile{target, info.lastModified(), info.size()};
    });
    co_return co_await std::move(copying);
}

QString backupErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const BackupError& e) {
        return e.message();
    } catch (const RestorePartialError& e) {
        return e.message();
    } catch (...) {
    }
    return friendlyError(error);
}

QString liveFileChosenSentence() {
    return QStringLiteral(
        "ده ملف البيانات اللي البرنامج شغال عليه دلوقتي، مش نسخة احتياطية — اختار ملف نسخة.");
}

QCoro::Task<PickedBackupFile> pickBackupFileToOpen() {
    std::optional<QString> chosen;
    std::exception_ptr failure;
    // The live database and its companions are no backups: not offered, and refused when named.
    QStringList live;
    try {
        const QString database = databaseFile();
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            live << database + QString::fromLatin1(suffix);
    } catch (...) {
    }
    try {
        auto picking = Platform::backupFilePicker().pickBackupFile(live);
        chosen = co_await std::move(picking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return PickedBackupFile{std::nullopt, QStringLiteral("مقدرناش نفتح اختيار الملفات: ") +
                                                     backupErrorText(failure)};
    if (!chosen) co_return PickedBackupFile{};
    const QString chosenFile = QFileInfo(*chosen).absoluteFilePath();
    const QString canonical = QFileInfo(*chosen).canonicalFilePath();
    for (const QString& path : live)
        if (QFileInfo(path).absoluteFilePath() == chosenFile ||
            (!canonical.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical))
            co_return PickedBackupFile{std::nullopt, liveFileChosenSentence()};
    if (!chosenBackupName(*chosen))
        co_return PickedBackupFile{std::nullopt, notABackupFileSentence()};
    co_return PickedBackupFile{chosen, std::nullopt};
}
