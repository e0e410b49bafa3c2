#pragma once

#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "testkit/Wait.h"

namespace testkit_detail {

// What the awaited task left. Shared with the coroutine that awaits it, so that a task that
// finishes after awaitTask gave up (and its stack is gone) still writes into live memory.
template <class T>
struct TaskOutcome {
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
};

// Both arguments are taken by value, so the coroutine's frame owns them.
template <class T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

}  // namespace testkit_detail

// Runs the Qt event loop until the coroutine task finishes, then gives its result or rethrows
// its exception. Throws std::runtime_error when it does not finish within timeoutMs.
template <class T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    auto outcome = std::make_shared<testkit_detail::TaskOutcome<T>>();
    auto running = testkit_detail::awaitInto(std::move(task), outcome);
    if (!waitUntil([&outcome] { return outcome->done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->result);
}
