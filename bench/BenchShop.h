#pragma once

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BareSql.h"

class Db;

// The shop copy the benchmarks run on, and what they draw from it.
struct BenchShop {
    Db* db = nullptr;
    sqlite3* h = nullptr;
    BareStatements* bare = nullptr;  // the bare side's kept statements on h
    QDateTime today;                 // the shop's last day, at local midnight
    std::vector<std::int64_t> customers;
    std::vector<std::int64_t> contracts;
    std::vector<std::int64_t> openContracts;  // active, with an open month
    QString snapshotSample;                   // a typical payment snapshot, for the bare side
};
extern BenchShop shop;

// Each benchmark and its bare twin draw the same sequence of rows.
struct Picker {
    std::mt19937_64 rng{7};
    std::int64_t from(const std::vector<std::int64_t>& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
    }
};

// Runs a statement without result through the bare side's kept statements.
inline void bareRun(const char* sql) {
    BareStatement(*shop.bare, sql).run();
}

// Registers a benchmark in microseconds; name + "/bareSql" names the bare twin of name. With
// PELLOMAR_BENCH_ITERATIONS=N each run is exactly N iterations (for counting instructions
// under callgrind: the count of the benchmark's function divided by N).
inline void addBenchmark(const std::string& name, std::function<void(benchmark::State&)> fn) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), std::move(fn));
    b->Unit(benchmark::kMicrosecond);
    bool ok = false;
    const int iterations = qEnvironmentVariableIntValue("PELLOMAR_BENCH_ITERATIONS", &ok);
    if (ok && iterations > 0) b->Iterations(iterations);
}

// The operations that write: createSale, collectPayment, undoPayment; and the reads of one
// contract or customer: loadContractBundle, dueRowsToday, searchCustomers.
void registerOperationBenchmarks();
// The data of each screen: the home's figures of every period, its near-finishing list and
// due-today card, the operations log, the settings, the user lists, the start's code backfill.
void registerScreenBenchmarks();
