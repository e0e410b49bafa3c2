#pragma once

#include <QFile>
#include <stdexcept>

#include "data/Db.h"
#include "testkit/QtPrinters.h"

// The first column of the first row of a query (NULL when there is no row).
inline SqlValue scalar(Db& db, const QString& sql, const Db::Binds& binds = {}) {
    const auto row = db.queryOne(sql, binds);
    return row && row->size() > 0 ? row->at(0) : SqlValue{};
}

// The same, as an integer; throws when it is not one.
inline std::int64_t intScalar(Db& db, const QString& sql, const Db::Binds& binds = {}) {
    const SqlValue v = scalar(db, sql, binds);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    throw std::runtime_error(("not an integer: " + sql).toStdString());
}

inline std::int64_t rowCount(Db& db, const QString& table) {
    return intScalar(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
