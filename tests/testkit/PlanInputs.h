#pragma once

#include <cstdint>

#include "engine/Plan.h"

// Installment terms without margin or interest of their own: the price is the cost, the given
// down payment, months of equal amounts (a fixed interest on top when given), rounded to 10 ج.
PlanInput termsInput(std::int64_t cost, std::int64_t down, std::int64_t months,
                     std::int64_t fixedInterest = 0);

// A cash sale at the cost, without margin, rounded to 10 ج.
PlanInput cashInput(std::int64_t cost);
