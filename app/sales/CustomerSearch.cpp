#include "sales/CustomerSearch.h"

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/RowReaders.h"
#include "data/TextOrder.h"

#include <algorithm>
#include <numeric>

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

std::vector<Customer> listActiveCustomers(Db& db) {
    // Sorted here rather than by the statement: the database would sort whole rows in a
    // temporary tree, several times the cost of the scan itself on a large shop.
    std::vector<Customer> read =
        readCustomers(db, QStringLiteral("SELECT * FROM customers WHERE archived = 0"));
    std::vector<std::uint32_t> order(read.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&read](std::uint32_t a, std::uint32_t b) {
        if (const int c = compareStoredText(read[a].name, read[b].name)) return c < 0;
        return read[a].id < read[b].id;
    });
    std::vector<Customer> out;
    out.reserve(read.size());
    for (std::uint32_t i : order) out.push_back(std::move(read[i]));
    return out;
}

QFuture<std::vector<Customer>> searchCustomers(AppDatabase& database, const QString& text) {
    return database.run([text](Db& db) { return searchCustomers(db, text); });
}

QFuture<std::vector<Customer>> listActiveCustomers(AppDatabase& database) {
    return database.run([](Db& db) { return listActiveCustomers(db); });
}
