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

std::int64_t backfillLookupCodes(Db& db) {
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
