// Drive answers cut off in their body by the fake Google, each kind the program reads (a list,
// the folder search, the folder and file creations, the token refresh and the code exchange):
// every one is a lost connection said in its own sentence, never an empty list, a second folder
// or copy, or a grant that no longer holds.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "backup/BackupFiles.h"
#include "backup/DriveAccount.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleSignIn.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/PhotoFiles.h"

namespace {

using Cut = FakeGoogle::Cut;

// The two ways an answer is cut: its connection closed before the length it announced, and a
// whole-looking answer that holds only the first half of the body.
const std::vector<std::pair<const char*, Cut>> cutWays{
    {"connection closed midway", Cut::connection}, {"body short", Cut::body}};

const QString lostUpload =
    QStringLiteral("الاتصال بجوجل اتقطع قبل ما يكمّل — النسخة اتحفظت على الجهاز بس.");

// The sentence of the DriveError a task ends with; a failure of the test when it ends otherwise.
template <class T>
QString driveSentenceOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task), 20000);
        ADD_FAILURE() << "no failure";
    } catch (const DriveError& error) {
        return error.message();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another error: " << error.what();
    }
    return QString();
}

QString localBackup(const QString& name) {
    const QString path = QDir(backupFolder()).filePath(name);
    writeBytes(path, name.toUtf8());
    return path;
}

int backupFolders(const FakeGoogle& google) {
    int n = 0;
    for (const FakeGoogle::File& f : google.files())
        if (f.mimeType == driveFolderMimeType && f.name == driveFolderName().toStdString()) ++n;
    return n;
}

int filesNamed(const FakeGoogle& google, const QString& name) {
    int n = 0;
    for (const FakeGoogle::File& f : google.files())
        if (f.name == name.toStdString()) ++n;
    return n;
}

QStringList listedNames() {
    QStringList names;
    for (const DriveBackupFile& f : awaitTask(listDriveBackups(), 20000)) names << f.name;
    names.sort();
    return names;
}

// What the listings' queries hold: the folder search names the folder's type; the copies'
// listing (also the guard's) is the folder's files with no name.
const std::string folderSearch = driveFolderMimeType;
const std::string copiesListing = "in parents and trashed";

}  // namespace

TEST(DriveCutAnswers, AListCutOffIsALostConnectionNeverAnEmptyList) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    awaitTask(uploadBackupToDrive(localBackup(QStringLiteral("نسخة_أولى.zip"))), 20000);
    const QStringList copies{QStringLiteral("نسخة_أولى.zip")};
    for (const auto& [way, how] : cutWays) {
        for (const auto& [what, holds] : {std::pair{"the folder search", folderSearch},
                                          std::pair{"the copies", copiesListing}}) {
            SCOPED_TRACE(std::string(way) + ", " + what);
            fx.google.cutNextAnswer("GET", "/drive/v3/files", how, holds);
            EXPECT_EQ(driveSentenceOf(listDriveBackups()), lostConnectionSentence());
            EXPECT_EQ(listedNames(), copies);
        }
    }
}

TEST(DriveCutAnswers, AnUploadWithACutAnswerMakesNoSecondFolderOrCopyAndAsksNoNewLink) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // The folder's creation answered in part: the folder made is found and used.
    fx.google.cutNextAnswer("POST", "/drive/v3/files", Cut::connection);
    awaitTask(uploadBackupToDrive(localBackup(QStringLiteral("نسخة_0.zip"))), 20000);
    EXPECT_EQ(backupFolders(fx.google), 1);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("نسخة_0.zip")});
    int n = 0;
    for (const auto& [way, how] : cutWays) {
        SCOPED_TRACE(way);
        // The folder search cut: the upload fails as lost, with no folder made beside the one.
        const QString local = localBackup(QStringLiteral("نسخة_%1.zip").arg(++n));
        fx.google.cutNextAnswer("GET", "/drive/v3/files", how, folderSearch);
        EXPECT_EQ(driveSentenceOf(uploadBackupToDrive(local)), lostUpload);
        EXPECT_EQ(backupFolders(fx.google), 1);
        EXPECT_EQ(filesNamed(fx.google, QFileInfo(local).fileName()), 0);
        EXPECT_TRUE(QFile::exists(local));

        // The token refresh cut: lost too, and the grant still holds for the next upload.
        fx.google.cutNextAnswer("POST", "/token", how);
        EXPECT_EQ(driveSentenceOf(uploadBackupToDrive(local)), lostUpload);
        EXPECT_TRUE(QFile::exists(*driveAccountFile()));

        // The upload's own answer cut: Drive made the copy, which is taken as this one's.
        fx.google.cutNextAnswer("POST", "/upload/drive/v3/files", how);
        EXPECT_NO_THROW(awaitTask(uploadBackupToDrive(local), 20000));
        EXPECT_EQ(filesNamed(fx.google, QFileInfo(local).fileName()), 1);
        // In the one folder, so listed (the guard leaves the newest copy alone).
        EXPECT_EQ(listedNames(), QStringList{QFileInfo(local).fileName()});
    }
    EXPECT_EQ(backupFolders(fx.google), 1);
}

TEST(DriveCutAnswers, ACutTokenAnswerIsALostConnectionNotALostGrant) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    for (const auto& [way, how] : cutWays) {
        SCOPED_TRACE(way);
        awaitTask(deleteDriveAccount());
        // The link's code exchange: the link fails as lost and the next one links.
        fx.google.cutNextAnswer("POST", "/token", how, "authorization_code");
        EXPECT_EQ(driveSentenceOf(linkGoogleAccount()), lostConnectionSentence());
        EXPECT_FALSE(QFile::exists(*driveAccountFile()));
        awaitTask(linkGoogleAccount(), 20000);
        // The refresh that opens every Drive step.
        fx.google.cutNextAnswer("POST", "/token", how, "refresh_token");
        EXPECT_EQ(driveSentenceOf(openDriveClient()), lostConnectionSentence());
        EXPECT_NO_THROW(awaitTask(openDriveClient(), 20000));
    }
    // A connection dropped before any answer is lost as well; a server not there is no internet.
    fx.google.dropAfterExchangingCode();
    EXPECT_EQ(driveSentenceOf(linkGoogleAccount()), lostConnectionSentence());
    fx.google.stop();
    EXPECT_EQ(driveSentenceOf(openDriveClient()), offlineSentence());
}
