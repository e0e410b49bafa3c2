#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/RowReaders.h"
#include "data/Rows.h"
#include "data/Schema.h"
#include "data/SqlValue.h"

class AppDatabase;

// The object of one table of a database: its definition, the database it belongs to and an
// optional alias. Statements name the table by its aliased name; PRAGMA table_info by its
// table name.
class TableObject {
  public:
    virtual ~TableObject() = default;

    const TableDef& definition() const { return *def_; }
    const QString& tableName() const { return def_->name; }
    // The alias when there is one, else the table name.
    QString aliasedName() const { return alias_.value_or(def_->name); }
    const std::optional<QString>& alias() const { return alias_; }
    const std::vector<ColumnDef>& columns() const { return def_->columns; }
    const QStringList& primaryKey() const { return def_->primaryKey; }
    const AppDatabase* database() const { return database_; }

    // The insert and update test: one line per failing column with its reason.
    std::vector<QString> validateIntegrity(const ColumnValues& values, bool isInserting) const;

    // Same table kind, same aliased name, same database.
    bool operator==(const TableObject& other) const;

  protected:
    TableObject(const TableDef& def, const AppDatabase* database, std::optional<QString> alias)
        : def_(&def), database_(database), alias_(std::move(alias)) {}

  private:
    const TableDef* def_;
    const AppDatabase* database_;
    std::optional<QString> alias_;
};

// The alias under which an upsert's update part sees the row that failed to insert.
inline const QString excludedAlias = QStringLiteral("excluded");

// Each table class names its row type and reads its rows with the row reader of that type
// (a result row and an optional table prefix).
#define PELLOMAR_TABLE_CLASS(Class, RowType, defFn, readerFn)                              \
    class Class final : public TableObject {                                               \
      public:                                                                              \
        using Row = RowType;                                                               \
        explicit Class(const AppDatabase* database, std::optional<QString> alias = {})     \
            : TableObject(schema::defFn(), database, std::move(alias)) {}                  \
        /* A copy of this table under the alias "excluded", bound to the same database. */ \
        Class excluded() const { return Class(database(), excludedAlias); }                \
        Row read(const ResultRow& row, const QString& prefix = {}) const {                 \
            return readerFn(row, prefix);                                                  \
        }                                                                                  \
    };

PELLOMAR_TABLE_CLASS(CustomersTable, Customer, customers, readCustomerRow)
PELLOMAR_TABLE_CLASS(ContractsTable, Contract, contracts, readContractRow)
PELLOMAR_TABLE_CLASS(InstallmentRowsTable, InstallmentRow, installmentRows, readInstallmentRow)
PELLOMAR_TABLE_CLASS(PaymentsTable, Payment, payments, readPaymentRow)
PELLOMAR_TABLE_CLASS(ExpensesTable, Expense, expenses, readExpenseRow)
PELLOMAR_TABLE_CLASS(AppSettingsTable, AppSetting, appSettings, readAppSettingRow)
PELLOMAR_TABLE_CLASS(AppUsersTable, AppUser, appUsers, readAppUserRow)
PELLOMAR_TABLE_CLASS(AuditLogTable, AuditLogData, auditLog, readAuditLogRow)
PELLOMAR_TABLE_CLASS(ExtraPhotosTable, ExtraPhoto, extraPhotos, readExtraPhotoRow)
PELLOMAR_TABLE_CLASS(LookupDeletionsTable, LookupDeletion, lookupDeletions, readLookupDeletionRow)

#undef PELLOMAR_TABLE_CLASS

// sync_marks is upserted by its own SQL text and has no alias form.
class SyncMarksTable final : public TableObject {
  public:
    using Row = SyncMark;
    explicit SyncMarksTable(const AppDatabase* database)
        : TableObject(schema::syncMarks(), database, std::nullopt) {}
    Row read(const ResultRow& row, const QString& prefix = {}) const {
        return readSyncMarkRow(row, prefix);
    }
};
