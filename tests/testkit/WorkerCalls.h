#pragma once

#include <utility>

#include "data/AppDatabase.h"
#include "shell/Providers.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"

// Runs fn(Db&) on the database worker and waits for its answer.
template <class F>
auto runOn(AppDatabase& database, F&& fn) {
    return awaitFuture(database.run(std::forward<F>(fn)));
}

// The provider's value once its running computation has ended (its error rethrown).
template <class T>
T readProvider(FutureProvider<T>& provider) {
    auto task = [&provider]() -> QCoro::Task<T> { co_return co_await provider.read(); };
    return awaitTask(task());
}
