#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

#include "home/StartupProviders.h"
#include "lookup/LookupPublisher.h"
#include "lookup/LookupUploadKey.h"
#include "security/SettingsProvider.h"
#include "security/SettingsSectionRules.h"
#include "security/SettingsStore.h"
#include "security/ui/SettingsSections.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDriveServices.h"
#include "testkit/FakeLookupServer.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Screenshot.h"
#include "testkit/ShopRows.h"
#include "testkit/StallWatch.h"
#include "testkit/UiHost.h"
#include "testkit/Widgets.h"

namespace {

using Json = nlohmann::ordered_json;

SyncItem quickSyncItem(const Json& map) {
    const QString code = QString::fromStdString(map.at("code").get<std::string>());
    return {QStringLiteral("id-") + code, QStringLiteral("sealed.") + code};
}

// "ZR-" and a body of the code alphabet spelling n.
QString codeOfNumber(int n) {
    const QString alphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");
    QString group;
    for (int i = 0; i < 4; ++i, n /= static_cast<int>(alphabet.size()))
        group.prepend(alphabet.at(n % alphabet.size()));
    return QStringLiteral("ZR-") + group + QStringLiteral("-AAA-AAA");
}

void pointAtFake(LookupPublisher& publisher, const FakeLookupServer& fake) {
    publisher.redirectTo(fake.baseUrl());
    publisher.credentials = [](const SettingsMap&) {
        return LookupCredentials{QStringLiteral("device-1"), QStringLiteral("shop-token")};
    };
}

// The publishing section of the settings on a shown window.
LookupUploadSection* showUploadSection(UiHost& host, AppScope& scope, const AppSettings& settings) {
    // The section is the settings': its writes are a manager's.
    signInTestUser(scope, UserRole::manager);
    auto* section = new LookupUploadSection(scope, settings, host.window.get());
    auto* layout = new QVBoxLayout(host.window.get());
    layout->addWidget(section);
    layout->addStretch();
    return section;
}

class LookupPublishTriggerRuns : public ScopeFixture {};

// A shop with more pending contracts than one pass takes is published whole without another
// change: the trigger follows a full pass at once, and the settings section shows how far it
// has come.
TEST_F(LookupPublishTriggerRuns, FollowsFullPassesUntilEverythingIsUp) {
    FakeLookupServer fake;
    ASSERT_TRUE(fake.start());
    LookupPublisher& publisher = lookupPublisherProvider(*scope);
    pointAtFake(publisher, fake);
    publisher.itemBuilder = quickSyncItem;
    run([](Db& db) {
        writeSetting(db, QStringLiteral("lookup_sync_enabled"), QStringLiteral("true"));
        writeSetting(db, QStringLiteral("lookup_hash_v2_done"), QStringLiteral("true"));
        const std::int64_t customer = insertTestCustomer(db);
        db.transaction([&] {
            for (int i = 0; i < 1100; ++i) {
                ContractsCompanion c = testContractCompanion(customer, 1, 100000);
                c.lookupCode = codeOfNumber(i);
                insertTestContract(db, c);
            }
        });
    });

    UiHost host;
    const AppSettings settings = parseSettings(run([](Db& db) { return loadSettingsMap(db); }));
    auto* section = showUploadSection(host, *scope, settings);
    auto* line = section->findChild<QLabel*>(QStringLiteral("lookupProgressLine"));
    auto* bar = section->findChild<QProgressBar*>(QStringLiteral("lookupProgressBar"));
    ASSERT_TRUE(line && bar);

    fake.queueSyncAnswer({200, R"({"ok":true})", true});  // the first batch waits to be seen
    lookupPublishTriggerProvider(*scope);
    ASSERT_TRUE(waitUntil([&] { return fake.held() == 1; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return line->isVisible(); }));
    EXPECT_EQ(line->text(), QStringLiteral("بيترفع دلوقتي: 0 من 1,100 عقد"));
    fake.release();
    ASSERT_TRUE(waitUntil([&] { return publisher.progress().sent >= 300; }, 60000));
    QCoreApplication::processEvents();
    saveScreenshot(*host.window, QStringLiteral("lookup-upload-section-progress"));
    ASSERT_TRUE(waitUntil([&] { return publisher.progress().sent >= 600; }, 60000));
    EXPECT_EQ(publisher.progress().pending, 1100);  // one count for the runs that follow
    ASSERT_TRUE(
        waitUntil([&] { return fake.syncItemCount() == 1100 && !publisher.running; }, 60000));
    EXPECT_EQ(run([](Db& db) { return pendingLookupContractCount(db); }), 0);
    EXPECT_EQ(fake.syncRequests().size(), 11u);
    EXPECT_TRUE(waitUntil([&] { return !line->isVisible() && !bar->isVisible(); }));
}

// The server's refusal of a pass reaches what the home and the settings read as soon as the
// pass ends, not at the next change of the data.
TEST_F(LookupPublishTriggerRuns, TheServersRefusalIsShownWithoutAnotherChange) {
    FakeLookupServer fake;
    ASSERT_TRUE(fake.start());
    LookupPublisher& publisher = lookupPublisherProvider(*scope);
    pointAtFake(publisher, fake);
    publisher.itemBuilder = quickSyncItem;
    run([](Db& db) {
        writeSetting(db, QStringLiteral("lookup_sync_enabled"), QStringLiteral("true"));
        writeSetting(db, QStringLiteral("lookup_hash_v2_done"), QStringLiteral("true"));
        ContractsCompanion c = testContractCompanion(insertTestCustomer(db), 1, 100000);
        c.lookupCode = codeOfNumber(7);
        insertTestContract(db, c);
    });
    EXPECT_TRUE(read(settingsProvider(*scope)).lookupSyncBlocked.isEmpty());
    fake.queueSyncAnswer({403, R"({"error":"shop_suspended"})", false});
    lookupPublishTriggerProvider(*scope);
    ASSERT_TRUE(
        waitUntil([&] { return fake.syncRequests().size() == 1 && !publisher.running; }, 30000));
    EXPECT_TRUE(waitUntil([&] {
        const AppSettings* settings = settingsProvider(*scope).currentValue();
        return settings && settings->lookupSyncBlocked == QStringLiteral("shop_suspended");
    }));
}

// The shop's upload key is pasted into the section: a text that is no key is refused with its
// message and nothing is kept; a key is kept by the system's protection (never in the database
// or in its file in the clear), the field is emptied, and what waited for it goes up at once
// with the key as the bearer token.
TEST_F(LookupPublishTriggerRuns, TheUploadKeyPastedInTheSectionIsKeptAndUsedAtOnce) {
    auto keyring = std::make_shared<FakeTokenProtection>();
    Platform::setTokenProtection(keyring);
    FakeLookupServer fake;
    ASSERT_TRUE(fake.start());
    fake.requireToken("shop-key_7");
    LookupPublisher& publisher = lookupPublisherProvider(*scope);
    publisher.redirectTo(fake.baseUrl());
    publisher.itemBuilder = quickSyncItem;
    run([](Db& db) {
        writeSetting(db, QStringLiteral("lookup_sync_enabled"), QStringLiteral("true"));
        writeSetting(db, QStringLiteral("lookup_hash_v2_done"), QStringLiteral("true"));
        ContractsCompanion c = testContractCompanion(insertTestCustomer(db), 1, 100000);
        c.lookupCode = codeOfNumber(1);
        insertTestContract(db, c);
    });
    lookupPublishTriggerProvider(*scope);
    ASSERT_TRUE(waitUntil([&] {
        return parseSettings(run([](Db& db) { return loadSettingsMap(db); })).lookupSyncBlocked ==
               lookupMissingTokenReason();
    }));
    EXPECT_TRUE(fake.syncRequests().empty());

    UiHost host;
    auto* section = showUploadSection(
        host, *scope, parseSettings(run([](Db& db) { return loadSettingsMap(db); })));
    auto* field = section->findChild<QLineEdit*>(QStringLiteral("lookupKeyField"));
    auto* save = section->findChild<QPushButton*>(QStringLiteral("lookupKeySave"));
    auto* line = section->findChild<QLabel*>(QStringLiteral("lookupKeyLine"));
    ASSERT_TRUE(field && save && line);
    ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(line->text(), lookupUploadKeyLine(SecretProtection::none));

    QTest::keyClicks(field, QStringLiteral("shop key"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownSnackText(section) == lookupUploadKeyRefusal(); }));
    EXPECT_EQ(lookupUploadKeyProtection(), SecretProtection::none);

    field->clear();
    QTest::keyClicks(field, QStringLiteral("  shop-key_7 "));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fake.syncItemCount() == 1; }, 60000));
    EXPECT_EQ(fake.syncRequests()[0].authorization, "Bearer shop-key_7");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(section->findChild<QWidget*>(QStringLiteral("lookupBlockedBox"))->isVisible());
    EXPECT_EQ(line->text(), lookupUploadKeyLine(SecretProtection::byTheSystem));
    QFile file(*secretFilePath(lookupUploadKeySecret()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("shop-key_7"));
    ASSERT_TRUE(waitUntil([&] {
        return parseSettings(run([](Db& db) { return loadSettingsMap(db); })).lookupSyncBlocked ==
               QString();
    }));
    const SettingsMap stored = run([](Db& db) { return loadSettingsMap(db); });
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_FALSE(it.value().contains(QStringLiteral("shop-key_7"))) << it.key().toStdString();
    saveScreenshot(*host.window, QStringLiteral("lookup-upload-key"));
}

// The ten-year shop (PELLOMAR_BENCH_DB names the generated morvek.sqlite, which is copied): the
// publisher runs with the real derivations against the fake server while the event loop's
// longest stall and the rate are measured; PELLOMAR_TEN_YEAR_CONTRACTS bounds how many
// contracts are awaited (all by default).
TEST_F(LookupPublishTriggerRuns, TenYearShopPublishesWithoutFreezing) {
    const QString source = qEnvironmentVariable("PELLOMAR_BENCH_DB");
    if (source.isEmpty()) GTEST_SKIP() << "PELLOMAR_BENCH_DB is not set";
    scope.reset();
    QFile::remove(folders.documentsFile(QStringLiteral("morvek.sqlite")));
    ASSERT_TRUE(QFile::copy(source, folders.documentsFile(QStringLiteral("morvek.sqlite"))));
    scope = std::make_unique<AppScope>();
    FakeLookupServer fake;
    ASSERT_TRUE(fake.start());
    LookupPublisher& publisher = lookupPublisherProvider(*scope);
    // As in the shop: the upload key saved by the settings, kept by the system's protection.
    Platform::setTokenProtection(std::make_shared<FakeTokenProtection>());
    awaitTask(saveLookupUploadKey(QStringLiteral("shop-token")));
    fake.requireToken("shop-token");
    publisher.redirectTo(fake.baseUrl());
    run([](Db& db) {
        writeSetting(db, QStringLiteral("lookup_sync_enabled"), QStringLiteral("true"));
    });
    const std::int64_t pending = run([](Db& db) {
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = NULL"));
        return pendingLookupContractCount(db);
    });
    const std::int64_t wanted =
        qEnvironmentVariableIsSet("PELLOMAR_TEN_YEAR_CONTRACTS")
            ? std::min<std::int64_t>(pending,
                                     qEnvironmentVariableIntValue("PELLOMAR_TEN_YEAR_CONTRACTS"))
            : pending;

    UiHost host;
    const AppSettings settings = parseSettings(run([](Db& db) { return loadSettingsMap(db); }));
    auto* section = showUploadSection(host, *scope, settings);
    auto* line = section->findChild<QLabel*>(QStringLiteral("lookupProgressLine"));

    StallWatch stalls;
    QElapsedTimer took;
    took.start();
    lookupPublishTriggerProvider(*scope);
    bool shot = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!shot && publisher.progress().sent >= 200) {
                saveScreenshot(*host.window, QStringLiteral("lookup-publish-progress"));
                shot = true;
            }
            return static_cast<std::int64_t>(fake.syncItemCount()) >= wanted;
        },
        24 * 3600 * 1000));
    const qint64 ms = took.elapsed();
    std::printf(
        "ten-year shop: %lld contracts pending, %zu sent in %lld ms (%.1f ms each), "
        "longest event-loop stall %lld ms, progress line \"%s\"\n",
        static_cast<long long>(pending), fake.syncItemCount(), static_cast<long long>(ms),
        static_cast<double>(ms) / fake.syncItemCount(), static_cast<long long>(stalls.longestMs()),
        line->text().toStdString().c_str());
    EXPECT_TRUE(line->isVisible() || wanted == pending);
    // No customer's name or phone of the contracts sent is readable in what the server holds.
    const std::string stored = fake.storedText();
    const auto people = run([](Db& db) {
        return db.query(
            QStringLiteral("SELECT DISTINCT cu.name, cu.phone1 FROM customers cu JOIN "
                           "contracts c ON c.customer_id = cu.id WHERE c.synced_at "
                           "IS NOT NULL LIMIT 200"));
    });
    for (const auto& person : people)
        for (std::size_t column = 0; column < 2; ++column)
            if (const auto* text = std::get_if<QString>(&person.at(column))) {
                EXPECT_EQ(stored.find(text->toStdString()), std::string::npos)
                    << text->toStdString();
            }
    // Stop: the current pass runs to its end, then nothing more is sent.
    run([](Db& db) {
        writeSetting(db, QStringLiteral("lookup_sync_enabled"), QStringLiteral("false"));
    });
    ASSERT_TRUE(waitUntil([&] { return !publisher.running; }, 24 * 3600 * 1000));
}

}  // namespace
