#include "backup/DamagedFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <future>

#include "backup/BackupFiles.h"
#include "backup/BackupProviders.h"
#include "backup/CreateBackup.h"
#include "backup/RestoreBackup.h"
#include "data/AppConnection.h"
#include "data/FileCheck.h"
#include "home/FileDamageCheck.h"
#include "home/StartupProviders.h"
#include "home/ui/RootGate.h"
#include "kit/HandoverGate.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SnackBar.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/PinLockout.h"
#include "security/SettingsProvider.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/DamagedFiles.h"
#include "testkit/Fakes.h"
#include "testkit/HeldLock.h"
#include "testkit/OldDatabases.h"
#include "testkit/PhotoFiles.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Screenshot.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"
#include "testkit/UiHost.h"
#include "testkit/UserRows.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

class DamagedFileTest : public ScopeFixture {
  protected:
    void SetUp() override {
        resetDamagedFileState();
        Platform::setClock(clock);
        run([](Db& db) {
            const std::int64_t c = insertTestCustomer(db);
            const std::int64_t k = insertTestContract(db, testContractCompanion(c));
            db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) "
                                      "VALUES (?, 100, 1707523200, 1)"),
                       {SqlValue(k)});
        });
        sound = awaitTask(createBackup(), 30000);
        scope.reset();
        runPostedEvents();
        damageTablePage(file(), QStringLiteral("payments"), folders.temporary());
        asFound = fileBytes(file());
        scope = std::make_unique<AppScope>();
    }
    void TearDown() override {
        host.reset();
        resetDamagedFileState();
        ScopeFixture::TearDown();
    }
    QString file() const { return folders.documentsFile(QStringLiteral("morvek.sqlite")); }
    QWidget* window() { return host->window.get(); }
    QPushButton* button(const char* name) {
        return window()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // "Restore" chosen at the question: the write it held is refused, and the file and its one
    // kept copy are still as found.
    void chooseRestoreAndExpectFileAsFound(QCoro::Task<bool> gate) {
        QTest::mouseClick(button("damagedFileRestore"), Qt::LeftButton);
        EXPECT_FALSE(awaitTask(std::move(gate)));
        run([](Db&) {});
        EXPECT_EQ(fileBytes(file()), asFound);
        ASSERT_TRUE(damagedFileState().keptCopy);
        EXPECT_EQ(fileBytes(*damagedFileState().keptCopy), asFound);
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 3)));
    std::unique_ptr<UiHost> host = std::make_unique<UiHost>();
    BackupFile sound;
    QByteArray asFound;
    QString screenshot;
};

TEST_F(DamagedFileTest, OneCopyAsFoundIsKeptPerDamageAndNeverOverwritten) {
    EXPECT_TRUE(read(fileDamageProvider(*scope)));
    EXPECT_EQ(damagedFileState().condition, LiveFileCondition::damaged);
    ASSERT_TRUE(damagedFileState().keptCopy);
    const QString copy = *damagedFileState().keptCopy;
    EXPECT_TRUE(copy.startsWith(file() + QStringLiteral(".تالف-2026-12-16_09-05-03-")));
    EXPECT_EQ(fileBytes(copy), asFound);
    const auto copies = [this] {
        return QDir(folders.documents())
            .entryList({QStringLiteral("morvek.sqlite.تالف-*")}, QDir::Files);
    };

    // The next runs meet the same damage: no second copy, the first is named and left alone.
    for (int run = 0; run < 2; ++run) {
        scope.reset();
        runPostedEvents();
        resetDamagedFileState();
        clock->advanceSeconds(61);
        writeBytes(copy, "the first copy");
        scope = std::make_unique<AppScope>();
        EXPECT_TRUE(read(fileDamageProvider(*scope)));
        EXPECT_EQ(damagedFileState().keptCopy, copy);
        EXPECT_EQ(fileBytes(copy), QByteArray("the first copy"));
        EXPECT_EQ(copies().size(), 1);
    }

    // Damage of another table is another damage: a copy of its own beside the first.
    scope.reset();
    runPostedEvents();
    resetDamagedFileState();
    damageTablePage(file(), QStringLiteral("customers"), folders.temporary());
    const QByteArray worse = fileBytes(file());
    scope = std::make_unique<AppScope>();
    EXPECT_TRUE(read(fileDamageProvider(*scope)));
    ASSERT_TRUE(damagedFileState().keptCopy);
    EXPECT_NE(*damagedFileState().keptCopy, copy);
    EXPECT_EQ(fileBytes(*damagedFileState().keptCopy), worse);
    EXPECT_EQ(copies().size(), 2);
    EXPECT_TRUE(
        keptCopySentence().endsWith(QDir::toNativeSeparators(*damagedFileState().keptCopy)));
}

TEST_F(DamagedFileTest, StartingOnADamagedFileLeavesItAsFoundUntilTheUserChooses) {
    // The owner, without a PIN, is signed in by the gate; a contract waits for its lookup code.
    scope.reset();
    runPostedEvents();
    {
        Db db = Db::open(file());
        db.execute(QStringLiteral(
            "INSERT OR REPLACE INTO app_settings (key, value) VALUES ('app_mode', 'merchant')"));
        db.execute(
            QStringLiteral("INSERT INTO app_users (name, role, permissions, pin_hash, "
                           "pin_salt) VALUES ('منى', 0, 255, '', '')"));
        db.close();
    }
    asFound = fileBytes(file());
    scope = std::make_unique<AppScope>();
    auto* gate = new RootGate(*scope, window());
    gate->resize(720, 1024);
    gate->show();
    ASSERT_TRUE(waitUntil([&] {
        return currentUserProvider(*scope).signedIn() &&
               lookupCodeBackfillProvider(*scope).finished() &&
               strayPhotoSweepProvider(*scope).finished() &&
               lookupPublishTriggerProvider(*scope).passes() > 0;
    }));
    ASSERT_TRUE(waitUntil([&] { return fileDamageProvider(*scope).state().hasData(); }));
    EXPECT_TRUE(damagedFileQuestionPending());
    ASSERT_TRUE(damagedFileState().keptCopy);
    EXPECT_EQ(fileBytes(*damagedFileState().keptCopy), asFound);
    // Everything queued so far has run: the file is still as it was found.
    run([](Db&) {});
    EXPECT_EQ(fileBytes(file()), asFound);

    // Once the user chose to go on, the program's own writes go on too.
    acceptWritingToDamagedFile();
    awaitFuture(stampLastLogin(scope->database(), 1));
    EXPECT_NE(fileBytes(file()), asFound);
}

TEST_F(DamagedFileTest, TheStartCheckLeavesTheWorkerToTheReadsAndTheOwnWritesWaitForItsAnswer) {
    // The check is held once it has begun, as a slow disk would hold it.
    HeldFileCheck held;
    fileDamageProvider(*scope).state();
    ASSERT_TRUE(waitUntil([&] { return held.paused(); }));
    EXPECT_EQ(damagedFileState().condition, LiveFileCondition::checking);
    EXPECT_FALSE(liveFileCheckEnded().isFinished());
    // A screen's read is answered while the check runs.
    const std::int64_t customers = awaitFuture(scope->database().run([](Db& db) {
        return std::get<std::int64_t>(
            db.queryOne(QStringLiteral("SELECT COUNT(*) FROM customers"))->at(0));
    }));
    EXPECT_EQ(customers, 1);
    // The sign-in's stamp, sent now, waits for the answer and then leaves the damaged file alone;
    // so does a write pressed on a screen, which waits for the answer and then asks.
    QFuture<void> stamp = stampLastLogin(scope->database(), 1);
    auto gate = passDamagedFileGate(window(), scope.get());
    EXPECT_FALSE(fileDamageProvider(*scope).state().hasData());

    held.release();
    ASSERT_TRUE(waitUntil([&] { return fileDamageProvider(*scope).state().hasData(); }));
    EXPECT_TRUE(*fileDamageProvider(*scope).state().value());
    EXPECT_TRUE(liveFileCheckEnded().isFinished());
    awaitFuture(stamp);
    ASSERT_TRUE(waitUntil([&] { return button("damagedFileRestore") != nullptr; }));
    chooseRestoreAndExpectFileAsFound(std::move(gate));
}

// The sign-in waits for the start-up check's answer while the check reads the file, and the
// reads it sends are answered meanwhile; the answer "damaged" leaves the file without its stamp,
// and the sign-in goes on.
TEST_F(DamagedFileTest, TheSignInWaitsForTheStartCheckAndItsStampLeavesADamagedFileAlone) {
    const std::int64_t id =
        insertUserRow(scope->database(), QStringLiteral("سارة"), UserRole::employee, QString(), 0);
    const AppUser user = awaitFuture(findUserById(scope->database(), id)).value();
    run([](Db&) {});
    asFound = fileBytes(file());
    HeldFileCheck held;
    fileDamageProvider(*scope).state();
    ASSERT_TRUE(waitUntil([&] { return held.paused(); }));

    auto signingIn = currentUserProvider(*scope).signIn(user);
    const auto lastLogin = [&] {
        return awaitFuture(findUserById(scope->database(), id)).value().lastLoginAt;
    };
    for (int round = 0; round < 4; ++round) {
        EXPECT_FALSE(lastLogin().has_value());
        runPostedEvents();
    }
    EXPECT_FALSE(currentUserProvider(*scope).signedIn());
    EXPECT_FALSE(fileDamageProvider(*scope).state().hasData());

    held.release();
    EXPECT_EQ(awaitTask(std::move(signingIn)), std::nullopt);
    EXPECT_TRUE(currentUserProvider(*scope).signedIn());
    EXPECT_TRUE(damagedFileQuestionPending());
    run([](Db&) {});
    EXPECT_FALSE(lastLogin().has_value());
    EXPECT_EQ(fileBytes(file()), asFound);
}

// Another program holds the file past the check's wait: the check has not answered. The stamp
// fails as the check did, the program's own writes are held, and a write pressed on a screen asks
// the check again: refused with the lock's sentence while it is held, the question once the
// check has read the damaged file. Nothing reaches the file.
TEST_F(DamagedFileTest, WritesWhileTheCheckCouldNotReadTheFileAskItAgainAndWriteNothing) {
    run([](Db&) {});  // the worker has the file open before the lock
    std::optional<HeldLock> lock(std::in_place, file(), HeldLock::Hold::untilLetGo);
    EXPECT_ANY_THROW(read(fileDamageProvider(*scope)));
    EXPECT_EQ(damagedFileState().condition, LiveFileCondition::unanswered);
    EXPECT_TRUE(ownWritesHeld());
    EXPECT_FALSE(damagedFileQuestionPending());
    std::exception_ptr stampFailure;
    try {
        awaitFuture(stampLastLogin(scope->database(), 1));
    } catch (...) {
        stampFailure = std::current_exception();
    }
    EXPECT_TRUE(isLockFailure(stampFailure));

    EXPECT_FALSE(awaitTask(passDamagedFileGate(window(), scope.get())));
    ASSERT_NE(SnackBar::current(window()), nullptr);
    EXPECT_EQ(SnackBar::current(window())->text(),
              QStringLiteral("في عملية تانية شغالة على البيانات — استنى ثانية وجرّب تاني."));
    EXPECT_TRUE(waitUntil([&] { return fileDamageProvider(*scope).state().hasError(); }));

    lock->letGo();
    auto gate = passDamagedFileGate(window(), scope.get());
    ASSERT_TRUE(waitUntil([&] { return button("damagedFileRestore") != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return fileDamageProvider(*scope).state().hasValue(); }));
    EXPECT_TRUE(*fileDamageProvider(*scope).state().value());
    chooseRestoreAndExpectFileAsFound(std::move(gate));
    lock.reset();
}

TEST_F(DamagedFileTest, WritesWaitBehindOneQuestionAndGoOnOnceTheUserAccepts) {
    ASSERT_TRUE(read(fileDamageProvider(*scope)));
    EXPECT_TRUE(damagedFileQuestionPending());
    auto first = canWriteHere(window(), scope.get());
    auto second = passDamagedFileGate(window(), scope.get());
    ASSERT_TRUE(waitUntil([&] { return button("damagedFileGoOn") != nullptr; }));
    // One question for both writes.
    EXPECT_EQ(window()->findChildren<QWidget*>(QStringLiteral("damagedFileDialog")).size(), 1);
    window()->resize(720, 900);
    waitForAnimations(window());
    screenshot = saveScreenshot(*window(), QStringLiteral("damaged-file-question"));
    QTest::mouseClick(button("damagedFileGoOn"), Qt::LeftButton);
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_TRUE(awaitTask(std::move(second)));
    EXPECT_FALSE(damagedFileQuestionPending());
    // Later writes pass without asking.
    EXPECT_TRUE(awaitTask(passDamagedFileGate(window(), scope.get())));
    EXPECT_EQ(ModalRoute::topOf(window()), nullptr);
}

TEST_F(DamagedFileTest, ChoosingTheRestoreHoldsTheWriteAndTheRestoreBringsASoundFile) {
    ASSERT_TRUE(read(fileDamageProvider(*scope)));
    auto asking = passDamagedFileGate(window(), scope.get());
    ASSERT_TRUE(waitUntil([&] { return button("damagedFileRestore") != nullptr; }));
    QTest::mouseClick(button("damagedFileRestore"), Qt::LeftButton);
    EXPECT_FALSE(awaitTask(std::move(asking)));
    EXPECT_TRUE(damagedFileQuestionPending());

    // A backup made now says where it came from and leaves the sound one in place.
    // A backup tried now either is refused by its check or says where it came from; the sound
    // one stays in place.
    try {
        const BackupFile fromDamaged = awaitTask(createBackup(), 30000);
        EXPECT_TRUE(isDamagedSourceBackup(fromDamaged));
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), snapshotDamagedSentence());
    }
    EXPECT_TRUE(QFileInfo::exists(sound.file));
    closeDatabaseForRestore(*scope);
    awaitTask(restoreBackup(sound), 30000);
    // The damaged data is kept too, unchecked and named for what it is.
    const auto left = listBackups();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isSafetyCopy(left.front()));
    EXPECT_TRUE(isDamagedSourceBackup(left.front()));
    Db db = Db::open(file());
    EXPECT_FALSE(quickCheckFindsDamage(db));
    EXPECT_EQ(intScalar(db, QStringLiteral("SELECT COUNT(*) FROM payments")), 1);
}

// The damaged files a start may meet: an older version's and the current one's with a damaged
// page, and files cut short.
struct DamagedStart {
    const char* name;
    int version;       // of the file as found
    bool pageDamaged;  // the payments' root page; else the file is cut short
    // The start cannot read it before the user's choice (an upgrade waits for it, or the file
    // does not open): he is asked at once.
    bool askedAtStart;
};

class DamagedStartTest : public DamagedFileTest,
                         public ::testing::WithParamInterface<DamagedStart> {
  protected:
    // The file of the case in place of the fixture's, with no scope open on it.
    void prepareFile(const DamagedStart& c) {
        scope.reset();
        runPostedEvents();
        resetDamagedFileState();
        if (c.version < 15) {
            ASSERT_TRUE(QFile::remove(file()));
            oldversions::buildDatabaseFile(file(), c.version);
            Db db = Db::open(file());
            oldversions::insertSampleRows(db);
            db.close();
            if (c.pageDamaged)
                damageTablePage(file(), QStringLiteral("payments"), folders.temporary());
        } else if (!c.pageDamaged) {
            // A sound file of the current version, made by the program.
            ASSERT_TRUE(QFile::remove(file()));
            scope = std::make_unique<AppScope>();
            run([](Db& db) {
                const std::int64_t customer = insertTestCustomer(db);
                insertTestContract(db, testContractCompanion(customer));
            });
            scope.reset();
            runPostedEvents();
        }
        if (!c.pageDamaged) {
            // Cut short, as a copy that stopped part way.
            const QByteArray whole = fileBytes(file());
            writeBytes(file(), whole.left(whole.size() * 3 / 5 + 100));
        }
    }
};

TEST_P(DamagedStartTest, TheFileStaysAsFoundUntilTheUserChoosesAndTheCopyEqualsIt) {
    const DamagedStart& c = GetParam();
    prepareFile(c);
    asFound = fileBytes(file());
    ASSERT_FALSE(asFound.isEmpty());

    scope = std::make_unique<AppScope>();
    Navigator* nav = fillWithNavigator(window());
    nav->push(new RootGate(*scope));
    window()->resize(720, 1024);
    ASSERT_TRUE(waitUntil([&] { return fileDamageProvider(*scope).state().hasData(); }));
    EXPECT_TRUE(*fileDamageProvider(*scope).state().value());
    ASSERT_TRUE(damagedFileState().keptCopy);
    EXPECT_EQ(fileBytes(*damagedFileState().keptCopy), asFound);
    if (c.askedAtStart) {
        ASSERT_TRUE(waitUntil([&] { return button("damagedFileGoOn") != nullptr; }));
        waitForAnimations(window());
        screenshot = saveScreenshot(*window(), QStringLiteral("damaged-old-file-at-start"));
    } else {
        ASSERT_TRUE(waitUntil([&] {
            const auto& settings = settingsProvider(*scope).state();
            return settings.hasData() || settings.hasError();
        }));
    }
    // Everything the start sent has been answered (or refused: the opening waits, or fails).
    try {
        run([](Db&) {});
    } catch (...) {
        EXPECT_TRUE(c.askedAtStart);
    }
    EXPECT_EQ(fileBytes(file()), asFound);

    if (c.askedAtStart && c.pageDamaged) {
        // Going on opens the file: the upgrade runs now, and the start goes on.
        QTest::mouseClick(button("damagedFileGoOn"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return settingsProvider(*scope).state().hasData(); }));
        EXPECT_EQ(oldversions::userVersionOfFile(file()), 15);
        EXPECT_EQ(fileBytes(*damagedFileState().keptCopy), asFound);
    } else if (c.askedAtStart) {
        // The restore is the first run's, which needs nothing of the file; it is left as found.
        QTest::mouseClick(button("damagedFileRestore"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            QWidget* restore = window()->findChild<QWidget*>(QStringLiteral("restoreScreen"));
            return restore && restore->isVisible();
        }));
        runPostedEvents();
        EXPECT_EQ(fileBytes(file()), asFound);
    }
    delete nav;
    runPostedEvents();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStartTest,
                         ::testing::Values(DamagedStart{"version10DamagedPage", 10, true, true},
                                           DamagedStart{"version15DamagedPage", 15, true, false},
                                           DamagedStart{"version15CutShort", 15, false, true},
                                           DamagedStart{"version10CutShort", 10, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Go on" with a file cut short: it cannot be read for all that, and the page that says so
// leads to the restore it asks for, the first run's, which leaves the file as found.
class CutFileStartTest : public DamagedStartTest {};

TEST_P(CutFileStartTest, GoingOnEndsOnAPageThatLeadsToTheRestore) {
    const DamagedStart& c = GetParam();
    prepareFile(c);
    asFound = fileBytes(file());
    scope = std::make_unique<AppScope>();
    Navigator* nav = fillWithNavigator(window());
    nav->push(new RootGate(*scope));
    window()->resize(720, 1024);
    ASSERT_TRUE(waitUntil([&] { return button("damagedFileGoOn") != nullptr; }));
    QTest::mouseClick(button("damagedFileGoOn"), Qt::LeftButton);
    RootGate* gate = window()->findChild<RootGate*>();
    ASSERT_TRUE(waitUntil([&] {
        return gate->currentScreen() == RootScreen::error && button("startupRestoreButton");
    }));
    EXPECT_EQ(button("startupRetryButton"), nullptr);
    EXPECT_EQ(button("startupRestoreButton")->text(), damagedFileRestoreButton());
    waitForAnimations(window());
    screenshot = saveScreenshot(*window(), QStringLiteral("cut-file-after-going-on"));
    QTest::mouseClick(button("startupRestoreButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        QWidget* restore = window()->findChild<QWidget*>(QStringLiteral("restoreScreen"));
        return restore && restore->isVisible();
    }));
    runPostedEvents();
    try {
        run([](Db&) {});
    } catch (...) {
        // The file does not open; only the answer is waited for.
    }
    EXPECT_EQ(fileBytes(file()), asFound);
    delete nav;
    runPostedEvents();
}

INSTANTIATE_TEST_SUITE_P(Files, CutFileStartTest,
                         ::testing::Values(DamagedStart{"version15CutShort", 15, false, true},
                                           DamagedStart{"version10CutShort", 10, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
