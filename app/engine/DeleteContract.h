#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Db.h"

class AppDatabase;

// Deletes a contract with its schedule, payments and sync mark inside the caller's transaction,
// queues its lookup code for removal from the lookup server (installment sales with a code) and
// logs "delete_contract" with the snapshot the undo restores from (its figures as of the day of
// now). None on success, else the refusal sentence (nothing written).
std::optional<QString> deleteContractBody(Db& db, const QString& userName, std::int64_t contractId,
                                          const QDateTime& now);

// deleteContractBody in one transaction of its own (nested when the caller has one).
std::optional<QString> deleteContract(Db& db, const QString& userName, std::int64_t contractId,
                                      const QDateTime& now);
QFuture<std::optional<QString>> deleteContract(AppDatabase& database, const QString& userName,
                                               std::int64_t contractId, const QDateTime& now);
