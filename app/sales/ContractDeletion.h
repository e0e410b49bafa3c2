#pragma once

#include <QString>

#include "engine/ContractMoney.h"

// What deleting a contract gains or loses, as the delete sheet says it: a headline and, when
// there is one, a second paragraph on the profit that will not come.
struct DeletionImpact {
    QString text;
    bool loss = false;  // what came in is below the cost
    bool operator==(const DeletionImpact&) const = default;
};

DeletionImpact deletionImpact(const ContractMoneySummary& s);
