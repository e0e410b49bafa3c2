/*
 * Builds plan inputs for tests with the margin set to zero, so amounts follow from the arguments
 * alone.
 */
#include "testkit/PlanInputs.h"

PlanInput termsInput(std::int64_t cost, std::int64_t down, std::int64_t months,
                     std::int64_t fixedInterest) {
    PlanInput in;
    in.cost = cost;
    in.marginType = MarginType::amount;
    in.marginValue = 0;
    in.downPayment = down;
    in.months = months;
    in.interestMode = InterestMode::fixedAmount;
    in.interestValue = static_cast<double>(fixedInterest);
    // The unit is in piasters: 1000 are 10 ج.
    in.roundingUnit = 1000;
    return in;
}

PlanInput cashInput(std::int64_t cost) {
    PlanInput in;
    in.cost = cost;
    in.marginType = MarginType::percent;
    in.marginValue = 0;
    in.downPayment = 0;
    // Zero months leave nothing to spread, so the interest is zero as well.
    in.months = 0;
    in.interestMode = InterestMode::totalPercent;
    in.interestValue = 0;
    in.roundingUnit = 1000;
    return in;
}
