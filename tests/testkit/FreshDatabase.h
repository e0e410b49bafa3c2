#pragma once

#include <memory>

#include "data/AppDatabase.h"
#include "testkit/AwaitFuture.h"
#include "testkit/TempFolders.h"
#include "testkit/WorkerCalls.h"

// Test fixture: temporary known folders and the program's database object on
// Documents/morvek.sqlite, opened (schema at the current version) before the test starts.
class FreshDatabase {
  public:
    FreshDatabase();
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    AppDatabase& database() { return *database_; }
    TempFolders& folders() { return folders_; }
    QString filePath() const;

    // Runs fn(Db&) on the database worker and waits for its answer.
    template <class F>
    auto run(F&& fn) {
        return runOn(*database_, std::forward<F>(fn));
    }

  private:
    TempFolders folders_;
    std::unique_ptr<AppDatabase> database_;
};
