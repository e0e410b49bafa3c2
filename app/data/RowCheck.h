#pragma once

#include <QString>
#include <vector>

#include "data/Schema.h"
#include "data/SqlValue.h"

// The test every insert and update passes before its statement is sent. On an insert every
// required column must be present; on both, a present NOT NULL column must not hold a null.
// Enumeration columns are left out of the test. Names that are not columns of the table, and
// columns given twice, are refused as well, since the names go into the statement's text.
// Yields one line per failing column ("customers.name: ..."), in column order.
std::vector<QString> rowProblems(const TableDef& table, const ColumnValues& values,
                                 bool isInserting);

// Throws InvalidDataError listing every problem, one per line, when there is any.
void checkRow(const TableDef& table, const ColumnValues& values, bool isInserting);
