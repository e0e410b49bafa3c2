#pragma once

#include <exception>
#include <optional>
#include <utility>

// The value of an asynchronous provider: loading, data or error. While a provider loads again
// (or after it failed) it keeps the data it had before, so screens can go on showing it.
template <class T>
class AsyncValue {
  public:
    enum class State { loading, data, error };

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(State::loading, std::move(previous), nullptr);
    }
    static AsyncValue data(T value) { return AsyncValue(State::data, std::move(value), nullptr); }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        return AsyncValue(State::error, std::move(previous), std::move(error));
    }

    State state() const { return state_; }
    bool isLoading() const { return state_ == State::loading; }
    bool hasError() const { return state_ == State::error; }
    // Fresh data: the last computation succeeded and no newer one runs.
    bool hasData() const { return state_ == State::data; }
    // Any data at all, also the previous data kept while loading again or after a failure.
    bool hasValue() const { return value_.has_value(); }
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    const std::optional<T>& value() const { return value_; }
    const std::exception_ptr& error() const { return error_; }
    // The value given up, for the next state of the same provider (not copied).
    std::optional<T> takeValue() && { return std::move(value_); }

  private:
    AsyncValue(State s, std::optional<T> v, std::exception_ptr e)
        : state_(s), value_(std::move(v)), error_(std::move(e)) {}
    State state_;
    std::optional<T> value_;
    std::exception_ptr error_;
};
