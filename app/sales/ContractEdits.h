#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Rows.h"
#include "engine/Plan.h"

class AppDatabase;
class Db;

// The three edits of a stored contract. Each is one transaction (joining the caller's), logs one
// entry with the snapshot the undo restores from, and marks the contract for the next lookup
// upload.

// A new sale date, with the open months moved along when moveOpenMonths is set (their day
// becomes the new date's day, their distance from the sale date kept). false, with nothing
// written, when the contract is missing or the date is the same day.
bool changeSaleDate(Db& db, const QString& userName, std::int64_t contractId,
                    const QDateTime& newSaleDate, bool moveOpenMonths);

// Item name, serial, notes and supplier (none writes NULL). Nothing happens for a missing
// contract.
void editContractItem(Db& db, const QString& userName, std::int64_t contractId,
                      const QString& itemName, const OptText& serial, const OptText& notes,
                      const OptText& supplier);

// The new money terms of editContractTerms.
struct ContractTermsEdit {
    QString itemName;
    OptText serial;
    std::int64_t extraDownPayment = 0;  // piasters paid on top of the sale-day down payment
    OptDateTime firstDue;
    PlanInput planInput;
    std::optional<std::vector<std::int64_t>> customAmounts;
    PlanResult planResult;  // of planInput
    QDateTime saleDate;
    OptText supplier;
};

// New terms with the schedule rebuilt around the months already paid; now is the moment of the
// edit (a top-up of the down payment is dated its day). Answers none when done, or the refusal
// to show, with nothing written.
std::optional<QString> editContractTerms(Db& db, const QString& userName, std::int64_t contractId,
                                         const ContractTermsEdit& edit, const QDateTime& now);

QFuture<bool> changeSaleDate(AppDatabase& database, const QString& userName,
                             std::int64_t contractId, const QDateTime& newSaleDate,
                             bool moveOpenMonths);
QFuture<void> editContractItem(AppDatabase& database, const QString& userName,
                               std::int64_t contractId, const QString& itemName,
                               const OptText& serial, const OptText& notes,
                               const OptText& supplier);
QFuture<std::optional<QString>> editContractTerms(AppDatabase& database, const QString& userName,
                                                  std::int64_t contractId,
                                                  const ContractTermsEdit& edit,
                                                  const QDateTime& now);
