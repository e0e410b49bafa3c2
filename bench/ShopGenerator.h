#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

// A synthetic shop for the benchmarks: customers, installment and cash contracts over the given
// years, their schedules paid the way real customers pay (most on time, some late, a few
// defaulting), down payments, installment payments (now and then two months at once), late fees,
// expenses and the operations log, written into a new database file with the program's schema,
// with a manager (PIN 1234) and two employees (PINs 2580 and 1470) to sign in with. Dates are
// made in the process's local zone, as the program makes them: run it under useShopZone().
struct ShopSize {
    int customers = 20000;
    int contracts = 40000;
    int logEntries = 100000;
    int years = 10;
    std::uint64_t seed = 20240601;
};

struct ShopCounts {
    std::int64_t customers = 0;
    std::int64_t contracts = 0;
    std::int64_t scheduleRows = 0;
    std::int64_t payments = 0;
    std::int64_t logEntries = 0;
    std::int64_t expenses = 0;
    std::int64_t users = 0;
};

// Replaces any file at path. today is the last day of the shop's history.
ShopCounts generateShop(const QString& path, const QDate& today, const ShopSize& size = {});
