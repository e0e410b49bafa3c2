#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "data/Rows.h"
#include "sales/DueRows.h"
#include "shell/AppScope.h"

// The providers of the customer pickers and the due lists. Each reads the scope's database and
// computes again after every raise of the data revision.

// The customers a search found, shared by the lists that show them.
using FoundCustomers = std::shared_ptr<const std::vector<Customer>>;

// The family of customer searches, one entry per search text, each yielding searchCustomers of
// its text.
class CustomerSearchFamily : public QObject {
  public:
    using Family = ProviderFamily<QString, FoundCustomers>;
    explicit CustomerSearchFamily(AppScope& scope);
    std::shared_ptr<FutureProvider<FoundCustomers>> watch(const QString& text) {
        return family_.watch(text);
    }
    std::size_t liveEntries() { return family_.liveEntries(); }

  private:
    Family family_;
};

struct CustomerSearchProviderTag {
    using Provider = CustomerSearchFamily;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
CustomerSearchFamily& customerSearchProvider(AppScope& scope);

// Every open month due today or earlier; today is taken when it computes.
struct TodayDueRowsProviderTag {
    using Provider = WatchedProvider<SharedDueRows>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
std::shared_ptr<FutureProvider<SharedDueRows>> todayDueRowsProvider(AppScope& scope);

// Every open month due up to the seventh day from today, earlier ones too.
struct DueListRowsProviderTag {
    using Provider = WatchedProvider<SharedDueRows>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
std::shared_ptr<FutureProvider<SharedDueRows>> dueListRowsProvider(AppScope& scope);

// The open months whose promised day has come.
struct PromisedRowsProviderTag {
    using Provider = WatchedProvider<SharedDueRows>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
std::shared_ptr<FutureProvider<SharedDueRows>> promisedRowsProvider(AppScope& scope);
