#pragma once

#include <QFuture>
#include <QString>
#include <cstdint>
#include <optional>

#include "data/Rows.h"

class AppDatabase;
class Db;
class SecureRandom;

// The database side of lookup codes: drawing a code that no contract holds yet, giving every
// contract without a code one, and finding the contract of a code a person typed.

// A new formatted code that no contracts row holds, drawn from the given random source (the
// platform's by default). Fails with a StateError after 32 tries that all met a held code.
QString generateLookupCode(Db& db, SecureRandom& random);
QString generateLookupCode(Db& db);

// Gives each contract whose lookup_code is NULL a fresh code, one update per contract and no
// enclosing transaction, so codes written before a failure stay. Answers the number of
// contracts selected; a failure propagates to the caller.
std::int64_t backfillLookupCodes(Db& db);

// The contract holding the typed code once put in its stored form; none at once, without a
// query (and without reaching the worker), when the text is no code.
std::optional<Contract> contractByTypedLookupCode(Db& db, const QString& typed);

QFuture<QString> generateLookupCode(AppDatabase& database);
QFuture<std::int64_t> backfillLookupCodes(AppDatabase& database);
QFuture<std::optional<Contract>> contractByTypedLookupCode(AppDatabase& database,
                                                           const QString& typed);
