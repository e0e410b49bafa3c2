#pragma once

#include <QFuture>
#include <QString>
#include <memory>

#include "data/Sqlite.h"

struct sqlite3_backup;
class DatabaseConnection;

// A copy of a connection's database into a new file by SQLite's online backup, a bounded number
// of pages at a time. Between steps the source connection may be used as usual: what it
// changes is carried into the copy by SQLite itself, and a change through another connection
// starts the copy again, so the finished file is one consistent state of the database. The
// target must not exist yet; the copy is written without a journal and without syncing (it is
// a snapshot that is checked and packed next, not a file kept). Use it on the source's thread.
class OnlineCopy {
  public:
    // Creates the target and begins the copy. Throws SqliteError.
    OnlineCopy(const SqliteConnection& source, const QString& target);
    // The same into a target opened by openTarget (on any thread, beforehand).
    OnlineCopy(const SqliteConnection& source, SqliteConnection target);
    // Creates the target file and opens it as a copy writes it. Throws SqliteError.
    static SqliteConnection openTarget(const QString& target);
    // An unfinished copy is abandoned (the target stays, incomplete; the caller removes it).
    ~OnlineCopy();
    OnlineCopy(const OnlineCopy&) = delete;
    OnlineCopy& operator=(const OnlineCopy&) = delete;

    // Copies up to pages pages (all that are left for a negative count); true when the copy is
    // complete and the target closed. Throws SqliteError; the copy is then abandoned.
    bool step(int pages);
    bool isDone() const { return done_; }

  private:
    void abandon() noexcept;

    sqlite3* source_ = nullptr;
    SqliteConnection target_;
    sqlite3_backup* backup_ = nullptr;
    bool done_ = false;
};

// The whole copy in one step, for a connection that is used for nothing else meanwhile (a side
// connection): it holds a read lock on the source until it is done.
void copyDatabaseInto(const SqliteConnection& source, const QString& target);

// The copy of the live database through its own worker: each request copies a bounded number
// of pages, and ends early as soon as another request waits, so that reads and writes sent
// meanwhile run between the steps and never wait behind the whole file. The target is created
// on the calling thread, so that the worker's first step does not wait for the disk. The future
// finishes once the target is complete (or with the error that stopped it; the target may then be
// left, incomplete, for the caller to remove).
QFuture<void> copyLiveDatabaseInSteps(std::shared_ptr<DatabaseConnection> connection,
                                      const QString& target);

// The pages one request of copyLiveDatabaseInSteps copies at most, and the pages it copies
// between two looks at the queue.
inline constexpr int onlineCopyPagesPerRequest = 1024;
inline constexpr int onlineCopyPagesPerLook = 16;
