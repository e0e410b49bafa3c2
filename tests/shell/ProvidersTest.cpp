#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QPromise>
#include <deque>

#include "data/AppDatabase.h"
#include "home/DataChanged.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "testkit/AwaitTask.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ScopeSettings.h"
#include "testkit/Wait.h"

namespace {

// Computations whose answers the test gives, one promise per computation started.
struct ControlledCompute {
    std::deque<std::shared_ptr<QPromise<int>>> pending;
    int started = 0;

    FutureProvider<int>::Compute compute() {
        return [this]() -> QCoro::Task<int> {
            auto promise = std::make_shared<QPromise<int>>();
            promise->start();
            pending.push_back(promise);
            ++started;
            QFuture<int> f = promise->future();
            co_return co_await f;
        };
    }
    void answer(std::size_t i, int value) {
        pending[i]->addResult(value);
        pending[i]->finish();
        runPostedEvents();  // the computation awaiting the promise resumes
    }
    void fail(std::size_t i) {
        pending[i]->setException(std::make_exception_ptr(StateError(QStringLiteral("boom"))));
        pending[i]->finish();
        runPostedEvents();  // the computation awaiting the promise resumes
    }
};

}  // namespace

TEST(StateProvider, AnnouncesOnlyChanges) {
    StateProvider<int> p(1);
    int heard = 0;
    QObject::connect(&p, &ProviderBase::changed, [&] { ++heard; });
    p.set(1);
    p.set(2);
    p.update([](int v) { return v + 1; });
    EXPECT_EQ(p.get(), 3);
    EXPECT_EQ(heard, 2);
}

TEST(FutureProvider, ComputesAtFirstUseAndAgainWhenAWatchedProviderChanges) {
    ControlledCompute c;
    StateProvider<int> revision(0);
    FutureProvider<int> p(c.compute(), {&revision});
    revision.set(1);  // not started yet: nothing computes
    EXPECT_EQ(c.started, 0);
    EXPECT_TRUE(p.state().isLoading());
    EXPECT_EQ(p.currentValue(), nullptr);
    c.answer(0, 10);
    ASSERT_TRUE(p.state().hasData());
    EXPECT_EQ(*p.currentValue(), 10);

    revision.set(2);
    EXPECT_EQ(c.started, 2);
    EXPECT_TRUE(p.state().isLoading());
    ASSERT_NE(p.state().valueOrNull(), nullptr);  // the previous data stays while it reloads
    EXPECT_EQ(*p.state().valueOrNull(), 10);
    c.answer(1, 20);
    EXPECT_EQ(*p.currentValue(), 20);
}

TEST(FutureProvider, DropsTheResultOfAnOvertakenComputation) {
    ControlledCompute c;
    FutureProvider<int> p(c.compute());
    p.state();
    p.refresh();
    c.answer(1, 2);  // the newer one answers first
    c.answer(0, 1);  // the older answer comes late and is dropped
    EXPECT_EQ(*p.currentValue(), 2);
}

TEST(FutureProvider, ErrorKeepsThePreviousDataAndReadRethrows) {
    ControlledCompute c;
    FutureProvider<int> p(c.compute());
    p.state();
    c.answer(0, 5);
    p.refresh();
    c.fail(1);
    EXPECT_TRUE(p.state().hasError());
    EXPECT_EQ(*p.state().valueOrNull(), 5);
    EXPECT_EQ(p.currentValue(), nullptr);
    EXPECT_THROW(readProvider(p), StateError);
}

TEST(FutureProvider, ReadWaitsForTheRunningComputation) {
    ControlledCompute c;
    FutureProvider<int> p(c.compute());
    int got = 0;
    auto reader = [&]() -> QCoro::Task<void> { got = co_await p.read(); };
    auto task = reader();
    EXPECT_EQ(got, 0);
    c.answer(0, 7);
    waitUntil([&] { return got != 0; });  // the reader wakes on the turn after the answer
    EXPECT_EQ(got, 7);
}

TEST(ProviderFamily, OneEntryPerKeyWhileWatched) {
    int made = 0;
    ProviderFamily<int, int> family([&](const int& key) {
        ++made;
        return std::make_unique<FutureProvider<int>>(
            [key]() -> QCoro::Task<int> { co_return key; });
    });
    auto a = family.watch(1);
    auto b = family.watch(1);
    EXPECT_EQ(a.get(), b.get());
    auto c = family.watch(2);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(family.liveEntries(), 2u);
    a.reset();
    b.reset();
    EXPECT_EQ(family.liveEntries(), 1u);
    auto again = family.watch(1);
    EXPECT_EQ(made, 3);
    runPostedEvents();
}

// One provider while somebody holds it: its data goes with the last handle, and a later watch
// computes afresh.
TEST(WatchedProvider, LivesWhileHeldAndComputesAgainWhenWatchedAnew) {
    int made = 0;
    int computed = 0;
    WatchedProvider<int> shared([&] {
        ++made;
        return std::make_unique<FutureProvider<int>>(
            [&]() -> QCoro::Task<int> { co_return ++computed; });
    });
    EXPECT_FALSE(shared.alive());
    auto a = shared.watch();
    auto b = shared.watch();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(a->currentValue() ? *a->currentValue() : 0, 1);
    a.reset();
    EXPECT_TRUE(shared.alive());
    b.reset();
    EXPECT_FALSE(shared.alive());
    runPostedEvents();  // the provider itself is deleted on the next turn

    auto c = shared.watch();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(c->currentValue() ? *c->currentValue() : 0, 2);
}

class ScopeTest : public ScopeFixture {
  protected:
    void writeSetting(const char* key, const char* value) {
        run([key, value](Db& db) {
            return db.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value) "
                                             "VALUES (?, ?)"),
                              {QString::fromUtf8(key), QString::fromUtf8(value)});
        });
    }
};

TEST_F(ScopeTest, SettingsReloadAfterTheRevisionIsRaised) {
    EXPECT_EQ(loadedSettings(*scope).businessName, QString());
    writeSetting("business_name", "محل الأمل");
    EXPECT_EQ(loadedSettings(*scope).businessName,
              QString());  // no raise yet: still the old record
    EXPECT_EQ(bumpDataRevision(*scope), 1);
    EXPECT_EQ(loadedSettings(*scope).businessName, QStringLiteral("محل الأمل"));
}

TEST_F(ScopeTest, DataChangedCallbackRaisesTheRevisionAndStartsTheBackupWhenDue) {
    int backups = 0;
    scope->setAfterWriteBackup([&](AppDatabase&, const AppSettings&) { ++backups; });

    // Settings not loaded yet: the revision goes up, no backup starts.
    auto early = makeDataChangedCallback(*scope);
    early();
    EXPECT_EQ(scope->dataRevision().get(), 1);
    EXPECT_EQ(backups, 0);

    loadedSettings(*scope);  // defaults: automatic backup daily
    makeDataChangedCallback (*scope)();
    EXPECT_EQ(scope->dataRevision().get(), 2);
    EXPECT_EQ(backups, 1);

    writeSetting("auto_backup", "off");
    bumpDataRevision(*scope);
    loadedSettings(*scope);
    auto off = makeDataChangedCallback(*scope);
    off();
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(scope->dataRevision().get(), 4);

    // A callback made with the settings of its time keeps them.
    writeSetting("auto_backup", "daily");
    bumpDataRevision(*scope);
    loadedSettings(*scope);
    off();
    EXPECT_EQ(backups, 1);
}
