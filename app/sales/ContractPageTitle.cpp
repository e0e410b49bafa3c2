/*
 * Picks the heading of a contract page; trimming only tests for a blank name, so the name itself
 * comes back untrimmed.
 */
#include "sales/ContractPageTitle.h"

#include "engine/ContractBundle.h"

QString contractPageTitle(const ContractBundle* bundle, const QString& openerTitle) {
    if (bundle && !bundle->contract.deviceName.trimmed().isEmpty())
        return bundle->contract.deviceName;
    if (!openerTitle.isEmpty()) return openerTitle;
    return QStringLiteral("السلعة");
}
