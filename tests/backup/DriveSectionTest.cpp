// Widget tests of the Drive section of the backup screen without a reachable Google: what it
// shows before and after a link, the interval, the upload status and notice, unlinking, and an
// upload that fails.

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "BackupScreensFixture.h"
#include "backup/DriveAccount.h"
#include "backup/DriveBackups.h"
#include "backup/DriveSettings.h"
#include "backup/GoogleServices.h"
#include "backup/HandoverState.h"
#include "backup/ui/BackupScreen.h"
#include "backup/ui/DriveSection.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "security/SettingsProvider.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/ScopeSettings.h"

namespace {

// Runs the backup screen against a Google that refuses each connection, so these tests cover what
// the section draws from the stored settings and the stored account, and how it words a failure.
// The tests write that state directly, open the screen, and find its widgets by object name.
class DriveSectionTest : public BackupScreensTest {
  protected:
    void SetUp() override {
        BackupScreensTest::SetUp();
        // The client has to be in place before a section is opened: with an empty one the section
        // shows driveNotSetUp in place of the link button.
        setGoogleClient(GoogleClient{QStringLiteral("test-client"), QStringLiteral("secret")});
        // Google's addresses on a loopback port where nothing listens.
        const QString nowhere = QStringLiteral("http://127.0.0.1:9/");
        // The parts are joined as plain text, so the base has to end in a slash: nowhere + "token"
        // gives the path /token.
        setGoogleEndpoints(GoogleEndpoints{nowhere + "auth", nowhere + "token", nowhere + "revoke",
                                           nowhere + "drive/v3/", nowhere + "upload/drive/v3/"});
        Platform::setTokenProtection(keyring);
    }
    // The base is torn down first, while the fake protection and the test addresses still stand.
    // After that the system's protection and the normal services are put back, so the next test in
    // this process does not inherit them.
    void TearDown() override {
        BackupScreensTest::TearDown();
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
        resetGoogleServices();
    }
    // The settings of a linked account, and the account stored on this computer unless told.
    void link(const QString& interval = QStringLiteral("everyChange"), bool accountHere = true) {
        // Long on purpose: the label that shows it can shorten it, and the test of the linked
        // section checks that the full address is still held.
        const QString email = QStringLiteral("shop.owner.with.a.long.name@example.com");
        // A link has two halves: the settings, which can travel with a restore, and the account
        // stored on this computer. Passing false leaves the second half out, and the section then
        // still offers the link button.
        if (accountHere) {
            awaitTask(saveDriveAccount(email, QStringLiteral("Owner"), QStringLiteral("1//r")));
            // The account was stored behind the screen's back, so its provider is told to read it
            // again.
            driveAccountHereProvider(*scope).refresh();
        }
        // The email marks the settings as linked and the interval says when uploads run. They are
        // written directly, not through the section, so no right of the signed-in user is asked
        // for.
        storeSettingAndRaise(*scope, QStringLiteral("drive_email"), email);
        storeSettingAndRaise(*scope, QStringLiteral("drive_interval"), interval);
        loadedSettings(*scope);
    }
    std::shared_ptr<FakeTokenProtection> keyring = std::make_shared<FakeTokenProtection>();
    // Waits for the explanation because it is there both before and after a link. The account, the
    // copies and the hand-over card may come later, so a test that needs them waits for them
    // itself. The result is null when no section is shown.
    DriveSection* openSection() {
        openBackup(*scope, navigator->topPage());
        EXPECT_TRUE(waitUntil([&] { return shown("driveExplanation") != nullptr; }));
        return shown<DriveSection>("driveSection");
    }
    // Gives an empty string while the box is not there, which lets waitUntil ask again and again
    // before the box is built. An empty result therefore does not tell a missing box from an empty
    // one.
    QString boxText(const char* name) const {
        auto* box = shown<InfoBox>(name);
        return box ? box->text() : QString();
    }
};

// With no email in the settings and no account stored, the parts that need an account are left out
// altogether, not shown disabled.
TEST_F(DriveSectionTest, UnlinkedShowsOnlyTheExplanationAndTheLinkButton) {
    openSection();
    EXPECT_NE(shown("driveLinkButton"), nullptr);
    EXPECT_EQ(shown("driveAccountBox"), nullptr);
    EXPECT_EQ(shown("driveIntervalChoice"), nullptr);
    EXPECT_EQ(shown("driveCopiesTitle"), nullptr);
    shootTall(QStringLiteral("drive-section-unlinked"));
}

TEST_F(DriveSectionTest, ABuildWithoutAClientSaysSo) {
    // Replaces the client that SetUp put in, and must come before the screen opens.
    setGoogleClient(GoogleClient{});
    openSection();
    EXPECT_EQ(shown("driveLinkButton"), nullptr);
    EXPECT_EQ(boxText("driveNotSetUp"), driveNotSetUpSentence());
}

TEST_F(DriveSectionTest, LinkedShowsTheAccountIntervalStatusAndNotice) {
    link();
    // Stored with two spaces at each end; the box is expected to show the sentence without them.
    storeSettingAndRaise(*scope, QStringLiteral("drive_recency_notice"),
                         QStringLiteral("  فيه نسخة أحدث  "));
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveAccountBox") != nullptr; }));
    // Compares the full text, since the text drawn may be cut to the label's width.
    EXPECT_EQ(shown<ElidedLabel>("driveEmail")->fullText(),
              QStringLiteral("shop.owner.with.a.long.name@example.com"));
    auto* interval = shown<QComboBox>("driveIntervalChoice");
    ASSERT_NE(interval, nullptr);
    // The order counts as well as the words: index 0 is "off", which this test and others choose
    // by number, and everyChange is index 1, the entry expected as current below.
    QStringList labels;
    for (int i = 0; i < interval->count(); ++i) labels << interval->itemText(i);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("مقفول"), QStringLiteral("بعد كل عملية"),
                                   QStringLiteral("كل يوم"), QStringLiteral("كل أسبوع"),
                                   QStringLiteral("كل شهر")}));
    EXPECT_EQ(interval->currentText(), QStringLiteral("بعد كل عملية"));
    // Uploads are on and drive_last_upload is still empty, so the box promises a first upload and
    // gives no date.
    EXPECT_EQ(boxText("driveUploadStatus"),
              QStringLiteral("لسه مترفعتش نسخة — أول رفع هيحصل قريب."));
    EXPECT_TRUE(waitUntil([&] { return boxText("driveRecencyNotice") == "فيه نسخة أحدث"; }));
    // Google cannot be reached: the list says why it cannot be read.
    EXPECT_TRUE(
        waitUntil([&] { return boxText("driveCopiesError") == QStringLiteral("مفيش إنترنت."); }));
    shootTall(QStringLiteral("drive-section-linked"));

    // Changed while the screen is open, so the section has to follow the setting. The time is
    // dropped from the sentence: 2024-06-14T08:30 reads as 14 June 2024.
    storeSettingAndRaise(*scope, QStringLiteral("drive_last_upload"),
                         QStringLiteral("2024-06-14T08:30:00.000"));
    EXPECT_TRUE(waitUntil([&] {
        return boxText("driveUploadStatus") == QStringLiteral("آخر رفع ناجح: 14 يونيو 2024");
    }));

    // Choosing "off" saves it and the section warns.
    interval = shown<QComboBox>("driveIntervalChoice");
    interval->setCurrentIndex(0);
    // QComboBox sends activated for a user's choice, not for setCurrentIndex, so the test sends it
    // by hand. Without it the choice would move on the screen and nothing would be saved.
    emit interval->activated(0);
    EXPECT_TRUE(waitUntil([&] {
        return boxText("driveUploadOff") ==
               QStringLiteral("الرفع مقفول — الحساب مربوط بس مفيش حاجة بتترفع.");
    }));
    EXPECT_EQ(loadedSettings(*scope).driveInterval, DriveInterval::off);
    // The warning takes the place of the upload status; the two are not shown together.
    EXPECT_EQ(shown("driveUploadStatus"), nullptr);
}

TEST_F(DriveSectionTest, ALinkRestoredFromAnotherComputerShowsTheLinkButtonHere) {
    // The settings came with a restore; the account stayed on the computer that linked it.
    link(QStringLiteral("everyChange"), false);
    openSection();
    // The settings alone say "linked" here. The section also asks for the account on this
    // computer, so it offers the link button and hides the upload, the copies and the hand-over.
    ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }));
    EXPECT_EQ(shown("driveAccountBox"), nullptr);
    EXPECT_EQ(shown("driveUploadButton"), nullptr);
    EXPECT_EQ(shown("driveCopiesTitle"), nullptr);
    EXPECT_EQ(shown("handoverExplanation"), nullptr);
    // Linked here, the section and the hand-over card show the account.
    awaitTask(saveDriveAccount(QStringLiteral("owner@example.com"), std::nullopt,
                               QStringLiteral("1//r")));
    // The settings are not touched here. Refreshing this one provider has to be enough for both
    // the section and the hand-over card to redraw.
    driveAccountHereProvider(*scope).refresh();
    EXPECT_TRUE(
        waitUntil([&] { return shown("driveAccountBox") && shown("handoverExplanation"); }));
}

// Goes through the dialog twice, first refusing and then agreeing, to show that opening it changes
// nothing by itself. Google's revoke address cannot be reached here, and the account must be
// forgotten all the same.
TEST_F(DriveSectionTest, UnlinkAsksThenForgetsTheAccountAndStopsUploads) {
    link();
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkButton") != nullptr; }));
    ASSERT_TRUE(click("driveUnlinkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") != nullptr; }));
    shootTall(QStringLiteral("drive-unlink-dialog"));
    ASSERT_TRUE(click("confirmNo"));
    // The first dialog has to be gone before the button is pressed again, or the next wait could
    // find the old one.
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") == nullptr; }));
    EXPECT_TRUE(isDriveLinked(loadedSettings(*scope)));

    ASSERT_TRUE(click("driveUnlinkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") != nullptr; }));
    ASSERT_TRUE(click("confirmYes"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }, 20000));
    const AppSettings after = loadedSettings(*scope);
    EXPECT_TRUE(after.driveEmail.isEmpty());
    // Unlinking also turns the interval off, so no upload stays due for an account that is gone.
    EXPECT_EQ(after.driveInterval, DriveInterval::off);
}

TEST_F(DriveSectionTest, AFailedUploadSaysWhyAndKeepsTheLocalBackup) {
    link();
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveUploadButton") != nullptr; }));
    // Counted before the press because an upload first makes a local backup and then sends it. The
    // failure must leave exactly one more than this.
    const std::size_t before = listBackups().size();
    ASSERT_TRUE(click("driveUploadButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("مفيش إنترنت — النسخة اتحفظت على الجهاز بس.")));
    EXPECT_EQ(listBackups().size(), before + 1);
    // The time is noted for a successful upload alone; a failed one must not make the status claim
    // a date.
    EXPECT_TRUE(loadedSettings(*scope).driveLastUpload.isEmpty());
    // The button comes back once the attempt is over, so the user can try again.
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("driveUploadButton")->isEnabled(); }));
}

TEST_F(DriveSectionTest, AnEmployeeWithoutTheBackupRightChangesNothingOfTheDriveLink) {
    // Every right but the backup one, so a refusal below can come from that right alone.
    signIn(UserRole::employee, allRightsBut({Permission::manageBackup}));
    const QString refusal = QStringLiteral("النسخ الاحتياطي مش من صلاحياتك.");
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }));
    // The same refusal is expected four times in this test, so each press has to bring a new
    // snack; comparing the text alone would accept the one left from the press before.
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] { ASSERT_TRUE(click("driveLinkButton")); }));
    EXPECT_FALSE(isDriveLinked(loadedSettings(*scope)));

    // Puts a link in place under the open screen, so that there is an interval, an upload and an
    // unlink for the employee to be refused.
    link(QStringLiteral("daily"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveIntervalChoice") != nullptr; }));
    // Taken after the link and before the presses: a refused upload must not even make the local
    // backup.
    const std::size_t backups = listBackups().size();
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] {
        auto* interval = shown<QComboBox>("driveIntervalChoice");
        interval->setCurrentIndex(0);
        emit interval->activated(0);
    }));
    // The chooser shows the stored interval again.
    EXPECT_TRUE(waitUntil([&] {
        auto* interval = shown<QComboBox>("driveIntervalChoice");
        return interval && interval->currentText() == QStringLiteral("كل يوم");
    }));
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] { ASSERT_TRUE(click("driveUploadButton")); }));
    // The dialog still opens for this employee, so the press is carried through to "yes" before
    // the refusal is looked for.
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] {
        ASSERT_TRUE(click("driveUnlinkButton"));
        ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") != nullptr; }));
        ASSERT_TRUE(click("confirmYes"));
    }));
    // Lets work already queued run first; otherwise a change still on its way would be missed by
    // the checks below.
    runPostedEvents();
    const AppSettings after = loadedSettings(*scope);
    EXPECT_EQ(after.driveInterval, DriveInterval::daily);
    EXPECT_TRUE(isDriveLinked(after));
    EXPECT_TRUE(after.driveLastUpload.isEmpty());
    EXPECT_EQ(listBackups().size(), backups);
}

}  // namespace

namespace {

// The section against the fake Google on loopback, linked through the fake browser.
class DriveSectionOverGoogleTest : public BackupScreensTest {
  protected:
    void SetUp() override {
        BackupScreensTest::SetUp();
        // When this fails, GoogleTest does not run the test's body, so no test goes on without its
        // server.
        ASSERT_TRUE(google.start());
        google.setAccount("owner@example.com", std::string("Owner"));
        Platform::setUrlOpener(browser);
        Platform::setTokenProtection(keyring);
    }
    void TearDown() override {
        BackupScreensTest::TearDown();
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
        resetGoogleServices();
    }
    // Links as a user would, through the button and the fake browser. It waits for the snack and
    // then for the account box, since the section is rebuilt after the link. An ASSERT that fails
    // here ends this helper and not the test that called it.
    void linkThroughTheSection() {
        openBackup(*scope, navigator->topPage());
        ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }));
        ASSERT_TRUE(click("driveLinkButton"));
        ASSERT_TRUE(snackSays(QStringLiteral("اتربط بحساب owner@example.com")));
        ASSERT_TRUE(waitUntil([&] { return shown("driveAccountBox") != nullptr; }));
    }
    // Has to stay declared before the browser: members are built in the order they are declared,
    // and the browser is built from this object.
    FakeGoogle google;
    std::shared_ptr<FakeGoogleBrowser> browser = std::make_shared<FakeGoogleBrowser>(google);
    std::shared_ptr<FakeTokenProtection> keyring = std::make_shared<FakeTokenProtection>();
};

TEST_F(DriveSectionOverGoogleTest, LinkTurnsUploadsOnAndListsTheCopies) {
    // 1048576 bytes are 1024 × 1024, which the subtitle below shows as 1.0 megabytes.
    google.addToBackupFolder("نسخة_2024-06-10_09-05-03.zip", QByteArray(1048576, 'x'),
                             "2024-06-10T07:05:03Z");
    google.addToBackupFolder("ملاحظات.json", "{}", "2024-06-11T07:05:03Z");
    // The hand-over's data is taken through the hand-over only, never restored from this list.
    google.addToBackupFolder("شغل-بيلومار.zip", QByteArray(2048, 'h'), "2024-06-12T07:05:03Z");
    linkThroughTheSection();
    const AppSettings settings = loadedSettings(*scope);
    EXPECT_EQ(settings.driveEmail, QStringLiteral("owner@example.com"));
    // The user chose no interval: linking by itself turns uploads on after each change.
    EXPECT_EQ(settings.driveInterval, DriveInterval::everyChange);
    ASSERT_TRUE(waitUntil([&] { return shown("driveCopyRow") != nullptr; }));
    const auto rows = window()->findChildren<QWidget*>(QStringLiteral("driveCopyRow"));
    // Three files are in the folder and one is a backup copy. The JSON file and the hand-over's
    // data must not get a row with a restore button.
    EXPECT_EQ(rows.size(), 1);
    // The title is the file's name without .zip and with its underscores turned into spaces.
    EXPECT_EQ(shown<ElidedLabel>("driveCopyTitle")->fullText(),
              QStringLiteral("نسخة 2024-06-10 09-05-03"));
    EXPECT_EQ(shown<QLabel>("driveCopySubtitle")->text(),
              QStringLiteral("10 يونيو 2024 • 1.0 ميجابايت"));
    shootTall(QStringLiteral("drive-section-copies"));
}

TEST_F(DriveSectionOverGoogleTest, ASignInThatGoesWrongSaysSoInItsOwnWords) {
    // The browser comes back with another state than the one sent.
    browser->act = FakeGoogleBrowser::Act::wrongState;
    openBackup(*scope, navigator->topPage());
    ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }));
    ASSERT_TRUE(click("driveLinkButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("الربط مع جوجل مكملش — جرّب تاني.")))
        << qPrintable(shownSnackText(window()));
    // An answer with the wrong state must not leave a link behind, not even in the settings.
    EXPECT_FALSE(isDriveLinked(loadedSettings(*scope)));
}

// Google takes a sign-in code once: after the connection went while Google took it, the code is
// not sent again (Google would refuse it and the link would read as gone wrong); the section says
// the connection went, and pressing the button again links.
TEST_F(DriveSectionOverGoogleTest, ALinkCutOffAtTheCodeExchangeSendsTheCodeOnceAndLinksAtTheRetry) {
    // Holds for one exchange, so the second press below gets a normal answer.
    google.dropAfterExchangingCode();
    openBackup(*scope, navigator->topPage());
    ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }));
    ASSERT_TRUE(click("driveLinkButton"));
    // Waits for both the snack and the enabled button: the attempt is then over, and a second
    // sending of the code would already be among the requests counted below.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !shownSnackText(window()).isEmpty() &&
                   shown<QPushButton>("driveLinkButton")->isEnabled();
        },
        20000));
    // Refreshes go to /token too, but nothing is linked yet, so a POST counted at this point is a
    // code exchange.
    const auto exchanges = [&] {
        int n = 0;
        for (const FakeGoogle::Request& r : google.requests())
            if (r.method == "POST" && r.path == "/token") ++n;
        return n;
    };
    EXPECT_EQ(exchanges(), 1);
    EXPECT_NE(shownSnackText(window()), QStringLiteral("الربط مع جوجل مكملش — جرّب تاني."));
    // The colour shows that the snack is an error, which the check above does not: it only rules
    // out one sentence.
    EXPECT_EQ(SnackBar::current(window())->background(), rgb(AppColor::errorRed));
    EXPECT_FALSE(isDriveLinked(loadedSettings(*scope)));
    ASSERT_TRUE(click("driveLinkButton"));
    ASSERT_TRUE(snackSays(QStringLiteral("اتربط بحساب owner@example.com")))
        << qPrintable(shownSnackText(window()));
    EXPECT_TRUE(isDriveLinked(loadedSettings(*scope)));
}

TEST_F(DriveSectionOverGoogleTest, AnAccountKeptWithoutTheSystemsProtectionIsSaidSo) {
    keyring->answers = false;  // no keyring answers on this computer
    // The link must still succeed without a keyring; the section warns about it instead of
    // refusing.
    linkThroughTheSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveTokenUnprotected") != nullptr; }));
    const QString text = shown<InfoBox>("driveTokenUnprotected")->text();
    EXPECT_TRUE(text.contains(QStringLiteral("من غير حماية")));
    // The box names the state, never the token itself.
    for (const std::string& secret : google.issuedSecrets())
        EXPECT_FALSE(text.contains(QString::fromStdString(secret)));
    // Waits for the copies and the hand-over card to finish reading, so the picture does not catch
    // them halfway.
    ASSERT_TRUE(waitUntil([&] { return shown("driveCopiesEmpty") && shown("handoverStatus"); }));
    shootTall(QStringLiteral("drive-section-unprotected"));
}

TEST_F(DriveSectionOverGoogleTest, UploadNowPutsABackupOnDriveAndNotesTheTime) {
    linkThroughTheSection();
    ASSERT_TRUE(click("driveUploadButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("النسخة اترفعت على درايف")));
    EXPECT_FALSE(loadedSettings(*scope).driveLastUpload.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shown("driveCopyRow") != nullptr; }));
    // The sentence holds a fixed day, so it relies on the tests' clock standing at 15 June 2024,
    // not on the computer's date.
    EXPECT_TRUE(waitUntil([&] {
        auto* box = shown<InfoBox>("driveUploadStatus");
        return box && box->text() == QStringLiteral("آخر رفع ناجح: 15 يونيو 2024");
    }));
}

TEST_F(DriveSectionOverGoogleTest, UploadOfflineKeepsTheLocalBackupAndSaysSo) {
    linkThroughTheSection();
    const std::size_t before = listBackups().size();
    // Stopped after the link, so the account is a real one and the upload is what meets the
    // missing server.
    google.stop();
    ASSERT_TRUE(click("driveUploadButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("مفيش إنترنت — النسخة اتحفظت على الجهاز بس.")));
    EXPECT_EQ(listBackups().size(), before + 1);
    EXPECT_TRUE(loadedSettings(*scope).driveLastUpload.isEmpty());
}

// Drive's answers cut off in their body: the copies' list and the hand-over card say the
// connection was lost, never an empty folder or a free work without a date; read again whole,
// they show what Drive holds.
TEST_F(DriveSectionOverGoogleTest, AnswersCutOffShowALostConnectionNotAnEmptyListOrAFreeWork) {
    google.addToBackupFolder("نسخة_2024-06-10_09-05-03.zip", "zip", "2024-06-10T07:05:03Z");
    google.addToBackupFolder(handoverDataFileName().toStdString(), "data", "2024-06-12T07:05:03Z");
    google.addToBackupFolder(
        handoverStateFileName().toStdString(),
        handoverClaimText(QStringLiteral("كمبيوتر البيت"), QStringLiteral("0a1b2c3d"),
                          QStringLiteral("ffffffffffffffff"),
                          QDateTime(QDate(2024, 6, 12), QTime(9, 0)))
            .toUtf8(),
        "2024-06-12T07:05:04Z");
    // Both cuts are set before the link, because the section reads its copies and the hand-over's
    // state as soon as it is linked. Each names text from its own query, so it does not matter
    // which of the two is asked first. Between them they cover both ways of cutting an answer.
    google.cutNextAnswer("GET", "/drive/v3/files", FakeGoogle::Cut::connection,
                         "in parents and trashed");
    google.cutNextAnswer("GET", "/drive/v3/files", FakeGoogle::Cut::body,
                         handoverStateFileName().toStdString());
    linkThroughTheSection();
    EXPECT_TRUE(waitUntil([&] {
        auto* box = shown<InfoBox>("driveCopiesError");
        return box && box->text() == lostConnectionSentence();
    })) << qPrintable(shown<InfoBox>("driveCopiesError")
                          ? shown<InfoBox>("driveCopiesError")->text()
                          : QString());
    EXPECT_TRUE(waitUntil([&] {
        auto* box = shown<InfoBox>("handoverError");
        return box && box->text() == lostConnectionSentence();
    }));
    // A half-read answer must not be taken for a result: no "empty" box, and no word on who holds
    // the work.
    EXPECT_EQ(shown("driveCopiesEmpty"), nullptr);
    EXPECT_EQ(shown("handoverStatus"), nullptr);
    shootTall(QStringLiteral("drive-section-answers-cut"));

    // Each cut was used up by one answer, so reading again gets the whole list. The copies and the
    // hand-over have their own refresh buttons and recover separately.
    ASSERT_TRUE(click("driveCopiesRefresh"));
    EXPECT_TRUE(waitUntil([&] { return shown("driveCopyRow") != nullptr; }));
    ASSERT_TRUE(click("handoverRefresh"));
    EXPECT_TRUE(waitUntil([&] {
        auto* box = shown<InfoBox>("handoverStatus");
        return box && box->text().startsWith(QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت» من 12 "
                                                            "يونيو 2024"));
    }));
}

TEST_F(DriveSectionOverGoogleTest, RestoringACopyAsksThenEndsInTheRestartDialog) {
    // A real backup is needed because this test goes on to restore it; the few bytes of text used
    // as a copy elsewhere would do for a list only.
    const BackupFile made = takeRealBackup(daysAgo(1));
    QFile f(made.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    google.addToBackupFolder("نسخة_2024-06-14_12-00-00.zip", f.readAll(), "2024-06-14T09:00:00Z");
    linkThroughTheSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveCopyRestore") != nullptr; }));
    ASSERT_TRUE(click("driveCopyRestore"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveRestoreDialog") != nullptr; }));
    ASSERT_TRUE(click("confirmYes"));
    // The download and the restore both happen before this dialog, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return shown("restartDialog") != nullptr; }, 30000));
    EXPECT_EQ(
        shown<QLabel>("restartDialogText")->text(),
        QStringLiteral("البيانات نزلت من درايف ورجعت. اضغط عشان يقفل البرنامج، وافتحه تاني."));
    // Still set while the dialog is up: the restore counts as in progress until the program is
    // closed and opened again.
    EXPECT_TRUE(restoreInProgressProvider(*scope).get());
}

}  // namespace

namespace {

// The interval's drop-down takes the focus from the program after the link (the rebuilt section
// hands it on); the wheel over it scrolls the backup screen and saves nothing until the user
// clicks it, and then turns the choice and saves it.
TEST_F(DriveSectionOverGoogleTest, TheWheelOverTheIntervalScrollsThePageUntilItIsClicked) {
    linkThroughTheSection();
    // The section built whole, with the list of copies read.
    ASSERT_TRUE(waitUntil([&] { return shown("driveCopiesEmpty") != nullptr; }));
    const DriveInterval linked = loadedSettings(*scope).driveInterval;
    auto* scroll = shown<QScrollArea>("backupScroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Without something to scroll, the wheel could not show that it moved the page.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    // Looked up at each use, since a rebuilt section has a new drop-down and an old pointer would
    // be left dangling.
    const auto interval = [&] { return shown<QComboBox>("driveIntervalChoice"); };
    ASSERT_NE(interval(), nullptr);
    // Compared with the whole mask because Qt::WheelFocus contains the bits of tab and click
    // focus. StrongFocus is 11 and WheelFocus 15: 11 & 15 gives 11, not 15, so focus by tab or
    // click passes and focus by wheel fails.
    EXPECT_NE(interval()->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
    const int index = interval()->currentIndex();
    // Where the rebuilt section handed it on (as it does after the link), not by the user.
    interval()->setFocus(Qt::OtherFocusReason);
    // Repeated because the first turn could change what the next one meets, such as the focus.
    // Each round starts again from the top with the drop-down in view.
    for (int turn = 0; turn < 3; ++turn) {
        bar->setValue(0);
        scroll->ensureWidgetVisible(interval());
        const int at = bar->value();
        // There has to be room left below, or the turn could not raise the bar's value.
        ASSERT_LT(at, bar->maximum());
        turnWheelOver(interval());
        EXPECT_GT(bar->value(), at);
        EXPECT_EQ(interval()->currentIndex(), index);
    }
    // A save set off by the wheel might still be queued, so it gets its chance before the setting
    // is compared.
    runPostedEvents();
    EXPECT_EQ(loadedSettings(*scope).driveInterval, linked);

    // Clicked (its list opened and closed), it is the user's: the wheel turns it.
    scroll->ensureWidgetVisible(interval());
    QTest::mouseClick(interval(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
    // Escape closes the list without choosing, so the index is still the old one and the click
    // alone makes the drop-down the user's.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(
        waitUntil([&] { return !QApplication::activePopupWidget() && interval()->hasFocus(); }));
    const int at = bar->value();
    turnWheelOver(interval());
    // The drop-down now takes the wheel for itself, so the page must stay where it was.
    EXPECT_EQ(bar->value(), at);
    // One turn moves one entry down: from index 1, after each change, to index 2, daily.
    EXPECT_EQ(interval()->currentIndex(), index + 1);
    EXPECT_TRUE(waitUntil([&] { return loadedSettings(*scope).driveInterval != linked; }));
}

}  // namespace
