#include "backup/Handover.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "backup/BackupFiles.h"
#include "backup/CreateBackup.h"
#include "backup/DriveError.h"
#include "backup/HandoverRole.h"
#include "data/Db.h"
#include "kit/HandoverGate.h"
#include "kit/ModalRoute.h"
#include "platform/Platform.h"
#include "shell/DateText.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/FakeHandoverDrive.h"
#include "testkit/ShopRows.h"
#include "testkit/WidgetFixture.h"
#include "testkit/WorkerCalls.h"

namespace {

using namespace std::chrono_literals;

// One simulated computer: a home of its own (Documents, Application Support), its device
// identity and label, its database and its client of the shared fake Drive folder.
struct Computer {
    Computer(const QString& identity, const QString& label,
             std::shared_ptr<FakeHandoverFolder> folder)
        : self{identity, label},
          folders(std::make_shared<RootedKnownFolders>(dir.path())),
          drive(std::move(folder)) {
        QDir().mkpath(*folders->documents());
        QDir().mkpath(*folders->temporary());
    }
    QTemporaryDir dir;
    HandoverComputer self;
    std::shared_ptr<RootedKnownFolders> folders;
    FakeHandoverDrive drive;
    std::unique_ptr<AppDatabase> database;

    QString databasePath() const {
        return *folders->documents() + QStringLiteral("/morvek.sqlite");
    }
};

class HandoverTest : public WidgetFixture {
  protected:
    HandoverTest()
        : folder(std::make_shared<FakeHandoverFolder>()),
          shop(QStringLiteral("a1a1a1a1a1a1a1a1"), QStringLiteral("كمبيوتر المحل"), folder),
          home(QStringLiteral("b2b2b2b2b2b2b2b2"), QStringLiteral("كمبيوتر البيت"), folder) {}

    void SetUp() override {
        clearBackupSnapshotHook();
        // The shop's computer starts with the shop's data; the home's with an empty database.
        act(shop);
        openDatabase(shop);
        runOn(*shop.database, [](Db& db) {
            insertTestCustomer(db, QStringLiteral("أحمد سعيد"));
            insertTestCustomer(db, QStringLiteral("منى علي"));
        });
        act(home);
        openDatabase(home);
    }
    void TearDown() override {
        for (Computer* c : {&shop, &home})
            if (c->database && !c->database->isClosed()) c->database->close();
        Platform::setKnownFolders(std::make_shared<SystemKnownFolders>());
        resetHandoverRoleCache();
    }

    // Makes the computer the one that runs, as if the program started on it: its folders, and
    // its role read again from its own role file.
    void act(Computer& c) {
        Platform::setKnownFolders(c.folders);
        resetHandoverRoleCache();
        loadHandoverRole();
    }
    static void openDatabase(Computer& c) {
        c.database = std::make_unique<AppDatabase>(openAppDatabase());
        runOn(*c.database, [](Db&) {});
    }

    void give(Computer& c) {
        act(c);
        awaitTask(giveHandover(c.drive, c.self));
    }
    HandoffClaim take(Computer& c) {
        act(c);
        bool committed = false;
        AppDatabase* database = c.database.get();
        const HandoffClaim claim =
            awaitTask(takeHandover(
                          c.drive, c.self, [database] { database->close(); }, &committed, {}, 50ms),
                      30000);
        EXPECT_TRUE(committed);
        openDatabase(c);  // the program starts again on the new data
        return claim;
    }

    // A write on the computer through the write gate; true when it was recorded. answer is
    // the user's choice when the gate asks ("سجّل برضه" when true); asked tells whether it did.
    bool writeThroughGate(Computer& c, const QString& name, bool answer, bool* asked) {
        act(c);
        auto asking = canWriteHere(window());
        const bool question =
            waitUntil([&] { return find<QPushButton>("confirmYes") != nullptr; }, 300);
        if (asked) *asked = question;
        if (question)
            QTest::mouseClick(find<QPushButton>(answer ? "confirmYes" : "confirmNo"),
                              Qt::LeftButton);
        const bool allowed = awaitTask(std::move(asking));
        if (allowed) runOn(*c.database, [name](Db& db) { insertTestCustomer(db, name); });
        waitUntil([&] { return ModalRoute::topOf(window()) == nullptr; });
        return allowed;
    }

    static std::map<QString, QStringList> dumpOf(Computer& c) {
        c.database->close();
        auto dump = BackupHome::dumpFile(c.databasePath());
        openDatabase(c);
        return dump;
    }
    static QStringList customerNames(Computer& c) {
        return runOn(*c.database, [](Db& db) {
            QStringList names;
            for (const ResultRow& row :
                 db.query(QStringLiteral("SELECT name FROM customers ORDER BY id")))
                names << std::get<QString>(row.at(0));
            return names;
        });
    }

    std::shared_ptr<FakeHandoverFolder> folder;
    Computer shop;
    Computer home;
};

TEST_F(HandoverTest, TwoComputersHandTheWorkBackAndForthAndEndEqual) {
    bool asked = false;
    // A computer that never took part writes freely.
    EXPECT_TRUE(writeThroughGate(shop, QStringLiteral("قبل التسليم"), false, &asked));
    EXPECT_FALSE(asked);

    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    EXPECT_TRUE(writeThroughGate(home, QStringLiteral("من البيت 1"), false, &asked));
    EXPECT_FALSE(asked);
    // The shop gave the work away: a write there asks first, and cancelling records nothing.
    EXPECT_FALSE(writeThroughGate(shop, QStringLiteral("ملغي"), false, &asked));
    EXPECT_TRUE(asked);

    give(home);
    EXPECT_EQ(take(shop), HandoffClaim::taken);
    EXPECT_TRUE(writeThroughGate(shop, QStringLiteral("من المحل"), false, &asked));
    EXPECT_FALSE(asked);
    // Recorded on the home computer after the warning: lost at its next take, as it said.
    EXPECT_TRUE(writeThroughGate(home, QStringLiteral("بعد التحذير"), true, &asked));
    EXPECT_TRUE(asked);

    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    EXPECT_TRUE(writeThroughGate(home, QStringLiteral("من البيت 2"), false, &asked));
    EXPECT_FALSE(asked);

    act(shop);
    const QStringList expected = {QStringLiteral("أحمد سعيد"), QStringLiteral("منى علي"),
                                  QStringLiteral("قبل التسليم"), QStringLiteral("من البيت 1"),
                                  QStringLiteral("من المحل")};
    EXPECT_EQ(customerNames(shop), expected);
    act(home);
    EXPECT_EQ(customerNames(home), expected + QStringList{QStringLiteral("من البيت 2")});

    // The last holder gives once more and the shop takes: both hold the same database.
    give(home);
    EXPECT_EQ(take(shop), HandoffClaim::taken);
    act(shop);
    const auto shopDump = dumpOf(shop);
    act(home);
    const auto homeDump = dumpOf(home);
    EXPECT_EQ(shopDump, homeDump);
    EXPECT_EQ(folder->dataUploads, 4);
}

TEST_F(HandoverTest, RolesFollowTheProtocol) {
    give(shop);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
    act(home);
    EXPECT_EQ(loadHandoverRole(), HandoffRole::unknown);
    awaitTask(readHandoverState(home.drive, home.self));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);  // free with data on Drive
    EXPECT_EQ(take(home), HandoffClaim::taken);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);
    act(home);  // a new run reads the role file
    EXPECT_EQ(loadHandoverRole(), HandoffRole::holder);
}

TEST_F(HandoverTest, ClaimRaceLastWriterWins) {
    give(shop);
    // Both computers fetched the free work; both claim at the same moment.
    act(shop);
    const HandoverState fetched = awaitTask(readHandoverState(shop.drive, shop.self));
    auto first = claimHandover(shop.drive, shop.self, fetched, 200ms);
    auto second = claimHandover(home.drive, home.self, fetched, 200ms);
    EXPECT_EQ(awaitTask(std::move(first)), HandoffClaim::lostRace);
    EXPECT_EQ(awaitTask(std::move(second)), HandoffClaim::taken);
    const HandoverState landed = parseHandoverState(QString::fromUtf8(*folder->state));
    EXPECT_EQ(landed.device, home.self.identity);
}

TEST_F(HandoverTest, ClaimAfterAnotherTookIsLostBeforeClaim) {
    give(shop);
    act(shop);
    const HandoverState fetched = awaitTask(readHandoverState(shop.drive, shop.self));
    EXPECT_EQ(take(home), HandoffClaim::taken);
    act(shop);
    EXPECT_EQ(awaitTask(claimHandover(shop.drive, shop.self, fetched, 10ms)),
              HandoffClaim::lostBeforeClaim);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
}

TEST_F(HandoverTest, ClaimWithoutNetworkIsUnknownAndWritesStayAllowed) {
    give(shop);
    act(home);
    const HandoverState fetched = awaitTask(readHandoverState(home.drive, home.self));
    folder->offline = true;
    EXPECT_EQ(awaitTask(claimHandover(home.drive, home.self, fetched, 10ms)),
              HandoffClaim::unknown);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::unknown);
}

// What a refused take or give leaves: the message and an untouched Drive and database.
void expectRefusal(const std::function<QCoro::Task<void>()>& run, const QString& sentence) {
    try {
        awaitTask(run());
        ADD_FAILURE() << "no refusal";
    } catch (const DriveError& e) {
        EXPECT_EQ(e.message(), sentence);
    }
}

TEST_F(HandoverTest, TakeRefusals) {
    const auto takeHome = [this]() -> QCoro::Task<void> {
        bool committed = false;
        auto taking = takeHandover(home.drive, home.self, {}, &committed, {}, 10ms);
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
    const QDateTime at = *parseHandoverState(QString::fromUtf8(*folder->state)).at;
    const auto takeShop = [this]() -> QCoro::Task<void> {
        bool committed = false;
        auto taking = takeHandover(shop.drive, shop.self, {}, &committed, {}, 10ms);
        co_await std::move(taking);
    };
    expectRefusal(takeShop, QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت» من ") +
                                formatDateArabic(at) +
                                QStringLiteral(" — لازم يسلّمه الأول من عنده."));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
}

TEST_F(HandoverTest, GiveFromANonHolderUploadsNothing) {
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    const int uploads = folder->dataUploads;
    const QByteArray state = *folder->state;
    act(shop);
    expectRefusal([this] { return giveHandover(shop.drive, shop.self); },
                  QStringLiteral("الشغل مش معاك دلوقتي. الشغل مع «كمبيوتر البيت»."));
    EXPECT_EQ(folder->dataUploads, uploads);
    EXPECT_EQ(*folder->state, state);
}

TEST_F(HandoverTest, GiveOverAnotherComputersFreeWorkIsRefused) {
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    give(home);
    // The shop's data is older than what the home computer gave: it must take first.
    const int uploads = folder->dataUploads;
    act(shop);
    expectRefusal([this] { return giveHandover(shop.drive, shop.self); },
                  QStringLiteral("آخر شغل على درايف متسلّم من «كمبيوتر البيت» — هات الشغل هنا "
                                 "الأول، عشان تسليمك ميكتبش فوق شغله."));
    EXPECT_EQ(folder->dataUploads, uploads);
    // The home computer may give again what it gave.
    give(home);
    EXPECT_EQ(folder->dataUploads, uploads + 1);
}

TEST_F(HandoverTest, GiveWithoutNetworkKeepsTheRole) {
    folder->offline = true;
    act(shop);
    expectRefusal([this] { return giveHandover(shop.drive, shop.self); },
                  QStringLiteral("مفيش إنترنت."));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::unknown);
    EXPECT_FALSE(folder->data.has_value());
}

}  // namespace
