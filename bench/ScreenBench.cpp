// The data behind each screen, read as its provider reads it, next to the same statements
// run bare: the home's income figures of every period, its near-finishing list and due-today
// card, the due list (its rows and index, and its six filters), the operations log, the settings,
// the user lists and the lookup-code check of every start; customer mode's key and identifier
// of a code; the customers list (read, and put in another order), the sale screens' customer
// list (every customer), the grading list and the customer file of the customer with the most
// contracts and of one with about ten; the profit report's data of one display.
#include <QByteArray>
#include <QStringList>

#include "BenchShop.h"
#include "customers/CustomerFileData.h"
#include "customers/CustomerGrading.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"
#include "customers/ui/CustomersScreen.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/FieldValues.h"
#include "documents/Expenses.h"
#include "documents/ProfitReport.h"
#include "engine/ui/AuditLogScreen.h"
#include "home/HomeProviders.h"
#include "home/HomeQueries.h"
#include "lookup/LookupCodeStore.h"
#include "lookup/LookupCrypto.h"
#include "sales/DueFilter.h"
#include "sales/DueRows.h"
#include "security/AppSettings.h"
#include "security/SettingsProvider.h"
#include "security/Users.h"

namespace {

// A statement text as the bare side prepares it.
QByteArray utf8(const QString& sql) {
    return sql.toUtf8();
}

std::int64_t activeStatus() {
    return std::get<std::int64_t>(toSqlValue(ContractStatusKind::active));
}

// Steps every row of a prepared statement with the values bound, touching each column.
template <class... Values>
void touchAll(const char* sql, Values... values) {
    BareStatement s(*shop.bare, sql);
    int i = 1;
    (s.bind(i++, values), ...);
    benchmark::DoNotOptimize(s.touchAll());
}

// ---- the home's income figures ----

// The chosen day of the period picker: four weeks back.
HomePeriodSelection selectionOf(HomePeriod period) {
    return {shop.today.addDays(-28), period};
}

void incomeProgram(benchmark::State& state, HomePeriod period) {
    const HomePeriodSelection selection = selectionOf(period);
    for (auto _ : state)
        benchmark::DoNotOptimize(homeIncomeFigures(*shop.db, selection, shop.today));
}

void incomeBare(benchmark::State& state, HomePeriod period) {
    const auto [from, to] = homePeriodRange(selectionOf(period), shop.today);
    const QByteArray due = utf8(homeStatements::dueFigures());
    const QByteArray payments = utf8(homeStatements::paymentSums());
    const QByteArray active = utf8(homeStatements::activeContractCount());
    const std::int64_t fromSeconds = unixSecondsOf(from);
    const std::int64_t toSeconds = unixSecondsOf(to);
    const std::int64_t endSeconds = unixSecondsOf(endOfDay(to));
    const auto kind = [](PaymentKind k) { return std::get<std::int64_t>(toSqlValue(k)); };
    for (auto _ : state) {
        touchAll(due.constData(), fromSeconds, toSeconds, activeStatus());
        touchAll(payments.constData(), fromSeconds, endSeconds, kind(PaymentKind::downPayment),
                 kind(PaymentKind::lateFee));
        touchAll(active.constData(), activeStatus());
    }
}

// ---- near finishing ----

void nearProgram(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        const auto entries = nearFinishing(*shop.db, shop.today);
        n = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["rows"] = static_cast<double>(n);
}

void nearBare(benchmark::State& state) {
    const QByteArray sql = utf8(homeStatements::nearFinishing());
    for (auto _ : state) touchAll(sql.constData(), unixSecondsOf(shop.today), activeStatus());
}

// ---- the due-today card ----

void dueCardProgram(benchmark::State& state) {
    std::int64_t total = 0;
    for (auto _ : state) {
        const DueRowsPage page = firstDueRowsUntil(*shop.db, shop.today, dueTodayCardRows);
        total = page.total;
        benchmark::DoNotOptimize(page.rows.data());
    }
    state.counters["rows"] = static_cast<double>(total);
}

// "[a,b,c]" of the first column's values of every row, each row touched on the way.
QByteArray idListOf(BareStatement& s, int column) {
    QByteArray ids = "[";
    while (s.step()) {
        benchmark::DoNotOptimize(s.touchRow());
        if (ids.size() > 1) ids += ',';
        ids += QByteArray::number(static_cast<qlonglong>(s.integer(column)));
    }
    s.reset();
    return ids + ']';
}

// The column of a month's contract id in the statements that answer every month column.
int contractIdColumn() {
    int column = 0;
    while (schema::installmentRows().columns[column].name != QLatin1String("contract_id")) ++column;
    return column;
}

void dueCardBare(benchmark::State& state) {
    const QByteArray idsSql = utf8(dueStatements::firstMonthIds());
    const QByteArray monthsSql = utf8(dueStatements::monthsOfIds());
    const QByteArray partiesSql = utf8(dueStatements::parties());
    const int contractColumn = contractIdColumn();
    for (auto _ : state) {
        BareStatement first(*shop.bare, idsSql.constData());
        first.bind(1, unixSecondsOf(shop.today))
            .bind(2, std::get<std::int64_t>(toSqlValue(ContractStatusKind::active)))
            .bind(3, dueTodayCardRows);
        const QByteArray monthIds = idListOf(first, 0);
        BareStatement months(*shop.bare, monthsSql.constData());
        months.bind(1, monthIds);
        const QByteArray contractIds = idListOf(months, contractColumn);
        touchAll(partiesSql.constData(), contractIds);
    }
}

// ---- the due list ----

// The due list's data as the screen takes it: the open months up to a week ahead, the promised
// months, and the index of their day counts that every chip and filter reads.
void dueListProgram(benchmark::State& state) {
    const QDateTime bound = shop.today.date().addDays(7).startOfDay();
    std::size_t n = 0;
    for (auto _ : state) {
        const auto due = dueRowsUntil(*shop.db, bound);
        const auto promised = promisedRowsUntil(*shop.db, shop.today);
        const DueListIndex index(&due, &promised, shop.today);
        benchmark::DoNotOptimize(index.count(DueFilter::late30Plus));
        n = due.size();
    }
    state.counters["rows"] = static_cast<double>(n);
}

// The same statements bare: the open months up to a week ahead and the promised months, each
// followed by the contracts and customers of the months it found.
void dueListBare(benchmark::State& state) {
    const QByteArray monthsSql = utf8(dueStatements::months());
    const QByteArray promisedSql = utf8(dueStatements::promised());
    const QByteArray partiesSql = utf8(dueStatements::parties());
    const std::int64_t bound = unixSecondsOf(shop.today.date().addDays(7).startOfDay());
    const int contractColumn = contractIdColumn();
    for (auto _ : state) {
        BareStatement due(*shop.bare, monthsSql.constData());
        due.bind(1, bound).bind(2, activeStatus());
        touchAll(partiesSql.constData(), idListOf(due, contractColumn));
        BareStatement promised(*shop.bare, promisedSql.constData());
        promised.bind(1, unixSecondsOf(shop.today)).bind(2, activeStatus());
        touchAll(partiesSql.constData(), idListOf(promised, contractColumn));
    }
}

// A switch of filter once the rows are there: the shown rows of each filter and their total.
void dueListFilters(benchmark::State& state) {
    const auto due = dueRowsUntil(*shop.db, shop.today.date().addDays(7).startOfDay());
    const auto promised = promisedRowsUntil(*shop.db, shop.today);
    const DueListIndex index(&due, &promised, shop.today);
    for (auto _ : state) {
        for (DueFilter f : allDueFilters) {
            const auto shown = index.shownPositions(f);
            benchmark::DoNotOptimize(dueRemainingTotal(index.sourceOf(f), shown));
        }
    }
    state.counters["rows"] = static_cast<double>(due.size());
}

// ---- the collect screen ----

// The collect screen's list of today: every open month due by today with its parties, and the
// positions the list is built over (it makes widgets only for the rows on screen).
void collectTodayProgram(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        const auto due = dueRowsUntil(*shop.db, shop.today);
        std::vector<std::int32_t> positions(due.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = static_cast<std::int32_t>(i);
        benchmark::DoNotOptimize(positions.data());
        n = due.size();
    }
    state.counters["rows"] = static_cast<double>(n);
}

void collectTodayBare(benchmark::State& state) {
    const QByteArray monthsSql = utf8(dueStatements::months());
    const QByteArray partiesSql = utf8(dueStatements::parties());
    const int contractColumn = contractIdColumn();
    for (auto _ : state) {
        BareStatement months(*shop.bare, monthsSql.constData());
        months.bind(1, unixSecondsOf(shop.today)).bind(2, activeStatus());
        touchAll(partiesSql.constData(), idListOf(months, contractColumn));
    }
}

// What the search field sends after each pause in typing: a part of a name and of a phone,
// growing one character a keystroke.
QStringList collectKeystrokes() {
    const std::vector<Customer> all = listActiveCustomers(*shop.db);
    const QString name = all.empty() ? QString() : all.front().name;
    const QString phone = all.empty() ? QString() : all.front().phone1;
    QStringList out;
    for (int n = 1; n <= 4; ++n) out << name.left(n) << phone.left(n);
    return out;
}

void collectSearchProgram(benchmark::State& state) {
    const QStringList typed = collectKeystrokes();
    for (auto _ : state)
        for (const QString& t : typed) benchmark::DoNotOptimize(searchCustomers(*shop.db, t));
    state.counters["keystrokes"] = static_cast<double>(typed.size());
}

void collectSearchBare(benchmark::State& state) {
    const QStringList typed = collectKeystrokes();
    const QByteArray sql = utf8(customerSearchSql());
    for (auto _ : state)
        for (const QString& t : typed)
            touchAll(sql.constData(), (QLatin1Char('%') + escapeLikeText(t) + QLatin1Char('%')));
    state.counters["keystrokes"] = static_cast<double>(typed.size());
}

// ---- the operations log, the settings, the users ----

void logProgram(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(latestAuditEntries(*shop.db));
}

void logBare(benchmark::State& state) {
    for (auto _ : state) touchAll("SELECT * FROM audit_log ORDER BY id DESC LIMIT 200");
}

void settingsProgram(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseSettings(loadSettingsMap(*shop.db)));
}

void settingsBare(benchmark::State& state) {
    for (auto _ : state) touchAll("SELECT key, value FROM app_settings");
}

void usersProgram(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(allUsers(*shop.db));
}

void usersBare(benchmark::State& state) {
    for (auto _ : state) touchAll("SELECT * FROM app_users ORDER BY role ASC, id ASC");
}

// ---- the expenses of a period: this month so far, and the shop's ten years ----

DateRange expensesRange(bool allYears) {
    const DateRange month = monthSoFar(shop.today);
    return allYears ? DateRange{shop.today.date().addYears(-11).startOfDay(), shop.today} : month;
}

void expensesProgram(benchmark::State& state, bool allYears) {
    const DateRange range = expensesRange(allYears);
    for (auto _ : state)
        benchmark::DoNotOptimize(expensesBetween(*shop.db, range.from, endOfDay(range.to)));
}

void expensesBare(benchmark::State& state, bool allYears) {
    const DateRange range = expensesRange(allYears);
    for (auto _ : state)
        touchAll("SELECT * FROM expenses WHERE date >= ? AND date <= ? ORDER BY date DESC",
                 unixSecondsOf(range.from), unixSecondsOf(endOfDay(range.to)));
}

// ---- the profit report: one display (the period, the period before and six months) ----

// This month so far, as the report first opens, this year so far, and the shop's ten years.
enum class ProfitSpan { month, year, tenYears };

DateRange profitRange(ProfitSpan span) {
    switch (span) {
        case ProfitSpan::month:
            break;
        case ProfitSpan::year:
            return {QDate(shop.today.date().year(), 1, 1).startOfDay(), shop.today};
        case ProfitSpan::tenYears:
            return {shop.today.date().addYears(-11).startOfDay(), shop.today};
    }
    return monthSoFar(shop.today);
}

void profitProgram(benchmark::State& state, ProfitSpan span) {
    const DateRange range = profitRange(span);
    const DateRange before = previousPeriod(range);
    const std::vector<DateRange> months = lastSixMonths(shop.today);
    const ProfitMethod method = ProfitMethod::costRecoveryFirst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(profitSums(*shop.db, range.from, method, endOfDay(range.to)));
        benchmark::DoNotOptimize(inHandFigures(*shop.db, before.from, method, endOfDay(before.to)));
        benchmark::DoNotOptimize(inHandFiguresOf(*shop.db, months, method));
    }
}

// Whether the period holds most of the payments, as the bare statement answers it: the figures
// then read the payments in one pass.
bool holdsMostPaymentsBare(std::int64_t from, std::int64_t to) {
    BareStatement s(*shop.bare, utf8(profitStatements::holdsMostPayments()).constData());
    s.bind(1, from).bind(2, to);
    return s.step() && s.integer(0) != 0;
}

// The statements of the period's figures: for a period of most of the payments, those that read
// them in one pass (one pass grouped by contract; the late fees summed over the table).
void profitPeriodBare(const DateRange& range) {
    const std::int64_t from = unixSecondsOf(range.from);
    const std::int64_t to = unixSecondsOf(endOfDay(range.to));
    const std::int64_t lateFee = std::get<std::int64_t>(toSqlValue(PaymentKind::lateFee));
    const bool onePass = holdsMostPaymentsBare(from, to);
    touchAll(utf8(profitStatements::sold()).constData(), from, to,
             std::get<std::int64_t>(toSqlValue(ContractStatusKind::cancelled)));
    touchAll(
        utf8(onePass ? profitStatements::paidInOnePass() : profitStatements::paid()).constData(),
        from, to, lateFee);
    touchAll(utf8(profitStatements::outstanding()).constData());
    touchAll(utf8(profitStatements::contractWriteOffs()).constData(), from, to);
    touchAll(utf8(profitStatements::rowWriteOffs()).constData(), from, to);
    touchAll(utf8(profitStatements::expenses()).constData(), from, to);
    touchAll(utf8(onePass ? profitStatements::lateFeesInOnePass() : profitStatements::lateFees())
                 .constData(),
             from, to, lateFee);
}

// The statements of the net in hand of periods from the first day of one to the last of another.
void inHandBare(const QDateTime& first, const QDateTime& last) {
    const std::int64_t from = unixSecondsOf(first);
    const std::int64_t to = unixSecondsOf(endOfDay(last));
    touchAll(utf8(holdsMostPaymentsBare(from, to) ? profitStatements::paidBeforeInOnePass()
                                                  : profitStatements::paidBefore())
                 .constData(),
             from, to, std::get<std::int64_t>(toSqlValue(PaymentKind::lateFee)));
    touchAll(utf8(profitStatements::paymentsIn()).constData(), from, to);
    touchAll(utf8(profitStatements::expensesIn()).constData(), from, to);
}

// Kept out of line, so that callgrind counts it by name.
[[gnu::noinline]] void profitBare(benchmark::State& state, ProfitSpan span) {
    const DateRange range = profitRange(span);
    const DateRange before = previousPeriod(range);
    const std::vector<DateRange> months = lastSixMonths(shop.today);
    for (auto _ : state) {
        profitPeriodBare(range);
        inHandBare(before.from, before.to);
        inHandBare(months.front().from, months.back().to);
    }
}

// ---- the lookup-code backfill of every start, on a shop whose contracts all have a code ----

void backfillProgram(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(backfillLookupCodes(*shop.db));
}

void backfillBare(benchmark::State& state) {
    for (auto _ : state)
        touchAll(
            "SELECT (SELECT COUNT(*) FROM contracts)"
            " > (SELECT COUNT(*) FROM contracts WHERE lookup_code IS NOT NULL)");
}

// ---- customer mode's key and identifier of a code, which it derives on worker threads ----

void lookupKeyProgram(benchmark::State& state) {
    const QString code = QStringLiteral("ZR-ABCD-EFG-HJK");
    for (auto _ : state) benchmark::DoNotOptimize(deriveLookupKeyBlocking(code));
}

void lookupIdProgram(benchmark::State& state) {
    const QString code = QStringLiteral("ZR-ABCD-EFG-HJK");
    for (auto _ : state) benchmark::DoNotOptimize(deriveLookupIdBlocking(code));
}

// ---- the customers list, the grading list, the customer file ----

// Steps a statement of integer columns, reading each by its type (one call a column; one more
// for the column that may be NULL, -1 for none), the values bound in order.
template <class... Values>
void touchIntegers(const char* sql, int nullable = -1, Values... values) {
    BareStatement s(*shop.bare, sql);
    int i = 1;
    (s.bind(i++, values), ...);
    const int n = s.columns();
    std::int64_t sum = 0;
    while (s.step()) {
        for (int c = 0; c < n; ++c)
            if (c != nullable || !s.isNull(c)) sum += s.integer(c);
    }
    benchmark::DoNotOptimize(sum);
}

// The whole list as the screen opens on it (no text typed): read, kept, ordered and put into the
// table's model.
void customerListProgram(benchmark::State& state) {
    std::size_t n = 0;
    CustomerListModel model;
    for (auto _ : state) {
        auto rows = keepAndOrderEntries(std::make_shared<const std::vector<CustomerListEntry>>(
                                            loadCustomerListEntries(*shop.db, QString())),
                                        {NoteFilter::all, CustomerSort::nameAsc});
        n = rows.size();
        model.setRows(std::move(rows), shop.today);
    }
    state.counters["rows"] = static_cast<double>(n);
}

void customerListBare(benchmark::State& state) {
    const std::int64_t active = activeStatus();
    const QByteArray customers = utf8(activeCustomersSql());
    const QByteArray contracts = utf8(customerListStatements::contracts(true));
    const QByteArray months = utf8(customerListStatements::months(true));
    for (auto _ : state) {
        touchAll(customers.constData());
        touchIntegers(contracts.constData(), -1, active);
        touchAll(months.constData(), active);
    }
}

// A change of order on the list already read: the entries kept, sorted and handed to the model.
void customerListResort(benchmark::State& state) {
    const CustomerEntries read = std::make_shared<const std::vector<CustomerListEntry>>(
        loadCustomerListEntries(*shop.db, QString()));
    CustomerListModel model;
    const CustomerSort orders[] = {CustomerSort::dueSoonest, CustomerSort::dueLatest,
                                   CustomerSort::amountDesc, CustomerSort::amountAsc,
                                   CustomerSort::nameAsc};
    std::size_t k = 0;
    for (auto _ : state) {
        model.setRows(keepAndOrderEntries(read, {NoteFilter::all, orders[k++ % 5]}), shop.today);
    }
    state.counters["rows"] = static_cast<double>(read->size());
}

void customerScoresProgram(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loadCustomerScores(*shop.db, shop.today));
}

void customerScoresBare(benchmark::State& state) {
    const QByteArray contracts = utf8(gradingStatements::contracts());
    const QByteArray months = utf8(gradingStatements::months());
    const QByteArray customers = utf8(activeCustomersSql());
    for (auto _ : state) {
        touchAll(customers.constData());
        touchIntegers(contracts.constData());
        touchIntegers(months.constData(), 2);
    }
}

// The customer with the most contracts.
std::int64_t busiestCustomer() {
    BareStatement s(
        *shop.bare,
        "SELECT customer_id, COUNT(*) AS n FROM contracts GROUP BY customer_id ORDER BY "
        "n DESC, customer_id LIMIT 1");
    s.step();
    return s.integer(0);
}

// The customer whose number of contracts is nearest ten.
std::int64_t tenContractCustomer() {
    BareStatement s(*shop.bare,
                    "SELECT customer_id FROM contracts GROUP BY customer_id ORDER BY "
                    "ABS(COUNT(*) - 10), customer_id LIMIT 1");
    s.step();
    return s.integer(0);
}

void customerFileProgram(benchmark::State& state, std::int64_t id) {
    const AppSettings settings = parseSettings(loadSettingsMap(*shop.db));
    std::size_t n = 0;
    for (auto _ : state) {
        const CustomerFileData data = loadCustomerFileData(*shop.db, id, settings, shop.today);
        n = data.bundles.size();
        benchmark::DoNotOptimize(data.remainingTotal);
    }
    state.counters["contracts"] = static_cast<double>(n);
}

// The four statements the file's data needs: the customer, his contracts, all their months and
// all their payments. Kept out of line, so that callgrind counts one call per read.
[[gnu::noinline]] void customerFileStatements(std::int64_t id) {
    touchAll("SELECT * FROM customers WHERE id = ?1", id);
    touchAll("SELECT * FROM contracts WHERE customer_id = ?1 ORDER BY id ASC", id);
    touchAll(
        "SELECT * FROM installment_rows WHERE contract_id IN (SELECT id FROM contracts WHERE "
        "customer_id = ?1) ORDER BY contract_id ASC, number ASC",
        id);
    touchAll(
        "SELECT * FROM payments WHERE contract_id IN (SELECT id FROM contracts WHERE "
        "customer_id = ?1) ORDER BY contract_id ASC, paid_at DESC",
        id);
}

void customerFileBare(benchmark::State& state, std::int64_t id) {
    for (auto _ : state) customerFileStatements(id);
}

// The sale screens' customer list on an empty search: every active customer, by name.
void saleCustomersProgram(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        const std::vector<Customer> all = searchCustomers(*shop.db, QString());
        n = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["rows"] = static_cast<double>(n);
}

void saleCustomersBare(benchmark::State& state) {
    const QByteArray customers = utf8(activeCustomersSql());
    for (auto _ : state) {
        touchAll("SELECT max(id) FROM customers");
        touchAll(customers.constData());
    }
}

}  // namespace

void registerScreenBenchmarks() {
    const std::pair<const char*, HomePeriod> periods[] = {{"today", HomePeriod::today},
                                                          {"week", HomePeriod::week},
                                                          {"month", HomePeriod::month},
                                                          {"day", HomePeriod::custom}};
    for (const auto& [name, period] : periods) {
        const std::string base = std::string("homeIncome/") + name;
        addBenchmark(base, [period](benchmark::State& s) { incomeProgram(s, period); });
        addBenchmark(base + "/bareSql", [period](benchmark::State& s) { incomeBare(s, period); });
    }
    addBenchmark("nearFinishing", nearProgram);
    addBenchmark("nearFinishing/bareSql", nearBare);
    addBenchmark("dueTodayCard", dueCardProgram);
    addBenchmark("dueTodayCard/bareSql", dueCardBare);
    addBenchmark("dueList", dueListProgram);
    addBenchmark("dueList/bareSql", dueListBare);
    addBenchmark("dueList/sixFilters", dueListFilters);
    addBenchmark("collectToday", collectTodayProgram);
    addBenchmark("collectToday/bareSql", collectTodayBare);
    addBenchmark("collectSearch", collectSearchProgram);
    addBenchmark("collectSearch/bareSql", collectSearchBare);
    addBenchmark("operationsLog", logProgram);
    addBenchmark("operationsLog/bareSql", logBare);
    addBenchmark("settings", settingsProgram);
    addBenchmark("settings/bareSql", settingsBare);
    addBenchmark("userList", usersProgram);
    addBenchmark("userList/bareSql", usersBare);
    addBenchmark("lookupBackfill", backfillProgram);
    addBenchmark("lookupBackfill/bareSql", backfillBare);
    addBenchmark("lookupKey", lookupKeyProgram);
    addBenchmark("lookupId", lookupIdProgram);
    addBenchmark("expenses/month", [](benchmark::State& s) { expensesProgram(s, false); });
    addBenchmark("expenses/month/bareSql", [](benchmark::State& s) { expensesBare(s, false); });
    addBenchmark("expenses/tenYears", [](benchmark::State& s) { expensesProgram(s, true); });
    addBenchmark("expenses/tenYears/bareSql", [](benchmark::State& s) { expensesBare(s, true); });
    const std::pair<const char*, ProfitSpan> spans[] = {{"month", ProfitSpan::month},
                                                        {"year", ProfitSpan::year},
                                                        {"tenYears", ProfitSpan::tenYears}};
    for (const auto& [name, span] : spans) {
        const std::string base = std::string("profitReport/") + name;
        addBenchmark(base, [span](benchmark::State& s) { profitProgram(s, span); });
        addBenchmark(base + "/bareSql", [span](benchmark::State& s) { profitBare(s, span); });
    }
    addBenchmark("customerList", customerListProgram);
    addBenchmark("customerList/bareSql", customerListBare);
    addBenchmark("customerListResort", customerListResort);
    addBenchmark("customerScores", customerScoresProgram);
    addBenchmark("customerScores/bareSql", customerScoresBare);
    addBenchmark("saleCustomers", saleCustomersProgram);
    addBenchmark("saleCustomers/bareSql", saleCustomersBare);
    addBenchmark("customerFile",
                 [](benchmark::State& s) { customerFileProgram(s, busiestCustomer()); });
    addBenchmark("customerFile/bareSql",
                 [](benchmark::State& s) { customerFileBare(s, busiestCustomer()); });
    // The file's data of a customer with about ten contracts (the screen itself is timed by the
    // walk, under 100 ms in all).
    addBenchmark("customerFile/tenContracts",
                 [](benchmark::State& s) { customerFileProgram(s, tenContractCustomer()); });
    addBenchmark("customerFile/tenContracts/bareSql",
                 [](benchmark::State& s) { customerFileBare(s, tenContractCustomer()); });
}
