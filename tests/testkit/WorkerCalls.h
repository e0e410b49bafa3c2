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

// The coroutine of readProvider: a function, not a lambda, so a read that outlasts the wait
// holds no reference to a lambda that is gone.
template <class T>
QCoro::Task<T> readOnce(FutureProvider<T>* provider) {
    co_return co_await provider->read();
}

// The provider's value once its running computation has ended (its error rethrown).
template <class T>
T readProvider(FutureProvider<T>& provider) {
    return awaitTask(readOnce(&provider));
}
