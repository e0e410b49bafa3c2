/*
 * Restores real backup files into a temporary program home and checks both outcomes: a refused
 * candidate leaves the documents folder as it was, and an accepted one replaces the database and
 * photos, leaving one safety copy. Most tests write a zip or a ".sqlite" file into the backup
 * folder and await restoreBackup on it. Those about an interruption lay out the marker, the staged
 * files and the files set aside by hand, then call finishInterruptedRestore. An observer called at
 * each sync shows in which order files reach the disk. The last tests cover backup names and
 * dates, the restart dialog and the process exit service.
 */
#include "backup/RestoreBackup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/BackupProviders.h"
#include "backup/BackupZip.h"
#include "backup/CreateBackup.h"
#include "backup/DamagedFile.h"
#include "data/Db.h"
#include "data/Schema.h"
#include "platform/Platform.h"
#include "shell/FriendlyError.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/Fakes.h"
#include "testkit/ImmutableFolder.h"
#include "testkit/PhotoFiles.h"

namespace {

// Sentences the refusals carry.
QString sentenceOf(const std::exception_ptr& error) {
    // The tests compare the sentence the user would read and not the exception type, so an error
    // may change its class as long as its wording holds.
    return backupErrorText(error);
}

class RestoreBackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDamagedFileState();
        Platform::setClock(clock);
        // Closed before its bytes are read, so that live holds the complete file. The tests pack
        // these bytes into zips and compare the database with them byte for byte.
        home.closeDatabase();
        live = fileBytes(home.databasePath());
        QDir().mkpath(home.backupFolderPath());
    }
    void TearDown() override {
        // The limits and the clock belong to the whole process; left in place they would reach the
        // tests that run next. Doing it here covers a test that stops at a failed ASSERT too.
        setZipLimitsForTesting(std::nullopt);
        Platform::setClock(std::make_shared<SystemClock>());
    }

    QString inBackups(const QString& name) const {
        return home.backupFolderPath() + QLatin1Char('/') + name;
    }
    // Time and size are read from the disk at the call, so the file must already be written in its
    // final form.
    BackupFile fileAt(const QString& path) const {
        return BackupFile{path, QFileInfo(path).lastModified(), QFileInfo(path).size()};
    }
    // A database like the live one, changed by fn.
    QByteArray changedDatabase(const std::function<void(Db&)>& fn) {
        // Works on a scratch copy, so the live database stays untouched. A copy left by an earlier
        // call in the same test is removed first.
        const QString path = home.folders().temporary() + QStringLiteral("/changed.sqlite");
        QFile::remove(path);
        writeBytes(path, live);
        {
            // Opened and closed inside its own block, so that the changes are in the file before
            // its bytes are read below.
            Db db = Db::open(path);
            fn(db);
            db.close();
        }
        return fileBytes(path);
    }
    // The error a restore of the backup raises; none when it went through.
    std::exception_ptr restoreError(const BackupFile& b) {
        // Holding the failure as an exception_ptr lets callers read its sentence whatever its
        // type; a null pointer means the restore went through.
        try {
            awaitTask(restoreBackup(b), 30000);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    std::exception_ptr previewError(const BackupFile& b) {
        try {
            awaitTask(readBackupPreview(b), 30000);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)));
    BackupHome home;
    QByteArray live;
};

// One candidate file and the sentence that must refuse it. If sqlite is set, its bytes are written
// as they are, whatever the file's extension, which is how the garbage zip is made; otherwise the
// zip entries are packed. An empty sentence accepts either of two damage messages.
struct HostileCase {
    const char* label;
    QString file;                        // its name in the backup folder
    std::function<QByteArray()> sqlite;  // a ".sqlite" candidate
    std::vector<TestZipEntry> zip;       // else a zip
    QString sentence;
    std::optional<ZipLimits> limits = std::nullopt;
};

TEST_F(RestoreBackupTest, EveryHostileOrDamagedCandidateIsRefusedWithEverythingLeftAsItWas) {
    const QString photo = QStringLiteral("صور/عميل-9-صورة.jpg");
    // A sound SQLite file that has none of the program's tables, so the refusal must come from
    // looking at the tables and not from a failed open.
    const QByteArray foreign = changedDatabase([](Db& db) {
        for (const TableDef* t : schema::allTables())
            db.execute(QStringLiteral("DROP TABLE \"%1\"").arg(t->name));
        db.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
    });
    // One above the version this program writes, the smallest step that counts as newer.
    const QByteArray newer = changedDatabase([](Db& db) {
        db.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion + 1));
    });
    QByteArray damaged = live;
    // Overwrites every seventh byte from offset 8192 on. The SQLite header at the start of the
    // file stays whole, so the damage has to be found further in.
    for (qsizetype i = 4096 * 2; i < damaged.size(); i += 7) damaged[i] = char(0x5a);
    // Lowered limits let tiny files break a rule: a photo of 2000 bytes against 1000 allowed, and
    // three entries against two.
    ZipLimits small;
    small.maxPhotoBytes = 1000;
    ZipLimits fewEntries;
    fewEntries.maxEntries = 2;
    // 20 MiB of zeros, which deflate shrinks about a thousandfold, to some 20 KB.
    const QByteArray zeros(20 << 20, '\0');
    // Entries well below any size limit whose packed bytes are a thousandth of what they unpack.
    std::vector<TestZipEntry> midSizeBomb{{QStringLiteral("morvek.sqlite"), live}};
    // Eight entries of 2 MiB unpack to 16 MiB from an archive that holds little more than the
    // database.
    for (int i = 0; i < 8; ++i)
        midSizeBomb.push_back({QStringLiteral("صور/z%1.jpg").arg(i), QByteArray(2 << 20, '\0')});
    std::vector<TestZipEntry> smallEntries{{QStringLiteral("morvek.sqlite"), live}};
    // Forty entries of 60 KiB make 2400 KiB, more than twice the 1024 KiB of slack set below,
    // though each one is small by itself.
    for (int i = 0; i < 40; ++i)
        smallEntries.push_back({QStringLiteral("صور/s%1.jpg").arg(i), QByteArray(60 << 10, '\0')});
    ZipLimits smallSlack;
    smallSlack.archiveSlackBytes = 1 << 20;
    // Each case is built to break one rule, and its sentence tells which. The third value of a zip
    // entry chooses deflating or storing: the oversized photo is stored, so its size and not its
    // packing ratio is what gets it refused, while the bomb is deflated.
    const std::vector<HostileCase> cases = {
        {"no database entry",
         QStringLiteral("نسخة_a.zip"),
         {},
         {{QStringLiteral("backup/morvek.sqlite"), live}, {photo, "p"}},
         noDatabaseEntrySentence()},
        {"garbage zip",
         QStringLiteral("نسخة_b.zip"),
         [] { return QByteArray("PK not a zip"); },
         {},
         cannotOpenBackupSentence()},
        {"garbage database",
         QStringLiteral("نسخة_c.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), QByteArray(8192, 'g')}},
         QStringLiteral("ملف النسخة تالف أو مش نسخة بيلومار")},
        {"garbage sqlite",
         QStringLiteral("data.sqlite"),
         [] { return QByteArray(8192, 'q'); },
         {},
         QStringLiteral("ملف النسخة تالف أو مش نسخة بيلومار")},
        {"foreign tables",
         QStringLiteral("other.sqlite"),
         [foreign] { return foreign; },
         {},
         QStringLiteral("الملف ده مش نسخة بيلومار")},
        {"newer program",
         QStringLiteral("نسخة_d.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), newer}},
         QStringLiteral("النسخة دي متسجلة بإصدار أحدث من التطبيق المسطّب هنا. حدّث التطبيق الأول "
                        "وبعدين رجّعها.")},
        {"corruption",
         QStringLiteral("نسخة_e.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), damaged}},
         QString()},
        {"parent folder",
         QStringLiteral("نسخة_f.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور/../../evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"parent folder outside the photos",
         QStringLiteral("نسخة_g.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("../evil.txt"), "x"}},
         unsafeEntriesSentence()},
        {"absolute",
         QStringLiteral("نسخة_h.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("/tmp/evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"drive letter",
         QStringLiteral("نسخة_i.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور/C:evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"device name",
         QStringLiteral("نسخة_j.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور/CON.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"backslash parent",
         QStringLiteral("نسخة_k.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور\\..\\evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"oversized entry",
         QStringLiteral("نسخة_l.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {photo, QByteArray(2000, 'o'), false}},
         oversizedBackupSentence(),
         small},
        {"too many entries",
         QStringLiteral("نسخة_m.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live},
          {photo, "1"},
          {QStringLiteral("صور/b.jpg"), "2"}},
         oversizedBackupSentence(),
         fewEntries},
        {"zip bomb",
         QStringLiteral("نسخة_n.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {photo, zeros, true}},
         oversizedBackupSentence()},
        {"many mid-size entries that each deflate a thousandfold",
         QStringLiteral("نسخة_o.zip"),
         {},
         midSizeBomb,
         oversizedBackupSentence()},
        {"many small entries that add up far beyond the archive",
         QStringLiteral("نسخة_p.zip"),
         {},
         smallEntries,
         oversizedBackupSentence(),
         smallSlack},
        {"absolute path under the photos",
         QStringLiteral("نسخة_q.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور//tmp/evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"network path under the photos",
         QStringLiteral("نسخة_r.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live},
          {QStringLiteral("صور/\\\\server\\share\\evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"device name as a folder",
         QStringLiteral("نسخة_s.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور/nul/evil.jpg"), "x"}},
         unsafeEntriesSentence()},
        {"absolute database entry's folder",
         QStringLiteral("نسخة_t.zip"),
         {},
         {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("/صور/evil.jpg"), "x"}},
         unsafeEntriesSentence()},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Set in every round, also when the case has no limits of its own, so that the lowered
        // ones of an earlier case do not carry over.
        setZipLimitsForTesting(c.limits);
        const QString path = inBackups(c.file);
        if (c.sqlite)
            writeBytes(path, c.sqlite());
        else
            writeTestZip(path, c.zip);
        // Taken after the candidate is written, so the candidate itself is part of both snapshots
        // and must survive the refusal too.
        const auto before = home.documentsTree();
        const BackupFile b = fileAt(path);

        const std::exception_ptr previewed = previewError(b);
        const std::exception_ptr restored = restoreError(b);
        // Stops here if the restore went through, since without an exception there is no sentence
        // to read.
        ASSERT_TRUE(restored);
        const QString sentence = sentenceOf(restored);
        // Just the corruption case has no fixed sentence: depending on where the damage is
        // noticed, the file counts as holding unsound data or as no backup at all.
        if (c.sentence.isEmpty())
            EXPECT_TRUE(sentence ==
                            QStringLiteral("ملف النسخة تالف — البيانات اللي جواه مش سليمة") ||
                        sentence == QStringLiteral("ملف النسخة تالف أو مش نسخة بيلومار"))
                << qPrintable(sentence);
        else
            EXPECT_EQ(sentence, c.sentence);
        // A preview that reads only the facts may pass a damaged or newer file; a zip that
        // breaks a rule is refused by it too.
        if (c.sentence == unsafeEntriesSentence() || c.sentence == oversizedBackupSentence() ||
            c.sentence == noDatabaseEntrySentence() || c.sentence == cannotOpenBackupSentence()) {
            ASSERT_TRUE(previewed);
            EXPECT_EQ(sentenceOf(previewed), c.sentence);
        }
        EXPECT_EQ(home.documentsTree(), before);
        // Both parent-folder entries resolve to one level above the folder they are unpacked in:
        // from a folder x, "صور/../../evil.jpg" leads to evil.jpg beside x. These checks look for
        // a file that got out that way.
        EXPECT_FALSE(QFileInfo::exists(home.folders().root() + QStringLiteral("/evil.jpg")));
        EXPECT_FALSE(QFileInfo::exists(home.folders().documents() + QStringLiteral("/evil.txt")));
        // Removed so that the next case starts with a backup folder free of this one's candidate.
        QFile::remove(path);
    }
}

TEST_F(RestoreBackupTest, APhotoThatFailsMidwayLeavesTheLivePhotosAndTheZip) {
    const QString path = inBackups(QStringLiteral("نسخة_photos.zip"));
    // The second photo is stored without deflating, so its text can be found in the archive's
    // bytes and changed there. The first one is sound, which lets the restore get part of the way
    // before it fails.
    writeTestZip(path,
                 {{QStringLiteral("morvek.sqlite"), live},
                  {QStringLiteral("صور/a.jpg"), "first photo"},
                  {QStringLiteral("صور/b.jpg"), QByteArray("second photo MARKER-42"), false}});
    // The second photo's stored bytes no longer match their checksum.
    QByteArray bytes = fileBytes(path);
    const qsizetype at = bytes.indexOf("MARKER-42");
    // indexOf gives -1 when the text is missing, and the write below would then fall outside the
    // array.
    ASSERT_GT(at, 0);
    // One letter for another keeps every length and offset in the zip right, so the checksum is
    // the one thing that no longer fits.
    bytes[at] = 'N';
    writeBytes(path, bytes);
    const auto before = home.documentsTree();
    const std::exception_ptr error = restoreError(fileAt(path));
    ASSERT_TRUE(error);
    EXPECT_EQ(sentenceOf(error), cannotOpenBackupSentence());
    EXPECT_EQ(home.documentsTree(), before);
}

TEST_F(RestoreBackupTest, ASqliteBackupKeepsThePhotosAndAZipWithoutPhotosEmptiesTheFolder) {
    const auto photos = BackupHome::filesIn(home.photosFolder());
    // The changed business name shows later which database is in place, both in the preview and
    // after the restore.
    const QByteArray other = changedDatabase([](Db& db) {
        db.execute(QStringLiteral(
            "UPDATE app_settings SET value = 'محل تالت' WHERE key = 'business_name'"));
    });
    writeBytes(inBackups(QStringLiteral("old.sqlite")), other);
    const BackupPreview preview =
        awaitTask(readBackupPreview(fileAt(inBackups(QStringLiteral("old.sqlite")))));
    EXPECT_EQ(preview.photoCount, 0);
    EXPECT_EQ(preview.businessName, QStringLiteral("محل تالت"));
    awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("old.sqlite")))), 30000);
    // A bare database carries no photos, so the live photos must stay; treating it like a zip with
    // none would empty the folder.
    EXPECT_EQ(BackupHome::filesIn(home.photosFolder()), photos);
    EXPECT_EQ(BackupHome::dumpFile(home.databasePath()).at(QStringLiteral("app_settings")),
              QStringList{QStringLiteral("'business_name'|'محل تالت'")});

    // A file in a subfolder of the photos folder. A restore replaces the photos directly in the
    // folder and must leave this one alone.
    writeBytes(home.photosFolder() + QStringLiteral("/قديم/keep.jpg"), "stays");
    // The entry "صور/" is a folder and gives no file. "صور/a/b.jpg" lies one level deeper and is
    // expected as plain b.jpg, since photos are written under their base name.
    writeTestZip(inBackups(QStringLiteral("نسخة_only.zip")),
                 {{QStringLiteral("morvek.sqlite"), live},
                  {QStringLiteral("صور/"), {}},
                  {QStringLiteral("صور/a/b.jpg"), "nested"}});
    awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_only.zip")))), 30000);
    // filesIn lists the top level alone, so keep.jpg in its subfolder does not appear in this map
    // and is checked by itself below.
    EXPECT_EQ(BackupHome::filesIn(home.photosFolder()),
              (std::map<QString, QByteArray>{{QStringLiteral("b.jpg"), "nested"}}));
    EXPECT_TRUE(QFileInfo::exists(home.photosFolder() + QStringLiteral("/قديم/keep.jpg")));
}

TEST_F(RestoreBackupTest, ALiveJournalGoesAndTheSafetyCopyIsSoundAndHoldsTheOldData) {
    // Read before the restore, as the old rows and photos exist afterwards in the safety copy
    // alone.
    const auto oldRows = BackupHome::dumpFile(home.databasePath());
    const auto oldPhotos = BackupHome::filesIn(home.photosFolder());
    // A journal left beside the old database. SQLite looks for a journal by the database's name
    // and may roll it back into the file it finds there, so it must not outlive the swap.
    writeBytes(home.databasePath() + QStringLiteral("-journal"), QByteArray(512, 'j'));
    const QByteArray other = changedDatabase(
        [](Db& db) { db.execute(QStringLiteral("DELETE FROM customers WHERE name = 'منى علي'")); });
    writeTestZip(inBackups(QStringLiteral("نسخة_new.zip")),
                 {{QStringLiteral("morvek.sqlite"), other}, {QStringLiteral("صور/n.jpg"), "new"}});
    writeBytes(inBackups(QStringLiteral("تلقائية_older.zip")), "old backup");
    awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_new.zip")))), 30000);
    EXPECT_FALSE(QFileInfo::exists(home.databasePath() + QStringLiteral("-journal")));
    // The live shop has two customers, and the restored database had one of them deleted.
    EXPECT_EQ(BackupHome::dumpFile(home.databasePath()).at(QStringLiteral("customers")).size(), 1);

    const auto left = listBackups();
    // Three files could have been listed: the restored zip, the older automatic one and the safety
    // copy. The first two are pruned once the restore is through.
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(isSafetyCopy(left.front()));
    const QString extracted = home.folders().temporary() + QStringLiteral("/safety.sqlite");
    // The database is taken out of the safety zip and passed through the check that restore
    // candidates go through, which throws on a bad file. So the copy could itself be restored.
    writeBytes(extracted, readTestZipEntry(left.front().file, QStringLiteral("morvek.sqlite")));
    validateRestoreCandidate(extracted);
    EXPECT_EQ(BackupHome::dumpFile(extracted), oldRows);
    for (const auto& [name, bytes] : oldPhotos)
        EXPECT_EQ(readTestZipEntry(left.front().file, QStringLiteral("صور/") + name), bytes);
}

TEST_F(RestoreBackupTest, WithoutALiveFileNoSafetyCopyIsMadeAndNoBackupDeleted) {
    // With no live database there is nothing to keep a copy of, and the pruning of other backups
    // is left out as well, so the two files written here are still listed at the end.
    QFile::remove(home.databasePath());
    writeTestZip(inBackups(QStringLiteral("نسخة_x.zip")),
                 {{QStringLiteral("morvek.sqlite"), live}});
    writeBytes(inBackups(QStringLiteral("تلقائية_y.zip")), "y");
    awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_x.zip")))), 30000);
    EXPECT_EQ(fileBytes(home.databasePath()), live);
    EXPECT_EQ(listBackups().size(), 2u);
}

TEST_F(RestoreBackupTest, TheProgramsOwnVersionPassesAndThePreviewReadsTheFacts) {
    // The version is set outright to schemaVersion, the highest one still accepted; the refused
    // case earlier uses one more.
    const QByteArray same = changedDatabase(
        [](Db& db) { db.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)); });
    writeTestZip(inBackups(QStringLiteral("نسخة_v.zip")), {{QStringLiteral("morvek.sqlite"), same},
                                                           {QStringLiteral("صور/a.jpg"), "a"},
                                                           {QStringLiteral("صور/b.jpg"), "b"}});
    const BackupPreview p =
        awaitTask(readBackupPreview(fileAt(inBackups(QStringLiteral("نسخة_v.zip")))));
    EXPECT_EQ(p.businessName, QStringLiteral("محل الأمل"));
    EXPECT_EQ(p.customerCount, 2);
    EXPECT_EQ(p.contractCount, 1);
    EXPECT_EQ(p.photoCount, 2);
    EXPECT_EQ(p.accountNames, QStringList{QStringLiteral("المدير")});
    EXPECT_EQ(p.pinAccountCount, 1);
    // The log is empty: the newest payment gives the last activity.
    ASSERT_TRUE(p.lastActivity.has_value());
    EXPECT_EQ(p.lastActivity->toSecsSinceEpoch(), 1707523200);
    EXPECT_EQ(p.schemaVersion, schemaVersion);
    EXPECT_FALSE(p.isNewerThanThisProgram());
    // The preview leaves no file of its own behind.
    QStringList entries = folderEntries(home.backupFolderPath());
    // Reading the preview of a zip must not leave an unpacked database or any other working file
    // next to it.
    EXPECT_EQ(entries, QStringList{QStringLiteral("نسخة_v.zip")});
    // The preview does not judge every fault, so a real restore proves that a backup of the
    // program's own version is accepted.
    EXPECT_NO_THROW(
        awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_v.zip")))), 30000));
}

TEST_F(RestoreBackupTest, ARestoreCutShortIsCompletedAtTheNextStartOrItsStagedFilesRemoved) {
    // The staged files lie beside the ones they replace, under the same name with a suffix, so the
    // swap can be done by renaming. The marker lies beside the database, and its first line tells
    // how far the swap had come: "database" or "photos".
    const QString staged = home.databasePath() + QStringLiteral(".استعادة");
    const QString stagedPhotos = home.photosFolder() + QStringLiteral(".استعادة");
    const QString marker = home.databasePath() + QStringLiteral(".استعادة-جارية");
    const QByteArray other =
        changedDatabase([](Db& db) { db.execute(QStringLiteral("DELETE FROM payments")); });
    const auto livePhotos = BackupHome::filesIn(home.photosFolder());

    // Staged but the swap never began: the live files stay, the staged ones go.
    writeBytes(staged, other);
    writeBytes(stagedPhotos + QStringLiteral("/n.jpg"), "new");
    finishInterruptedRestore();
    EXPECT_EQ(fileBytes(home.databasePath()), live);
    EXPECT_EQ(BackupHome::filesIn(home.photosFolder()), livePhotos);
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_FALSE(QFileInfo::exists(stagedPhotos));

    // Cut off after the database moved and the live photos went aside: completed.
    writeBytes(marker, "photos\n");
    // The state after the first half of the swap: the new database is already live and no staged
    // one is left, the old photos are set aside, and the new ones wait in the staging folder.
    writeBytes(home.databasePath(), other);
    ASSERT_TRUE(QDir().rename(home.photosFolder(), home.photosFolder() + QStringLiteral(".قديمة")));
    writeBytes(stagedPhotos + QStringLiteral("/n.jpg"), "new");
    finishInterruptedRestore();
    EXPECT_EQ(fileBytes(home.databasePath()), other);
    EXPECT_EQ(BackupHome::filesIn(home.photosFolder()),
              (std::map<QString, QByteArray>{{QStringLiteral("n.jpg"), "new"}}));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_FALSE(QFileInfo::exists(home.photosFolder() + QStringLiteral(".قديمة")));

    // Cut off right after the marker: the staged database goes in too.
    writeBytes(marker, "database\n");
    // The database in place is the changed one from the step above, so staging the original bytes
    // makes the move visible. No photos are staged this time, and the completion must cope with
    // that.
    writeBytes(staged, live);
    finishInterruptedRestore();
    EXPECT_EQ(fileBytes(home.databasePath()), live);
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(RestoreBackupTest, StagedPhotosAreDurableBeforeTheSwapAndTheOldOnesGoOnlyAfterTheNew) {
    // The observer's paths are made absolute before they are kept, so the paths they are compared
    // with must be absolute as well.
    const QString documents = QFileInfo(home.databasePath()).absolutePath();
    const QString photos = QFileInfo(home.photosFolder()).absoluteFilePath();
    const QString staged = photos + QStringLiteral(".استعادة");
    const QString old = photos + QStringLiteral(".قديمة");
    const QString marker = home.databasePath() + QStringLiteral(".استعادة-جارية");
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                            QStringLiteral("c.jpg")};
    std::vector<TestZipEntry> entries{{QStringLiteral("morvek.sqlite"), live}};
    for (const QString& n : names) entries.push_back({QStringLiteral("صور/") + n, n.toUtf8()});
    writeTestZip(inBackups(QStringLiteral("نسخة_durable.zip")), entries);

    // What each sync saw: the path, whether the marker was there, whether the old photos were
    // still kept aside and whether the live folder already held the new ones.
    struct Seen {
        QString path;
        bool marker;
        bool oldKept;
        bool newInPlace;
    };
    std::vector<Seen> seen;
    std::mutex seenMutex;
    // Called at each sync and possibly from a worker thread, hence the lock around the shared
    // list. It asks the disk at that very moment, since the state can change before the next sync.
    // The photo c.jpg comes from the backup, so finding it in the live folder means that the new
    // photos are in.
    setSyncObserverForTesting([&](const QString& path) {
        const bool oldKept = !BackupHome::filesIn(old).empty();
        const bool newInPlace = BackupHome::filesIn(photos).count(QStringLiteral("c.jpg")) == 1;
        std::lock_guard lock(seenMutex);
        seen.push_back(
            {QFileInfo(path).absoluteFilePath(), QFileInfo::exists(marker), oldKept, newInPlace});
    });
    awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_durable.zip")))), 30000);
    // The observer refers to local variables of this test, so it must be taken out before they go.
    setSyncObserverForTesting({});

    // Gives the index of the first sync of a path at or after from, or seen.size() if there is
    // none. Passing an earlier index as from is how the steps below prove an order.
    const auto firstSync = [&](const QString& path, std::size_t from = 0) {
        for (std::size_t i = from; i < seen.size(); ++i)
            if (seen[i].path == path) return i;
        return seen.size();
    };
    // The highest index among the first syncs of the three photos. Each must have reached the disk
    // in the staging folder while there was no marker yet.
    std::size_t lastPhoto = 0;
    for (const QString& n : names) {
        const std::size_t i = firstSync(staged + QLatin1Char('/') + n);
        ASSERT_LT(i, seen.size()) << n.toStdString() << " was never synced";
        EXPECT_FALSE(seen[i].marker) << n.toStdString();
        lastPhoto = std::max(lastPhoto, i);
    }
    // The search starts at the last photo, because a sync of the folder before that would not
    // cover the last name added to it. The parent is looked for after the folder in the same way.
    const std::size_t folder = firstSync(staged, lastPhoto);
    ASSERT_LT(folder, seen.size()) << "the staging folder was never synced after its photos";
    EXPECT_FALSE(seen[folder].marker);
    const std::size_t parent = firstSync(documents, folder);
    ASSERT_LT(parent, seen.size()) << "the staging folder's parent was never synced";
    EXPECT_FALSE(seen[parent].marker);
    // After the swap's renames the parent is synced while the old photos are still there.
    bool swapDurableFirst = false;
    // One sync of the documents folder must have seen the marker, the new photos in place and the
    // old ones still aside. If the old ones went first, a power cut could undo the renames and
    // leave no full set of photos.
    for (const Seen& s : seen)
        if (s.path == documents && s.marker && s.newInPlace && s.oldKept) swapDurableFirst = true;
    EXPECT_TRUE(swapDurableFirst);
    std::map<QString, QByteArray> expected;
    for (const QString& n : names) expected[n] = n.toUtf8();
    EXPECT_EQ(BackupHome::filesIn(home.photosFolder()), expected);
}

// A marker found again after a power cut would make the next start take a finished restore for
// one cut short and remove every backup made since, keeping only the old safety copy: its
// removal is made durable (its folder synced after it is gone) before the swap is over, for a
// restore and for one completed at the next start alike.
TEST_F(RestoreBackupTest, TheMarkerIsDurablyGoneOnceTheSwapIsOver) {
    // The marker lies directly in this folder, so syncing the folder is what makes the marker's
    // removal last.
    const QString documents = QFileInfo(home.databasePath()).absolutePath();
    const QString marker = home.databasePath() + QStringLiteral(".استعادة-جارية");
    writeTestZip(inBackups(QStringLiteral("نسخة_marker.zip")),
                 {{QStringLiteral("morvek.sqlite"), live},
                  {QStringLiteral("صور/a.jpg"), QByteArrayLiteral("a")}});
    // The second case builds an interrupted swap by hand, with a marker that says "database" and a
    // staged file, and lets the next start complete it.
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"a restore",
         [&] {
             awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_marker.zip")))), 30000);
         }},
        {"a restore completed at the next start",
         [&] {
             writeBytes(marker, "database\n");
             writeBytes(home.databasePath() + QStringLiteral(".استعادة"), live);
             finishInterruptedRestore();
         }},
    };
    for (const auto& [what, run] : cases) {
        // Fresh flags for each case, so a sync seen in the first cannot satisfy the second.
        bool markerSeen = false, goneDurably = false;
        std::mutex seenMutex;
        setSyncObserverForTesting([&](const QString& path) {
            std::lock_guard lock(seenMutex);
            const bool there = QFileInfo::exists(marker);
            markerSeen = markerSeen || there;
            // A sync before the marker was made also finds it missing; markerSeen keeps those out.
            // What counts is a sync of the marker's own folder after the marker was there and
            // went.
            if (markerSeen && !there && QFileInfo(path).absoluteFilePath() == documents)
                goneDurably = true;
        });
        run();
        setSyncObserverForTesting({});
        EXPECT_TRUE(markerSeen) << what;
        EXPECT_FALSE(QFileInfo::exists(marker)) << what;
        EXPECT_TRUE(goneDurably) << what << ": the marker's folder was not synced after it went";
    }
}

// A restore cut short after its swap but before the other backups went must leave its marker,
// so that the next start prunes them: at no moment the marker is gone while another backup
// than the safety copy is still in the folder (every sync is such a moment a cut can come).
TEST_F(RestoreBackupTest, TheMarkerOutlivesThePruningOfTheOtherBackups) {
    const QString marker = home.databasePath() + QStringLiteral(".استعادة-جارية");
    // With the zip restored below that makes three backups to prune, of different kinds and
    // extensions. Plain text will do as content, since these two are not opened as backups.
    writeBytes(inBackups(QStringLiteral("تلقائية_2026-12-14_08-00-00.zip")), "older");
    writeBytes(inBackups(QStringLiteral("old.sqlite")), "older still");
    writeTestZip(inBackups(QStringLiteral("نسخة_prune.zip")),
                 {{QStringLiteral("morvek.sqlite"), live},
                  {QStringLiteral("صور/a.jpg"), QByteArrayLiteral("a")}});
    // True while the folder lists any backup other than a safety copy.
    const auto othersThere = [&] {
        for (const BackupFile& b : listBackups())
            if (!isSafetyCopy(b)) return true;
        return false;
    };
    bool markerSeen = false, goneTooEarly = false;
    std::mutex seenMutex;
    setSyncObserverForTesting([&](const QString&) {
        std::lock_guard lock(seenMutex);
        const bool there = QFileInfo::exists(marker);
        markerSeen = markerSeen || there;
        // Checked at each sync: the marker was there, is gone, and another backup is still listed.
        // A cut at such a moment would leave that backup for good, since the next start would find
        // no marker to act on.
        if (markerSeen && !there && othersThere()) goneTooEarly = true;
    });
    awaitTask(restoreBackup(fileAt(inBackups(QStringLiteral("نسخة_prune.zip")))), 30000);
    setSyncObserverForTesting({});
    EXPECT_TRUE(markerSeen);
    EXPECT_FALSE(goneTooEarly) << "the marker went before the other backups";
    EXPECT_FALSE(QFileInfo::exists(marker));
    // ASSERT, because the line below takes the first element of the list.
    ASSERT_EQ(listBackups().size(), 1u);
    EXPECT_TRUE(isSafetyCopy(listBackups().front()));
}

TEST_F(RestoreBackupTest, ARestoreCompletedAtTheNextStartLeavesOnlyItsSafetyCopy) {
    const QString stagedPhotos = home.photosFolder() + QStringLiteral(".استعادة");
    const QString marker = home.databasePath() + QStringLiteral(".استعادة-جارية");
    const QString safety = inBackups(QStringLiteral("قبل_الاستعادة_2026-12-16_09-05-03.zip"));
    // The files hold plain text, so the pruning has to go by their names and the marker and not by
    // their content.
    writeBytes(safety, "safety");
    writeBytes(inBackups(QStringLiteral("نسخة_2026-12-15_08-00-00.zip")), "restored one");
    writeBytes(inBackups(QStringLiteral("تلقائية_2026-12-14_08-00-00.zip")), "older");
    writeBytes(inBackups(QStringLiteral("notes.txt")), "not a backup");
    // The marker's second line is the full path of the safety copy in UTF-8. It tells the next
    // start which backup to keep when it removes the others.
    writeBytes(marker, QByteArrayLiteral("photos\n") + safety.toUtf8() + '\n');
    ASSERT_TRUE(QDir().rename(home.photosFolder(), home.photosFolder() + QStringLiteral(".قديمة")));
    writeBytes(stagedPhotos + QStringLiteral("/n.jpg"), "new");
    finishInterruptedRestore();
    EXPECT_FALSE(QFileInfo::exists(marker));
    // The two other zips are gone. The text file stays because its name is not that of a backup.
    EXPECT_EQ(folderEntries(home.backupFolderPath()),
              (QStringList{QStringLiteral("notes.txt"),
                           QStringLiteral("قبل_الاستعادة_2026-12-16_09-05-03.zip")}));

    // A marker naming no backup of the folder prunes nothing.
    writeBytes(inBackups(QStringLiteral("نسخة_2026-12-17_08-00-00.zip")), "newer");
    // The second line now names the live database, which is no file of the backup folder. Pruning
    // on its word would remove both backups, the safety copy included, so the two listed ones must
    // stay.
    writeBytes(marker, QByteArrayLiteral("database\n") + home.databasePath().toUtf8() + '\n');
    finishInterruptedRestore();
    EXPECT_EQ(listBackups().size(), 2u);
}

TEST_F(RestoreBackupTest, AReadOnlyFolderIsToldAsReadOnlyNotAsAFullDisk) {
    writeTestZip(inBackups(QStringLiteral("نسخة_ro.zip")),
                 {{QStringLiteral("morvek.sqlite"), live}, {QStringLiteral("صور/n.jpg"), "new"}});
    const auto before = home.documentsTree();
    {
        // The folder stays immutable for this block alone, so the restore meets a folder it cannot
        // write to, while the comparison after the block reads an ordinary one.
        const ImmutableFolder documents(home.folders().documents());
        // Not every file system can make a folder immutable, and without that there is nothing to
        // test, so the test ends as skipped and not as failed.
        if (!documents.made()) GTEST_SKIP() << "the file system keeps no immutable folders";
        const std::exception_ptr error =
            restoreError(fileAt(inBackups(QStringLiteral("نسخة_ro.zip"))));
        ASSERT_TRUE(error);
        EXPECT_EQ(sentenceOf(error), readOnlySentence());
    }
    EXPECT_EQ(home.documentsTree(), before);
    {
        // The same sentence is expected when the backup folder alone is locked and a new backup is
        // made, a path that does not go through a restore.
        const ImmutableFolder backups(home.backupFolderPath());
        ASSERT_TRUE(backups.made());
        std::exception_ptr error;
        try {
            awaitTask(createBackup(), 30000);
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(sentenceOf(error), readOnlySentence());
    }
    EXPECT_EQ(home.documentsTree(), before);
}

struct NameCase {
    const char* name;
    bool recognised;
};

TEST(BackupNames, RecognisedNamesKindsAndTexts) {
    // Any name ending in .sqlite passes, in either case of letters. A .zip needs one of the
    // program's own prefixes with its underscore, or the one fixed name, so "نسخة.zip" and
    // "backup.zip" fail. Part files and working files fail by their ending.
    const NameCase cases[] = {
        {"نسخة_2025-03-07_09-05-03.zip", true},
        {"تلقائية_2025-01-01_00-00-00.zip", true},
        {"قبل_الاستعادة_2025-01-01_00-00-00.zip", true},
        {"تسليم_x.zip", true},
        {"من_درايف_نسخة_1.zip", true},
        {"شغل-بيلومار.zip", true},
        {"old.SQLITE", true},
        {"data.sqlite", true},
        {"backup.zip", false},
        {"Backup.ZIP", false},
        {"مستورد_1700000000000-backup.zip", false},
        {"نسخة.zip", false},
        {"نسخة_1.zip.part", false},
        {".لقطة-1-abcdef.tmp", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(isRecognisedBackupName(QString::fromUtf8(c.name)), c.recognised) << c.name;
    // Month, day, hour, minute and second are padded to two digits, so names of one kind sort by
    // time.
    EXPECT_EQ(backupZipName(backupkind::manual, QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))),
              QStringLiteral("نسخة_2025-03-07_09-05-03.zip"));
    EXPECT_EQ(
        backupZipName(backupkind::automatic, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
        QStringLiteral("تلقائية_2025-12-31_23-59-59.zip"));
    EXPECT_EQ(twoDigits(7), QStringLiteral("07"));
    EXPECT_EQ(twoDigits(12), QStringLiteral("12"));
    // 1,048,575 bytes is one short of 1024 × 1024 and rounds up to 1,024 kilobytes; the next byte
    // switches the unit.
    EXPECT_EQ(backupSizeText(1'048'575), QStringLiteral("1,024 كيلوبايت"));
    EXPECT_EQ(backupSizeText(1'048'576), QStringLiteral("1.0 ميجا"));
    // Rounded to the nearest kilobyte: 512 bytes is exactly half and goes up to 1, 511 goes down
    // to 0.
    EXPECT_EQ(sizeInKilobytes(512), 1);
    EXPECT_EQ(sizeInKilobytes(511), 0);
    const QString hex = randomHex6();
    EXPECT_EQ(hex.size(), 6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{6}$")).match(hex).hasMatch());
    // A backslash separates folders here as well as a slash, so a Windows path gives its last part
    // on any system. The letters keep their case, and any .zip or .sqlite is taken, even a name
    // that isRecognisedBackupName turns down; other endings give nothing.
    EXPECT_EQ(chosenBackupName(QStringLiteral("C:\\Users\\x\\BACKUP.ZIP")),
              QStringLiteral("BACKUP.ZIP"));
    EXPECT_EQ(chosenBackupName(QStringLiteral("/home/x/data.SQLITE")),
              QStringLiteral("data.SQLITE"));
    EXPECT_EQ(chosenBackupName(QStringLiteral("/home/x/backup.txt")), std::nullopt);
}

// A chosen backup is dated by the time its name says, else by its file's; never by a time after
// it arrived.
TEST(BackupNames, AChosenBackupIsDatedByItsOwnTimeNeverLaterThanItsArrival) {
    const QDateTime arrived(QDate(2026, 12, 16), QTime(10, 0));
    const QDateTime lastWeek = arrived.addDays(-7);
    // A time in the name wins over the file's time, and both are capped at the arrival: 10:00:01
    // is one second late and becomes 10:00:00, while 10:00:00 itself stays. 30 February is no day,
    // so that name counts as having no time and the file's time is used. An invalid file time
    // gives the arrival.
    const struct {
        const char* name;
        QDateTime fileTime;
        QDateTime dated;
    } cases[] = {
        {"نسخة_2026-12-01_09-05-03.zip", lastWeek, QDateTime(QDate(2026, 12, 1), QTime(9, 5, 3))},
        {"من_درايف_تلقائية_2026-11-30_23-59-59.zip", arrived,
         QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59))},
        {"نسخة_2030-01-01_00-00-00.zip", lastWeek, arrived},
        {"تلقائية_2026-12-16_10-00-01.zip", lastWeek, arrived},
        {"نسخة_2026-12-16_10-00-00.zip", lastWeek, arrived},
        {"backup.zip", lastWeek, lastWeek},
        {"backup.zip", arrived.addYears(3), arrived},
        {"backup.zip", QDateTime(), arrived},
        {"نسخة_2026-02-30_10-00-00.zip", lastWeek, lastWeek},
    };
    for (const auto& c : cases)
        EXPECT_EQ(importedBackupTime(QString::fromUtf8(c.name), c.fileTime, arrived), c.dated)
            << c.name << " " << qPrintable(c.fileTime.toString(Qt::ISODate));
}

TEST(BackupNames, PhotoBaseNamesThatMayBeWritten) {
    for (const char* ok : {"عميل-1-صورة.jpg", "a.b.jpg", "photo 1.png"})
        EXPECT_TRUE(isSafePhotoBaseName(QString::fromUtf8(ok))) << ok;
    // Besides separators and control characters this covers what Windows does not allow: device
    // names such as con, nul and lpt1, in any case and also with an extension, a colon or question
    // mark, and a dot or space at the end. The rule is the same on every system.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "con", "CON.jpg", "lpt1.png",
                            "nul", "a?.jpg", "x.", "x ", "a\tb"})
        EXPECT_FALSE(isSafePhotoBaseName(QString::fromUtf8(bad))) << bad;
}

TEST(BackupNames, TheRestartDialogSaysWhetherTheDataWasReplaced) {
    // On success the text passed last is shown as it is. On failure the reason comes first, then a
    // paragraph chosen by the third argument: false says the data is as it was, true that it has
    // already been replaced.
    EXPECT_EQ(restartDialogBody(true, std::nullopt, false, QStringLiteral("تمام")),
              QStringLiteral("تمام"));
    EXPECT_TRUE(restartDialogBody(false, QStringLiteral("سبب"), false, {})
                    .startsWith(QStringLiteral("سبب\n\nبياناتك زي ما هي")));
    EXPECT_TRUE(restartDialogBody(false, QStringLiteral("سبب"), true, {})
                    .startsWith(QStringLiteral("سبب\n\nالبيانات اتبدلت بالنسخة الجديدة فعلًا")));
}

TEST(ProcessExitService, TheFakeTakesThePlaceOfTheSystemOne) {
    auto fake = std::make_shared<FakeProcessExit>();
    Platform::setProcessExit(fake);
    // Reaches the fake, which notes the code and returns; the system service would end the test
    // run here.
    Platform::processExit().exit(0);
    EXPECT_EQ(fake->codes, std::vector<int>{0});
    Platform::reset();
    // After the reset the service is checked by its type alone, because calling exit on the system
    // one would end the process.
    EXPECT_EQ(dynamic_cast<FakeProcessExit*>(&Platform::processExit()), nullptr);
}

}  // namespace
