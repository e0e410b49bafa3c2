#pragma once

#include "data/EnumTraits.h"

// How the profit of installment contracts is recognised (setting "profit_method").
enum class ProfitMethod { proportional, costRecoveryFirst };
PELLOMAR_ENUM_INFO(ProfitMethod, "proportional", "costRecoveryFirst");
