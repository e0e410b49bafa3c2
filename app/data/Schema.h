#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The database's schema as data: every column is defined once and writes its own SQL text,
// so the create path and the upgrade path define a column identically.

inline constexpr int schemaVersion = 15;

enum class SqlType { integer, text, real };

// What a column holds in the row classes.
enum class FieldKind { integer, real, text, boolean, dateTime, enumeration };

struct ColumnDef {
    QString name;       // SQL name, snake_case
    QString tableName;  // table it belongs to
    QString field;      // field name in rows, companions and JSON, lowerCamelCase
    FieldKind kind = FieldKind::integer;
    bool nullable = false;
    bool required = false;  // an insert must give it
    QString defaultSql;     // the DEFAULT part without the keyword; empty when none
    QString constraint;     // PRIMARY KEY AUTOINCREMENT, a CHECK or a REFERENCES clause
    int enumCount = 0;      // declared values of an enumeration column

    SqlType sqlType() const;
    // "name" TYPE NOT NULL|NULL [DEFAULT d] [constraint]
    QString definitionSql() const;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;  // key column names
    bool hasAliasForm = true;

    bool hasAutoincrement() const;
    const ColumnDef* column(const QString& columnName) const;
    const ColumnDef& columnOrThrow(const QString& columnName) const;

    // CREATE TABLE IF NOT EXISTS "t" (...);
    QString createSql() const;
    // ALTER TABLE "t" ADD COLUMN <definition>;
    QString addColumnSql(const ColumnDef& column) const;
    // PRAGMA table_info("t")
    QString tableInfoSql() const;
    // "t"."c1", "t"."c2", ... in column order: a select list that reads the table's columns
    // under their bare names beside another table's.
    QString qualifiedColumnsSql() const;
};

namespace schema {

const TableDef& customers();
const TableDef& contracts();
const TableDef& installmentRows();
const TableDef& payments();
const TableDef& expenses();
const TableDef& appSettings();
const TableDef& appUsers();
const TableDef& auditLog();
const TableDef& syncMarks();
const TableDef& extraPhotos();
const TableDef& lookupDeletions();

// The eleven tables in schema order.
const std::vector<const TableDef*>& allTables();
const TableDef* tableNamed(const QString& name);

// The partial unique index on lookup codes and the five plain indexes, in creation order.
QString lookupCodeIndexSql();
const QStringList& plainIndexSql();

// The current-time default of creation stamps.
QString nowDefaultSql();

}  // namespace schema
