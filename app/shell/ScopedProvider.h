#pragma once

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "shell/AppScope.h"
#include "shell/Providers.h"

// The root scope as a provider's computation (or any coroutine) holds it across its awaits:
// a guarded pointer whose every use fails with a StateError ("the app scope is gone") once
// the scope has been destroyed. Copy it into the coroutine (take it by value), never a
// reference to the scope.
class ScopeRef {
  public:
    explicit ScopeRef(AppScope& scope) : scope_(&scope) {}

    AppScope& operator*() const;
    AppScope* operator->() const { return &**this; }
    bool alive() const { return !scope_.isNull(); }

  private:
    QPointer<AppScope> scope_;
};

// A FutureProvider of the root scope. compute is called as compute(ScopeRef) and answers a
// QCoro::Task<T>; it runs at first use and again whenever a watched provider changes, and it
// reaches the scope through the ScopeRef only, so a computation that outlives the scope ends
// with a StateError instead of touching it:
//
//     return makeScopedProvider<Figures>(scope, {&scope.dataRevision()},
//                                        [](ScopeRef scope) -> QCoro::Task<Figures> {
//                                            auto figures = readFigures(scope->database());
//                                            co_return co_await figures;
//                                        });
//
// With GCC 12 a lambda written inside a co_await expression can be destroyed twice: make the
// worker's future in a statement of its own (as above) and await it on the next line.
template <class T, class Compute>
std::unique_ptr<FutureProvider<T>> makeScopedProvider(AppScope& scope,
                                                      std::vector<ProviderBase*> watches,
                                                      Compute compute) {
    // FutureProvider keeps a copy of this function for as long as a computation runs, and
    // compute lives in it, so a compute lambda may capture values (an id, a search text).
    return std::make_unique<FutureProvider<T>>(
        [scope = ScopeRef(scope), compute = std::move(compute)]() -> QCoro::Task<T> {
            return compute(scope);
        },
        std::move(watches));
}
