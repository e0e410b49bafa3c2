#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "customers/CustomerFileData.h"
#include "customers/CustomerGrading.h"
#include "customers/CustomerList.h"
#include "shell/AppScope.h"
#include "shell/Providers.h"

// The providers of the customer screens, all in the root scope. Every value computes again
// after each raise of the data revision; a family's entry lives while somebody holds its handle
// and is dropped with the last one, so a past search no longer reads after a data change.

// The list's filter and order: (all, nameAsc) at start, kept for the rest of the run.
struct CustomerListOptionsProviderTag {
    using Provider = StateProvider<CustomerListOptions>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StateProvider<CustomerListOptions>& customerListOptionsProvider(AppScope& scope);
// Replaces the options; what is not given keeps its value.
void setCustomerListOptions(AppScope& scope, std::optional<NoteFilter> filter,
                            std::optional<CustomerSort> sort);

// The customers list for a (filter, raw search text, sort). The entries are read once per
// search text (an inner family shared by every filter and order of the text), so a new filter
// or order only keeps and sorts positions into what was read.
class CustomerListFamily : public QObject {
  public:
    explicit CustomerListFamily(AppScope& scope);
    std::shared_ptr<FutureProvider<CustomerListRows>> watch(NoteFilter filter, const QString& text,
                                                            CustomerSort sort);
    std::size_t liveEntries() { return lists_.liveEntries(); }
    std::size_t liveSearches() { return searches_.liveEntries(); }

  private:
    using Key = std::tuple<int, QString, int>;
    ProviderFamily<QString, CustomerEntries> searches_;
    ProviderFamily<Key, CustomerListRows> lists_;
};
struct CustomerListProviderTag {
    using Provider = CustomerListFamily;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
CustomerListFamily& customerListProvider(AppScope& scope);

// The whole grading list as of now, ordered; shared with the screens that show it and never
// changed once read (a screen keeps positions into it instead of a copy).
using CustomerScores = std::shared_ptr<const std::vector<CustomerScoreEntry>>;
// Kept only while a page holds its handle.
struct CustomerScoresProviderTag {
    using Provider = WatchedProvider<CustomerScores>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
std::shared_ptr<FutureProvider<CustomerScores>> customerScoresProvider(AppScope& scope);

// The grade the grading screen keeps, or none: none at start, kept for the rest of the run.
struct GradeFilterProviderTag {
    using Provider = StateProvider<std::optional<CustomerGrade>>;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
StateProvider<std::optional<CustomerGrade>>& gradeFilterProvider(AppScope& scope);

// The customer file's data per customer id. It reloads with the settings, which load again
// after every raise of the data revision (as the contract bundles do).
class CustomerFileFamily : public QObject {
  public:
    explicit CustomerFileFamily(AppScope& scope);
    std::shared_ptr<FutureProvider<CustomerFileData>> watch(std::int64_t customerId) {
        return family_.watch(customerId);
    }
    std::size_t liveEntries() { return family_.liveEntries(); }

  private:
    ProviderFamily<std::int64_t, CustomerFileData> family_;
};
struct CustomerFileProviderTag {
    using Provider = CustomerFileFamily;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
std::shared_ptr<FutureProvider<CustomerFileData>> customerFileProvider(AppScope& scope,
                                                                       std::int64_t customerId);

// One customer's score from his file's data, as of now; any customer id, archived or not.
class CustomerScoreFamily : public QObject {
  public:
    explicit CustomerScoreFamily(AppScope& scope);
    std::shared_ptr<FutureProvider<CustomerScore>> watch(std::int64_t customerId) {
        return family_.watch(customerId);
    }
    std::size_t liveEntries() { return family_.liveEntries(); }

  private:
    ProviderFamily<std::int64_t, CustomerScore> family_;
};
struct CustomerScoreProviderTag {
    using Provider = CustomerScoreFamily;
    static std::unique_ptr<Provider> create(AppScope& scope);
};
std::shared_ptr<FutureProvider<CustomerScore>> customerScoreProvider(AppScope& scope,
                                                                     std::int64_t customerId);

// The score of a customer's file data as of reference.
CustomerScore scoreOfFileData(const CustomerFileData& data, const QDateTime& reference);
