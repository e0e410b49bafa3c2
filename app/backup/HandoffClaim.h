#pragma once

#include "data/EnumTraits.h"

// The outcome of claiming the work for this computer; never stored.
enum class HandoffClaim { taken, lostBeforeClaim, lostRace, unknown };
PELLOMAR_ENUM_INFO(HandoffClaim, "taken", "lostBeforeClaim", "lostRace", "unknown");
