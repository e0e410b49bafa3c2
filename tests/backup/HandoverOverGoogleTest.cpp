// The hand-over between two simulated computers through the fake Google Drive on loopback: the
// two hand-over files as the Drive client writes and reads them.

#include <QCoroTimer>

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

namespace {

// The hand-over files of one computer in a race: its state write waits until both computers
// have read the state before their claims, as when two claims start at the same moment.
class RacingDrive final : public HandoverDrive {
  public:
    RacingDrive(HandoverDrive& inner, std::shared_ptr<int> reads) : inner_(inner), reads_(reads) {}
    QCoro::Task<bool> handoverZipExists() override { return inner_.handoverZipExists(); }
    QCoro::Task<std::optional<QString>> readHandoverStateText() override {
        ++*reads_;
        return inner_.readHandoverStateText();
    }
    QCoro::Task<void> writeHandoverStateText(QString text) override {
        while (*reads_ < 2) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        auto writing = inner_.writeHandoverStateText(text);
        co_await std::move(writing);
    }
    QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder) override {
        return inner_.downloadHandoverZip(folder);
    }
    QCoro::Task<void> uploadHandoverZip(QString file) override {
        return inner_.uploadHandoverZip(file);
    }

  private:
    HandoverDrive& inner_;
    std::shared_ptr<int> reads_;
};

TEST_F(HandoverOverGoogleTest, AClaimRaceIsWonByTheLastWriter) {
    give(shop);
    act(shop);
    const HandoverState fetched = awaitTask(readHandoverState(*shop.drive, shop.self), 20000);
    auto reads = std::make_shared<int>(0);
    RacingDrive shopRacing(*shop.drive, reads);
    RacingDrive homeRacing(*home.drive, reads);
    auto first = claimHandover(shopRacing, shop.self, fetched);
    auto second = claimHandover(homeRacing, home.self, fetched);
    const HandoffClaim shopClaim = awaitTask(std::move(first), 30000);
    const HandoffClaim homeClaim = awaitTask(std::move(second), 30000);
    // One of them stands, the other sees a foreign token after its wait.
    const HandoverState landed = stateOnDrive();
    ASSERT_TRUE(landed.device == shop.self.identity || landed.device == home.self.identity);
    const bool shopWon = landed.device == shop.self.identity;
    EXPECT_EQ(shopClaim, shopWon ? HandoffClaim::taken : HandoffClaim::lostRace);
    EXPECT_EQ(homeClaim, shopWon ? HandoffClaim::lostRace : HandoffClaim::taken);
}

}  // namespace
