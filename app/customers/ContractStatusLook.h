#pragma once

#include <QString>

#include "engine/ContractStats.h"
#include "engine/InstallmentStatus.h"

// The status of a contract as its card and its goods-tab card show it: paid up ("خلص"), running
// on time ("جارٍ") or late (the late style's own word).
struct ContractStatusLook {
    InstallmentStatus style;
    QString label;  // empty: the style's own word
};
ContractStatusLook contractStatusLook(const ContractStats& stats);

// What part of the schedule is paid: 1 when nothing is due, else paid ÷ due held to 0 .. 1.
double contractProgress(const ContractStats& stats);
