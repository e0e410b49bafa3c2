#include "data/OnlineCopy.h"

#include <sqlite3.h>

#include <QPromise>

#include "data/DatabaseConnection.h"

SqliteConnection OnlineCopy::openTarget(const QString& target) {
    SqliteConnection connection = SqliteConnection::open(target);
    // A snapshot to be checked and packed next: no journal beside it, no sync of its own.
    for (const char* pragma : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF"}) {
        const int code = sqlite3_exec(connection.handle(), pragma, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) connection.throwLastError(code);
    }
    return connection;
}

OnlineCopy::OnlineCopy(const SqliteConnection& source, const QString& target)
    : OnlineCopy(source, openTarget(target)) {}

OnlineCopy::OnlineCopy(const SqliteConnection& source, SqliteConnection target)
    : source_(source.handle()), target_(std::move(target)) {
    if (!source_) throw StateError(QStringLiteral("the database connection is closed"));
    sqlite3* handle = target_.handle();
    backup_ = sqlite3_backup_init(handle, "main", source_, "main");
    if (!backup_) target_.throwLastError(sqlite3_errcode(handle));
}

OnlineCopy::~OnlineCopy() {
    abandon();
}

void OnlineCopy::abandon() noexcept {
    if (backup_) {
        sqlite3_backup_finish(backup_);
        backup_ = nullptr;
    }
    target_.close();
}

bool OnlineCopy::step(int pages) {
    if (done_) return true;
    if (!backup_) throw StateError(QStringLiteral("the copy was abandoned"));
    const int code = sqlite3_backup_step(backup_, pages);
    if (code == SQLITE_OK) return false;
    // BUSY comes only after the source's own busy wait ran out, LOCKED while the source is in
    // a write of its own: the copy gives up like on any other error.
    if (code != SQLITE_DONE) {
        abandon();
        throw SqliteError(code & 0xff, code, QString::fromUtf8(sqlite3_errstr(code)));
    }
    const int finished = sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (finished != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(target_.handle()));
        const int extended = sqlite3_extended_errcode(target_.handle());
        target_.close();
        throw SqliteError(finished & 0xff, extended, message);
    }
    target_.close();
    done_ = true;
    return true;
}

void copyDatabaseInto(const SqliteConnection& source, const QString& target) {
    OnlineCopy copy(source, target);
    copy.step(-1);
}

namespace {

struct SteppedCopy {
    std::shared_ptr<DatabaseConnection> connection;
    SqliteConnection target;  // until the first step takes it
    QPromise<void> promise;
    std::unique_ptr<OnlineCopy> copy;

    void fail(std::exception_ptr failure) {
        copy.reset();
        promise.setException(failure);
        promise.finish();
    }
};

void postCopyStep(const std::shared_ptr<SteppedCopy>& run);

// One request's share of the copy, on the worker.
void copyStep(const std::shared_ptr<SteppedCopy>& run, Db& db) {
    if (!run->copy)
        run->copy = std::make_unique<OnlineCopy>(db.connection(), std::move(run->target));
    // At least one look's worth of pages, so that the copy moves on however busy the worker.
    bool done = false;
    for (int copied = 0; !done && copied < onlineCopyPagesPerRequest;
         copied += onlineCopyPagesPerLook) {
        done = run->copy->step(onlineCopyPagesPerLook);
        if (run->connection->requestsWaiting() > 0) break;
    }
    if (done) {
        run->copy.reset();
        run->promise.finish();
        return;
    }
    postCopyStep(run);
}

void postCopyStep(const std::shared_ptr<SteppedCopy>& run) {
    run->connection->submit([run](Db* db, std::exception_ptr failure) {
        if (failure) {
            run->fail(failure);
            return;
        }
        try {
            copyStep(run, *db);
        } catch (...) {
            run->fail(std::current_exception());
        }
    });
}

}  // namespace

QFuture<void> copyLiveDatabaseInSteps(std::shared_ptr<DatabaseConnection> connection,
                                      const QString& target) {
    auto run = std::make_shared<SteppedCopy>();
    run->connection = std::move(connection);
    run->promise.start();
    QFuture<void> future = run->promise.future();
    try {
        run->target = OnlineCopy::openTarget(target);
    } catch (...) {
        run->fail(std::current_exception());
        return future;
    }
    postCopyStep(run);
    return future;
}
