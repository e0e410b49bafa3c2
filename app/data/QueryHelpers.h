#pragma once

#include <optional>
#include <vector>

#include "data/Companions.h"
#include "data/Db.h"
#include "data/Rows.h"

class LocalDateTimeMemo;
struct TableDef;

// The small shared reads and writes of the database. Each runs on the executor it is given,
// so transactions can call them directly; AppDatabase offers the same as asynchronous calls.

// The whole number a column holds; 0 for a null (an empty sum, a missing row's column) or any
// other kind of value.
std::int64_t int64OrZero(const SqlValue& value);

// Room to reserve for a list of a table's rows: its highest id, about their count as ids are
// given one after another; at most trusted (past it, ids left far apart, the list grows as it
// is read rather than taking room that would never be filled); 0 for an empty table.
std::size_t rowCountBound(Db& db, const TableDef& table, std::int64_t trusted);

// The table's columns by name in the table's order, "id, name, ..." (each after "qualifier."
// when one is given, for a statement that joins tables): the SELECT list of a statement whose
// rows the stepped readers below read.
QString columnListOf(const TableDef& table, const QString& qualifier = {});
// The position of the named column in columnListOf(table); a name the table has not is refused
// (StateError).
int columnPosition(const TableDef& table, QStringView name);

// The row of the statement's current step, its columns from first on being those of
// columnListOf in that order, each read by its type with a call or two into SQLite (a text
// straight from its UTF-8 bytes), with no row of values made first: for a reader that steps
// through many rows (Db::stepEach). The values, and the refusal of a NULL or another kind of
// value where the field takes none, are those of the row readers (readCustomerRow, ...); a
// month's date-times, which repeat down a pass, come through the pass's memo.
Customer steppedCustomer(const SqliteStatement& row, int first);
InstallmentRow steppedInstallmentRow(const SqliteStatement& row, int first,
                                     LocalDateTimeMemo& memo);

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
