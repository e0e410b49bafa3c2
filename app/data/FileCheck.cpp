#include "data/FileCheck.h"

#include <sqlite3.h>

#include "data/Db.h"

bool quickCheckFindsDamage(Db& db) {
    try {
        const std::vector<ResultRow> rows = db.query(QStringLiteral("PRAGMA quick_check"));
        if (rows.size() != 1 || rows.front().size() != 1) return true;
        const auto* text = std::get_if<QString>(&rows.front().at(0));
        return !text || *text != QLatin1String("ok");
    } catch (const SqliteError& e) {
        if (e.resultCode == SQLITE_CORRUPT || e.resultCode == SQLITE_NOTADB ||
            e.resultCode == SQLITE_IOERR)
            return true;
        throw;
    }
}
