// The schema of a new database file and the rules SQLite enforces on it.
#include <gtest/gtest.h>

#include <ctime>

#include "data/RowCheck.h"
#include "testkit/FreshDatabase.h"
#include "testkit/SqlHelpers.h"

namespace {

using V = SqlValue;

// The statements SQLite keeps for the eleven tables, in creation order.
const char* const expectedTableSql[] = {
    R"sql(CREATE TABLE "customers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "phone1" TEXT NOT NULL DEFAULT '', "phone2" TEXT NULL, "national_id" TEXT NULL, "address" TEXT NULL, "job" TEXT NULL, "guarantor_name" TEXT NULL, "guarantor_phone" TEXT NULL, "guarantor_national_id" TEXT NULL, "photo_path" TEXT NULL, "id_front_path" TEXT NULL, "id_back_path" TEXT NULL, "notes" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "archived" INTEGER NOT NULL DEFAULT 0 CHECK ("archived" IN (0, 1))))sql",
    R"sql(CREATE TABLE "contracts" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "customer_id" INTEGER NOT NULL REFERENCES customers (id) ON DELETE RESTRICT, "device_name" TEXT NOT NULL, "device_serial" TEXT NULL, "supplier_name" TEXT NULL, "sale_date" INTEGER NOT NULL, "cost" INTEGER NOT NULL, "margin_type" INTEGER NOT NULL, "margin_value" REAL NOT NULL, "margin" INTEGER NOT NULL, "cash_price" INTEGER NOT NULL, "down_payment" INTEGER NOT NULL, "financed" INTEGER NOT NULL, "interest_mode" INTEGER NOT NULL, "interest_value" REAL NOT NULL, "interest_amount" INTEGER NOT NULL, "total_deferred" INTEGER NOT NULL, "months" INTEGER NOT NULL, "installment_amount" INTEGER NOT NULL, "rounding_unit" INTEGER NOT NULL DEFAULT 500, "due_day" INTEGER NOT NULL, "status" INTEGER NOT NULL DEFAULT 0, "notes" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "closed_at" INTEGER NULL, "closure_kind" INTEGER NULL, "write_off" INTEGER NOT NULL DEFAULT 0, "sale_kind" INTEGER NOT NULL DEFAULT 0, "lookup_code" TEXT NULL, "synced_at" INTEGER NULL))sql",
    R"sql(CREATE TABLE "installment_rows" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "contract_id" INTEGER NOT NULL REFERENCES contracts (id) ON DELETE CASCADE, "number" INTEGER NOT NULL, "due_date" INTEGER NOT NULL, "amount_due" INTEGER NOT NULL, "original_amount" INTEGER NOT NULL DEFAULT 0, "amount_paid" INTEGER NOT NULL DEFAULT 0, "settled" INTEGER NOT NULL DEFAULT 0 CHECK ("settled" IN (0, 1)), "paid_at" INTEGER NULL, "late_fee_paid" INTEGER NOT NULL DEFAULT 0, "note" TEXT NULL, "note_done" INTEGER NOT NULL DEFAULT 0 CHECK ("note_done" IN (0, 1)), "missed" INTEGER NOT NULL DEFAULT 0 CHECK ("missed" IN (0, 1)), "written_off" INTEGER NOT NULL DEFAULT 0, "written_off_at" INTEGER NULL, "promised_at" INTEGER NULL))sql",
    R"sql(CREATE TABLE "payments" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "contract_id" INTEGER NOT NULL REFERENCES contracts (id) ON DELETE CASCADE, "amount" INTEGER NOT NULL, "paid_at" INTEGER NOT NULL, "kind" INTEGER NOT NULL, "method" INTEGER NOT NULL DEFAULT 0, "note" TEXT NULL, "installment_number" INTEGER NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))sql",
    R"sql(CREATE TABLE "expenses" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "date" INTEGER NOT NULL, "amount" INTEGER NOT NULL, "category" TEXT NOT NULL, "description" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))sql",
    R"sql(CREATE TABLE "app_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))sql",
    R"sql(CREATE TABLE "app_users" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "pin_hash" TEXT NOT NULL, "pin_salt" TEXT NOT NULL, "role" INTEGER NOT NULL, "permissions" INTEGER NOT NULL DEFAULT 0, "active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)), "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "last_login_at" INTEGER NULL, "pin_fails" INTEGER NOT NULL DEFAULT 0, "pin_locked_until" INTEGER NULL, "recovery_question" TEXT NULL, "recovery_answer_hash" TEXT NULL, "recovery_answer_salt" TEXT NULL))sql",
    R"sql(CREATE TABLE "audit_log" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "user_name" TEXT NOT NULL DEFAULT '', "action" TEXT NOT NULL, "contract_id" INTEGER NULL, "payment_id" INTEGER NULL, "details" TEXT NOT NULL DEFAULT '', "snapshot" TEXT NULL, "undo_of" INTEGER NULL))sql",
    R"sql(CREATE TABLE "sync_marks" ("contract_id" INTEGER NOT NULL REFERENCES contracts (id) ON DELETE CASCADE, "value" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("contract_id")))sql",
    R"sql(CREATE TABLE "extra_photos" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "customer_id" INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE, "path" TEXT NOT NULL, "added_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))sql",
    R"sql(CREATE TABLE "lookup_deletions" ("lookup_code" TEXT NOT NULL, "requested_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), PRIMARY KEY ("lookup_code")))sql",
};

// Compared as exact text and in creation order, so reordering or rewording an index statement
// fails the test even if its effect is the same. The first index is partial: contracts without a
// lookup code are not in it and can't collide.
const char* const expectedIndexSql[] = {
    "CREATE UNIQUE INDEX idx_contracts_lookup_code ON contracts (lookup_code) WHERE lookup_code "
    "IS NOT NULL",
    "CREATE INDEX idx_inst_contract ON installment_rows (contract_id)",
    "CREATE INDEX idx_inst_due ON installment_rows (due_date)",
    "CREATE INDEX idx_contracts_customer ON contracts (customer_id)",
    "CREATE INDEX idx_payments_contract ON payments (contract_id)",
    "CREATE INDEX idx_payments_paid_at ON payments (paid_at)",
};

// Base for the tests that need a real database. A test hands run() a lambda, which receives the
// open Db; the two helpers insert the smallest valid parent rows and return their ids, so
// dependents can be attached to them.
class SchemaTest : public ::testing::Test {
  protected:
    FreshDatabase fresh;

    // Passes the callable on to the fixture's database and hands back whatever that call returns.
    template <class F>
    auto run(F&& fn) {
        return fresh.run(std::forward<F>(fn));
    }

    // The name is the one column of customers that is required and has no default, so nothing else
    // is needed. The id column is an INTEGER PRIMARY KEY, which makes the last insert rowid the
    // customer's id.
    static std::int64_t addCustomer(Db& db, const QString& name = QStringLiteral("سيد")) {
        db.execute(QStringLiteral("INSERT INTO customers (name) VALUES (?)"), {name});
        return db.lastInsertRowid();
    }

    // Fills the required columns that have no default and leaves the others out, so the tests can
    // look at the defaults. The customer must exist already, or the foreign key refuses the row.
    // Without a lookup code the column gets null and the contract stays outside the unique index.
    // The amounts fit together (500000 plus 10 percent is 550000, less 50000 down leaves 500000,
    // or 5 times 100000), though no constraint in the table checks this.
    static std::int64_t addContract(Db& db, std::int64_t customerId,
                                    const SqlValue& lookupCode = SqlValue{}) {
        db.execute(QStringLiteral(
                       "INSERT INTO contracts (customer_id, device_name, sale_date, cost, "
                       "margin_type, margin_value, margin, cash_price, down_payment, financed, "
                       "interest_mode, interest_value, interest_amount, total_deferred, months, "
                       "installment_amount, due_day, lookup_code) VALUES (?, 'تليفزيون', "
                       "1700000000, 500000, 0, 10.0, 50000, 550000, 50000, 500000, 0, 0.0, 0, "
                       "500000, 5, 100000, 1, ?)"),
                   {customerId, lookupCode});
        return db.lastInsertRowid();
    }
};

TEST_F(SchemaTest, NewFileHoldsTheElevenTablesAndSixIndexesExactly) {
    run([](Db& db) {
        std::vector<QString> tables, indexes;
        // SQLite's own objects are filtered out: AUTOINCREMENT adds a sqlite_sequence table, and
        // text primary keys add automatic indexes whose sql column is null, which
        // std::get<QString> below would reject with an exception. Ordering by rowid gives the
        // order of creation.
        for (const ResultRow& row : db.query(QStringLiteral(
                 "SELECT type, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                 "ORDER BY rowid"))) {
            // Whatever is not a table goes to the index list, so a view or trigger added to the
            // schema would show up as a wrong index count.
            const QString type = std::get<QString>(row.at(0));
            (type == QLatin1String("table") ? tables : indexes)
                .push_back(std::get<QString>(row.at(1)));
        }
        // The sizes are checked fatally because the loops index the expected arrays by the
        // position of the actual entries.
        ASSERT_EQ(tables.size(), std::size(expectedTableSql));
        for (std::size_t i = 0; i < tables.size(); ++i)
            EXPECT_EQ(tables[i], QString::fromUtf8(expectedTableSql[i])) << "table " << i;
        ASSERT_EQ(indexes.size(), std::size(expectedIndexSql));
        for (std::size_t i = 0; i < indexes.size(); ++i)
            EXPECT_EQ(indexes[i], QString::fromUtf8(expectedIndexSql[i])) << "index " << i;
        // The version number is stored in the database file and has to be raised here when the
        // schema version changes.
        EXPECT_EQ(intScalar(db, QStringLiteral("PRAGMA user_version")), 15);
        // Foreign key enforcement is a setting of the connection, not of the file. With it off,
        // the REFERENCES clauses would be parsed but not enforced, and the RESTRICT and CASCADE
        // tests below would fail.
        EXPECT_EQ(intScalar(db, QStringLiteral("PRAGMA foreign_keys")), 1);
    });
}

TEST_F(SchemaTest, ColumnDefaultsApplyToOmittedColumns) {
    run([](Db& db) {
        // The default for created_at is the current time in whole Unix seconds. Reading the clock
        // before and after the insert gives bounds that still hold when a second ticks over in
        // between.
        const std::int64_t before = std::time(nullptr);
        const std::int64_t customer = addCustomer(db);
        const std::int64_t after = std::time(nullptr);
        // Dereferenced without a check, which relies on the row having been inserted just above.
        const ResultRow c =
            *db.queryOne(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {customer});
        EXPECT_EQ(c.value(QStringLiteral("phone1")), V(QString()));
        EXPECT_EQ(c.value(QStringLiteral("archived")), V(std::int64_t{0}));
        // std::get throws if the value is not an integer, so this also proves that the default is
        // stored as a number and not as date text.
        const std::int64_t createdAt =
            std::get<std::int64_t>(c.value(QStringLiteral("created_at")));
        EXPECT_GE(createdAt, before);
        EXPECT_LE(createdAt, after);
        // These columns are nullable and have no default clause, so leaving them out must give
        // null.
        for (const char* column :
             {"phone2", "national_id", "address", "job", "guarantor_name", "guarantor_phone",
              "guarantor_national_id", "photo_path", "id_front_path", "id_back_path", "notes"})
            EXPECT_TRUE(isNull(c.value(QString::fromLatin1(column)))) << column;

        const std::int64_t contract = addContract(db, customer);
        // The select order fixes the indexes used below. Of these five columns, closure_kind is
        // the one with no default, hence the null at index 4.
        const ResultRow k = *db.queryOne(
            QStringLiteral("SELECT rounding_unit, status, write_off, sale_kind, closure_kind "
                           "FROM contracts WHERE id = ?"),
            {contract});
        EXPECT_EQ(k.at(0), V(std::int64_t{500}));
        EXPECT_EQ(k.at(1), V(std::int64_t{0}));
        EXPECT_EQ(k.at(2), V(std::int64_t{0}));
        EXPECT_EQ(k.at(3), V(std::int64_t{0}));
        EXPECT_TRUE(isNull(k.at(4)));

        // The kind has to be given because it has no default; method and installment_number are
        // left out to see what they become.
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) "
                                  "VALUES (?, 100000, 1700000000, 1)"),
                   {contract});
        const ResultRow p = *db.queryOne(
            QStringLiteral("SELECT method, installment_number FROM payments WHERE id = ?"),
            {db.lastInsertRowid()});
        EXPECT_EQ(p.at(0), V(std::int64_t{0}));
        EXPECT_TRUE(isNull(p.at(1)));

        db.execute(
            QStringLiteral("INSERT INTO app_users (name, pin_hash, pin_salt, role) "
                           "VALUES ('مدير', '', '', 0)"));
        const ResultRow u =
            *db.queryOne(QStringLiteral("SELECT permissions, active FROM app_users WHERE id = ?"),
                         {db.lastInsertRowid()});
        // The two defaults differ: a user added without further details is active but has
        // permissions 0.
        EXPECT_EQ(u.at(0), V(std::int64_t{0}));
        EXPECT_EQ(u.at(1), V(std::int64_t{1}));
    });
}

TEST_F(SchemaTest, DeletingAContractTakesItsScheduleDependentsButKeepsTheLog) {
    run([](Db& db) {
        const std::int64_t contract = addContract(db, addCustomer(db));
        // The second contract is the control: its rows must survive, which a delete that was too
        // broad would not allow.
        const std::int64_t other = addContract(db, addCustomer(db));
        for (std::int64_t id : {contract, other}) {
            db.execute(QStringLiteral("INSERT INTO installment_rows (contract_id, number, "
                                      "due_date, amount_due) VALUES (?, 1, 1700000000, 100)"),
                       {id});
            db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) "
                                      "VALUES (?, 100, 1700000000, 1)"),
                       {id});
            db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"),
                       {id});
            // The log's contract_id is a plain integer without a REFERENCES clause, so nothing
            // ties the entry to the life of the contract.
            db.execute(QStringLiteral("INSERT INTO audit_log (action, contract_id) VALUES "
                                      "('payment', ?)"),
                       {id});
        }
        // The count is 1 although three dependent rows go too, because SQLite's change count
        // leaves out rows removed by foreign key actions.
        EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM contracts WHERE id = ?"), {contract}), 1);
        // For each dependent table, no row may be left for the deleted contract and one must be
        // left for the other. The table name is put into the text because SQL parameters can stand
        // for values but not for identifiers.
        for (const char* table : {"installment_rows", "payments", "sync_marks"}) {
            EXPECT_EQ(intScalar(db,
                                QStringLiteral("SELECT count(*) FROM %1 WHERE contract_id = ?")
                                    .arg(QLatin1String(table)),
                                {contract}),
                      0)
                << table;
            EXPECT_EQ(rowCount(db, QString::fromLatin1(table)), 1) << table;
        }
        // Both log entries remain, including the one that now names a contract that no longer
        // exists.
        EXPECT_EQ(rowCount(db, QStringLiteral("audit_log")), 2);
    });
}

TEST_F(SchemaTest, CustomerWithContractsCannotBeDeletedOneWithoutTakesHisPhotos) {
    run([](Db& db) {
        const std::int64_t buyer = addCustomer(db);
        addContract(db, buyer);
        // Written out instead of using EXPECT_THROW so that the message can be examined: it has to
        // be the foreign key that refused, not some other error.
        try {
            db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {buyer});
            ADD_FAILURE() << "RESTRICT did not hold";
        } catch (const SqliteError& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("FOREIGN KEY")), -1);
        }
        // A refused delete must leave the parent and its contract in place.
        EXPECT_EQ(rowCount(db, QStringLiteral("customers")), 1);
        EXPECT_EQ(rowCount(db, QStringLiteral("contracts")), 1);

        // This customer has a photo but no contract, so RESTRICT has nothing to hold on to and the
        // photo reference cascades.
        const std::int64_t visitor = addCustomer(db);
        db.execute(QStringLiteral("INSERT INTO extra_photos (customer_id, path) VALUES (?, 'a')"),
                   {visitor});
        db.execute(QStringLiteral("INSERT INTO extra_photos (customer_id, path) VALUES (?, 'b')"),
                   {buyer});
        EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {visitor}), 1);
        // Of the two photos, 'a' goes with the visitor and 'b' stays with the buyer.
        EXPECT_EQ(rowCount(db, QStringLiteral("extra_photos")), 1);
    });
}

TEST_F(SchemaTest, LookupCodesAreUniqueWhenPresent) {
    run([](Db& db) {
        const std::int64_t customer = addCustomer(db);
        addContract(db, customer);
        addContract(db, customer);  // any number without a code
        addContract(db, customer, QStringLiteral("ABCD-EFGH"));
        const std::int64_t other = addContract(db, customer, QStringLiteral("JKLM-NPQR"));
        EXPECT_EQ(rowCount(db, QStringLiteral("contracts")), 4);

        // Runs a write that must fail and checks that uniqueness was the reason. Being accepted
        // and failing with other text are both reported as test failures, and the test continues.
        const auto expectUnique = [](const std::function<void()>& write) {
            try {
                write();
                ADD_FAILURE() << "duplicate lookup code accepted";
            } catch (const SqliteError& e) {
                EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("UNIQUE constraint")),
                          -1)
                    << e.what();
            }
        };
        // A duplicate can arrive by a new row or by changing an existing one, and the index has to
        // stop both.
        expectUnique([&] { addContract(db, customer, QStringLiteral("ABCD-EFGH")); });
        expectUnique([&] {
            db.execute(
                QStringLiteral("UPDATE contracts SET lookup_code = 'ABCD-EFGH' WHERE id = ?"),
                {other});
        });
        // After the refused update the contract still has its earlier code, so the failed
        // statement left no partial change.
        EXPECT_EQ(
            scalar(db, QStringLiteral("SELECT lookup_code FROM contracts WHERE id = ?"), {other}),
            V(QStringLiteral("JKLM-NPQR")));
    });
}

// Sends plain SQL straight to the database, so the constraints themselves are tested and not the
// program's check of column values. Each case names the text that tells its kind of constraint
// from the others.
TEST_F(SchemaTest, DatabaseRefusesBadRowsWithoutWriting) {
    struct Case {
        const char* what;
        const char* sql;
        const char* errorText;
    };
    const Case cases[] = {
        {"null in NOT NULL", "INSERT INTO customers (name, phone1) VALUES ('x', NULL)",
         "NOT NULL constraint failed"},
        {"boolean other than 0/1", "INSERT INTO customers (name, archived) VALUES ('x', 2)",
         "CHECK constraint failed"},
        {"orphan contract_id",
         "INSERT INTO installment_rows (contract_id, number, due_date, amount_due) VALUES (999, "
         "1, 1, 1)",
         "FOREIGN KEY constraint failed"},
        {"orphan customer_id", "INSERT INTO extra_photos (customer_id, path) VALUES (999, 'p')",
         "FOREIGN KEY constraint failed"},
        {"duplicate key", "INSERT INTO app_settings (key, value) VALUES ('app_mode', 'x')",
         "UNIQUE constraint failed"},
    };
    run([&](Db& db) {
        // The last case needs this row, since its insert repeats the key 'app_mode'. It goes in
        // before the loop so that it doesn't count as a change made by a case.
        db.execute(
            QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('app_mode', 'm')"));
        for (const Case& c : cases) {
            // total_changes() counts rows changed since the connection was opened, over all
            // tables. An equal value before and after thus shows that nothing was written
            // anywhere, without knowing which table a case aims at.
            const std::int64_t before = intScalar(db, QStringLiteral("SELECT total_changes()"));
            try {
                db.execute(QString::fromUtf8(c.sql));
                ADD_FAILURE() << c.what << ": accepted";
            } catch (const SqliteError& e) {
                // The same primary result code covers all the constraint kinds here, so the
                // message text below has to tell them apart.
                EXPECT_EQ(e.resultCode, 19 /* SQLITE_CONSTRAINT */) << c.what;
                EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(c.errorText)), -1)
                    << c.what << ": " << e.what();
            }
            EXPECT_EQ(intScalar(db, QStringLiteral("SELECT total_changes()")), before) << c.what;
        }
    });
}

TEST_F(SchemaTest, AConstraintErrorInsideATransactionUndoesAllOfIt) {
    run([](Db& db) {
        // The first two inserts are valid and would stay if they ran on their own, because a
        // constraint error undoes just the failing statement. The value 5 breaks the CHECK on
        // archived, and the error must both roll back the whole transaction and reach the caller.
        EXPECT_THROW(db.transaction([&] {
            addCustomer(db);
            addCustomer(db);
            db.execute(QStringLiteral("INSERT INTO customers (name, archived) VALUES ('x', 5)"));
        }),
                     SqliteError);
        EXPECT_EQ(rowCount(db, QStringLiteral("customers")), 0);
    });
}

// Depends on AUTOINCREMENT. With ids 1 and 2 in use and 2 deleted, the next id is 3; a plain
// INTEGER PRIMARY KEY would take the highest remaining id plus one and give out 2 again. Log
// entries that outlive their subject could then point to the wrong row.
TEST_F(SchemaTest, IdsAreNotReusedAfterDeletion) {
    run([](Db& db) {
        addCustomer(db);
        const std::int64_t last = addCustomer(db);
        db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {last});
        EXPECT_GT(addCustomer(db), last);
    });
}

// The program's own insert and update test, before any statement.
struct RowCheckCase {
    const char* what;
    // Held as a function pointer, so the table definition is fetched when the test runs and not
    // when the list of cases is built.
    const TableDef& (*table)();
    ColumnValues values;
    // On insert, a required column without a default has to be present; on update, a column left
    // out keeps its stored value, so absence is fine.
    bool inserting;
    // The expected lines, in order; an empty list means the values are accepted.
    QStringList expected;

    // GoogleTest finds this overload by argument lookup and shows the description in place of a
    // dump of the struct's bytes.
    friend void PrintTo(const RowCheckCase& c, std::ostream* os) { *os << c.what; }
};

class RowCheckTest : public ::testing::TestWithParam<RowCheckCase> {};

// Needs no database: the check works from the table definition and the given values alone.
TEST_P(RowCheckTest, ReportsEachFailingColumnOnItsOwnLine) {
    const RowCheckCase& c = GetParam();
    const std::vector<QString> got = rowProblems(c.table(), c.values, c.inserting);
    // The whole list is compared, so a missing line, an extra one or a different order fails the
    // case.
    EXPECT_EQ(QStringList(got.begin(), got.end()), c.expected) << c.what;
}

const V null{};
// The cases fix the rules one by one. A customer with just a name is complete because the other
// required columns have defaults or generated values. With category and amount given as null in
// that order, the lines still come as date, amount, category, which is the table's order. The
// payments case omits kind and gives method as null, yet expects no line, so enumeration columns
// are left to the database. A name given twice yields one line, and an unknown name is quoted
// exactly as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowCheckTest,
    ::testing::Values(
        RowCheckCase{"complete customer",
                     &schema::customers,
                     {{QStringLiteral("name"), V(QStringLiteral("x"))}},
                     true,
                     {}},
        RowCheckCase{"required column missing on insert",
                     &schema::customers,
                     {{QStringLiteral("phone1"), V(QStringLiteral("0100"))}},
                     true,
                     {QStringLiteral("customers.name: required, but not given")}},
        RowCheckCase{"required column may be absent on update",
                     &schema::customers,
                     {{QStringLiteral("phone1"), V(QStringLiteral("0100"))}},
                     false,
                     {}},
        RowCheckCase{"null in NOT NULL, on update too",
                     &schema::customers,
                     {{QStringLiteral("phone1"), null}},
                     false,
                     {QStringLiteral("customers.phone1: must not be null")}},
        RowCheckCase{
            "null in a nullable column",
            &schema::customers,
            {{QStringLiteral("name"), V(QStringLiteral("x"))}, {QStringLiteral("phone2"), null}},
            true,
            {}},
        RowCheckCase{"two failures, two lines, column order",
                     &schema::expenses,
                     {{QStringLiteral("category"), null}, {QStringLiteral("amount"), null}},
                     true,
                     {QStringLiteral("expenses.date: required, but not given"),
                      QStringLiteral("expenses.amount: must not be null"),
                      QStringLiteral("expenses.category: must not be null")}},
        RowCheckCase{"enumeration columns are left out",
                     &schema::payments,
                     {{QStringLiteral("contract_id"), V(std::int64_t{1})},
                      {QStringLiteral("amount"), V(std::int64_t{1})},
                      {QStringLiteral("paid_at"), V(std::int64_t{1})},
                      {QStringLiteral("method"), null}},
                     true,
                     {}},
        RowCheckCase{
            "unknown and repeated names",
            &schema::lookupDeletions,
            {{QStringLiteral("lookup_code"), V(QStringLiteral("a"))},
             {QStringLiteral("lookup_code"), V(QStringLiteral("b"))},
             {QStringLiteral("code\"; DROP TABLE x; --"), V(QStringLiteral("c"))}},
            true,
            {QStringLiteral("lookup_deletions.lookup_code: given more than once"),
             QStringLiteral("lookup_deletions.code\"; DROP TABLE x; --: no such column in this "
                            "table")}}));

// Here the same check is reached through Db::insert and Db::update. The exception type,
// InvalidDataError and not SqliteError, shows that the refusal comes from that check and not from
// a constraint in SQLite.
TEST_F(SchemaTest, RefusedInsertOrUpdateWritesNothing) {
    run([](Db& db) {
        try {
            db.insert(schema::expenses(), {{QStringLiteral("category"), null}});
            ADD_FAILURE() << "accepted";
        } catch (const InvalidDataError& e) {
            // All problems arrive in one message, one per line, so a caller learns of them
            // together and not one per attempt.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("expenses.date: required, but not given\n"
                                     "expenses.amount: required, but not given\n"
                                     "expenses.category: must not be null"));
        }
        EXPECT_EQ(rowCount(db, QStringLiteral("expenses")), 0);

        const std::int64_t id =
            db.insert(schema::customers(), {{QStringLiteral("name"), V(QStringLiteral("سيد"))}});
        // The notes value is fine by itself; the null name makes the whole update fail. The
        // required columns that are left out cause no complaint.
        EXPECT_THROW(db.update(schema::customers(),
                               {{QStringLiteral("notes"), V(QStringLiteral("n"))},
                                {QStringLiteral("name"), null}},
                               QStringLiteral("id = ?"), {id}),
                     InvalidDataError);
        // Notes still being null proves that the valid half of the update was not written. No
        // WHERE is needed, as the table holds a single customer.
        EXPECT_TRUE(isNull(scalar(db, QStringLiteral("SELECT notes FROM customers"))));
        EXPECT_EQ(rowCount(db, QStringLiteral("customers")), 1);
    });
}

}  // namespace
