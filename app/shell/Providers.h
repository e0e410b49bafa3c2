#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/Errors.h"
#include "shell/AsyncValue.h"

// Providers: objects of the root scope that hold shared state or an asynchronous value and
// announce every change. A computed provider watches other providers; while something reads it
// (a shown screen's view, a running service, a provider that is itself read, a read() that
// waits) it computes again when one of them changes, and without a reader it only marks itself
// stale and announces that, computing at its next use. Results of a computation that a newer
// one has overtaken are dropped.

class ProviderBase : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Readers keep a computed provider up to date; counted, on the UI thread. ProviderReader
    // holds one for as long as it lives.
    void addReader() {
        if (readers_++ == 0) readersGained();
    }
    void removeReader() {
        if (readers_ > 0 && --readers_ == 0) readersLost();
    }
    int readers() const { return readers_; }
    // True while a computation of the value is under way: a provider that watches this one
    // waits for it before it computes.
    virtual bool settling() const { return false; }
    // A value that a change made stale is computed now (a provider that watches this one is
    // about to read it).
    virtual void bringUpToDate() {}

  Q_SIGNALS:
    // The value changed, began to load again, or became stale: whoever shows it reads it again.
    void changed();

  protected:
    // The first reader came; the last one went.
    virtual void readersGained() {}
    virtual void readersLost() {}

  private:
    int readers_ = 0;
};

// One reader of a provider, for as long as the object lives (or until reset); nothing once the
// provider is gone.
class ProviderReader {
  public:
    ProviderReader() = default;
    explicit ProviderReader(ProviderBase* provider) : provider_(provider) {
        if (provider) provider->addReader();
    }
    ProviderReader(ProviderReader&& other) noexcept : provider_(other.provider_) {
        other.provider_ = nullptr;
    }
    ProviderReader& operator=(ProviderReader&& other) noexcept {
        if (this != &other) {
            reset();
            provider_ = other.provider_;
            other.provider_ = nullptr;
        }
        return *this;
    }
    ProviderReader(const ProviderReader&) = delete;
    ProviderReader& operator=(const ProviderReader&) = delete;
    ~ProviderReader() { reset(); }

    void reset() {
        if (provider_) provider_->removeReader();
        provider_ = nullptr;
    }
    ProviderBase* provider() const { return provider_; }

  private:
    QPointer<ProviderBase> provider_;
};

// A service's reading of a provider for as long as the holder lives: the provider keeps its
// value up to date for it.
void keepReading(QObject* holder, ProviderBase* provider);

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
// refresh() is called or when a watched provider changes: at once while it has a reader (see
// ProviderBase), else at its next use (state, currentValue, read, a reader that comes). The
// previous data stays in the state while it loads again. A computation waits until the watched
// providers that are loading have their value, so one change that reaches it along several
// ways computes it once.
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
    ~FutureProvider() override {
        if (readers() > 0) readersLost();  // what it read is read no longer
    }

    // Computes again when the other provider changes (once this one has started), and reads it
    // for as long as this one is read.
    void watch(ProviderBase* other) {
        if (!other) return;
        watched_.emplace_back(other);
        if (readers() > 0) other->addReader();
        connect(other, &ProviderBase::changed, this, [this] { watchedChanged(); });
    }

    // The current state; the first call, and the first after a change made it stale, starts the
    // computation (a reader that comes to a stale provider starts it on the next turn).
    const AsyncValue<T>& state() {
        ensureCurrent();
        return state_;
    }

    // The state as it stands, stale or not, without computing.
    const AsyncValue<T>& heldState() const { return state_; }

    // The current data without waiting: none while the first computation runs or when the
    // last one failed.
    const T* currentValue() {
        ensureCurrent();
        return state_.hasError() ? nullptr : state_.valueOrNull();
    }

    // Waits for the running computation and gives its value, or rethrows its error. The read
    // is a reader while it waits: a change meanwhile computes again, and it waits for that.
    QCoro::Task<T> read() {
        QPointer<FutureProvider> self(this);
        const ProviderReader reading(this);
        ensureCurrent();
        while (self && self->state_.isLoading()) co_await NextChange{self.data()};
        if (!self) throw StateError(QStringLiteral("the provider was disposed while it was read"));
        if (self->state_.hasError()) std::rethrow_exception(self->state_.error());
        co_return *self->state_.value();
    }

    // Computes again now.
    void refresh() { start(); }

    bool started() const { return started_; }
    // True when a change came with nobody reading: the next use computes again.
    bool isStale() const { return stale_; }

    bool settling() const override { return started_ && state_.isLoading(); }
    void bringUpToDate() override {
        if (started_ && stale_) start();
    }

  protected:
    void readersGained() override {
        for (const QPointer<ProviderBase>& w : watched_)
            if (w) w->addReader();
        if (!started_ || !stale_) return;
        // On the next turn, if it is still read then: a page shown for no turn at all (one
        // passed on the way back, one covered at once) computes nothing.
        QTimer::singleShot(0, this, [this] {
            if (readers() > 0) bringUpToDate();
        });
    }
    void readersLost() override {
        for (const QPointer<ProviderBase>& w : watched_)
            if (w) w->removeReader();
    }

  private:
    void ensureCurrent() {
        if (!started_ || stale_) start();
    }

    void watchedChanged() {
        if (!started_ || starting_) return;
        if (waiting_) {
            runOnceSettled();
            return;
        }
        if (readers() > 0) {
            start();
        } else if (!stale_) {
            stale_ = true;
            Q_EMIT changed();
        }
    }

    bool inputsSettling() const {
        for (const QPointer<ProviderBase>& w : watched_)
            if (w && w->settling()) return true;
        return false;
    }

    void start() {
        started_ = true;
        stale_ = false;
        {
            // What it watches computes first when stale; what those announce meanwhile comes of
            // this start.
            const QScopedValueRollback<bool> starting(starting_, true);
            for (const QPointer<ProviderBase>& w : watched_)
                if (w) w->bringUpToDate();
        }
        const std::uint64_t generation = ++generation_;
        // The data kept while loading is moved over, not copied (some lists are large).
        state_ = AsyncValue<T>::loading(std::move(state_).takeValue());
        waiting_ = true;
        Q_EMIT changed();
        if (generation == generation_) runOnceSettled();  // else a listener started anew
    }

    // Runs the latest computation once no watched provider is loading any more.
    void runOnceSettled() {
        if (!waiting_ || inputsSettling()) return;
        waiting_ = false;
        run(generation_);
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
    std::vector<QPointer<ProviderBase>> watched_;
    AsyncValue<T> state_ = AsyncValue<T>::loading();
    std::uint64_t generation_ = 0;
    bool started_ = false;
    bool stale_ = false;     // a change came with nobody reading
    bool waiting_ = false;   // the latest computation waits for a watched provider to settle
    bool starting_ = false;  // inside start(), bringing the watched providers up to date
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
