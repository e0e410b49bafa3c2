#pragma once

#include <cstdint>
#include <optional>

// A typed amount already read by the money parser (none when the field is empty or does not
// parse), as piasters with none counting as 0.
inline std::int64_t typedAmountOrZero(std::optional<std::int64_t> parsed) {
    return parsed.value_or(0);
}
