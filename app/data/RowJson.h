#pragma once

#include <QDateTime>
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "data/DateTimeValues.h"
#include "data/EnumTraits.h"
#include "data/Errors.h"
#include "data/FieldValues.h"
#include "data/Rows.h"

// JSON forms of rows: one key per field in field order, every key always written. Integers
// as JSON integers, reals as JSON numbers, texts as strings (UTF-8), booleans as true/false,
// enumeration values as their index, date-times as integer milliseconds since the epoch,
// none as null. Kept in operations-log snapshots, from which an undo reads rows back.

using RowJson = nlohmann::ordered_json;

namespace rowjson_detail {
QDateTime decodeDateTime(const RowJson& json, const QString& key);
[[noreturn]] void throwWrongKind(const QString& key, const RowJson& json, const char* wanted);
[[noreturn]] void throwNull(const QString& key);
[[noreturn]] void throwNonFinite(double value);
}  // namespace rowjson_detail

// The JSON value of one field. A non-finite real has no JSON form and fails with a
// RangeError, as does a date-time beyond the range of DateTimeValues.h.
template <RowField T>
RowJson encodeRowJsonValue(const T& v) {
    if constexpr (isOptional<T>) {
        return v ? encodeRowJsonValue(*v) : RowJson(nullptr);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return RowJson(v);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(v)) rowjson_detail::throwNonFinite(v);
        return RowJson(v);
    } else if constexpr (std::is_same_v<T, QString>) {
        return RowJson(v.toStdString());
    } else if constexpr (std::is_same_v<T, bool>) {
        return RowJson(v);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return RowJson(unixMillisOf(v));
    } else {
        return RowJson(std::int64_t{enumIndex(v)});
    }
}

// The field value of type T read from a JSON value (a missing key is passed as null); key
// names the field in errors. null in a field that must hold a value, or a value of another
// kind, fails with a TypeError. Reals accept JSON integers. Date-times take integer
// milliseconds within ±8.64e15 (else a RangeError) or an ISO-8601 text (local time when it
// carries no zone; a FormatError when it does not parse). Enumerations take their index (an
// IndexError outside the declared values).
template <RowField T>
T decodeRowJsonValue(const RowJson& json, const QString& key = {}) {
    if constexpr (isOptional<T>) {
        if (json.is_null()) return std::nullopt;
        return decodeRowJsonValue<typename T::value_type>(json, key);
    } else {
        if (json.is_null()) rowjson_detail::throwNull(key);
        if constexpr (std::is_same_v<T, double>) {
            if (!json.is_number()) rowjson_detail::throwWrongKind(key, json, "a number");
            return json.get<double>();
        } else if constexpr (std::is_same_v<T, QString>) {
            if (!json.is_string()) rowjson_detail::throwWrongKind(key, json, "a string");
            return QString::fromStdString(json.get_ref<const std::string&>());
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!json.is_boolean()) rowjson_detail::throwWrongKind(key, json, "true or false");
            return json.get<bool>();
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            return rowjson_detail::decodeDateTime(json, key);
        } else {
            if (!json.is_number_integer()) rowjson_detail::throwWrongKind(key, json, "an integer");
            if (json.is_number_unsigned() &&
                json.get<std::uint64_t>() >
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw RangeError(
                    QStringLiteral("\"%1\" is out of the 64-bit integer range").arg(key));
            }
            const auto n = json.get<std::int64_t>();
            if constexpr (std::is_same_v<T, std::int64_t>) {
                return n;
            } else {
                return enumFromIndex<T>(n);
            }
        }
    }
}

// Writers, one per row class.
RowJson customerToJson(const Customer& row);
RowJson contractToJson(const Contract& row);
RowJson installmentRowToJson(const InstallmentRow& row);
RowJson paymentToJson(const Payment& row);
RowJson expenseToJson(const Expense& row);
RowJson appSettingToJson(const AppSetting& row);
RowJson appUserToJson(const AppUser& row);
RowJson auditLogDataToJson(const AuditLogData& row);
RowJson syncMarkToJson(const SyncMark& row);
RowJson extraPhotoToJson(const ExtraPhoto& row);
RowJson lookupDeletionToJson(const LookupDeletion& row);

// Readers of the classes that snapshots carry. The argument must be an object (else a
// TypeError); keys the class does not have are ignored, a missing key counts as null.
Customer customerFromJson(const RowJson& json);
Contract contractFromJson(const RowJson& json);
InstallmentRow installmentRowFromJson(const RowJson& json);
Payment paymentFromJson(const RowJson& json);
ExtraPhoto extraPhotoFromJson(const RowJson& json);
