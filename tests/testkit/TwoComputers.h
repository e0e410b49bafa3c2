#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <memory>

#include "backup/CreateBackup.h"
#include "backup/Handover.h"
#include "backup/HandoverRole.h"
#include "data/AppDatabase.h"
#include "data/Db.h"
#include "kit/HandoverGate.h"
#include "kit/ModalRoute.h"
#include "platform/KnownFolders.h"
#include "platform/Platform.h"
#include "testkit/AwaitTask.h"
#include "testkit/BackupHome.h"
#include "testkit/ShopRows.h"
#include "testkit/WidgetFixture.h"
#include "testkit/WorkerCalls.h"

// One simulated computer of the hand-over tests: a home of its own (Documents, Application
// Support), its device identity and label, its database and the hand-over files it reaches.
struct SimulatedComputer {
    SimulatedComputer(const QString& identity, const QString& label)
        : self{identity, label}, folders(std::make_shared<RootedKnownFolders>(dir.path())) {
        QDir().mkpath(*folders->documents());
        QDir().mkpath(*folders->temporary());
    }
    QTemporaryDir dir;
    HandoverComputer self;
    std::shared_ptr<RootedKnownFolders> folders;
    HandoverDrive* drive = nullptr;  // set by the test
    std::unique_ptr<AppDatabase> database;

    QString databasePath() const {
        return *folders->documents() + QStringLiteral("/morvek.sqlite");
    }
};

// Two computers, acting one at a time: the shop's with two customers, the home's empty. A test
// sets each computer's drive before SetUp.
class TwoComputersFixture : public WidgetFixture {
  protected:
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
        for (SimulatedComputer* c : {&shop, &home})
            if (c->database && !c->database->isClosed()) c->database->close();
        Platform::setKnownFolders(std::make_shared<SystemKnownFolders>());
        resetHandoverRoleCache();
    }

    // Makes the computer the one that runs, as if the program started on it: its folders, and
    // its role read again from its own role file.
    void act(SimulatedComputer& c) {
        Platform::setKnownFolders(c.folders);
        resetHandoverRoleCache();
        loadHandoverRole();
    }
    static void openDatabase(SimulatedComputer& c) {
        c.database = std::make_unique<AppDatabase>(openAppDatabase());
        runOn(*c.database, [](Db&) {});
    }

    void give(SimulatedComputer& c, TransferProgress transfer = {}) {
        act(c);
        awaitTask(giveHandover(*c.drive, c.self, std::move(transfer)), 30000);
    }
    using Ms = std::chrono::milliseconds;
    HandoffClaim take(SimulatedComputer& c, TransferProgress transfer = {}) {
        act(c);
        bool committed = false;
        AppDatabase* database = c.database.get();
        const HandoffClaim claim =
            awaitTask(takeHandover(
                          *c.drive, c.self, [database] { database->close(); }, &committed, {},
                          std::move(transfer), Ms(50)),
                      30000);
        EXPECT_TRUE(committed);
        openDatabase(c);  // the program starts again on the new data
        return claim;
    }

    // A write on the computer through the write gate; true when it was recorded. answer is
    // the user's choice when the gate asks ("سجّل برضه" when true); asked tells whether it did.
    bool writeThroughGate(SimulatedComputer& c, const QString& name, bool answer, bool* asked) {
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

    static std::map<QString, QStringList> dumpOf(SimulatedComputer& c) {
        c.database->close();
        auto dump = BackupHome::dumpFile(c.databasePath());
        openDatabase(c);
        return dump;
    }
    static QStringList customerNames(SimulatedComputer& c) {
        return runOn(*c.database, [](Db& db) {
            QStringList names;
            for (const ResultRow& row :
                 db.query(QStringLiteral("SELECT name FROM customers ORDER BY id")))
                names << std::get<QString>(row.at(0));
            return names;
        });
    }

    // The work handed from the shop to the home computer and back three times, with writes on
    // the holder and a write on the other computer after the warning; both end with the same
    // database.
    void handBackAndForth() {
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
    }

    SimulatedComputer shop{QStringLiteral("a1a1a1a1a1a1a1a1"), QStringLiteral("كمبيوتر المحل")};
    SimulatedComputer home{QStringLiteral("b2b2b2b2b2b2b2b2"), QStringLiteral("كمبيوتر البيت")};
};
