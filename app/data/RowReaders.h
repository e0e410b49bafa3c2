#pragma once

#include <QString>
#include <cstddef>

#include "data/Rows.h"
#include "data/SqlValue.h"

class LocalDateTimeMemo;
class LocalOffsets;

// Row readers: build a row from a result row. With a table prefix P the column c is read
// from the label "P.c", without one from "c"; a missing label reads as NULL. A NOT NULL
// column that reads NULL, or a value of the wrong SQL kind, fails with a TypeError naming the
// column; an enumeration index outside its values fails with an IndexError; a date-time out
// of range with a RangeError. A failed read builds no row.

Customer readCustomerRow(const ResultRow& row, const QString& prefix = {});
Contract readContractRow(const ResultRow& row, const QString& prefix = {});
// The same readers for a row that holds several tables side by side: the table's columns
// start at firstColumn, in schema order, each under its bare name.
Customer readCustomerRowAt(const ResultRow& row, std::size_t firstColumn);
Contract readContractRowAt(const ResultRow& row, std::size_t firstColumn);
InstallmentRow readInstallmentRow(const ResultRow& row, const QString& prefix = {});
// The months' reader for a pass over many months: each stored instant is made a local
// date-time once per pass (LocalDateTimeMemo.h); the rows equal the plain reader's.
InstallmentRow readInstallmentRow(const ResultRow& row, LocalDateTimeMemo& memo);
Payment readPaymentRow(const ResultRow& row, const QString& prefix = {});
Expense readExpenseRow(const ResultRow& row, const QString& prefix = {});
AppSetting readAppSettingRow(const ResultRow& row, const QString& prefix = {});
AppUser readAppUserRow(const ResultRow& row, const QString& prefix = {});
AuditLogData readAuditLogRow(const ResultRow& row, const QString& prefix = {});
// The log's reader for a pass over many entries: the entry's time is made through the pass's
// cache of local offsets (LocalOffsets.h), equal to the plain reader's in instant, date and time.
AuditLogData readAuditLogRow(const ResultRow& row, LocalOffsets& offsets);
SyncMark readSyncMarkRow(const ResultRow& row, const QString& prefix = {});
ExtraPhoto readExtraPhotoRow(const ResultRow& row, const QString& prefix = {});
LookupDeletion readLookupDeletionRow(const ResultRow& row, const QString& prefix = {});

// closure_kind as stored: NULL is none, 0 and 1 index the values, anything else is an
// IndexError.
std::optional<ContractClosureKind> closureKindFromIndex(std::optional<std::int64_t> index);
