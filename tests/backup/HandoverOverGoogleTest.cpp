// The hand-over between two simulated computers through the fake Google Drive on loopback: the
// two hand-over files as the Drive client writes and reads them.

#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleSignIn.h"
#include "backup/Handover.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/TwoComputers.h"

namespace {

class HandoverOverGoogleTest : public TwoComputersFixture {
  protected:
    void SetUp() override {
        setHandoverDrive(nullptr);  // the Drive client's files
        shop.drive = &handoverDrive();
        home.drive = &handoverDrive();
        ASSERT_TRUE(google.start());
        keyring->answers = false;  // each home keeps its own account file
        Platform::setUrlOpener(browser);
        Platform::setTokenProtection(keyring);
        TwoComputersFixture::SetUp();
        // Both computers linked to the same Google account.
        for (SimulatedComputer* c : {&shop, &home}) {
            act(*c);
            awaitTask(linkGoogleAccount(), 20000);
        }
    }
    void TearDown() override {
        TwoComputersFixture::TearDown();
        Platform::setUrlOpener(std::make_shared<SystemUrlOpener>());
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
        resetGoogleServices();
    }
    // The media uploads Drive received so far (new files and replaced contents).
    int mediaUploads() const {
        int n = 0;
        for (const FakeGoogle::Request& r : google.requests())
            if (r.path.rfind("/upload/", 0) == 0) ++n;
        return n;
    }
    HandoverState stateOnDrive() const {
        const auto file = google.fileNamed(handoverStateFileName().toStdString());
        if (!file) return {};
        return parseHandoverState(QString::fromUtf8(file->content));
    }

    FakeGoogle google;
    std::shared_ptr<FakeGoogleBrowser> browser = std::make_shared<FakeGoogleBrowser>(google);
    std::shared_ptr<FakeTokenProtection> keyring = std::make_shared<FakeTokenProtection>();
};

TEST_F(HandoverOverGoogleTest, TwoComputersHandTheWorkBackAndForthAndEndEqual) {
    handBackAndForth();
    // One data file and one state file in the folder, replaced at each give and take.
    int data = 0, states = 0;
    for (const FakeGoogle::File& f : google.files()) {
        if (f.name == handoverDataFileName().toStdString()) ++data;
        if (f.name == handoverStateFileName().toStdString()) ++states;
    }
    EXPECT_EQ(data, 1);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(stateOnDrive().device, shop.self.identity);
    EXPECT_EQ(stateOnDrive().holder, shop.self.label);
    // Four gives, each a data upload and a state upload; four takes, each a state upload.
    EXPECT_EQ(mediaUploads(), 12);
}

TEST_F(HandoverOverGoogleTest, AGiveFromANonHolderUploadsNothing) {
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    const int uploads = mediaUploads();
    act(shop);
    try {
        awaitTask(giveHandover(*shop.drive, shop.self), 30000);
        ADD_FAILURE() << "no refusal";
    } catch (const DriveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("الشغل مش معاك دلوقتي. الشغل مع «كمبيوتر البيت»."));
    }
    EXPECT_EQ(mediaUploads(), uploads);
    EXPECT_EQ(stateOnDrive().device, home.self.identity);
}

TEST_F(HandoverOverGoogleTest, OfflineTheGiveSaysSoAndTheRoleStays) {
    google.stop();
    act(shop);
    try {
        awaitTask(giveHandover(*shop.drive, shop.self), 30000);
        ADD_FAILURE() << "no failure";
    } catch (const DriveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("مفيش إنترنت."));
    }
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::unknown);
}

}  // namespace
