/*
 * Runs the lookup publisher against a fresh database and a fake server, and compares what the
 * server received with what the database keeps afterwards. A test adds contracts, may queue
 * answers or hold one back, runs a pass, then reads the requests, the sync marks and the status
 * settings. Requests add up in the fake over a test, while a queued answer serves one request,
 * after which the fake accepts again. What one run leaves in the database decides what the next
 * one sends, which is why several tests run more than once.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "data/RowReaders.h"
#include "lookup/LookupContract.h"
#include "lookup/LookupCrypto.h"
#include "lookup/LookupLink.h"
#include "lookup/LookupPublisher.h"
#include "lookup/LookupUploadKey.h"
#include "security/SettingsProvider.h"
#include "security/SettingsSectionRules.h"
#include "security/SettingsStore.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/FakeLookupServer.h"
#include "testkit/FreshDatabase.h"
#include "testkit/QtPrinters.h"
#include "testkit/ShopRows.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int runWaitMs = 120000;  // a bound for a loaded machine, not a pause

// A stand-in for the slow derivations where a test sends hundreds of items.
SyncItem quickItem(const Json& map) {
    const QString code = QString::fromStdString(map.at("code").get<std::string>());
    return {QStringLiteral("id-") + code, QStringLiteral("sealed.") + code};
}

// "ZR-" and a body of the code alphabet spelling the contract id.
QString testCode(std::int64_t contractId) {
    // Writes the id in base 31, last digit first, padded with 2, the alphabet's zero: id 1 gives
    // ZR-2223-AAA-AAA and id 32 gives ZR-2233-AAA-AAA. Four digits keep the codes apart for ids
    // below 923521.
    const QString alphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");
    QString group;
    for (int i = 0; i < 4; ++i, contractId /= alphabet.size())
        group.prepend(alphabet.at(contractId % alphabet.size()));
    return QStringLiteral("ZR-") + group + QStringLiteral("-AAA-AAA");
}

// Members are destroyed in reverse order, so publisher, declared last, goes before the server and
// the database it was built on.
class LookupPublishing : public ::testing::Test {
  protected:
    // The server is started before its address is handed to the publisher. Publishing is switched
    // on here, so a test that needs it off or without a token changes that before its first run.
    void SetUp() override {
        ASSERT_TRUE(fake.start());
        publisher = std::make_unique<LookupPublisher>(fx.database(), fake.baseUrl());
        publisher->credentials = [](const SettingsMap&) {
            return LookupCredentials{QStringLiteral("device-1"), QStringLiteral("shop-token")};
        };
        publisher->itemBuilder = quickItem;
        setSettings({{"lookup_sync_enabled", "true"}, {"lookup_hash_v2_done", "true"}});
    }

    void setSettings(const std::vector<std::pair<const char*, const char*>>& values) {
        fx.run([&](Db& db) {
            for (const auto& [key, value] : values)
                writeSetting(db, QString::fromLatin1(key), QString::fromUtf8(value));
        });
    }
    SettingsMap settings() {
        return fx.run([](Db& db) { return loadSettingsMap(db); });
    }

    // count installment contracts with the codes testCode (or the code given), each with two
    // months of 1,234.50 pounds.
    std::vector<std::int64_t> addContracts(int count, SaleKind kind = SaleKind::installment,
                                           const QString& code = {}) {
        // Each call adds a customer of its own. A given code goes to every contract of the call,
        // so codes stay distinct only with a count of 1.
        return fx.run([&](Db& db) {
            const std::int64_t customer = insertTestCustomer(db, QStringLiteral("منى زكي"));
            std::vector<std::int64_t> ids;
            // One transaction holds the whole loop, so the 600 contracts of one test are not
            // committed row by row.
            db.transaction([&] {
                for (int i = 0; i < count; ++i) {
                    ContractsCompanion c = testContractCompanion(customer, 2, 123450);
                    c.saleKind = kind;
                    const std::int64_t id = insertTestContract(db, c);
                    // The code is set by an update after the insert, because testCode needs the id
                    // of the row.
                    const QString given = code.isEmpty() ? testCode(id) : code;
                    db.execute(QStringLiteral("UPDATE contracts SET lookup_code = ? WHERE id = ?"),
                               {given, id});
                    insertTestInstallment(db, id, 1, QDateTime(QDate(2024, 2, 10), QTime(0, 0)),
                                          123450);
                    insertTestInstallment(db, id, 2, QDateTime(QDate(2024, 3, 10), QTime(0, 0)),
                                          123450);
                    ids.push_back(id);
                }
            });
            return ids;
        });
    }

    // Drives the task to its end and gives the number of contracts the server accepted; deletions
    // are not in it.
    std::int64_t run() { return awaitTask(runLookupPublishing(*publisher), runWaitMs); }

    // Asks for both traces of an accepted contract, synced_at and a row in sync_marks, so one
    // without the other does not count. Sorted by id, the result can be compared directly with a
    // list from addContracts.
    std::vector<std::int64_t> markedIds() {
        return fx.run([](Db& db) {
            std::vector<std::int64_t> out;
            for (const auto& r : db.query(QStringLiteral(
                     "SELECT c.id FROM contracts c JOIN sync_marks m ON m.contract_id = c.id "
                     "WHERE c.synced_at IS NOT NULL ORDER BY c.id")))
                out.push_back(std::get<std::int64_t>(r.value(QStringLiteral("id"))));
            return out;
        });
    }
    std::size_t pendingCount() {
        return static_cast<std::size_t>(
            fx.run([](Db& db) { return pendingLookupContractCount(db); }));
    }

    FreshDatabase fx;
    FakeLookupServer fake;
    std::unique_ptr<LookupPublisher> publisher;
};

// Off, or at an address that gets nothing, the portal is not set up: a run sends and writes
// nothing, and counts nothing either (the count reads every contract): it shows no progress.
TEST_F(LookupPublishing, OffSendsNothingAndWritesNothing) {
    addContracts(2);
    setSettings({{"lookup_sync_enabled", "false"}});
    const SettingsMap before = settings();
    int announced = 0;
    QObject::connect(publisher.get(), &ProviderBase::changed, [&] { ++announced; });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fake.syncRequests().empty());
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(announced, 0);
    // Two contracts are waiting, so a count of 0 means that the run did not look at them.
    EXPECT_EQ(publisher->progress().pending, 0);
    EXPECT_FALSE(publisher->running);
}

TEST_F(LookupPublishing, WithoutATokenNothingIsSentAndTheSettingsSayWhy) {
    addContracts(2);
    publisher->credentials = [](const SettingsMap&) {
        return LookupCredentials{QStringLiteral("device-1"), QString()};
    };
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fake.syncRequests().empty());
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_blocked")), lookupMissingTokenReason());
    EXPECT_EQ(pendingCount(), 2u);
    // Once the token is there, the reason goes with the first pass.
    publisher->credentials = [](const SettingsMap&) {
        // The credentials are asked for again by the next run, so replacing the callback is enough
        // and the publisher stays the same.
        return LookupCredentials{QStringLiteral("device-1"), QStringLiteral("shop-token")};
    };
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_blocked")), QString());
}

// Unless given, the token is the shop's saved upload key (kept by the system's protection, never
// in the database) and the device identifier is drawn once and kept in the settings.
TEST_F(LookupPublishing, SavedUploadKeyIsSentAsBearerAndTheDeviceIsKept) {
    // Held by a local pointer too, so the last check can still ask it after the platform's
    // protection has been replaced.
    auto keyring = std::make_shared<FakeTokenProtection>();
    Platform::setTokenProtection(keyring);
    addContracts(1);
    publisher->credentials = nullptr;
    awaitTask(
        saveLookupUploadKey(*acceptedLookupUploadKey(QStringLiteral("  secret-of-the-shop "))));
    fake.requireToken("secret-of-the-shop");
    EXPECT_EQ(run(), 1);
    // The protection is set for the whole process, so it is put back before the first ASSERT,
    // which could leave the test early.
    Platform::setTokenProtection(std::make_shared<SystemTokenProtection>());
    ASSERT_EQ(fake.syncRequests().size(), 1u);
    const FakeLookupServer::SyncRequest sent = fake.syncRequests()[0];
    EXPECT_EQ(sent.authorization, "Bearer secret-of-the-shop");
    EXPECT_EQ(sent.contentType, "application/json");
    const SettingsMap stored = settings();
    const QString device = stored.value(QStringLiteral("lookup_device_id"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(device).hasMatch());
    EXPECT_EQ(QString::fromStdString(sent.body["device"].get<std::string>()), device);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_FALSE(it.value().contains(QStringLiteral("secret-of-the-shop")))
            << it.key().toStdString();
    EXPECT_TRUE(keyring->holds(QStringLiteral("lookup_upload_key")));
}

TEST_F(LookupPublishing, NothingPendingSendsNothingAndKeepsTheStatus) {
    // Both values stand for the outcome of an earlier pass. With nothing to send there is no
    // answer to replace them with, so they must stay.
    setSettings({{"lookup_sync_rejected", "4"}, {"lookup_sync_blocked", "قديم"}});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fake.syncRequests().empty());
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_rejected")), QStringLiteral("4"));
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_blocked")), QStringLiteral("قديم"));
}

TEST_F(LookupPublishing, SixHundredPendingGoInFiveRequestsNowAndOneLater) {
    addContracts(600);
    // A pass takes at most 500 contracts in batches of 100: 600 give five full requests now and
    // leave 100 for the next run.
    EXPECT_EQ(run(), 500);
    ASSERT_EQ(fake.syncRequests().size(), 5u);
    for (const auto& request : fake.syncRequests()) EXPECT_EQ(request.body["items"].size(), 100u);
    EXPECT_TRUE(publisher->morePending);
    EXPECT_EQ(pendingCount(), 100u);
    EXPECT_EQ(run(), 100);
    EXPECT_EQ(fake.syncRequests().size(), 6u);
    EXPECT_EQ(pendingCount(), 0u);
    EXPECT_FALSE(publisher->morePending);
    EXPECT_EQ(markedIds().size(), 600u);
    EXPECT_EQ(run(), 0);  // everything is up
    EXPECT_EQ(fake.syncRequests().size(), 6u);
}

TEST_F(LookupPublishing, RejectedAndSkippedItemsStayPending) {
    const std::vector<std::int64_t> ids = addContracts(10);
    // Positions are within the request, counted from 0. Position 5 comes twice but is one
    // contract, so 10 less 2 gives 8.
    fake.queueSyncAnswer({200, R"({"ok":true,"rejected":[0,5,5]})"});
    EXPECT_EQ(run(), 8);
    std::vector<std::int64_t> expected = ids;
    // The higher position goes first; erasing position 0 before it would shift the others down by
    // one.
    expected.erase(expected.begin() + 5);
    expected.erase(expected.begin());
    EXPECT_EQ(markedIds(), expected);
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_rejected")), QStringLiteral("2"));

    // This answer gives a count without positions, and a larger one than the 2 items sent. The
    // result is 0, not a negative number, and both contracts stay pending.
    fake.queueSyncAnswer({200, R"({"ok":true,"skipped":3})"});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fake.syncRequests().back().body["items"].size(), 2u);  // only the two rejected
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_rejected")), QStringLiteral("2"));
    EXPECT_EQ(pendingCount(), 2u);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_rejected")), QString());
}

TEST_F(LookupPublishing, FailedAndRefusedBatchesStopThePass) {
    struct Case {
        const char* what;
        FakeLookupServer::Answer answer;
        QString blocked;  // "lookup_sync_blocked" afterwards
    };
    // Must be the same text as the one stored before each case, since the cases other than 403
    // have to leave it untouched.
    const QString before = QStringLiteral("سبب قديم");
    const Case cases[] = {
        {"ok false", {200, R"({"ok":false})"}, before},
        {"status 500", {500, "{}"}, before},
        {"a body that is no JSON object", {200, "[true]"}, before},
        {"time-out", {200, R"({"ok":true})", true}, before},
        {"403 with an error",
         {403, R"({"error":"shop suspended"})"},
         QStringLiteral("shop suspended")},
        {"403 with an empty error", {403, R"({"error":""})"}, QStringLiteral("refused")},
        {"403 without JSON", {403, "nope"}, QStringLiteral("refused")},
    };
    // 150 contracts make a batch of 100 and one of 50, so each case's answer meets the second
    // batch.
    addContracts(150);
    publisher->syncTimeout = std::chrono::milliseconds(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSettings({{"lookup_sync_blocked", "سبب قديم"}});
        const std::size_t sentBefore = fake.syncRequests().size();
        fake.queueSyncAnswer({200, R"({"ok":true})"});  // the first batch goes through
        fake.queueSyncAnswer(c.answer);
        const std::int64_t accepted = run();
        EXPECT_EQ(fake.syncRequests().size(), sentBefore + 2);  // the pass stopped there
        EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_blocked")), c.blocked);
        EXPECT_LE(accepted, 100);
        fake.release();
        // Makes the contracts accepted in this case pending again, so the next one also starts
        // with two batches.
        fx.run([](Db& db) { db.execute(QStringLiteral("UPDATE contracts SET synced_at = NULL")); });
    }
    // A pass that runs to its end clears the refusal.
    EXPECT_EQ(run(), 150);
    EXPECT_EQ(settings().value(QStringLiteral("lookup_sync_blocked")), QString());
}

TEST_F(LookupPublishing, CashSalesAndPaidUpMarksAreNotPendingANewPaymentIs) {
    // The cash sale gets a code as well, so it is its kind that keeps it out of the pass.
    addContracts(1, SaleKind::cash);
    const std::int64_t id = addContracts(1)[0];
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(fake.syncItems().size(), 1u);
    EXPECT_EQ(pendingCount(), 0u);
    // The statement does not touch the contract's row, yet the contract is pending again: its mark
    // is now behind its last payment.
    fx.run([id](Db& db) {
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, "
                                  "method, created_at) VALUES (?, 1000, 1707523200, 1, 0, "
                                  "1707523200)"),
                   {id});
    });
    EXPECT_EQ(pendingCount(), 1u);
    EXPECT_EQ(run(), 1);
    // The mark holds the id of the last payment that the published summary covers, so after the
    // second run it must match the payment just added.
    const std::int64_t mark = fx.run([id](Db& db) {
        return std::get<std::int64_t>(
            db.queryOne(QStringLiteral("SELECT value FROM sync_marks WHERE contract_id = ?"), {id})
                ->value(QStringLiteral("value")));
    });
    EXPECT_EQ(mark, fx.run([id](Db& db) { return lastPaymentIdOf(db, id); }));
    EXPECT_EQ(pendingCount(), 0u);
}

// An edit made while the batch is on the way is not covered by the server's acceptance: the
// contract stays pending and its new summary goes up in the next pass. A contract deleted on
// the way gets no mark.
TEST_F(LookupPublishing, AnEditDuringAnInFlightBatchIsStillPublished) {
    const std::vector<std::int64_t> ids = addContracts(3);
    fake.queueSyncAnswer({200, R"({"ok":true})", true});
    auto running = runLookupPublishing(*publisher);
    // Waiting for the held request makes sure the batch was read and sent before the edit;
    // otherwise the edit would simply be part of it.
    ASSERT_TRUE(waitUntil([&] { return fake.held() == 1; }, runWaitMs));
    fx.run([&](Db& db) {
        db.execute(
            QStringLiteral("UPDATE contracts SET device_name = ?, synced_at = NULL WHERE id = ?"),
            {QStringLiteral("شاشة 55 بوصة"), ids[0]});
        db.execute(QStringLiteral("DELETE FROM installment_rows WHERE contract_id = ?"), {ids[2]});
        db.execute(QStringLiteral("DELETE FROM contracts WHERE id = ?"), {ids[2]});
    });
    fake.release();
    // The result counts what the server accepted, the edited and the deleted contract included, so
    // it is higher than the number of marks written.
    EXPECT_EQ(awaitTask(std::move(running), runWaitMs), 3);  // the server accepted three
    EXPECT_EQ(markedIds(), std::vector<std::int64_t>{ids[1]});
    EXPECT_EQ(
        fx.run([](Db& db) { return db.query(QStringLiteral("SELECT * FROM sync_marks")).size(); }),
        1u);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(fake.syncRequests().back().body["items"].size(), 1u);
    EXPECT_EQ(markedIds(), (std::vector<std::int64_t>{ids[0], ids[1]}));
}

TEST_F(LookupPublishing, ChangesDuringARunLeadToExactlyOneMorePass) {
    addContracts(1);
    fake.queueSyncAnswer({200, R"({"ok":true})", true});
    auto first = runLookupPublishing(*publisher);
    ASSERT_TRUE(waitUntil([&] { return fake.held() == 1; }, runWaitMs));
    // Two asks while running collapse into one further pass.
    EXPECT_EQ(awaitTask(runLookupPublishing(*publisher)), 0);
    // Like the ask before it, this returns 0 while the batch is still held and only leaves pending
    // set.
    EXPECT_EQ(awaitTask(runLookupPublishing(*publisher)), 0);
    EXPECT_TRUE(publisher->pending);
    fx.run([](Db& db) {
        db.execute(QStringLiteral("UPDATE contracts SET device_name = 'غسالة', synced_at = NULL"));
    });
    fake.release();
    // The first task itself runs the further pass: waiting for it alone is enough to see both
    // requests and both flags cleared.
    awaitTask(std::move(first), runWaitMs);
    EXPECT_EQ(fake.syncRequests().size(), 2u);  // the held one and one further pass
    EXPECT_FALSE(publisher->running);
    EXPECT_FALSE(publisher->pending);
}

TEST_F(LookupPublishing, DeletionsAndARejectedOne) {
    fx.run([](Db& db) {
        for (const char* code : {"ZR-AAAA-BBB-CCC", "ZR-AAAA-BBB-CCD", "ZR-AAAA-BBBB"})
            db.execute(QStringLiteral("INSERT INTO lookup_deletions (lookup_code, requested_at) "
                                      "VALUES (?, 1707523200)"),
                       {QString::fromLatin1(code)});
    });
    addContracts(1);
    // Contracts are sent before deletions, so the first answer goes to the contract and the
    // second, with its rejected position 1, to the three deletions.
    fake.queueSyncAnswer({200, R"({"ok":true})"});
    fake.queueSyncAnswer({200, R"({"ok":true,"rejected":[1]})"});
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(fake.syncRequests().size(), 2u);
    const Json items = fake.syncRequests()[1].body["items"];
    ASSERT_EQ(items.size(), 3u);
    // Derived for real although quickItem is in place: the identifier of a deletion does not come
    // from itemBuilder.
    EXPECT_EQ(items[0]["h"],
              deriveLookupIdBlocking(QStringLiteral("ZR-AAAA-BBB-CCC")).toStdString());
    EXPECT_EQ(items[0]["d"], 1);
    EXPECT_FALSE(items[0].contains("legacy"));
    EXPECT_EQ(items[2]["legacy"], legacyLookupId(QStringLiteral("ZR-AAAA-BBBB")).toStdString());
    // Accepted deletions are taken off the list; the one at position 1 stays and gets a time for
    // its next try.
    const auto left = fx.run([](Db& db) { return pendingLookupDeletions(db); });
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].lookupCode, QStringLiteral("ZR-AAAA-BBB-CCD"));
    ASSERT_TRUE(publisher->nextDeletionRetry.has_value());
    // Within the 30 minutes a new contract goes up alone.
    addContracts(1);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(fake.syncRequests().back().body["items"].size(), 1u);
    EXPECT_FALSE(fake.syncRequests().back().body["items"][0].contains("d"));
}

// With the real derivations: what the fake stores is found under the code's identifier (or an
// old code's legacy one), opens with the code's key to the contract's summary, and holds no
// readable name, phone or amount.
TEST_F(LookupPublishing, StoredSummariesOpenWithTheCodeAndNothingIsReadable) {
    // Replaces quickItem, whose payloads are plain text and could not be opened with a key below.
    publisher->itemBuilder = buildSyncItem;
    setSettings({{"business_name", "معرض السلام"}, {"business_phone", "01001234567"}});
    const std::int64_t newer = addContracts(1)[0];
    const std::int64_t older =
        addContracts(1, SaleKind::installment, QStringLiteral("ZR-ABCD-EFGH"))[0];
    EXPECT_EQ(run(), 2);
    const std::map<std::string, FakeLookupServer::StoredItem> stored = fake.stored();
    EXPECT_EQ(stored.size(), 3u);  // the new code once, the old one under both identifiers
    const std::vector<Json> items = fake.syncItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].contains("legacy"));
    // The due date of the second and last installment, in seconds since the epoch.
    EXPECT_EQ(items[0]["e"], QDateTime(QDate(2024, 3, 10), QTime(0, 0)).toSecsSinceEpoch());
    for (const auto& [id, code] :
         {std::pair{newer, testCode(newer)}, std::pair{older, QStringLiteral("ZR-ABCD-EFGH")}}) {
        SCOPED_TRACE(code.toStdString());
        std::vector<std::string> ids{deriveLookupIdBlocking(code).toStdString()};
        // An old code is stored under two identifiers, but both entries open with the one key
        // derived from the code.
        if (id == older) ids.push_back(legacyLookupId(code).toStdString());
        for (const std::string& key : ids) {
            ASSERT_EQ(stored.count(key), 1u);
            const auto opened = openLookupPayload(deriveLookupKeyBlocking(code),
                                                  QString::fromStdString(stored.at(key).payload));
            ASSERT_TRUE(opened.has_value());
            const LookupContract read = lookupContractFromJson(*opened);
            EXPECT_EQ(read.code, code);
            EXPECT_EQ(read.customerName, QStringLiteral("منى زكي"));
            // Two installments of 123450 with nothing paid make 246900, which is 2,469 pounds.
            EXPECT_EQ(read.remaining, 246900);
            EXPECT_EQ(read.shopPhone, QStringLiteral("01001234567"));
        }
    }
    const std::string everything = fake.storedText();
    for (const char* readable : {"منى", "زكي", "معرض", "01001234567", "246900", "123450", "تلاجة"})
        EXPECT_EQ(everything.find(readable), std::string::npos) << readable;
}

// In these cases plain http passes only for this machine. The host has to be compared whole,
// because 127.0.0.1.evil.example merely begins like the local address. A user name and password in
// the address are refused even with https.
TEST(LookupPublisherRules, AcceptedBaseAddresses) {
    EXPECT_TRUE(isAcceptedLookupBase(QStringLiteral("https://lookup.pellomar.app")));
    EXPECT_TRUE(isAcceptedLookupBase(QStringLiteral("http://127.0.0.1:8080")));
    EXPECT_TRUE(isAcceptedLookupBase(QStringLiteral("http://localhost:9")));
    EXPECT_FALSE(isAcceptedLookupBase(QStringLiteral("http://lookup.pellomar.app")));
    EXPECT_FALSE(isAcceptedLookupBase(QStringLiteral("http://127.0.0.1.evil.example")));
    EXPECT_FALSE(isAcceptedLookupBase(QStringLiteral("ftp://127.0.0.1")));
    EXPECT_FALSE(isAcceptedLookupBase(QStringLiteral("https://user:pw@lookup.example")));
    EXPECT_FALSE(isAcceptedLookupBase(QString()));
    // The server's own text is used when error is a string; a number or an empty body falls back
    // to refused, so the reason is not left blank.
    EXPECT_EQ(syncRefusalReason(R"({"error":"x"})"), QStringLiteral("x"));
    EXPECT_EQ(syncRefusalReason(R"({"error":5})"), QStringLiteral("refused"));
    EXPECT_EQ(syncRefusalReason(""), QStringLiteral("refused"));
}

TEST_F(LookupPublishing, AForeignAddressGetsNothing) {
    addContracts(1);
    // A second publisher on the same database, with plain http to a host that is not this machine.
    // It shares the fixture's credentials, so the address is the only reason to send nothing.
    LookupPublisher plain(fx.database(), QStringLiteral("http://lookup.example"));
    plain.credentials = publisher->credentials;
    EXPECT_EQ(awaitTask(runLookupPublishing(plain)), 0);
    EXPECT_EQ(pendingCount(), 1u);
    EXPECT_EQ(plain.progress().pending, 0);  // not counted
}

}  // namespace
