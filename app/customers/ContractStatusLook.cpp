/*
 * Turns a contract's computed stats into what its card shows: a status style with its label, and
 * the paid fraction of its schedule.
 */
#include "customers/ContractStatusLook.h"

#include <algorithm>

ContractStatusLook contractStatusLook(const ContractStats& stats) {
    if (stats.remaining < 1) return {InstallmentStatus::paid, QStringLiteral("خلص")};
    if (stats.overdueAmount < 1) return {InstallmentStatus::upcoming, QStringLiteral("جارٍ")};
    return {InstallmentStatus::late, QString()};
}

double contractProgress(const ContractStats& stats) {
    if (stats.totalDue < 1) return 1.0;
    // Paying 150 against 120 due gives 1.25, held to 1.0.
    return std::clamp(static_cast<double>(stats.totalPaid) / static_cast<double>(stats.totalDue),
                      0.0, 1.0);
}
