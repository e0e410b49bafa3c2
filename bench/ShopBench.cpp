// Times the program's operations and the data of its screens on the generated large shop,
// each next to the bare SQL statements it runs (same database, same run), and prints the
// ratio of each pair.
//   PELLOMAR_BENCH_DB=bench-shop/morvek.sqlite pellomar_bench [benchmark flags]
// The shop file is copied to a temporary folder first, so the writes never change it.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include <unistd.h>

#include "BenchShop.h"
#include "BenchZone.h"
#include "customers/CustomerSearch.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "data/Migrations.h"
#include "data/Schema.h"
#include "engine/ContractBundle.h"
#include "engine/ContractSnapshot.h"
#include "engine/PostPayment.h"
#include "engine/UndoPayment.h"
#include "lookup/LookupCode.h"
#include "platform/Platform.h"
#include "sales/CreateSale.h"
#include "sales/DueRows.h"
#include "shell/Dates.h"

// Holds the state that the benchmarks share: the database, its raw handle, the bare statements,
// the day that counts as today, and the id lists to pick from. main fills it from a copied shop
// file before anything runs, so a benchmark function must not be called earlier. Each operation
// has two functions, one calling the program's own code and one replaying SQL through
// BareStatement, and both work on the same connection. registerOperationBenchmarks names them as
// pairs, RatioReporter gathers one time per name while they run, and printRatios matches the pairs
// at the end.
BenchShop shop;

namespace {

// Both search benchmarks walk this list in order from the first entry, so the two sides look up
// the same texts in the same sequence. It mixes names with digit strings because the search covers
// name, phone and national id columns.
const QStringList kSearches = {QStringLiteral("أحمد"),     QStringLiteral("0100"),
                               QStringLiteral("محمد علي"), QStringLiteral("2990"),
                               QStringLiteral("سعاد"),     QStringLiteral("منصور")};

// Runs a query and keeps the first column of each row, so the id has to be selected first. It
// needs shop.bare to be set, and a query without rows gives an empty list.
std::vector<std::int64_t> ids(const char* sql) {
    std::vector<std::int64_t> out;
    BareStatement s(*shop.bare, sql);
    while (s.step()) out.push_back(s.integer(0));
    return out;
}

// ---- createSale ----

PlanInput saleInput() {
    // One fixed plan for both sides of the sale pair. It decides how many month rows a sale
    // writes, so changing it for only one side would make the ratio meaningless.
    PlanInput in;
    in.cost = 1500000;
    in.marginType = MarginType::percent;
    in.marginValue = 25;
    in.downPayment = 300000;
    in.months = 12;
    in.interestMode = InterestMode::monthlyPercent;
    in.interestValue = 2;
    in.roundingUnit = 1000;
    return in;
}

void createSaleProgram(benchmark::State& state) {
    Picker pick;
    const PlanInput in = saleInput();
    // The plan is worked out before the loop, where the timer is not yet running, so only the
    // storing of the sale is measured. The bare side does the same.
    const PlanResult plan = computePlan(in);
    for (auto _ : state) {
        // The new contracts stay in the copied file, so its tables grow during the run. The picks
        // are not affected, because the id lists were read once at the start.
        benchmark::DoNotOptimize(createSale(
            *shop.db, QStringLiteral("bench"), pick.from(shop.customers), QStringLiteral("تلاجة"),
            std::nullopt, shop.today.date().day(), in, plan, shop.today));
    }
}

void createSaleBare(benchmark::State& state) {
    Picker pick;
    const PlanInput in = saleInput();
    const PlanResult plan = computePlan(in);
    // Texts are turned into UTF-8 once, outside the timed loop, so the bare side does not pay for
    // the conversion on each sale.
    const QByteArray device = QStringLiteral("تلاجة").toUtf8();
    const QByteArray details =
        QStringLiteral("عقد جديد: تلاجة — إجمالي 25000 ج على 12 شهر").toUtf8();
    const std::int64_t sale = unixSecondsOf(shop.today);
    for (auto _ : state) {
        // IMMEDIATE takes SQLite's write lock at once instead of at the first write. All
        // statements up to the COMMIT then share one transaction, so a sale costs one commit and
        // not one per row.
        bareRun("BEGIN IMMEDIATE");
        {
            BareStatement s(
                *shop.bare,
                "INSERT INTO contracts (customer_id, device_name, device_serial, "
                "supplier_name, sale_date, cost, margin_type, margin_value, margin, "
                "cash_price, down_payment, financed, interest_mode, interest_value, "
                "interest_amount, total_deferred, months, installment_amount, "
                "rounding_unit, due_day, notes, sale_kind, lookup_code, synced_at) "
                "VALUES (?, ?, NULL, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, NULL, 0, NULL, NULL)");
            // Bind numbers count the question marks, not the columns: the two NULL literals after
            // device_name take no number, so bind 3 fills sale_date, the fifth column. Adding a
            // column with a question mark shifts all the binds after it.
            s.bind(1, pick.from(shop.customers)).bind(2, device).bind(3, sale).bind(4, plan.cost);
            s.bind(5, 0).bind(6, in.marginValue).bind(7, plan.margin).bind(8, plan.cashPrice);
            s.bind(9, plan.downPayment).bind(10, plan.financed).bind(11, 1);
            s.bind(12, in.interestValue).bind(13, plan.interestAmount);
            s.bind(14, plan.totalDeferred).bind(15, plan.months).bind(16, plan.firstInstallment);
            s.bind(17, in.roundingUnit).bind(18, shop.today.date().day());
            s.run();
        }
        // Has to be read straight after the contract's insert, since the inserts of months,
        // payment and log entry below each replace the connection's last row id.
        const std::int64_t id = sqlite3_last_insert_rowid(shop.h);
        // The callback answers that no code is taken, so generating the code runs no SQL of its
        // own. The lookup for an existing code is the separate SELECT that follows, and its result
        // does not change what is written.
        const QString code = generateLookupCode([](const QString&) { return false; });
        {
            BareStatement s(*shop.bare, "SELECT 1 FROM contracts WHERE lookup_code = ? LIMIT 1");
            s.bind(1, code);
            benchmark::DoNotOptimize(s.step());
        }
        {
            BareStatement s(*shop.bare, "UPDATE contracts SET lookup_code = ? WHERE id = ?");
            s.bind(1, code).bind(2, id).run();
        }
        // One insert per month, with numbers starting at 1 while k starts at 0. The original
        // amount begins equal to the amount due.
        for (std::size_t k = 0; k < plan.schedule.size(); ++k) {
            BareStatement s(*shop.bare,
                            "INSERT INTO installment_rows (contract_id, number, due_date, "
                            "amount_due, original_amount) VALUES (?, ?, ?, ?, ?)");
            s.bind(1, id).bind(2, static_cast<std::int64_t>(k) + 1);
            // Due dates are spaced by a fixed number of seconds, not by calendar months: the first
            // month (k = 0) falls 2629746 seconds, about 30.4 days, after the sale, and the
            // twelfth falls 12 times that.
            s.bind(3, sale + static_cast<std::int64_t>(k + 1) * 2629746);
            s.bind(4, plan.schedule[k]).bind(5, plan.schedule[k]).run();
        }
        {
            BareStatement s(*shop.bare,
                            "INSERT INTO payments (contract_id, amount, paid_at, kind, method) "
                            "VALUES (?, ?, ?, 0, 0)");
            s.bind(1, id).bind(2, plan.downPayment).bind(3, sale).run();
        }
        {
            BareStatement s(*shop.bare,
                            "INSERT INTO audit_log (action, details, user_name, contract_id, "
                            "payment_id, snapshot, undo_of) VALUES ('contract', ?, 'bench', ?, "
                            "NULL, NULL, NULL)");
            s.bind(1, details).bind(2, id).run();
        }
        bareRun("COMMIT");
    }
}

// ---- collectPayment ----

void collectProgram(benchmark::State& state) {
    Picker pick;
    for (auto _ : state) {
        // The picks come from the list of contracts that had an open month at the start. The list
        // is not read again, so the same contract can receive several postings in one run.
        benchmark::DoNotOptimize(collectPayment(*shop.db, 1000, QStringLiteral("bench"),
                                                pick.from(shop.openContracts), {}, std::nullopt, 0,
                                                PaymentMethod::cash, shop.today));
    }
}

// The statements of a posting: the schedule read, the contract read for the snapshot, the
// payment and its log entry, and the month the payment goes to written back (the first open
// one; a posting writes only the months it changes). Kept out of line, so that callgrind counts
// one call per posting.
[[gnu::noinline]] void collectBareStatements(std::int64_t contractId, const QByteArray& snapshot) {
    // Zero stands for "no open month found yet". If it is still zero after the read, the UPDATE at
    // the end looks for id 0 and normally matches no row.
    std::int64_t firstOpen = 0;
    {
        BareStatement s(*shop.bare,
                        "SELECT * FROM installment_rows WHERE contract_id = ? ORDER BY number ASC");
        s.bind(1, contractId);
        // The columns are looked up by name once before the loop, as SELECT * gives them in table
        // order. Only the id is read by position, so it must stay the table's first column.
        const int settled = s.column("settled");
        const int paid = s.column("amount_paid");
        const int due = s.column("amount_due");
        while (s.step()) {
            benchmark::DoNotOptimize(s.touchRow());
            // Takes the lowest open number, because the rows arrive ordered by number. With 5000
            // due, a month with 5000 paid is passed over even if it is not marked settled, while
            // one with 3000 paid is taken.
            if (!firstOpen && s.integer(settled) == 0 && s.integer(paid) < s.integer(due))
                firstOpen = s.integer(0);
        }
    }
    {
        BareStatement s(*shop.bare, "SELECT * FROM contracts WHERE id = ?");
        s.bind(1, contractId);
        benchmark::DoNotOptimize(s.touchAll());
    }
    std::int64_t paymentId = 0;
    {
        BareStatement s(*shop.bare,
                        "INSERT INTO payments (contract_id, amount, paid_at, kind, method, note, "
                        "installment_number) VALUES (?, 1000, ?, 1, 0, NULL, 1)");
        s.bind(1, contractId).bind(2, unixSecondsOf(shop.today)).run();
        // Read before the log entry is inserted, which would replace the last row id. The entry
        // needs it to point at its payment.
        paymentId = sqlite3_last_insert_rowid(shop.h);
    }
    {
        BareStatement s(*shop.bare,
                        "INSERT INTO audit_log (action, details, user_name, contract_id, "
                        "payment_id, snapshot, undo_of) VALUES ('payment', 'استلم 10 ج — قسط 1', "
                        "'bench', ?, ?, ?, NULL)");
        s.bind(1, contractId).bind(2, paymentId).bind(3, snapshot).run();
    }
    {
        // Each column is set to its own value, so SQLite does the work of a row update while the
        // month's data stays the same. The payment row above is really added, though.
        BareStatement s(*shop.bare,
                        "UPDATE installment_rows SET due_date = due_date, amount_due = amount_due, "
                        "original_amount = original_amount, amount_paid = amount_paid, settled = "
                        "settled, paid_at = paid_at, late_fee_paid = late_fee_paid, note = note, "
                        "note_done = note_done, missed = missed, written_off = written_off, "
                        "promised_at = promised_at WHERE id = ?");
        s.bind(1, firstOpen).run();
    }
}

void collectBare(benchmark::State& state) {
    Picker pick;
    // One sample snapshot, built in main from the first open contract, is stored with every bare
    // posting. The cost of building a snapshot is therefore not part of the bare time.
    const QByteArray snapshot = shop.snapshotSample.toUtf8();
    for (auto _ : state) {
        bareRun("BEGIN IMMEDIATE");
        collectBareStatements(pick.from(shop.openContracts), snapshot);
        bareRun("COMMIT");
    }
}

// ---- undoPayment ----

std::int64_t lastPaymentId() {
    // Gives the payment that was just posted, provided nothing else posts in between, since the
    // newest row has the highest id. Kind 1 leaves out down payments, which are stored as kind 0.
    // An aggregate without GROUP BY yields exactly one row, so a single step is enough.
    BareStatement s(*shop.bare, "SELECT max(id) FROM payments WHERE kind = 1");
    s.step();
    return s.integer(0);
}

void undoProgram(benchmark::State& state) {
    Picker pick;
    for (auto _ : state) {
        // An undo uses up its payment, so each round needs a fresh one. Posting it and finding its
        // id happen with the timer stopped, which leaves only the undo in the measured time.
        state.PauseTiming();
        collectPayment(*shop.db, 1000, QStringLiteral("bench"), pick.from(shop.openContracts), {},
                       std::nullopt, 0, PaymentMethod::cash, shop.today);
        const std::int64_t paymentId = lastPaymentId();
        state.ResumeTiming();
        const auto refusal = undoPayment(*shop.db, paymentId, QStringLiteral("bench"));
        // A returned text means the undo was refused. The run is then marked as failed, and
        // RatioReporter leaves failed runs out of the ratios.
        if (refusal) state.SkipWithError(qPrintable(*refusal));
    }
}

void undoBare(benchmark::State& state) {
    Picker pick;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t contractId = pick.from(shop.openContracts);
        // The bare side also posts through the program, so both sides undo the same kind of
        // payment with its log entry. Only the statements after ResumeTiming are timed.
        collectPayment(*shop.db, 1000, QStringLiteral("bench"), contractId, {}, std::nullopt, 0,
                       PaymentMethod::cash, shop.today);
        const std::int64_t paymentId = lastPaymentId();
        state.ResumeTiming();
        bareRun("BEGIN IMMEDIATE");
        // Runs one statement to its end, binding the values to the question marks from left to
        // right, starting at 1. The list must therefore follow the order of the marks in the SQL.
        const auto one = [](const char* sql, std::initializer_list<std::int64_t> values) {
            BareStatement s(*shop.bare, sql);
            int i = 1;
            for (auto v : values) s.bind(i++, v);
            benchmark::DoNotOptimize(s.touchAll());
        };
        one("SELECT * FROM payments WHERE id = ?", {paymentId});
        // Looks for a later payment of kind 1 on the same contract, then the next call repeats the
        // text for kind 2. The results are not acted on here; the statements run only for their
        // cost.
        one("SELECT 1 FROM payments WHERE contract_id = ? AND kind = ? AND id > ? LIMIT 1",
            {contractId, 1, paymentId});
        one("SELECT 1 FROM payments WHERE contract_id = ? AND kind = ? AND id > ? LIMIT 1",
            {contractId, 2, paymentId});
        // The newest log entry of the payment marks where later history begins. If there is none
        // it stays 0, and the next query then considers all entries of the contract.
        std::int64_t entryId = 0;
        {
            BareStatement s(
                *shop.bare,
                "SELECT * FROM audit_log WHERE payment_id = ? ORDER BY id DESC LIMIT 1");
            s.bind(1, paymentId);
            if (s.step()) entryId = s.integer(0);
        }
        // Finds later entries of the contract that still stand. With entryId 40, an entry 41
        // undone by 42 drops out through NOT EXISTS, and 42 drops out because it undid 41, which
        // is not below 40. An entry 43 that undid 30 stays, and its effective action is that of
        // entry 30.
        one("SELECT a.action AS action, COALESCE(t.action, a.action) AS effective FROM audit_log "
            "a LEFT JOIN audit_log t ON t.id = a.undo_of WHERE a.contract_id = ? AND a.id > ? AND "
            "NOT EXISTS (SELECT 1 FROM audit_log u WHERE u.undo_of = a.id) AND (a.undo_of IS NULL "
            "OR a.undo_of < ?) ORDER BY a.id DESC",
            {contractId, entryId, entryId});
        one("UPDATE contracts SET status = status, closed_at = closed_at, closure_kind = "
            "closure_kind, write_off = write_off, months = months, due_day = due_day, sale_date = "
            "sale_date, installment_amount = installment_amount WHERE id = ?",
            {contractId});
        // The ids are gathered first, so the read of the months is finished before the updates
        // write to the same table.
        std::vector<std::int64_t> rowIds;
        {
            BareStatement s(*shop.bare,
                            "SELECT * FROM installment_rows WHERE contract_id = ? ORDER "
                            "BY number ASC");
            s.bind(1, contractId);
            while (s.step()) {
                benchmark::DoNotOptimize(s.touchRow());
                rowIds.push_back(s.integer(0));
            }
        }
        // Writes back all months of the contract, not just one as a posting does, so the cost of
        // this part grows with the length of the plan.
        for (auto rowId : rowIds)
            one("UPDATE installment_rows SET due_date = due_date, amount_due = amount_due, "
                "original_amount = original_amount, amount_paid = amount_paid, settled = settled, "
                "paid_at = paid_at, late_fee_paid = late_fee_paid, note = note, note_done = "
                "note_done, missed = missed, written_off = written_off, written_off_at = "
                "written_off_at, promised_at = promised_at WHERE id = ?",
                {rowId});
        one("DELETE FROM payments WHERE id = ?", {paymentId});
        one("UPDATE contracts SET synced_at = NULL WHERE id = ?", {contractId});
        one("DELETE FROM sync_marks WHERE contract_id = ?", {contractId});
        one("INSERT INTO audit_log (action, details, user_name, contract_id, payment_id, "
            "snapshot, undo_of) VALUES ('undo_payment', 'تراجع', 'bench', ?, NULL, NULL, NULL)",
            {contractId});
        // The bare side only runs the statements; the months keep the posting.
        bareRun("COMMIT");
    }
}

// ---- contract bundle ----

void bundleProgram(benchmark::State& state) {
    // Picks from all contracts, closed ones included, unlike the payment benchmarks, which need an
    // open month.
    Picker pick;
    const LateFeeSettings rule{LateFeeMode::perDay, 500, 3, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            loadContractBundle(*shop.db, pick.from(shop.contracts), rule, shop.today));
}

void bundleBare(benchmark::State& state) {
    Picker pick;
    for (auto _ : state) {
        const std::int64_t id = pick.from(shop.contracts);
        std::int64_t customerId = 0;
        {
            BareStatement s(*shop.bare, "SELECT * FROM contracts WHERE id = ?");
            s.bind(1, id);
            if (s.step()) {
                benchmark::DoNotOptimize(s.touchRow());
                // Read by position: customer_id must stay the second column of contracts. If the
                // contract were not found, the id would stay 0 and the customer query would
                // normally find nothing.
                customerId = s.integer(1);
            }
        }
        {
            BareStatement s(*shop.bare, "SELECT * FROM customers WHERE id = ?");
            s.bind(1, customerId);
            benchmark::DoNotOptimize(s.touchAll());
        }
        {
            BareStatement s(
                *shop.bare,
                "SELECT * FROM installment_rows WHERE contract_id = ? ORDER BY number ASC");
            s.bind(1, id);
            benchmark::DoNotOptimize(s.touchAll());
        }
        {
            BareStatement s(*shop.bare,
                            "SELECT * FROM payments WHERE contract_id = ? ORDER BY paid_at DESC");
            s.bind(1, id);
            benchmark::DoNotOptimize(s.touchAll());
        }
    }
}

// ---- due rows of today ----

void dueProgram(benchmark::State& state) {
    // Keeps the row count of the last round and shows it as a counter beside the time, so a reader
    // can see how much data the time stands for.
    std::size_t n = 0;
    for (auto _ : state) {
        const auto rows = dueRowsUntil(*shop.db, shop.today);
        n = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(n);
}

void dueBare(benchmark::State& state) {
    // The two statements of the due rows: the open months with their contract's status, then
    // the contracts and customers of those months, once each.
    const QByteArray monthsSql = dueStatements::months().toUtf8();
    const QByteArray partiesSql = dueStatements::parties().toUtf8();
    // Finds the position of contract_id in the table's description, since the bare statement reads
    // by index. This relies on the months query giving its columns in the description's order, and
    // on the column being there, as the loop has no other end.
    int contractColumn = 0;
    while (schema::installmentRows().columns[contractColumn].name != QLatin1String("contract_id"))
        ++contractColumn;
    for (auto _ : state) {
        QByteArray ids = "[";
        {
            BareStatement s(*shop.bare, monthsSql.constData());
            // The status goes through the program's own value conversion instead of a written
            // number, so the two sides cannot drift apart if the stored form changes.
            s.bind(1, unixSecondsOf(shop.today))
                .bind(2, std::get<std::int64_t>(toSqlValue(ContractStatusKind::active)));
            while (s.step()) {
                benchmark::DoNotOptimize(s.touchRow());
                // A size above 1 means something already follows the opening bracket. Months of
                // contracts 7, 7 and 9 give [7,7,9]: repeats are kept, and without any months the
                // text is [].
                if (ids.size() > 1) ids += ',';
                ids += QByteArray::number(static_cast<qlonglong>(s.integer(contractColumn)));
            }
        }
        ids += ']';
        BareStatement s(*shop.bare, partiesSql.constData());
        s.bind(1, ids);
        benchmark::DoNotOptimize(s.touchAll());
    }
}

// ---- customer search ----

void searchProgram(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(searchCustomers(*shop.db, kSearches[i++ % kSearches.size()]));
}

void searchBare(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        // The numbered mark ?1 appears four times but is bound once, so one pattern serves all
        // four columns. The doubled backslash is a single one in the SQL, where it is the escape
        // character of LIKE.
        BareStatement s(*shop.bare,
                        "SELECT * FROM customers WHERE archived = 0 AND (name LIKE ?1 ESCAPE '\\' "
                        "OR phone1 LIKE ?1 ESCAPE '\\' OR phone2 LIKE ?1 ESCAPE '\\' OR "
                        "national_id LIKE ?1 ESCAPE '\\') ORDER BY name ASC LIMIT 50");
        // The percent signs on both ends match the text anywhere in a column. Such a pattern has
        // no fixed beginning, so an ordinary index cannot narrow the search. After the sixth round
        // the list starts again, as 6 % 6 is 0.
        s.bind(1, QLatin1Char('%') + escapeLikeText(kSearches[i++ % kSearches.size()]) +
                      QLatin1Char('%'));
        benchmark::DoNotOptimize(s.touchAll());
    }
}

// Prints the usual table, then the ratio of each operation to its bare SQL.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    // Called by the library as results come in, so the times build up over several calls. The base
    // class is called first to keep the normal table.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One time per benchmark: the run itself, or with repetitions their median, which a
        // stray slow repetition moves less than the mean.
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // The time is per iteration in the run's own unit, so both sides of a pair must be
            // registered with the same unit, and with microseconds for the headings to hold. If a
            // name is reported more than once, the last time stays.
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void printRatios() const {
        std::printf("\n%-22s %14s %14s %8s\n", "operation", "program µs", "bare SQL µs", "ratio");
        for (const auto& [name, time] : times_) {
            if (name.ends_with("/bareSql")) continue;
            // A name is paired with the same name plus /bareSql. Entries without a partner are
            // left out, as are those whose bare time is not above zero, which would spoil the
            // division. A program time of 300 against a bare time of 120 prints 2.50x.
            const auto bare = times_.find(name + "/bareSql");
            if (bare == times_.end() || bare->second <= 0) continue;
            std::printf("%-22s %14.1f %14.1f %7.2fx\n", name.c_str(), time, bare->second,
                        time / bare->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

// Google Benchmark's flags, with the defaults of this bench put before the given ones (a flag
// given later wins): each pair's sides run in random order, repetition after repetition, so a
// busy moment of the machine falls on both alike; only the aggregates are printed.
std::vector<char*> withDefaultFlags(int argc, char** argv) {
    // Static, because the returned list holds pointers to these texts and they must outlive this
    // function. They are arrays and not literals because the library takes non-const char
    // pointers.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> out = {argv[0], repetitions, interleaving, aggregates};
    out.insert(out.end(), argv + 1, argv + argc);
    // Keeps the convention that the argument list ends with a null pointer. It is not an argument,
    // so main subtracts one from the size: without given flags the list has 5 entries and the
    // count is 4.
    out.push_back(nullptr);
    return out;
}

}  // namespace

// Ties each function to the name that ends up in the tables. The bare name must be exactly the
// program's name plus /bareSql, or printRatios silently leaves the pair out.
void registerOperationBenchmarks() {
    addBenchmark("createSale", createSaleProgram);
    addBenchmark("createSale/bareSql", createSaleBare);
    addBenchmark("collectPayment", collectProgram);
    addBenchmark("collectPayment/bareSql", collectBare);
    addBenchmark("undoPayment", undoProgram);
    addBenchmark("undoPayment/bareSql", undoBare);
    addBenchmark("loadContractBundle", bundleProgram);
    addBenchmark("loadContractBundle/bareSql", bundleBare);
    addBenchmark("dueRowsToday", dueProgram);
    addBenchmark("dueRowsToday/bareSql", dueBare);
    addBenchmark("searchCustomers", searchProgram);
    addBenchmark("searchCustomers/bareSql", searchBare);
}

int main(int argc, char** argv) {
    useShopZone();
    QCoreApplication app(argc, argv);
    std::vector<char*> flags = withDefaultFlags(argc, argv);
    int flagCount = static_cast<int>(flags.size()) - 1;
    benchmark::Initialize(&flagCount, flags.data());
    // Initialize has already removed the flags it knows and lowered the count, so whatever remains
    // besides the program name is a mistyped or unsupported argument.
    if (benchmark::ReportUnrecognizedArguments(flagCount, flags.data())) return 2;
    // The default path is relative, so it depends on the folder the bench is started from.
    const QString source = qEnvironmentVariableIsSet("PELLOMAR_BENCH_DB")
                               ? qEnvironmentVariable("PELLOMAR_BENCH_DB")
                               : QStringLiteral("bench-shop/morvek.sqlite");
    if (!QFile::exists(source)) {
        std::fprintf(stderr,
                     "no shop at %s: run pellomar_generate_shop first, or set PELLOMAR_BENCH_DB\n",
                     qPrintable(source));
        return 1;
    }
    // Removes the folder and the copy when main returns, on the early error exits too. It is
    // declared before the database, so it is also destroyed after it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("morvek.sqlite"));
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    {
        // Let the copy reach the disk before anything is timed: otherwise the first
        // benchmarks read the file while the system is still writing it back.
        QFile copy(path);
        // ReadWrite opens the file without emptying it, which WriteOnly alone would do.
        if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0) {
            std::fprintf(stderr, "cannot flush %s\n", qPrintable(path));
            return 1;
        }
    }
    Db db = Db::open(path);
    // Has to come before the first bare statement, so that those are written against the tables as
    // the current program expects them. It changes only the copy.
    runOpeningSequence(db, buildMigrationPlan());
    shop.db = &db;
    shop.h = db.connection().handle();
    // Uses the program's own connection rather than a second one. That way the two sides share one
    // page cache and cannot lock each other out.
    auto bare = std::make_unique<BareStatements>(shop.h);
    shop.bare = bare.get();
    {
        // The shop's own today: the day of its last payment, where its history ends.
        BareStatement s(*shop.bare, "SELECT max(paid_at) FROM payments");
        s.step();
        shop.today = dateOnly(dateTimeFromUnixSeconds(s.integer(0)));
    }
    shop.customers = ids("SELECT id FROM customers WHERE archived = 0");
    shop.contracts = ids("SELECT id FROM contracts");
    // The join gives one row per open month, and DISTINCT reduces that to one per contract;
    // otherwise a contract with five open months would be picked five times as often. The month
    // test is the same as the one in collectBareStatements.
    shop.openContracts =
        ids("SELECT DISTINCT c.id FROM contracts c JOIN installment_rows r ON r.contract_id = c.id "
            "WHERE c.status = 0 AND r.settled = 0 AND r.amount_paid < r.amount_due");
    // The snapshot below takes the first open contract, so the list must not be empty. The list of
    // all contracts needs no test of its own, because it contains every open one.
    if (shop.openContracts.empty() || shop.customers.empty()) {
        std::fprintf(stderr, "the shop has no open contracts\n");
        return 1;
    }
    shop.snapshotSample = buildContractSnapshot(db, shop.openContracts.front());

    registerOperationBenchmarks();
    registerScreenBenchmarks();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // The bare side's statements go before their connection.
    shop.bare = nullptr;
    bare.reset();
    db.close();
    return 0;
}
