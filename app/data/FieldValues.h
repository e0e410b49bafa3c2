#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "data/DateTimeValues.h"
#include "data/EnumTraits.h"
#include "data/Errors.h"
#include "data/SqlValue.h"
#include "data/Value.h"

// The value rules that rows, companions and row readers share, one per field type: integer
// (std::int64_t), real (double), text (QString), boolean, date-time (QDateTime), the
// enumerations, and std::optional of each for the nullable fields.

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool isOptional = IsOptional<T>::value;

template <class T>
concept RowEnum = std::is_enum_v<T> && requires {
    EnumInfo<T>::names;
};

template <class T>
concept PlainField = std::same_as<T, std::int64_t> || std::same_as<T, double> ||
    std::same_as<T, QString> || std::same_as<T, bool> || std::same_as<T, QDateTime> || RowEnum<T>;

template <class T>
concept RowField = PlainField<T> ||(isOptional<T>&& PlainField<typename T::value_type>);

// ---- text form ----

// Shortest decimal text that reads back as the same double, ".0" added to whole values;
// exponent form for magnitudes of 1e21 and above or below 1e-6 ("1e+21", "1.5e-7").
QString realText(double value);

template <RowField T>
QString fieldText(const T& v) {
    if constexpr (isOptional<T>) {
        return v ? fieldText(*v) : QStringLiteral("null");
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return QString::number(v);
    } else if constexpr (std::is_same_v<T, double>) {
        return realText(v);
    } else if constexpr (std::is_same_v<T, QString>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return dateTimeText(v);
    } else {
        return enumTextForm(v);
    }
}

template <RowField T>
QString slotText(const Value<T>& slot) {
    return slot.present() ? QStringLiteral("Value(") + fieldText(slot.value()) + QLatin1Char(')')
                          : QStringLiteral("Value.absent()");
}

// ---- SQL values ----

// Integers and texts as they are, reals as reals, booleans as 1 or 0, date-times as Unix
// seconds, enumeration values as their index, none as NULL.
template <RowField T>
SqlValue toSqlValue(const T& v) {
    if constexpr (isOptional<T>) {
        return v ? toSqlValue(*v) : SqlValue{};
    } else if constexpr (std::is_same_v<T, bool>) {
        return SqlValue{std::int64_t{v ? 1 : 0}};
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return SqlValue{unixSecondsOf(v)};
    } else if constexpr (RowEnum<T>) {
        return SqlValue{std::int64_t{enumIndex(v)}};
    } else {
        return SqlValue{v};
    }
}

namespace fieldvalues_detail {
[[noreturn]] void throwWrongSqlKind(const QString& column, const SqlValue& v, const char* wanted);
[[noreturn]] void throwSqlNull(const QString& column);
}  // namespace fieldvalues_detail

// The field value of one column as read from the database. NULL in a field that must hold a
// value fails with a TypeError, a value of the wrong SQL kind too; an enumeration index outside
// the declared values fails with an IndexError. An integer is accepted for a real (SQLite hands
// over whole REAL values as integers in some expressions); booleans read 0 as false and any
// other integer as true.
template <RowField T>
T fromSqlValue(const SqlValue& v, const QString& column) {
    if constexpr (isOptional<T>) {
        if (isNull(v)) return std::nullopt;
        return fromSqlValue<typename T::value_type>(v, column);
    } else {
        if (isNull(v)) fieldvalues_detail::throwSqlNull(column);
        if constexpr (std::is_same_v<T, double>) {
            if (const auto* d = std::get_if<double>(&v)) return *d;
            if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
            fieldvalues_detail::throwWrongSqlKind(column, v, "a real");
        } else if constexpr (std::is_same_v<T, QString>) {
            if (const auto* s = std::get_if<QString>(&v)) return *s;
            fieldvalues_detail::throwWrongSqlKind(column, v, "a text");
        } else {
            const auto* i = std::get_if<std::int64_t>(&v);
            if (!i) fieldvalues_detail::throwWrongSqlKind(column, v, "an integer");
            if constexpr (std::is_same_v<T, std::int64_t>) {
                return *i;
            } else if constexpr (std::is_same_v<T, bool>) {
                return *i != 0;
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                return dateTimeFromUnixSeconds(*i);
            } else {
                return enumFromIndex<T>(*i);
            }
        }
    }
}

// ---- hash ----

inline void hashCombine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Equal values hash alike: reals by numeric value (0.0 and -0.0 alike), date-times by instant.
template <RowField T>
std::size_t fieldHash(const T& v) {
    if constexpr (isOptional<T>) {
        return v ? fieldHash(*v) ^ 0x5bd1e995ULL : 0x27d4eb2dULL;
    } else if constexpr (std::is_same_v<T, double>) {
        return std::hash<double>{}(v == 0.0 ? 0.0 : v);
    } else if constexpr (std::is_same_v<T, QString>) {
        return static_cast<std::size_t>(qHash(v));
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return v.isValid() ? std::hash<qint64>{}(v.toMSecsSinceEpoch()) : 0x9e3779b9ULL;
    } else if constexpr (RowEnum<T>) {
        return std::hash<int>{}(enumIndex(v));
    } else {
        return std::hash<T>{}(v);
    }
}
