#include "data/RowReaders.h"

#include <array>
#include <memory>

#include "data/FieldValues.h"
#include "data/LocalDateTimeMemo.h"
#include "data/LocalOffsets.h"
#include "data/RowMeta.h"

namespace {

// Whether the result's labels from firstColumn on are exactly the table's column names in
// order, as with SELECT * of that table. The answer holds for every row of one result, so it is
// kept for the last few results read on this thread; each kept entry holds its labels, so the
// labels cannot be replaced by others at the same address while the entry is there.
bool columnsInOrder(const ResultRow& result, const std::vector<ColumnDef>& columns,
                    std::size_t firstColumn) {
    struct Entry {
        std::shared_ptr<const std::vector<QString>> labels;
        const ColumnDef* columns = nullptr;
        std::size_t firstColumn = 0;
        bool inOrder = false;
    };
    thread_local std::array<Entry, 4> kept;
    thread_local std::size_t next = 0;
    const auto& labels = result.labels();
    if (!labels) return false;
    for (const Entry& e : kept)
        if (e.labels == labels && e.columns == columns.data() && e.firstColumn == firstColumn)
            return e.inOrder;
    bool inOrder = firstColumn + columns.size() <= labels->size();
    for (std::size_t i = 0; inOrder && i < columns.size(); ++i)
        inOrder = (*labels)[firstColumn + i] == columns[i].name;
    kept[next] = {labels, columns.data(), firstColumn, inOrder};
    next = (next + 1) % kept.size();
    return inOrder;
}

// A date-time column as every reader takes it: the local date-time of the stored instant.
struct ZoneDateTimes {
    QDateTime operator()(const SqlValue& v, const QString& column) const {
        return fromSqlValue<QDateTime>(v, column);
    }
};

// The same through a cache of the zone's offsets: the same checks, the same instant, date and
// time of day.
struct CachedOffsetDateTimes {
    LocalOffsets& offsets;
    QDateTime operator()(const SqlValue& v, const QString& column) const {
        return offsets.dateTimeOf(fromSqlValue<std::int64_t>(v, column));
    }
};

// The same, each stored value turned by the zone once per pass.
struct MemoDateTimes {
    LocalDateTimeMemo& memo;
    QDateTime operator()(const SqlValue& v, const QString& column) const {
        const auto* stored = std::get_if<std::int64_t>(&v);
        if (!stored) return fromSqlValue<QDateTime>(v, column);
        return memo.get(*stored, [&] { return fromSqlValue<QDateTime>(v, column); });
    }
};

template <class Row, class DateTimes = ZoneDateTimes>
Row readRow(const ResultRow& result, const QString& prefix, std::size_t firstColumn = 0,
            DateTimes dateTimes = {}) {
    static const SqlValue null;
    const auto& columns = RowMeta<Row>::table().columns;
    const bool inOrder = prefix.isEmpty() && columnsInOrder(result, columns, firstColumn);
    return buildRow<Row>([&](const ColumnDef& column, auto type) {
        using T = typename decltype(type)::type;
        QString prefixed;
        const QString& label =
            prefix.isEmpty() ? column.name : (prefixed = prefix + QLatin1Char('.') + column.name);
        // Columns of SELECT * come in column order: look at the column's own position first.
        const auto position = firstColumn + static_cast<std::size_t>(&column - columns.data());
        const SqlValue* value = inOrder ? &result.at(position) : result.find(label, position);
        const SqlValue& v = value ? *value : null;
        if constexpr (std::is_same_v<T, QDateTime>) {
            return dateTimes(v, label);
        } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
            return isNull(v) ? T{} : T{dateTimes(v, label)};
        } else {
            return fromSqlValue<T>(v, label);
        }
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
InstallmentRow readInstallmentRow(const ResultRow& row, LocalDateTimeMemo& memo) {
    return readRow<InstallmentRow>(row, {}, 0, MemoDateTimes{memo});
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
AuditLogData readAuditLogRow(const ResultRow& row, LocalOffsets& offsets) {
    return readRow<AuditLogData>(row, {}, 0, CachedOffsetDateTimes{offsets});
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
