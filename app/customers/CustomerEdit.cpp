/*
 * Carries a customer row to the form's text and back, then saves it. editFieldsOf fills the form,
 * editedCustomer lays the typed fields over the original row, and the Db overload of
 * saveCustomerEdit checks and writes the result, work the AppDatabase overload hands to the
 * database's run. A refusal the user can correct comes back as text, while a missing row is
 * thrown.
 */
#include "customers/CustomerEdit.h"

#include "customers/CustomerWrites.h"
#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/Errors.h"

CustomerEditFields editFieldsOf(const Customer& c) {
    return {c.name,
            c.phone1,
            c.phone2.value_or(QString()),
            c.nationalId.value_or(QString()),
            c.address.value_or(QString()),
            c.job.value_or(QString()),
            c.notes.value_or(QString()),
            c.guarantorName.value_or(QString()),
            c.guarantorPhone.value_or(QString())};
}

Customer editedCustomer(const Customer& original, const CustomerEditFields& f) {
    Customer c = original;
    c.name = f.name.trimmed();
    c.phone1 = f.phone1.trimmed();
    c.phone2 = trimmedTextOrNull(f.phone2);
    c.nationalId = trimmedTextOrNull(f.nationalId);
    c.address = trimmedTextOrNull(f.address);
    c.job = trimmedTextOrNull(f.job);
    c.notes = trimmedTextOrNull(f.notes);
    c.guarantorName = trimmedTextOrNull(f.guarantorName);
    c.guarantorPhone = trimmedTextOrNull(f.guarantorPhone);
    return c;
}

std::optional<QString> saveCustomerEdit(Db& db, const Customer& original,
                                        const CustomerEditFields& fields) {
    const Customer updated = editedCustomer(original, fields);
    // Tested after trimming, so a name of spaces alone is refused too, before a transaction is
    // opened.
    if (updated.name.isEmpty()) return QStringLiteral("لازم تكتب اسم العميل");
    return db.transaction([&]() -> std::optional<QString> {
        if (updated.nationalId) {
            // The customer's own id goes along so that keeping his number unchanged does not count
            // as a duplicate.
            if (const auto other = customerByNationalId(db, *updated.nationalId, updated.id))
                return QStringLiteral("الرقم القومي ده مسجّل بالفعل باسم ") + other->name;
        }
        if (!updateCustomer(db, updated)) throw AppError(QStringLiteral("العميل مش موجود"));
        return std::nullopt;
    });
}

QFuture<std::optional<QString>> saveCustomerEdit(AppDatabase& database, const Customer& original,
                                                 const CustomerEditFields& fields) {
    // Captured by copy: the caller's references may be gone when the lambda runs.
    return database.run(
        [original, fields](Db& db) { return saveCustomerEdit(db, original, fields); });
}
