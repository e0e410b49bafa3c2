#pragma once

#include <optional>
#include <vector>

#include "data/Companions.h"
#include "data/Db.h"
#include "data/Rows.h"

// The small shared reads and writes of the database. Each runs on the executor it is given,
// so transactions can call them directly; AppDatabase offers the same as asynchronous calls.

// The whole number a column holds; 0 for a null (an empty sum, a missing row's column) or any
// other kind of value.
std::int64_t int64OrZero(const SqlValue& value);

// The schedule of a contract by month number, ascending; empty for an unknown id.
std::vector<InstallmentRow> installmentsOfContract(Db& db, std::int64_t contractId);

std::optional<Customer> customerById(Db& db, std::int64_t id);
std::optional<Contract> contractById(Db& db, std::int64_t id);

// The contract holding the code, given in its stored form ("ZR-ABCD-EFG-HJK"); none at once,
// without a query, for the empty text. What a person typed is put in the stored form by the
// lookup subsystem first (contractByTypedLookupCode).
std::optional<Contract> contractByLookupCode(Db& db, const QString& code);

// Rewrites every column but id of the user's row from the given row (nulls written); false
// when no row has that id.
bool replaceAppUser(Db& db, const AppUser& user);

// Inserts the user and answers the new id.
std::int64_t insertAppUser(Db& db, const AppUsersCompanion& user);

// The companion of one setting: key and value present, rowid absent.
AppSettingsCompanion settingsCompanionFor(const QString& key, const QString& value);
