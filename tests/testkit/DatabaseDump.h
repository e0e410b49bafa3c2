#pragma once

#include <QString>
#include <QStringList>
#include <map>

#include "data/Db.h"
#include "data/Schema.h"

// Every row of every table as text, keyed by table name: two dumps compare equal exactly when
// no table differs. Reals are written with all their digits, NULL as "NULL". Without schedule
// row ids the months are compared by contract and number only (a schedule written back from a
// snapshot inserts months again under new ids).
inline std::map<QString, QStringList> dumpTables(Db& db, bool withAuditLog = true,
                                                 bool withScheduleRowIds = true) {
    std::map<QString, QStringList> out;
    for (const TableDef* table : schema::allTables()) {
        if (!withAuditLog && table->name == QLatin1String("audit_log")) continue;
        QStringList& lines = out[table->name];
        const bool schedule = table->name == QLatin1String("installment_rows");
        const QString order = schedule && !withScheduleRowIds
                                  ? QStringLiteral("contract_id, number")
                                  : QStringLiteral("rowid");
        for (const auto& row :
             db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table->name, order))) {
            QStringList cells;
            for (std::size_t i = schedule && !withScheduleRowIds ? 1 : 0; i < row.size(); ++i) {
                const SqlValue& v = row.at(i);
                if (isNull(v))
                    cells << QStringLiteral("NULL");
                else if (const auto* n = std::get_if<std::int64_t>(&v))
                    cells << QString::number(*n);
                else if (const auto* d = std::get_if<double>(&v))
                    cells << QString::number(*d, 'g', 17);
                else
                    cells << QLatin1Char('\'') + std::get<QString>(v) + QLatin1Char('\'');
            }
            lines << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Makes every insert (or update, or delete) on table fail with "injected failure" until the
// connection closes or dropInjectedFailure is called.
inline void injectFailure(Db& db, const QString& table,
                          const QString& event = QStringLiteral("INSERT")) {
    db.execute(QStringLiteral("CREATE TEMP TRIGGER injected_failure BEFORE %1 ON \"%2\" BEGIN "
                              "SELECT RAISE(ABORT, 'injected failure'); END")
                   .arg(event, table));
}

inline void dropInjectedFailure(Db& db) {
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.injected_failure"));
}
