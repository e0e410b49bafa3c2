/*
 * Checks that a computation bound to an app scope runs on demand, reruns when a watched provider
 * changes, and fails cleanly once the scope is gone. Computations reach the scope through a
 * ScopeRef, which tests on each use whether it still lives. The tests drive this by reading
 * providers, changing their inputs and destroying the scope.
 */
#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QPromise>
#include <memory>

#include "shell/ScopedProvider.h"
#include "testkit/WorkerCalls.h"

TEST(ScopedProvider, ComputesWithItsScopeAndAgainWhenAWatchedProviderChanges) {
    AppScope scope;
    StateProvider<int> factor(10);
    int runs = 0;
    auto provider = makeScopedProvider<std::int64_t>(
        scope, {&scope.dataRevision(), &factor},
        [&runs, &factor](ScopeRef scope) -> QCoro::Task<std::int64_t> {
            ++runs;
            co_return scope->dataRevision().get() * factor.get();
        });
    EXPECT_EQ(runs, 0);  // nothing runs before the first use
    // The revision starts at 0, so 0 * 10 = 0; after the bump it is 1, giving 1 * 10 and later 1 *
    // 3.
    EXPECT_EQ(readProvider(*provider), 0);
    bumpDataRevision(scope);
    EXPECT_EQ(readProvider(*provider), 10);
    factor.set(3);
    EXPECT_EQ(readProvider(*provider), 3);
    EXPECT_EQ(runs, 3);
}

// A computation still waiting when its scope goes does not touch the gone scope: its next use
// of the scope fails with the StateError, and the provider shows that error.
TEST(ScopedProvider, AComputationThatOutlivesItsScopeEndsWithAStateError) {
    auto scope = std::make_unique<AppScope>();
    auto gate = std::make_shared<QPromise<int>>();
    gate->start();
    auto provider = makeScopedProvider<std::int64_t>(
        *scope, {}, [gate](ScopeRef scope) -> QCoro::Task<std::int64_t> {
            QFuture<int> opened = gate->future();
            const int value = co_await opened;
            co_return value + scope->dataRevision().get();
        });
    EXPECT_TRUE(provider->state().isLoading());
    // Must precede the gate's result: opened earlier, the computation could finish with 1 + 0 = 1
    // instead of meeting a gone scope.
    scope.reset();
    gate->addResult(1);
    gate->finish();
    try {
        readProvider(*provider);
        FAIL() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("the app scope is gone"));
    }
    EXPECT_TRUE(provider->state().hasError());
}

TEST(ScopeRef, GivesTheScopeWhileItLivesAndFailsAfter) {
    auto scope = std::make_unique<AppScope>();
    const ScopeRef ref(*scope);
    EXPECT_TRUE(ref.alive());
    EXPECT_EQ(&*ref, scope.get());
    EXPECT_EQ(ref->dataRevision().get(), 0);
    scope.reset();
    EXPECT_FALSE(ref.alive());
    EXPECT_THROW(*ref, StateError);
}
