#pragma once

#include <QDateTime>
#include <QFuture>
#include <cstdint>
#include <optional>

#include "lookup/LookupContract.h"

class AppDatabase;
class Db;

// The summary a customer may see of one of the shop's own contracts, built from the database:
// the contract, its customer's name, its months (a month written off as a loss shown with its
// full amount and open, as the customer still owes it), their figures as of today and the
// shop's name and phone from the settings. None for a missing contract, a contract without a
// lookup code, or a missing customer; database failures pass to the caller.
std::optional<LookupContract> buildLocalLookupContract(Db& db, std::int64_t contractId,
                                                       const QDateTime& now);
// The same on the database worker, as of the platform clock's now.
QFuture<std::optional<LookupContract>> buildLocalLookupContract(AppDatabase& database,
                                                                std::int64_t contractId);
