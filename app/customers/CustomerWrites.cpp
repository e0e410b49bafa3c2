/*
 * Edits and deletes customer rows and reads the contracts and photos tied to them. Each database
 * operation has a form taking a Db, which does the work where it is called, and a form taking the
 * AppDatabase, which passes the first to database.run and answers a future. The deletion builds on
 * the reads: it loads the customer, his contracts and his photos, makes the snapshot, then deletes
 * and logs, all in one transaction.
 */
#include "customers/CustomerWrites.h"

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/QueryHelpers.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/ContractSnapshot.h"
#include "shell/MoneyText.h"

bool updateCustomer(Db& db, const Customer& customer) {
    return db.transaction([&] {
        ColumnValues set;
        // With nulls written, a field that was emptied overwrites the stored value instead of
        // dropping out of the update. The id is skipped because it is the key that the WHERE below
        // matches on.
        for (auto& [column, value] : columnValues(customer, /*nullsWritten=*/true))
            if (column != QLatin1String("id")) set.emplace_back(column, value);
        const bool replaced =
            db.update(schema::customers(), set, QStringLiteral("id = ?"), {customer.id}) > 0;
        // Marking inside the same transaction keeps the new row and the marks together: a failure
        // cannot leave changed customer data with contracts still counted as uploaded.
        if (replaced) markContractsUnsynced(db, {.customerId = customer.id});
        return replaced;
    });
}

// Naming the one column leaves the rest of the row as stored, so a note saved from an older copy
// of the customer cannot put back an old name or phone.
std::int64_t setCustomerNote(Db& db, std::int64_t customerId, const OptText& note) {
    return db.update(schema::customers(), {{QStringLiteral("notes"), toSqlValue(note)}},
                     QStringLiteral("id = ?"), {customerId});
}

std::optional<Customer> customerByNationalId(Db& db, const QString& nationalId,
                                             std::int64_t exceptCustomerId) {
    const QString text = nationalId.trimmed();
    // Without this return a blank text would be compared with the column, and a customer stored
    // with an empty national id would count as a holder.
    if (text.isEmpty()) return std::nullopt;
    // Leaving out one id lets a customer keep his own number while he is edited: if only customer
    // 7 holds it, a query except 7 answers none.
    const auto row = db.queryOne(
        QStringLiteral("SELECT * FROM customers WHERE national_id = ? AND id <> ? LIMIT 1"),
        {text, exceptCustomerId});
    if (!row) return std::nullopt;
    return readCustomerRow(*row);
}

std::vector<Contract> contractsOfCustomer(Db& db, std::int64_t customerId) {
    std::vector<Contract> out;
    for (const auto& row :
         db.query(QStringLiteral("SELECT * FROM contracts WHERE customer_id = ? ORDER BY id ASC"),
                  {customerId}))
        out.push_back(readContractRow(row));
    return out;
}

std::vector<ExtraPhoto> extraPhotosOf(Db& db, std::int64_t customerId) {
    std::vector<ExtraPhoto> out;
    // The id settles the order of photos added at the same moment, so the list comes out the same
    // at each read.
    for (const auto& row : db.query(QStringLiteral("SELECT * FROM extra_photos WHERE customer_id = "
                                                   "? ORDER BY added_at DESC, id DESC"),
                                    {customerId}))
        out.push_back(readExtraPhotoRow(row));
    return out;
}

RowJson customerDeleteSnapshotJson(const Customer& customer,
                                   const std::vector<ExtraPhoto>& photos) {
    RowJson out = RowJson::object();
    out["customer"] = customerToJson(customer);
    // Starting from an array keeps "photos" in the snapshot as an empty list when the customer has
    // none.
    RowJson list = RowJson::array();
    for (const auto& photo : photos) list.push_back(extraPhotoToJson(photo));
    out["photos"] = list;
    return out;
}

std::optional<QString> deleteCustomer(Db& db, const QString& userName, std::int64_t customerId) {
    // The return type is spelled out because the returns differ (a text, nullopt). Both refusals
    // leave before the first write.
    return db.transaction([&]() -> std::optional<QString> {
        const std::optional<Customer> customer = customerById(db, customerId);
        if (!customer) return QStringLiteral("العميل مش موجود");
        const auto contracts = contractsOfCustomer(db, customerId);
        if (!contracts.empty()) {
            // The noun follows the count: 1 takes the singular, 2 and above the plural.
            const auto count = static_cast<qint64>(contracts.size());
            return QStringLiteral("العميل ده عليه ") + countText(count) + QLatin1Char(' ') +
                   (count == 1 ? QStringLiteral("عقد") : QStringLiteral("عقود")) +
                   QStringLiteral(" — احذفهم الأول من كارت العقد، وبعدها تقدر تحذفه.");
        }
        // The photos have to be read before their rows go, or the snapshot would hold an empty
        // list.
        const auto photos = extraPhotosOf(db, customerId);
        const QString snapshot = snapshotText(customerDeleteSnapshotJson(*customer, photos));
        db.deleteWhere(schema::extraPhotos(), QStringLiteral("customer_id = ?"), {customerId});
        db.deleteWhere(schema::customers(), QStringLiteral("id = ?"), {customerId});
        QString details = QStringLiteral("حذف عميل «") + customer->name + QStringLiteral("»");
        if (!customer->phone1.trimmed().isEmpty())
            details += QStringLiteral(" — ") + customer->phone1;
        details += QStringLiteral(" (مكانش عليه أي عقود)");
        writeAuditEntry(db, QStringLiteral("delete_customer"), details, userName,
                        {.snapshot = snapshot});
        return std::nullopt;
    });
}

// The customer is captured by copy, because the caller's object may be gone by the time the work
// runs. Inside the lambda the Db argument selects the overload above.
QFuture<bool> updateCustomer(AppDatabase& database, const Customer& customer) {
    return database.run([customer](Db& db) { return updateCustomer(db, customer); });
}

QFuture<std::int64_t> setCustomerNote(AppDatabase& database, std::int64_t customerId,
                                      const OptText& note) {
    return database.run([=](Db& db) { return setCustomerNote(db, customerId, note); });
}

QFuture<std::optional<Customer>> customerByNationalId(AppDatabase& database,
                                                      const QString& nationalId,
                                                      std::int64_t exceptCustomerId) {
    return database.run(
        [=](Db& db) { return customerByNationalId(db, nationalId, exceptCustomerId); });
}

QFuture<std::vector<Contract>> contractsOfCustomer(AppDatabase& database, std::int64_t customerId) {
    return database.run([=](Db& db) { return contractsOfCustomer(db, customerId); });
}

QFuture<std::vector<ExtraPhoto>> extraPhotosOf(AppDatabase& database, std::int64_t customerId) {
    return database.run([=](Db& db) { return extraPhotosOf(db, customerId); });
}

QFuture<std::optional<QString>> deleteCustomer(AppDatabase& database, const QString& userName,
                                               std::int64_t customerId) {
    return database.run([=](Db& db) { return deleteCustomer(db, userName, customerId); });
}
