#pragma once

#include <QCoroFuture>
#include <QtConcurrent>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/WorkPool.h"

// Runs work on the program's thread pool and answers its result on the awaiting (UI) thread, or
// rethrows its error as it was thrown (a future of its own would wrap it in another type). The work
// must not touch widgets or the platform services.
template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> runOffUiThread(Work work) {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto future = QtConcurrent::run(&workThreadPool(), [work = std::move(work)]() mutable {
        try {
            return Outcome{work(), nullptr};
        } catch (...) {
            return Outcome{std::nullopt, std::current_exception()};
        }
    });
    Outcome outcome = co_await future;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}
