/*
 * Exercises the Drive backup, account storage, hand-over and device identity code, mostly against
 * a fake Google whose files, requests and planned failures the tests can reach directly. The
 * pruning and interval rules are plain functions, so tables check them with no network. The
 * networked tests build a DriveFixture, link an account, then run coroutines to their end through
 * awaitTask and compare three things: what the fake holds, what is on disk, and the sentence a
 * DriveError carries. Folder and database paths come from free functions, so a TempFolders, alone
 * or inside the fixture, has to be alive before a test writes anything. Planned failures are armed
 * just before the call they are meant for, because they hit the next matching request.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>

#include "backup/BackupFiles.h"
#include "backup/DeviceIdentity.h"
#include "backup/DriveAccount.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleHttp.h"
#include "backup/GoogleSignIn.h"
#include "backup/Handover.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/SqlHelpers.h"

namespace {

// Without a stamp appProperties stays unset, which is a different input from a stamp that is
// present but unreadable, such as "x1". Both have to end up in the unstamped group.
DriveFileEntry entry(const QString& id, const QString& name, std::optional<QString> stamp,
                     std::optional<QDateTime> modified = std::nullopt) {
    DriveFileEntry e;
    e.id = id;
    e.name = name;
    e.modifiedTime = modified;
    if (stamp) e.appProperties = QMap<QString, QString>{{"zrDataStamp", *stamp}};
    return e;
}

// Turns a failed upload into its user sentence. An empty result means that the upload went
// through, so comparing with a non-empty sentence also proves that it failed. Exceptions other
// than DriveError pass through and fail the test.
QString driveErrorOf(QCoro::Task<DriveUploadResult> task) {
    try {
        awaitTask(std::move(task), 20000);
    } catch (const DriveError& error) {
        return error.message();
    }
    return QString();
}

// The folder comes from backupFolder(), not from the argument, which is there to make the caller
// hold a live TempFolders. The bytes need not form a real archive, as the tests compare content
// only. The file is closed, and so flushed, when the QFile goes out of scope at the return.
QString writeLocalZip(const TempFolders& folders, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(backupFolder()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    (void)folders;
    return path;
}

}  // namespace

// Checks which files planDrivePrune picks after "new" was uploaded. The new file itself, the two
// hand-over names and the entry with an empty id appear in no expected list, whatever their stamps
// say.
TEST(DriveBackups, PruneTable) {
    const QDateTime db(QDate(2026, 3, 1), QTime(12, 0));
    // The entries "bad" and "notime" carry neither a usable stamp nor a time, while "old" and
    // "later" lie a minute on either side of the database time. That minute decides only when the
    // local stamp is unknown.
    const std::vector<DriveFileEntry> files{
        entry("new", "نسخة_new.zip", "120"),
        entry("a100", "a.zip", "100"),
        entry("a120", "b.zip", "120"),
        entry("a130", "c.zip", "130"),
        entry("bad", "d.zip", "x1"),  // not a number: counts as unstamped
        entry("old", "e.zip", std::nullopt, db.addSecs(-60)),
        entry("later", "f.zip", std::nullopt, db.addSecs(60)),
        entry("notime", "g.zip", std::nullopt),
        entry("hand1", "شغل-بيلومار.zip", "1"),
        entry("hand2", "الشغل-مع.json", std::nullopt),
        entry("", "noid.zip", "1"),
    };
    struct Case {
        std::optional<std::int64_t> stamp;
        std::optional<QDateTime> dbTime;
        std::vector<QString> deleted;
        bool notice;
    };
    // With stamp 120, files stamped 100 and 120 go, while 130 is newer, stays and causes the
    // notice. With 200 nothing is newer, so 130 goes too. With no stamp the stamped files all stay
    // without a notice, and an unstamped file stays only if it is later than the database. With no
    // database time either, "later" goes as well.
    const std::vector<Case> cases{
        {120, db, {"a100", "a120", "bad", "old", "later", "notime"}, true},
        {200, db, {"a100", "a120", "a130", "bad", "old", "later", "notime"}, false},
        {std::nullopt, db, {"bad", "old", "notime"}, false},
        {std::nullopt, std::nullopt, {"bad", "old", "later", "notime"}, false},
    };
    for (const auto& c : cases) {
        const PrunePlan plan = planDrivePrune(files, "new", c.stamp, c.dbTime);
        // The vectors are compared in order, so the plan has to keep the order of the listing. The
        // -1 merely labels the unknown stamp in a failure message.
        EXPECT_EQ(plan.toDelete, c.deleted) << c.stamp.value_or(-1);
        EXPECT_EQ(plan.newestKeptStamp.has_value(), c.notice);
    }
}

// Pins the edges of each interval. Off wins even over a missing last upload, and everyChange is
// due even when the last one was this very moment.
TEST(DriveBackups, UploadDueTable) {
    const QDateTime now(QDate(2026, 3, 31), QTime(10, 0));
    struct Case {
        DriveInterval interval;
        std::optional<QDateTime> last;
        bool due;
    };
    // The limit itself counts as due: 86,399 seconds is too early for daily and 86,400 is enough.
    // Monthly means 30 days, not a calendar month: from 31 March, 30 days back is 1 March and
    // already due.
    const std::vector<Case> cases{
        {DriveInterval::off, std::nullopt, false},
        {DriveInterval::off, now.addDays(-400), false},
        {DriveInterval::everyChange, now, true},
        {DriveInterval::daily, std::nullopt, true},
        {DriveInterval::daily, now.addSecs(-86'399), false},
        {DriveInterval::daily, now.addSecs(-86'400), true},
        {DriveInterval::weekly, now.addDays(-6), false},
        {DriveInterval::weekly, now.addDays(-7), true},
        {DriveInterval::monthly, now.addDays(-29), false},
        {DriveInterval::monthly, now.addDays(-30), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driveUploadDue(c.interval, c.last, now), c.due)
            << static_cast<int>(c.interval) << " "
            << (c.last ? c.last->toString().toStdString() : "none");
}

TEST(DriveBackups, QueryLiteralsAndLocalNamesAreSafe) {
    // The apostrophe and the backslash each get a backslash before them inside the quotes. Left
    // bare, an apostrophe in a name would end the literal early and change the query.
    EXPECT_EQ(driveQueryLiteral(QStringLiteral("a'b\\c")), QStringLiteral("'a\\'b\\\\c'"));
    // Covers the empty name, the two dot names, both kinds of slash, a colon, a line break and a
    // leading space. The name comes from Drive, so it may hold characters that the local system
    // treats as part of a path.
    for (const QString bad : {"", ".", "..", "a/b", "a\\b", "c:x", "a\nb", " x"})
        EXPECT_FALSE(safeLocalFileName(bad).has_value()) << bad.toStdString();
    EXPECT_EQ(safeLocalFileName(QStringLiteral("نسخة_2025.zip")), QStringLiteral("نسخة_2025.zip"));
    EXPECT_FALSE(pathInsideFolder(QStringLiteral("/tmp/x"), QStringLiteral("../y")).has_value());
}

TEST(DriveBackups, UploadListGuardAndDownloadAgainstTheFake) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // The backup folder does not exist yet, and that has to read as an empty list rather than as
    // an error.
    EXPECT_TRUE(awaitTask(listDriveBackups()).empty());
    EXPECT_TRUE(fx.google.files().empty());  // listing makes no folder

    const QString local = writeLocalZip(fx.folders, QStringLiteral("نسخة_2026-03-01_10-00-00.zip"),
                                        QByteArray(3000, 'z'));
    const DriveUploadResult first = awaitTask(uploadBackupToDrive(local), 20000);
    EXPECT_FALSE(first.notice.has_value());
    // The upload made the folder. Its id is needed below to place more files beside the uploaded
    // one.
    const auto folder = fx.google.fileNamed(driveFolderName().toStdString());
    ASSERT_TRUE(folder.has_value());
    // No database file here: the stamp is unknown and no properties are sent.
    const auto uploaded = fx.google.fileNamed("نسخة_2026-03-01_10-00-00.zip");
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_FALSE(uploaded->appProperties.has_value());
    EXPECT_EQ(uploaded->content, QByteArray(3000, 'z'));

    // Puts a file straight into the fake, past the client, so the pruning that follows an upload
    // never sees it in this test.
    auto add = [&](const std::string& name, std::optional<std::string> stamp) {
        FakeGoogle::File f;
        f.name = name;
        f.parents = {folder->id};
        f.content = "c";
        if (stamp) f.appProperties = std::map<std::string, std::string>{{"zrDataStamp", *stamp}};
        return fx.google.addFile(f);
    };
    // The extension is matched without regard to case, so these two are listed. The .json file and
    // the unfinished .part file below are not.
    add("UPPER.ZIP", std::nullopt);
    add("db.SQLITE", std::nullopt);
    add("state.json", std::nullopt);
    add("half.zip.part", std::nullopt);
    // The hand-over's files are not backups to restore from the list.
    add("شغل-بيلومار.zip", std::nullopt);
    add("الشغل-مع.json", std::nullopt);
    const auto listed = awaitTask(listDriveBackups());
    QStringList names;
    for (const auto& f : listed) names << f.name;
    // Sorting makes the check independent of the order Drive answers in. Capitals come before
    // small letters and those before Arabic, which gives the order expected here.
    names.sort();
    EXPECT_EQ(names, (QStringList{"UPPER.ZIP", "db.SQLITE", "نسخة_2026-03-01_10-00-00.zip"}));

    const DriveBackupFile mine = *std::find_if(listed.begin(), listed.end(), [](const auto& f) {
        return f.name.startsWith(QStringLiteral("نسخة"));
    });
    EXPECT_EQ(mine.sizeBytes, 3000);
    const QString got = awaitTask(downloadDriveBackup(mine, backupFolder()), 20000);
    // The download goes into the same folder that still holds the local original, so the prefix
    // keeps the two files apart.
    EXPECT_EQ(QFileInfo(got).fileName(), QStringLiteral("من_درايف_نسخة_2026-03-01_10-00-00.zip"));
    QFile gotFile(got);
    ASSERT_TRUE(gotFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(gotFile.readAll(), QByteArray(3000, 'z'));

    // A name that is not one safe component is never made a local path.
    DriveBackupFile hostile = mine;
    // Only the name changes. The id still points at a real file, so the refusal can come only from
    // the name.
    hostile.name = QStringLiteral("../../evil.zip");
    EXPECT_THROW(awaitTask(downloadDriveBackup(hostile, backupFolder())), DriveError);

    // A download that Drive refuses leaves no part file and no target.
    fx.google.failNext("GET", "/drive/v3/files/", 500);
    DriveBackupFile other = mine;
    other.name = QStringLiteral("other.zip");
    EXPECT_THROW(awaitTask(downloadDriveBackup(other, backupFolder())), DriveError);
    EXPECT_FALSE(QFile::exists(QDir(backupFolder()).filePath("من_درايف_other.zip")));
    EXPECT_FALSE(QFile::exists(QDir(backupFolder()).filePath("من_درايف_other.zip.part")));

    // A download cut off half way is no copy: nothing is left, and the earlier file stays. Its
    // connection closed before the length it announced, or an answer shorter than the size
    // listed: the connection was lost.
    for (const auto how : {FakeGoogle::Cut::connection, FakeGoogle::Cut::body}) {
        fx.google.cutNextAnswer("GET", "/drive/v3/files/", how);
        try {
            // The target name is the one the whole download above already used, so this also shows
            // that a failed repeat does not overwrite or remove the good copy.
            awaitTask(downloadDriveBackup(mine, backupFolder()), 20000);
            ADD_FAILURE() << "a half download was taken for a whole one";
        } catch (const DriveError& error) {
            EXPECT_EQ(error.message(), lostConnectionSentence());
        }
        EXPECT_EQ(fileBytes(got), QByteArray(3000, 'z'));
        EXPECT_FALSE(QFile::exists(got + QStringLiteral(".part")));
    }
}

// Two failures that the user has to tell apart: Drive answering with a refusal, and no answer at
// all. In both the local zip has to survive, since it is then the only copy.
TEST(DriveBackups, AFailedUploadKeepsTheLocalZipAndCountsNothing) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    const QString local =
        writeLocalZip(fx.folders, QStringLiteral("نسخة_2026-03-02_10-00-00.zip"), "abc");

    fx.google.failNext("POST", "/upload/drive/v3/files", 503);
    EXPECT_EQ(driveErrorOf(uploadBackupToDrive(local)),
              QStringLiteral("جوجل درايف رفض الرفع: ") + googleBusySentence());
    EXPECT_FALSE(fx.google.fileNamed("نسخة_2026-03-02_10-00-00.zip").has_value());
    EXPECT_TRUE(QFile::exists(local));

    // Stopping the fake comes last because nothing can be asked of Google afterwards.
    fx.google.stop();
    EXPECT_EQ(driveErrorOf(uploadBackupToDrive(local)),
              QStringLiteral("مفيش إنترنت — النسخة اتحفظت على الجهاز بس."));
    EXPECT_TRUE(QFile::exists(local));
}

// Drive's error answers are read by their cause: the user reads an Arabic sentence after the
// step's prefix, never Google's English (which stays in the error's own text for the log).
TEST(DriveBackups, EachErrorAnswerOfDriveReadsAsTheSentenceOfItsCause) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // The one sentence in this test that stands without the step's prefix: when the grant has
    // ended, the step that met it does not matter, only that the account must be linked again.
    const QString expired = QStringLiteral("الصلاحية انتهت — افتح الإعدادات واربط الحساب تاني.");
    const QString fullDrive =
        QStringLiteral("مساحة جوجل درايف خلصت — امسح حاجات من درايف أو زوّد المساحة وجرّب تاني.");
    const QString tooMany =
        QStringLiteral("طلبات كتير على جوجل درايف في وقت قصير — استنى شوية وجرّب تاني.");
    const QString refused = QStringLiteral(
        "جوجل درايف رفض الطلب — الحساب المربوط ملوش صلاحية على ده. اربط الحساب تاني من "
        "الإعدادات.");
    const QString notThere =
        QStringLiteral("الملف مش موجود على درايف — يمكن اتمسح أو اتنقل. جرّب تاني.");
    const QString other = QStringLiteral(
        "جوجل درايف رفض الطلب — جرّب تاني، ولو اتكررت اربط الحساب تاني من الإعدادات.");
    const QString prefix = QStringLiteral("مقدرناش نقرا النسخ: ");
    struct Case {
        int status;
        int count;
        const char* message;
        const char* reason;
        QString expected;
    };
    // Status 403 appears three times with different meanings, so the reason has to decide between
    // a full drive, too many requests and a missing permission. Status 429, 404 and the 5xx
    // answers speak for themselves, even where the reason is empty.
    const std::vector<Case> cases{
        {500, 1, "Internal Error", "", prefix + googleBusySentence()},
        {503, 1, "Backend Error", "backendError", prefix + googleBusySentence()},
        {502, 1, "", "", prefix + googleBusySentence()},
        // A refused token is refreshed once; refused again, the grant is gone.
        {401, 2, "Invalid Credentials", "authError", expired},
        {403, 1, "The user's Drive storage quota has been exceeded.", "storageQuotaExceeded",
         prefix + fullDrive},
        {403, 1, "User Rate Limit Exceeded", "userRateLimitExceeded", prefix + tooMany},
        {429, 1, "Too Many Requests", "", prefix + tooMany},
        {403, 1, "Insufficient Permission", "insufficientPermissions", prefix + refused},
        {404, 1, "File not found: x.", "notFound", prefix + notThere},
        {400, 1, "Invalid Value", "invalid", prefix + other},
    };
    for (const Case& c : cases) {
        // The count matters for 401: with one refusal the client would renew its token and
        // succeed, and there would be no error to read.
        fx.google.failNext("GET", "/drive/v3/files", c.status, c.count, c.message, c.reason);
        QString shown;
        try {
            awaitTask(listDriveBackups(), 20000);
        } catch (const DriveError& error) {
            // If no error comes, shown stays empty and the comparison below fails, so a listing
            // that wrongly succeeds is caught too.
            shown = error.message();
        }
        EXPECT_EQ(shown, c.expected) << c.status << ' ' << c.reason;
        // No Latin letter may appear, which catches any part of Google's own message slipping into
        // the sentence.
        EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << qPrintable(shown);
    }
    // The same for an upload Drive refuses because it is full.
    const QString local =
        writeLocalZip(fx.folders, QStringLiteral("نسخة_2026-03-02_10-00-00.zip"), "abc");
    // The same cause gives the same sentence, behind the prefix of the upload instead of that of
    // the listing.
    fx.google.failNext("POST", "/upload/drive/v3/files", 403, 1,
                       "The user's Drive storage quota has been exceeded.", "storageQuotaExceeded");
    EXPECT_EQ(driveErrorOf(uploadBackupToDrive(local)),
              QStringLiteral("جوجل درايف رفض الرفع: ") + fullDrive);
}

// Collects log lines and error texts over a full run, then searches them and the files under the
// test's root for every secret the fake gave out.
TEST(DriveBackups, NoFileLogLineOrMessageHoldsAToken) {
    QStringList logged;
    // Qt takes a plain function pointer as its message handler, so the lambda cannot capture the
    // list and reaches it through this static pointer.
    static QStringList* sink = nullptr;
    sink = &logged;
    // The former handler is kept so that it can be put back at the end. Later log lines would
    // otherwise go through sink into a list that no longer exists.
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
    QStringList shown;
    {
        DriveFixture fx;
        ASSERT_TRUE(fx.started);
        awaitTask(linkGoogleAccount(), 20000);
        const QString local = writeLocalZip(fx.folders, QStringLiteral("نسخة_x.zip"), "abc");
        awaitTask(uploadBackupToDrive(local), 20000);
        awaitTask(listDriveBackups());
        // Refused at the first try and again after the renewal.
        fx.google.failNext("GET", "/drive/v3/files", 401, 2, "Invalid Credentials");
        try {
            awaitTask(listDriveBackups());
        } catch (const std::exception& error) {
            shown << QString::fromUtf8(error.what());
        }
        // This takes away the grant itself, so the second error comes from a failed renewal rather
        // than from a refused request. The two may carry different texts, and both are searched.
        fx.google.revokeAllGrants();
        try {
            awaitTask(listDriveBackups());
        } catch (const std::exception& error) {
            shown << QString::fromUtf8(error.what());
        }
        // Read only after the renewals, so that the tokens issued on the way are searched for as
        // well as the first ones.
        const auto secrets = fx.google.issuedSecrets();
        ASSERT_FALSE(secrets.empty());
        // Hidden files are included, because a token left in one would otherwise go unnoticed.
        QDirIterator it(fx.folders.root(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const auto& secret : secrets)
                EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(secret)))
                    << it.filePath().toStdString();
        }
        for (const auto& secret : secrets) {
            for (const QString& line : logged + shown)
                EXPECT_FALSE(line.contains(QString::fromStdString(secret))) << line.toStdString();
        }
    }
    qInstallMessageHandler(previous);
    // Both listings have to have failed. Had one succeeded, its error text would never have been
    // searched and the test would prove less than it seems to.
    EXPECT_EQ(shown.size(), 2);
}

TEST(DriveAccountStorage, WithoutAKeyringTheFileIsTheUsersAloneAndSaysSo) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    // Has to be set before the save, since that is when the protection is chosen.
    fx.keyring->answers = false;
    awaitTask(saveDriveAccount("a@b.c", std::nullopt, "1//tok"));
    EXPECT_EQ(driveAccountProtection(), DriveAccountProtection::unprotected);
    // Each bit here gives the group or others some access. The test below wants none of them set,
    // on the file and on its folder alike.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(*driveAccountFile());
    EXPECT_TRUE(info.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(info.permissions() & others);
    EXPECT_FALSE(QFileInfo(info.absolutePath()).permissions() & others);
    ASSERT_TRUE(awaitTask(loadDriveAccount()).has_value());

    // Within the run a keyring that failed is not asked at every load; a save asks again and
    // puts the token under its protection once it answers.
    fx.keyring->answers = true;
    // The keyring answers again, but the load still reads the unprotected file and leaves it as it
    // is. Only the save below changes the protection.
    EXPECT_EQ(awaitTask(loadDriveAccount())->refresh, QStringLiteral("1//tok"));
    EXPECT_EQ(driveAccountProtection(), DriveAccountProtection::unprotected);
    awaitTask(saveDriveAccount("a@b.c", std::nullopt, "1//tok"));
    EXPECT_EQ(driveAccountProtection(), DriveAccountProtection::byTheSystem);
    EXPECT_EQ(awaitTask(loadDriveAccount())->refresh, QStringLiteral("1//tok"));
}

// Covers moving an account from a file locked with the device key to the system's protection,
// which a plain load does by itself.
TEST(DriveAccountStorage, ADeviceKeyFileIsReadOnceAndRewrittenProtected) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    const QByteArray plain = driveAccountPlainBytes("a@b.c", QStringLiteral("A"), "1//tok");
    const QByteArray old = protectWithDeviceKeyForTests(plain, QByteArray(12, '\x07'));
    // Nothing has been saved in this test yet, so the folder has to be made by hand before the
    // file can be written.
    QDir().mkpath(QFileInfo(*driveAccountFile()).absolutePath());
    QFile file(*driveAccountFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    const auto account = awaitTask(loadDriveAccount());
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->name, QStringLiteral("A"));
    QFile after(*driveAccountFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Just the marker remains. The load rewrote the file, and neither the address nor the token is
    // left in it.
    EXPECT_EQ(after.readAll(), QByteArray("ZRFK1"));
    EXPECT_EQ(driveAccountProtection(), DriveAccountProtection::byTheSystem);

    // On another computer the same file opens nowhere.
    fx.device->id = QStringLiteral("another-machine");
    // The device id takes part in the key, so with another id the same bytes give no value at all
    // rather than garbage.
    EXPECT_FALSE(unprotectWithDeviceKey(old).has_value());
}

TEST(DriveAccountStorage, BadFilesReadAsNoAccount) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    // With the keyring silent, the outcome rests on what the file holds.
    fx.keyring->answers = false;
    // A bare marker, a cut marker, unknown bytes, an empty address, an empty token and text that
    // is not JSON. Each has to read as no account, not as an exception or a half-filled one.
    const std::vector<QByteArray> contents{"ZRDP2",
                                           "ZRD",
                                           QByteArray(27, 'x'),
                                           "ZRPL1{\"email\":\"\",\"name\":null,\"refresh\":\"t\"}",
                                           "ZRPL1{\"email\":\"a\",\"name\":null,\"refresh\":\"\"}",
                                           "ZRPL1not json"};
    for (const QByteArray& content : contents) {
        QDir().mkpath(QFileInfo(*driveAccountFile()).absolutePath());
        QFile file(*driveAccountFile());
        // Truncate matters because the contents differ in length: without it the tail of a longer
        // one would stay behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_FALSE(awaitTask(loadDriveAccount()).has_value()) << content.toStdString();
    }
    QFile file(*driveAccountFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A valid file as the counterpart to the bad ones. The name key is left out altogether, which
    // has to read like a null name and not spoil the account.
    file.write("ZRPL1{\"email\":\"a\",\"refresh\":\"t\"}");
    file.close();
    const auto account = awaitTask(loadDriveAccount());
    ASSERT_TRUE(account.has_value());
    EXPECT_FALSE(account->name.has_value());
}

namespace {

// A database file at the live path with the two tables of the stamp: rows up to the given ids.
void writeStampDatabase(int auditRows, int paymentRows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile().toUtf8().constData(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE audit_log(id INTEGER PRIMARY KEY, x); CREATE TABLE payments(id INTEGER "
        "PRIMARY KEY, x);";
    // SQLite numbers the rows of an empty table 1, 2, 3 and so on, so the count of inserts is also
    // the highest id: 120 rows give the stamp 120.
    for (int i = 1; i <= auditRows; ++i) sql += "INSERT INTO audit_log(x) VALUES (1);";
    for (int i = 1; i <= paymentRows; ++i) sql += "INSERT INTO payments(x) VALUES (1);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

// Each block has fresh folders and so no database at first. No file gives no stamp, while empty
// tables give 0, a known value. Payments count only when the audit log is empty: 0 and 7 give 7,
// but 3 and 7 give 3, not the larger of the two.
TEST(DriveBackups, TheStampComesFromTheAuditLogElseThePayments) {
    {
        TempFolders folders;
        EXPECT_FALSE(awaitTask(localDataStamp()).has_value());
        writeStampDatabase(0, 0);
        EXPECT_EQ(awaitTask(localDataStamp()), 0);
    }
    {
        TempFolders folders;
        writeStampDatabase(0, 7);
        EXPECT_EQ(awaitTask(localDataStamp()), 7);
    }
    {
        TempFolders folders;
        writeStampDatabase(3, 7);
        EXPECT_EQ(awaitTask(localDataStamp()), 3);
    }
}

TEST(DriveBackups, TheGuardKeepsNewerWorkAndTheHandoverFiles) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // Written before the first upload, so that both uploads carry the stamp 120.
    writeStampDatabase(0, 120);
    const QString first = writeLocalZip(fx.folders, QStringLiteral("نسخة_1.zip"), "one");
    awaitTask(uploadBackupToDrive(first), 20000);
    const std::string folder = fx.google.fileNamed(driveFolderName().toStdString())->id;
    ASSERT_EQ(fx.google.fileNamed("نسخة_1.zip")->appProperties,
              (std::map<std::string, std::string>{{"zrDataStamp", "120"}}));

    auto add = [&](const std::string& name, std::optional<std::string> stamp) {
        FakeGoogle::File f;
        f.name = name;
        f.parents = {folder};
        if (stamp) f.appProperties = std::map<std::string, std::string>{{"zrDataStamp", *stamp}};
        fx.google.addFile(f);
    };
    // For the second upload, stamped 120, s100 is older and the first copy is equal, so both go.
    // s130 is newer, so it stays and brings the notice. The hand-over files have no stamp, yet
    // they stay because of their names.
    add("s100.zip", "100");
    add("s130.zip", "130");
    add("شغل-بيلومار.zip", std::nullopt);
    add("الشغل-مع.json", std::nullopt);
    const QString second = writeLocalZip(fx.folders, QStringLiteral("نسخة_2.zip"), "two");
    const DriveUploadResult result = awaitTask(uploadBackupToDrive(second), 20000);
    EXPECT_EQ(result.notice, newerCopyNotice());
    // A set, as the order of the fake's files does not matter. Filtering by parent leaves out the
    // folder itself, which the fake also holds as a file.
    std::set<std::string> left;
    for (const auto& f : fx.google.files())
        if (f.parents == std::vector<std::string>{folder}) left.insert(*f.name);
    EXPECT_EQ(left, (std::set<std::string>{"نسخة_2.zip", "s130.zip", "شغل-بيلومار.zip",
                                           "الشغل-مع.json"}));
    // The queries named the folder by its escaped literal.
    bool listedInFolder = false;
    for (const auto& r : fx.google.requests())
        if (r.path == "/drive/v3/files" && r.query.find("in%20parents") != std::string::npos)
            listedInFolder = true;
    EXPECT_TRUE(listedInFolder);
}

TEST(DeviceIdentity, MadeOnceKeptInItsFileAndLabelledByTheComputer) {
    DriveFixture fx;
    const QString id = deviceIdentity();
    EXPECT_EQ(id.size(), 16);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(id).hasMatch());
    // Dropping the cached value forces the next call to read the file. Without this the equality
    // would hold even if nothing had been stored.
    resetDeviceIdentityCache();
    EXPECT_EQ(deviceIdentity(), id);
    // The file holds the id alone, with no line break after it.
    EXPECT_EQ(fileBytes(QDir(fx.folders.applicationSupport()).filePath("هوية-الجهاز.txt")),
              id.toUtf8());
    EXPECT_EQ(deviceLabel(), QStringLiteral("كمبيوتر DESK-1"));
    // With no computer name to show, the label falls back to the general word instead of ending in
    // a blank.
    fx.device->name.reset();
    EXPECT_EQ(deviceLabel(), QStringLiteral("الكمبيوتر"));
}

TEST(DriveBackups, AnExpiredAccessTokenIsRefreshedBeforeTheNextRequest) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // 30 seconds is less than the 60 of margin, so a new token already counts as expired and the
    // next request has to fetch another.
    fx.google.setAccessLifetimeSeconds(30);  // inside the client's minute of margin
    const QString local = writeLocalZip(fx.folders, QStringLiteral("نسخة_3.zip"), "three");
    awaitTask(uploadBackupToDrive(local), 20000);
    int tokenRequests = 0;
    for (const auto& r : fx.google.requests())
        if (r.path == "/token") ++tokenRequests;
    // The link's code exchange; then one refresh at the opening and one before each of the folder
    // lookup, the folder, the upload and the guard's listing.
    EXPECT_GE(tokenRequests, 6);
    EXPECT_TRUE(fx.google.fileNamed("نسخة_3.zip").has_value());
}

TEST(DriveBackups, ATokenRefusedMidwayIsRenewedOnceAndTheStepGoesOn) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // With nothing set in its place, handoverDrive() works against the fake Google, where the
    // replace step looks for its result.
    setHandoverDrive(nullptr);
    const QString local =
        writeLocalZip(fx.folders, QStringLiteral("نسخة_2026-03-04_10-00-00.zip"), "four");
    const QString handover =
        writeLocalZip(fx.folders, QStringLiteral("تسليم_2026-03-04_10-00-00.zip"), "given");
    // The hand-over file is there first, so that its step below replaces it.
    awaitTask(handoverDrive().uploadHandoverZip(local, {}), 20000);
    auto refuseOnce = [&](const char* method, const char* path) {
        fx.google.failNext(method, path, 401, 1, "Invalid Credentials");
    };
    // Each step with Google refusing its access token once at its own request: the step ends
    // as it would have.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"upload",
         [&] {
             refuseOnce("POST", "/upload/drive/v3/files");
             awaitTask(uploadBackupToDrive(local), 20000);
             const auto copy = fx.google.fileNamed("نسخة_2026-03-04_10-00-00.zip");
             ASSERT_TRUE(copy.has_value());
             EXPECT_EQ(copy->content, QByteArray("four"));
         }},
        {"list",
         [&] {
             refuseOnce("GET", "/drive/v3/files");
             // The copy (the hand-over file is no backup of the list).
             EXPECT_EQ(awaitTask(listDriveBackups(), 20000).size(), 1u);
         }},
        {"download",
         [&] {
             const auto listed = awaitTask(listDriveBackups(), 20000);
             const auto copy = std::find_if(listed.begin(), listed.end(), [](const auto& f) {
                 return f.name == QStringLiteral("نسخة_2026-03-04_10-00-00.zip");
             });
             ASSERT_NE(copy, listed.end());
             // Armed only after the listing, so that the refusal meets the download itself.
             refuseOnce("GET", "/drive/v3/files/");
             const QString got = awaitTask(downloadDriveBackup(*copy, backupFolder()));
             EXPECT_EQ(fileBytes(got), QByteArray("four"));
         }},
        {"replace",
         [&] {
             // PATCH changes an existing file, so this refusal is met only if the client updates
             // the data file instead of creating a second one.
             refuseOnce("PATCH", "/upload/drive/v3/files/");
             awaitTask(handoverDrive().uploadHandoverZip(handover, {}), 20000);
             const auto data = fx.google.fileNamed(handoverDataFileName().toStdString());
             ASSERT_TRUE(data.has_value());
             EXPECT_EQ(data->content, QByteArray("given"));
         }},
    };
    for (const auto& [name, run] : steps) {
        SCOPED_TRACE(name);
        // Caught step by step, so that one failing step is reported under its name and the others
        // still run.
        try {
            run();
        } catch (const DriveError& error) {
            ADD_FAILURE() << qPrintable(error.message());
        }
    }
    // Refused again with the new token: the grant itself is gone, said in the user's words.
    fx.google.failNext("GET", "/drive/v3/files", 401, 2, "Invalid Credentials");
    try {
        awaitTask(listDriveBackups(), 20000);
        ADD_FAILURE() << "a refused grant was taken for a list";
    } catch (const DriveError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("الصلاحية انتهت — افتح الإعدادات واربط الحساب تاني."));
    }
}

TEST(DriveBackups, ACreateAnsweredAfterTheStallLimitCountsAsMadeWhenDriveHoldsIt) {
    DriveFixture fx;
    ASSERT_TRUE(fx.started);
    awaitTask(linkGoogleAccount(), 20000);
    // The client is opened by hand because the test needs to reach its stall limit.
    std::unique_ptr<DriveClient> client = awaitTask(openDriveClient(), 20000);
    // The true asks for the folder to be made when it is missing, as it is here before any upload.
    const QString folder = *awaitTask(findBackupFolder(*client, true), 20000);
    // Lowered only after the folder is ready, so the earlier requests keep the normal limit. The
    // client gives up after 300 ms, well before the answer due at 3000 ms, although the file
    // already exists by then.
    client->http().setStallLimit(std::chrono::milliseconds(300));
    fx.google.answerLateAfterCreating("نسخة_بطيئة.zip", std::chrono::milliseconds(3000));
    // The client gets a pointer to this buffer, so it has to be open for reading and outlive the
    // awaited call.
    QBuffer content;
    content.setData("slow");
    content.open(QIODevice::ReadOnly);
    const DriveFileEntry made = awaitTask(
        client->createFile(QStringLiteral("نسخة_بطيئة.zip"), folder, std::nullopt, &content),
        20000);
    const auto stored = fx.google.fileNamed("نسخة_بطيئة.zip");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(made.id, QString::fromStdString(stored->id));
    EXPECT_EQ(stored->content, QByteArray("slow"));
    // Looked up, not sent again.
    int creates = 0;
    for (const auto& r : fx.google.requests())
        if (r.method == "POST" && r.path == "/upload/drive/v3/files") ++creates;
    // Drive allows several files with the same name in one folder, so a second create would leave
    // a duplicate instead of failing.
    EXPECT_EQ(creates, 1);
}
