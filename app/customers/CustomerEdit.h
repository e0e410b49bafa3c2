#pragma once

#include <QFuture>
#include <QString>
#include <optional>

#include "data/Rows.h"

class AppDatabase;
class Db;

// The edit of a customer's data from the edit form: nine text columns, the others kept.

// What the form holds, as typed.
struct CustomerEditFields {
    QString name, phone1, phone2, nationalId, address, job, notes, guarantorName, guarantorPhone;
};

// The fields of a stored row, none as the empty text.
CustomerEditFields editFieldsOf(const Customer& customer);

// The row as saved: every field trimmed, the optional ones none when empty; phone1 stays an
// empty text (the column takes no null). Every other column is the original's.
Customer editedCustomer(const Customer& original, const CustomerEditFields& fields);

// Checks and saves the edit in one transaction: none when saved, else the refusal to show
// (nothing written then): an empty name, or a national id another customer holds.
std::optional<QString> saveCustomerEdit(Db& db, const Customer& original,
                                        const CustomerEditFields& fields);
QFuture<std::optional<QString>> saveCustomerEdit(AppDatabase& database, const Customer& original,
                                                 const CustomerEditFields& fields);
