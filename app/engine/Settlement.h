#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Db.h"
#include "data/Rows.h"

class AppDatabase;

// Closes an active contract by early settlement: amount (0 .. what remains) fills the open
// months from the first, every open month is closed at what it then holds, the rest is recorded
// as the discount (write_off) and the contract becomes completed. Logged "settle" with a
// contract snapshot and the settlement payment when one was inserted. None on success, else the
// refusal sentence.
std::optional<QString> settleContractEarly(Db& db, const QString& userName, std::int64_t contractId,
                                           const QDateTime& at, std::int64_t amount);
QFuture<std::optional<QString>> settleContractEarly(AppDatabase& database, const QString& userName,
                                                    std::int64_t contractId, const QDateTime& at,
                                                    std::int64_t amount);

// Closes an active contract by repossession: the open months are closed at what they received,
// what remained is written off, a dated line goes into the notes and the contract becomes
// defaulted. Logged "repossess" with a contract snapshot.
std::optional<QString> repossessContract(Db& db, const QString& userName, std::int64_t contractId,
                                         const OptText& note, const QDateTime& at);
QFuture<std::optional<QString>> repossessContract(AppDatabase& database, const QString& userName,
                                                  std::int64_t contractId, const OptText& note,
                                                  const QDateTime& at);
