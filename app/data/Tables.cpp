/*
 * Checks column values against a table's definition and tells whether two table objects stand for
 * the same table.
 */
#include "data/Tables.h"

#include <typeinfo>

#include "data/RowCheck.h"

std::vector<QString> TableObject::validateIntegrity(const ColumnValues& values,
                                                    bool isInserting) const {
    return rowProblems(*def_, values, isInserting);
}

bool TableObject::operator==(const TableObject& other) const {
    // Definitions and databases are compared by address, not by content.
    return typeid(*this) == typeid(other) && def_ == other.def_ &&
           aliasedName() == other.aliasedName() && database_ == other.database_;
}
