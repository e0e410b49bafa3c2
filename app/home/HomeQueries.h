#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/Rows.h"
#include "documents/Expenses.h"
#include "shell/AppEnums.h"

class AppDatabase;
class Db;

// "النهاردة", "آخر أسبوع", "الشهر ده", "يوم معيّن".
QString homePeriodLabel(HomePeriod period);

// The period choice: the day last chosen in the calendar (kept when another period is chosen)
// and the period.
struct HomePeriodSelection {
    QDateTime day;
    HomePeriod period = HomePeriod::today;
    bool operator==(const HomePeriodSelection&) const = default;
};

// The figures of the income card, money in piasters.
struct HomeIncomeFigures {
    std::int64_t activeContracts = 0;
    std::int64_t downPayments = 0;
    std::int64_t lateFees = 0;
    std::int64_t collected = 0;
    std::int64_t dueAmount = 0;
    std::int64_t dueCount = 0;
    std::int64_t overdueAmount = 0;
    std::int64_t overdueCount = 0;
    bool operator==(const HomeIncomeFigures&) const = default;
};

// A contract about to be paid off: one or two open months, none of them overdue.
struct NearFinishingEntry {
    Contract contract;
    Customer customer;
    std::int64_t openCount = 0;
    std::int64_t remaining = 0;
};

struct HomeDueFigures {
    std::int64_t dueAmount = 0;
    std::int64_t dueCount = 0;
    std::int64_t overdueAmount = 0;
    std::int64_t overdueCount = 0;
};

// The first and last calendar day of the period (both local midnights, both inclusive). The
// week is today and the six calendar days before it, whatever a clock change does to their
// lengths. Its end bound is endOfDay of the last day (documents/Expenses.h).
std::pair<QDateTime, QDateTime> homePeriodRange(const HomePeriodSelection& selection,
                                                const QDateTime& today);

// Open months (not settled, paid below due) of active contracts due up to to: those due from
// from on are due, the earlier ones overdue.
HomeDueFigures homeDueFigures(Db& db, const QDateTime& from, const QDateTime& to);
// Payments with from <= paid_at <= to, newest paid_at first.
std::vector<Payment> paymentsInPeriod(Db& db, const QDateTime& from, const QDateTime& to);
std::vector<Contract> listActiveContracts(Db& db);
// The number of contracts listActiveContracts answers, counted in SQL.
std::int64_t countActiveContracts(Db& db);
HomeIncomeFigures homeIncomeFigures(Db& db, const HomePeriodSelection& selection,
                                    const QDateTime& today);
// Active contracts with one or two open months (paid below due, settled or not) and none of
// them due before today, by contract id; a contract without its customer is left out.
std::vector<NearFinishingEntry> nearFinishing(Db& db, const QDateTime& today);

// The statement texts of the queries above, for the benchmarks' bare side. dueFigures binds
// (from, to, active status), paymentSums (from, end of the last day, down-payment kind,
// late-fee kind), activeContractCount (active status), nearFinishing (today, active status).
namespace homeStatements {
const QString& dueFigures();
const QString& paymentSums();
const QString& activeContractCount();
const QString& nearFinishing();
}  // namespace homeStatements

QFuture<HomeIncomeFigures> homeIncomeFigures(AppDatabase& database,
                                             const HomePeriodSelection& selection,
                                             const QDateTime& today);
QFuture<std::vector<NearFinishingEntry>> nearFinishing(AppDatabase& database,
                                                       const QDateTime& today);
