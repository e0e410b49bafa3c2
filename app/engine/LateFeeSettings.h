#pragma once

#include <cstdint>

#include "data/EnumTraits.h"

// The late-fee rule of the shop (settings "late_fee_mode", "late_fee_amount",
// "late_fee_grace", "late_fee_cap").
enum class LateFeeMode { off, perDay, fixed };
PELLOMAR_ENUM_INFO(LateFeeMode, "off", "perDay", "fixed");

struct LateFeeSettings {
    LateFeeMode mode = LateFeeMode::off;
    std::int64_t amount = 0;  // piasters
    std::int64_t grace = 3;   // days, 0 .. 3650
    std::int64_t cap = 0;     // piasters; 0 means no cap
    bool operator==(const LateFeeSettings&) const = default;
};
