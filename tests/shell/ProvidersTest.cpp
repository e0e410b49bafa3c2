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

TEST(FutureProvider, ComputesAtFirstUseAndAgainWhenAWatchedProviderChangesWhileRead) {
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

    ProviderReader reader(&p);
    revision.set(2);
    EXPECT_EQ(c.started, 2);
    EXPECT_TRUE(p.state().isLoading());
    ASSERT_NE(p.state().valueOrNull(), nullptr);  // the previous data stays while it reloads
    EXPECT_EQ(*p.state().valueOrNull(), 10);
    c.answer(1, 20);
    EXPECT_EQ(*p.currentValue(), 20);
}

// Without a reader a change only marks the provider stale, and says so; the next use computes,
// once however many changes came.
TEST(FutureProvider, WithoutAReaderAChangeMarksItStaleAndTheNextUseComputes) {
    ControlledCompute c;
    StateProvider<int> revision(0);
    FutureProvider<int> p(c.compute(), {&revision});
    p.state();
    c.answer(0, 10);
    int heard = 0;
    QObject::connect(&p, &ProviderBase::changed, [&] { ++heard; });

    revision.set(1);
    revision.set(2);
    EXPECT_EQ(c.started, 1);
    EXPECT_TRUE(p.isStale());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(*p.heldState().valueOrNull(), 10);  // looked at without computing
    EXPECT_EQ(c.started, 1);

    EXPECT_TRUE(p.state().isLoading());
    EXPECT_EQ(c.started, 2);
    EXPECT_FALSE(p.isStale());
    c.answer(1, 20);
    EXPECT_EQ(*p.currentValue(), 20);

    // A reader that comes to a stale provider brings it up to date on the next turn, if it still
    // reads it then.
    revision.set(3);
    EXPECT_EQ(c.started, 2);
    ProviderReader(&p).reset();
    runPostedEvents();
    EXPECT_EQ(c.started, 2);
    {
        ProviderReader reader(&p);
        EXPECT_EQ(c.started, 2);
        runPostedEvents();
        EXPECT_EQ(c.started, 3);
        c.answer(2, 30);
    }
    EXPECT_EQ(*p.currentValue(), 30);
    EXPECT_EQ(p.readers(), 0);

    // A change that comes while a computation nobody reads runs leaves it stale: its result is
    // kept, and the next use computes again.
    revision.set(4);
    p.state();
    EXPECT_EQ(c.started, 4);
    revision.set(5);
    c.answer(3, 40);
    EXPECT_EQ(*p.heldState().valueOrNull(), 40);
    EXPECT_TRUE(p.isStale());
    p.state();
    EXPECT_EQ(c.started, 5);
}

// A provider that watches another reads it only while it is read itself.
TEST(FutureProvider, AWatchingProviderReadsWhatItWatchesOnlyWhileItIsRead) {
    ControlledCompute inner;
    ControlledCompute outer;
    StateProvider<int> revision(0);
    FutureProvider<int> a(inner.compute(), {&revision});
    FutureProvider<int> b(outer.compute(), {&a});
    a.state();
    inner.answer(0, 1);
    b.state();
    outer.answer(0, 2);
    ASSERT_EQ(inner.started, 1);
    ASSERT_EQ(outer.started, 1);
    EXPECT_EQ(a.readers(), 0);

    revision.set(1);  // nobody reads either: both stale (a says so to b), nothing computes
    EXPECT_TRUE(a.isStale());
    EXPECT_TRUE(b.isStale());
    EXPECT_EQ(inner.started, 1);
    EXPECT_EQ(outer.started, 1);

    auto reader = std::make_unique<ProviderReader>(&b);
    EXPECT_EQ(a.readers(), 1);
    runPostedEvents();
    // What it watches computes first, and it waits for that.
    EXPECT_EQ(inner.started, 2);
    EXPECT_EQ(outer.started, 1);
    inner.answer(1, 3);
    EXPECT_EQ(outer.started, 2);
    outer.answer(1, 4);
    EXPECT_EQ(*b.currentValue(), 4);

    revision.set(2);  // read through b: both compute, b once a has its value
    EXPECT_EQ(inner.started, 3);
    EXPECT_EQ(outer.started, 2);
    inner.answer(2, 5);
    EXPECT_EQ(outer.started, 3);

    reader.reset();
    EXPECT_EQ(a.readers(), 0);
    revision.set(3);
    EXPECT_EQ(inner.started, 3);
}

// One change that reaches a provider along several ways (the revision, and a provider that
// itself watches the revision) computes it once, after what it watches has its value.
TEST(FutureProvider, OneChangeAlongSeveralWaysComputesOnce) {
    ControlledCompute inner;
    ControlledCompute outer;
    StateProvider<int> revision(0);
    FutureProvider<int> settings(inner.compute(), {&revision});
    FutureProvider<int> figures(outer.compute(), {&revision, &settings});
    const ProviderReader reader(&figures);
    settings.state();
    figures.state();
    inner.answer(0, 1);
    outer.answer(0, 1);
    ASSERT_EQ(outer.started, 1);

    revision.set(1);
    EXPECT_EQ(inner.started, 2);
    EXPECT_EQ(outer.started, 1);
    EXPECT_TRUE(figures.state().isLoading());
    inner.answer(1, 2);
    EXPECT_EQ(outer.started, 2);
    outer.answer(1, 2);
    EXPECT_EQ(outer.started, 2);
    EXPECT_EQ(*figures.currentValue(), 2);
}

// A read waits as a reader: a change while it waits computes again, and it gives the newer value.
TEST(FutureProvider, AReadThatWaitsGetsTheValueOfTheLatestChange) {
    ControlledCompute c;
    StateProvider<int> revision(0);
    FutureProvider<int> p(c.compute(), {&revision});
    int got = 0;
    auto reader = [&]() -> QCoro::Task<void> { got = co_await p.read(); };
    auto task = reader();
    EXPECT_EQ(p.readers(), 1);
    revision.set(1);
    EXPECT_EQ(c.started, 2);
    c.answer(0, 7);  // overtaken
    c.answer(1, 8);
    waitUntil([&] { return got != 0; });
    EXPECT_EQ(got, 8);
    EXPECT_EQ(p.readers(), 0);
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
