#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>

#include "data/Enums.h"
#include "data/Rows.h"
#include "engine/Plan.h"
#include "engine/ScheduleRow.h"

class AppDatabase;
class Db;

// What a sale may set besides its terms; the defaults are those of an installment sale.
struct SaleOptions {
    SaleKind saleKind = SaleKind::installment;
    PaymentMethod method = PaymentMethod::cash;  // of the down payment
    OptDateTime firstDue = std::nullopt;         // the first month's date, when chosen by hand
};

// The schedule of a new sale, one month per amount of the plan's schedule: month k on
// addMonths(saleDate, k, dueDay), or with firstDue, month 1 on that day and month k on
// addMonths(firstDue, k - 1, dueDay). Nothing paid, no note, no promise.
Schedule buildSaleSchedule(std::int64_t dueDay, const OptDateTime& firstDue, const PlanResult& plan,
                           const QDateTime& saleDate);

// Records a sale in one transaction (joining the caller's): the contract row, its lookup code,
// the schedule, the down payment when above 0, the status completed when the schedule is empty,
// and the "contract" log entry. Answers the new contract id. A plan with errors or a due day
// outside 1..31 is refused before anything is written; any failure leaves nothing behind.
std::int64_t createSale(Db& db, const QString& userName, std::int64_t customerId,
                        const QString& deviceName, const OptText& deviceSerial, std::int64_t dueDay,
                        const PlanInput& planInput, const PlanResult& planResult,
                        const QDateTime& saleDate, const SaleOptions& options = {});

// The log text of a new sale.
QString saleAuditDetails(SaleKind kind, const QString& deviceName, const PlanResult& plan);

QFuture<std::int64_t> createSale(AppDatabase& database, const QString& userName,
                                 std::int64_t customerId, const QString& deviceName,
                                 const OptText& deviceSerial, std::int64_t dueDay,
                                 const PlanInput& planInput, const PlanResult& planResult,
                                 const QDateTime& saleDate, const SaleOptions& options = {});
