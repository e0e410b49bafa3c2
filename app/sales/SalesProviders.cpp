#include "sales/SalesProviders.h"

#include <QCoroFuture>
#include <QPointer>

#include "data/AppDatabase.h"
#include "sales/CustomerSearch.h"
#include "shell/Dates.h"

namespace {

using DueRows = std::vector<DueRow>;

// A due-rows provider whose bound is computed from today when it runs.
std::unique_ptr<FutureProvider<DueRows>> dueRowsProvider(
    AppScope& scope, QDateTime (*boundOf)(const QDateTime& today),
    QFuture<DueRows> (*query)(AppDatabase&, const QDateTime&)) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<DueRows>>(
        [guarded, boundOf, query]() -> QCoro::Task<DueRows> {
            if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
            co_return co_await query(guarded->database(), boundOf(today()));
        },
        std::vector<ProviderBase*>{&scope.dataRevision()});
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
    : family_([guarded = QPointer<AppScope>(&scope)](const QString& text) {
          return std::make_unique<FutureProvider<std::vector<Customer>>>(
              [guarded, text]() -> QCoro::Task<std::vector<Customer>> {
                  if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
                  co_return co_await searchCustomers(guarded->database(), text);
              },
              std::vector<ProviderBase*>{&guarded->dataRevision()});
      }) {}

std::unique_ptr<CustomerSearchFamily> CustomerSearchProviderTag::create(AppScope& scope) {
    return std::make_unique<CustomerSearchFamily>(scope);
}

CustomerSearchFamily& customerSearchProvider(AppScope& scope) {
    return scope.provider<CustomerSearchProviderTag>();
}

std::unique_ptr<FutureProvider<DueRows>> TodayDueRowsProviderTag::create(AppScope& scope) {
    return dueRowsProvider(scope, sameDay, dueRowsUntil);
}

FutureProvider<DueRows>& todayDueRowsProvider(AppScope& scope) {
    return scope.provider<TodayDueRowsProviderTag>();
}

std::unique_ptr<FutureProvider<DueRows>> DueListRowsProviderTag::create(AppScope& scope) {
    return dueRowsProvider(scope, weekAhead, dueRowsUntil);
}

FutureProvider<DueRows>& dueListRowsProvider(AppScope& scope) {
    return scope.provider<DueListRowsProviderTag>();
}

std::unique_ptr<FutureProvider<DueRows>> PromisedRowsProviderTag::create(AppScope& scope) {
    return dueRowsProvider(scope, sameDay, promisedRowsUntil);
}

FutureProvider<DueRows>& promisedRowsProvider(AppScope& scope) {
    return scope.provider<PromisedRowsProviderTag>();
}
