// Widget tests of the Drive section of the backup screen without a reachable Google: what it
// shows before and after a link, the interval, the upload status and notice, unlinking, and an
// upload that fails.

#include <QComboBox>
#include <QLabel>

#include "BackupScreensFixture.h"
#include "backup/GoogleServices.h"
#include "backup/ui/BackupScreen.h"
#include "backup/ui/DriveSection.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "security/DriveSettings.h"
#include "security/SettingsProvider.h"
#include "testkit/ScopeSettings.h"

namespace {

class DriveSectionTest : public BackupScreensTest {
  protected:
    void SetUp() override {
        BackupScreensTest::SetUp();
        setGoogleClient(GoogleClient{QStringLiteral("test-client"), QStringLiteral("secret")});
    }
    void TearDown() override {
        BackupScreensTest::TearDown();
        resetGoogleServices();
    }
    void link(const QString& interval = QStringLiteral("everyChange")) {
        storeSettingAndRaise(*scope, QStringLiteral("drive_email"),
                             QStringLiteral("shop.owner.with.a.long.name@example.com"));
        storeSettingAndRaise(*scope, QStringLiteral("drive_interval"), interval);
        loadedSettings(*scope);
    }
    DriveSection* openSection() {
        openBackup(*scope, navigator->topPage());
        EXPECT_TRUE(waitUntil([&] { return shown("driveExplanation") != nullptr; }));
        return shown<DriveSection>("driveSection");
    }
    QString boxText(const char* name) const {
        auto* box = shown<InfoBox>(name);
        return box ? box->text() : QString();
    }
};

TEST_F(DriveSectionTest, UnlinkedShowsOnlyTheExplanationAndTheLinkButton) {
    openSection();
    EXPECT_NE(shown("driveLinkButton"), nullptr);
    EXPECT_EQ(shown("driveAccountBox"), nullptr);
    EXPECT_EQ(shown("driveIntervalChoice"), nullptr);
    EXPECT_EQ(shown("driveCopiesTitle"), nullptr);
    shootTall(QStringLiteral("drive-section-unlinked"));
}

TEST_F(DriveSectionTest, ABuildWithoutAClientSaysSo) {
    setGoogleClient(GoogleClient{});
    openSection();
    EXPECT_EQ(shown("driveLinkButton"), nullptr);
    EXPECT_EQ(boxText("driveNotSetUp"), driveNotSetUpSentence());
}

TEST_F(DriveSectionTest, LinkedShowsTheAccountIntervalStatusAndNotice) {
    link();
    storeSettingAndRaise(*scope, QStringLiteral("drive_recency_notice"),
                         QStringLiteral("  فيه نسخة أحدث  "));
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveAccountBox") != nullptr; }));
    EXPECT_EQ(shown<ElidedLabel>("driveEmail")->fullText(),
              QStringLiteral("shop.owner.with.a.long.name@example.com"));
    auto* interval = shown<QComboBox>("driveIntervalChoice");
    ASSERT_NE(interval, nullptr);
    QStringList labels;
    for (int i = 0; i < interval->count(); ++i) labels << interval->itemText(i);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("مقفول"), QStringLiteral("بعد كل عملية"),
                                   QStringLiteral("كل يوم"), QStringLiteral("كل أسبوع"),
                                   QStringLiteral("كل شهر")}));
    EXPECT_EQ(interval->currentText(), QStringLiteral("بعد كل عملية"));
    EXPECT_EQ(boxText("driveUploadStatus"),
              QStringLiteral("لسه مترفعتش نسخة — أول رفع هيحصل قريب."));
    EXPECT_TRUE(waitUntil([&] { return boxText("driveRecencyNotice") == "فيه نسخة أحدث"; }));
    // No account is stored on this computer: the list says why it cannot be read.
    EXPECT_TRUE(waitUntil(
        [&] { return boxText("driveCopiesError") == QStringLiteral("مفيش حساب جوجل مربوط."); }));
    shootTall(QStringLiteral("drive-section-linked"));

    storeSettingAndRaise(*scope, QStringLiteral("drive_last_upload"),
                         QStringLiteral("2024-06-14T08:30:00.000"));
    EXPECT_TRUE(waitUntil([&] {
        return boxText("driveUploadStatus") == QStringLiteral("آخر رفع ناجح: 14 يونيو 2024");
    }));

    // Choosing "off" saves it and the section warns.
    interval = shown<QComboBox>("driveIntervalChoice");
    interval->setCurrentIndex(0);
    emit interval->activated(0);
    EXPECT_TRUE(waitUntil([&] {
        return boxText("driveUploadOff") ==
               QStringLiteral("الرفع مقفول — الحساب مربوط بس مفيش حاجة بتترفع.");
    }));
    EXPECT_EQ(loadedSettings(*scope).driveInterval, DriveInterval::off);
    EXPECT_EQ(shown("driveUploadStatus"), nullptr);
}

TEST_F(DriveSectionTest, UnlinkAsksThenForgetsTheAccountAndStopsUploads) {
    link();
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkButton") != nullptr; }));
    ASSERT_TRUE(click("driveUnlinkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") != nullptr; }));
    shootTall(QStringLiteral("drive-unlink-dialog"));
    ASSERT_TRUE(click("confirmNo"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") == nullptr; }));
    EXPECT_TRUE(isDriveLinked(loadedSettings(*scope)));

    ASSERT_TRUE(click("driveUnlinkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveUnlinkDialog") != nullptr; }));
    ASSERT_TRUE(click("confirmYes"));
    ASSERT_TRUE(waitUntil([&] { return shown("driveLinkButton") != nullptr; }, 20000));
    const AppSettings after = loadedSettings(*scope);
    EXPECT_TRUE(after.driveEmail.isEmpty());
    EXPECT_EQ(after.driveInterval, DriveInterval::off);
}

TEST_F(DriveSectionTest, AFailedUploadSaysWhyAndKeepsTheLocalBackup) {
    link();
    openSection();
    ASSERT_TRUE(waitUntil([&] { return shown("driveUploadButton") != nullptr; }));
    const std::size_t before = listBackups().size();
    ASSERT_TRUE(click("driveUploadButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("مفيش حساب جوجل مربوط.")));
    EXPECT_EQ(listBackups().size(), before + 1);
    EXPECT_TRUE(loadedSettings(*scope).driveLastUpload.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("driveUploadButton")->isEnabled(); }));
}

}  // namespace
