#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "home/HomeQueries.h"
#include "home/UpdateNotice.h"
#include "sales/DueRows.h"
#include "shell/AppScope.h"

// The providers behind the home screen, all in the root scope.

// The period choice; starts as (today, today) and keeps the user's choice for the run.
struct HomePeriodProviderTag {
    using Provider = StateProvider<HomePeriodSelection>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StateProvider<HomePeriodSelection>& homePeriodProvider(AppScope& scope);

// homeIncomeFigures of the period choice; again after every data revision and period change.
struct HomeIncomeFiguresProviderTag {
    using Provider = FutureProvider<HomeIncomeFigures>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<HomeIncomeFigures>& homeIncomeFiguresProvider(AppScope& scope);

// nearFinishing of today; again after every data revision.
struct NearFinishingProviderTag {
    using Provider = FutureProvider<std::vector<NearFinishingEntry>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<NearFinishingEntry>>& nearFinishingProvider(AppScope& scope);

// One row of the due-today card: contract, customer, month.
using DueEntry = DueRow;
// The open months due today or earlier (the sales subsystem's provider).
std::shared_ptr<FutureProvider<SharedDueRows>> dueListProvider(AppScope& scope);

// What the due-today card shows of that list: its first rows and the length of the whole list;
// again after every data revision.
inline constexpr int dueTodayCardRows = 40;
struct DueTodayCardProviderTag {
    using Provider = FutureProvider<DueRowsPage>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<DueRowsPage>& dueTodayCardProvider(AppScope& scope);

// How long the shop has gone without a backup, as the no-backup banner reads it.
struct BackupAge {
    bool known = false;       // false: nothing to report, no banner
    std::optional<int> days;  // none (when known): no backup at all
    bool operator==(const BackupAge&) const = default;
};
// Known once the automatic backup of the first display has ended (reading this provider is what
// starts it): whole days since the newest backup that is not a safety copy, none without one.
// Again after every data revision.
struct DaysWithoutBackupProviderTag {
    using Provider = FutureProvider<BackupAge>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<BackupAge>& daysWithoutBackupProvider(AppScope& scope);
