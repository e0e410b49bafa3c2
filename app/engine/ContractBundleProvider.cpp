#include "engine/ContractBundleProvider.h"

#include <QCoroFuture>
#include <QPointer>

#include "data/AppDatabase.h"
#include "security/SettingsProvider.h"
#include "shell/Dates.h"

QCoro::Task<ContractBundle> loadContractBundle(QPointer<AppScope> scope, std::int64_t contractId) {
    if (!scope) throw StateError(QStringLiteral("the app scope is gone"));
    const AppSettings settings = co_await settingsProvider(*scope).read();
    if (!scope) throw StateError(QStringLiteral("the app scope is gone"));
    co_return co_await loadContractBundle(scope->database(), contractId, settings.lateFee, today());
}

ContractBundleFamily::ContractBundleFamily(AppScope& scope)
    : family_([guarded = QPointer<AppScope>(&scope)](const std::int64_t& id) {
          // The settings provider loads again after every raise of the data revision, so
          // watching it alone reloads the bundle after each write and each settings change.
          // Watching the revision as well would restart the bundle twice within one turn of the
          // event loop, and a reader waiting on the provider's change signal must not be
          // resumed twice.
          std::vector<ProviderBase*> watches;
          if (guarded) watches = {&settingsProvider(*guarded)};
          return std::make_unique<FutureProvider<ContractBundle>>(
              [guarded, id]() { return loadContractBundle(guarded, id); }, watches);
      }) {}

std::unique_ptr<ContractBundleFamily> ContractBundleFamilyTag::create(AppScope& scope) {
    return std::make_unique<ContractBundleFamily>(scope);
}

std::shared_ptr<FutureProvider<ContractBundle>> contractBundleProvider(AppScope& scope,
                                                                       std::int64_t contractId) {
    return scope.provider<ContractBundleFamilyTag>().watch(contractId);
}
