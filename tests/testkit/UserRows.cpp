/*
 * Hashes the PIN on the calling thread, then runs the insert through the database and hands back
 * its id.
 */
#include "testkit/UserRows.h"

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/QueryHelpers.h"
#include "security/PinHash.h"
#include "testkit/WorkerCalls.h"

std::int64_t insertUserRow(AppDatabase& database, const QString& name, UserRole role,
                           const QString& pin, std::int64_t permissions) {
    QString hash, salt;
    // Without a PIN both hash and salt stay empty in the row.
    if (!pin.isEmpty()) {
        salt = newPinSalt();
        hash = hashPin(pin, salt);
    }
    const auto row = appUserInsertCompanion(name, hash, salt, role, permissions);
    return runOn(database, [row](Db& db) { return insertAppUser(db, row); });
}
