#include "sales/SalesProviders.h"

#include <QCoroFuture>
#include <memory>

#include "customers/CustomerSearch.h"
#include "data/AppDatabase.h"
#include "shell/Dates.h"
#include "shell/ScopedProvider.h"

namespace {

using DueRows = std::vector<DueRow>;

// A due-rows provider whose bound is computed from today when it runs. Its thousands of rows
// come back from the database thread in the shared box the lists keep: a future's result is
// otherwise copied, on the UI thread. The future is named before it is awaited (temporaries
// inside a co_await expression were seen destroyed twice by the compiler in use).
std::unique_ptr<FutureProvider<SharedDueRows>> dueRowsProvider(
    AppScope& scope, QDateTime (*boundOf)(const QDateTime&),
    DueRows (*query)(Db&, const QDateTime&)) {
    return makeScopedProvider<SharedDueRows>(
        scope, {&scope.dataRevision()},
        [boundOf, query](ScopeRef scope) -> QCoro::Task<SharedDueRows> {
            auto reading = scope->database().run([bound = boundOf(today()), query](Db& db) {
                return SharedDueRows(std::make_shared<DueRows>(query(db, bound)));
            });
            co_return co_await reading;
        });
}

// The same, kept only while a page holds it: thousands of rows are not held for a closed list.
std::unique_ptr<WatchedProvider<SharedDueRows>> dueRowsWhileWatched(
    AppScope& scope, QDateTime (*boundOf)(const QDateTime&),
    DueRows (*query)(Db&, const QDateTime&)) {
    return std::make_unique<WatchedProvider<SharedDueRows>>(
        [scope = ScopeRef(scope), boundOf, query] {
            return dueRowsProvider(*scope, boundOf, query);
        });
}

QDateTime sameDay(const QDateTime& day) {
    return day;
}

// The start of the seventh calendar day on: a month due that day is in, whatever a clock change
// in between does to a count of hours.
QDateTime weekAhead(const QDateTime& day) {
    return day.date().addDays(7).startOfDay();
}

}  // namespace

CustomerSearchFamily::CustomerSearchFamily(AppScope& scope)
    : family_([family = ScopeRef(scope)](const QString& text) {
          return makeScopedProvider<FoundCustomers>(
              *family, {&family->dataRevision()},
              [text](ScopeRef scope) -> QCoro::Task<FoundCustomers> {
                  // Made in the shared box on the database thread: the whole list of customers
                  // is never copied on the UI thread.
                  auto found = scope->database().run([text](Db& db) {
                      return FoundCustomers(
                          std::make_shared<const std::vector<Customer>>(searchCustomers(db, text)));
                  });
                  co_return co_await found;
              });
      }) {}

std::unique_ptr<CustomerSearchFamily> CustomerSearchProviderTag::create(AppScope& scope) {
    return std::make_unique<CustomerSearchFamily>(scope);
}

CustomerSearchFamily& customerSearchProvider(AppScope& scope) {
    return scope.provider<CustomerSearchProviderTag>();
}

std::unique_ptr<WatchedProvider<SharedDueRows>> TodayDueRowsProviderTag::create(AppScope& scope) {
    return dueRowsWhileWatched(scope, sameDay, dueRowsUntil);
}

std::shared_ptr<FutureProvider<SharedDueRows>> todayDueRowsProvider(AppScope& scope) {
    return scope.provider<TodayDueRowsProviderTag>().watch();
}

std::unique_ptr<WatchedProvider<SharedDueRows>> DueListRowsProviderTag::create(AppScope& scope) {
    return dueRowsWhileWatched(scope, weekAhead, dueRowsUntil);
}

std::shared_ptr<FutureProvider<SharedDueRows>> dueListRowsProvider(AppScope& scope) {
    return scope.provider<DueListRowsProviderTag>().watch();
}

std::unique_ptr<WatchedProvider<SharedDueRows>> PromisedRowsProviderTag::create(AppScope& scope) {
    return dueRowsWhileWatched(scope, sameDay, promisedRowsUntil);
}

std::shared_ptr<FutureProvider<SharedDueRows>> promisedRowsProvider(AppScope& scope) {
    return scope.provider<PromisedRowsProviderTag>().watch();
}
