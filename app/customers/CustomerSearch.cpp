#include "customers/CustomerSearch.h"

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "data/TextOrder.h"

#include <algorithm>

namespace {

// The customers of a statement, each read as it is stepped (no list of rows kept first: the
// whole shop is thousands of rows).
std::vector<Customer> readCustomers(Db& db, const QString& sql, const Db::Binds& binds = {}) {
    std::vector<Customer> out;
    db.queryEach(sql, binds, [&](const ResultRow& row) { out.push_back(readCustomerRow(row)); });
    return out;
}

}  // namespace

QString escapeLikeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

std::vector<Customer> searchCustomers(Db& db, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return listActiveCustomers(db);
    const QString pattern = QLatin1Char('%') + escapeLikeText(t) + QLatin1Char('%');
    return readCustomers(db, customerSearchSql(), {pattern});
}

const QString& customerSearchSql() {
    static const QString sql = QStringLiteral(
        "SELECT * FROM customers WHERE archived = 0 AND ("
        "name LIKE ?1 ESCAPE '\\' OR phone1 LIKE ?1 ESCAPE '\\' OR "
        "phone2 LIKE ?1 ESCAPE '\\' OR national_id LIKE ?1 ESCAPE '\\') "
        "ORDER BY name ASC LIMIT 50");
    return sql;
}

std::size_t customerCountBound(Db& db) {
    return rowCountBound(db, schema::customers(), 100'000);
}

const QString& activeCustomersSql() {
    static const QString sql = QStringLiteral("SELECT ") + columnListOf(schema::customers()) +
                               QStringLiteral(" FROM customers WHERE archived = 0");
    return sql;
}

void readActiveCustomers(Db& db, const std::function<void(Customer&&)>& take) {
    // Each column read by its type as the statement steps: the whole shop's customers are tens
    // of thousands of rows, each with a dozen texts.
    db.stepEach(activeCustomersSql(), {},
                [&](const SqliteStatement& row) { take(steppedCustomer(row, 0)); });
}

std::vector<Customer> listActiveCustomers(Db& db) {
    // Sorted here rather than by the statement: the database would sort whole rows in a
    // temporary tree, several times the cost of the scan itself on a large shop.
    std::vector<Customer> out;
    out.reserve(customerCountBound(db));
    readActiveCustomers(db, [&out](Customer&& c) { out.push_back(std::move(c)); });
    sortByStoredName(
        out, [](const Customer& c) -> const QString& { return c.name; },
        [](const Customer& c) { return c.id; });
    return out;
}

QFuture<std::vector<Customer>> searchCustomers(AppDatabase& database, const QString& text) {
    return database.run([text](Db& db) { return searchCustomers(db, text); });
}

QFuture<std::vector<Customer>> listActiveCustomers(AppDatabase& database) {
    return database.run([](Db& db) { return listActiveCustomers(db); });
}
