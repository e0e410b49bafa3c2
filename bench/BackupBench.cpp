// Times what the automatic backup costs the shop on the generated large shop: a payment posted
// right after a backup's snapshot of the live database began, next to the same payment with no
// backup running (and, for comparison, behind a one-request VACUUM INTO of the whole file), and
// the backup screen's backup next to a bare VACUUM INTO of the file zipped the same way.
//   PELLOMAR_BENCH_DB=bench-shop/morvek.sqlite pellomar_backup_bench [benchmark flags]
// The shop file is copied into a temporary home first, so the writes never change it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "BenchShop.h"
#include "BenchZone.h"
#include "backup/BackupFiles.h"
#include "backup/BackupZip.h"
#include "backup/CreateBackup.h"
#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "engine/PostPayment.h"
#include "platform/Platform.h"
#include "shell/Dates.h"

BenchShop shop;

namespace {

AppDatabase* database = nullptr;
QString snapshotTarget;
// Whether the disk is flushed between two postings (PELLOMAR_BENCH_FLUSH=1).
const bool flushBetween = qEnvironmentVariableIntValue("PELLOMAR_BENCH_FLUSH") == 1;

// Waits for the future while the event loop runs (the database starts on it).
template <class T>
void settle(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    future.waitForFinished();
}

template <class T>
T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

// When the posting began on the worker.
std::chrono::steady_clock::time_point paymentBegun;

QFuture<PaymentAllocation> postPayment(std::int64_t contract) {
    const QDateTime today = shop.today;
    return database->run([contract, today](Db& db) {
        paymentBegun = std::chrono::steady_clock::now();
        return collectPayment(db, 1000, QStringLiteral("bench"), contract, {}, std::nullopt, 0,
                              PaymentMethod::cash, today);
    });
}

enum class Behind { nothing, steppedCopy, vacuumInto };

// The payment's time from its posting to its answer, with the snapshot begun just before it.
// The counter waitMs is the time the posting waited for the worker, on average.
void paymentBehind(benchmark::State& state, Behind behind) {
    Picker pick;
    double waited = 0;
    for (auto _ : state) {
        QFile::remove(snapshotTarget);
        QFuture<void> snapshot;
        if (behind == Behind::steppedCopy) snapshot = database->copyInSteps(snapshotTarget);
        if (behind == Behind::vacuumInto)
            snapshot = database->run([target = snapshotTarget](Db& db) {
                db.execute(QStringLiteral("VACUUM INTO ?"), {SqlValue(target)});
            });
        const auto begun = std::chrono::steady_clock::now();
        QFuture<PaymentAllocation> payment = postPayment(pick.from(shop.openContracts));
        payment.waitForFinished();
        const auto ended = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ended - begun).count());
        waited += std::chrono::duration<double, std::milli>(paymentBegun - begun).count();
        if (behind != Behind::nothing) {
            snapshot.waitForFinished();
            if (!QFile::exists(snapshotTarget)) state.SkipWithError("no snapshot was made");
        }
        // Each posting begins on a quiet disk: the snapshot's pages, written without a sync,
        // would otherwise be written back during the next posting's syncs.
        QFile::remove(snapshotTarget);
        if (flushBetween) ::sync();
    }
    state.counters["waitMs"] = waited / static_cast<double>(state.iterations());
}

void paymentAfterBackupBegan(benchmark::State& state) {
    paymentBehind(state, Behind::steppedCopy);
}
void paymentAfterBackupBeganNone(benchmark::State& state) {
    paymentBehind(state, Behind::nothing);
}
void paymentAfterVacuumBegan(benchmark::State& state) {
    paymentBehind(state, Behind::vacuumInto);
}

// The backup screen's backup: no snapshot hook (none is set in this run), checked and pruned.
void backupScreenBackup(benchmark::State& state) {
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        const BackupFile made = finish(createBackup());
        const auto ended = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ended - begun).count());
        benchmark::DoNotOptimize(made.sizeBytes);
    }
}

// VACUUM INTO on a connection of its own, the copy zipped the same way, both files removed.
[[gnu::noinline]] void vacuumAndZip(const QString& live, const QString& copy, const QString& zip) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(live.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "VACUUM INTO ?", -1, &s, nullptr);
    const QByteArray target = copy.toUtf8();
    sqlite3_bind_text(s, 1, target.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE) std::fprintf(stderr, "%s\n", sqlite3_errmsg(h));
    sqlite3_finalize(s);
    sqlite3_close(h);
    writeBackupZip(zip, copy, {}, {});
}

void backupScreenBackupBare(benchmark::State& state) {
    const QString live = databaseFile();
    const QString copy = QDir::temp().filePath(QStringLiteral("bench-vacuum.sqlite"));
    const QString zip = QDir::temp().filePath(QStringLiteral("bench-vacuum.zip"));
    for (auto _ : state) {
        QFile::remove(copy);
        QFile::remove(zip);
        const auto begun = std::chrono::steady_clock::now();
        vacuumAndZip(live, copy, zip);
        const auto ended = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ended - begun).count());
    }
    QFile::remove(copy);
    QFile::remove(zip);
}

// Prints the usual table, then each row's ratio to its twin.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            if (const auto manual = name.find("/manual_time"); manual != std::string::npos)
                name.erase(manual);
            if (const auto its = name.find("/iterations:"); its != std::string::npos)
                name.erase(its);
            times_[name] = run.GetAdjustedRealTime();
        }
    }
    void printRatios() const {
        std::printf("\n%-34s %12s %12s %8s\n", "row / twin", "row", "twin", "ratio");
        for (const auto& [row, twin] : pairs) {
            const auto a = times_.find(row);
            const auto b = times_.find(twin);
            if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
            std::printf("%-34s %12.2f %12.2f %7.2fx\n", (row + " / " + twin).c_str(), a->second,
                        b->second, a->second / b->second);
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    useShopZone();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    const QString source = qEnvironmentVariableIsSet("PELLOMAR_BENCH_DB")
                               ? qEnvironmentVariable("PELLOMAR_BENCH_DB")
                               : QStringLiteral("bench-shop/morvek.sqlite");
    if (!QFile::exists(source)) {
        std::fprintf(stderr, "no shop at %s\n", qPrintable(source));
        return 1;
    }
    QTemporaryDir home;
    Platform::setKnownFolders(std::make_shared<RootedKnownFolders>(home.path()));
    QDir().mkpath(home.filePath(QStringLiteral("Documents")));
    const QString path = databaseFile();
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    {
        QFile copy(path);
        if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0) return 1;
    }
    snapshotTarget = home.filePath(QStringLiteral("snapshot.sqlite"));
    AppDatabase db(openAppDatabase());
    database = &db;
    const auto opened = db.run([](Db& d) {
        BenchShop found;
        const auto last = d.queryOne(QStringLiteral("SELECT max(paid_at) FROM payments"));
        found.today = dateOnly(dateTimeFromUnixSeconds(std::get<std::int64_t>(last->at(0))));
        for (const ResultRow& r : d.query(QStringLiteral(
                 "SELECT DISTINCT c.id FROM contracts c JOIN installment_rows r ON "
                 "r.contract_id = c.id WHERE c.status = 0 AND r.settled = 0 AND r.amount_paid < "
                 "r.amount_due")))
            found.openContracts.push_back(std::get<std::int64_t>(r.at(0)));
        return found;
    });
    settle(opened);
    shop = opened.result();
    if (shop.openContracts.empty()) {
        std::fprintf(stderr, "the shop has no open contracts\n");
        return 1;
    }

    const auto add = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
    };
    add("paymentAfterBackupBegan", paymentAfterBackupBegan, 30);
    add("paymentAfterBackupBegan/noBackup", paymentAfterBackupBeganNone, 30);
    add("paymentAfterVacuumBegan", paymentAfterVacuumBegan, 10);
    add("backupScreenBackup", backupScreenBackup, 3);
    add("backupScreenBackup/vacuumAndZip", backupScreenBackupBare, 3);

    RatioReporter reporter;
    reporter.pairs = {{"paymentAfterBackupBegan", "paymentAfterBackupBegan/noBackup"},
                      {"paymentAfterVacuumBegan", "paymentAfterBackupBegan/noBackup"},
                      {"backupScreenBackup", "backupScreenBackup/vacuumAndZip"}};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    db.close();
    return 0;
}
