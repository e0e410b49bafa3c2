// The backup of a large shop: with PELLOMAR_BENCH_DB naming a generated shop (bench/, see the
// README), a copy of it is backed up and restored in a temporary home, row for row the same.
// Its times and the longest turn the UI thread did not take are printed, not compared (bench/'s
// pellomar_backup_bench times the backup). Skipped without it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdlib>

#include "backup/BackupFiles.h"
#include "backup/CreateBackup.h"
#include "backup/RestoreBackup.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/PhotoFiles.h"
#include "testkit/StallWatch.h"
#include "testkit/TempFolders.h"

namespace {

TEST(BackupSpeed, TheTenYearShopIsBackedUpAndRestoredRowForRow) {
    const char* shop = std::getenv("PELLOMAR_BENCH_DB");
    if (!shop || !*shop) GTEST_SKIP() << "PELLOMAR_BENCH_DB is not set";
    TempFolders folders;
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(shop),
                            folders.documentsFile(QStringLiteral("morvek.sqlite"))));
    const QString photos = customerPhotosDirectory();
    for (int i = 0; i < 300; ++i)
        writeBytes(photos + QStringLiteral("/عميل-%1-صورة.jpg").arg(i),
                   QByteArray(150'000, char(i)));
    const auto rows = BackupHome::dumpFile(folders.documentsFile(QStringLiteral("morvek.sqlite")));

    BackupFile made;
    qint64 backupMs = 0;
    qint64 stall = 0;
    {
        StallWatch watch;
        QElapsedTimer timer;
        timer.start();
        QStringList stages;
        made = awaitTask(
            createBackup(
                {},
                [&](const BackupProgress& p) {
                    if (p.stage == BackupProgress::Stage::packing && p.done > 0) return;
                    stages << QStringLiteral("%1 at %2 ms").arg(int(p.stage)).arg(timer.elapsed());
                }),
            60000);
        std::printf("stages: %s\n", qPrintable(stages.join(QStringLiteral(", "))));
        backupMs = timer.elapsed();
        stall = watch.longestMs();
    }
    std::printf("backup of the shop: %lld ms, %lld bytes, longest UI stall %lld ms\n",
                static_cast<long long>(backupMs), static_cast<long long>(made.sizeBytes),
                static_cast<long long>(stall));

    // Restored over a home whose data is another: row for row the same.
    writeBytes(photos + QStringLiteral("/غريب.jpg"), "x");
    QElapsedTimer timer;
    timer.start();
    awaitTask(restoreBackup(made), 120000);
    std::printf("restore of the shop: %lld ms\n", static_cast<long long>(timer.elapsed()));
    EXPECT_EQ(BackupHome::dumpFile(folders.documentsFile(QStringLiteral("morvek.sqlite"))), rows);
    EXPECT_EQ(BackupHome::filesIn(photos).size(), 300u);
}

}  // namespace
