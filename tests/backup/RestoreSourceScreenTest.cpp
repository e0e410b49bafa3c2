// Widget tests of the first-run restore: the chooser's options, a chosen file copied in, the
// preview and what it offers, and the restore that ends in the restart dialog.

#include <sqlite3.h>
#include <QElapsedTimer>
#include <QLabel>
#include <iostream>

#include "BackupScreensFixture.h"
#include "backup/BackupScreenTexts.h"
#include "backup/DriveBackups.h"
#include "backup/GoogleServices.h"
#include "backup/ui/RestoreSourceScreen.h"
#include "data/Schema.h"
#include "data/Sqlite.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "testkit/BackupHome.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/ModalChecks.h"
#include "testkit/ScopeSettings.h"
#include "testkit/SqlHelpers.h"

namespace {

// Adds three helpers to the backup fixture: opening the restore page, tapping a card by object
// name, and reading the preview's visible lines. The tests reach the page through the navigator
// and find its parts by object name, so renaming a widget breaks them.
class RestoreSourceScreenTest : public BackupScreensTest {
  protected:
    // Opens the restore page over the current top page and takes the new top page as the result.
    // The checks are EXPECTs because ASSERT cannot be used in a function that returns a value; if
    // the cast fails, the caller still gets null. It waits only for the file option, so a local
    // backup's card needs its own wait.
    RestoreSourceScreen* openScreen() {
        openRestore(*scope, navigator->topPage());
        auto* screen = dynamic_cast<RestoreSourceScreen*>(navigator->topPage());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(waitUntil([&] { return shown("fileOption") != nullptr; }));
        return screen;
    }
    // Returns false when no card of that name is shown, so a caller's ASSERT_TRUE stops the test
    // there instead of waiting for a result that cannot come.
    bool tap(const char* name) {
        auto* card = shown<TapSurface>(name);
        if (!card) return false;
        card->tap();
        return true;
    }
    QStringList previewLines() const {
        QStringList lines;
        // Lines hidden inside the window are left out, so the positions tests read, 0 and 1, count
        // visible lines only.
        for (QLabel* l : window()->findChildren<QLabel*>(QStringLiteral("previewLine")))
            if (l->isVisibleTo(window())) lines << l->text();
        return lines;
    }
};

}  // namespace

TEST_F(RestoreSourceScreenTest, WithoutBackupsTheLocalOptionIsAbsentAndDriveNeedsTheBuildsClient) {
    setGoogleClient(GoogleClient{});  // a build without an OAuth client
    openScreen();
    EXPECT_EQ(shown("newestLocalOption"), nullptr);
    ASSERT_TRUE(tap("driveOption"));
    EXPECT_TRUE(snackSays(driveNotSetUpSentence()));
    EXPECT_NE(shown("fileOption"), nullptr);
    // The refusal must leave the page idle, with its chooser still usable.
    EXPECT_FALSE(shown<RestoreSourceScreen>("restoreScreen")->isWorking());
    // The empty client was set through a free function, not on the screen, so it has to be put
    // back here.
    resetGoogleServices();
}

TEST_F(RestoreSourceScreenTest, OnlySafetyCopiesOfferTheNewestSafetyCopy) {
    // Two safety copies and no ordinary backup: the card must appear for these alone, and must
    // describe the one from two days ago, not the one from five.
    placeFile(QStringLiteral("قبل_الاستعادة_2024-06-10_10-00-00.zip"), "a", daysAgo(5));
    const QString newer =
        placeFile(QStringLiteral("قبل_الاستعادة_2024-06-13_10-00-00.zip"), "b", daysAgo(2));
    openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("newestLocalOption") != nullptr; }));
    // Rebuilt by hand to match the newer file: its path, its time, and a size of 1 for the single
    // byte "b".
    const BackupFile b{newer, daysAgo(2), 1};
    bool subtitleShown = false;
    // The subtitle is searched for by its text among the labels inside the card; one match is
    // enough, since the flag stays true once set.
    for (QLabel* l : shown("newestLocalOption")->findChildren<QLabel*>())
        subtitleShown |= l->text() == newestLocalOptionSubtitle(b, now());
    EXPECT_TRUE(subtitleShown);
    shootTall(QStringLiteral("restore_first_run_chooser"), 1200);
}

TEST_F(RestoreSourceScreenTest, AFileOfAnotherKindIsRefusedAndAChosenBackupReplacesOneOfItsName) {
    // Set before the backup is taken, so that the name is inside it and can be read back as the
    // preview's title.
    setting(QStringLiteral("business_name"), QStringLiteral("محل الأمل"));
    const BackupFile made = takeRealBackup(daysAgo(1));
    const QString name = QFileInfo(made.file).fileName();
    // A file of that name already lies in the backup folder; the chosen one takes its place.
    const QString picked = outsideFile(name, fileBytes(made.file));
    // The real backup now exists only outside the folder. The next line puts different bytes under
    // the same name, so the byte comparison further down passes only if the chosen file took that
    // place.
    QFile::remove(made.file);
    placeFile(name, "an older file of the same name", daysAgo(9));
    RestoreSourceScreen* screen = openScreen();

    // First choice: a .txt file, which must be refused by a message without the page starting
    // work.
    picker->answers = {outsideFile(QStringLiteral("notes.txt"), "text")};
    ASSERT_TRUE(tap("fileOption"));
    EXPECT_TRUE(snackSays(QStringLiteral("الملف ده مش نسخة بيلومار — النسخة بتكون ملف .zip")));
    EXPECT_FALSE(screen->isWorking());

    picker->answers = {picked};
    ASSERT_TRUE(tap("fileOption"));
    // The candidate is set once the chosen file has been accepted, so the copy in the backup
    // folder can be compared from here on.
    ASSERT_TRUE(waitUntil([&] { return screen->candidate().has_value(); }));
    EXPECT_EQ(fileBytes(backupFolder() + QLatin1Char('/') + name), fileBytes(picked));
    ASSERT_TRUE(waitUntil([&] { return shown("previewCard") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("previewTitle")->text(), QStringLiteral("محل الأمل"));
    EXPECT_EQ(previewLines().value(0), QStringLiteral("4 عميل"));
    EXPECT_EQ(previewLines().value(1), QStringLiteral("4 عقد"));
    EXPECT_NE(shown("restoreMyDataButton"), nullptr);
    shootTall(QStringLiteral("restore_first_run_preview"), 1200);

    // "Not my backup" goes back to the chooser.
    ASSERT_TRUE(click("notMyBackupButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("fileOption") != nullptr; }));
    EXPECT_FALSE(screen->candidate().has_value());
}

TEST_F(RestoreSourceScreenTest, ABackupOfANewerProgramShowsTheRedBoxAndNoRestoreButton) {
    // A bare database instead of a zip, with its ending in capitals; it must still be offered as
    // the newest local option.
    const QString path = backupFolder() + QStringLiteral("/data.SQLITE");
    {
        // The connection lives only in this inner block, so it is gone before setModified stamps
        // the file's time.
        const SqliteConnection db = SqliteConnection::open(path);
        // One above schemaVersion is the smallest version that counts as newer. Only app_settings
        // is created, so the preview has to give zero customers and contracts for a file that
        // lacks the other tables.
        const QByteArray sql =
            QStringLiteral(
                "CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT); "
                "INSERT INTO app_settings VALUES ('business_name', 'محل النور'); "
                "PRAGMA user_version = %1;")
                .arg(schemaVersion + 1)
                .toUtf8();
        ASSERT_EQ(sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    setModified(path, daysAgo(1));
    RestoreSourceScreen* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("newestLocalOption") != nullptr; }));
    ASSERT_TRUE(tap("newestLocalOption"));
    ASSERT_TRUE(waitUntil([&] { return shown("previewCard") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("previewTitle")->text(), QStringLiteral("محل النور"));
    // No photos and no users: neither line is there.
    EXPECT_EQ(previewLines(), (QStringList{QStringLiteral("0 عميل"), QStringLiteral("0 عقد"),
                                           QStringLiteral("مفيش عمليات متسجلة")}));
    EXPECT_NE(shown("previewTooNew"), nullptr);
    EXPECT_EQ(shown("restoreMyDataButton"), nullptr);
    // Called directly, past the missing button, to show that the method itself refuses a newer
    // backup. The posted events run next, so that work it had queued would show up before the
    // checks.
    screen->restoreFromPreview();
    runPostedEvents();
    EXPECT_FALSE(screen->isWorking());
    EXPECT_EQ(shown("restartDialog"), nullptr);
    shootTall(QStringLiteral("restore_first_run_preview_newer"), 1200);
}

TEST_F(RestoreSourceScreenTest, RestoringFromThePreviewEndsInTheRestartDialogWithItsOwnText) {
    const BackupFile made = takeRealBackup(daysAgo(1));
    // Added after the backup, so this customer is in the live database but not in the copy. Its
    // absence at the end proves that the file was really replaced.
    customer(QStringLiteral("زائر بعد النسخة"), QStringLiteral("0100"));
    RestoreSourceScreen* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("newestLocalOption") != nullptr; }));
    ASSERT_TRUE(tap("newestLocalOption"));
    ASSERT_TRUE(waitUntil([&] { return shown("restoreMyDataButton") != nullptr; }));
    ASSERT_TRUE(click("restoreMyDataButton"));
    // The restore has to finish before the dialog appears, hence the explicit, long limit.
    ASSERT_TRUE(waitUntil([&] { return shown("restartDialog") != nullptr; }, 30000));
    EXPECT_EQ(shown<QLabel>("restartDialogText")->text(),
              QStringLiteral("اضغط عشان يقفل البرنامج، وافتحه تاني تلاقي محلك زي ما سبته."));
    // Lets pending layout work finish before the dialog's buttons and scrolling are measured.
    runPostedEvents();
    EXPECT_TRUE(routeButtonsStandWhole(window()));
    EXPECT_FALSE(routeScrolls(window()));
    saveScreenshot(*window(), QStringLiteral("restore_first_run_restart_dialog"));
    // The page stays on its working view: there is no way back.
    EXPECT_TRUE(screen->isWorking());
    EXPECT_NE(shown("restoreWorking"), nullptr);
    ASSERT_TRUE(click("restartDialogClose"));
    // The fixture records exit codes instead of ending the process. Comparing the whole list also
    // checks the number of exits: a second one would give {0, 0}.
    EXPECT_EQ(exits->codes, std::vector<int>{0});
    const auto rows = BackupHome::dumpFile(folders.documentsFile(QStringLiteral("morvek.sqlite")));
    EXPECT_FALSE(rows.at(QStringLiteral("customers"))
                     .join(QString())
                     .contains(QStringLiteral("زائر بعد النسخة")));
    (void)made;
}

TEST_F(RestoreSourceScreenTest, ADamagedChosenFileShowsItsSentenceAndTheChooserReturns) {
    // The ending is .zip, so the name passes, but 2048 letters "z" are no archive; the refusal
    // must come from opening the file.
    picker->answers = {outsideFile(QStringLiteral("نسخة_قديمة.zip"), QByteArray(2048, 'z'))};
    RestoreSourceScreen* screen = openScreen();
    const auto databaseBefore =
        BackupHome::dumpFile(folders.documentsFile(QStringLiteral("morvek.sqlite")));
    // Hidden files are listed too, so a leftover under a dotted name would also make the
    // comparison fail.
    const QStringList folderBefore = QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(tap("fileOption"));
    EXPECT_TRUE(snackSays(QStringLiteral("ملف النسخة تالف — مش قادرين نفتحه")));
    ASSERT_TRUE(waitUntil([&] { return shown("fileOption") != nullptr; }));
    EXPECT_FALSE(screen->isWorking());
    EXPECT_FALSE(screen->candidate().has_value());
    // Its refused copy is not left to be listed as the newest backup.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), folderBefore);
    EXPECT_EQ(BackupHome::dumpFile(folders.documentsFile(QStringLiteral("morvek.sqlite"))),
              databaseBefore);
}

namespace {

// The generated ten-year shop (bench/, PELLOMAR_BENCH_DB names its file) as the live file.
class GeneratedShopScreens : public RestoreSourceScreenTest {
  protected:
    // Without the variable no database is copied and the clock stays as it was; the test then
    // skips itself.
    void fillShop() override {
        const QByteArray path = qgetenv("PELLOMAR_BENCH_DB");
        if (path.isEmpty()) return;
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(path),
                                folders.documentsFile(QStringLiteral("morvek.sqlite"))));
        clock->set(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    }
};

}  // namespace

// The two halves depend on each other: the backup taken on the first screen is the one the restore
// chooser offers afterwards.
TEST_F(GeneratedShopScreens, BothScreensOnTheTenYearShop) {
    if (qEnvironmentVariableIsEmpty("PELLOMAR_BENCH_DB"))
        GTEST_SKIP() << "PELLOMAR_BENCH_DB names no generated shop";
    openBackup(*scope, navigator->topPage());
    // The empty notice shows that the list has loaded and holds nothing, so the time measured next
    // covers only the backup.
    ASSERT_TRUE(waitUntil([&] { return shown("savedBackupsEmpty") != nullptr; }));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(click("takeBackupButton"));
    ASSERT_TRUE(waitUntil(
        [&] { return shownSnackText(window()).startsWith(QStringLiteral("اتحفظت نسخة")); }, 60000));
    std::cout << "backup of the generated shop from the screen: " << timer.elapsed() << " ms, "
              << listBackups().front().sizeBytes << " bytes\n";
    ASSERT_TRUE(waitUntil([&] { return shown("savedBackupsList") != nullptr; }));
    shootTall(QStringLiteral("backup_screen_generated_shop"));
    // Leaves the backup page, and lets its posted events run, before the restore page is opened
    // from the page beneath.
    navigator->pop();
    runPostedEvents();
    RestoreSourceScreen* screen = openScreen();
    ASSERT_TRUE(waitUntil([&] { return shown("newestLocalOption") != nullptr; }));
    ASSERT_TRUE(tap("newestLocalOption"));
    ASSERT_TRUE(waitUntil([&] { return shown("previewCard") != nullptr; }, 60000));
    // Confirms that the large shop was read, and that the count is long enough to need a thousands
    // separator.
    EXPECT_TRUE(screen->candidate()->preview.customerCount > 10000);
    // Its counts read as the backup screen's restore question writes them ("20,000 عميل").
    const QString question = restoreContentsText(screen->candidate()->preview);
    // The question joins the two counts with " و" attached to the second, so the expected piece is
    // built the same way from the first two preview lines.
    EXPECT_TRUE(
        question.contains(previewLines().value(0) + QStringLiteral(" و") + previewLines().value(1)))
        << qPrintable(question) << " / " << qPrintable(previewLines().join(u'|'));
    shootTall(QStringLiteral("restore_first_run_preview_generated_shop"), 1200);
}

namespace {

// The first run's Drive option against the fake Google, signed in through the fake browser.
class RestoreFromDriveTest : public RestoreSourceScreenTest {
  protected:
    // The fake server is started before the browser and keyring fakes are installed, so a sign-in
    // never meets a server that is not running.
    void SetUp() override {
        RestoreSourceScreenTest::SetUp();
        ASSERT_TRUE(google.start());
        Platform::setUrlOpener(browser);
        Platform::setTokenProtection(keyring);
    }
    // The token protection and the Google services are set outside the fixture, so they are put
    // back once the base has torn down its own part.
    void TearDown() override {
        RestoreSourceScreenTest::TearDown();
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
        resetGoogleServices();
    }
    // Declared before the browser, which is built from it: members are initialised in declaration
    // order.
    FakeGoogle google;
    std::shared_ptr<FakeGoogleBrowser> browser = std::make_shared<FakeGoogleBrowser>(google);
    std::shared_ptr<FakeTokenProtection> keyring = std::make_shared<FakeTokenProtection>();
};

TEST_F(RestoreFromDriveTest, TheNewestCopyIsDownloadedAndPreviewed) {
    const BackupFile made = takeRealBackup(daysAgo(2));
    QFile f(made.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The older copy is not a real archive, so choosing it would not lead to a preview.
    google.addToBackupFolder("نسخة_2024-06-01_10-00-00.zip", "an older copy",
                             "2024-06-01T08:00:00Z");
    google.addToBackupFolder("نسخة_2024-06-13_10-00-00.zip", bytes, "2024-06-13T08:00:00Z");
    // The latest file of the three, but not a backup: picking by time alone would take this one
    // and fail.
    google.addToBackupFolder("ملاحظات.json", "{}", "2024-06-14T08:00:00Z");
    openScreen();
    ASSERT_TRUE(tap("driveOption"));
    ASSERT_TRUE(waitUntil([&] { return shown("previewCard") != nullptr; }, 30000));
    // The local backup made above is still in the folder, so a preview alone would not prove a
    // download; the file under the prefixed name does.
    EXPECT_TRUE(
        QFile::exists(backupFolder() + QStringLiteral("/من_درايف_نسخة_2024-06-13_10-00-00.zip")));
    EXPECT_NE(shown("restoreMyDataButton"), nullptr);
    // The database is not replaced and no setting is written before the restore's own press.
    EXPECT_TRUE(loadedSettings(*scope).driveEmail.isEmpty());
}

TEST_F(RestoreFromDriveTest, AnAccountWithoutCopiesSaysSoAndTheChooserReturns) {
    // The folder is not empty, yet its only file is no backup, so the account must count as having
    // none.
    google.addToBackupFolder("ملاحظات.json", "{}", "2024-06-14T08:00:00Z");
    openScreen();
    ASSERT_TRUE(tap("driveOption"));
    EXPECT_TRUE(
        snackSays(QStringLiteral("مفيش نسخ بيلومار على الحساب ده. لو نسختك على جي ميل "
                                 "تاني، ادوس تاني واختار الحساب الصح.")));
    EXPECT_NE(shown("fileOption"), nullptr);
}

}  // namespace
