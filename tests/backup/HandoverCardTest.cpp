// Widget tests of the hand-over card of the backup screen, over a fake Drive folder: its status
// in each state, giving, the refusals, a take that asks and ends in the restart dialog, and the
// give button's busy circle while the data goes up or comes down.

#include <QLabel>
#include <QToolButton>

#include "BackupScreensFixture.h"
#include "backup/DeviceIdentity.h"
#include "backup/DriveAccount.h"
#include "backup/Handover.h"
#include "backup/HandoverProviders.h"
#include "backup/HandoverRole.h"
#include "backup/HandoverTexts.h"
#include "backup/ui/BackupScreen.h"
#include "backup/ui/HandoverCard.h"
#include "kit/ProgressCircle.h"
#include "kit/SharedViews.h"
#include "platform/DeviceInfo.h"
#include "shell/NetworkError.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/FakeHandoverDrive.h"
#include "testkit/ScopeSettings.h"

namespace {

// This computer: named "المحل".
class ShopComputerInfo final : public DeviceInfo {
  public:
    std::optional<QString> computerName() const override { return QStringLiteral("المحل"); }
    std::optional<QString> deviceId() const override { return QStringLiteral("shop-guid"); }
};

const QString otherDevice = QStringLiteral("ffffffffffffffff");
const QString otherLabel = QStringLiteral("كمبيوتر البيت");

class HandoverCardTest : public BackupScreensTest {
  protected:
    void SetUp() override {
        BackupScreensTest::SetUp();
        resetDeviceIdentityCache();
        resetHandoverRoleCache();
        Platform::setDeviceInfo(deviceInfo);
        setHandoverDrive(std::make_shared<FakeHandoverDrive>(folder));
        Platform::setTokenProtection(keyring);
        awaitTask(saveDriveAccount(QStringLiteral("shop@example.com"), std::nullopt,
                                   QStringLiteral("1//r")));
        storeSettingAndRaise(*scope, QStringLiteral("drive_email"),
                             QStringLiteral("shop@example.com"));
        loadedSettings(*scope);
    }
    void TearDown() override {
        BackupScreensTest::TearDown();
        Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
        setHandoverDrive(nullptr);
        Platform::setDeviceInfo(std::make_shared<SystemDeviceInfo>());
        resetDeviceIdentityCache();
        resetHandoverRoleCache();
    }

    HandoverCard* openCard() {
        openBackup(*scope, navigator->topPage());
        EXPECT_TRUE(waitUntil([&] { return shown("handoverStatus") || shown("handoverError"); }));
        return shown<HandoverCard>("handoverCard");
    }
    QString statusText() const {
        auto* box = shown<InfoBox>("handoverStatus");
        return box ? box->text() : QString();
    }
    bool statusSays(const QString& text) const {
        return waitUntil([&] { return statusText() == text; });
    }
    // The state another computer wrote: it holds the work since the fixture's clock.
    void heldElsewhere() {
        folder->data = QByteArray("zip");
        folder->state =
            handoverClaimText(otherLabel, QStringLiteral("0123abcd"), otherDevice, clock->now())
                .toUtf8();
    }
    // The shop's data as the other computer gave it.
    void givenElsewhere() {
        const BackupFile made = takeRealBackup(clock->now());
        QFile f(made.file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        folder->data = f.readAll();
        folder->state = handoverGiveText(otherLabel, otherDevice, clock->now()).toUtf8();
    }

    ProgressCircle* circle() const { return shown<ProgressCircle>("giveWorkSpinner"); }
    // Holds the data's transfer at each of its reports (0, half and whole of its size, or of no
    // size when it is not sent) and at its end.
    void holdTheTransfer(bool sizeSent) {
        folder->reportedShares = {0.0, 0.5, 1.0};
        folder->sizeSent = sizeSent;
        folder->held = true;
        folder->letGo = folder->reportsMade = 0;
    }
    // Walks the held transfer through its reports once the card is busy: the circle turns
    // before the first, then shows each report's share (turning still without a size); then
    // lets the transfer end. At the half report the screen is shot under the name given.
    void walkTheTransfer(const std::vector<std::optional<double>>& shares,
                         const QString& halfShot = {}) {
        ASSERT_TRUE(waitUntil([&] { return circle() != nullptr; }));
        EXPECT_EQ(circle()->fraction(), std::nullopt);
        EXPECT_TRUE(circle()->isTurning());
        for (std::size_t i = 0; i < shares.size(); ++i) {
            folder->letGo = int(i) + 1;
            ASSERT_TRUE(waitUntil([&] { return folder->reportsMade == int(i) + 1; }));
            ASSERT_NE(circle(), nullptr);
            // Half of an odd size is a byte short of half.
            const std::optional<double> filled = circle()->fraction();
            EXPECT_EQ(filled.has_value(), shares[i].has_value()) << "report " << i;
            if (filled && shares[i]) {
                EXPECT_NEAR(*filled, *shares[i], 0.001) << "report " << i;
            }
            EXPECT_EQ(circle()->isTurning(), !shares[i].has_value()) << "report " << i;
            if (i == 1 && !halfShot.isEmpty()) shootTall(halfShot);
        }
        folder->letGo = int(shares.size()) + 1;
    }
    // The give button's circle, shown or not.
    ProgressCircle* cardCircle() const {
        auto* card = shown<HandoverCard>("handoverCard");
        return card ? card->findChild<ProgressCircle*>(QStringLiteral("giveWorkSpinner")) : nullptr;
    }

    std::shared_ptr<FakeHandoverFolder> folder = std::make_shared<FakeHandoverFolder>();
    std::shared_ptr<ShopComputerInfo> deviceInfo = std::make_shared<ShopComputerInfo>();
    std::shared_ptr<FakeTokenProtection> keyring = std::make_shared<FakeTokenProtection>();
};

TEST_F(HandoverCardTest, StatusFollowsTheStateOnDrive) {
    HandoverCard* card = openCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(statusText(), handoverStatus(HandoverState{}, false).text);
    shootTall(QStringLiteral("handover-card-no-data"));

    heldElsewhere();
    ASSERT_TRUE(click("handoverRefresh"));
    EXPECT_TRUE(
        statusSays(QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت» من 15 يونيو 2024 — "
                                  "ينفع تتفرج هنا، بس متسجلش حاجة عشان متتلغيش لما ياخد "
                                  "الشغل.")));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
    shootTall(QStringLiteral("handover-card-held-elsewhere"));

    // Held here: known by the device identity, even under another computer's name.
    folder->state =
        handoverClaimText(otherLabel, QStringLiteral("0123abcd"), deviceIdentity(), clock->now())
            .toUtf8();
    ASSERT_TRUE(click("handoverRefresh"));
    EXPECT_TRUE(
        statusSays(QStringLiteral("الشغل معاك على الجهاز ده من 15 يونيو 2024. لما تخلص "
                                  "سلّمه عشان الجهاز التاني ياخده.")));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);

    // A state file that is no JSON: not free; the card says what it could not read, the role
    // stays, and giving is refused in its own words.
    folder->state = QByteArray("{holder: ");
    ASSERT_TRUE(click("handoverRefresh"));
    EXPECT_TRUE(statusSays(handoverStatus(HandoverState{.unreadable = true}, false).text));
    EXPECT_EQ(shown<InfoBox>("handoverStatus")->property("tone").toInt(),
              int(HandoverStatusTone::unreadable));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);
    shootTall(QStringLiteral("handover-card-unreadable-state"));
    const int uploads = folder->dataUploads;
    ASSERT_TRUE(click("giveWorkButton"));
    EXPECT_TRUE(snackSays(unreadableStateGiveRefusal())) << qPrintable(shownSnackText(window()));
    EXPECT_EQ(folder->dataUploads, uploads);

    folder->offline = true;
    ASSERT_TRUE(click("handoverRefresh"));
    EXPECT_TRUE(waitUntil([&] { return shown<InfoBox>("handoverError") != nullptr; }));
    EXPECT_EQ(shown<InfoBox>("handoverError")->text(), QStringLiteral("مفيش إنترنت."));
}

TEST_F(HandoverCardTest, AStateThatCannotBeReadIsSaidInTheUsersWords) {
    folder->failure =
        std::make_exception_ptr(TimeoutError(QStringLiteral("Google request made no progress")));
    openCard();
    ASSERT_TRUE(waitUntil([&] { return shown("handoverError") != nullptr; }));
    EXPECT_EQ(shown<InfoBox>("handoverError")->text(), QStringLiteral("النت بطيء — جرّب تاني."));
}

TEST_F(HandoverCardTest, NotShownWithoutALinkedAccount) {
    storeSettingAndRaise(*scope, QStringLiteral("drive_email"), QString());
    loadedSettings(*scope);
    openBackup(*scope, navigator->topPage());
    ASSERT_TRUE(waitUntil([&] { return shown("handoverCard") != nullptr; }));
    runPostedEvents();
    EXPECT_EQ(shown("handoverStatus"), nullptr);
    EXPECT_EQ(shown("giveWorkButton"), nullptr);
}

TEST_F(HandoverCardTest, GiveUploadsTheDataAndFreesTheWork) {
    openCard();
    ASSERT_TRUE(click("giveWorkButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("الشغل اتسلّم — الجهاز التاني يقدر ياخده دلوقتي")));
    EXPECT_EQ(folder->dataUploads, 1);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
    EXPECT_TRUE(statusSays(
        QStringLiteral("الشغل متاح — آخر تسليم 15 يونيو 2024. أي جهاز يقدر ياخده دلوقتي.")));
    shootTall(QStringLiteral("handover-card-given"));
}

TEST_F(HandoverCardTest, GiveFromANonHolderIsRefusedAndUploadsNothing) {
    heldElsewhere();
    openCard();
    ASSERT_TRUE(click("giveWorkButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("الشغل مش معاك دلوقتي. الشغل مع «كمبيوتر البيت».")));
    EXPECT_EQ(folder->dataUploads, 0);
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("giveWorkButton")->isEnabled(); }));
}

TEST_F(HandoverCardTest, GiveWithoutNetworkSaysSo) {
    openCard();
    folder->offline = true;
    ASSERT_TRUE(click("giveWorkButton"));
    EXPECT_TRUE(snackSays(QStringLiteral("مفيش إنترنت.")));
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
}

TEST_F(HandoverCardTest, AnEmployeeWithoutTheBackupRightCanNeitherGiveNorTakeTheWork) {
    givenElsewhere();
    const std::optional<QByteArray> data = folder->data;
    const std::optional<QByteArray> state = folder->state;
    signIn(UserRole::employee, allRightsBut({Permission::manageBackup}));
    openCard();
    ASSERT_TRUE(waitUntil([&] { return shown("giveWorkButton") != nullptr; }));
    const auto before = documentsTree();
    const QString refusal = QStringLiteral("النسخ الاحتياطي مش من صلاحياتك.");
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] { ASSERT_TRUE(click("giveWorkButton")); }));
    EXPECT_TRUE(pressShowsNewSnack(refusal, [&] {
        ASSERT_TRUE(click("takeWorkButton"));
        ASSERT_TRUE(waitUntil([&] { return shown("takeWorkDialog") != nullptr; }));
        ASSERT_TRUE(click("takeWorkYes"));
    }));
    runPostedEvents();
    EXPECT_EQ(shown("restartDialog"), nullptr);
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
    EXPECT_EQ(folder->data, data);
    EXPECT_EQ(folder->state, state);
    EXPECT_EQ(documentsTree(), before);
}

TEST_F(HandoverCardTest, TakeAsksThenRestoresClaimsAndEndsInTheRestartDialog) {
    givenElsewhere();
    // Added after the other computer's data was made: gone once the work is taken.
    customer(QStringLiteral("زائر بعد التسليم"), QStringLiteral("0100"));
    openCard();
    ASSERT_TRUE(click("takeWorkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("takeWorkDialog") != nullptr; }));
    shootTall(QStringLiteral("handover-take-dialog"));
    ASSERT_TRUE(click("takeWorkNo"));
    EXPECT_TRUE(waitUntil([&] { return shown("takeWorkDialog") == nullptr; }));
    EXPECT_EQ(folder->stateWrites, 0);

    ASSERT_TRUE(click("takeWorkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("takeWorkDialog") != nullptr; }));
    ASSERT_TRUE(click("takeWorkYes"));
    ASSERT_TRUE(waitUntil([&] { return shown("restartDialog") != nullptr; }, 30000));
    EXPECT_EQ(shown<QLabel>("restartDialogText")->text(), handoverTakenText(HandoffClaim::taken));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);
    const HandoverState landed = parseHandoverState(QString::fromUtf8(*folder->state));
    EXPECT_EQ(landed.device, deviceIdentity());
    EXPECT_EQ(landed.holder, QStringLiteral("كمبيوتر المحل"));
    EXPECT_FALSE(shown<QPushButton>("takeWorkButton")->isEnabled());
    shootTall(QStringLiteral("handover-taken"));
}

TEST_F(HandoverCardTest, TakeWhileHeldElsewhereIsRefusedBeforeAnyDownload) {
    heldElsewhere();
    openCard();
    ASSERT_TRUE(click("takeWorkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("takeWorkDialog") != nullptr; }));
    ASSERT_TRUE(click("takeWorkYes"));
    EXPECT_TRUE(
        snackSays(QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت» من 15 يونيو 2024 — "
                                 "لازم يسلّمه الأول من عنده.")));
    EXPECT_FALSE(QFile::exists(backupFolder() + QStringLiteral("/") + handoverDataFileName()));
    EXPECT_FALSE(restoreInProgressProvider(*scope).get());
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>("takeWorkButton")->isEnabled(); }));
}

// The circle fills with the share of the data sent while its size is known and keeps turning
// while it is not; after the upload it turns again, and the give ends as it always does.
TEST_F(HandoverCardTest, GiveShowsTheShareOfTheDataSent) {
    openCard();
    const std::vector<std::optional<double>> sized{0.0, 0.5, 1.0};
    const std::vector<std::optional<double>> unsized(3, std::nullopt);
    int uploads = 0;
    for (const bool sizeSent : {true, false}) {
        SCOPED_TRACE(sizeSent ? "size sent" : "no size");
        holdTheTransfer(sizeSent);
        ASSERT_TRUE(waitUntil([&] { return click("giveWorkButton"); }));
        walkTheTransfer(sizeSent ? sized : unsized,
                        sizeSent ? QStringLiteral("handover-half-sent") : QString());
        ++uploads;
        EXPECT_TRUE(waitUntil([&] {
            return folder->dataUploads == uploads && !restoreInProgressProvider(*scope).get() &&
                   shown<QPushButton>("giveWorkButton") &&
                   shown<QPushButton>("giveWorkButton")->isEnabled();
        }));
        EXPECT_EQ(shown("giveWorkSpinner"), nullptr);
        ASSERT_NE(cardCircle(), nullptr);
        EXPECT_EQ(cardCircle()->fraction(), std::nullopt);
    }
    EXPECT_TRUE(snackSays(QStringLiteral("الشغل اتسلّم — الجهاز التاني يقدر ياخده دلوقتي")));
}

// The take shows the share of the data received in the same circle, with the size sent and
// without; after the download, while the data is restored and the restart dialog waits, the
// circle turns again.
class HandoverCardTakeTest : public HandoverCardTest, public testing::WithParamInterface<bool> {};

TEST_P(HandoverCardTakeTest, TakeShowsTheShareOfTheDataReceived) {
    const bool sizeSent = GetParam();
    givenElsewhere();
    holdTheTransfer(sizeSent);
    openCard();
    ASSERT_TRUE(click("takeWorkButton"));
    ASSERT_TRUE(waitUntil([&] { return shown("takeWorkDialog") != nullptr; }));
    ASSERT_TRUE(click("takeWorkYes"));
    walkTheTransfer(sizeSent ? std::vector<std::optional<double>>{0.0, 0.5, 1.0}
                             : std::vector<std::optional<double>>(3, std::nullopt),
                    sizeSent ? QStringLiteral("handover-half-received") : QString());
    ASSERT_TRUE(waitUntil([&] { return shown("restartDialog") != nullptr; }, 30000));
    EXPECT_EQ(shown<QLabel>("restartDialogText")->text(), handoverTakenText(HandoffClaim::taken));
    ASSERT_NE(circle(), nullptr);
    EXPECT_EQ(circle()->fraction(), std::nullopt);
    EXPECT_TRUE(circle()->isTurning());
}

INSTANTIATE_TEST_SUITE_P(SizeSentOrNot, HandoverCardTakeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SizeSent" : "NoSize";
                         });

}  // namespace
