/*
 * Plays the handover between two simulated computers, shop and home, whose fake drives share one
 * folder, so that what one uploads the other finds. act() picks the computer whose role and files
 * the next calls work with, and a test must call it before it looks at the role of the other one.
 * From there the tests give, claim and take, and check the resulting role, the refusal sentence
 * and what is left in the folder. The folder can also be taken offline or given broken bytes to
 * bring about failures.
 */
#include "backup/Handover.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "backup/BackupFiles.h"
#include "backup/CreateBackup.h"
#include "backup/DriveError.h"
#include "backup/HandoverRole.h"
#include "backup/HandoverTexts.h"
#include "data/Db.h"
#include "kit/HandoverGate.h"
#include "kit/ModalRoute.h"
#include "platform/Platform.h"
#include "shell/DateText.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/FakeHandoverDrive.h"
#include "testkit/ShopRows.h"
#include "testkit/TwoComputers.h"
#include "testkit/WidgetFixture.h"
#include "testkit/WorkerCalls.h"

namespace {

using namespace std::chrono_literals;

class HandoverTest : public TwoComputersFixture {
  protected:
    HandoverTest() : shopDrive(folder), homeDrive(folder) {
        shop.drive = &shopDrive;
        home.drive = &homeDrive;
    }
    // Declared before the two drives because members are initialised in the order of declaration
    // and both drives are built from this pointer.
    std::shared_ptr<FakeHandoverFolder> folder = std::make_shared<FakeHandoverFolder>();
    FakeHandoverDrive shopDrive;
    FakeHandoverDrive homeDrive;
};

TEST_F(HandoverTest, TwoComputersHandTheWorkBackAndForthAndEndEqual) {
    handBackAndForth();
    // An extra upload by a give or a take would show here, even if both computers still ended with
    // equal data.
    EXPECT_EQ(folder->dataUploads, 4);
}

TEST_F(HandoverTest, RolesFollowTheProtocol) {
    give(shop);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
    act(home);
    // The home computer has neither given, taken nor read the state yet, so it has no role to
    // load. The read that follows moves the role from unknown to notHolder as a side effect.
    EXPECT_EQ(loadHandoverRole(), HandoffRole::unknown);
    awaitTask(readHandoverState(*home.drive, home.self));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);  // free with data on Drive
    EXPECT_EQ(take(home), HandoffClaim::taken);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);
    act(home);  // a new run reads the role file
    EXPECT_EQ(loadHandoverRole(), HandoffRole::holder);
}

// QCoro tasks begin to run when they are called, so starting both before awaiting either makes the
// two claims overlap. Each carries the same fetched state and finds the work free; the state that
// stays is the one written last, and its writer alone gets taken.
TEST_F(HandoverTest, ClaimRaceLastWriterWins) {
    give(shop);
    // Both computers fetched the free work; both claim at the same moment.
    act(shop);
    const HandoverState fetched = awaitTask(readHandoverState(*shop.drive, shop.self));
    auto first = claimHandover(*shop.drive, shop.self, fetched, 200ms);
    auto second = claimHandover(*home.drive, home.self, fetched, 200ms);
    EXPECT_EQ(awaitTask(std::move(first)), HandoffClaim::lostRace);
    EXPECT_EQ(awaitTask(std::move(second)), HandoffClaim::taken);
    // Read from the folder's own bytes instead of through a computer, so the check does not lean
    // on either one's cached view.
    const HandoverState landed = parseHandoverState(QString::fromUtf8(*folder->state));
    EXPECT_EQ(landed.device, home.self.identity);
}

// Unlike in the race above, home has finished taking before the shop claims. The shop still passes
// the state it fetched while the work was free; the state on Drive has moved on, so the claim ends
// as lostBeforeClaim and the shop's role as notHolder.
TEST_F(HandoverTest, ClaimAfterAnotherTookIsLostBeforeClaim) {
    give(shop);
    act(shop);
    const HandoverState fetched = awaitTask(readHandoverState(*shop.drive, shop.self));
    EXPECT_EQ(take(home), HandoffClaim::taken);
    act(shop);
    EXPECT_EQ(awaitTask(claimHandover(*shop.drive, shop.self, fetched, 10ms)),
              HandoffClaim::lostBeforeClaim);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
}

TEST_F(HandoverTest, ClaimWithoutNetworkIsUnknownAndWritesStayAllowed) {
    give(shop);
    act(home);
    const HandoverState fetched = awaitTask(readHandoverState(*home.drive, home.self));
    // The network goes after the fetch, so the failure falls inside the claim. The fetch had found
    // free work with data, which means notHolder; the failed claim must turn that into unknown.
    folder->offline = true;
    EXPECT_EQ(awaitTask(claimHandover(*home.drive, home.self, fetched, 10ms)),
              HandoffClaim::unknown);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::unknown);
}

// What a refused take or give leaves: the message and an untouched Drive and database.
void expectRefusal(const std::function<QCoro::Task<void>()>& run, const QString& sentence) {
    // A run that ends normally is reported by ADD_FAILURE, and an exception of another type passes
    // through and fails the test, so a wrong kind of failure cannot pass for a refusal.
    try {
        awaitTask(run());
        ADD_FAILURE() << "no refusal";
    } catch (const DriveError& e) {
        EXPECT_EQ(e.message(), sentence);
    }
}

TEST_F(HandoverTest, TakeRefusals) {
    // A coroutine lambda keeps its captures in the closure and not in the coroutine frame, so the
    // closure must outlive the task. It does, since expectRefusal awaits the task before it
    // returns. The flag is a local of the coroutine, so its address stays valid while the take is
    // suspended.
    const auto takeHome = [this]() -> QCoro::Task<void> {
        bool committed = false;
        auto taking = takeHandover(*home.drive, home.self, {}, &committed, {}, {}, 10ms);
        co_await std::move(taking);
        EXPECT_FALSE(committed);
    };
    act(home);
    expectRefusal(takeHome, QStringLiteral("مفيش شغل مرفوع لسه — افتح البرنامج على الجهاز التاني "
                                           "ودوس «سلّم الشغل» الأول."));
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    // Held here already: taking again would put older data over this computer's work.
    act(home);
    expectRefusal(takeHome, QStringLiteral("الشغل معاك على الجهاز ده أصلاً — مفيش حاجة نجيبها."));
    // Held by the home computer: the shop is told who holds it, and since when.
    act(shop);
    // The refusal names the day of home's claim, so the time is taken from the state that home
    // wrote instead of being fixed here.
    const QDateTime at = *parseHandoverState(QString::fromUtf8(*folder->state)).at;
    const auto takeShop = [this]() -> QCoro::Task<void> {
        bool committed = false;
        auto taking = takeHandover(*shop.drive, shop.self, {}, &committed, {}, {}, 10ms);
        co_await std::move(taking);
    };
    expectRefusal(takeShop, QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت» من ") +
                                formatDateArabic(at) +
                                QStringLiteral(" — لازم يسلّمه الأول من عنده."));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
}

// A state file that cannot be read says nothing of who holds the work: it is not free. Giving
// and taking refuse with their own sentences, touch nothing on Drive, and the role stays.
TEST_F(HandoverTest, AnUnreadableStateIsNotFreeAndStopsGiveAndTake) {
    give(shop);
    // Taken once before the loop and compared after it: five broken texts on two computers make
    // ten rounds with a refused give and a refused take in each, and none of them may upload data
    // or write the state.
    const std::optional<QByteArray> data = folder->data;
    const int uploads = folder->dataUploads;
    const int writes = folder->stateWrites;
    // The texts fail at different depths: no JSON, JSON that is no object, bytes that are no
    // UTF-8, a holder of the wrong type and no holder at all.
    for (const QByteArray& broken :
         {QByteArrayLiteral("{holder: x"), QByteArrayLiteral("[]"), QByteArrayLiteral("\xff\xfe"),
          QByteArrayLiteral(R"({"holder":7})"), QByteArrayLiteral(R"({"from":"x"})")}) {
        SCOPED_TRACE(broken.toStdString());
        // Put straight into the folder and not through a drive, so it does not raise the count of
        // state writes compared at the end.
        folder->state = broken;
        for (SimulatedComputer* c : {&shop, &home}) {
            act(*c);
            // Loaded before the read, so the later comparison shows that an unreadable state does
            // not change the role.
            const HandoffRole before = loadHandoverRole();
            const HandoverState read = awaitTask(readHandoverState(*c->drive, c->self));
            EXPECT_TRUE(read.unreadable);
            EXPECT_EQ(handoverStatus(read, false).tone, HandoverStatusTone::unreadable);
            EXPECT_EQ(cachedHandoverRole(), before);
            expectRefusal([c] { return giveHandover(*c->drive, c->self); },
                          unreadableStateGiveRefusal());
            expectRefusal(
                [c]() -> QCoro::Task<void> {
                    bool committed = false;
                    auto taking = takeHandover(*c->drive, c->self, {}, &committed, {}, {}, 10ms);
                    co_await std::move(taking);
                    EXPECT_FALSE(committed);
                },
                unreadableStateTakeRefusal());
        }
    }
    EXPECT_EQ(folder->data, data);
    EXPECT_EQ(folder->dataUploads, uploads);
    EXPECT_EQ(folder->stateWrites, writes);
}

// A take refused after the download (the data is no backup, or one of a newer program) leaves
// nothing of it in the backup folder, where its name would list it as a backup.
TEST_F(HandoverTest, ARefusedTakeLeavesNoDownloadBehind) {
    give(shop);
    act(home);
    const auto backupsBefore = listBackups();
    // The place where a take puts the downloaded zip. It lies in the backup folder, so a leftover
    // could be offered for restoring.
    const QString download = backupFolder() + u'/' + handoverZipName;
    // The state on Drive is a proper free one; the data alone is bad, once as garbage and once as
    // an empty file, so the take gets as far as the download.
    for (const QByteArray& data : {QByteArrayLiteral("not a zip at all"), QByteArray()}) {
        folder->data = data;
        bool committed = false;
        std::exception_ptr failure;
        try {
            awaitTask(takeHandover(*home.drive, home.self, {}, &committed, {}, {}, 10ms), 30000);
        } catch (...) {
            // Any exception type will do here: what counts is that the take failed, left committed
            // false and removed its download.
            failure = std::current_exception();
        }
        EXPECT_TRUE(failure);
        EXPECT_FALSE(committed);
        EXPECT_FALSE(QFileInfo::exists(download));
        EXPECT_EQ(listBackups(), backupsBefore);
    }
}

TEST_F(HandoverTest, GiveFromANonHolderUploadsNothing) {
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    // Noted after home has taken the work, so the comparisons below cover the shop's refused give
    // alone.
    const int uploads = folder->dataUploads;
    const QByteArray state = *folder->state;
    act(shop);
    expectRefusal([this] { return giveHandover(*shop.drive, shop.self); },
                  QStringLiteral("الشغل مش معاك دلوقتي. الشغل مع «كمبيوتر البيت»."));
    EXPECT_EQ(folder->dataUploads, uploads);
    EXPECT_EQ(*folder->state, state);
}

// A free state is not enough for a give; who gave last counts as well. Home gave last here, so the
// shop is refused until it takes, while home may repeat its give.
TEST_F(HandoverTest, GiveOverAnotherComputersFreeWorkIsRefused) {
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    give(home);
    // The shop's data is older than what the home computer gave: it must take first.
    const int uploads = folder->dataUploads;
    act(shop);
    expectRefusal([this] { return giveHandover(*shop.drive, shop.self); },
                  QStringLiteral("آخر شغل على درايف متسلّم من «كمبيوتر البيت» — هات الشغل هنا "
                                 "الأول، عشان تسليمك ميكتبش فوق شغله."));
    EXPECT_EQ(folder->dataUploads, uploads);
    // The home computer may give again what it gave.
    give(home);
    EXPECT_EQ(folder->dataUploads, uploads + 1);
}

// The data file's transfer reports its bytes and then its end (no size known from there); a
// give or a take refused before the transfer reports nothing.
TEST_F(HandoverTest, TheDataTransfersReportTheirBytesThenTheirEnd) {
    // The fake reports these shares of the file size. For 1000 bytes the expected list is {0,
    // 1000}, {500, 1000}, {1000, 1000} and then {0, -1}, where -1 says that no size is known.
    folder->reportedShares = {0.0, 0.5, 1.0};
    const auto sized = [](std::int64_t n) {
        return std::vector<TransferReports::Report>{{0, n}, {n / 2, n}, {n, n}, {0, -1}};
    };
    TransferReports given;
    give(shop, given.progress());
    ASSERT_TRUE(folder->data.has_value());
    const auto size = std::int64_t(folder->data->size());
    EXPECT_EQ(*given.made, sized(size));

    TransferReports taken;
    EXPECT_EQ(take(home, taken.progress()), HandoffClaim::taken);
    EXPECT_EQ(*taken.made, sized(size));

    // Without a size sent, every report says so.
    folder->sizeSent = false;
    TransferReports unsized;
    give(home, unsized.progress());
    // Measured again because home's give has put a new file in the folder, which need not have the
    // size of the shop's.
    const auto again = std::int64_t(folder->data->size());
    EXPECT_EQ(*unsized.made, (std::vector<TransferReports::Report>{
                                 {0, -1}, {again / 2, -1}, {again, -1}, {0, -1}}));

    // The lambdas below capture this by value, yet the reports can be checked here, because the
    // copies reach the same list through the made pointer.
    TransferReports refused;
    act(shop);
    const auto takeShop = [this, refused]() -> QCoro::Task<void> {
        bool committed = false;
        auto taking =
            takeHandover(*shop.drive, shop.self, {}, &committed, {}, refused.progress(), 10ms);
        co_await std::move(taking);
    };
    // A claim by home written by hand: the shop can then neither take, since home holds the work,
    // nor give, since it is not the holder. Both must be refused before a transfer begins.
    folder->state = handoverClaimText(home.self.label, QStringLiteral("0123abcd"),
                                      home.self.identity, Platform::clock().now())
                        .toUtf8();
    expectRefusal(takeShop,
                  heldElsewhereRefusal(parseHandoverState(QString::fromUtf8(*folder->state))));
    expectRefusal(
        [this, refused] { return giveHandover(*shop.drive, shop.self, refused.progress()); },
        notHolderRefusal(parseHandoverState(QString::fromUtf8(*folder->state))));
    EXPECT_TRUE(refused.made->empty());
}

TEST_F(HandoverTest, GiveWithoutNetworkKeepsTheRole) {
    // Offline from the start, so the give cannot learn who holds the work. It must fail with the
    // network sentence, upload nothing and leave the role unknown.
    folder->offline = true;
    act(shop);
    expectRefusal([this] { return giveHandover(*shop.drive, shop.self); },
                  QStringLiteral("مفيش إنترنت."));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::unknown);
    EXPECT_FALSE(folder->data.has_value());
}

}  // namespace
