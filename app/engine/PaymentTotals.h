#pragma once

#include <cstdint>
#include <vector>

#include "data/Rows.h"

// A contract's payments added up by what they pay: its late fees apart from the rest (the down
// payment and the installments). Each sum is held to the int64 range.
struct PaymentTotals {
    std::int64_t received = 0;  // payments other than late fees
    std::int64_t lateFees = 0;  // late fees collected

    bool operator==(const PaymentTotals&) const = default;
};

PaymentTotals totalPayments(const std::vector<Payment>& payments);
