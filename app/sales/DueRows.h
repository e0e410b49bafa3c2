#pragma once

#include <QDateTime>
#include <QFuture>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/Rows.h"

class AppDatabase;
class Db;

// One open month with its contract and customer.
struct DueRow {
    Contract contract;
    Customer customer;
    InstallmentRow row;

    // amount due − amount paid of the month, piasters.
    std::int64_t remaining() const { return row.amountDue - row.amountPaid; }
    bool operator==(const DueRow&) const = default;
};

// Rows as the providers and the lists share them: never changed once made.
using SharedDueRows = std::shared_ptr<const std::vector<DueRow>>;

// The open months (not settled, paid below due) of active contracts due on or before bound,
// by due date (months of one date in the order they were written).
std::vector<DueRow> dueRowsUntil(Db& db, const QDateTime& bound);

// The first rows of a list and the length of the whole list.
struct DueRowsPage {
    std::vector<DueRow> rows;
    std::int64_t total = 0;
    bool operator==(const DueRowsPage&) const = default;
};

// The first limit rows of dueRowsUntil(bound), in its order (limit at least 1), and the number
// of rows it holds.
DueRowsPage firstDueRowsUntil(Db& db, const QDateTime& bound, std::int64_t limit);

// The open months of active contracts, not written off, whose promise falls on or before
// bound, by promise date.
std::vector<DueRow> promisedRowsUntil(Db& db, const QDateTime& bound);

QFuture<std::vector<DueRow>> dueRowsUntil(AppDatabase& database, const QDateTime& bound);
QFuture<std::vector<DueRow>> promisedRowsUntil(AppDatabase& database, const QDateTime& bound);
QFuture<DueRowsPage> firstDueRowsUntil(AppDatabase& database, const QDateTime& bound,
                                       std::int64_t limit);

// The statement texts of the due rows, for the benchmarks' bare side. months binds the bound;
// firstMonthIds the bound and the limit, and answers each month's id and the count of all;
// monthsOfIds a JSON array of month ids; parties a JSON array of contract ids; promised the
// bound and the active status.
namespace dueStatements {
const QString& months();
const QString& firstMonthIds();
const QString& monthsOfIds();
const QString& parties();
const QString& promised();
}  // namespace dueStatements
