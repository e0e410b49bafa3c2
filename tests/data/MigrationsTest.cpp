// Opening a file of every version: creation, the upgrade steps, the refusal of newer files and
// what a failure leaves behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/AppDatabase.h"
#include "data/DatabaseTooNewError.h"
#include "data/Migrations.h"
#include "testkit/AwaitFuture.h"
#include "testkit/OldDatabases.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"

namespace {

using V = SqlValue;
using namespace oldversions;

// Names an opened file must hold at the end. Tests check only that each is present in
// sqlite_master, not the columns it covers.
const QStringList allIndexes = {QStringLiteral("idx_contracts_lookup_code"),
                                QStringLiteral("idx_inst_contract"),
                                QStringLiteral("idx_inst_due"),
                                QStringLiteral("idx_contracts_customer"),
                                QStringLiteral("idx_payments_contract"),
                                QStringLiteral("idx_payments_paid_at")};

// The CREATE statement of a table as SQLite keeps it when it was made whole.
QString storedCreateSql(const TableDef& t) {
    // SQLite stores the text without IF NOT EXISTS and without the closing semicolon, so both are
    // taken off before comparing. This fits only tables made whole: ALTER TABLE ADD COLUMN
    // rewrites the stored text, so an upgraded table does not match.
    QString sql = t.createSql();
    sql.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
    sql.chop(1);  // the semicolon
    return sql;
}

// Every schema object with its statement, to see that nothing changed.
std::vector<std::pair<QString, QString>> schemaObjects(Db& db) {
    // Indexes that SQLite makes itself have a NULL sql, which std::get<QString> would refuse,
    // hence the coalesce. Sorting by name lets two lists be compared position by position.
    std::vector<std::pair<QString, QString>> out;
    for (const ResultRow& row : db.query(
             QStringLiteral("SELECT name, coalesce(sql, '') FROM sqlite_master ORDER BY name")))
        out.emplace_back(std::get<QString>(row.at(0)), std::get<QString>(row.at(1)));
    return out;
}

// Runs the real plan straight on the given connection, so an exception from a step reaches the
// test directly and the connection can still be inspected afterwards.
void open(Db& db) {
    runOpeningSequence(db, buildMigrationPlan());
}

class UpgradeFromVersion : public ::testing::TestWithParam<int> {
  protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in declaration order and this one asks dir for
    // its path.
    QString path = dir.filePath(QStringLiteral("old.sqlite"));
};

// Builds a file of the given version, puts sample rows in with the old columns, opens it once to
// upgrade and once more to see that nothing is left to do.
TEST_P(UpgradeFromVersion, EndsAtVersion15WithEveryColumnAndKeepsTheRows) {
    const int version = GetParam();
    buildDatabaseFile(path, version);
    SampleRows sample;
    {
        Db old = Db::open(path);
        sample = insertSampleRows(old);
        // Guards the premise: with another version in the file, the checks below would describe
        // the wrong upgrade.
        ASSERT_EQ(userVersion(old), version);
    }

    Db db = Db::open(path);
    open(db);
    EXPECT_EQ(userVersion(db), 15);
    EXPECT_EQ(intScalar(db, QStringLiteral("PRAGMA foreign_keys")), 1);

    for (const TableDef* table : schema::allTables()) {
        QStringList expected;
        // A table the old file had keeps its old column order and gets later columns at the end,
        // because ADD COLUMN can only append. A table it lacked is created whole, so its columns
        // follow the current definition and its stored statement can be compared too.
        if (tableExistsAt(table->name, version)) {
            for (const ColumnDef* c : columnsAt(*table, version)) expected << c->name;
            expected << columnsAddedAfter(table->name, version);
        } else {
            for (const ColumnDef& c : table->columns) expected << c.name;
            EXPECT_EQ(masterSql(db, table->name), storedCreateSql(*table)) << table->name;
        }
        EXPECT_EQ(columnNames(db, table->name), expected) << table->name;
    }
    for (const QString& index : allIndexes) EXPECT_FALSE(masterSql(db, index).isEmpty()) << index;

    // The rows are still there and hold the values of the added columns.
    EXPECT_EQ(rowCount(db, QStringLiteral("customers")), 1);
    EXPECT_EQ(rowCount(db, QStringLiteral("contracts")), 1);
    const std::vector<ResultRow> months =
        db.query(QStringLiteral("SELECT * FROM installment_rows ORDER BY number"));
    ASSERT_EQ(months.size(), 3u);
    // Indexed like months, which is sorted by number. Paid in full or more gives 1, paid in part
    // gives 0.
    const std::int64_t settledWhenFixed[] = {1, 0, 1};  // paid 3000, 1000 and 3500 of 3000
    for (std::size_t i = 0; i < months.size(); ++i) {
        const ResultRow& m = months[i];
        // Below version 3 the upgrade adds these columns and fills them from the row's amounts.
        // From version 3 on, the zeros already stored must survive, even for the months paid in
        // full.
        if (version < 3) {
            EXPECT_EQ(m.value(QStringLiteral("original_amount")), V(std::int64_t{300000}));
            EXPECT_EQ(m.value(QStringLiteral("settled")), V(settledWhenFixed[i])) << i;
        } else {
            // The file already had the columns: no data fixes.
            EXPECT_EQ(m.value(QStringLiteral("original_amount")), V(std::int64_t{0}));
            EXPECT_EQ(m.value(QStringLiteral("settled")), V(std::int64_t{0}));
        }
        // For versions 1 and 2 the start is raised to 3, because the columns of step 3 were filled
        // by the data fixes and do not hold plain defaults. Version 9, say, starts at 9.
        for (const QString& added :
             columnsAddedAfter(QStringLiteral("installment_rows"), std::max(version, 3))) {
            const ColumnDef& c = schema::installmentRows().columnOrThrow(added);
            // Rows that existed before ADD COLUMN show the column's default: NULL where the column
            // is nullable, otherwise 0.
            EXPECT_EQ(m.value(added), c.nullable ? V() : V(std::int64_t{0})) << added.toStdString();
        }
    }
    const ResultRow contract = *db.queryOne(QStringLiteral("SELECT * FROM contracts"));
    for (const QString& added : columnsAddedAfter(QStringLiteral("contracts"), version)) {
        const ColumnDef& c = schema::contracts().columnOrThrow(added);
        EXPECT_EQ(contract.value(added), c.nullable ? V() : V(std::int64_t{0}))
            << added.toStdString();
    }
    EXPECT_TRUE(db.query(QStringLiteral("PRAGMA foreign_key_check")).empty());

    // A second opening finds nothing to do and writes nothing.
    db.close();
    // Read once the connection is closed, as the state the second opening must leave alone.
    // Comparing bytes is stricter than comparing rows: a commit with a rollback journal raises the
    // change counter in the file header even if the contents stay alike.
    const QByteArray afterUpgrade = fileBytes(path);
    {
        Db again = Db::open(path);
        open(again);
    }
    EXPECT_EQ(fileBytes(path), afterUpgrade);
}

// Range leaves out its end, so this runs versions 1 to 14. Version 15 has no upgrade to run and
// gets a test of its own.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFromVersion, ::testing::Range(1, 15),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "v" + std::to_string(info.param);
                         });

// Starts with an empty folder: each test decides what the file holds before the opening sequence
// runs.
class OpeningTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("db.sqlite"));
};

TEST_F(OpeningTest, Version14GetsOnlyThePromiseColumn) {
    buildDatabaseFile(path, 14);
    Db db = Db::open(path);
    insertSampleRows(db);
    const QStringList before = columnNames(db, QStringLiteral("installment_rows"));
    // Taken after the sample rows and before the opening, so any difference comes from the upgrade
    // alone.
    const auto objectsBefore = schemaObjects(db);
    open(db);
    EXPECT_EQ(columnNames(db, QStringLiteral("installment_rows")),
              before + QStringList{QStringLiteral("promised_at")});
    auto objectsAfter = schemaObjects(db);
    // Equal sizes show that no table or index was added, and the loop below needs them to index
    // both lists.
    ASSERT_EQ(objectsAfter.size(), objectsBefore.size());
    // installment_rows is left out because its stored statement gains the text of the new column.
    for (std::size_t i = 0; i < objectsAfter.size(); ++i)
        if (objectsAfter[i].first != QLatin1String("installment_rows")) {
            EXPECT_EQ(objectsAfter[i], objectsBefore[i]);
        }
    EXPECT_EQ(intScalar(db, QStringLiteral(
                                "SELECT count(*) FROM installment_rows WHERE promised_at IS NULL")),
              3);
    EXPECT_EQ(userVersion(db), 15);
}

// The version number alone does not tell which columns exist. The file says 2 but already has two
// later columns, so the upgrade has to look at the table before it adds anything.
TEST_F(OpeningTest, Version2WithLaterColumnsSkipsThemAndTheDataFixes) {
    buildDatabaseFile(path, 2);
    {
        Db db = Db::open(path);
        const TableDef& rows = schema::installmentRows();
        db.execute(rows.addColumnSql(rows.columnOrThrow(QStringLiteral("original_amount"))));
        db.execute(rows.addColumnSql(rows.columnOrThrow(QStringLiteral("missed"))));
        insertSampleRows(db);
        // A marker value: the data fix would overwrite it with 300000, as it does for the plain
        // files of version 1 and 2.
        db.execute(QStringLiteral("UPDATE installment_rows SET original_amount = 123"));
    }
    Db db = Db::open(path);
    open(db);
    EXPECT_EQ(userVersion(db), 15);
    const QStringList columns = columnNames(db, QStringLiteral("installment_rows"));
    // Adding a column twice is an error in SQLite, so reaching this point already shows that the
    // existing ones were passed over.
    EXPECT_EQ(columns.count(QStringLiteral("original_amount")), 1);
    EXPECT_EQ(columns.count(QStringLiteral("missed")), 1);
    EXPECT_EQ(columns.size(), 16);
    // settled stays 0 in all three rows, although two of the sample months are paid in full and
    // the fix would have set them to 1.
    EXPECT_EQ(intScalar(db, QStringLiteral("SELECT count(*) FROM installment_rows WHERE "
                                           "original_amount = 123 AND settled = 0")),
              3);
}

TEST_F(OpeningTest, VersionZeroWithTablesIsTreatedAsNew) {
    {
        Db db = Db::open(path);
        // user_version stays at its default 0, so the create step runs although a table is there.
        // Creating with IF NOT EXISTS passes over this short customers table and makes the others.
        db.execute(
            QStringLiteral("CREATE TABLE \"customers\" (id INTEGER PRIMARY KEY, name TEXT)"));
        db.execute(QStringLiteral("INSERT INTO customers (name) VALUES ('قديم')"));
    }
    Db db = Db::open(path);
    open(db);
    // The old statement is unchanged: the create step neither replaces the table nor adds the
    // columns it lacks.
    EXPECT_EQ(masterSql(db, QStringLiteral("customers")),
              QStringLiteral("CREATE TABLE \"customers\" (id INTEGER PRIMARY KEY, name TEXT)"));
    EXPECT_EQ(rowCount(db, QStringLiteral("customers")), 1);
    for (const TableDef* table : schema::allTables())
        if (table->name != QLatin1String("customers")) {
            EXPECT_EQ(masterSql(db, table->name), storedCreateSql(*table));
        }
    for (const QString& index : allIndexes) EXPECT_FALSE(masterSql(db, index).isEmpty());
    EXPECT_EQ(userVersion(db), 15);
}

TEST_F(OpeningTest, FailedCreateKeepsWhatItMadeAndTheNextRunFinishes) {
    {
        Db db = Db::open(path);
        db.execute(QStringLiteral("CREATE TABLE other (x)"));
        // Tables and indexes share one namespace. IF NOT EXISTS does not excuse an index of that
        // name, so creating the payments table fails midway.
        db.execute(QStringLiteral("CREATE INDEX payments ON other (x)"));
    }
    {
        Db db = Db::open(path);
        try {
            open(db);
            ADD_FAILURE() << "create step did not fail";
        } catch (const SqliteError& e) {
            EXPECT_STREQ(e.what(), "there is already an index named payments");
        }
        // With the version still 0, the next opening takes the create path again instead of an
        // upgrade.
        EXPECT_EQ(userVersion(db), 0);
        // The create step is not rolled back: the tables made before payments stay, and expenses,
        // which comes after it, is missing.
        for (const char* made : {"customers", "contracts", "installment_rows"})
            EXPECT_FALSE(masterSql(db, QString::fromLatin1(made)).isEmpty()) << made;
        EXPECT_TRUE(masterSql(db, QStringLiteral("expenses")).isEmpty());
        db.execute(QStringLiteral("DROP INDEX payments"));
    }
    Db db = Db::open(path);
    open(db);
    EXPECT_EQ(userVersion(db), 15);
    // The second run passes over the three tables left by the first and makes the rest, so all end
    // with their full statements.
    for (const TableDef* table : schema::allTables())
        EXPECT_EQ(masterSql(db, table->name), storedCreateSql(*table));
}

TEST_F(OpeningTest, Version15RunsNoStepAndWritesNothing) {
    {
        Db db = Db::open(path);
        open(db);
    }
    const QByteArray before = fileBytes(path);
    std::vector<QString> calls;
    // Stands in for the real plan and notes which callbacks run. The check also calls the real
    // checkBeforeOpen, so the opening still does its usual work. A missing stored version would be
    // noted as -1.
    MigrationPlan recording{
        [&](Db&) { calls.push_back(QStringLiteral("create")); },
        [&](Db&, int, int) { calls.push_back(QStringLiteral("upgrade")); },
        [&](Db& db, std::optional<int> stored, int current) {
            calls.push_back(QStringLiteral("check %1").arg(stored.value_or(-1)));
            checkBeforeOpen(db, stored, current);
        }};
    {
        Db db = Db::open(path);
        runOpeningSequence(db, recording);
        // This setting belongs to the connection and is not kept in the file, so it has to be
        // switched on even when no step runs.
        EXPECT_EQ(intScalar(db, QStringLiteral("PRAGMA foreign_keys")), 1);
    }
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("check 15")});
    EXPECT_EQ(fileBytes(path), before);
}

// Through the program's database object, as at start-up.
class OpeningThroughAppDatabase : public ::testing::Test {
  protected:
    TempFolders folders;
    // The place where openAppDatabase looks by itself, so a file prepared here is the one it
    // opens.
    QString path = folders.documentsFile(appDatabaseFileName);

    // Waits for the future, which rethrows a failed opening here. openAppDatabase itself is called
    // outside the try blocks and is not expected to throw.
    static void runStatement(AppDatabase& db) {
        awaitFuture(db.run([](Db& d) { d.query(QStringLiteral("SELECT 1")); }));
    }
};

TEST_F(OpeningThroughAppDatabase, NewerFileIsRefusedAndLeftByteForByte) {
    {
        Db db = Db::open(path);
        db.execute(QStringLiteral("CREATE TABLE \"customers\" (id INTEGER PRIMARY KEY, x TEXT)"));
        db.execute(QStringLiteral("CREATE TABLE future_things (x)"));
        db.execute(QStringLiteral("INSERT INTO customers (x) VALUES ('y')"));
        // One above the supported 15, the smallest version that must be refused.
        db.execute(QStringLiteral("PRAGMA user_version = 16"));
    }
    const QByteArray before = fileBytes(path);
    // An empty read before and after would make the final comparison pass without proving
    // anything.
    ASSERT_FALSE(before.isEmpty());
    {
        AppDatabase db(openAppDatabase());
        // The second attempt shows that the refusal lasts: a later statement on the same object is
        // not let through.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                runStatement(db);
                ADD_FAILURE() << "version 16 accepted";
            } catch (const DatabaseTooNewError& e) {
                EXPECT_EQ(e.storedVersion, 16);
                EXPECT_EQ(e.supportedVersion, 15);
                EXPECT_EQ(e.message(), newerDataVersionMessage(16, 15));
            }
        }
        db.close();
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(userVersionOfFile(path), 16);
}

struct FailingUpgrade {
    const char* what;
    int version;
    const char* obstacle;  // run on the old file
    const char* error;

    // GoogleTest finds this by argument-dependent lookup and prints the case by its name instead
    // of its raw bytes.
    friend void PrintTo(const FailingUpgrade& c, std::ostream* os) { *os << c.what; }
};

// The base already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FailedUpgradeTest : public OpeningThroughAppDatabase,
                          public ::testing::WithParamInterface<FailingUpgrade> {};

TEST_P(FailedUpgradeTest, LeavesVersionAndTablesUnchangedAndIsRemembered) {
    const FailingUpgrade& c = GetParam();
    buildDatabaseFile(path, c.version);
    std::vector<std::pair<QString, QString>> before;
    {
        Db db = Db::open(path);
        insertSampleRows(db);
        db.execute(QString::fromLatin1(c.obstacle));
        // Taken after the obstacle, which therefore counts as part of the state to be restored.
        before = schemaObjects(db);
    }
    {
        AppDatabase db(openAppDatabase());
        QString first;
        try {
            runStatement(db);
            ADD_FAILURE() << c.what << ": upgrade did not fail";
        } catch (const SqliteError& e) {
            first = e.message();
            EXPECT_NE(first.indexOf(QString::fromLatin1(c.error)), -1) << e.what();
        }
        // Fixed between the two statements: the second must get the remembered error without
        // running the upgrade again or touching the file.
        const QByteArray afterFailure = fileBytes(path);
        try {
            runStatement(db);
            ADD_FAILURE() << c.what << ": second statement ran";
        } catch (const SqliteError& e) {
            EXPECT_EQ(e.message(), first);
        }
        EXPECT_EQ(fileBytes(path), afterFailure);
    }
    Db db = Db::open(path);
    EXPECT_EQ(userVersion(db), c.version);
    // Unlike the create step, a failed upgrade is undone as a whole. From version 1, what step 3
    // added before step 4 failed must be gone as well.
    EXPECT_EQ(schemaObjects(db), before);
    EXPECT_EQ(rowCount(db, QStringLiteral("installment_rows")), 3);
}

// In the second case SQLite treats Paid_At and paid_at as one name, while the upgrade takes
// paid_at to be missing, so its ADD COLUMN is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedUpgradeTest,
    ::testing::Values(FailingUpgrade{"an index where step 4 creates audit_log", 1,
                                     "CREATE INDEX audit_log ON customers (name)",
                                     "there is already an index named audit_log"},
                      FailingUpgrade{
                          "a column that differs only in case", 2,
                          "ALTER TABLE installment_rows ADD COLUMN \"Paid_At\" INTEGER NULL",
                          "duplicate column name: paid_at"}));

}  // namespace
