#pragma once

#include <QString>
#include <cstdint>

#include "shell/MoneyText.h"

// The piasters of a typed amount field, 0 when it is empty or does not parse.
inline std::int64_t typedAmountOrZero(const QString& typed) {
    return parseMoneyInput(typed).value_or(0);
}
