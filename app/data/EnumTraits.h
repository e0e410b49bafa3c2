#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "data/Errors.h"

// Declared order, names and text forms of the program's enumerations. Each enumeration
// specialises EnumInfo with its name and its value names in declared order; the index of a
// value is its position there.
template <class E>
struct EnumInfo;

template <class E>
constexpr int enumIndex(E value) {
    return static_cast<int>(value);
}

template <class E>
constexpr int enumCount() {
    return static_cast<int>(EnumInfo<E>::names.size());
}

// The value's own name, as spelled in the program ("earlySettlement").
template <class E>
QString enumValueName(E value) {
    const auto& names = EnumInfo<E>::names;
    const auto i = static_cast<std::size_t>(enumIndex(value));
    if (i >= names.size()) return QString();
    return QString::fromLatin1(names[i].data(), static_cast<qsizetype>(names[i].size()));
}

// The text form: the enumeration's name, a full stop and the value's name.
template <class E>
QString enumTextForm(E value) {
    return QString::fromLatin1(EnumInfo<E>::typeName.data(),
                               static_cast<qsizetype>(EnumInfo<E>::typeName.size())) +
           QLatin1Char('.') + enumValueName(value);
}

// The value at a declared index; any other index fails with an IndexError.
template <class E>
E enumFromIndex(std::int64_t index) {
    if (index < 0 || index >= enumCount<E>()) {
        throw IndexError(
            QStringLiteral("Index out of range: %1 is not a valid index of %2")
                .arg(index)
                .arg(QString::fromLatin1(EnumInfo<E>::typeName.data(),
                                         static_cast<qsizetype>(EnumInfo<E>::typeName.size()))));
    }
    return static_cast<E>(index);
}

// The value whose name is the given text, or none.
template <class E>
std::optional<E> enumFromName(const QString& name) {
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

#define PELLOMAR_ENUM_INFO(E, ...)                                                    \
    template <>                                                                       \
    struct EnumInfo<E> {                                                              \
        static constexpr std::string_view typeName = #E;                              \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    }
