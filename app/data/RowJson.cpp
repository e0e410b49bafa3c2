/*
 * Turns rows into JSON objects and back by walking the field lists of RowMeta, so no class needs
 * conversion code of its own. rowToJson sends each field through encodeRowJsonValue; rowFromJson
 * looks up each field's key and sends what it finds through decodeRowJsonValue. The helpers in
 * rowjson_detail serve those two templates: they build error texts and decode date-times. The
 * functions at the end only fix the row class for callers.
 */
#include "data/RowJson.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "data/RowMeta.h"

namespace rowjson_detail {

namespace {
// The library's type_name says "number" for integers and reals alike, so the two are told apart
// first; a message about a real where an integer is expected would be unclear otherwise.
QString jsonKindName(const RowJson& json) {
    if (json.is_number_integer()) return QStringLiteral("an integer");
    if (json.is_number()) return QStringLiteral("a real");
    return QString::fromLatin1(json.type_name());
}
}  // namespace

void throwWrongKind(const QString& key, const RowJson& json, const char* wanted) {
    throw TypeError(QStringLiteral("\"%1\" holds %2 where %3 is expected")
                        .arg(key, jsonKindName(json), QString::fromLatin1(wanted)));
}

void throwNull(const QString& key) {
    throw TypeError(QStringLiteral("\"%1\" is null or missing but must hold a value").arg(key));
}

void throwNonFinite(double value) {
    throw RangeError(QStringLiteral("The real %1 has no JSON form").arg(realText(value)));
}

// A local date and time without zone that the clocks skip (a spring change at midnight) is
// taken as the instant that far past the last moment before the change, as if the clock had
// not moved: 00:30 on such a day is 01:30 of the new time. Anything else gives an invalid
// date-time.
QDateTime decodeDateTime(const RowJson& json, const QString& key) {
    if (json.is_number_integer()) {
        // Reading an unsigned value above the signed maximum as std::int64_t would wrap: 2^64 - 1
        // would become -1, a moment just before the epoch. The kind is tested first because a
        // negative number read as unsigned would look huge and be refused.
        if (json.is_number_unsigned() &&
            json.get<std::uint64_t>() > static_cast<std::uint64_t>(maxDateTimeMillis)) {
            throw RangeError(QStringLiteral("\"%1\" is out of the date-time range").arg(key));
        }
        return dateTimeFromUnixMillis(json.get<std::int64_t>());
    }
    // A real does not count as an integer even when whole, so 1000.0 is refused here.
    if (!json.is_string()) {
        throw FormatError(
            QStringLiteral("\"%1\" holds %2, not a date-time").arg(key, jsonKindName(json)));
    }
    const QString text = QString::fromStdString(json.get_ref<const std::string&>()).trimmed();
    const std::optional<QDateTime> d = tryParseDateTime(text);
    if (!d)
        throw FormatError(QStringLiteral("\"%1\" is not an ISO-8601 date-time: %2").arg(key, text));
    // Refuse instants beyond the range of stored date-times as the integer form does.
    return dateTimeFromUnixMillis(d->toMSecsSinceEpoch());
}

}  // namespace rowjson_detail

namespace {

template <class Row>
RowJson rowToJson(const Row& row) {
    RowJson out = RowJson::object();
    forEachRowField(row, [&](const ColumnDef& column, const auto& value) {
        // The key is the column's field name, not its SQL name; ordered_json keeps keys in the
        // order they are added, which is column order.
        out[column.field.toStdString()] = encodeRowJsonValue(value);
    });
    return out;
}

template <class Row>
Row rowFromJson(const RowJson& json) {
    // find answers end on anything but an object, so without this test each field would read as
    // missing and the wrong shape would go unnamed.
    if (!json.is_object()) {
        const auto name = RowMeta<Row>::className;
        throw TypeError(
            QStringLiteral("A %1 must be read from a JSON object, not %2")
                .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                     QString::fromLatin1(json.type_name())));
    }
    // Shared by all calls for one row class: decoding takes a const reference, so neither this
    // null nor a found value is copied.
    static const RowJson missing;  // null
    return buildRow<Row>([&](const ColumnDef& column, auto type) {
        using T = typename decltype(type)::type;
        const auto it = json.find(column.field.toStdString());
        return decodeRowJsonValue<T>(it == json.end() ? missing : *it, column.field);
    });
}

}  // namespace

RowJson customerToJson(const Customer& row) {
    return rowToJson(row);
}
RowJson contractToJson(const Contract& row) {
    return rowToJson(row);
}
RowJson installmentRowToJson(const InstallmentRow& row) {
    return rowToJson(row);
}
RowJson paymentToJson(const Payment& row) {
    return rowToJson(row);
}
RowJson expenseToJson(const Expense& row) {
    return rowToJson(row);
}
RowJson appSettingToJson(const AppSetting& row) {
    return rowToJson(row);
}
RowJson appUserToJson(const AppUser& row) {
    return rowToJson(row);
}
RowJson auditLogDataToJson(const AuditLogData& row) {
    return rowToJson(row);
}
RowJson syncMarkToJson(const SyncMark& row) {
    return rowToJson(row);
}
RowJson extraPhotoToJson(const ExtraPhoto& row) {
    return rowToJson(row);
}
RowJson lookupDeletionToJson(const LookupDeletion& row) {
    return rowToJson(row);
}

Customer customerFromJson(const RowJson& json) {
    return rowFromJson<Customer>(json);
}
Contract contractFromJson(const RowJson& json) {
    return rowFromJson<Contract>(json);
}
InstallmentRow installmentRowFromJson(const RowJson& json) {
    return rowFromJson<InstallmentRow>(json);
}
Payment paymentFromJson(const RowJson& json) {
    return rowFromJson<Payment>(json);
}
ExtraPhoto extraPhotoFromJson(const RowJson& json) {
    return rowFromJson<ExtraPhoto>(json);
}
