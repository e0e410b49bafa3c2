#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "engine/ContractBundle.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"
#include "shell/ScopedProvider.h"

// The per-contract bundle providers of the root scope: one entry per contract id while
// somebody holds it. Each loads its bundle at first use and again after every raise of the data
// revision and every change of the settings; a missing contract or customer puts it in the
// error state.
class ContractBundleFamily : public QObject {
    Q_OBJECT
  public:
    explicit ContractBundleFamily(AppScope& scope);

    std::shared_ptr<FutureProvider<ContractBundle>> watch(std::int64_t contractId) {
        return family_.watch(contractId);
    }
    std::size_t liveEntries() { return family_.liveEntries(); }

  private:
    ProviderFamily<std::int64_t, ContractBundle> family_;
};

struct ContractBundleFamilyTag {
    using Provider = ContractBundleFamily;
    static std::unique_ptr<Provider> create(AppScope& scope);
};

// The bundle provider of one contract; the entry lives while the handle does.
std::shared_ptr<FutureProvider<ContractBundle>> contractBundleProvider(AppScope& scope,
                                                                       std::int64_t contractId);

// The provider's body: the settings of the scope, then the bundle as of today.
QCoro::Task<ContractBundle> loadContractBundle(ScopeRef scope, std::int64_t contractId);
