/*
 * Runs SQLite's quick check on an open database and turns the result into text that describes the
 * damage. The whole file is checked first. If that check fails on a read instead of returning
 * lines, the account is rebuilt table by table behind the failure's message. Errors that do not
 * point to damage pass through to the caller.
 */
#include "data/FileCheck.h"

#include <sqlite3.h>

#include <QStringList>

#include "data/Db.h"

namespace {

bool isDamageFailure(const SqliteError& e) {
    return e.resultCode == SQLITE_CORRUPT || e.resultCode == SQLITE_NOTADB ||
           e.resultCode == SQLITE_IOERR;
}

QStringList checkLines(Db& db, const QString& sql) {
    QStringList lines;
    for (const ResultRow& row : db.query(sql))
        for (std::size_t i = 0; i < row.size(); ++i) {
            const auto* text = std::get_if<QString>(&row.at(i));
            // A value that is not text becomes "?", which can never equal the lone "ok" and so
            // counts as damage.
            lines << (text ? *text : QStringLiteral("?"));
        }
    return lines;
}

// When the whole check stops at the first damaged page, the account names the damage table by
// table, so that two different damages do not read alike.
QString damageByTable(Db& db, const QString& failure) {
    QStringList lines{failure};
    try {
        for (const ResultRow& row :
             db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                     "ORDER BY name"))) {
            const auto* name = std::get_if<QString>(&row.at(0));
            if (!name) continue;
            QString quoted = *name;
            // Doubling keeps the name inside its SQL literal: a table named a'b is asked for as
            // 'a''b'.
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            try {
                const QStringList table = checkLines(
                    db, QStringLiteral("PRAGMA quick_check('") + quoted + QStringLiteral("')"));
                if (table != QStringList{QStringLiteral("ok")})
                    lines << *name + QStringLiteral(": ") + table.join(QLatin1Char('\n'));
            } catch (const SqliteError& e) {
                // One unreadable table adds its message and the loop goes on to the next.
                if (!isDamageFailure(e)) throw;
                lines << *name + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
    } catch (const SqliteError& e) {
        // If the list of tables cannot be read either, the lines gathered so far, at least the
        // first failure, are the account.
        if (!isDamageFailure(e)) throw;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

std::optional<QString> quickCheckDamageReport(Db& db) {
    QString failure;
    try {
        const QStringList lines = checkLines(db, QStringLiteral("PRAGMA quick_check"));
        if (lines == QStringList{QStringLiteral("ok")}) return std::nullopt;
        return lines.join(QLatin1Char('\n'));
    } catch (const SqliteError& e) {
        if (!isDamageFailure(e)) throw;
        failure = QString::fromUtf8(e.what());
    }
    return damageByTable(db, failure);
}

bool quickCheckFindsDamage(Db& db) {
    return quickCheckDamageReport(db).has_value();
}
