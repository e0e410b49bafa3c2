/*
 * Runs real backups, restores, prunings and sweeps on temporary homes and then judges them by what
 * is on disk: zip entries, file names, database rows and photo bytes. The fixture replaces the
 * process-wide clock with a fake one that stands still until a test advances it, so names and ages
 * can be checked exactly. The damaged-file state and the snapshot hook also belong to the whole
 * process, so the fixture clears them between tests. Most tests build a home, await a backup and
 * open the resulting zip. The pruning and sweep tests instead lay out one-byte files with chosen
 * names and times and check which remain.
 */
#include "backup/CreateBackup.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "backup/AutoBackup.h"
#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/BackupProviders.h"
#include "backup/DamagedFile.h"
#include "backup/RestoreBackup.h"
#include "platform/Platform.h"
#include "shell/ui/AppMain.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/Fakes.h"
#include "testkit/PhotoFiles.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"
#include "testkit/Wait.h"

namespace {

// Sets the modification time through an open file, since QFile::setFileTime works only on one.
// ReadWrite leaves the content as it is. A failed ASSERT returns from this helper alone, so the
// calling test is marked failed but runs on.
void setFileTime(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << qPrintable(path);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Overwrites every page but the first with noise, as a failing disk might.
void damageFile(const QString& path) {
    // A home's database must be closed before this is called, so that no open connection answers
    // from its cache or writes over the noise.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // Asks for more than two pages of 4096 bytes, so that there is at least one whole page after
    // the first to damage.
    ASSERT_GT(size, 8192);
    // The first page holds SQLite's header and stays intact, so the file still looks like a
    // database and the damage has to be found by reading further.
    f.seek(4096);
    QByteArray noise(static_cast<qsizetype>(size - 4096), '\0');
    // The noise is the same in each run: byte 0 is 7, byte 1 is 138, byte 2 is 269 % 251 = 18. It
    // fills exactly size - 4096 bytes, so the file keeps its length.
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) % 251);
    f.write(noise);
}

// Shared ground for the backup tests: a fake clock and clean process-wide state before and after
// each one.
class CreateBackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDamagedFileState();
        Platform::setClock(clock);
    }
    // The hook goes first, so that no later test takes a snapshot through a database whose home
    // has ended. The system clock comes back for tests outside this fixture.
    void TearDown() override {
        clearBackupSnapshotHook();
        resetDamagedFileState();
        Platform::setClock(std::make_shared<SystemClock>());
    }
    // The start time shows up in the expected names: a backup made before the clock is advanced is
    // stamped 2026-12-16_09-05-03, and one made 60 seconds later 2026-12-16_09-06-03.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)));
};

// The whole round trip. The first home is backed up and its rows, photos and zip bytes are carried
// out of the inner block; once that home is gone, the zip is restored over a second home with
// another shop's data, which must end up equal to the first.
TEST_F(CreateBackupTest, ZipHoldsTheDatabaseFirstThenThePhotosStoredAndRestoresOnAFreshHome) {
    std::map<QString, QStringList> rows;
    std::map<QString, QByteArray> photos;
    QByteArray zipBytes;
    QString zipName;
    {
        BackupHome home;
        // A photo in a sub-folder is not part of the backup.
        writeBytes(home.photosFolder() + QStringLiteral("/قديم/x.jpg"), "old");
        // The odd second counts: a zip's DOS time field moves in steps of two seconds, so 09:05:03
        // cannot come back from that field alone.
        const QDateTime photoTime(QDate(2025, 3, 7), QTime(9, 5, 3));
        setFileTime(home.photosFolder() + QStringLiteral("/عميل-1-صورة.jpg"), photoTime);
        const BackupFile b = awaitTask(createBackup());
        zipName = QFileInfo(b.file).fileName();
        EXPECT_EQ(zipName, QStringLiteral("نسخة_2026-12-16_09-05-03.zip"));
        EXPECT_EQ(b.modifiedAt, clock->now());
        EXPECT_EQ(b.sizeBytes, QFileInfo(b.file).size());
        // Nothing but the zip is left in the folder.
        EXPECT_EQ(folderEntries(home.backupFolderPath()), QStringList{zipName});

        const auto entries = listTestZip(b.file);
        // The database and three photos. The photo in the sub-folder would make a fifth entry.
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[0].name, QStringLiteral("morvek.sqlite"));
        EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
        // The photos are gathered in a set because their order in the zip does not matter; only
        // the database has a fixed place, the first.
        QSet<QString> photoNames;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            EXPECT_TRUE(entries[i].name.startsWith(QStringLiteral("صور/")))
                << qPrintable(entries[i].name);
            EXPECT_EQ(entries[i].method, ZIP_CM_STORE);
            photoNames.insert(entries[i].name);
            if (entries[i].name == QStringLiteral("صور/عميل-1-صورة.jpg")) {
                EXPECT_EQ(entries[i].mtime, photoTime.toSecsSinceEpoch());
            }
        }
        EXPECT_EQ(photoNames, (QSet<QString>{QStringLiteral("صور/عميل-1-صورة.jpg"),
                                             QStringLiteral("صور/عميل-2-صورة.jpg"),
                                             QStringLiteral("صور/عميل-3-صورة.jpg")}));
        // An ordinary zip tool reads it whole.
        QProcess unzip;
        // The -t option makes unzip read each entry and compare its checksum without writing
        // anything, so exit code 0 means the stored data matches. The tool has to be on the PATH;
        // otherwise the wait below fails.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), b.file});
        ASSERT_TRUE(unzip.waitForFinished(30000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

        // Closed before the dump, so that the file is read with none of this home's connections
        // open on it.
        home.closeDatabase();
        rows = BackupHome::dumpFile(home.databasePath());
        photos = BackupHome::filesIn(home.photosFolder());
        QFile f(b.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        zipBytes = f.readAll();
    }
    // A home with other data than the first, so that the equal rows below can only have come
    // through the restore.
    BackupHome fresh(QStringLiteral("محل تاني"), 1);
    writeBytes(fresh.photosFolder() + QStringLiteral("/قديم/y.jpg"), "kept");
    const QString copy = fresh.backupFolderPath() + QLatin1Char('/') + zipName;
    QDir().mkpath(fresh.backupFolderPath());
    writeBytes(copy, zipBytes);
    // The restore puts another file in place of the live database, so the home lets go of it
    // first.
    fresh.closeDatabase();
    awaitTask(restoreBackup(BackupFile{copy, clock->now(), zipBytes.size()}), 30000);

    EXPECT_EQ(BackupHome::dumpFile(fresh.databasePath()), rows);
    // Holds only because filesIn leaves sub-folders out: the first home had قديم/x.jpg, which was
    // not packed, and this one has قديم/y.jpg, which the restore must not touch.
    EXPECT_EQ(BackupHome::filesIn(fresh.photosFolder()), photos);
    EXPECT_TRUE(QFileInfo::exists(fresh.photosFolder() + QStringLiteral("/قديم/y.jpg")));
    // Of the recognised files only the safety copy is left.
    const auto left = listBackups();
    // The zip restored from has a recognised name too, so it is expected to be gone along with any
    // other older backup.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isSafetyCopy(left.front()));
    // No staged file, marker or old photos are left beside the live ones.
    for (const QString& name : folderEntries(fresh.folders().documents()))
        EXPECT_FALSE(name.contains(QStringLiteral("استعادة")) ||
                     name.contains(QStringLiteral("قديمة")))
            << qPrintable(name);
}

// A photo the customer file is still copying in under its temporary name is renamed or removed
// while the zip is written (the backup then fails to read it), and is no photo of the shop yet:
// it is left out, and the photos stored are all there.
TEST_F(CreateBackupTest, APhotoStillBeingCopiedInIsNotPacked) {
    BackupHome home;
    writeBytes(home.photosFolder() + QStringLiteral("/.جديدة-0123456789abcdef.tmp"), "half");
    const BackupFile b = awaitTask(createBackup());
    QSet<QString> names;
    // A set ignores order but not extra names, so the half-copied file would show up as a fifth
    // name.
    for (const auto& entry : listTestZip(b.file)) names.insert(entry.name);
    EXPECT_EQ(names,
              (QSet<QString>{QStringLiteral("morvek.sqlite"), QStringLiteral("صور/عميل-1-صورة.jpg"),
                             QStringLiteral("صور/عميل-2-صورة.jpg"),
                             QStringLiteral("صور/عميل-3-صورة.jpg")}));
}

// A file that goes while the folder is listed (a photo renamed into place, a temporary
// removed) is simply not in the list: the listing of the photos to pack never fails for it.
TEST_F(CreateBackupTest, AFileGoneWhileTheFolderIsListedIsLeftOut) {
    // One thread renames a file back and forth as fast as it can while this one lists the folder
    // 20,000 times. The file kept.jpg is never touched, so each listing must hold it; whether
    // a.jpg or b.jpg is seen does not matter.
    TempFolders folders;
    const QString folder = folders.documents() + QStringLiteral("/listed");
    writeBytes(folder + QStringLiteral("/kept.jpg"), "kept");
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        // The names are encoded once, before the loop, since std::rename takes the system's byte
        // form and the loop should do nothing but rename.
        const QByteArray a = QFile::encodeName(folder + QStringLiteral("/a.jpg"));
        const QByteArray b = QFile::encodeName(folder + QStringLiteral("/b.jpg"));
        writeBytes(folder + QStringLiteral("/a.jpg"), "moving");
        while (!stop) {
            std::rename(a.constData(), b.constData());
            std::rename(b.constData(), a.constData());
        }
    });
    // Failures are counted, not asserted inside the loop: an ASSERT would return while the thread
    // is still joinable, and destroying it then ends the whole process through std::terminate.
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        try {
            const QStringList listed = plainFilesIn(folder);
            if (!listed.contains(folder + QStringLiteral("/kept.jpg"))) ++failures;
        } catch (const std::exception&) {
            ++failures;
        }
    }
    stop = true;
    mover.join();
    EXPECT_EQ(failures, 0);
}

// TempFolders alone makes no database, so the backup must stop with its own sentence.
TEST_F(CreateBackupTest, WithoutADatabaseFileNothingIsWritten) {
    TempFolders folders;
    try {
        awaitTask(createBackup());
        FAIL() << "no error";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), noDatabaseFileSentence());
    }
    // Not even the backup folder may appear: the missing database has to be noticed before the
    // folder is made.
    EXPECT_FALSE(QFileInfo::exists(folders.documentsFile(QStringLiteral("بيلومار-نسخ-احتياطية"))));
}

TEST_F(CreateBackupTest, AFailedCheckLeavesNoZipNoLeftoverAndEveryOlderBackup) {
    BackupHome home;
    const BackupFile older = awaitTask(createBackup());
    // Moves the second backup to 09:06:03, so that its name could not be confused with the older
    // zip's.
    clock->advanceSeconds(60);
    home.closeDatabase();
    damageFile(home.databasePath());
    // Taken after the damage, so that any difference later is the failed backup's own doing.
    const auto before = home.documentsTree();
    try {
        awaitTask(createBackup());
        FAIL() << "no error";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), snapshotDamagedSentence());
    }
    EXPECT_EQ(home.documentsTree(), before);
    // Pruning must wait until the new zip has passed its check; done earlier, it could remove the
    // only sound backup and leave nothing in its place.
    EXPECT_EQ(folderEntries(home.backupFolderPath()),
              QStringList{QFileInfo(older.file).fileName()});
}

// The clock does not move, so all three backups are stamped 09:05:03. The first two are begun
// before either is awaited, so the second must avoid a name whose zip may not be finished; the
// third meets finished ones. Pruning is off because it would remove the earlier zips that are
// counted at the end.
TEST_F(CreateBackupTest, BackupsBegunInTheSameSecondGetTheirOwnNames) {
    BackupHome home;
    auto first = createBackup(BackupOptions{.prune = false});
    auto second = createBackup(BackupOptions{.prune = false});
    const BackupFile a = awaitTask(std::move(first));
    const BackupFile b = awaitTask(std::move(second));
    const BackupFile c = awaitTask(createBackup(BackupOptions{.prune = false}));
    EXPECT_EQ(QSet<QString>({a.file, b.file, c.file}).size(), 3);
    EXPECT_EQ(QFileInfo(a.file).fileName(), QStringLiteral("نسخة_2026-12-16_09-05-03.zip"));
    EXPECT_EQ(listBackups().size(), 3u);
}

// Takes one backup through the open database's hook and one from the file with no hook set, then
// compares the rows of both with the live file. Nothing is written in between, so all the dumps
// must agree.
TEST_F(CreateBackupTest, ThroughTheHookAndAfterTheDatabaseClosedBothGiveSoundBackups) {
    BackupHome home;
    setBackupSnapshotHook(home.database());
    EXPECT_TRUE(hasBackupSnapshotHook());
    const BackupFile hooked = awaitTask(createBackup());
    home.closeDatabase();
    // Closing the database takes its hook away, so the next backup has to read the file by another
    // path.
    EXPECT_FALSE(hasBackupSnapshotHook());
    clock->advanceSeconds(1);
    // Without pruning, because the first zip is still read below.
    const BackupFile side = awaitTask(createBackup(BackupOptions{.prune = false}));
    const QString viaHook = home.folders().temporary() + QStringLiteral("/hook.sqlite");
    writeBytes(viaHook, readTestZipEntry(hooked.file, QStringLiteral("morvek.sqlite")));
    EXPECT_EQ(BackupHome::dumpFile(viaHook), BackupHome::dumpFile(home.databasePath()));
    const QString extracted = home.folders().temporary() + QStringLiteral("/x.sqlite");
    writeBytes(extracted, readTestZipEntry(side.file, QStringLiteral("morvek.sqlite")));
    EXPECT_EQ(BackupHome::dumpFile(extracted), BackupHome::dumpFile(home.databasePath()));
}

// Shows that the copy gives way to other work. If it kept the worker until its end, the write
// queued behind it would run afterwards and the backup would hold one audit entry fewer than the
// write counted.
TEST_F(CreateBackupTest, AWriteSentWhileTheAutomaticBackupCopiesRunsBeforeTheCopyEnds) {
    BackupHome home;
    // Enough pages that the copy takes many steps.
    awaitFuture(home.database().run([](Db& db) {
        db.transaction([&] {
            // Each text is 2000 letters of two bytes, so the rows add 300 x 4000 = 1,200,000
            // bytes, about 293 pages of 4096. One transaction commits them all together.
            for (int i = 0; i < 300; ++i)
                db.execute(QStringLiteral("INSERT INTO audit_log (action, details) VALUES (?, ?)"),
                           {SqlValue(QStringLiteral("ملء")), SqlValue(QString(2000, u'ن'))});
        });
    }));
    // The worker is held until the backup's copy and then a write wait behind each other.
    std::promise<void> gate;
    // The gate is declared after the home, so it is destroyed first if the ASSERT below returns
    // early. A promise destroyed unset still ends the wait, and the worker is not left blocked
    // while the home is taken down.
    auto held = home.database().run([opened = gate.get_future().share()](Db&) { opened.wait(); });
    // Must be sent before the write: the queue is then the held job, the copy, the write. The
    // running flag is expected at once, while the worker is still held.
    auto backup = runAutomaticBackup(home.database());
    ASSERT_TRUE(automaticBackupRunning());
    auto write = home.database().run([](Db& db) {
        db.execute(QStringLiteral("INSERT INTO audit_log (action) VALUES (?)"),
                   {SqlValue(QStringLiteral("بعد بداية النسخة"))});
        // Counts its own row as well, so the copy can equal this number only if it includes this
        // write.
        return intScalar(db, QStringLiteral("SELECT count(*) FROM audit_log"));
    });
    gate.set_value();
    awaitFuture(held);
    const std::int64_t entries = awaitFuture(write, 30000);
    awaitTask(std::move(backup), 60000);
    EXPECT_FALSE(automaticBackupRunning());

    // The write ran while the copy was under way, so the backup already holds it.
    const auto made = listBackups();
    ASSERT_EQ(made.size(), 1u);
    const QString extracted = home.folders().temporary() + QStringLiteral("/x.sqlite");
    writeBytes(extracted, readTestZipEntry(made.front().file, QStringLiteral("morvek.sqlite")));
    EXPECT_EQ(BackupHome::dumpFile(extracted), BackupHome::dumpFile(home.databasePath()));
    Db copy = Db::open(extracted);
    EXPECT_EQ(intScalar(copy, QStringLiteral("SELECT count(*) FROM audit_log")), entries);
    EXPECT_TRUE(BackupHome::filesIn(home.backupFolderPath()).size() == 1u);
}

TEST_F(CreateBackupTest, ABackupOfADamagedFileSaysSoAndNeverDisplacesASoundOne) {
    BackupHome home;
    const BackupFile sound = awaitTask(createBackup());
    // Only the recorded state says the file is damaged. The file itself is whole, so the backup
    // passes its check and the state shows in its name and in the pruning.
    recordLiveFileDamaged(std::nullopt);
    clock->advanceSeconds(60);
    const BackupFile fromDamaged =
        awaitTask(createBackup(BackupOptions{.kind = backupkind::automatic}));
    EXPECT_EQ(QFileInfo(fromDamaged.file).fileName(),
              QStringLiteral("تلقائية_2026-12-16_09-06-03_من-ملف-تالف.zip"));
    EXPECT_TRUE(isDamagedSourceBackup(fromDamaged));
    clock->advanceSeconds(60);
    // Made at 09:07:03. Its pruning keeps the zip just made and the newest sound one, from
    // 09:05:03, while the damaged-source zip of 09:06:03 goes although it is newer than the sound
    // one.
    const BackupFile again = awaitTask(createBackup(BackupOptions{.kind = backupkind::automatic}));
    QStringList names;
    for (const BackupFile& b : listBackups()) names << QFileInfo(b.file).fileName();
    // Both lists are sorted, so the order in which listBackups returns them plays no part.
    names.sort();
    QStringList expected{QFileInfo(sound.file).fileName(), QFileInfo(again.file).fileName()};
    expected.sort();
    EXPECT_EQ(names, expected);
}

// One file of a pruning or sweep table: its UTF-8 name in the backup folder, how long before "now"
// it was last written, and whether it must still be there afterwards.
struct PruneCase {
    const char* name;
    qint64 ageSeconds;
    bool kept;
};

// Safety copies are kept by age: at 6 days (518,400 s) one stays, at exactly 7 days (604,800 s) it
// goes. Being young saves no other recognised file: the handover zip is 10 seconds old and still
// goes. The ending is matched in either case, as old.SQLITE shows, and names that are not
// recognised stay whatever their age.
TEST_F(CreateBackupTest, PruningKeepsTheNewZipTheNewestSoundOneAndYoungSafetyCopies) {
    TempFolders folders;
    const QString folder = backupFolder();
    const QDateTime now = clock->now();
    const PruneCase cases[] = {
        {"نسخة_2026-12-16_09-05-03.zip", 0, true},  // the zip just made
        {"تلقائية_2026-12-15_09-05-03.zip", 86'400, false},
        {"قبل_الاستعادة_2026-12-10_09-05-03.zip", 6 * 86'400, true},
        {"قبل_الاستعادة_2026-12-09_09-05-03.zip", 7 * 86'400, false},
        {"قبل_الاستعادة_2026-12-01_09-05-03.zip", 15 * 86'400, false},
        {"تسليم_x.zip", 10, false},
        {"من_درايف_نسخة_1.zip", 20, false},
        {"شغل-بيلومار.zip", 30, false},
        {"old.SQLITE", 40, false},
        {"backup.zip", 50, true},                       // not recognised
        {"مستورد_1700000000000-backup.zip", 60, true},  // not recognised
        {"نسخة_1.zip.part", 70, true},
        {".لقطة-1-abcdef.tmp", 80, true},
    };
    for (const PruneCase& c : cases) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        writeBytes(path, "x");
        // Ages count back from the fake clock here; the sweep tests below count from the real
        // time.
        setFileTime(path, now.addSecs(-c.ageSeconds));
    }
    // A folder under a recognised name must survive, since pruning is for plain files only.
    QDir().mkpath(folder + QStringLiteral("/نسخة_مجلد.zip"));
    pruneBackups(folder + QStringLiteral("/نسخة_2026-12-16_09-05-03.zip"));
    for (const PruneCase& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + QString::fromUtf8(c.name)), c.kept)
            << c.name;
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/نسخة_مجلد.zip")).isDir());
}

// The limit lies between 59 minutes (3540 s, kept) and 61 minutes (3660 s, removed). Both the name
// and the age must fit: .PART in capitals stays after five hours, and so does notes.tmp, whose
// ending alone does not make it a snapshot or a preview.
TEST_F(CreateBackupTest, TheSweepRemovesPartsAndSnapshotsOlderThanAnHour) {
    TempFolders folders;
    const QString folder = backupFolder();
    const QDateTime now = QDateTime::currentDateTime();
    const PruneCase cases[] = {
        {"نسخة_2026-12-16_09-05-03.zip.a1b2c3.part", 61 * 60, false},
        {"نسخة_2026-12-16_09-05-04.zip.a1b2c3.part", 59 * 60, true},
        {"نسخة_2026-12-16_09-05-05.zip.a1b2c3.PART", 5 * 3600, true},
        {"نسخة_2026-12-16_09-05-06.zip.a1b2c3.part.Xy12Zq", 2 * 3600, false},
        {".لقطة-1-abcdef.tmp", 2 * 3600, false},
        {".لقطة-2-abcdef.tmp", 10 * 60, true},
        {".معاينة-abcdef.tmp", 2 * 3600, false},
        {"notes.tmp", 5 * 3600, true},
    };
    for (const PruneCase& c : cases) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        writeBytes(path, "x");
        setFileTime(path, now.addSecs(-c.ageSeconds));
    }
    sweepStaleBackupParts();
    for (const PruneCase& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + QString::fromUtf8(c.name)), c.kept)
            << c.name;
}

TEST_F(CreateBackupTest, TheStartSweepsWhatACrashLeftBeforeItAndNothingOfItsOwnRun) {
    TempFolders folders;
    const QString folder = backupFolder() + QLatin1Char('/');
    const QString documents = folders.documents() + QLatin1Char('/');
    const QStringList leftovers{
        folder + QStringLiteral(".لقطة-1765000000000-abcdef.tmp"),
        folder + QStringLiteral("تلقائية_2026-12-16_09-05-03.zip.a1b2c3.part"),
        folder + QStringLiteral("تلقائية_2026-12-16_09-05-03.zip.a1b2c3.part.Xy12Zq"),
        folder + QStringLiteral(".معاينة-abcdef.tmp"),
        // What SQLite wrote beside a snapshot or a preview.
        folder + QStringLiteral(".لقطة-1765000000000-abcdef.tmp-journal"),
        folder + QStringLiteral(".لقطة-1765000000000-abcdef.tmp-wal"),
        folder + QStringLiteral(".لقطة-1765000000000-abcdef.tmp-shm"),
        folder + QStringLiteral(".معاينة-abcdef.tmp-wal"),
        documents + QStringLiteral("morvek.sqlite.تالف-2026-12-16_09-05-03-0123abcd.a1b2c3.part"),
        documents + QStringLiteral("morvek.sqlite.استعادة-جارية.tmp"),
    };
    const QStringList kept{
        folder + QStringLiteral("تلقائية_2026-12-16_09-05-03.zip"),
        folder + QStringLiteral("notes.tmp"),
        folder + QStringLiteral("notes.tmp-wal"),
        folder + QStringLiteral("تلقائية_2026-12-16_09-05-03.zip-wal"),
        documents + QStringLiteral("morvek.sqlite.تالف-2026-12-16_09-05-03-0123abcd"),
        documents + QStringLiteral("other.part"),
    };
    // Two minutes old is far too young for the hourly sweep, so these files can go only because
    // they were written before the program started.
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-120);
    for (const QString& path : leftovers + kept) {
        writeBytes(path, "x");
        setFileTime(path, earlier);
    }
    auto window = std::make_unique<QMainWindow>();
    // The sweep has to be finished when appMain returns, as the files are checked straight
    // afterwards.
    appMain(*window, {});
    for (const QString& path : leftovers) EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    // The window goes and its pending events are run before the direct calls below, so that
    // nothing of this start is still at work in the folder.
    window.reset();
    runPostedEvents();

    // What this run writes is not touched: only files last written before the run began go.
    const QString fresh = folder + QStringLiteral(".لقطة-1765000000001-abcdef.tmp");
    writeBytes(fresh, "now");
    // The cutoff is two minutes ago and the fresh file was written just now, so nothing qualifies.
    EXPECT_EQ(sweepBackupLeftovers(earlier), 0);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    // With the cutoff 5 seconds ahead the same file counts as older and is the one removal. The
    // files in the kept list are older too, but their names do not fit.
    EXPECT_EQ(sweepBackupLeftovers(QDateTime::currentDateTime().addSecs(5)), 1);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST_F(CreateBackupTest, ProgressArrivesOnTheUiThreadAndEndsDone) {
    BackupHome home;
    std::vector<BackupProgress> seen;
    const QThread* ui = QThread::currentThread();
    bool offThread = false;
    awaitTask(createBackup({}, [&](const BackupProgress& p) {
        seen.push_back(p);
        // Once true it stays true, so a single report from another thread is enough to fail the
        // test.
        offThread = offThread || QThread::currentThread() != ui;
    }));
    // Delivers any report still queued, so that the last one seen is really the last.
    runPostedEvents();
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(offThread);
    EXPECT_EQ(seen.front().stage, BackupProgress::Stage::snapshot);
    EXPECT_EQ(seen.back().stage, BackupProgress::Stage::done);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const BackupProgress& p) {
        return p.stage == BackupProgress::Stage::packing;
    }));
}

// A screen's state that goes the moment its operation's task ended, as when the screen is
// closed right after its backup: no report may reach it after that, however many a worker had
// queued, and the last one it saw is the end.
TEST_F(CreateBackupTest, NoProgressReachesItsCallbackAfterTheBackupOrTheRestoreEnded) {
    struct ScreenState {
        std::vector<BackupProgress::Stage> seen;
    };
    struct Calls {
        int afterTheEnd = 0;
    };
    BackupHome home;
    BackupFile made;
    // The backup pass must come first: it makes the zip that the second pass restores.
    for (const bool restoring : {false, true}) {
        SCOPED_TRACE(restoring ? "restore" : "backup");
        auto state = std::make_unique<ScreenState>();
        auto calls = std::make_shared<Calls>();
        // Shared with the callback and kept apart from the screen's state, so a late call can
        // still read the flag and be counted instead of writing to a screen that no longer exists.
        auto ended = std::make_shared<bool>(false);
        ScreenState* screen = state.get();
        BackupProgressCallback callback = [screen, calls, ended](const BackupProgress& p) {
            if (*ended) {
                ++calls->afterTheEnd;
                return;
            }
            screen->seen.push_back(p.stage);
        };
        if (restoring) {
            home.closeDatabase();
            awaitTask(restoreBackup(made, std::move(callback)), 30000);
        } else {
            made = awaitTask(createBackup({}, std::move(callback)));
        }
        ASSERT_FALSE(state->seen.empty());
        // No events are run before this check, so the final report must have arrived by the time
        // the awaited task ended.
        EXPECT_EQ(state->seen.back(), BackupProgress::Stage::done);
        state.reset();
        *ended = true;
        // Gives a report left in the queue its chance to arrive now that the screen is gone; one
        // that did would raise the count.
        runPostedEvents();
        EXPECT_EQ(calls->afterTheEnd, 0);
    }
}

}  // namespace
