/*
 * Checks the column values of a write against the table definition and gathers every problem
 * before refusing, so one exception can name them all; problems with the given names come first,
 * then those of the table's columns in table order.
 */
#include "data/RowCheck.h"

#include <QStringList>

#include "data/Errors.h"

std::vector<QString> rowProblems(const TableDef& table, const ColumnValues& values,
                                 bool isInserting) {
    std::vector<QString> problems;
    const auto line = [&](const QString& column, const char* reason) {
        problems.push_back(table.name + QLatin1Char('.') + column + QStringLiteral(": ") +
                           QString::fromLatin1(reason));
    };

    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString& name = values[i].first;
        if (!table.column(name)) {
            line(name, "no such column in this table");
            continue;
        }
        // Only earlier entries are compared, so the first is never reported: a name given three
        // times yields two lines.
        for (std::size_t j = 0; j < i; ++j) {
            if (values[j].first == name) {
                line(name, "given more than once");
                break;
            }
        }
    }

    for (const ColumnDef& column : table.columns) {
        if (column.kind == FieldKind::enumeration) continue;
        const SqlValue* given = nullptr;
        for (const auto& [name, value] : values) {
            if (name == column.name) {
                given = &value;
                break;
            }
        }
        // A column left out of an update is no problem, required or not; one given twice is judged
        // by its first value.
        if (!given) {
            if (isInserting && column.required) line(column.name, "required, but not given");
        } else if (!column.nullable && isNull(*given)) {
            line(column.name, "must not be null");
        }
    }
    return problems;
}

void checkRow(const TableDef& table, const ColumnValues& values, bool isInserting) {
    const std::vector<QString> problems = rowProblems(table, values, isInserting);
    if (problems.empty()) return;
    QStringList lines(problems.begin(), problems.end());
    throw InvalidDataError(lines.join(QLatin1Char('\n')));
}
