#include "sales/ContractBundleProvider.h"

#include <QCoroFuture>

#include "data/AppDatabase.h"
#include "security/SettingsProvider.h"
#include "shell/Dates.h"

QCoro::Task<ContractBundle> loadContractBundle(ScopeRef scope, std::int64_t contractId) {
    const AppSettings settings = co_await settingsProvider(*scope).read();
    auto bundle = loadContractBundle(scope->database(), contractId, settings.lateFee, today());
    co_return co_await bundle;
}

ContractBundleFamily::ContractBundleFamily(AppScope& scope)
    : family_([family = ScopeRef(scope)](const std::int64_t& id) {
          // The settings provider loads again after every raise of the data revision, so
          // watching it alone reloads the bundle after each write and each settings change.
          // Watching the revision as well would restart the bundle twice within one turn of the
          // event loop, and a reader waiting on the provider's change signal must not be
          // resumed twice.
          return makeScopedProvider<ContractBundle>(
              *family, {&settingsProvider(*family)},
              [id](ScopeRef scope) { return loadContractBundle(scope, id); });
      }) {}

std::unique_ptr<ContractBundleFamily> ContractBundleFamilyTag::create(AppScope& scope) {
    return std::make_unique<ContractBundleFamily>(scope);
}

std::shared_ptr<FutureProvider<ContractBundle>> contractBundleProvider(AppScope& scope,
                                                                       std::int64_t contractId) {
    return scope.provider<ContractBundleFamilyTag>().watch(contractId);
}
