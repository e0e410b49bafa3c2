#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <vector>

#include "data/Rows.h"

class AppDatabase;
class Db;

// The customer queries of the pickers and the customer list.

// text with "\", "%" and "_" each preceded by "\", for a LIKE pattern with ESCAPE '\', so
// that every typed character matches itself.
QString escapeLikeText(const QString& text);

// The customers not archived whose name, first or second phone or national id contains the
// trimmed text, by name, at most 50; with nothing but white space typed, listActiveCustomers.
std::vector<Customer> searchCustomers(Db& db, const QString& text);

// Room to reserve for a list of the customers: the table's highest id (about their count),
// at most 100,000; 0 for none.
std::size_t customerCountBound(Db& db);
// Every customer not archived, in the order stored, each handed to take as it is read; the
// statement it runs names every column of the table (no value bound).
void readActiveCustomers(Db& db, const std::function<void(Customer&&)>& take);

const QString& activeCustomersSql();

// Every customer not archived, by name (in the order the database sorts text, equal names by
// id), without a limit.
std::vector<Customer> listActiveCustomers(Db& db);
// The statement of a search that has text; its one value is the LIKE pattern.
const QString& customerSearchSql();

QFuture<std::vector<Customer>> searchCustomers(AppDatabase& database, const QString& text);
QFuture<std::vector<Customer>> listActiveCustomers(AppDatabase& database);
