/*
 * Checks how customer photo files are picked, copied, found, swept and deleted, and how the rows
 * that name them are written, with no widgets involved. The rule running through the tests is that
 * a stored path may come from anywhere, yet only a file lying in the local photo folder is read or
 * removed for it. Saving a photo makes the file and hands back its path; writing that path into a
 * row is a separate step, done here by the tests. Picker answers are queued first and the
 * resulting task is then run to its end with awaitTask.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "backup/BackupFileOps.h"
#include "customers/CustomerPhotos.h"
#include "customers/CustomerWrites.h"
#include "data/QueryHelpers.h"
#include "engine/UndoAudit.h"
#include "platform/Platform.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeImagePicker.h"
#include "testkit/Fakes.h"
#include "testkit/FreshDatabase.h"
#include "testkit/PhotoFiles.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

namespace {

// The database and its folders are a member, so they exist before SetUp() asks for the photo
// folder inside them.
class CustomerPhotos : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::setImagePicker(picker);
        Platform::setClock(clock);
        // Asking for the folder also creates it and remembers where it is, so the tests can write
        // into it at once.
        folder = customerPhotosDirectory();
    }
    // The picker and the clock are installed process-wide and would otherwise stay in place for
    // later tests.
    void TearDown() override { Platform::reset(); }

    QString inFolder(const QString& name) const { return folder + QLatin1Char('/') + name; }
    // Names a file in the documents folder, the direct parent of the photo folder, which is where
    // a path starting with "../" would lead.
    QString outside(const QString& name) {
        return fx.folders().documents() + QLatin1Char('/') + name;
    }

    FreshDatabase fx;
    std::shared_ptr<FakeImagePicker> picker = std::make_shared<FakeImagePicker>();
    // This clock stands still unless a test moves it, so the names of extra photos, which contain
    // its milliseconds, can be predicted exactly.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime::fromMSecsSinceEpoch(1765000000123));
    QString folder;
};

}  // namespace

TEST_F(CustomerPhotos, TheFolderIsMadeInDocumentsAndRemembered) {
    // The folder is given in canonical form, with links resolved, so paths built from it can be
    // compared as plain text.
    EXPECT_EQ(
        folder,
        QFileInfo(fx.folders().documents() + QStringLiteral("/صور_العملاء")).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(knownCustomerPhotosDirectory(), folder);
}

TEST_F(CustomerPhotos, StoredPathsResolveOnlyToFilesInsideTheFolder) {
    const QString name = QStringLiteral("عميل-1-بطاقة-وجه.jpg");
    writeTestPicture(inFolder(name));
    writeTestPicture(outside(QStringLiteral("secret.jpg")));
    writeTestPicture(outside(name));  // a namesake outside: never the one used
    // A directory with a picture's name: existing in the folder is not enough, the entry has to be
    // a file.
    QDir(folder).mkdir(QStringLiteral("album.jpg"));
    QFile::link(outside(QStringLiteral("secret.jpg")), inFolder(QStringLiteral("link.jpg")));

    // One stored path and whether it leads to a file. There is no column for the file itself,
    // since those that resolve must all give the same one.
    struct Case {
        const char* what;
        OptText stored;
        bool resolves;
    };
    // What counts is the last part of the path, split at either kind of separator and looked up in
    // the local folder. A Windows path ending in the card's file name therefore finds the local
    // copy, while "../secret.jpg" comes down to secret.jpg, which is not in the folder and gives
    // nothing. Drive letters and user names of other computers play no part.
    const Case cases[] = {
        {"no path", std::nullopt, false},
        {"empty path", QString(), false},
        {"the copy itself", inFolder(name), true},
        {"the bare file name", name, true},
        {"another computer's folder", QStringLiteral("/home/ahmed/Documents/صور_العملاء/") + name,
         true},
        {"a Windows path", QStringLiteral("C:\\Users\\Ahmed\\Documents\\صور_العملاء\\") + name,
         true},
        {"mixed separators", QStringLiteral("D:\\data/صور_العملاء\\") + name, true},
        {"a namesake outside", outside(name), true},
        {"an existing file outside", outside(QStringLiteral("secret.jpg")), false},
        {"climbing out", QStringLiteral("../secret.jpg"), false},
        {"climbing out, Windows style", QStringLiteral("..\\..\\secret.jpg"), false},
        {"only dots", QStringLiteral(".."), false},
        {"a trailing separator", QStringLiteral("C:\\photos\\"), false},
        {"a drive-relative name", QStringLiteral("C:secret.jpg"), false},
        {"a link in the folder leading out", inFolder(QStringLiteral("link.jpg")), false},
        {"a folder, not a file", inFolder(QStringLiteral("album.jpg")), false},
        {"a missing file", QStringLiteral("/old/صور_العملاء/عميل-9-بطاقة-ظهر.jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> file = resolvePhotoPath(c.stored);
        // Compared before the result is used; a mismatch ends the test, and the trace names the
        // case.
        ASSERT_EQ(file.has_value(), c.resolves);
        if (file) {
            // Even the path of the existing namesake outside gives the copy in the folder, so the
            // stored directory is ignored and not merely tried second.
            EXPECT_EQ(*file, inFolder(name));
        }
    }
}

TEST_F(CustomerPhotos, DeletingNeverRemovesAFileOutsideTheFolder) {
    const QString secret = writeTestPicture(outside(QStringLiteral("secret.jpg")));
    const QString namesake = writeTestPicture(outside(QStringLiteral("عميل-1-بطاقة-ظهر.jpg")));
    QFile::link(secret, inFolder(QStringLiteral("link.jpg")));
    const QString inside = writeTestPicture(inFolder(QStringLiteral("عميل-1-بطاقة-ظهر.jpg")));

    // Three ways to point at the same outside picture: its full path, a climbing path and a link
    // placed in the folder. None may remove it.
    deleteFileIfExists(secret);
    deleteFileIfExists(QStringLiteral("..\\secret.jpg"));
    deleteFileIfExists(inFolder(QStringLiteral("link.jpg")));
    EXPECT_TRUE(QFile::exists(secret));

    // The stored path names the outside file; only the folder's namesake goes.
    deleteFileIfExists(namesake);
    EXPECT_TRUE(QFile::exists(namesake));
    EXPECT_FALSE(QFile::exists(inside));
}

// The stored copy takes the extension of what the file is, whatever its name says.
TEST_F(CustomerPhotos, ASlotPhotoIsCopiedUnderItsKindsNameWithTheExtensionOfItsRealFormat) {
    const QString jpegBytes = writeTestPicture(fx.folders().temporary() + "/real.jpg");
    const QString pngBytes = writeTestPicture(fx.folders().temporary() + "/real.png");
    // Name and content are kept apart, so a picked file can claim one format and hold another.
    struct Case {
        QString picked;
        QString content;  // the picture whose bytes the picked file holds
        PhotoKind kind;
        QString stored;
    };
    // The extension follows the bytes in one fixed spelling: "scan" without any extension becomes
    // .png, me.jpeg becomes .jpg, and card.jpg holding PNG data becomes .png.
    const Case cases[] = {
        {QStringLiteral("front.jpg"), jpegBytes, PhotoKind::idFront,
         QStringLiteral("عميل-7-بطاقة-وجه.jpg")},
        {QStringLiteral("BACK.PNG"), pngBytes, PhotoKind::idBack,
         QStringLiteral("عميل-7-بطاقة-ظهر.png")},
        {QStringLiteral("scan"), pngBytes, PhotoKind::idBack,
         QStringLiteral("عميل-7-بطاقة-ظهر.png")},
        {QStringLiteral("me.jpeg"), jpegBytes, PhotoKind::customerPhoto,
         QStringLiteral("عميل-7-صورة-العميل.jpg")},
        // A name that lies: the content decides.
        {QStringLiteral("card.jpg"), pngBytes, PhotoKind::idFront,
         QStringLiteral("عميل-7-بطاقة-وجه.png")},
        {QStringLiteral("setup.exe"), jpegBytes, PhotoKind::idBack,
         QStringLiteral("عميل-7-بطاقة-ظهر.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        const QString picked = fx.folders().temporary() + "/" + c.picked;
        writeBytes(picked, fileBytes(c.content));
        picker->queueFile(picked);
        // Customer 7 has no row in this database. Saving needs the id for the file name only, and
        // the path it returns is for the caller to store.
        const auto path = awaitTask(saveCustomerPhoto(7, c.kind, photoKindLabel(c.kind)));
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, inFolder(c.stored));
        // The bytes must match exactly, so the picture is copied as it is and not decoded and
        // written out again.
        EXPECT_EQ(fileBytes(*path), fileBytes(picked));
    }
    EXPECT_EQ(picker->titles.first(), QStringLiteral("البطاقة — الوجه"));
}

// Only what decodes as a picture is taken; the refusal leaves nothing in the folder.
TEST_F(CustomerPhotos, AFileThatIsNoPictureIsRefusedAndLeavesNothing) {
    const QString jpeg = writeTestPicture(fx.folders().temporary() + "/whole.jpg", 200, 150);
    // Kept whole so that a case below can use its first eighth: a beginning that looks right with
    // most of the picture missing.
    const QByteArray whole = fileBytes(jpeg);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The second case gives its length of 8 outright because the bytes contain zeros; without it
    // the text would end at the first zero.
    const Case cases[] = {
        {"notes.jpg", QByteArray("this is a shopping list, not a picture\n")},
        {"program.exe", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + QByteArray(400, '\0')},
        {"empty.png", QByteArray()},
        {"cut.jpg", whole.left(whole.size() / 8)},  // starts as a JPEG, decodes as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picked = fx.folders().temporary() + "/" + QString::fromLatin1(c.name);
        writeBytes(picked, c.bytes);
        picker->queueFile(picked);
        try {
            // Reaching the next line means that nothing was thrown, so the missing exception is
            // reported there. The catch then compares the message, which EXPECT_THROW could not
            // do.
            awaitTask(saveCustomerPhoto(4, PhotoKind::idFront, QString()));
            ADD_FAILURE() << "taken as a picture";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), notAPictureSentence());
        }
        // The refused attempt has used up its queued answer, so the file is queued again to put
        // extra photos through the same check.
        picker->queueFile(picked);
        EXPECT_THROW(awaitTask(addExtraPhoto(4, QString())), std::runtime_error);
        // Looked at after both attempts of each case, so neither a finished photo nor a temporary
        // copy may remain.
        EXPECT_TRUE(folderEntries(folder).isEmpty());
    }
}

// The check and the copy run off the UI thread: with the pick answered at once, the task is
// still running when the UI turn that started it ends.
TEST_F(CustomerPhotos, TheCopyRunsOffTheUiThread) {
    const QString picked = writeTestPicture(fx.folders().temporary() + "/big.png", 1600, 1200);
    picker->queueFile(picked);
    auto task = saveCustomerPhoto(8, PhotoKind::customerPhoto, QString());
    // Asked before anything runs the event loop again, as the result could be ready after that.
    EXPECT_FALSE(task.isReady());
    const auto path = awaitTask(std::move(task));
    ASSERT_TRUE(path);
    EXPECT_EQ(fileBytes(*path), fileBytes(picked));
}

// What a killed run leaves: temporary copies and pictures no row names, written before the
// sweep's moment. Named pictures, other files and anything newer stay.
TEST_F(CustomerPhotos, TheSweepRemovesWhatAKilledRunLeft) {
    // The second path has another computer's Windows folder in front. The sweep must match it by
    // file name, or it would remove a picture that is still in use.
    fx.run([this](Db& db) {
        const std::int64_t who = insertTestCustomer(db, QStringLiteral("سامي"));
        setCustomerPhotoPath(db, who, PhotoKind::idFront,
                             inFolder(QStringLiteral("عميل-1-بطاقة-وجه.jpg")));
        insertExtraPhoto(db, who, QStringLiteral("C:\\old\\صور_العملاء\\عميل-1-زيادة-5.png"));
        return 0;
    });
    // The limit lies one minute back and the old files a further hour before it. A file dated 30
    // seconds after the limit is therefore new to the sweep although it is already in the past.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    const QDateTime old = before.addSecs(-3600);
    // Writing a file stamps it with the present, so the wanted time is set afterwards, through an
    // open file as setFileTime() requires.
    const auto place = [&](const QString& name, const QDateTime& when) {
        writeTestPicture(inFolder(name));
        QFile file(inFolder(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    place(QStringLiteral("عميل-1-بطاقة-وجه.jpg"), old);               // named by the row
    place(QStringLiteral("عميل-1-زيادة-5.png"), old);                 // named by an extra photo
    place(QStringLiteral("عميل-1-بطاقة-ظهر.jpg"), old);               // named by nobody
    place(QStringLiteral("عميل-9-زيادة-7.jpg"), old);                 // a customer long gone
    place(QStringLiteral(".جديدة-0123abcd.tmp"), old);                // a copy cut short
    place(QStringLiteral("صورة المحل.jpg"), old);                     // not one of ours
    place(QStringLiteral("عميل-1-زيادة-8.jpg"), before.addSecs(30));  // being stored now
    // The three are the card back that no row names, the extra photo of customer 9 and the
    // temporary copy. The shop's picture is just as old and unnamed, but its name does not follow
    // the pattern of customer photos.
    EXPECT_EQ(fx.run([&](Db& db) { return sweepStrayPhotoFiles(db, before); }), 3);
    // The extra photo numbered 8 has no row yet and stays because it is newer than the limit: a
    // photo gets its file before its row, so a fresh file without a row may be a save in progress.
    EXPECT_EQ(
        folderEntries(folder),
        (QStringList{QStringLiteral("صورة المحل.jpg"), QStringLiteral("عميل-1-بطاقة-وجه.jpg"),
                     QStringLiteral("عميل-1-زيادة-5.png"), QStringLiteral("عميل-1-زيادة-8.jpg")}));
    // A second sweep with the same limit finds nothing more, so repeating it does no harm.
    EXPECT_EQ(fx.run([&](Db& db) { return sweepStrayPhotoFiles(db, before); }), 0);
}

TEST_F(CustomerPhotos, ReplacingKeepsTheFileWhenThePickedFileIsTheStoredOne) {
    const QString first = writeTestPicture(fx.folders().temporary() + "/a.jpg", 30, 20, Qt::red);
    picker->queueFile(first);
    const QString stored = *awaitTask(saveCustomerPhoto(3, PhotoKind::idFront, QString()));
    const QByteArray bytes = fileBytes(stored);
    ASSERT_FALSE(bytes.isEmpty());

    // Source and target are now the same file. Clearing the target before reading the source would
    // destroy the only copy.
    picker->queueFile(stored);
    EXPECT_EQ(awaitTask(saveCustomerPhoto(3, PhotoKind::idFront, QString())), stored);
    EXPECT_EQ(fileBytes(stored), bytes);

    const QString second = writeTestPicture(fx.folders().temporary() + "/b.jpg", 50, 20, Qt::blue);
    picker->queueFile(second);
    // The path stays the same while the content changes, because id, kind and format are
    // unchanged. Whoever shows the picture cannot tell from the path alone that it was replaced.
    EXPECT_EQ(awaitTask(saveCustomerPhoto(3, PhotoKind::idFront, QString())), stored);
    EXPECT_EQ(fileBytes(stored), fileBytes(second));
    // No temporary copy is left beside it.
    EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("عميل-3-بطاقة-وجه.jpg")});
}

TEST_F(CustomerPhotos, ACancelledPickWritesNothingAndAFailedCopyLeavesNothing) {
    picker->queueCancel();
    EXPECT_FALSE(awaitTask(saveCustomerPhoto(3, PhotoKind::idBack, QString())));
    EXPECT_FALSE(awaitTask(addExtraPhoto(3, QString())));  // empty queue: cancelled too

    // No such file was ever written, so the copy fails at its source. Unlike cancelling, which
    // gives an empty result, this arrives as an exception.
    picker->queueFile(fx.folders().temporary() + QStringLiteral("/gone.jpg"));
    EXPECT_THROW(awaitTask(saveCustomerPhoto(3, PhotoKind::idBack, QString())), std::runtime_error);
    EXPECT_TRUE(folderEntries(folder).isEmpty());
}

TEST_F(CustomerPhotos, ExtraPhotosOfTheSameMillisecondGetNumberedNames) {
    const QString picked = writeTestPicture(fx.folders().temporary() + "/x.JPG");
    QStringList names;
    // The clock does not move between the rounds, so all three photos ask for the same name. The
    // first gets it plain, the later ones get -1 and -2, and no picture overwrites another.
    for (int i = 0; i < 3; ++i) {
        picker->queueFile(picked);
        names << QFileInfo(*awaitTask(addExtraPhoto(5, QStringLiteral("صورة زيادة")))).fileName();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("عميل-5-زيادة-1765000000123.jpg"),
                                  QStringLiteral("عميل-5-زيادة-1765000000123-1.jpg"),
                                  QStringLiteral("عميل-5-زيادة-1765000000123-2.jpg")}));
}

TEST_F(CustomerPhotos, AStoredPhotoAndItsNameAreDurableBeforeItsRowCanBeWritten) {
    const QString picked = writeTestPicture(fx.folders().temporary() + "/y.png");
    // What each sync saw: the path, and whether the photo had its final name by then.
    std::vector<std::pair<QString, bool>> seen;
    // The copy runs off the UI thread, so the observer may be called on a different thread from
    // the one that reads the list.
    std::mutex seenMutex;
    QString expectedName = inFolder(QStringLiteral("عميل-7-زيادة-1765000000123.png"));
    // Records at each sync whether the final name already exists, which reveals the order of
    // syncing and renaming without a look inside the copy.
    setSyncObserverForTesting([&](const QString& path) {
        std::lock_guard lock(seenMutex);
        seen.emplace_back(QFileInfo(path).absoluteFilePath(), QFileInfo::exists(expectedName));
    });
    const QString stored = awaitTask(storePickedExtraPhoto(7, picked));
    // The observer holds references to local variables, so it is taken out before they go.
    setSyncObserverForTesting({});
    ASSERT_EQ(stored, expectedName);
    const QString folderPath = QFileInfo(folder).absoluteFilePath();
    // Two syncs are needed because syncing a file secures its content but not its entry in the
    // directory. Without the second, a power cut could leave a row naming a photo that is not
    // there.
    ASSERT_EQ(seen.size(), 2u);
    // The copy under its temporary name, before it took its name...
    EXPECT_EQ(QFileInfo(seen[0].first).absolutePath(), folderPath);
    EXPECT_TRUE(QFileInfo(seen[0].first).fileName().startsWith(QStringLiteral(".جديدة-")));
    EXPECT_FALSE(seen[0].second);
    // ...then the folder, once the name is in it.
    EXPECT_EQ(seen[1].first, folderPath);
    EXPECT_TRUE(seen[1].second);
}

TEST_F(CustomerPhotos, PhotoAndNationalIdWritesChangeOnlyTheirOwnColumn) {
    fx.run([](Db& db) {
        const auto id = insertTestCustomer(db, QStringLiteral("قديم"));
        auto contract = testContractCompanion(id);
        // The contract starts out marked as synced, so that clearing the mark can be noticed
        // below.
        contract.syncedAt = OptDateTime(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
        const auto contractId = insertTestContract(db, contract);
        // Stands for the copy of the row an open screen still holds, with the old name in it.
        const Customer earlier = *customerById(db, id);
        // Another screen renames him after the photo section read its copy of the row.
        db.execute(QStringLiteral("UPDATE customers SET name = 'جديد' WHERE id = ?"), {id});

        // The result is the number of rows changed: 1 here, and 0 further down for id 999, which
        // does not exist.
        EXPECT_EQ(setCustomerPhotoPath(db, id, PhotoKind::idBack, QStringLiteral("/p/b.jpg")), 1);
        EXPECT_EQ(setCustomerNationalId(db, id, QStringLiteral("29901011234567")), 1);
        // Comparing whole rows proves that no other column moved. Writing the earlier copy back in
        // full would have undone the new name.
        Customer expected = earlier;
        expected.name = QStringLiteral("جديد");
        expected.idBackPath = QStringLiteral("/p/b.jpg");
        expected.nationalId = QStringLiteral("29901011234567");
        EXPECT_EQ(*customerById(db, id), expected);
        // The national id may travel with the contracts' summaries; the photos never do.
        EXPECT_TRUE(isNull(scalar(
            db, QStringLiteral("SELECT synced_at FROM contracts WHERE id = ?"), {contractId})));

        // An empty value clears the column, which is how a slot loses its photo.
        EXPECT_EQ(setCustomerPhotoPath(db, id, PhotoKind::idBack, std::nullopt), 1);
        EXPECT_FALSE(customerById(db, id)->idBackPath);
        EXPECT_EQ(setCustomerPhotoPath(db, 999, PhotoKind::idBack, std::nullopt), 0);
    });
}

TEST_F(CustomerPhotos, DeletingACustomerDeletesHisFilesInsideTheFolderOnly) {
    const QString front = writeTestPicture(inFolder(QStringLiteral("عميل-1-بطاقة-وجه.jpg")));
    const QString extra = writeTestPicture(inFolder(QStringLiteral("عميل-1-زيادة-5.jpg")));
    const QString others = writeTestPicture(inFolder(QStringLiteral("عميل-2-بطاقة-وجه.jpg")));
    const QString secret = writeTestPicture(outside(QStringLiteral("secret.jpg")));
    // Empty when the customer was deleted, otherwise the sentence that says why not.
    const auto refusal = fx.run([&](Db& db) {
        const auto id = insertTestCustomer(db);
        setCustomerPhotoPath(
            db, id, PhotoKind::idFront,
            QStringLiteral("C:\\Users\\x\\Documents\\صور_العملاء\\عميل-1-بطاقة-وجه.jpg"));
        // The row names this file, but it lies outside the folder, so it must outlive the
        // customer. The front, named above by a foreign Windows path, is found in the folder and
        // goes.
        setCustomerPhotoPath(db, id, PhotoKind::idBack, secret);
        insertExtraPhoto(db, id, extra);
        return deleteCustomerWithPhotos(db, QStringLiteral("مدير"), id);
    });
    EXPECT_FALSE(refusal);
    EXPECT_FALSE(QFile::exists(front));
    EXPECT_FALSE(QFile::exists(extra));
    EXPECT_TRUE(QFile::exists(others));
    EXPECT_TRUE(QFile::exists(secret));
}

TEST_F(CustomerPhotos, AFileAnotherCustomerStillNamesStaysWhenACustomerIsDeleted) {
    const QString shared = writeTestPicture(inFolder(QStringLiteral("عميل-2-بطاقة-وجه.jpg")));
    fx.run([&](Db& db) {
        const auto gone = insertTestCustomer(db);
        const auto kept = insertTestCustomer(db);
        setCustomerPhotoPath(db, kept, PhotoKind::idFront, shared);
        // Both customers name the same file, this one through another computer's path. Whether a
        // file is still in use must be decided by its name in the folder, as the two stored texts
        // differ.
        insertExtraPhoto(db, gone, QStringLiteral("E:\\old\\عميل-2-بطاقة-وجه.jpg"));
        EXPECT_FALSE(deleteCustomerWithPhotos(db, QString(), gone));
    });
    EXPECT_TRUE(QFile::exists(shared));
}

TEST_F(CustomerPhotos, ARefusedDeletionKeepsEveryFile) {
    const QString front = writeTestPicture(inFolder(QStringLiteral("عميل-1-بطاقة-وجه.jpg")));
    const auto refusal = fx.run([&](Db& db) {
        const auto id = insertTestCustomer(db);
        setCustomerPhotoPath(db, id, PhotoKind::idFront, front);
        // One contract is enough to block the deletion, and the refusal gives the count, here 1.
        insertTestContract(db, testContractCompanion(id));
        return deleteCustomerWithPhotos(db, QStringLiteral("مدير"), id);
    });
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith(QStringLiteral("العميل ده عليه 1 عقد")));
    // Files may go only once the deletion is certain; removed any earlier, they would be lost to a
    // customer who stays.
    EXPECT_TRUE(QFile::exists(front));
}

// What a restore brings back: the database file and the photos folder's files, put into the
// local photos folder of whatever computer it runs on. Here the copies are taken before the
// deletion and laid into a second home, as a backup restored on another computer would be.
TEST_F(CustomerPhotos, DeleteThenRestoreBringsBackRowsAndFiles) {
    const QString picked = writeTestPicture(fx.folders().temporary() + "/p.jpg", 30, 30, Qt::red);
    picker->queueFile(picked);
    // The files are stored under id 1 before the customer has a row. The check below confirms that
    // the first insert really gets that id.
    const QString front = *awaitTask(saveCustomerPhoto(1, PhotoKind::idFront, QString()));
    picker->queueFile(picked);
    const QString extra = *awaitTask(addExtraPhoto(1, QString()));
    const std::int64_t id = fx.run([&](Db& db) {
        const auto customer = insertTestCustomer(db, QStringLiteral("سامي"));
        EXPECT_EQ(customer, 1);
        setCustomerPhotoPath(db, customer, PhotoKind::idFront, front);
        insertExtraPhoto(db, customer, extra);
        return customer;
    });
    // With write-ahead logging, recent changes sit in a separate file beside the database. The
    // checkpoint moves them into the main file, which is the only one copied here; without it the
    // copy could lack the rows.
    fx.run([](Db& db) { db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
    const QByteArray backupDb = fileBytes(fx.filePath());
    const QByteArray frontBytes = fileBytes(front);
    const QByteArray extraBytes = fileBytes(extra);

    EXPECT_FALSE(fx.run([&](Db& db) { return deleteCustomerWithPhotos(db, QString(), id); }));
    EXPECT_TRUE(folderEntries(folder).isEmpty());

    // The log's undo brings back the rows with their old paths; the files went with the
    // deletion, so the slots count them missing.
    fx.run([&](Db& db) {
        // The newest log entry is the deletion just made, as nothing else has been written since.
        const auto entry = scalar(db, QStringLiteral("SELECT MAX(id) FROM audit_log"));
        EXPECT_FALSE(undoAuditEntry(db, std::get<std::int64_t>(entry), QString()));
        EXPECT_EQ(customerById(db, id)->idFrontPath, front);
        EXPECT_EQ(extraPhotosOf(db, id).size(), 1u);
        // The path is back but leads to no file: the undo restores rows, not pictures.
        EXPECT_FALSE(resolvePhotoPath(customerById(db, id)->idFrontPath));
    });

    // From here on this second set of folders is the current one, so the photo folder has to be
    // asked for again; the fixture's own member still holds the first.
    TempFolders otherComputer;
    const QString otherFolder = customerPhotosDirectory();
    ASSERT_NE(otherFolder, folder);
    // The files keep their names under the new folder. That is enough, because the old directory
    // in the stored paths is ignored when they are resolved.
    writeBytes(otherFolder + QStringLiteral("/") + QFileInfo(front).fileName(), frontBytes);
    writeBytes(otherFolder + QStringLiteral("/") + QFileInfo(extra).fileName(), extraBytes);
    const QString restoredPath = otherComputer.documentsFile(QStringLiteral("morvek.sqlite"));
    writeBytes(restoredPath, backupDb);
    Db restored = Db::open(restoredPath);
    const Customer row = *customerById(restored, id);
    const std::vector<ExtraPhoto> photos = extraPhotosOf(restored, id);
    ASSERT_EQ(photos.size(), 1u);
    // The restored row still holds the first computer's path, and yet it leads to the file in the
    // second folder.
    EXPECT_EQ(resolvePhotoPath(row.idFrontPath),
              otherFolder + QStringLiteral("/") + QFileInfo(front).fileName());
    EXPECT_EQ(fileBytes(*resolvePhotoPath(photos[0].path)), extraBytes);
}

TEST_F(CustomerPhotos, ARestoredFileWithPathsOutsideTheFolderReachesNoFileThere) {
    const QString secret = writeTestPicture(outside(QStringLiteral("morvek-keys.png")));
    const QString deep = writeTestPicture(fx.folders().root() + QStringLiteral("/etc/passwd"));
    const QByteArray secretBytes = fileBytes(secret);
    const std::int64_t id = fx.run([&](Db& db) {
        const auto customer = insertTestCustomer(db);
        setCustomerPhotoPath(db, customer, PhotoKind::idFront, secret);
        // Starts inside the photo folder and then climbs two levels, out of it and out of the
        // documents folder. A check that looked only at how the path begins would let it pass.
        setCustomerPhotoPath(db, customer, PhotoKind::idBack,
                             folder + QStringLiteral("/../../etc/passwd"));
        setCustomerPhotoPath(db, customer, PhotoKind::customerPhoto, deep);
        // The database file itself is named as an extra photo; deleting what this row names would
        // take away the data in use.
        insertExtraPhoto(db, customer, fx.filePath());
        return customer;
    });
    fx.run([&](Db& db) {
        const Customer row = *customerById(db, id);
        for (const OptText& path : {row.idFrontPath, row.idBackPath, row.photoPath})
            EXPECT_FALSE(resolvePhotoPath(path));
        for (const ExtraPhoto& photo : extraPhotosOf(db, id)) {
            EXPECT_FALSE(resolvePhotoPath(photo.path));
            deleteFileIfExists(photo.path);
        }
        // Deleting the customer goes through the same paths once more. It must succeed without
        // touching those files, so paths that lead nowhere do not hold it up.
        EXPECT_FALSE(deleteCustomerWithPhotos(db, QString(), id));
    });
    // The content is compared and not just the file's existence, so an overwritten file would be
    // noticed too.
    EXPECT_EQ(fileBytes(secret), secretBytes);
    EXPECT_TRUE(QFile::exists(deep));
    EXPECT_TRUE(QFile::exists(fx.filePath()));
}
