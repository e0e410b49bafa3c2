/*
 * Runs LookupService against a fake server, a fake clock and the fixture's database, and checks
 * where a contract summary comes from and what is left behind. The answer may come from the shop's
 * own contracts, from a copy cached in the settings or from the server; a young copy is shown
 * first while a refresh goes on behind it. The fixture's helpers publish records, plant cached
 * copies of a chosen age and collect what the callbacks report. After an answer from a young copy,
 * a test waits for the refresh before it reads the callbacks or settings. The last part covers
 * saved codes and stored texts.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "lookup/LookupCode.h"
#include "lookup/LookupContract.h"
#include "lookup/LookupCrypto.h"
#include "lookup/LookupService.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeLookupServer.h"
#include "testkit/Fakes.h"
#include "testkit/PublishedLookups.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ShopRows.h"
#include "testkit/TurnWatch.h"
#include "testkit/Wait.h"

namespace {

// Ten characters follow the prefix here and eight in oldCode. The length matters: a 404 for the
// shorter form leads to a second request under the legacy id, a 404 for this one does not.
const QString newCode = QStringLiteral("ZR-ABCD-EFG-HJK");
const QString oldCode = QStringLiteral("ZR-ABCD-EFGH");
// The LL suffix keeps the products in 64 bits. Thirty days, 30 * 24 * hourMs, is 2,592,000,000 and
// would not fit a 32-bit int.
constexpr std::int64_t hourMs = 60LL * 60 * 1000;

// Two calls with the same arguments give equal records, so the tests can compare whole records.
// The amounts agree with each other: 600000 less the down payment of 100000 is five instalments of
// 100000, and two paid leave the default 300000. Passing 200000 therefore stands for one more
// payment.
LookupContract sampleRecord(const QString& code, std::int64_t remaining = 300000) {
    LookupContract c;
    c.code = code;
    c.customerName = QStringLiteral("منى عادل");
    c.itemName = QStringLiteral("موبايل");
    c.monthsTotal = 5;
    c.monthsPaid = 2;
    c.installmentAmount = 100000;
    c.remaining = remaining;
    c.nextDue = QDateTime(QDate(2024, 6, 10), QTime(0, 0));
    c.endDate = QDateTime(QDate(2024, 8, 10), QTime(0, 0));
    c.contractTotal = 600000;
    c.downPayment = 100000;
    c.updatedAt = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    return c;
}

using Answer = FakeLookupServer::Answer;

// Gives each test its own server, clock and service over the scope's database. The ages of cached
// copies are counted from the fake clock, not from the real time.
class LookupServiceFixture : public ScopeFixture {
  protected:
    void SetUp() override {
        Platform::setClock(clock);
        // A failed start returns from SetUp here with service still null, and TearDown runs all
        // the same. That is why TearDown checks the pointer before it waits.
        ASSERT_TRUE(server.start());
        service = std::make_unique<LookupService>(scope->database(), server.baseUrl());
        // A held request ends the wait sooner than the program's 12 seconds.
        service->setRequestTimeout(1500);
    }
    void TearDown() override {
        // Refreshes outlive the lookup that started them, so they are given time to end before the
        // service is destroyed. The base class comes last because the service works on the scope's
        // database.
        if (service) waitUntil([this] { return service->refreshesRunning() == 0; });
        server.release();
        service.reset();
        ScopeFixture::TearDown();
    }

    // With legacyOnly the record is filed under the legacy id alone, so the first request for it
    // misses and the second finds it.
    void publish(const LookupContract& record, bool legacyOnly = false) {
        publishLookupRecord(server, record, legacyOnly);
    }
    std::vector<std::string> requests() { return server.lookupRequests(); }
    // Writes the cache setting directly, without a lookup, and dates it ageMs before the fake
    // clock. With 23 hours and the clock at noon on 15 June, the copy dates from 13:00 on 14 June.
    void cacheAged(const LookupContract& record, std::int64_t ageMs) {
        const std::int64_t at = clock->now().toMSecsSinceEpoch() - ageMs;
        awaitFuture(writeSetting(scope->database(), lookupCacheKey(record.code),
                                 lookupCacheText(record, at)));
    }
    // A key that is not in the map gives a null QString, which compares equal to an empty one.
    // Comparing with QString() thus means that the setting is absent or empty.
    QString settingValue(const QString& key) {
        return awaitFuture(loadSettingsMap(scope->database())).value(key);
    }
    // Waits for the answer but not for the refresh behind it, so either callback may still run
    // after this returns. The optionals passed in have to live until waitForRefresh is done, and
    // reading them earlier may show them empty. A null pointer means that the test does not care
    // about that report.
    LookupOutcome lookUp(const QString& typed, std::optional<QString>* blocked = nullptr,
                         std::optional<LookupContract>* updated = nullptr) {
        return awaitTask(service->lookupCode(
                             typed,
                             [blocked](const QString& m) {
                                 if (blocked) *blocked = m;
                             },
                             [updated](const LookupContract& r) {
                                 if (updated) *updated = r;
                             }),
                         20000);
    }
    // A failed ASSERT leaves this helper only: the calling test is marked as failed but goes on
    // with its next line.
    void waitForRefresh() {
        ASSERT_TRUE(waitUntil([this] { return service->refreshesRunning() == 0; }, 20000));
    }

    // No test here moves the clock, so a copy cached by a lookup has an age of zero at the next
    // one.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
    FakeLookupServer server;
    std::unique_ptr<LookupService> service;
};

}  // namespace

TEST_F(LookupServiceFixture, AFoundSummaryIsOpenedCachedInMillisecondsAndShown) {
    const LookupContract record = sampleRecord(newCode);
    publish(record);
    // Typed in lower case with spaces: the same code.
    const LookupOutcome outcome = lookUp(QStringLiteral(" zr abcd efg hjk "));
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(*outcome.data, record);
    EXPECT_FALSE(outcome.fromCache);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(requests().size(), 1u);
    // The entry is looked up under the tidy newCode although the typed text had spaces and small
    // letters. Finding it shows that the cache key is built from the normalised code.
    const auto entry = readLookupCacheText(settingValue(lookupCacheKey(newCode)));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->atMs, clock->now().toMSecsSinceEpoch());
    EXPECT_EQ(entry->record, record);
}

TEST_F(LookupServiceFixture, ACacheOf23HoursIsShownAtOnceAndRefreshedBehindIt) {
    const LookupContract cached = sampleRecord(newCode);
    // Together with the 25 hours of the next test this brackets the age limit: 23 hours is shown
    // at once, 25 hours asks the server first.
    cacheAged(cached, 23 * hourMs);
    // The server's record differs only in when it was built: nothing to report.
    LookupContract rebuilt = cached;
    rebuilt.updatedAt = rebuilt.updatedAt.addDays(1);
    publish(rebuilt);
    std::optional<LookupContract> updated;
    LookupOutcome outcome = lookUp(newCode, nullptr, &updated);
    ASSERT_TRUE(outcome.data);
    EXPECT_TRUE(outcome.fromCache);
    EXPECT_EQ(*outcome.data, cached);
    waitForRefresh();
    EXPECT_EQ(requests().size(), 1u);
    // The refresh stored the rebuilt record but kept quiet, because a different updatedAt alone
    // does not count as a change worth showing.
    EXPECT_FALSE(updated);
    EXPECT_EQ(readLookupCacheText(settingValue(lookupCacheKey(newCode)))->record, rebuilt);

    // A payment since: the refresh reports the new record.
    const LookupContract paid = sampleRecord(newCode, 200000);
    publish(paid);
    // The refresh before this one renewed the copy at the present clock time, so this lookup is
    // again answered from the cache. The refresh then finds 200000 remaining against the cached
    // 300000 and calls the update callback.
    outcome = lookUp(newCode, nullptr, &updated);
    EXPECT_TRUE(outcome.fromCache);
    waitForRefresh();
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->remaining, 200000);
}

TEST_F(LookupServiceFixture, ACacheOf25HoursWaitsForTheServerAndStandsInWhenItCannotAnswer) {
    const LookupContract cached = sampleRecord(newCode);
    struct Case {
        const char* name;
        Answer answer;
    };
    // Three ways of failing to answer: an error status, a refusal for load, and a request held
    // until the 1500 ms limit set in SetUp runs out. None of them says anything about the
    // contract, so the old copy may stand in.
    for (const Case& c : {Case{"server error", {500, "oops", false}},
                          Case{"busy", {429, "{}", false}}, Case{"time-out", {200, "", true}}}) {
        SCOPED_TRACE(c.name);
        // Planted anew in every round, so that each case starts from the same 25-hour copy
        // whatever the round before did to it.
        cacheAged(cached, 25 * hourMs);
        server.queueLookupAnswer(c.answer);
        const std::size_t before = requests().size();
        const LookupOutcome outcome = lookUp(newCode);
        EXPECT_EQ(requests().size(), before + 1);  // asked first, and only once
        ASSERT_TRUE(outcome.data);
        EXPECT_TRUE(outcome.fromCache);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(*outcome.data, cached);
        server.release();
    }
    // A fresh answer replaces the stale copy.
    const LookupContract fresh = sampleRecord(newCode, 100000);
    publish(fresh);
    // The copy left by the time-out round is still there. That the answer does not come from it
    // shows that standing in did not renew its age.
    const LookupOutcome outcome = lookUp(newCode);
    EXPECT_FALSE(outcome.fromCache);
    EXPECT_EQ(outcome.data->remaining, 100000);
}

TEST_F(LookupServiceFixture, OfflineAStaleCacheIsShownAndWithoutOneTheOfflineText) {
    const LookupContract cached = sampleRecord(newCode);
    // Thirty days is far beyond the age limit for showing a copy at once, yet without a connection
    // it is still preferred to an error.
    cacheAged(cached, 30 * 24 * hourMs);
    // Nothing listens there.
    service =
        std::make_unique<LookupService>(scope->database(), QStringLiteral("http://127.0.0.1:9"));
    LookupOutcome outcome = lookUp(newCode);
    ASSERT_TRUE(outcome.data);
    EXPECT_TRUE(outcome.fromCache);
    EXPECT_FALSE(outcome.error);
    // This code has no cached copy, so there is nothing to fall back on and the error text is all
    // that is returned.
    outcome = lookUp(QStringLiteral("ZR-2345-678-9AB"));
    EXPECT_FALSE(outcome.data);
    EXPECT_EQ(outcome.error, lookupOfflineText());
}

TEST_F(LookupServiceFixture, EachAnswerOfTheServerEndsAsThePartSays) {
    // The server's answer as literals (a table of std::string members sets off GCC 12's
    // maybe-uninitialized warning in an optimised build); it becomes an Answer when queued.
    struct Reply {
        int status;
        const char* body;
        bool hold;
    };
    struct Case {
        const char* name;
        QString code;
        Reply answer;
        std::size_t requests;  // the legacy identifier is asked only for 8-character codes
        QString error;
    };
    // Only the 404 of an old code costs two requests. The 429 and the time-out use the same old
    // code and stop after one, since they do not tell whether the record exists. Nothing is cached
    // in this test, so no copy can hide an error.
    const Case cases[] = {
        {"404 of a new code", newCode, {404, "", false}, 1, lookupNotFoundText()},
        {"404 of an old code, then its legacy id",
         oldCode,
         {404, "", false},
         2,
         lookupNotFoundText()},
        {"429", oldCode, {429, "", false}, 1, lookupBusyText()},
        {"500", newCode, {500, "", false}, 1, lookupOfflineText()},
        {"time-out", oldCode, {200, "", true}, 1, lookupOfflineText()},
        {"403 with the shop's message",
         newCode,
         {403, R"({"message":"العقد ده موقوف — كلّم المحل"})", false},
         1,
         QStringLiteral("العقد ده موقوف — كلّم المحل")},
        {"403 with an empty message",
         newCode,
         {403, R"({"message":"  "})", false},
         1,
         lookupBlockedText()},
        {"403 without JSON", newCode, {403, "<html>", false}, 1, lookupBlockedText()},
        {"ok false", newCode, {200, R"({"ok":false})", false}, 1, lookupNotFoundText()},
        {"ok without payload", newCode, {200, R"({"ok":true})", false}, 1, lookupNotFoundText()},
        {"a body that is no JSON object", newCode, {200, "[1,2]", false}, 1, lookupOfflineText()},
        {"a payload that opens under no key of the code",
         newCode,
         {200, R"({"ok":true,"payload":"AAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAAAA"})", false},
         1,
         lookupNotFoundText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's list of requests grows over all the cases, so each case counts from where
        // the last one ended.
        const std::size_t before = requests().size();
        const Answer answer{c.answer.status, c.answer.body, c.answer.hold};
        server.queueLookupAnswer(answer);
        // The legacy request takes an answer of its own, so the same 404 is queued twice. The ids
        // checked below show the order: the derived one first, then the legacy one.
        if (c.requests == 2) server.queueLookupAnswer(answer);
        const LookupOutcome outcome = lookUp(c.code);
        EXPECT_FALSE(outcome.data);
        EXPECT_EQ(outcome.error, c.error);
        const auto sent = requests();
        ASSERT_EQ(sent.size(), before + c.requests);
        EXPECT_EQ(QString::fromStdString(sent[before]), deriveLookupIdBlocking(c.code));
        if (c.requests == 2) {
            EXPECT_EQ(QString::fromStdString(sent[before + 1]), legacyLookupId(c.code));
        }
        server.release();
    }
}

TEST_F(LookupServiceFixture, AnOldCodeFiledUnderItsLegacyIdIsFound) {
    const LookupContract record = sampleRecord(oldCode);
    publish(record, true);
    const LookupOutcome outcome = lookUp(oldCode);
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(*outcome.data, record);
    // The derived id is asked first even for an old code, and its miss leads to the legacy id.
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(LookupServiceFixture, ARefusalRemovesTheCacheAndTheRefreshReportsIt) {
    const LookupContract cached = sampleRecord(newCode);
    // A stale copy: the refusal comes back at once and the copy goes.
    cacheAged(cached, 25 * hourMs);
    // A refusal is an answer about the contract itself, unlike a 500 or a time-out, so the stale
    // copy must not stand in for it.
    server.blockLookup(deriveLookupIdBlocking(newCode).toStdString(), "موقوف");
    LookupOutcome outcome = lookUp(newCode);
    EXPECT_FALSE(outcome.data);
    EXPECT_EQ(outcome.error, QStringLiteral("موقوف"));
    EXPECT_EQ(settingValue(lookupCacheKey(newCode)), QString());

    // A fresh copy is shown, then the refresh reports the refusal (the fixed text without a
    // message) and the copy goes.
    cacheAged(cached, hourMs);
    // The queued answer goes out ahead of the block set above. It carries no message, which is why
    // the fixed text is expected and not the message of that block.
    server.queueLookupAnswer({403, "", false});
    std::optional<QString> blocked;
    outcome = lookUp(newCode, &blocked);
    EXPECT_TRUE(outcome.fromCache);
    waitForRefresh();
    EXPECT_EQ(blocked, lookupBlockedText());
    EXPECT_EQ(settingValue(lookupCacheKey(newCode)), QString());
}

TEST_F(LookupServiceFixture, NoCodeAsksNothing) {
    const LookupOutcome outcome = lookUp(QStringLiteral("ZR-1111"));
    EXPECT_EQ(outcome.error, lookupBadCodeText());
    // The empty list shows that the typed text is judged before the server is asked.
    EXPECT_TRUE(requests().empty());
}

TEST_F(LookupServiceFixture, TheSavedListKeepsFiveNewestFirstWithoutRepeats) {
    const QStringList codes = {
        QStringLiteral("ZR-2222-222-222"), QStringLiteral("ZR-3333-333-333"),
        QStringLiteral("ZR-4444-444-444"), QStringLiteral("ZR-5555-555-555"),
        QStringLiteral("ZR-6666-666-666"), QStringLiteral("ZR-7777-777-777")};
    // Six codes are saved into a list that keeps five, so the first one, codes[0], drops off and
    // codes[1] becomes the last.
    for (const QString& code : codes) awaitTask(service->rememberLookupCode(sampleRecord(code)));
    std::vector<SavedLookupCode> saved = awaitTask(service->loadSavedLookupCodes());
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved.front().code, codes[5]);
    EXPECT_EQ(saved.back().code, codes[1]);
    EXPECT_EQ(saved.front().customerName, QStringLiteral("منى عادل"));
    EXPECT_EQ(saved.front().itemName, QStringLiteral("موبايل"));
    // Found again: to the top, once.
    awaitTask(service->rememberLookupCode(sampleRecord(codes[3])));
    saved = awaitTask(service->loadSavedLookupCodes());
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0].code, codes[3]);
    EXPECT_EQ(saved[1].code, codes[5]);
    EXPECT_EQ(saved[2].code, codes[4]);
    // Removing one keeps the order of the others and the code's cache.
    cacheAged(sampleRecord(codes[5]), hourMs);
    awaitTask(service->removeSavedLookupCode(codes[5]));
    saved = awaitTask(service->loadSavedLookupCodes());
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0].code, codes[3]);
    EXPECT_EQ(saved[1].code, codes[4]);
    // The saved list and the cached records are separate settings, so forgetting a code in the
    // list does not cost its copy.
    EXPECT_NE(settingValue(lookupCacheKey(codes[5])), QString());
}

TEST(LookupServiceTexts, BrokenSavedListsAndCacheEntriesReadAsNothing) {
    // Text cut short, an object where a list is expected, and a code that is a number: each reads
    // as an empty list and none throws.
    EXPECT_TRUE(readSavedLookupCodesText(QStringLiteral("[{\"c\":")).empty());
    EXPECT_TRUE(readSavedLookupCodesText(QStringLiteral("{\"c\":\"ZR\"}")).empty());
    EXPECT_TRUE(readSavedLookupCodesText(QStringLiteral("[{\"c\":5}]")).empty());
    // Entries are judged one by one. The one with an empty code is dropped, while the null name of
    // the other reads as empty and the entry stays.
    const auto kept = readSavedLookupCodesText(
        QStringLiteral(R"([{"c":"","n":"x"},{"c":"ZR-2222-222-222","n":null}])"));
    ASSERT_EQ(kept.size(), 1u);
    // The extra parentheses are needed because the macro would otherwise split its argument at the
    // commas inside the braces.
    EXPECT_EQ(kept[0], (SavedLookupCode{QStringLiteral("ZR-2222-222-222"), {}, {}}));

    const LookupContract record = sampleRecord(newCode);
    EXPECT_FALSE(readLookupCacheText(QString()));
    EXPECT_FALSE(readLookupCacheText(QStringLiteral("{broken")));
    EXPECT_FALSE(readLookupCacheText(QStringLiteral(R"({"at":1,"r":{"c":5}})")));
    // "at" is milliseconds, read back as written.
    const auto entry = readLookupCacheText(lookupCacheText(record, 1718445600123));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->atMs, 1718445600123);
    // The older form: the record itself, always stale.
    const auto older =
        readLookupCacheText(QString::fromStdString(lookupContractToJson(record).dump()));
    ASSERT_TRUE(older);
    // Zero is the start of 1970, so a record without a stored time counts as older than the age
    // limit and the server is asked first.
    EXPECT_EQ(older->atMs, 0);
    EXPECT_EQ(older->record, record);
}

TEST_F(LookupServiceFixture, OnlyHttpsOrThisMachineIsAsked) {
    for (const QString& base : {QStringLiteral("http://lookup.example.com"),
                                QStringLiteral("ftp://127.0.0.1"), QStringLiteral("not a url")}) {
        SCOPED_TRACE(base.toStdString());
        LookupService plain(scope->database(), base);
        // Calls the request step directly with an id, so neither a cached copy nor the check of
        // the code can decide the result. An address that may not be asked ends as offline, the
        // same status as a missing connection.
        const LookupFetchResult result = awaitTask(plain.queryLookup(QStringLiteral("abc")));
        EXPECT_EQ(result.status, LookupFetchStatus::offline);
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(LookupServiceFixture, TheWindowKeepsItsTurnsWhileTheKeyIsDerived) {
    const LookupContract record = sampleRecord(newCode);
    publish(record);
    // Made before the lookup starts, so that its count covers the whole derivation of the key.
    TurnWatch turns;
    const LookupOutcome outcome = lookUp(newCode);
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(*outcome.data, record);
    // The rounds ran on worker threads while the window went on turning: counted in turns, which
    // a slow or loaded machine gives more of, never none.
    EXPECT_GT(turns.turnsWhileWorkersRun(), 0);
}

TEST_F(LookupServiceFixture, TheShopsOwnContractIsAnsweredFromItsDatabase) {
    run([](Db& db) {
        ContractsCompanion c = testContractCompanion(insertTestCustomer(db, QStringLiteral("هدى")));
        c.lookupCode = newCode;
        const std::int64_t id = insertTestContract(db, c);
        insertTestInstallment(db, id, 1, QDateTime(QDate(2024, 7, 10), QTime(0, 0)), 50000);
    });
    // Typed without the prefix, the dashes or capitals, it still matches the contract stored under
    // newCode.
    const LookupOutcome outcome = lookUp(QStringLiteral("abcdefghjk"));
    ASSERT_TRUE(outcome.data);
    EXPECT_FALSE(outcome.fromCache);
    EXPECT_EQ(outcome.data->code, newCode);
    EXPECT_EQ(outcome.data->customerName, QStringLiteral("هدى"));
    // A contract of the shop's own needs neither the server nor the cache: no request goes out and
    // no copy is written.
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(settingValue(lookupCacheKey(newCode)), QString());
}
