#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <stdexcept>

#include "testkit/Wait.h"

// Runs the Qt event loop until the coroutine task finishes, then gives its result or rethrows
// its exception. Throws std::runtime_error when it does not finish within timeoutMs.
template <class T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                result = co_await std::move(t);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner(std::move(task));
    if (!waitUntil([&done] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
