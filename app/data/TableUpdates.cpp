/*
 * Widens a set of announced table writes by the deletes that follow from them, using a fixed rule
 * table and a work list: each delete taken from the list can add further ones, so chains of rules
 * are followed too.
 */
#include "data/TableUpdates.h"

const std::vector<TableUpdateRule>& tableUpdateRules() {
    static const std::vector<TableUpdateRule> rules = {
        {QStringLiteral("contracts"), {QStringLiteral("installment_rows"), UpdateKind::remove}},
        {QStringLiteral("contracts"), {QStringLiteral("payments"), UpdateKind::remove}},
        {QStringLiteral("contracts"), {QStringLiteral("sync_marks"), UpdateKind::remove}},
        {QStringLiteral("customers"), {QStringLiteral("extra_photos"), UpdateKind::remove}},
    };
    return rules;
}

TableUpdateSet widenTableUpdates(const TableUpdateSet& announced) {
    std::vector<TableUpdate> work(announced.begin(), announced.end());
    TableUpdateSet result;
    while (!work.empty()) {
        TableUpdate update = std::move(work.back());
        work.pop_back();
        result.insert(update);
        // An update without a kind may be a delete and is widened as one: contracts with no kind
        // also yields removes on installment_rows, payments and sync_marks.
        const bool isDelete = !update.kind || *update.kind == UpdateKind::remove;
        if (!isDelete) continue;
        for (const TableUpdateRule& rule : tableUpdateRules()) {
            if (rule.onTable == update.table && !result.contains(rule.resulting))
                work.push_back(rule.resulting);
        }
    }
    return result;
}
