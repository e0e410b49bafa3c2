/*
 * Builds the home screen's providers: a create function makes the one for each tag, and an
 * accessor fetches it from the scope. The loading ones name the providers they depend on, chiefly
 * the scope's data revision, then start a query or a count elsewhere and await its future.
 */
#include "home/HomeProviders.h"

#include <QCoroFuture>

#include "backup/AutomaticBackups.h"
#include "platform/Platform.h"
#include "sales/SalesProviders.h"
#include "shell/Dates.h"
#include "shell/OffUiThread.h"
#include "shell/ScopedProvider.h"

std::unique_ptr<StateProvider<HomePeriodSelection>> HomePeriodProviderTag::create(AppScope&) {
    // The day is today's date when the provider is created. Only the custom period reads it, so a
    // run that passes midnight does not shift the other periods.
    return std::make_unique<StateProvider<HomePeriodSelection>>(
        HomePeriodSelection{today(), HomePeriod::today});
}

StateProvider<HomePeriodSelection>& homePeriodProvider(AppScope& scope) {
    return scope.provider<HomePeriodProviderTag>();
}

std::unique_ptr<FutureProvider<HomeIncomeFigures>> HomeIncomeFiguresProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<HomeIncomeFigures>(
        scope, {&scope.dataRevision(), &homePeriodProvider(scope)},
        [](ScopeRef scope) -> QCoro::Task<HomeIncomeFigures> {
            // Choice and date are read when the load runs, not when the provider is made, so a
            // load after a period change or after midnight uses the new ones.
            const HomePeriodSelection selection = homePeriodProvider(*scope).get();
            auto future = homeIncomeFigures(scope->database(), selection, today());
            co_return co_await future;
        });
}

FutureProvider<HomeIncomeFigures>& homeIncomeFiguresProvider(AppScope& scope) {
    return scope.provider<HomeIncomeFiguresProviderTag>();
}

std::unique_ptr<FutureProvider<std::vector<NearFinishingEntry>>> NearFinishingProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<std::vector<NearFinishingEntry>>(
        scope, {&scope.dataRevision()},
        [](ScopeRef scope) -> QCoro::Task<std::vector<NearFinishingEntry>> {
            auto future = nearFinishing(scope->database(), today());
            co_return co_await future;
        });
}

FutureProvider<std::vector<NearFinishingEntry>>& nearFinishingProvider(AppScope& scope) {
    return scope.provider<NearFinishingProviderTag>();
}

std::shared_ptr<FutureProvider<SharedDueRows>> dueListProvider(AppScope& scope) {
    return todayDueRowsProvider(scope);
}

std::unique_ptr<FutureProvider<DueRowsPage>> DueTodayCardProviderTag::create(AppScope& scope) {
    // The load may start after the scope is gone. QPointer is null by then, and the throw ends the
    // task before the database is reached; nothing after the await touches the scope.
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
    return makeScopedProvider<BackupAge>(
        scope, {&scope.dataRevision(), &autoBackupOnOpenProvider(scope)},
        [](ScopeRef scope) -> QCoro::Task<BackupAge> {
            // A backup due at opening is counted: this waits for it.
            auto opening = autoBackupOnOpenProvider(*scope).read();
            co_await std::move(opening);
            // Taken after the wait, so a backup just made is not later than the moment it is
            // measured against, and copied into the job that counts off the UI thread.
            const QDateTime now = Platform::clock().now();
            auto counting = runOffUiThread([now] { return daysSinceNewestRegularBackup(now); });
            const std::optional<int> days = co_await std::move(counting);
            co_return BackupAge{true, days};
        });
}

FutureProvider<BackupAge>& daysWithoutBackupProvider(AppScope& scope) {
    return scope.provider<DaysWithoutBackupProviderTag>();
}
