#include "data/DatabaseConnection.h"

#include <sqlite3.h>

#include <QDir>
#include <QThread>
#include <optional>

#include "data/AppConnection.h"
#include "platform/Platform.h"

namespace {

// Touched only on the UI thread, before a worker starts.
std::atomic<bool> temporaryFolderDone{false};

void setSqliteTemporaryFolderOnce() {
    if (temporaryFolderDone.load()) return;
    // A failing lookup throws here and leaves the flag unset.
    const std::optional<QString> folder = Platform::knownFolders().temporary();
    if (folder) {
        const QByteArray path = QDir::toNativeSeparators(*folder).toUtf8();
        char* previous = sqlite3_temp_directory;
        sqlite3_temp_directory = sqlite3_mprintf("%s", path.constData());
        sqlite3_free(previous);
    }
    temporaryFolderDone.store(true);
}

QString databaseFilePath() {
    const std::optional<QString> documents = Platform::knownFolders().documents();
    if (!documents) throw StateError(QStringLiteral("Unable to get the Documents folder"));
    return QDir(*documents).filePath(appDatabaseFileName);
}

std::exception_ptr closedError() {
    return std::make_exception_ptr(StateError(QStringLiteral("the database is closed")));
}

}  // namespace

bool sqliteTemporaryFolderDone() {
    return temporaryFolderDone.load();
}

void resetSqliteTemporaryFolderFlagForTesting() {
    temporaryFolderDone.store(false);
}

// Lives on the connection's thread and owns the SQLite connection there.
class DatabaseWorker : public QObject {
  public:
    DatabaseWorker(DatabaseConnection* owner, QString path)
        : owner_(owner), path_(std::move(path)) {}

    // sequence: the request's place among all requests posted to this worker.
    void handle(const DatabaseConnection::Request& request, std::uint64_t sequence) {
        ++owner_->begun_;
        // A request sent while the last try to open was failing for a passing cause (a lock
        // held past the busy wait) fails with it at once instead of waiting as long again (see
        // ensureOpen for which requests).
        if (!db_ && !openFailure_ && passingFailure_ && sequence <= passingFailedUpTo_) {
            request(nullptr, passingFailure_);
            return;
        }
        if (!ensureOpen()) {
            request(nullptr, openFailure_ ? openFailure_ : passingFailure_);
            return;
        }
        request(&*db_, nullptr);
    }

    void shutdown() {
        if (db_) db_->close();
        db_.reset();
        QThread::currentThread()->quit();
    }

  private:
    bool ensureOpen() {
        if (db_) return true;
        if (openFailure_) return false;
        const std::uint64_t postedBefore = owner_->posted_.load();
        try {
            Db db = openAppConnection(path_);
            runOpeningSequence(db, owner_->openingPlan());
            db.setUpdateListener(
                [owner = owner_](const TableUpdateSet& updates) { owner->announce(updates); });
            db_.emplace(std::move(db));
            return true;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (isPassingOpenFailure(failure)) {
                // A lock, a full or read-only disk: the requests sent until then fail, a later
                // one tries to open the file again. A lock was still held when the try ended,
                // so that is every request sent until now; a full or read-only disk was met
                // somewhere inside the try, so a request sent during it (a tap on "try again"
                // once the disk has room) gets a try of its own.
                passingFailure_ = failure;
                passingFailedUpTo_ = isLockFailure(failure) ? owner_->posted_.load() : postedBefore;
                return false;
            }
            // Kept for the rest of the run; the file is not touched again.
            openFailure_ = failure;
            return false;
        }
    }

    DatabaseConnection* owner_;
    QString path_;
    std::optional<Db> db_;
    std::exception_ptr openFailure_;
    std::exception_ptr passingFailure_;    // of the last try to open, when it may pass
    std::uint64_t passingFailedUpTo_ = 0;  // the requests that fail with it
};

DatabaseConnection::DatabaseConnection() : plan_(buildMigrationPlan()) {}

DatabaseConnection::~DatabaseConnection() {
    close();
}

std::shared_ptr<DatabaseConnection> openAppDatabase() {
    std::shared_ptr<DatabaseConnection> connection(new DatabaseConnection());
    QMetaObject::invokeMethod(
        connection.get(), [c = connection.get()] { c->start(); }, Qt::QueuedConnection);
    return connection;
}

void DatabaseConnection::start() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::starting) return;  // closed before it could start
    }
    QString path;
    try {
        setSqliteTemporaryFolderOnce();
        path = databaseFilePath();
    } catch (...) {
        std::vector<Request> waiting;
        std::exception_ptr failure = std::current_exception();
        {
            std::lock_guard lock(mutex_);
            state_ = State::failed;
            startFailure_ = failure;
            waiting.swap(waiting_);
        }
        for (Request& request : waiting) request(nullptr, failure);
        return;
    }

    thread_ = new QThread();
    thread_->setObjectName(QStringLiteral("database"));
    worker_ = new DatabaseWorker(this, path);
    worker_->moveToThread(thread_);
    thread_->start();

    std::lock_guard lock(mutex_);
    path_ = path;
    state_ = State::running;
    for (Request& request : waiting_) post(std::move(request));
    waiting_.clear();
}

void DatabaseConnection::post(Request request) {
    const std::uint64_t sequence = ++posted_;
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, request = std::move(request), sequence] {
            worker->handle(request, sequence);
        },
        Qt::QueuedConnection);
}

void DatabaseConnection::submit(Request request) {
    std::unique_lock lock(mutex_);
    switch (state_) {
        case State::starting:
            waiting_.push_back(std::move(request));
            return;
        case State::running:
            post(std::move(request));
            return;
        case State::failed: {
            const std::exception_ptr failure = startFailure_;
            lock.unlock();
            request(nullptr, failure);
            return;
        }
        case State::closed:
            lock.unlock();
            request(nullptr, closedError());
            return;
    }
}

void DatabaseConnection::close() {
    announcing_.store(false);
    std::vector<Request> waiting;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::closed) return;
        state_ = State::closed;
        waiting.swap(waiting_);
    }
    for (Request& request : waiting) request(nullptr, closedError());
    if (thread_) {
        // Queued behind every request already sent, so those still run first.
        QMetaObject::invokeMethod(
            worker_, [worker = worker_] { worker->shutdown(); }, Qt::QueuedConnection);
        thread_->wait();
        delete worker_;
        worker_ = nullptr;
        delete thread_;
        thread_ = nullptr;
    }
}

bool DatabaseConnection::isClosed() const {
    std::lock_guard lock(mutex_);
    return state_ == State::closed;
}

void DatabaseConnection::setMigrationPlan(MigrationPlan plan) {
    std::lock_guard lock(mutex_);
    plan_ = std::move(plan);
}

MigrationPlan DatabaseConnection::migrationPlan() const {
    std::lock_guard lock(mutex_);
    return plan_;
}

void DatabaseConnection::setOpeningGate(std::function<void()> gate) {
    std::lock_guard lock(mutex_);
    openingGate_ = std::move(gate);
}

MigrationPlan DatabaseConnection::openingPlan() const {
    std::lock_guard lock(mutex_);
    MigrationPlan plan = plan_;
    if (openingGate_) plan.beforeWriting = openingGate_;
    return plan;
}

void DatabaseConnection::setUpdateListener(Db::UpdateListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void DatabaseConnection::announce(const TableUpdateSet& updates) {
    if (!announcing_.load()) return;
    Db::UpdateListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
    }
    if (listener) listener(updates);
}

QString DatabaseConnection::filePath() const {
    std::lock_guard lock(mutex_);
    return path_;
}
