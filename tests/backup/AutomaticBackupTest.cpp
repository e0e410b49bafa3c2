#include "backup/AutomaticBackups.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "backup/AutoBackup.h"
#include "backup/BackupFiles.h"
#include "backup/BackupProviders.h"
#include "backup/CreateBackup.h"
#include "backup/DriveBackups.h"
#include "backup/DriveSettings.h"
#include "backup/DriveUploads.h"
#include "backup/GoogleSignIn.h"
#include "data/DateTimeValues.h"
#include "home/DataChanged.h"
#include "home/HomeProviders.h"
#include "home/HomeTexts.h"
#include "platform/Platform.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/Fakes.h"
#include "testkit/PhotoFiles.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Wait.h"

namespace {

class AutomaticBackupTest : public ScopeFixture {
  protected:
    void SetUp() override {
        Platform::setClock(clock);
        installAutomaticBackup(*scope);
    }
    void TearDown() override {
        clearBackupSnapshotHook();
        ScopeFixture::TearDown();
    }
    void setAutoBackup(const QString& value) {
        run([value](Db& db) { writeSetting(db, QStringLiteral("auto_backup"), value); });
        settingsProvider(*scope).refresh();
        read(settingsProvider(*scope));
    }
    std::size_t backups() { return listBackups().size(); }
    QStringList kinds() {
        QStringList out;
        for (const BackupFile& b : listBackups())
            out << QFileInfo(b.file).fileName().section('_', 0, 0);
        return out;
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)));
};

TEST_F(AutomaticBackupTest, EveryWriteMakesOneWithTheHookOnAndNoneWhenOff) {
    setAutoBackup(QStringLiteral("weekly"));
    makeDataChangedCallback (*scope)();
    ASSERT_TRUE(waitUntil([&] { return backups() == 1; }, 30000));
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("تلقائية")});
    EXPECT_TRUE(hasBackupSnapshotHook());

    // Writes in quick succession: the folder still ends with the newest one alone. Whether a
    // second run follows the first depends on whether a write came after the first one's
    // snapshot began; a second one in the same second takes the name with "-2".
    clock->advanceSeconds(5);
    for (int i = 0; i < 4; ++i) makeDataChangedCallback (*scope)();
    const QStringList sameSecond{QStringLiteral("تلقائية_2026-12-16_09-05-08.zip"),
                                 QStringLiteral("تلقائية_2026-12-16_09-05-08-2.zip")};
    QString newest;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto all = listBackups();
            if (all.size() != 1) return false;
            newest = QFileInfo(all.front().file).fileName();
            return sameSecond.contains(newest);
        },
        30000));
    waitUntil([] { return !automaticBackupRunning(); }, 30000);
    newest = QFileInfo(listBackups().front().file).fileName();
    EXPECT_TRUE(sameSecond.contains(newest)) << newest.toStdString();
    EXPECT_EQ(listBackups().size(), 1u);

    setAutoBackup(QStringLiteral("off"));
    clock->advanceSeconds(5);
    makeDataChangedCallback (*scope)();
    spinEventLoop(300);
    EXPECT_EQ(QFileInfo(listBackups().front().file).fileName(), newest);
}

TEST_F(AutomaticBackupTest, AFailedDriveUploadKeepsTheBackupAndLeavesTheLastUploadAlone) {
    // Linked in the settings, but no account is stored here: the upload fails.
    run([](Db& db) {
        writeSetting(db, QStringLiteral("drive_email"), QStringLiteral("shop@example.com"));
        writeSetting(db, QStringLiteral("drive_interval"), QStringLiteral("everyChange"));
    });
    setAutoBackup(QStringLiteral("daily"));
    makeDataChangedCallback (*scope)();
    ASSERT_TRUE(waitUntil([&] { return backups() == 1; }, 30000));
    ASSERT_TRUE(
        waitUntil([] { return !automaticBackupRunning() && !automaticUploadRunning(); }, 30000));
    const SettingsMap stored = run([](Db& db) { return loadSettingsMap(db); });
    EXPECT_TRUE(stored.value(QStringLiteral("drive_last_upload")).isEmpty());
    EXPECT_TRUE(stored.value(QStringLiteral("drive_recency_notice")).isEmpty());
}

// Against the fake Google, with an account linked on this computer.
TEST_F(AutomaticBackupTest, DueUploadsGoToDriveAndTheIntervalHolds) {
    FakeGoogle google;
    ASSERT_TRUE(google.start());
    auto browser = std::make_shared<FakeGoogleBrowser>(google);
    auto keyring = std::make_shared<FakeTokenProtection>();
    Platform::setUrlOpener(browser);
    Platform::setTokenProtection(keyring);
    const LinkedAccount account = awaitTask(linkGoogleAccount(), 20000);
    const auto uploadsOnDrive = [&] {
        int n = 0;
        for (const FakeGoogle::File& f : google.files())
            if (f.name && f.name->rfind("تلقائية_", 0) == 0) ++n;
        return n;
    };
    const auto settle = [&] {
        return waitUntil([] { return !automaticBackupRunning() && !automaticUploadRunning(); },
                         30000);
    };
    run([&](Db& db) {
        writeSetting(db, QStringLiteral("drive_email"), account.email);
        writeSetting(db, QStringLiteral("drive_interval"), QStringLiteral("daily"));
    });
    setAutoBackup(QStringLiteral("daily"));
    makeDataChangedCallback (*scope)();
    ASSERT_TRUE(waitUntil([&] { return uploadsOnDrive() == 1; }, 30000));
    ASSERT_TRUE(settle());
    const QString first =
        run([](Db& db) { return loadSettingsMap(db).value(QStringLiteral("drive_last_upload")); });
    EXPECT_EQ(tryParseDateTime(first), clock->now());

    // An hour later a write makes a backup, but the daily upload is not due: the last upload's
    // time is read from the database, not from the settings the callback read before.
    clock->advanceSeconds(3600);
    makeDataChangedCallback (*scope)();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitUntil(
        [&] {
            return listBackups().size() == 1 &&
                   QFileInfo(listBackups().front().file).fileName().contains("10-05-03");
        },
        30000));
    EXPECT_EQ(uploadsOnDrive(), 1);

    // A day later it is due again; the conflict guard keeps one copy.
    clock->advanceSeconds(86400);
    makeDataChangedCallback (*scope)();
    ASSERT_TRUE(waitUntil(
        [&] {
            return run([](Db& db) {
                       return loadSettingsMap(db).value(QStringLiteral("drive_last_upload"));
                   }) != first;
        },
        30000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(uploadsOnDrive(), 1);
    EXPECT_TRUE(run([](Db& db) {
                    return loadSettingsMap(db).value(QStringLiteral("drive_recency_notice"));
                }).isEmpty());
    Platform::setUrlOpener(std::make_shared<SystemUrlOpener>());
    Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
    resetGoogleServices();
}

TEST_F(AutomaticBackupTest, AnAutomaticUploadsTimeAndNoticeReachTheScreensAtOnce) {
    FakeGoogle google;
    ASSERT_TRUE(google.start());
    auto keyring = std::make_shared<FakeTokenProtection>();
    Platform::setUrlOpener(std::make_shared<FakeGoogleBrowser>(google));
    Platform::setTokenProtection(keyring);
    const LinkedAccount account = awaitTask(linkGoogleAccount(), 20000);
    // A copy of another computer on Drive holding newer work than this one.
    google.addToBackupFolder("ملاحظة.txt", "x", "2026-12-15T08:00:00.000Z");
    FakeGoogle::File newer;
    newer.name = "نسخة_2026-12-16_08-00-00.zip";
    newer.parents = {google.fileNamed(driveFolderName().toStdString())->id};
    newer.content = "newer";
    newer.appProperties = std::map<std::string, std::string>{{"zrDataStamp", "999999"}};
    google.addFile(newer);
    run([&](Db& db) {
        writeSetting(db, QStringLiteral("drive_email"), account.email);
        writeSetting(db, QStringLiteral("drive_interval"), QStringLiteral("everyChange"));
    });
    setAutoBackup(QStringLiteral("daily"));
    EXPECT_TRUE(read(recencyNoticeProvider(*scope)).isEmpty());
    makeDataChangedCallback (*scope)();
    ASSERT_TRUE(
        waitUntil([] { return !automaticBackupRunning() && !automaticUploadRunning(); }, 30000));
    // No other change comes: what the Drive section reads shows the upload all the same.
    EXPECT_TRUE(waitUntil([&] {
        const QString* notice = recencyNoticeProvider(*scope).currentValue();
        return notice && *notice == newerCopyNotice();
    }));
    EXPECT_TRUE(waitUntil([&] {
        const AppSettings* settings = settingsProvider(*scope).currentValue();
        return settings && !settings->driveLastUpload.isEmpty();
    }));
    Platform::setUrlOpener(std::make_shared<SystemUrlOpener>());
    Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
    resetGoogleServices();
}

TEST_F(AutomaticBackupTest, TheOpeningBackupRunsOnceAndTheHomeThenShowsNoWarning) {
    setAutoBackup(QStringLiteral("daily"));
    const auto made = read(autoBackupOnOpenProvider(*scope));
    ASSERT_TRUE(made.has_value());
    {
        // The file's own time is the clock's, as on a machine whose clock is the real one.
        QFile f(made->file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(clock->now(), QFileDevice::FileModificationTime);
    }
    EXPECT_TRUE(QFileInfo(made->file).fileName().startsWith(QStringLiteral("تلقائية_")));
    const BackupAge age = read(daysWithoutBackupProvider(*scope));
    EXPECT_EQ(age, (BackupAge{true, 0}));
    EXPECT_EQ(noBackupBannerText(age), std::nullopt);

    // A settings reload does not make it run again, even once the interval has passed.
    int changes = 0;
    QObject::connect(&autoBackupOnOpenProvider(*scope), &ProviderBase::changed, [&] { ++changes; });
    clock->advanceSeconds(2 * 86'400);
    bumpDataRevision(*scope);
    read(settingsProvider(*scope));
    spinEventLoop(200);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(backups(), 1u);
    // Two days on, the home counts two days without a backup.
    EXPECT_EQ(read(daysWithoutBackupProvider(*scope)), (BackupAge{true, 2}));
}

TEST_F(AutomaticBackupTest, TheOpeningBackupWaitsForItsIntervalAndCountsSafetyCopies) {
    setAutoBackup(QStringLiteral("daily"));
    // A safety copy made an hour ago is young enough for the opening trigger, but the home's
    // count of days ignores it.
    const QString safety =
        backupFolder() + QStringLiteral("/قبل_الاستعادة_2026-12-16_08-05-03.zip");
    writeBytes(safety, "x");
    {
        QFile f(safety);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(clock->now().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(read(autoBackupOnOpenProvider(*scope)), std::nullopt);
    const BackupAge age = read(daysWithoutBackupProvider(*scope));
    EXPECT_EQ(age, (BackupAge{true, std::nullopt}));
    EXPECT_TRUE(noBackupBannerText(age).has_value());
}

TEST_F(AutomaticBackupTest, OffMakesNoBackupAtOpening) {
    setAutoBackup(QStringLiteral("off"));
    EXPECT_EQ(read(autoBackupOnOpenProvider(*scope)), std::nullopt);
    EXPECT_EQ(backups(), 0u);
}

TEST_F(AutomaticBackupTest, AfterARestoreBeganNothingRunsAnyMore) {
    setAutoBackup(QStringLiteral("daily"));
    auto callback = makeDataChangedCallback(*scope);
    closeDatabaseForRestore(*scope);
    EXPECT_TRUE(restoreInProgressProvider(*scope).get());
    EXPECT_FALSE(hasBackupSnapshotHook());
    callback();
    spinEventLoop(300);
    EXPECT_EQ(backups(), 0u);
}

}  // namespace
