#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "data/Rows.h"
#include "sales/DueRows.h"
#include "shell/AppScope.h"

// The providers of the customer pickers and the due lists. Each reads the scope's database and
// computes again after every raise of the data revision.

// The family of customer searches, one entry per search text, each yielding searchCustomers of
// its text.
class CustomerSearchFamily : public QObject {
  public:
    using Family = ProviderFamily<QString, std::vector<Customer>>;
    explicit CustomerSearchFamily(AppScope& scope);
    std::shared_ptr<FutureProvider<std::vector<Customer>>> watch(const QString& text) {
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
    using Provider = FutureProvider<std::vector<DueRow>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<DueRow>>& todayDueRowsProvider(AppScope& scope);

// Every open month due up to the seventh day from today, earlier ones too.
struct DueListRowsProviderTag {
    using Provider = FutureProvider<std::vector<DueRow>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<DueRow>>& dueListRowsProvider(AppScope& scope);

// The open months whose promised day has come.
struct PromisedRowsProviderTag {
    using Provider = FutureProvider<std::vector<DueRow>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
FutureProvider<std::vector<DueRow>>& promisedRowsProvider(AppScope& scope);
