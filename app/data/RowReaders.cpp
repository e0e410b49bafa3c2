#include "data/RowReaders.h"

#include "data/FieldValues.h"
#include "data/RowMeta.h"

namespace {

template <class Row>
Row readRow(const ResultRow& result, const QString& prefix, std::size_t firstColumn = 0) {
    static const SqlValue null;
    return buildRow<Row>([&](const ColumnDef& column, auto type) {
        using T = typename decltype(type)::type;
        QString prefixed;
        const QString& label =
            prefix.isEmpty() ? column.name : (prefixed = prefix + QLatin1Char('.') + column.name);
        // Columns of SELECT * come in column order: look at the column's own position first.
        const auto position =
            firstColumn + static_cast<std::size_t>(&column - RowMeta<Row>::table().columns.data());
        const SqlValue* value = result.find(label, position);
        return fromSqlValue<T>(value ? *value : null, label);
    });
}

}  // namespace

Customer readCustomerRow(const ResultRow& row, const QString& prefix) {
    return readRow<Customer>(row, prefix);
}
Contract readContractRow(const ResultRow& row, const QString& prefix) {
    return readRow<Contract>(row, prefix);
}
Customer readCustomerRowAt(const ResultRow& row, std::size_t firstColumn) {
    return readRow<Customer>(row, {}, firstColumn);
}
Contract readContractRowAt(const ResultRow& row, std::size_t firstColumn) {
    return readRow<Contract>(row, {}, firstColumn);
}
InstallmentRow readInstallmentRow(const ResultRow& row, const QString& prefix) {
    return readRow<InstallmentRow>(row, prefix);
}
Payment readPaymentRow(const ResultRow& row, const QString& prefix) {
    return readRow<Payment>(row, prefix);
}
Expense readExpenseRow(const ResultRow& row, const QString& prefix) {
    return readRow<Expense>(row, prefix);
}
AppSetting readAppSettingRow(const ResultRow& row, const QString& prefix) {
    return readRow<AppSetting>(row, prefix);
}
AppUser readAppUserRow(const ResultRow& row, const QString& prefix) {
    return readRow<AppUser>(row, prefix);
}
AuditLogData readAuditLogRow(const ResultRow& row, const QString& prefix) {
    return readRow<AuditLogData>(row, prefix);
}
SyncMark readSyncMarkRow(const ResultRow& row, const QString& prefix) {
    return readRow<SyncMark>(row, prefix);
}
ExtraPhoto readExtraPhotoRow(const ResultRow& row, const QString& prefix) {
    return readRow<ExtraPhoto>(row, prefix);
}
LookupDeletion readLookupDeletionRow(const ResultRow& row, const QString& prefix) {
    return readRow<LookupDeletion>(row, prefix);
}

std::optional<ContractClosureKind> closureKindFromIndex(std::optional<std::int64_t> index) {
    if (!index) return std::nullopt;
    return enumFromIndex<ContractClosureKind>(*index);
}
