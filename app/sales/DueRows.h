#pragma once

#include <QDateTime>
#include <QFuture>
#include <cstdint>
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

// The open months (not settled, paid below due) of active contracts due on or before bound,
// by due date.
std::vector<DueRow> dueRowsUntil(Db& db, const QDateTime& bound);

// The open months of active contracts, not written off, whose promise falls on or before
// bound, by promise date.
std::vector<DueRow> promisedRowsUntil(Db& db, const QDateTime& bound);

QFuture<std::vector<DueRow>> dueRowsUntil(AppDatabase& database, const QDateTime& bound);
QFuture<std::vector<DueRow>> promisedRowsUntil(AppDatabase& database, const QDateTime& bound);
