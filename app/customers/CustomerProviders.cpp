/*
 * Builds the providers behind the customer screens and wires up what makes each one compute again.
 * Tag create functions make the providers, and the free functions fetch them from the scope by
 * tag. A raise of the data revision travels down two chains: through a text's entries to the
 * filtered lists, and through the settings to a customer's file and then his score; the grading
 * list watches the revision directly. The list options and the grade filter are plain state that
 * no loader here reads, so a screen passes the chosen filter and order to the list family itself.
 */
#include "customers/CustomerProviders.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "data/AppDatabase.h"
#include "platform/Platform.h"
#include "platform/WorkPool.h"
#include "security/SettingsProvider.h"
#include "shell/Dates.h"
#include "shell/ScopedProvider.h"

// Large results come back from the database or a worker thread in a shared box, so that a
// future's result is not copied on the UI thread: the customers list and the grading list stay
// in theirs (shared, unchanging), a customer's file and a list's positions are moved out of it.
// Each future is named before it is awaited: temporaries made inside a co_await expression were
// seen destroyed twice with the compiler in use.

std::unique_ptr<StateProvider<CustomerListOptions>> CustomerListOptionsProviderTag::create(
    AppScope&) {
    return std::make_unique<StateProvider<CustomerListOptions>>(CustomerListOptions{});
}

StateProvider<CustomerListOptions>& customerListOptionsProvider(AppScope& scope) {
    return scope.provider<CustomerListOptionsProviderTag>();
}

// Works on a copy and sets it once, so a filter and an order given together arrive as one change
// and nobody sees the new filter with the old order. With neither given, the same options are set
// again.
void setCustomerListOptions(AppScope& scope, std::optional<NoteFilter> filter,
                            std::optional<CustomerSort> sort) {
    auto& options = customerListOptionsProvider(scope);
    CustomerListOptions next = options.get();
    if (filter) next.filter = *filter;
    if (sort) next.sort = *sort;
    options.set(next);
}

// Two layers: searches_ reads the entries of a text from the database, lists_ filters and orders
// them. The lists_ factory reaches searches_ through this, so searches_ has to stay declared
// first: it is then built before lists_ and destroyed after it.
CustomerListFamily::CustomerListFamily(AppScope& scope)
    : searches_([family = ScopeRef(scope)](const QString& text) {
          return makeScopedProvider<CustomerEntries>(
              *family, {&family->dataRevision()},
              [text](ScopeRef scope) -> QCoro::Task<CustomerEntries> {
                  auto reading = scope->database().run([text](Db& db) -> CustomerEntries {
                      return std::make_shared<const std::vector<CustomerListEntry>>(
                          loadCustomerListEntries(db, text));
                  });
                  co_return co_await reading;
              });
      }),
      lists_([this, family = ScopeRef(scope)](const Key& key) {
          // The loader below captures this handle, so the text's entries live at least as long as
          // a list made from them. Two lists of "ali" with different filters hold the same handle
          // and cost one database read.
          std::shared_ptr<FutureProvider<CustomerEntries>> search =
              searches_.watch(std::get<1>(key));
          // Turns the key's numbers back into the enums that watch() took them from; the parts are
          // filter, text, order, and both places must agree on that.
          const CustomerListOptions options{static_cast<NoteFilter>(std::get<0>(key)),
                                            static_cast<CustomerSort>(std::get<2>(key))};
          // Watches the search alone: it computes again after each raise of the revision. The
          // entries are shared, not copied: a filter and an order keep positions into them,
          // worked out on a worker thread (sorting every customer takes long enough to be felt).
          return makeScopedProvider<CustomerListRows>(
              *family, {search.get()},
              [search, options](ScopeRef) -> QCoro::Task<CustomerListRows> {
                  CustomerEntries read = co_await search->read();
                  // The job owns its handle on the entries and its own copy of the options, so it
                  // uses nothing of the waiting coroutine's. It is mutable because a captured
                  // value is const otherwise and could not be moved on.
                  auto ordering = QtConcurrent::run(
                      &workThreadPool(), [read = std::move(read), options]() mutable {
                          return std::make_shared<CustomerListRows>(
                              keepAndOrderEntries(std::move(read), options));
                      });
                  const auto box = co_await ordering;
                  co_return std::move(*box);
              });
      }) {}

std::shared_ptr<FutureProvider<CustomerListRows>> CustomerListFamily::watch(NoteFilter filter,
                                                                            const QString& text,
                                                                            CustomerSort sort) {
    // The text enters the key exactly as given: "ali" and "ali " are two keys, each with its own
    // read.
    return lists_.watch(Key{enumIndex(filter), text, enumIndex(sort)});
}

std::unique_ptr<CustomerListFamily> CustomerListProviderTag::create(AppScope& scope) {
    return std::make_unique<CustomerListFamily>(scope);
}

CustomerListFamily& customerListProvider(AppScope& scope) {
    return scope.provider<CustomerListProviderTag>();
}

std::unique_ptr<WatchedProvider<CustomerScores>> CustomerScoresProviderTag::create(
    AppScope& scope) {
    return std::make_unique<WatchedProvider<CustomerScores>>([scope = ScopeRef(scope)] {
        return makeScopedProvider<CustomerScores>(
            *scope, {&scope->dataRevision()}, [](ScopeRef scope) -> QCoro::Task<CustomerScores> {
                // The clock is read once, as the job is made, so every customer in the list is
                // graded against the same moment however long the read takes.
                auto reading = scope->database().run(
                    [reference = Platform::clock().now()](Db& db) -> CustomerScores {
                        return std::make_shared<const std::vector<CustomerScoreEntry>>(
                            loadCustomerScores(db, reference));
                    });
                co_return co_await reading;
            });
    });
}

std::shared_ptr<FutureProvider<CustomerScores>> customerScoresProvider(AppScope& scope) {
    return scope.provider<CustomerScoresProviderTag>().watch();
}

std::unique_ptr<StateProvider<std::optional<CustomerGrade>>> GradeFilterProviderTag::create(
    AppScope&) {
    return std::make_unique<StateProvider<std::optional<CustomerGrade>>>(std::nullopt);
}

StateProvider<std::optional<CustomerGrade>>& gradeFilterProvider(AppScope& scope) {
    return scope.provider<GradeFilterProviderTag>();
}

CustomerFileFamily::CustomerFileFamily(AppScope& scope)
    : family_([family = ScopeRef(scope)](const std::int64_t& id) {
          // Watches the settings alone, since they load again after a data change; watching the
          // revision as well would add a second trigger for the same change.
          return makeScopedProvider<CustomerFileData>(
              *family, {&settingsProvider(*family)},
              [id](ScopeRef scope) -> QCoro::Task<CustomerFileData> {
                  // The settings must be there before the database job is made, because the job
                  // carries its own copy of them, along with the day taken at that point.
                  const AppSettings settings = co_await settingsProvider(*scope).read();
                  auto reading = scope->database().run([id, settings, now = today()](Db& db) {
                      return std::make_shared<CustomerFileData>(
                          loadCustomerFileData(db, id, settings, now));
                  });
                  const auto box = co_await reading;
                  co_return std::move(*box);
              });
      }) {}

std::unique_ptr<CustomerFileFamily> CustomerFileProviderTag::create(AppScope& scope) {
    return std::make_unique<CustomerFileFamily>(scope);
}

std::shared_ptr<FutureProvider<CustomerFileData>> customerFileProvider(AppScope& scope,
                                                                       std::int64_t customerId) {
    return scope.provider<CustomerFileProviderTag>().watch(customerId);
}

// Passes on the schedule of every contract, defaulted ones included, and the number of defaulted
// ones apart. Three contracts with one defaulted give a count of 1 and three schedules; a customer
// without contracts gives 0 and an empty list.
CustomerScore scoreOfFileData(const CustomerFileData& data, const QDateTime& reference) {
    std::int64_t defaulted = 0;
    std::vector<Schedule> lists;
    lists.reserve(data.bundles.size());
    for (const ContractBundle& b : data.bundles) {
        if (b.contract.status == ContractStatusKind::defaulted) ++defaulted;
        lists.push_back(b.rows);
    }
    return gradeCustomer(defaulted, lists, reference);
}

CustomerScoreFamily::CustomerScoreFamily(AppScope& scope)
    : family_([family = ScopeRef(scope)](const std::int64_t& id) {
          std::shared_ptr<FutureProvider<CustomerFileData>> file =
              customerFileProvider(*family, id);
          // Makes no database read of its own: it waits for the file's data, shared with whoever
          // else holds this customer's file, and grades that. The captured handle keeps the file's
          // entry alive as long as the score's.
          return makeScopedProvider<CustomerScore>(
              *family, {file.get()}, [file](ScopeRef) -> QCoro::Task<CustomerScore> {
                  const CustomerFileData data = co_await file->read();
                  // The time is taken after the data has arrived, at each computation; the passing
                  // of time alone does not bring a new score.
                  co_return scoreOfFileData(data, Platform::clock().now());
              });
      }) {}

std::unique_ptr<CustomerScoreFamily> CustomerScoreProviderTag::create(AppScope& scope) {
    return std::make_unique<CustomerScoreFamily>(scope);
}

std::shared_ptr<FutureProvider<CustomerScore>> customerScoreProvider(AppScope& scope,
                                                                     std::int64_t customerId) {
    return scope.provider<CustomerScoreProviderTag>().watch(customerId);
}
