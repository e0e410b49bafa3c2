#pragma once

#include "data/EnumTraits.h"

// Whether this computer holds the shop's work (stored by value name in the role file).
enum class HandoffRole { holder, notHolder, unknown };
PELLOMAR_ENUM_INFO(HandoffRole, "holder", "notHolder", "unknown");
