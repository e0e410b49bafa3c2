/*
 * Declares one partial-row struct per writable table, with the functions that turn it into text
 * and into column values. A caller fills some slots, columnValues keeps just the present ones, and
 * the resulting list names the columns a statement writes. The structs hold data only: they check
 * nothing and work nothing out. A new companion type needs its own toString, columnValues and
 * operator<< overloads, because the templates behind them are local to the source file.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <ostream>

#include "data/Enums.h"
#include "data/Rows.h"
#include "data/SqlValue.h"
#include "data/Value.h"

// Companions: partial rows for inserts and updates, one slot per column in column order.
// Each slot is absent or present; a present slot of a nullable column may hold none, which
// writes NULL. The two tables keyed by text carry one more slot, rowid, for SQLite's row
// number. Build one with designated initialisers and leave the other slots absent:
//     CustomersCompanion{.name = QStringLiteral("Ali"), .notes = std::nullopt}
// (a slot initialised with {} stays absent; std::nullopt makes it present with none).

struct CustomersCompanion {
    // Slot order matters beyond looks: designated initialisers must follow the order of
    // declaration, so moving a slot can break callers.
    Value<std::int64_t> id{};
    Value<QString> name{};
    Value<QString> phone1{};
    // An OptText slot has three states: absent leaves the column out, present with none writes
    // NULL, present with a text writes it. A plain QString slot such as phone1 lacks the middle
    // one.
    Value<OptText> phone2{};
    Value<OptText> nationalId{};
    Value<OptText> address{};
    Value<OptText> job{};
    Value<OptText> guarantorName{};
    Value<OptText> guarantorPhone{};
    Value<OptText> guarantorNationalId{};
    Value<OptText> photoPath{};
    Value<OptText> idFrontPath{};
    Value<OptText> idBackPath{};
    Value<OptText> notes{};
    Value<QDateTime> createdAt{};
    Value<bool> archived{};

    // Defaulted, so it compares slot by slot and a slot added later takes part by itself.
    bool operator==(const CustomersCompanion&) const = default;
};

// Amounts that depend on each other, such as cost, margin, financed and totalDeferred, are
// separate slots here. Setting one does not adjust the others, so an update has to carry each one
// that changes.
struct ContractsCompanion {
    Value<std::int64_t> id{};
    Value<std::int64_t> customerId{};
    Value<QString> deviceName{};
    Value<OptText> deviceSerial{};
    Value<OptText> supplierName{};
    Value<QDateTime> saleDate{};
    Value<std::int64_t> cost{};
    Value<MarginType> marginType{};
    // A double, as interestValue is, while the resulting margin and interestAmount are whole
    // numbers.
    Value<double> marginValue{};
    Value<std::int64_t> margin{};
    Value<std::int64_t> cashPrice{};
    Value<std::int64_t> downPayment{};
    Value<std::int64_t> financed{};
    Value<InterestMode> interestMode{};
    Value<double> interestValue{};
    Value<std::int64_t> interestAmount{};
    Value<std::int64_t> totalDeferred{};
    Value<std::int64_t> months{};
    Value<std::int64_t> installmentAmount{};
    Value<std::int64_t> roundingUnit{};
    Value<std::int64_t> dueDay{};
    Value<ContractStatusKind> status{};
    Value<OptText> notes{};
    Value<QDateTime> createdAt{};
    // To clear a stored closing time, make the slot present with none; leaving it absent does not
    // write the column.
    Value<OptDateTime> closedAt{};
    // A nullable enum: present with none writes NULL, which differs from leaving the slot absent.
    Value<std::optional<ContractClosureKind>> closureKind{};
    Value<std::int64_t> writeOff{};
    Value<SaleKind> saleKind{};
    Value<OptText> lookupCode{};
    Value<OptDateTime> syncedAt{};

    bool operator==(const ContractsCompanion&) const = default;
};

// installmentRowInsertCompanion fills the slots of a new row from its arguments; an update can set
// just the few that change.
struct InstallmentRowsCompanion {
    Value<std::int64_t> id{};
    Value<std::int64_t> contractId{};
    Value<std::int64_t> number{};
    Value<QDateTime> dueDate{};
    Value<std::int64_t> amountDue{};
    // Not nullable, so none cannot be written; the insert form passes the caller's slot on, absent
    // or present.
    Value<std::int64_t> originalAmount{};
    Value<std::int64_t> amountPaid{};
    Value<bool> settled{};
    Value<OptDateTime> paidAt{};
    Value<std::int64_t> lateFeePaid{};
    Value<OptText> note{};
    Value<bool> noteDone{};
    Value<bool> missed{};
    Value<std::int64_t> writtenOff{};
    // The insert form has no parameter for this slot, so it stays absent there and has to be set
    // on the companion directly.
    Value<OptDateTime> writtenOffAt{};
    Value<OptDateTime> promisedAt{};

    bool operator==(const InstallmentRowsCompanion&) const = default;
};

// Only note and installmentNumber can be written as NULL here; the other slots are either absent
// or hold a real value.
struct PaymentsCompanion {
    Value<std::int64_t> id{};
    Value<std::int64_t> contractId{};
    Value<std::int64_t> amount{};
    Value<QDateTime> paidAt{};
    Value<PaymentKind> kind{};
    Value<PaymentMethod> method{};
    Value<OptText> note{};
    // Present with none stores a payment without an installment number.
    Value<OptInt> installmentNumber{};
    Value<QDateTime> createdAt{};

    bool operator==(const PaymentsCompanion&) const = default;
};

// Of these slots only description can hold none.
struct ExpensesCompanion {
    Value<std::int64_t> id{};
    Value<QDateTime> date{};
    Value<std::int64_t> amount{};
    Value<QString> category{};
    Value<OptText> description{};
    Value<QDateTime> createdAt{};

    bool operator==(const ExpensesCompanion&) const = default;
};

struct AppSettingsCompanion {
    Value<QString> key{};
    Value<QString> value{};
    // Not one of the table's columns but SQLite's own row number. It is declared last and written
    // after the columns, under the name "rowid".
    Value<std::int64_t> rowid{};

    bool operator==(const AppSettingsCompanion&) const = default;
};

// appUserInsertCompanion sets the name, PIN, role and permissions slots. The rest stay absent in
// an insert, so those columns are not named in the statement.
struct AppUsersCompanion {
    Value<std::int64_t> id{};
    Value<QString> name{};
    Value<QString> pinHash{};
    Value<QString> pinSalt{};
    Value<UserRole> role{};
    Value<std::int64_t> permissions{};
    Value<bool> active{};
    Value<QDateTime> createdAt{};
    Value<OptDateTime> lastLoginAt{};
    Value<std::int64_t> pinFails{};
    // Present with none removes a stored lock time; absent keeps it in an update.
    Value<OptDateTime> pinLockedUntil{};
    Value<OptText> recoveryQuestion{};
    Value<OptText> recoveryAnswerHash{};
    Value<OptText> recoveryAnswerSalt{};

    bool operator==(const AppUsersCompanion&) const = default;
};

struct AuditLogCompanion {
    Value<std::int64_t> id{};
    // Left absent by auditLogInsertCompanion so that the database supplies the time.
    Value<QDateTime> at{};
    Value<QString> userName{};
    Value<QString> action{};
    // Nullable like paymentId and undoOf, so an entry can be written without a contract.
    Value<OptInt> contractId{};
    Value<OptInt> paymentId{};
    Value<QString> details{};
    Value<OptText> snapshot{};
    Value<OptInt> undoOf{};

    bool operator==(const AuditLogCompanion&) const = default;
};

// None of these slots is nullable, so each one is either left out or written with a value.
struct ExtraPhotosCompanion {
    Value<std::int64_t> id{};
    Value<std::int64_t> customerId{};
    Value<QString> path{};
    Value<QDateTime> addedAt{};

    bool operator==(const ExtraPhotosCompanion&) const = default;
};

// Keyed by lookupCode and not by a number, which is why it carries the extra rowid slot.
struct LookupDeletionsCompanion {
    Value<QString> lookupCode{};
    Value<QDateTime> requestedAt{};
    Value<std::int64_t> rowid{};

    bool operator==(const LookupDeletionsCompanion&) const = default;
};

// Text form: "CustomersCompanion(id: Value.absent(), name: Value(Ali), ...)".
QString toString(const CustomersCompanion& companion);
// Each overload prints all slots, the absent ones included, in slot order.
QString toString(const ContractsCompanion& companion);
QString toString(const InstallmentRowsCompanion& companion);
QString toString(const PaymentsCompanion& companion);
QString toString(const ExpensesCompanion& companion);
QString toString(const AppSettingsCompanion& companion);
QString toString(const AppUsersCompanion& companion);
QString toString(const AuditLogCompanion& companion);
QString toString(const ExtraPhotosCompanion& companion);
QString toString(const LookupDeletionsCompanion& companion);

// One entry per present slot, in slot order, under the column's name (rowid under "rowid").
ColumnValues columnValues(const CustomersCompanion& companion);
// A companion with no slot present gives an empty list, so a caller that builds a statement from
// it has to expect that.
ColumnValues columnValues(const ContractsCompanion& companion);
ColumnValues columnValues(const InstallmentRowsCompanion& companion);
ColumnValues columnValues(const PaymentsCompanion& companion);
ColumnValues columnValues(const ExpensesCompanion& companion);
ColumnValues columnValues(const AppSettingsCompanion& companion);
ColumnValues columnValues(const AppUsersCompanion& companion);
ColumnValues columnValues(const AuditLogCompanion& companion);
ColumnValues columnValues(const ExtraPhotosCompanion& companion);
ColumnValues columnValues(const LookupDeletionsCompanion& companion);

// Each writes the same text as toString, as UTF-8.
std::ostream& operator<<(std::ostream& out, const CustomersCompanion& companion);
std::ostream& operator<<(std::ostream& out, const ContractsCompanion& companion);
std::ostream& operator<<(std::ostream& out, const InstallmentRowsCompanion& companion);
std::ostream& operator<<(std::ostream& out, const PaymentsCompanion& companion);
std::ostream& operator<<(std::ostream& out, const ExpensesCompanion& companion);
std::ostream& operator<<(std::ostream& out, const AppSettingsCompanion& companion);
std::ostream& operator<<(std::ostream& out, const AppUsersCompanion& companion);
std::ostream& operator<<(std::ostream& out, const AuditLogCompanion& companion);
std::ostream& operator<<(std::ostream& out, const ExtraPhotosCompanion& companion);
std::ostream& operator<<(std::ostream& out, const LookupDeletionsCompanion& companion);
