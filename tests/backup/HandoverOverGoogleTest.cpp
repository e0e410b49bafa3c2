// The hand-over between two simulated computers through the fake Google Drive on loopback: the
// two hand-over files as the Drive client writes and reads them.

#include <QCoroTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleSignIn.h"
#include "backup/Handover.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/FakeHandoverDrive.h"
#include "testkit/SqlHelpers.h"
#include "testkit/StallWatch.h"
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
    // The data files in the folder.
    int dataFiles() const {
        int n = 0;
        for (const FakeGoogle::File& f : google.files())
            if (f.name == handoverDataFileName().toStdString()) ++n;
        return n;
    }
    static QDateTime clockNow() { return Platform::clock().now(); }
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

TEST_F(HandoverOverGoogleTest, AConnectionLostAfterTheDataIsCreatedLeavesOneDataFile) {
    google.dropAfterCreating(handoverDataFileName().toStdString());
    give(shop);
    EXPECT_EQ(dataFiles(), 1);
    act(shop);
    runOn(*shop.database, [](Db& db) { insertTestCustomer(db, QStringLiteral("بعد التسليم")); });
    give(shop);
    EXPECT_EQ(dataFiles(), 1);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    act(home);
    EXPECT_EQ(customerNames(home),
              (QStringList{QStringLiteral("أحمد سعيد"), QStringLiteral("منى علي"),
                           QStringLiteral("بعد التسليم")}));
}

TEST_F(HandoverOverGoogleTest, OfSeveralDataFilesTheTakeGetsTheNewestAndTheNextGiveKeepsOne) {
    // Two data files in the folder, the first made holding older work.
    act(shop);
    const QByteArray older = fileBytes(awaitTask(createBackup(BackupOptions{.prune = false})).file);
    runOn(*shop.database, [](Db& db) { insertTestCustomer(db, QStringLiteral("أحدث شغل")); });
    const QByteArray newer = fileBytes(awaitTask(createBackup(BackupOptions{.prune = false})).file);
    const std::string name = handoverDataFileName().toStdString();
    google.addToBackupFolder(name, older, "2026-01-01T08:00:00.000Z");
    google.addToBackupFolder(name, newer, "2026-01-02T08:00:00.000Z");
    google.addToBackupFolder(
        handoverStateFileName().toStdString(),
        handoverGiveText(shop.self.label, shop.self.identity, clockNow()).toUtf8(),
        "2026-01-02T08:00:01.000Z");
    EXPECT_EQ(take(home), HandoffClaim::taken);
    act(home);
    EXPECT_EQ(customerNames(home),
              (QStringList{QStringLiteral("أحمد سعيد"), QStringLiteral("منى علي"),
                           QStringLiteral("أحدث شغل")}));
    give(home);
    EXPECT_EQ(dataFiles(), 1);
    EXPECT_EQ(take(shop), HandoffClaim::taken);
    act(shop);
    EXPECT_EQ(customerNames(shop), customerNames(home));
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

// The holder's state read in part (each of the readings a take starts with, cut either way):
// the take fails as a lost connection before it downloads or replaces anything, and the work
// stays with its holder.
TEST_F(HandoverOverGoogleTest, ATakeWhoseHolderIsReadInPartReplacesNothing) {
    give(shop);
    EXPECT_EQ(take(home), HandoffClaim::taken);
    act(shop);
    runOn(*shop.database, [](Db& db) { insertTestCustomer(db, QStringLiteral("شغل المحل")); });
    const QStringList before = customerNames(shop);
    const auto role = cachedHandoverRole();
    const auto backupNames = [] {
        return QDir(backupFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList backups = backupNames();
    const std::string listing = "/drive/v3/files";
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> readings{
        {"the folder search", {listing, driveFolderMimeType}},
        {"the state file's lookup", {listing, handoverStateFileName().toStdString()}},
        {"the state file", {listing + "/", std::string()}},
        {"the data file's lookup", {listing, handoverDataFileName().toStdString()}},
    };
    for (const auto how : {FakeGoogle::Cut::connection, FakeGoogle::Cut::body}) {
        for (const auto& [what, at] : readings) {
            SCOPED_TRACE(std::string(what) +
                         (how == FakeGoogle::Cut::body ? ", body short" : ", connection"));
            google.cutNextAnswer("GET", at.first, how, at.second);
            bool committed = false;
            AppDatabase* database = shop.database.get();
            try {
                awaitTask(takeHandover(
                              *shop.drive, shop.self, [database] { database->close(); }, &committed,
                              {}, {}, Ms(50)),
                          30000);
                ADD_FAILURE() << "the take went ahead";
            } catch (const DriveError& e) {
                EXPECT_EQ(e.message(), lostConnectionSentence());
            }
            EXPECT_FALSE(committed);
            if (shop.database->isClosed()) openDatabase(shop);
            EXPECT_EQ(customerNames(shop), before);
            EXPECT_EQ(backupNames(), backups);
            EXPECT_EQ(cachedHandoverRole(), role);
            EXPECT_EQ(stateOnDrive().device, home.self.identity);
        }
    }
    // Read whole, the holder refuses the take.
    try {
        awaitTask(fetchHandoverData(*shop.drive, shop.self), 30000);
        ADD_FAILURE() << "no refusal";
    } catch (const DriveError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("الشغل دلوقتي مع «كمبيوتر البيت»")))
            << qPrintable(e.message());
    }
}

// The answers of the hand-over's uploads cut off: a data file Drive made is found and kept
// alone; a claim whose write was answered in part is not confirmed, and the card's read then
// finds it; a give whose data upload was answered in part stops before it frees the work.
TEST_F(HandoverOverGoogleTest, AnUploadAnsweredInPartIsNeitherDoneTwiceNorTakenForDone) {
    google.cutNextAnswer("POST", "/upload/drive/v3/files", FakeGoogle::Cut::connection,
                         std::string());
    give(shop);
    EXPECT_EQ(dataFiles(), 1);
    EXPECT_TRUE(stateOnDrive().holder.isEmpty());

    google.cutNextAnswer("PATCH", "/upload/drive/v3/files/", FakeGoogle::Cut::body);
    EXPECT_EQ(take(home), HandoffClaim::unknown);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::unknown);
    EXPECT_EQ(awaitTask(readHandoverState(*home.drive, home.self), 20000).device,
              home.self.identity);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);

    google.cutNextAnswer("PATCH", "/upload/drive/v3/files/", FakeGoogle::Cut::connection);
    act(home);
    try {
        awaitTask(giveHandover(*home.drive, home.self), 30000);
        ADD_FAILURE() << "the give went on";
    } catch (const DriveError& e) {
        EXPECT_EQ(e.message(), lostConnectionSentence());
    }
    EXPECT_EQ(stateOnDrive().device, home.self.identity);
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::holder);
    EXPECT_EQ(dataFiles(), 1);
}

// What a transfer over Drive reported: bytes growing to a whole of one total (total the body
// sent or the data received, at least the data's size), and last the end, with no size. The
// whole total, or 0 when no report had a size.
std::int64_t sizedWholeOf(const std::vector<TransferReports::Report>& made) {
    EXPECT_FALSE(made.empty());
    if (made.empty()) return 0;
    EXPECT_EQ(made.back(), (TransferReports::Report{0, -1}));
    std::int64_t total = 0, done = 0;
    for (std::size_t i = 0; i + 1 < made.size(); ++i) {
        if (made[i].second <= 0) continue;
        if (total == 0) total = made[i].second;
        EXPECT_EQ(made[i].second, total) << "report " << i;
        EXPECT_GE(made[i].first, done) << "report " << i;
        done = made[i].first;
    }
    EXPECT_EQ(done, total);
    return total;
}

TEST_F(HandoverOverGoogleTest, TheDataTransfersReportTheirBytes) {
    TransferReports created;
    give(shop, created.progress());
    const auto data = google.fileNamed(handoverDataFileName().toStdString());
    ASSERT_TRUE(data.has_value());
    const auto size = std::int64_t(data->content.size());
    // A new file goes up with its metadata in one body.
    EXPECT_GT(sizedWholeOf(*created.made), size);

    TransferReports taken;
    EXPECT_EQ(take(home, taken.progress()), HandoffClaim::taken);
    EXPECT_EQ(sizedWholeOf(*taken.made), size);

    // A replaced content goes up alone.
    TransferReports replaced;
    give(home, replaced.progress());
    EXPECT_EQ(sizedWholeOf(*replaced.made),
              std::int64_t(google.fileNamed(handoverDataFileName().toStdString())->content.size()));
}

// The ten-year shop (PELLOMAR_BENCH_DB names the generated morvek.sqlite, which is copied) handed
// from the shop to the home computer over the fake Drive: how long the give and the take take,
// how many progress reports came and the longest turn the event loop did not take (the peak
// memory is the process's, read from outside); the home then holds the same rows.
TEST_F(HandoverOverGoogleTest, TenYearShopIsHandedOverWithItsProgress) {
    const QString source = qEnvironmentVariable("PELLOMAR_BENCH_DB");
    if (source.isEmpty()) GTEST_SKIP() << "PELLOMAR_BENCH_DB is not set";
    act(shop);
    shop.database->close();
    for (const char* tail : {"", "-wal", "-shm"}) QFile::remove(shop.databasePath() + tail);
    ASSERT_TRUE(QFile::copy(source, shop.databasePath()));
    QFile::setPermissions(shop.databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    openDatabase(shop);
    const auto counts = [](SimulatedComputer& c) {
        return runOn(*c.database, [](Db& db) {
            QStringList n;
            for (const char* table :
                 {"customers", "contracts", "installment_rows", "payments", "audit_log"})
                n << QString::number(std::get<std::int64_t>(
                    db.queryOne(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
                        ->at(0)));
            return n;
        });
    };
    const QStringList before = counts(shop);

    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    };
    TransferReports given;
    StallWatch giveStalls;
    auto started = Clock::now();
    awaitTask(giveHandover(*shop.drive, shop.self, given.progress()), 600000);
    const auto giveMs = ms(started);
    const auto giveStall = giveStalls.longestMs();
    const std::int64_t size = sizedWholeOf(*given.made);

    TransferReports taken;
    StallWatch takeStalls;
    act(home);
    started = Clock::now();
    bool committed = false;
    AppDatabase* database = home.database.get();
    EXPECT_EQ(awaitTask(takeHandover(
                            *home.drive, home.self, [database] { database->close(); }, &committed,
                            {}, taken.progress(), Ms(50)),
                        600000),
              HandoffClaim::taken);
    const auto takeMs = ms(started);
    openDatabase(home);
    EXPECT_EQ(counts(home), before);
    EXPECT_EQ(sizedWholeOf(*taken.made),
              std::int64_t(google.fileNamed(handoverDataFileName().toStdString())->content.size()));
    std::printf(
        "ten-year shop handed over: %lld bytes; give %lld ms (%zu reports, longest "
        "stall %lld ms), take %lld ms (%zu reports, longest stall %lld ms)\n",
        static_cast<long long>(size), static_cast<long long>(giveMs), given.made->size(),
        static_cast<long long>(giveStall), static_cast<long long>(takeMs), taken.made->size(),
        static_cast<long long>(takeStalls.longestMs()));
}

}  // namespace

namespace {

// The hand-over files of one computer, passed on to another's; a test changes one call.
class PassingDrive : public HandoverDrive {
  public:
    explicit PassingDrive(HandoverDrive& inner) : inner_(inner) {}
    QCoro::Task<bool> handoverZipExists() override { return inner_.handoverZipExists(); }
    QCoro::Task<std::optional<QString>> readHandoverStateText() override {
        return inner_.readHandoverStateText();
    }
    QCoro::Task<void> writeHandoverStateText(QString text) override {
        return inner_.writeHandoverStateText(text);
    }
    QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder,
                                                            TransferProgress progress) override {
        return inner_.downloadHandoverZip(folder, progress);
    }
    QCoro::Task<void> uploadHandoverZip(QString file, TransferProgress progress) override {
        return inner_.uploadHandoverZip(file, progress);
    }

  protected:
    HandoverDrive& inner_;
};

// The hand-over files of one computer in a race: its state write waits until both computers
// have read the state before their claims, as when two claims start at the same moment.
class RacingDrive final : public PassingDrive {
  public:
    RacingDrive(HandoverDrive& inner, std::shared_ptr<int> reads)
        : PassingDrive(inner), reads_(reads) {}
    QCoro::Task<std::optional<QString>> readHandoverStateText() override {
        ++*reads_;
        return inner_.readHandoverStateText();
    }
    QCoro::Task<void> writeHandoverStateText(QString text) override {
        while (*reads_ < 2) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        auto writing = inner_.writeHandoverStateText(text);
        co_await std::move(writing);
    }

  private:
    std::shared_ptr<int> reads_;
};

// The hand-over files of one computer whose data download breaks off half-way.
class CutDownloadDrive final : public PassingDrive {
  public:
    CutDownloadDrive(HandoverDrive& inner, FakeGoogle& google)
        : PassingDrive(inner), google_(google) {}
    QCoro::Task<std::optional<QString>> downloadHandoverZip(QString folder,
                                                            TransferProgress progress) override {
        google_.cutNextDownload();
        return inner_.downloadHandoverZip(folder, progress);
    }

  private:
    FakeGoogle& google_;
};

TEST_F(HandoverOverGoogleTest, ADownloadCutHalfWayReportsItsEnd) {
    give(shop);
    act(home);
    CutDownloadDrive cutting(*home.drive, google);
    TransferReports cut;
    bool committed = false;
    EXPECT_THROW(
        awaitTask(takeHandover(cutting, home.self, {}, &committed, {}, cut.progress(), Ms(50)),
                  30000),
        DriveError);
    EXPECT_FALSE(committed);
    ASSERT_FALSE(cut.made->empty());
    EXPECT_EQ(cut.made->back(), (TransferReports::Report{0, -1}));
    // The part that came reported its share of the size sent; the work stays free.
    EXPECT_TRUE(std::any_of(cut.made->begin(), cut.made->end(), [](const auto& r) {
        return r.second > 0 && r.first > 0 && r.first < r.second;
    }));
    EXPECT_TRUE(stateOnDrive().holder.isEmpty());
}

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
