#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/Errors.h"
#include "shell/AsyncValue.h"

// Providers: objects of the root scope that hold shared state or an asynchronous value and
// announce every change. A computed provider watches other providers and computes again when
// one of them changes; results of a computation that a newer one has overtaken are dropped.

class ProviderBase : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  Q_SIGNALS:
    void changed();
};

// Awaits the next change of a provider and resumes on a later turn of the event loop, once,
// however often the provider announces before that turn (a computation that finishes at once
// announces "loading" and "data" together).
struct NextChange {
    ProviderBase* provider;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QObject::connect(
            provider, &ProviderBase::changed, provider, [waiting] { waiting.resume(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}
};

namespace providers_detail {
template <class T>
concept EqualityComparable = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
};
}  // namespace providers_detail

// A plain value that screens and services set; watchers hear of every change.
template <class T>
class StateProvider : public ProviderBase {
  public:
    explicit StateProvider(T initial, QObject* parent = nullptr)
        : ProviderBase(parent), value_(std::move(initial)) {}

    const T& get() const { return value_; }

    // Stores the value; announces it unless it equals the one held.
    void set(T value) {
        if constexpr (providers_detail::EqualityComparable<T>) {
            if (value == value_) return;
        }
        value_ = std::move(value);
        Q_EMIT changed();
    }

    template <class F>
    void update(F&& f) {
        set(std::forward<F>(f)(value_));
    }

  private:
    T value_;
};

// An asynchronous value computed by a coroutine. It computes at its first use, and again when
// a watched provider changes or refresh() is called; the previous data stays in the state
// while it loads again.
//
// The compute function must not capture references that may die before it finishes: capture
// values or guarded pointers.
template <class T>
class FutureProvider : public ProviderBase {
  public:
    using Compute = std::function<QCoro::Task<T>()>;

    explicit FutureProvider(Compute compute, std::vector<ProviderBase*> watches = {},
                            QObject* parent = nullptr)
        : ProviderBase(parent), compute_(std::move(compute)) {
        for (ProviderBase* w : watches) watch(w);
    }

    // Computes again whenever the other provider changes (once this one has started).
    void watch(ProviderBase* other) {
        connect(other, &ProviderBase::changed, this, [this] {
            if (started_) start();
        });
    }

    // The current state; the first call starts the computation.
    const AsyncValue<T>& state() {
        ensureStarted();
        return state_;
    }

    // The current data without waiting: none while the first computation runs or when the
    // last one failed.
    const T* currentValue() {
        ensureStarted();
        return state_.hasError() ? nullptr : state_.valueOrNull();
    }

    // Waits for the running computation and gives its value, or rethrows its error.
    QCoro::Task<T> read() {
        ensureStarted();
        QPointer<FutureProvider> self(this);
        while (self && self->state_.isLoading()) co_await NextChange{self.data()};
        if (!self) throw StateError(QStringLiteral("the provider was disposed while it was read"));
        if (self->state_.hasError()) std::rethrow_exception(self->state_.error());
        co_return *self->state_.value();
    }

    // Computes again now.
    void refresh() { start(); }

    bool started() const { return started_; }

  private:
    void ensureStarted() {
        if (!started_) start();
    }

    void start() {
        started_ = true;
        const std::uint64_t generation = ++generation_;
        // The data kept while loading is moved over, not copied (some lists are large).
        state_ = AsyncValue<T>::loading(std::move(state_).takeValue());
        Q_EMIT changed();
        run(generation);
    }

    QCoro::Task<void> run(std::uint64_t generation) {
        QPointer<FutureProvider> self(this);
        Compute compute = compute_;  // kept in this frame for as long as the computation runs
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result = co_await compute();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || generation != self->generation_) co_return;  // overtaken or disposed
        if (failure)
            self->state_ = AsyncValue<T>::error(failure, std::move(self->state_).takeValue());
        else
            self->state_ = AsyncValue<T>::data(std::move(*result));
        Q_EMIT self->changed();
    }

    Compute compute_;
    AsyncValue<T> state_ = AsyncValue<T>::loading();
    std::uint64_t generation_ = 0;
    bool started_ = false;
};

// Providers made per key (a contract id, a search text). An entry is made at its first watch
// and dropped when the last handle to it goes.
template <class Key, class T>
class ProviderFamily {
  public:
    using Factory = std::function<std::unique_ptr<FutureProvider<T>>(const Key&)>;

    explicit ProviderFamily(Factory factory) : factory_(std::move(factory)) {}

    std::shared_ptr<FutureProvider<T>> watch(const Key& key) {
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            if (auto alive = it->second.lock()) return alive;
        }
        std::unique_ptr<FutureProvider<T>> made = factory_(key);
        // Deleted on the next event-loop turn, so a handle may go inside the provider's own
        // signal.
        std::shared_ptr<FutureProvider<T>> handle(made.release(),
                                                  [](FutureProvider<T>* p) { p->deleteLater(); });
        entries_[key] = handle;
        return handle;
    }

    // The number of entries somebody still watches.
    std::size_t liveEntries() {
        std::size_t n = 0;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.expired()) {
                it = entries_.erase(it);
            } else {
                ++n;
                ++it;
            }
        }
        return n;
    }

  private:
    Factory factory_;
    std::map<Key, std::weak_ptr<FutureProvider<T>>> entries_;
};

// One provider that lives while somebody holds its handle: made at the first watch and dropped
// with the last handle (on the next turn of the event loop), so a large list that no page shows
// holds no rows. A later watch reads it afresh.
template <class T>
class WatchedProvider : public QObject {
  public:
    using Factory = std::function<std::unique_ptr<FutureProvider<T>>()>;

    explicit WatchedProvider(Factory factory)
        : family_([factory = std::move(factory)](const int&) { return factory(); }) {}

    std::shared_ptr<FutureProvider<T>> watch() { return family_.watch(0); }

    // Whether somebody still holds a handle.
    bool alive() { return family_.liveEntries() > 0; }

  private:
    ProviderFamily<int, T> family_;
};
