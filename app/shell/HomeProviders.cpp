/*
 * Defines the home screen's providers. Each tag's create runs when scope.provider first asks for
 * that tag, and later calls get the same object. The computed providers list the providers they
 * depend on, so a raised data revision makes them compute again; the income figures also follow
 * the chosen period. The computations that query the database take today() afresh at each run and
 * await a future from the query functions.
 */
#include "shell/HomeProviders.h"

#include <QCoroFuture>
#include <QPointer>

#include "sales/SalesProviders.h"
#include "shell/Dates.h"

std::unique_ptr<StateProvider<HomePeriodSelection>> HomePeriodProviderTag::create(AppScope&) {
    return std::make_unique<StateProvider<HomePeriodSelection>>(
        HomePeriodSelection{today(), HomePeriod::today});
}

StateProvider<HomePeriodSelection>& homePeriodProvider(AppScope& scope) {
    return scope.provider<HomePeriodProviderTag>();
}

std::unique_ptr<FutureProvider<HomeIncomeFigures>> HomeIncomeFiguresProviderTag::create(
    AppScope& scope) {
    // The computation may run after the scope is gone. A QPointer turns null when its QObject is
    // destroyed, so the check below throws instead of using a dangling reference.
    QPointer<AppScope> guarded(&scope);
    // Naming homePeriodProvider in the dependency list also creates it if needed, so it exists
    // before this provider does.
    return std::make_unique<FutureProvider<HomeIncomeFigures>>(
        [guarded]() -> QCoro::Task<HomeIncomeFigures> {
            if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
            // Copied before the wait, so one computation uses one selection throughout, even if
            // the user changes the period meanwhile.
            const HomePeriodSelection selection = homePeriodProvider(*guarded).get();
            auto future = homeIncomeFigures(guarded->database(), selection, today());
            co_return co_await future;
        },
        std::vector<ProviderBase*>{&scope.dataRevision(), &homePeriodProvider(scope)});
}

FutureProvider<HomeIncomeFigures>& homeIncomeFiguresProvider(AppScope& scope) {
    return scope.provider<HomeIncomeFiguresProviderTag>();
}

std::unique_ptr<FutureProvider<std::vector<NearFinishingEntry>>> NearFinishingProviderTag::create(
    AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<std::vector<NearFinishingEntry>>>(
        [guarded]() -> QCoro::Task<std::vector<NearFinishingEntry>> {
            if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
            // Independent of the chosen period, so only the data revision is listed as a
            // dependency.
            auto future = nearFinishing(guarded->database(), today());
            co_return co_await future;
        },
        std::vector<ProviderBase*>{&scope.dataRevision()});
}

FutureProvider<std::vector<NearFinishingEntry>>& nearFinishingProvider(AppScope& scope) {
    return scope.provider<NearFinishingProviderTag>();
}

FutureProvider<std::vector<DueEntry>>& dueListProvider(AppScope& scope) {
    // Not a second provider: both names lead to the same object, with one shared state.
    return todayDueRowsProvider(scope);
}

std::unique_ptr<FutureProvider<DueRowsPage>> DueTodayCardProviderTag::create(AppScope& scope) {
    QPointer<AppScope> guarded(&scope);
    return std::make_unique<FutureProvider<DueRowsPage>>(
        [guarded]() -> QCoro::Task<DueRowsPage> {
            if (!guarded) throw StateError(QStringLiteral("the app scope is gone"));
            auto future = firstDueRowsUntil(guarded->database(), today(), dueTodayCardRows);
            co_return co_await future;
        },
        std::vector<ProviderBase*>{&scope.dataRevision()});
}

FutureProvider<DueRowsPage>& dueTodayCardProvider(AppScope& scope) {
    return scope.provider<DueTodayCardProviderTag>();
}

std::unique_ptr<FutureProvider<BackupAge>> DaysWithoutBackupProviderTag::create(AppScope& scope) {
    // Stand-in until backups exist: nothing known, so no banner.
    return std::make_unique<FutureProvider<BackupAge>>(
        []() -> QCoro::Task<BackupAge> { co_return BackupAge{}; },
        std::vector<ProviderBase*>{&scope.dataRevision()});
}

FutureProvider<BackupAge>& daysWithoutBackupProvider(AppScope& scope) {
    return scope.provider<DaysWithoutBackupProviderTag>();
}
