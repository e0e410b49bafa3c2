#pragma once

#include <QFuture>
#include <QString>
#include <cstdint>

class AppDatabase;
class Db;
class SecureRandom;

// The database side of lookup codes: drawing a code that no contract holds yet, and giving
// every contract without a code one.

// A new formatted code that no contracts row holds, drawn from the given random source (the
// platform's by default). Fails with a StateError after 32 tries that all met a held code.
QString generateLookupCode(Db& db, SecureRandom& random);
QString generateLookupCode(Db& db);

// Gives each contract whose lookup_code is NULL a fresh code, one update per contract and no
// enclosing transaction, so codes written before a failure stay. Answers the number of
// contracts selected; a failure propagates to the caller.
std::int64_t backfillLookupCodes(Db& db);

QFuture<QString> generateLookupCode(AppDatabase& database);
QFuture<std::int64_t> backfillLookupCodes(AppDatabase& database);
