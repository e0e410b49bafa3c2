#include "backup/CreateBackup.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <atomic>
#include <future>
#include <mutex>
#include <set>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/BackupZip.h"
#include "backup/DamagedFile.h"
#include "data/AppDatabase.h"
#include "data/OnlineCopy.h"
#include "data/SideConnection.h"
#include "platform/Platform.h"
#include "shell/OffUiThread.h"

namespace {

constexpr qint64 staleAfterMs = 3'600'000;        // one hour
constexpr qint64 safetyCopyKeptMs = 604'800'000;  // seven days

// The snapshot hook: set and used on the UI thread only.
struct SnapshotHook {
    AppDatabase* database = nullptr;
    std::shared_ptr<bool> alive;  // false once that database began to close
};

SnapshotHook& snapshotHook() {
    static SnapshotHook hook;
    return hook;
}

std::mutex& reservedMutex() {
    static std::mutex m;
    return m;
}

std::set<QString>& reservedPaths() {
    static std::set<QString> paths;
    return paths;
}

// The final path of a new zip, distinct from every file there and every zip still being written
// by this process: "-2", "-3" ... before ".zip" when the second is taken. Held until released.
class ReservedName {
  public:
    ReservedName(const QString& folder, const QString& kind, const QDateTime& begun, bool damaged) {
        const QString base = backupZipName(kind, begun, damaged);
        std::lock_guard lock(reservedMutex());
        for (int n = 1;; ++n) {
            const QString candidate = folder + QLatin1Char('/') + numberedBackupName(base, n);
            if (!reservedPaths().count(candidate) && !QFileInfo::exists(candidate)) {
                reservedPaths().insert(candidate);
                path_ = candidate;
                return;
            }
        }
    }
    ~ReservedName() {
        std::lock_guard lock(reservedMutex());
        reservedPaths().erase(path_);
    }
    ReservedName(const ReservedName&) = delete;
    ReservedName& operator=(const ReservedName&) = delete;
    const QString& path() const { return path_; }

  private:
    QString path_;
};

bool isStaleLeftoverName(const QString& name) {
    if (name.endsWith(QLatin1String(".part"))) return true;
    // libzip writes "<archive>.XXXXXX" before it renames it to the archive's name.
    const qsizetype part = name.lastIndexOf(QLatin1String(".part."));
    if (part >= 0 && name.size() - part == 12) return true;
    // A snapshot or a preview, and the journal, log or shared memory SQLite made beside it.
    QString file = name;
    for (const char* companion : {"-journal", "-wal", "-shm"})
        if (file.endsWith(QLatin1String(companion))) {
            file.chop(static_cast<qsizetype>(qstrlen(companion)));
            break;
        }
    return file.endsWith(QLatin1String(".tmp")) && (file.startsWith(QStringLiteral(".لقطة-")) ||
                                                    file.startsWith(QStringLiteral(".معاينة")));
}

// Where the snapshot of the live database is written.
QString snapshotPath(const QString& folder) {
    return folder + QStringLiteral("/.لقطة-") +
           QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-') + randomHex6() +
           QStringLiteral(".tmp");
}

// The snapshot through the hook: the live connection's own copy, made on the database worker in
// short steps between the other requests; false when there is none or it left no file.
QCoro::Task<bool> snapshotThroughHook(QString target) {
    SnapshotHook hook = snapshotHook();
    if (!hook.database || !hook.alive || !*hook.alive) co_return false;
    try {
        auto copying = hook.database->copyInSteps(target);
        co_await copying;
        copying.waitForFinished();
        // A copy that was dropped unfinished (its worker gone) left an incomplete file.
        if (!copying.isCanceled() && QFileInfo::exists(target)) co_return true;
    } catch (...) {
    }
    removeDatabaseFilesQuietly(target);
    co_return false;
}

// The snapshot on a side connection (the file's pages copied under one read lock), else a plain
// copy of the file (raised when that fails).
void snapshotBySideConnection(const QString& live, const QString& target) {
    try {
        SideConnection side(live);
        copyDatabaseInto(side.connection(), target);
        if (QFileInfo::exists(target)) return;
    } catch (...) {
    }
    removeDatabaseFilesQuietly(target);
    copyFileSynced(live, target);
}

// The photos folder's files but those still being copied in under their temporary name
// (isPhotoCopyName): such a file is renamed or removed while the zip is written, which would
// fail the backup, and is no photo of the shop yet.
QStringList photosToPack(const QString& folder) {
    QStringList out;
    for (const QString& path : plainFilesIn(folder)) {
        if (!isPhotoCopyName(lastPathPart(path))) out << path;
    }
    return out;
}

bool samePath(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

std::atomic<int>& runningBackups() {
    static std::atomic<int> n{0};
    return n;
}

struct RunningBackup {
    RunningBackup() { ++runningBackups(); }
    ~RunningBackup() { --runningBackups(); }
};

}  // namespace

int backupsRunning() {
    return runningBackups().load();
}

QString noDatabaseFileSentence() {
    return QStringLiteral("مفيش ملف بيانات للنسخ");
}

QString snapshotDamagedSentence() {
    return QStringLiteral(
        "النسخة الجديدة طلعت تالفة — النسخ القديمة اتسابت مكانها ومفيش حاجة اترفعت");
}

void setBackupSnapshotHook(AppDatabase& database) {
    SnapshotHook& hook = snapshotHook();
    if (hook.database == &database && hook.alive && *hook.alive) return;
    auto alive = std::make_shared<bool>(true);
    hook = SnapshotHook{&database, alive};
    database.addCloseListener([alive, db = &database] {
        *alive = false;
        if (snapshotHook().database == db) snapshotHook() = SnapshotHook{};
    });
}

void clearBackupSnapshotHook() {
    snapshotHook() = SnapshotHook{};
}

bool hasBackupSnapshotHook() {
    const SnapshotHook& hook = snapshotHook();
    return hook.database && hook.alive && *hook.alive;
}

void verifySnapshot(const QString& path) {
    try {
        SideConnection side(path, true);
        const auto rows = side.query(QStringLiteral("PRAGMA quick_check(20)"));
        if (rows.empty() || rows.front().size() == 0 ||
            rows.front().at(0) != SqlValue(QStringLiteral("ok")))
            throw BackupError(snapshotDamagedSentence());
    } catch (const SqliteError&) {
        throw BackupError(snapshotDamagedSentence());
    }
}

bool fileFailsQuickCheck(const QString& path) {
    try {
        SideConnection side(path);
        const auto rows = side.query(QStringLiteral("PRAGMA quick_check(1)"));
        return rows.empty() || rows.front().size() == 0 ||
               rows.front().at(0) != SqlValue(QStringLiteral("ok"));
    } catch (const SqliteError& e) {
        return e.resultCode == SQLITE_CORRUPT || e.resultCode == SQLITE_NOTADB ||
               e.resultCode == SQLITE_IOERR;
    }
}

void pruneBackups(const QString& keep) {
    const std::vector<BackupFile> all = listBackups();
    if (all.size() <= 1) return;
    const QDateTime now = Platform::clock().now();
    std::optional<QString> newestSound;
    for (const BackupFile& b : all) {
        if (!isSafetyCopy(b) && !isDamagedSourceBackup(b)) {
            newestSound = b.file;
            break;
        }
    }
    for (const BackupFile& b : all) {
        if (samePath(b.file, keep) || (newestSound && samePath(b.file, *newestSound))) continue;
        if (isSafetyCopy(b) && b.modifiedAt.msecsTo(now) < safetyCopyKeptMs) continue;
        removeFileQuietly(b.file);
    }
}

void sweepStaleBackupParts() {
    try {
        const QString folder = backupFolder();
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString& path : plainFilesIn(folder)) {
            if (!isStaleLeftoverName(lastPathPart(path))) continue;
            const QFileInfo info(path);
            if (info.exists() && info.lastModified().msecsTo(now) > staleAfterMs)
                removeFileQuietly(path);
        }
    } catch (...) {
    }
}

int sweepBackupLeftovers(const QDateTime& before) {
    int removed = 0;
    try {
        const std::optional<QString> documents = Platform::knownFolders().documents();
        if (!documents) return 0;
        const QString live = appDatabaseFileName;
        const auto sweep = [&](const QString& folder, const auto& isLeftover) {
            for (const QString& path : plainFilesIn(folder)) {
                if (!isLeftover(lastPathPart(path))) continue;
                const QFileInfo info(path);
                if (info.exists() && info.lastModified() < before) {
                    removeFileQuietly(path);
                    if (!QFileInfo::exists(path)) ++removed;
                }
            }
        };
        sweep(*documents + QStringLiteral("/بيلومار-نسخ-احتياطية"), isStaleLeftoverName);
        sweep(*documents, [&live](const QString& name) {
            return name.startsWith(live + QStringLiteral(".تالف-")) &&
                   name.endsWith(QLatin1String(".part"));
        });
    } catch (...) {
    }
    return removed;
}

QCoro::Task<BackupFile> createBackup(BackupOptions options, BackupProgressCallback progress) {
    const QString live = databaseFile();
    if (!QFileInfo::exists(live)) throw BackupError(noDatabaseFileSentence());
    const QString folder = backupFolder();
    const QString photosFolder = customerPhotosDirectory();
    const QDateTime begun = Platform::clock().now();
    RunningBackup running;
    {
        // A backup begun while the start-up check reads the file is named by its answer.
        auto checked = liveFileCheckEnded();
        co_await std::move(checked);
    }
    const ReservedName finalName(folder, options.kind, begun,
                                 options.damagedSource || liveFileKnownDamaged());
    const QString finalPath = finalName.path();
    const ProgressRelay relay(std::move(progress));
    const ProgressRelay::Reporter report = relay.reporter();
    report({BackupProgress::Stage::snapshot});

    const QString snapshot = snapshotPath(folder);
    auto hooked = snapshotThroughHook(snapshot);
    const bool throughHook = co_await std::move(hooked);
    if (!throughHook) {
        auto side = runOffUiThread([live, snapshot] {
            sweepStaleBackupParts();
            snapshotBySideConnection(live, snapshot);
            return true;
        });
        co_await std::move(side);
    }

    const QString part = finalPath + QLatin1Char('.') + randomHex6() + QStringLiteral(".part");
    const bool verify = options.verify;
    std::int64_t size = 0;
    try {
        auto packing = runOffUiThread([=] {
            if (throughHook) sweepStaleBackupParts();
            // The check reads the snapshot while the zip is written from it; the zip goes to its
            // final name only once the check passed.
            std::future<std::exception_ptr> checking;
            if (verify) {
                report({BackupProgress::Stage::verifying});
                checking = std::async(std::launch::async, [snapshot]() -> std::exception_ptr {
                    try {
                        verifySnapshot(snapshot);
                        return nullptr;
                    } catch (...) {
                        return std::current_exception();
                    }
                });
            }
            const QStringList photos = photosToPack(photosFolder);
            report({BackupProgress::Stage::packing, 0, 100});
            writeBackupZip(part, snapshot, photos, [&report](double share) {
                report({BackupProgress::Stage::packing, std::int64_t(share * 100), 100});
            });
            if (checking.valid())
                if (const std::exception_ptr failure = checking.get())
                    std::rethrow_exception(failure);
            renameReplacing(part, finalPath);
            syncToDisk(folder);
            // Here rather than on the UI thread: unlinking a snapshot of a large shop gives
            // its pages back to the system, which holds the thread for tens of milliseconds.
            removeDatabaseFilesQuietly(snapshot);
            return QFileInfo(finalPath).size();
        });
        size = co_await std::move(packing);
    } catch (...) {
        removeFileQuietly(part);
        removeDatabaseFilesQuietly(snapshot);
        throw;
    }
    if (options.prune) {
        auto pruning = runOffUiThread([finalPath] {
            try {
                pruneBackups(finalPath);
            } catch (...) {
                // The new zip is complete: a failed prune is not the backup's failure.
            }
            return true;
        });
        co_await std::move(pruning);
    }
    report({BackupProgress::Stage::done});
    co_return BackupFile{finalPath, begun, size};
}
