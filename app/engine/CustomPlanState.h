#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "engine/CustomPlan.h"
#include "engine/Plan.h"

// What the custom plan card holds for its screen: the switch, the mode, the merge choice, the
// months after the first and the typed amounts (pounds, as typed).
struct CustomPlanState {
    QString fixedAmountText;
    QString firstAmountText;
    QStringList monthTexts;
    bool enabled = false;
    bool mergeRemainder = false;
    CustomPlanMode mode = CustomPlanMode::fixed;
    std::int64_t monthsAfterFirst = 0;
};

// The state with every typed amount read as piasters (0 when it does not parse).
CustomPlanInputs customPlanInputs(const CustomPlanState& state);

// The card's actions on the state.
void switchCustomPlan(CustomPlanState& state, bool on, const PlanResult& plan);
void chooseCustomPlanMode(CustomPlanState& state, CustomPlanMode mode, const PlanResult& plan);
// The plan total less the typed month amounts (each 0 when unreadable).
std::int64_t perMonthDifference(const CustomPlanState& state, const PlanResult& plan);
// Puts the difference on the last month when the sum stays above 0; false when nothing changed.
bool putDifferenceOnLastMonth(CustomPlanState& state, const PlanResult& plan);

// The card's texts.
QString customPlanSwitchSubtitle(const PlanResult& plan, std::int64_t monthsDone);
QString customPlanHint(CustomPlanMode mode);
QString perMonthDifferenceText(std::int64_t difference);
QStringList customPlanSummaryLines(const CustomPlanResult& custom, const PlanResult& plan,
                                   std::int64_t monthsDone);
