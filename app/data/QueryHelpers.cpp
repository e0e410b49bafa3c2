#include "data/QueryHelpers.h"

#include "data/RowOps.h"
#include "data/RowReaders.h"
#include "data/Schema.h"

namespace {

template <class Row, class Reader>
std::optional<Row> singleRow(Db& db, const QString& sql, const Db::Binds& binds, Reader read) {
    const auto rows = db.query(sql, binds);
    if (rows.empty()) return std::nullopt;
    if (rows.size() > 1) throw StateError(QStringLiteral("Too many elements"));
    return read(rows.front(), QString());
}

}  // namespace

std::int64_t int64OrZero(const SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
    return 0;
}

std::vector<InstallmentRow> installmentsOfContract(Db& db, std::int64_t contractId) {
    std::vector<InstallmentRow> out;
    for (const auto& r :
         db.query(QStringLiteral("SELECT * FROM installment_rows WHERE contract_id = ? "
                                 "ORDER BY number ASC"),
                  {contractId}))
        out.push_back(readInstallmentRow(r));
    return out;
}

std::optional<Customer> customerById(Db& db, std::int64_t id) {
    return singleRow<Customer>(db, QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id},
                               readCustomerRow);
}

std::optional<Contract> contractById(Db& db, std::int64_t id) {
    return singleRow<Contract>(db, QStringLiteral("SELECT * FROM contracts WHERE id = ?"), {id},
                               readContractRow);
}

std::optional<Contract> contractByLookupCode(Db& db, const QString& code) {
    if (code.isEmpty()) return std::nullopt;
    return singleRow<Contract>(db, QStringLiteral("SELECT * FROM contracts WHERE lookup_code = ?"),
                               {code}, readContractRow);
}

bool replaceAppUser(Db& db, const AppUser& user) {
    ColumnValues set;
    for (auto& [column, value] : columnValues(user, /*nullsWritten=*/true))
        if (column != QLatin1String("id")) set.emplace_back(column, value);
    return db.update(schema::appUsers(), set, QStringLiteral("id = ?"), {user.id}) > 0;
}

std::int64_t insertAppUser(Db& db, const AppUsersCompanion& user) {
    return db.insert(schema::appUsers(), columnValues(user));
}

AppSettingsCompanion settingsCompanionFor(const QString& key, const QString& value) {
    AppSettingsCompanion c;
    c.key = key;
    c.value = value;
    return c;
}
