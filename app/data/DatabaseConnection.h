#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "data/Db.h"
#include "data/Migrations.h"

class QThread;
class DatabaseWorker;

// The file name of the shop's database in the Documents folder.
inline const QString appDatabaseFileName = QStringLiteral("morvek.sqlite");

// The one connection to the shop's database file: a dedicated thread that owns the SQLite
// connection and runs every statement sent to it, one request at a time, in order.
//
// It starts on the next turn of the event loop of the thread that made it (see
// openAppDatabase); requests sent before that wait for it. The first request opens the file
// (openAppConnection) and runs the migration plan; a failure there is kept and every later
// request fails with the same error without touching the file, unless it may pass (a lock, a
// read-only or full disk: isPassingOpenFailure), when the next request tries again. After
// close() every request fails with a StateError.
class DatabaseConnection : public QObject {
    Q_OBJECT
  public:
    // A request runs on the worker with the open Db, or (anywhere) with the failure that
    // keeps it from running; exactly one of the two arguments is set.
    using Request = std::function<void(Db*, std::exception_ptr)>;

    ~DatabaseConnection() override;

    // Runs fn(Db&) on the worker; the future carries its result or its exception unchanged.
    template <class F>
    QFuture<std::invoke_result_t<F, Db&>> run(F&& fn);

    void submit(Request request);

    // Ends change announcements, then closes the file and stops the worker. Requests already
    // sent still run first. Never reopened.
    void close();
    bool isClosed() const;

    // The plan the opening runs; takes effect when it is given before the first request.
    void setMigrationPlan(MigrationPlan plan);
    MigrationPlan migrationPlan() const;
    // The plan's beforeWriting at every try to open (a gate that throws holds the opening:
    // an OpeningHeldError passes, so a later request tries again). Empty: none.
    void setOpeningGate(std::function<void()> gate);

    // Receives the widened table updates after each write, on the worker thread.
    void setUpdateListener(Db::UpdateListener listener);

    // The database file, once the connection has started; empty before.
    QString filePath() const;

    // How many requests wait on the worker, sent but not begun (a long job asks it between its
    // steps, to leave the worker to them).
    std::uint64_t requestsWaiting() const { return posted_.load() - begun_.load(); }

  private:
    friend std::shared_ptr<DatabaseConnection> openAppDatabase();
    friend class DatabaseWorker;
    DatabaseConnection();
    void start();
    void post(Request request);
    // The plan with the opening gate in it.
    MigrationPlan openingPlan() const;
    void announce(const TableUpdateSet& updates);

    enum class State { starting, running, failed, closed };

    mutable std::mutex mutex_;
    State state_ = State::starting;
    std::exception_ptr startFailure_;
    std::vector<Request> waiting_;
    MigrationPlan plan_;
    std::function<void()> openingGate_;
    QString path_;
    Db::UpdateListener listener_;
    std::atomic<bool> announcing_{true};
    std::atomic<std::uint64_t> posted_{0};  // requests handed to the worker so far
    std::atomic<std::uint64_t> begun_{0};   // requests the worker began so far
    QThread* thread_ = nullptr;
    DatabaseWorker* worker_ = nullptr;
};

// Makes the connection to Documents/morvek.sqlite. Returns at once; on the next turn of the
// calling thread's event loop it sets SQLite's temporary folder (once per process), finds the
// file and starts the worker. Must be called on a thread with an event loop (the UI thread).
std::shared_ptr<DatabaseConnection> openAppDatabase();

// Whether SQLite's process-wide temporary folder has been dealt with in this process.
bool sqliteTemporaryFolderDone();
// Tests only: forget that it was done, so a test can watch it happen once.
void resetSqliteTemporaryFolderFlagForTesting();

template <class F>
QFuture<std::invoke_result_t<F, Db&>> DatabaseConnection::run(F&& fn) {
    using T = std::invoke_result_t<F, Db&>;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    submit([promise, fn = std::forward<F>(fn)](Db* db, std::exception_ptr failure) mutable {
        if (failure) {
            promise->setException(failure);
        } else {
            try {
                if constexpr (std::is_void_v<T>)
                    fn(*db);
                else
                    promise->addResult(fn(*db));
            } catch (...) {
                promise->setException(std::current_exception());
            }
        }
        promise->finish();
    });
    return future;
}
