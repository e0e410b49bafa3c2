// The shop's file shared with other connections: the program's own connection waits for the
// locks another one holds (a backup copying the file after every write, another program) and
// makes every commit durable.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <thread>

#include "data/AppConnection.h"
#include "security/SettingsStore.h"
#include "testkit/FreshDatabase.h"
#include "testkit/SqlHelpers.h"

namespace {

class SharedFileTest : public ::testing::Test {
  protected:
    FreshDatabase fresh;
    QString storedName() {
        return std::get<QString>(fresh.run([](Db& db) {
            return scalar(db, QStringLiteral("SELECT value FROM app_settings WHERE key = ?"),
                          {QStringLiteral("business_name")});
        }));
    }
};

TEST_F(SharedFileTest, TheProgramsConnectionWaitsForLocksAndSyncsItsCommits) {
    EXPECT_EQ(
        fresh.run([](Db& db) { return intScalar(db, QStringLiteral("PRAGMA busy_timeout")); }),
        appBusyTimeoutMs);
    // 3 is EXTRA: the journal's removal is synced too, so a power cut keeps the last commit.
    EXPECT_EQ(fresh.run([](Db& db) { return intScalar(db, QStringLiteral("PRAGMA synchronous")); }),
              3);
}

TEST_F(SharedFileTest, ASaveWaitsForAReaderThatHoldsTheFileAndThenSucceeds) {
    Db reader = Db::open(fresh.filePath());
    reader.execute(QStringLiteral("BEGIN"));
    reader.query(QStringLiteral("SELECT count(*) FROM app_settings"));  // holds the file now
    bool letGo = false;
    QTimer::singleShot(1000, [&reader, &letGo] {
        reader.execute(QStringLiteral("COMMIT"));
        letGo = true;
    });
    awaitFuture(
        writeSetting(fresh.database(), QStringLiteral("business_name"), QStringLiteral("محل")));
    // Saved only once the reader let go, not failed at once nor written past its lock.
    EXPECT_TRUE(letGo);
    EXPECT_EQ(storedName(), QStringLiteral("محل"));
}

TEST_F(SharedFileTest, SavesInARowAllSucceedWhileAnotherConnectionKeepsCopyingTheFile) {
    // Another program copying the file while the shop works, many times a second.
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    const QString source = fresh.filePath();
    const QString copy = fresh.folders().temporary() + QStringLiteral("/copy.sqlite");
    std::thread copier([&] {
        Db db = Db::open(source);
        db.connection().setBusyTimeout(appBusyTimeoutMs);
        while (!stop.load()) {
            QFile::remove(copy);
            try {
                db.execute(QStringLiteral("VACUUM INTO ?"), {copy});
                ++copies;
            } catch (const std::exception&) {
                // The copy is the other side's business; only the saves are checked here.
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // At least 200 saves, and on until the copier has copied the file 20 times in between.
    int saves = 0;
    int failed = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while ((saves < 200 || copies.load() < 20) && elapsed.elapsed() < 60000) {
        try {
            awaitFuture(writeSetting(fresh.database(), QStringLiteral("business_name"),
                                     QStringLiteral("محل %1").arg(saves)));
        } catch (const std::exception&) {
            ++failed;
        }
        ++saves;
    }
    stop.store(true);
    copier.join();
    EXPECT_EQ(failed, 0) << "of " << saves;
    EXPECT_GE(copies.load(), 20);
    EXPECT_EQ(storedName(), QStringLiteral("محل %1").arg(saves - 1));
}

}  // namespace
