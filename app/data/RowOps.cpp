#include "data/RowOps.h"

#include "data/FieldValues.h"
#include "data/RowMeta.h"

namespace {

template <class Row>
QString rowText(const Row& row) {
    QStringList parts;
    forEachRowField(row, [&](const ColumnDef& column, const auto& value) {
        parts << column.field + QStringLiteral(": ") + fieldText(value);
    });
    const auto name = RowMeta<Row>::className;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
           QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class Row>
ColumnValues rowColumnValues(const Row& row, bool nullsWritten) {
    ColumnValues out;
    forEachRowField(row, [&](const ColumnDef& column, const auto& value) {
        SqlValue v = toSqlValue(value);
        if (isNull(v) && !nullsWritten) return;
        out.emplace_back(column.name, std::move(v));
    });
    return out;
}

template <class Row>
std::size_t rowHash(const Row& row) {
    std::size_t seed = 0;
    forEachRowField(
        row, [&](const ColumnDef&, const auto& value) { hashCombine(seed, fieldHash(value)); });
    return seed;
}

}  // namespace

QString toString(const Customer& row) {
    return rowText(row);
}
ColumnValues columnValues(const Customer& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const Customer& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<Customer>::operator()(const Customer& row) const noexcept {
    return rowHash(row);
}

QString toString(const Contract& row) {
    return rowText(row);
}
ColumnValues columnValues(const Contract& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const Contract& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<Contract>::operator()(const Contract& row) const noexcept {
    return rowHash(row);
}

QString toString(const InstallmentRow& row) {
    return rowText(row);
}
ColumnValues columnValues(const InstallmentRow& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const InstallmentRow& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<InstallmentRow>::operator()(const InstallmentRow& row) const noexcept {
    return rowHash(row);
}

QString toString(const Payment& row) {
    return rowText(row);
}
ColumnValues columnValues(const Payment& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const Payment& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<Payment>::operator()(const Payment& row) const noexcept {
    return rowHash(row);
}

QString toString(const Expense& row) {
    return rowText(row);
}
ColumnValues columnValues(const Expense& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const Expense& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<Expense>::operator()(const Expense& row) const noexcept {
    return rowHash(row);
}

QString toString(const AppSetting& row) {
    return rowText(row);
}
ColumnValues columnValues(const AppSetting& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const AppSetting& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<AppSetting>::operator()(const AppSetting& row) const noexcept {
    return rowHash(row);
}

QString toString(const AppUser& row) {
    return rowText(row);
}
ColumnValues columnValues(const AppUser& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const AppUser& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<AppUser>::operator()(const AppUser& row) const noexcept {
    return rowHash(row);
}

QString toString(const AuditLogData& row) {
    return rowText(row);
}
ColumnValues columnValues(const AuditLogData& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const AuditLogData& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<AuditLogData>::operator()(const AuditLogData& row) const noexcept {
    return rowHash(row);
}

QString toString(const SyncMark& row) {
    return rowText(row);
}
ColumnValues columnValues(const SyncMark& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const SyncMark& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<SyncMark>::operator()(const SyncMark& row) const noexcept {
    return rowHash(row);
}

QString toString(const ExtraPhoto& row) {
    return rowText(row);
}
ColumnValues columnValues(const ExtraPhoto& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const ExtraPhoto& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<ExtraPhoto>::operator()(const ExtraPhoto& row) const noexcept {
    return rowHash(row);
}

QString toString(const LookupDeletion& row) {
    return rowText(row);
}
ColumnValues columnValues(const LookupDeletion& row, bool nullsWritten) {
    return rowColumnValues(row, nullsWritten);
}
std::ostream& operator<<(std::ostream& out, const LookupDeletion& row) {
    return out << toString(row).toStdString();
}
std::size_t std::hash<LookupDeletion>::operator()(const LookupDeletion& row) const noexcept {
    return rowHash(row);
}
