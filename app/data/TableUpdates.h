#pragma once

#include <QString>
#include <compare>
#include <optional>
#include <set>
#include <vector>

// What a write did to a table, as announced to the watchers of that table.
enum class UpdateKind { insert, update, remove };

struct TableUpdate {
    QString table;
    std::optional<UpdateKind> kind;  // none: any kind

    friend bool operator==(const TableUpdate&, const TableUpdate&) = default;
    friend bool operator<(const TableUpdate& a, const TableUpdate& b) {
        if (a.table != b.table) return a.table < b.table;
        return a.kind < b.kind;
    }
};

using TableUpdateSet = std::set<TableUpdate>;

// A delete on one table that the foreign keys carry on to another.
struct TableUpdateRule {
    QString onTable;        // a delete announced here
    TableUpdate resulting;  // is also announced as this
};

// The schema's cascades, in order: contracts to its schedule, payments and sync marks;
// customers to extra photos. contracts.customer_id is RESTRICT, so nothing flows from
// customers to contracts.
const std::vector<TableUpdateRule>& tableUpdateRules();

// The announced updates plus every delete that the cascades imply. Inserts and updates are
// not widened.
TableUpdateSet widenTableUpdates(const TableUpdateSet& announced);
