/*
 * Pairs each row class and companion with its table and an ordered list of member pointers, so
 * that generic code can visit fields without naming them. The specializations only describe;
 * forEachRowField, buildRow and forEachSlot do the walking, taking the table's columns and the
 * list side by side and matching them by index alone. Nothing here compares names, so a field
 * added, moved or removed has to change at the same place in the table's columns, in RowMeta and
 * in the companion's slotList. buildRow fills a row from a getter; the other two only read.
 */
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "data/Companions.h"
#include "data/Rows.h"
#include "data/Schema.h"

// The field lists of the row classes and companions, in column order, next to their tables.
// The generic text forms, hashes, column values, readers and JSON forms walk these lists
// together with the table's column definitions (the i-th field belongs to the i-th column).

template <class Row>
struct RowMeta;

// Declared without a body, as RowMeta is, so walking a companion that has no specialization fails
// to compile. A specialization names its Row, through which the table is found, since a companion
// has no table() of its own.
template <class Companion>
struct CompanionMeta;

template <>
struct RowMeta<Customer> {
    // Goes into error texts, such as "A Customer must be read from a JSON object" in rowFromJson.
    static constexpr std::string_view className = "Customer";
    // The walks keep a reference to this definition's columns while they run, so what the schema
    // returns must outlive the walk.
    static const TableDef& table() { return schema::customers(); }
    // Two members of the same type that trade places still compile; each value would then go under
    // the other's column and key.
    static constexpr auto fields = std::make_tuple(
        &Customer::id, &Customer::name, &Customer::phone1, &Customer::phone2, &Customer::nationalId,
        &Customer::address, &Customer::job, &Customer::guarantorName, &Customer::guarantorPhone,
        &Customer::guarantorNationalId, &Customer::photoPath, &Customer::idFrontPath,
        &Customer::idBackPath, &Customer::notes, &Customer::createdAt, &Customer::archived);
};

// Thirty fields. lookupCode stands at index 28 and takes its column name and JSON key from
// columns[28], so a field inserted ahead of it moves it to 29, and the table's column has to move
// along.
template <>
struct RowMeta<Contract> {
    static constexpr std::string_view className = "Contract";
    static const TableDef& table() { return schema::contracts(); }
    static constexpr auto fields = std::make_tuple(
        &Contract::id, &Contract::customerId, &Contract::deviceName, &Contract::deviceSerial,
        &Contract::supplierName, &Contract::saleDate, &Contract::cost, &Contract::marginType,
        &Contract::marginValue, &Contract::margin, &Contract::cashPrice, &Contract::downPayment,
        &Contract::financed, &Contract::interestMode, &Contract::interestValue,
        &Contract::interestAmount, &Contract::totalDeferred, &Contract::months,
        &Contract::installmentAmount, &Contract::roundingUnit, &Contract::dueDay, &Contract::status,
        &Contract::notes, &Contract::createdAt, &Contract::closedAt, &Contract::closureKind,
        &Contract::writeOff, &Contract::saleKind, &Contract::lookupCode, &Contract::syncedAt);
};

// Sixteen fields, as many as Customer has. When a select puts a customer's columns first,
// steppedInstallmentRow starts at first = 16 and promisedAt, at index 15, is read from position
// 31.
template <>
struct RowMeta<InstallmentRow> {
    static constexpr std::string_view className = "InstallmentRow";
    static const TableDef& table() { return schema::installmentRows(); }
    static constexpr auto fields = std::make_tuple(
        &InstallmentRow::id, &InstallmentRow::contractId, &InstallmentRow::number,
        &InstallmentRow::dueDate, &InstallmentRow::amountDue, &InstallmentRow::originalAmount,
        &InstallmentRow::amountPaid, &InstallmentRow::settled, &InstallmentRow::paidAt,
        &InstallmentRow::lateFeePaid, &InstallmentRow::note, &InstallmentRow::noteDone,
        &InstallmentRow::missed, &InstallmentRow::writtenOff, &InstallmentRow::writtenOffAt,
        &InstallmentRow::promisedAt);
};

// The list serves both paymentToJson and paymentFromJson, so a field added here that takes no null
// makes snapshots written without its key fail to read.
template <>
struct RowMeta<Payment> {
    static constexpr std::string_view className = "Payment";
    static const TableDef& table() { return schema::payments(); }
    static constexpr auto fields = std::make_tuple(
        &Payment::id, &Payment::contractId, &Payment::amount, &Payment::paidAt, &Payment::kind,
        &Payment::method, &Payment::note, &Payment::installmentNumber, &Payment::createdAt);
};

template <>
struct RowMeta<Expense> {
    static constexpr std::string_view className = "Expense";
    static const TableDef& table() { return schema::expenses(); }
    static constexpr auto fields =
        std::make_tuple(&Expense::id, &Expense::date, &Expense::amount, &Expense::category,
                        &Expense::description, &Expense::createdAt);
};

template <>
struct RowMeta<AppSetting> {
    static constexpr std::string_view className = "AppSetting";
    static const TableDef& table() { return schema::appSettings(); }
    static constexpr auto fields = std::make_tuple(&AppSetting::key, &AppSetting::value);
};

// Fourteen fields. appUserToJson writes each one listed, and replaceAppUser rewrites the matching
// columns except id, so a new entry takes part in both at once.
template <>
struct RowMeta<AppUser> {
    static constexpr std::string_view className = "AppUser";
    static const TableDef& table() { return schema::appUsers(); }
    static constexpr auto fields = std::make_tuple(
        &AppUser::id, &AppUser::name, &AppUser::pinHash, &AppUser::pinSalt, &AppUser::role,
        &AppUser::permissions, &AppUser::active, &AppUser::createdAt, &AppUser::lastLoginAt,
        &AppUser::pinFails, &AppUser::pinLockedUntil, &AppUser::recoveryQuestion,
        &AppUser::recoveryAnswerHash, &AppUser::recoveryAnswerSalt);
};

template <>
struct RowMeta<AuditLogData> {
    static constexpr std::string_view className = "AuditLogData";
    static const TableDef& table() { return schema::auditLog(); }
    static constexpr auto fields =
        std::make_tuple(&AuditLogData::id, &AuditLogData::at, &AuditLogData::userName,
                        &AuditLogData::action, &AuditLogData::contractId, &AuditLogData::paymentId,
                        &AuditLogData::details, &AuditLogData::snapshot, &AuditLogData::undoOf);
};

// No CompanionMeta specialization stands beside this one, so forEachSlot has no companion to walk
// for this table.
template <>
struct RowMeta<SyncMark> {
    static constexpr std::string_view className = "SyncMark";
    static const TableDef& table() { return schema::syncMarks(); }
    static constexpr auto fields = std::make_tuple(&SyncMark::contractId, &SyncMark::value);
};

template <>
struct RowMeta<ExtraPhoto> {
    static constexpr std::string_view className = "ExtraPhoto";
    static const TableDef& table() { return schema::extraPhotos(); }
    static constexpr auto fields = std::make_tuple(&ExtraPhoto::id, &ExtraPhoto::customerId,
                                                   &ExtraPhoto::path, &ExtraPhoto::addedAt);
};

template <>
struct RowMeta<LookupDeletion> {
    static constexpr std::string_view className = "LookupDeletion";
    static const TableDef& table() { return schema::lookupDeletions(); }
    static constexpr auto fields =
        std::make_tuple(&LookupDeletion::lookupCode, &LookupDeletion::requestedAt);
};

// Row ties the companion to Customer's table, so its sixteen slots must follow
// RowMeta<Customer>::fields entry by entry; the compiler does not compare the two lists.
template <>
struct CompanionMeta<CustomersCompanion> {
    using Row = Customer;
    static constexpr std::string_view className = "CustomersCompanion";
    // True only for AppSettingsCompanion and LookupDeletionsCompanion. A rowid is no column slot
    // and stays out of slotList, so generic code must look at this flag to learn that there is one
    // more value to handle.
    static constexpr bool hasRowid = false;
    static constexpr auto slotList = std::make_tuple(
        &CustomersCompanion::id, &CustomersCompanion::name, &CustomersCompanion::phone1,
        &CustomersCompanion::phone2, &CustomersCompanion::nationalId, &CustomersCompanion::address,
        &CustomersCompanion::job, &CustomersCompanion::guarantorName,
        &CustomersCompanion::guarantorPhone, &CustomersCompanion::guarantorNationalId,
        &CustomersCompanion::photoPath, &CustomersCompanion::idFrontPath,
        &CustomersCompanion::idBackPath, &CustomersCompanion::notes, &CustomersCompanion::createdAt,
        &CustomersCompanion::archived);
};

// Thirty slots, lookupCode again at index 28. A slot dropped from the middle would shift those
// after it by one: without status at index 21, notes would be paired with the status column.
template <>
struct CompanionMeta<ContractsCompanion> {
    using Row = Contract;
    static constexpr std::string_view className = "ContractsCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList = std::make_tuple(
        &ContractsCompanion::id, &ContractsCompanion::customerId, &ContractsCompanion::deviceName,
        &ContractsCompanion::deviceSerial, &ContractsCompanion::supplierName,
        &ContractsCompanion::saleDate, &ContractsCompanion::cost, &ContractsCompanion::marginType,
        &ContractsCompanion::marginValue, &ContractsCompanion::margin,
        &ContractsCompanion::cashPrice, &ContractsCompanion::downPayment,
        &ContractsCompanion::financed, &ContractsCompanion::interestMode,
        &ContractsCompanion::interestValue, &ContractsCompanion::interestAmount,
        &ContractsCompanion::totalDeferred, &ContractsCompanion::months,
        &ContractsCompanion::installmentAmount, &ContractsCompanion::roundingUnit,
        &ContractsCompanion::dueDay, &ContractsCompanion::status, &ContractsCompanion::notes,
        &ContractsCompanion::createdAt, &ContractsCompanion::closedAt,
        &ContractsCompanion::closureKind, &ContractsCompanion::writeOff,
        &ContractsCompanion::saleKind, &ContractsCompanion::lookupCode,
        &ContractsCompanion::syncedAt);
};

// amountDue, originalAmount and amountPaid sit side by side at indexes 4 to 6, and their order is
// all that ties each of them to its column.
template <>
struct CompanionMeta<InstallmentRowsCompanion> {
    using Row = InstallmentRow;
    static constexpr std::string_view className = "InstallmentRowsCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList = std::make_tuple(
        &InstallmentRowsCompanion::id, &InstallmentRowsCompanion::contractId,
        &InstallmentRowsCompanion::number, &InstallmentRowsCompanion::dueDate,
        &InstallmentRowsCompanion::amountDue, &InstallmentRowsCompanion::originalAmount,
        &InstallmentRowsCompanion::amountPaid, &InstallmentRowsCompanion::settled,
        &InstallmentRowsCompanion::paidAt, &InstallmentRowsCompanion::lateFeePaid,
        &InstallmentRowsCompanion::note, &InstallmentRowsCompanion::noteDone,
        &InstallmentRowsCompanion::missed, &InstallmentRowsCompanion::writtenOff,
        &InstallmentRowsCompanion::writtenOffAt, &InstallmentRowsCompanion::promisedAt);
};

template <>
struct CompanionMeta<PaymentsCompanion> {
    using Row = Payment;
    static constexpr std::string_view className = "PaymentsCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList = std::make_tuple(
        &PaymentsCompanion::id, &PaymentsCompanion::contractId, &PaymentsCompanion::amount,
        &PaymentsCompanion::paidAt, &PaymentsCompanion::kind, &PaymentsCompanion::method,
        &PaymentsCompanion::note, &PaymentsCompanion::installmentNumber,
        &PaymentsCompanion::createdAt);
};

template <>
struct CompanionMeta<ExpensesCompanion> {
    using Row = Expense;
    static constexpr std::string_view className = "ExpensesCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList =
        std::make_tuple(&ExpensesCompanion::id, &ExpensesCompanion::date,
                        &ExpensesCompanion::amount, &ExpensesCompanion::category,
                        &ExpensesCompanion::description, &ExpensesCompanion::createdAt);
};

template <>
struct CompanionMeta<AppSettingsCompanion> {
    using Row = AppSetting;
    static constexpr std::string_view className = "AppSettingsCompanion";
    static constexpr bool hasRowid = true;
    static constexpr auto slotList =
        std::make_tuple(&AppSettingsCompanion::key, &AppSettingsCompanion::value);
};

// insertAppUser writes from this companion and replaceAppUser from a whole AppUser, so the two
// lists must agree or an insert and a rewrite would fill different columns.
template <>
struct CompanionMeta<AppUsersCompanion> {
    using Row = AppUser;
    static constexpr std::string_view className = "AppUsersCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList = std::make_tuple(
        &AppUsersCompanion::id, &AppUsersCompanion::name, &AppUsersCompanion::pinHash,
        &AppUsersCompanion::pinSalt, &AppUsersCompanion::role, &AppUsersCompanion::permissions,
        &AppUsersCompanion::active, &AppUsersCompanion::createdAt, &AppUsersCompanion::lastLoginAt,
        &AppUsersCompanion::pinFails, &AppUsersCompanion::pinLockedUntil,
        &AppUsersCompanion::recoveryQuestion, &AppUsersCompanion::recoveryAnswerHash,
        &AppUsersCompanion::recoveryAnswerSalt);
};

template <>
struct CompanionMeta<AuditLogCompanion> {
    using Row = AuditLogData;
    static constexpr std::string_view className = "AuditLogCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList = std::make_tuple(
        &AuditLogCompanion::id, &AuditLogCompanion::at, &AuditLogCompanion::userName,
        &AuditLogCompanion::action, &AuditLogCompanion::contractId, &AuditLogCompanion::paymentId,
        &AuditLogCompanion::details, &AuditLogCompanion::snapshot, &AuditLogCompanion::undoOf);
};

template <>
struct CompanionMeta<ExtraPhotosCompanion> {
    using Row = ExtraPhoto;
    static constexpr std::string_view className = "ExtraPhotosCompanion";
    static constexpr bool hasRowid = false;
    static constexpr auto slotList =
        std::make_tuple(&ExtraPhotosCompanion::id, &ExtraPhotosCompanion::customerId,
                        &ExtraPhotosCompanion::path, &ExtraPhotosCompanion::addedAt);
};

// The rowid must stay out of the list: placed first, it would take columns[0] and push lookupCode
// onto the column of requestedAt.
template <>
struct CompanionMeta<LookupDeletionsCompanion> {
    using Row = LookupDeletion;
    static constexpr std::string_view className = "LookupDeletionsCompanion";
    static constexpr bool hasRowid = true;
    static constexpr auto slotList = std::make_tuple(&LookupDeletionsCompanion::lookupCode,
                                                     &LookupDeletionsCompanion::requestedAt);
};

// The type of row.*member is a reference to the field. With the reference left on, a test such as
// std::is_same_v<T, QString> in the getters would be false for a text field, so it is stripped
// first.
template <class T>
using MemberType = std::remove_cvref_t<T>;

// Calls f(column, value) for every field of the row in column order.
template <class Row, class F>
void forEachRowField(const Row& row, F&& f) {
    // Indexing runs for the length of the field list, so columns must hold at least as many
    // entries as RowMeta<Row>::fields.
    const auto& columns = RowMeta<Row>::table().columns;
    std::apply(
        [&](auto... member) {
            // A fold over the comma operator runs left to right, so i++ hands the k-th member the
            // k-th column; each call uses i once, so the order in which its arguments are
            // evaluated does not matter.
            std::size_t i = 0;
            (f(columns[i++], row.*member), ...);
        },
        RowMeta<Row>::fields);
}

// Builds a row whole from get(column, std::type_identity<FieldType>{}), field by field in
// column order. An exception from get leaves no row behind.
template <class Row, class Get>
Row buildRow(Get&& get) {
    // Held by reference, and get receives the elements themselves: steppedRow works out a column's
    // position from its address.
    const auto& columns = RowMeta<Row>::table().columns;
    Row row;
    std::apply(
        [&](auto... member) {
            // The std::type_identity tag tells get which type to produce, so one generic lambda
            // can serve fields of different types. For Customer the first call passes columns[0]
            // with the type of id, the second columns[1] with that of name. The parentheses around
            // the assignment are required, as a fold takes no bare one.
            std::size_t i = 0;
            ((row.*member =
                  get(columns[i++], std::type_identity<MemberType<decltype(row.*member)>>{})),
             ...);
        },
        RowMeta<Row>::fields);
    return row;
}

// Calls f(column, slot) for every column slot of the companion in column order (not rowid).
template <class Companion, class F>
void forEachSlot(const Companion& companion, F&& f) {
    using Meta = CompanionMeta<Companion>;
    const auto& columns = RowMeta<typename Meta::Row>::table().columns;
    std::apply(
        [&](auto... member) {
            // f is called for each slot whether or not it holds a value, so what an absent one
            // means is up to f.
            std::size_t i = 0;
            (f(columns[i++], companion.*member), ...);
        },
        Meta::slotList);
}

// Counted from the tuple's type, so it is usable at compile time, where table() is not:
// rowFieldCount<Customer>() is 16 and rowFieldCount<AppSetting>() is 2.
template <class Row>
constexpr std::size_t rowFieldCount() {
    return std::tuple_size_v<decltype(RowMeta<Row>::fields)>;
}
