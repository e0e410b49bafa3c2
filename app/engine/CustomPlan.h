#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/EnumTraits.h"
#include "engine/Plan.h"

// How the customer wants the installments divided.
enum class CustomPlanMode { fixed, firstDifferent, perMonth };
PELLOMAR_ENUM_INFO(CustomPlanMode, "fixed", "firstDifferent", "perMonth");

// A custom division of the plan's total into months.
struct CustomPlanResult {
    std::int64_t months = 0;
    std::int64_t installmentAmount = 0;  // the regular monthly amount
    std::int64_t lastInstallment = 0;
    std::vector<std::int64_t> amounts;  // one per month, summing to the plan's total
    std::int64_t monthsSaved = 0;       // months fewer than the computed plan
    bool operator==(const CustomPlanResult&) const = default;
};

// What the custom plan section holds, with every typed amount already read as piasters (a text
// that does not parse is passed as 0).
struct CustomPlanInputs {
    bool enabled = false;
    CustomPlanMode mode = CustomPlanMode::fixed;
    std::int64_t fixedAmount = 0;
    std::int64_t firstAmount = 0;
    std::int64_t monthsAfterFirst = 0;
    bool mergeRemainder = false;
    std::vector<std::int64_t> monthAmounts;
};

// The custom plan for the section's inputs over the plan's total, or none when it is switched
// off or the inputs make no valid plan.
std::optional<CustomPlanResult> computeCustomPlan(const CustomPlanInputs& inputs,
                                                  const PlanResult& plan,
                                                  std::int64_t roundingUnit);

// a a month until the total is paid; with merge the small remainder joins the last month. An
// amount so small that it needs more than kMaxScheduleMonths months gives no plan.
// computedMonths is the plan's month count, for monthsSaved.
std::optional<CustomPlanResult> fixedInstallmentPlan(std::int64_t a, bool merge,
                                                     std::int64_t computedMonths,
                                                     std::int64_t total);

// first, then the rest split over k months.
std::optional<CustomPlanResult> firstDifferentPlan(std::int64_t first, std::int64_t k,
                                                   std::int64_t roundingUnit, std::int64_t total);

// Every month typed; valid only when all are at least 1 and they sum exactly to total.
std::optional<CustomPlanResult> perMonthPlan(const std::vector<std::int64_t>& amounts,
                                             std::int64_t total);
