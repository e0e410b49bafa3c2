#include "home/FileDamageCheck.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>

#include "backup/BackupFiles.h"
#include "backup/DamagedFile.h"
#include "data/AppConnection.h"
#include "data/AppDatabase.h"
#include "data/FileCheck.h"
#include "platform/Platform.h"
#include "shell/OffUiThread.h"

namespace {

std::function<void()>& pauseHook() {
    static std::function<void()> hook;
    return hook;
}

// Ends the check without a result on every way out that recorded none (a failure, the scope
// gone while it ran), so that nothing waits for it for ever: the file is unanswered then, and
// what kept the check from reading it is kept for the writes that wait for an answer.
struct CheckEnding {
    explicit CheckEnding(int check) : check(check) {}
    CheckEnding(const CheckEnding&) = delete;
    CheckEnding& operator=(const CheckEnding&) = delete;
    ~CheckEnding() {
        endLiveFileCheckUnknown(
            check, failure ? failure
                           : std::make_exception_ptr(StateError(
                                 QStringLiteral("the start-up check ended without an answer"))));
    }
    const int check;
    std::exception_ptr failure;
};

// SQLite's quick check of the file on a read-only connection of its own, and the copy as found
// when it finds damage, both inside one read transaction: its shared lock keeps any write of
// another connection from reaching the file until the copy is made.
bool checkLiveFileOnce(const QString& path, const QDateTime& now) {
    std::optional<QString> report;
    std::optional<QString> copy;
    // No file yet: nothing to check (the opening makes a new one). Something else in its place
    // (a folder) says nothing about a file: the check cannot run, and the opening fails alone.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        recordLiveFileSound();
        return false;
    }
    if (!info.isFile()) throw StateError(QStringLiteral("the shop's file is not a plain file"));
    {
        Db db(SqliteConnection::openReadOnly(path));
        db.connection().setBusyTimeout(appBusyTimeoutMs);
        db.execute(QStringLiteral("BEGIN"));
        if (pauseHook()) {
            // Held inside the read, its shared lock taken, as a slow disk would hold the check.
            db.queryOne(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            pauseHook()();
        }
        report = quickCheckDamageReport(db);
        if (report) try {
                copy = keepDamagedFileCopy(path, now, *report);
            } catch (...) {
                // The question is asked all the same; only the copy is missing.
            }
    }
    if (!report) {
        recordLiveFileSound();
        return false;
    }
    recordLiveFileDamaged(copy);
    return true;
}

bool checkLiveFile(const QString& path, const QDateTime& now, int check) {
    // A check that cannot run ends here, on its own thread: what waits for it goes on without
    // a turn of the UI thread's loop.
    CheckEnding ending(check);
    try {
        return checkLiveFileOnce(path, now);
    } catch (...) {
        ending.failure = std::current_exception();
        throw;
    }
}

}  // namespace

std::unique_ptr<FutureProvider<bool>> FileDamageProviderTag::create(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<bool>>([guarded]() -> QCoro::Task<bool> {
        if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
        // From here the program's own writes and the write gate wait for the answer, while
        // the screens' reads go on beside the check.
        const int check = beginLiveFileCheck();
        const CheckEnding ending(check);
        const QDateTime now = Platform::clock().now();
        // The file as found, before the worker's opening may write to it (an upgrade of an
        // older version waits for the answer: AppScope's opening gate).
        auto checking = runOffUiThread(
            [path = databaseFile(), now, check] { return checkLiveFile(path, now, check); });
        co_return co_await std::move(checking);
    });
}

FutureProvider<bool>& fileDamageProvider(AppScope& scope) {
    return scope.provider<FileDamageProviderTag>();
}

void setFileDamageCheckPauseForTests(std::function<void()> pause) {
    pauseHook() = std::move(pause);
}
