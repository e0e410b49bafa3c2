#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Overflow-free integer helpers for money arithmetic. Amounts are int64 piasters; a sum or
// product that would leave the int64 range saturates at its end instead of wrapping, so no
// input can reach undefined behaviour. Realistic amounts (up to 10^10 piasters) never come
// near the ends.
namespace safemath {

inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

inline std::int64_t clampWide(__int128 v) {
    if (v > static_cast<__int128>(kMax)) return kMax;
    if (v < static_cast<__int128>(kMin)) return kMin;
    return static_cast<std::int64_t>(v);
}

inline std::int64_t add(std::int64_t a, std::int64_t b) {
    return clampWide(static_cast<__int128>(a) + b);
}

inline std::int64_t sub(std::int64_t a, std::int64_t b) {
    return clampWide(static_cast<__int128>(a) - b);
}

inline std::int64_t mul(std::int64_t a, std::int64_t b) {
    return clampWide(static_cast<__int128>(a) * b);
}

inline std::int64_t neg(std::int64_t a) {
    return clampWide(-static_cast<__int128>(a));
}

// x rounded half away from zero, when it is finite and the result fits in int64.
inline std::optional<std::int64_t> roundToInt64(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const double r = std::round(x);
    // -2^63 is exact in a double; 2^63 is the first value that no longer fits.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

// x rounded half away from zero and held to the int64 range; a non-finite x counts as 0.
inline std::int64_t roundSaturated(double x) {
    if (!std::isfinite(x)) return 0;
    if (auto v = roundToInt64(x)) return *v;
    return x < 0 ? kMin : kMax;
}

// A real that is not finite counts as 0.
inline double finiteOrZero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

}  // namespace safemath
