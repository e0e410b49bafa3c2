#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

#include "data/Errors.h"

// One slot of a companion: absent, or present with a value. A slot of a nullable column is a
// Value<std::optional<T>>, present with none to write NULL.
template <class T>
class Value {
  public:
    using ValueType = T;

    // Absent.
    Value() = default;

    // Present with the given value.
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U>)
        Value(U&& value)
        : value_(std::in_place, std::forward<U>(value)) {}

    static Value absent() { return Value(); }

    bool present() const { return value_.has_value(); }

    // The value of a present slot; a StateError for an absent one.
    const T& value() const {
        if (!value_) throw StateError(QStringLiteral("Value.absent() has no value"));
        return *value_;
    }

    // The value when present, else the given fallback.
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }

    bool operator==(const Value&) const = default;

  private:
    std::optional<T> value_;
};
