#include "lookup/LookupCodeStore.h"

#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/QueryHelpers.h"
#include "lookup/LookupCode.h"
#include "platform/Platform.h"

QString generateLookupCode(Db& db, SecureRandom& random) {
    const auto isTaken = [&db](const QString& code) {
        return db
            .queryOne(QStringLiteral("SELECT 1 FROM contracts WHERE lookup_code = ? LIMIT 1"),
                      {code})
            .has_value();
    };
    return generateLookupCode(isTaken, random);
}

QString generateLookupCode(Db& db) {
    return generateLookupCode(db, Platform::secureRandom());
}

namespace {

// Whether some contract has no code, told by two counts over indexes instead of a read of the
// contracts table: SQLite counts all contracts over its smallest index, and the coded ones
// over the lookup-code index, which holds only them. The backfill runs at every start and
// nearly always finds nothing to do.
bool someContractLacksCode(Db& db) {
    const auto row = db.queryOne(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM contracts)"
                       " > (SELECT COUNT(*) FROM contracts WHERE lookup_code IS NOT NULL)"));
    return row && std::get<std::int64_t>(row->at(0)) != 0;
}

}  // namespace

std::int64_t backfillLookupCodes(Db& db) {
    if (!someContractLacksCode(db)) return 0;
    const auto rows =
        db.query(QStringLiteral("SELECT id FROM contracts WHERE lookup_code IS NULL ORDER BY id"));
    for (const auto& row : rows) {
        const std::int64_t id = std::get<std::int64_t>(row.at(0));
        const QString code = generateLookupCode(db);
        db.execute(QStringLiteral("UPDATE contracts SET lookup_code = ? WHERE id = ?"), {code, id});
    }
    return static_cast<std::int64_t>(rows.size());
}

std::optional<Contract> contractByTypedLookupCode(Db& db, const QString& typed) {
    return contractByLookupCode(db, normalizeLookupCode(typed));
}

QFuture<QString> generateLookupCode(AppDatabase& database) {
    return database.run([](Db& db) { return generateLookupCode(db); });
}

QFuture<std::int64_t> backfillLookupCodes(AppDatabase& database) {
    return database.run([](Db& db) { return backfillLookupCodes(db); });
}

QFuture<std::optional<Contract>> contractByTypedLookupCode(AppDatabase& database,
                                                           const QString& typed) {
    return database.contractByLookupCode(normalizeLookupCode(typed));
}
