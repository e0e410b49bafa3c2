#pragma once

#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/RowJson.h"
#include "data/Rows.h"

class AppDatabase;
class Db;

// The writes to a customer's row outside the sale, and the two reads they rest on. Each write is
// one transaction (joining the caller's when there is one).

// Replaces every column of the row with the customer's id by the given values; when a row was
// replaced, every contract of the customer is marked for the next lookup upload. false when no
// row has that id (nothing else is touched then).
bool updateCustomer(Db& db, const Customer& customer);

// Writes only the notes column (none clears it); answers the number of rows changed. The lookup
// sync is left alone.
std::int64_t setCustomerNote(Db& db, std::int64_t customerId, const OptText& note);

// Another customer than exceptCustomerId whose national id equals the trimmed text, or none; none
// at once for an empty text. Several holders answer one of them.
std::optional<Customer> customerByNationalId(Db& db, const QString& nationalId,
                                             std::int64_t exceptCustomerId);

// Every contract of the customer, whatever its state or kind, by id.
std::vector<Contract> contractsOfCustomer(Db& db, std::int64_t customerId);

// The customer's extra photos, newest added first.
std::vector<ExtraPhoto> extraPhotosOf(Db& db, std::int64_t customerId);

// The snapshot kept with a customer's deletion: {"customer": row JSON, "photos": [row JSON]}.
RowJson customerDeleteSnapshotJson(const Customer& customer, const std::vector<ExtraPhoto>& photos);

// Deletes a customer who has no contract, with his extra-photo rows, and logs "delete_customer"
// with the snapshot from which the undo restores him. Answers none when deleted, or the refusal
// to show (nothing written then). The picture files stay where they are.
std::optional<QString> deleteCustomer(Db& db, const QString& userName, std::int64_t customerId);

QFuture<bool> updateCustomer(AppDatabase& database, const Customer& customer);
QFuture<std::int64_t> setCustomerNote(AppDatabase& database, std::int64_t customerId,
                                      const OptText& note);
QFuture<std::optional<Customer>> customerByNationalId(AppDatabase& database,
                                                      const QString& nationalId,
                                                      std::int64_t exceptCustomerId);
QFuture<std::vector<Contract>> contractsOfCustomer(AppDatabase& database, std::int64_t customerId);
QFuture<std::vector<ExtraPhoto>> extraPhotosOf(AppDatabase& database, std::int64_t customerId);
QFuture<std::optional<QString>> deleteCustomer(AppDatabase& database, const QString& userName,
                                               std::int64_t customerId);
