// The database object: its deferred start on the worker, how answers and failures come back,
// closing, the temporary folder and the table objects.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <mutex>

#include "data/AppDatabase.h"
#include "platform/Platform.h"
#include "shell/AppScope.h"
#include "testkit/AwaitFuture.h"
#include "testkit/CallerError.h"
#include "testkit/FreshDatabase.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"
#include "testkit/Wait.h"

namespace {

using V = SqlValue;

// Known folders that count their lookups and can fail them.
class ProbeFolders final : public KnownFolders {
  public:
    // Left unset, a folder answers as one the platform does not have; each test fills in only what
    // it needs.
    std::optional<QString> docs;
    std::optional<QString> temp;
    bool tempThrows = false;
    // Mutable because the lookups are const in the interface yet have to be counted.
    mutable int docsCalls = 0;
    mutable int tempCalls = 0;

    std::optional<QString> documents() const override {
        ++docsCalls;
        return docs;
    }
    std::optional<QString> pictures() const override { return std::nullopt; }
    std::optional<QString> applicationSupport() const override { return std::nullopt; }
    std::optional<QString> temporary() const override {
        // Counted before the throw, so a failed lookup is counted too.
        ++tempCalls;
        if (tempThrows) throw StateError(QStringLiteral("temporary folder lookup failed"));
        return temp;
    }
};

// The smallest statement that still needs an open database, in a form that can be handed straight
// to run().
std::int64_t selectOne(Db& db) {
    return intScalar(db, QStringLiteral("SELECT 1"));
}

// Waits for the future and returns a copy of the error, so the caller can check its fields. The
// caller names Error, and T is deduced. Another standard exception is reported and thrown on; with
// no failure at all there is no Error to return, so it throws as well. Either way the calling test
// ends there.
template <class Error, class T>
Error expectFailure(QFuture<T> future) {
    try {
        awaitFuture(future);
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected error: " << e.what();
        throw;
    }
    ADD_FAILURE() << "no failure";
    throw std::logic_error("no failure");
}

TEST(AppDatabaseStart, StartsOnTheNextTurnAndOpensTheFileAtTheFirstStatement) {
    TempFolders folders;
    const QString file = folders.documentsFile(QStringLiteral("morvek.sqlite"));
    AppDatabase db(openAppDatabase());
    // Making the object only queues the start, so no path is known before the event loop turns.
    EXPECT_TRUE(db.connection().filePath().isEmpty());
    runPostedEvents();  // the next turn
    EXPECT_EQ(db.connection().filePath(), file);
    // The start has settled the path but created nothing; the file appears only with the first
    // statement, below.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(awaitFuture(db.run(selectOne)), 1);
    EXPECT_TRUE(QFile::exists(file));
}

TEST(AppDatabaseStart, StatementsSentWhileStartingWaitAndSucceedInOrder) {
    TempFolders folders;
    AppDatabase db(openAppDatabase());
    // Captured by reference, which holds because every future is awaited before the vector is read
    // or goes out of scope.
    std::vector<int> order;  // written on the worker only
    std::vector<QFuture<int>> futures;
    for (int i = 1; i <= 3; ++i)
        futures.push_back(db.run([&order, i](Db& d) {
            order.push_back(i);
            // SELECT 1 times i gives each future its own answer, so results handed to the wrong
            // future would show.
            return static_cast<int>(selectOne(d)) * i;
        }));
    // Nothing has run the event loop yet, so the start is still pending and the statements can
    // only be waiting.
    for (const auto& f : futures) EXPECT_FALSE(f.isFinished());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(awaitFuture(futures[i - 1]), i);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(AppDatabaseStart, NoDocumentsFolderFailsEveryStatementWithoutRetrying) {
    auto folders = std::make_shared<ProbeFolders>();
    // The temporary folder is given and only Documents is missing, so the failure can come from
    // nowhere else.
    folders->temp = QDir::tempPath();
    Platform::setKnownFolders(folders);
    {
        // The inner block destroys the database before the platform is reset below.
        AppDatabase db(openAppDatabase());
        const auto first = expectFailure<StateError>(db.run(selectOne));
        const auto second = expectFailure<StateError>(db.run(selectOne));
        EXPECT_EQ(first.message(), second.message());
        // One lookup for two failed statements: the failed start is remembered, and the second
        // statement gets the same message again.
        EXPECT_EQ(folders->docsCalls, 1);
    }
    Platform::reset();
}

TEST(AppDatabaseStart, TemporaryFolderIsSetOncePerProcess) {
    auto failing = std::make_shared<ProbeFolders>();
    failing->tempThrows = true;
    Platform::setKnownFolders(failing);
    // The flag belongs to the process, so an earlier test may have set it; without this reset the
    // failing lookup might never be called.
    resetSqliteTemporaryFolderFlagForTesting();
    {
        AppDatabase db(openAppDatabase());
        const auto e = expectFailure<StateError>(db.run(selectOne));
        EXPECT_EQ(e.message(), QStringLiteral("temporary folder lookup failed"));
        // A lookup that throws leaves the flag unset, so the next database tries again, as the one
        // below does.
        EXPECT_FALSE(sqliteTemporaryFolderDone());
        EXPECT_EQ(failing->docsCalls, 0);  // the file step never ran
    }

    TempFolders home;  // for Documents
    auto probe = std::make_shared<ProbeFolders>();
    probe->docs = home.documents();
    probe->temp = QDir::tempPath();  // outlives the test, as SQLite keeps the path
    Platform::setKnownFolders(probe);
    // Two databases one after the other: the first sets the folder, and the second must skip the
    // lookup, which leaves tempCalls at 1.
    for (int run = 0; run < 2; ++run) {
        AppDatabase db(openAppDatabase());
        EXPECT_EQ(awaitFuture(db.run(selectOne)), 1);
    }
    EXPECT_EQ(probe->tempCalls, 1);
    EXPECT_TRUE(sqliteTemporaryFolderDone());
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    EXPECT_EQ(QString::fromUtf8(sqlite3_temp_directory),
              QDir::toNativeSeparators(QDir::tempPath()));

    // No temporary folder: the flag is set all the same and the old path stays.
    auto none = std::make_shared<ProbeFolders>();
    none->docs = home.documents();
    Platform::setKnownFolders(none);
    // Cleared again so that the lookup really takes place and answers with no folder, which
    // tempCalls confirms.
    resetSqliteTemporaryFolderFlagForTesting();
    {
        AppDatabase db(openAppDatabase());
        EXPECT_EQ(awaitFuture(db.run(selectOne)), 1);
    }
    EXPECT_EQ(none->tempCalls, 1);
    EXPECT_TRUE(sqliteTemporaryFolderDone());
    // Still the path set by the earlier databases, since an absent folder does not clear SQLite's
    // global.
    EXPECT_EQ(QString::fromUtf8(sqlite3_temp_directory),
              QDir::toNativeSeparators(QDir::tempPath()));
    Platform::reset();
}

class AppDatabaseTest : public ::testing::Test {
  protected:
    FreshDatabase fresh;
    // Bound to the database inside fresh, so it must stay declared after it: members are
    // initialised in order of declaration.
    AppDatabase& db = fresh.database();
};

TEST_F(AppDatabaseTest, AFailingStatementReachesTheCallerWithItsTypeAndIsNotKept) {
    // The return type is spelled out because a body that only throws would be deduced as void; the
    // next call leaves it out to cover the void form.
    const auto mine = expectFailure<CallerError>(db.run([](Db&) -> int { throw CallerError(42); }));
    EXPECT_EQ(mine.code, 42);
    const auto voidOne = expectFailure<CallerError>(db.run([](Db&) { throw CallerError(7); }));
    EXPECT_EQ(voidOne.code, 7);

    const auto sqlite = expectFailure<SqliteError>(db.run([](Db& d) {
        d.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('k', 'a')"));
        // The same key a second time breaks the unique key, and this is the error the caller must
        // receive.
        d.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('k', 'b')"));
    }));
    // The plain constraint code is expected here, not SQLite's extended code for a unique key.
    EXPECT_EQ(sqlite.resultCode, SQLITE_CONSTRAINT);
    EXPECT_NE(sqlite.message().indexOf(QStringLiteral("UNIQUE constraint failed")), -1);

    // The failures above belong to their own callers: the next statement succeeds on the same
    // database.
    EXPECT_EQ(fresh.run(selectOne), 1);
}

TEST_F(AppDatabaseTest, AfterCloseStatementsFailAndTheFileIsNotReopened) {
    db.close();
    EXPECT_TRUE(db.isClosed());
    // With the file gone, a statement that reopened the database would create it again, and the
    // last check would notice.
    ASSERT_TRUE(QFile::remove(fresh.filePath()));
    expectFailure<StateError>(db.run(selectOne));
    db.close();  // a second close does nothing
    expectFailure<StateError>(db.run(selectOne));
    EXPECT_FALSE(QFile::exists(fresh.filePath()));
}

TEST(AppDatabaseClose, StatementsStillWaitingForTheStartFailOnClose) {
    TempFolders folders;
    AppDatabase db(openAppDatabase());
    QFuture<std::int64_t> waiting = db.run(selectOne);
    db.close();
    // Checked without running the event loop: close() itself must finish the waiting future, or
    // its caller could wait for ever.
    ASSERT_TRUE(waiting.isFinished());
    expectFailure<StateError>(waiting);
    runPostedEvents();  // the start queued for the next turn runs, and must do nothing
    EXPECT_FALSE(QFile::exists(folders.documentsFile(QStringLiteral("morvek.sqlite"))));
}

TEST(AppDatabaseClose, StatementsSentBeforeCloseStillRun) {
    TempFolders folders;
    AppDatabase db(openAppDatabase());
    // Awaiting one statement completes the start first, so the five below are sent to a running
    // database, unlike the one in the test above.
    awaitFuture(db.run(selectOne));
    std::vector<QFuture<std::int64_t>> sent;
    for (int i = 0; i < 5; ++i) sent.push_back(db.run(selectOne));
    db.close();
    // Closing lets the statements already sent run to their answers and turns away only later
    // ones.
    for (auto& f : sent) EXPECT_EQ(awaitFuture(f), 1);
}

TEST_F(AppDatabaseTest, WritesAnnounceTheWidenedTables) {
    // Guards the list, as the listener may be called on a different thread from the one that
    // checks it.
    std::mutex m;
    std::vector<TableUpdateSet> heard;
    db.connection().setUpdateListener([&](const TableUpdateSet& u) {
        std::lock_guard lock(m);
        heard.push_back(u);
    });
    fresh.run([](Db& d) {
        const std::int64_t customer =
            d.insert(schema::customers(), {{QStringLiteral("name"), V(QStringLiteral("س"))}});
        d.execute(QStringLiteral(
                      "INSERT INTO contracts (customer_id, device_name, sale_date, cost, "
                      "margin_type, margin_value, margin, cash_price, down_payment, financed, "
                      "interest_mode, interest_value, interest_amount, total_deferred, months, "
                      "installment_amount, due_day) VALUES (?, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                      "0, 0, 1, 0, 1)"),
                  {customer});
        // The last inserted row is the contract from the statement just above.
        d.deleteWhere(schema::contracts(), QStringLiteral("id = ?"), {d.lastInsertRowid()});
    });
    std::lock_guard lock(m);
    // Three writes but two announcements: the contract inserted through execute() is not
    // announced, while insert() and deleteWhere() are.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], (TableUpdateSet{{QStringLiteral("customers"), UpdateKind::insert}}));
    // Deleting from contracts also names the tables that depend on it, although this test put no
    // rows of its own in them.
    EXPECT_EQ(heard[1], (TableUpdateSet{{QStringLiteral("contracts"), UpdateKind::remove},
                                        {QStringLiteral("installment_rows"), UpdateKind::remove},
                                        {QStringLiteral("payments"), UpdateKind::remove},
                                        {QStringLiteral("sync_marks"), UpdateKind::remove}}));
}

TEST_F(AppDatabaseTest, TableObjectsAreKeptInSchemaOrderAndCompareByKindNameAndDatabase) {
    EXPECT_EQ(&db.customers(), &db.customers());
    const std::vector<const TableObject*> tables = db.allTables();
    ASSERT_EQ(tables.size(), 11u);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i]->tableName(), schema::allTables()[i]->name);
        EXPECT_EQ(tables[i]->database(), &db);
        EXPECT_FALSE(tables[i]->alias().has_value());
    }

    // The alias changes only the aliased name; the table name and the database stay those of the
    // original.
    const CustomersTable excluded = db.customers().excluded();
    EXPECT_EQ(excluded.aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(excluded.tableName(), QStringLiteral("customers"));
    EXPECT_EQ(excluded.database(), &db);

    const TableObject& customers = db.customers();
    // Equality goes by value: a separately made object for the same table and database is equal,
    // while a different alias or database makes it unequal.
    EXPECT_TRUE(customers == CustomersTable(&db));
    EXPECT_FALSE(customers == excluded);
    EXPECT_TRUE(excluded == db.customers().excluded());
    EXPECT_FALSE(customers == CustomersTable(nullptr));
    // Another kind under the same name is another table.
    EXPECT_FALSE(static_cast<const TableObject&>(
                     ContractsTable(&db, QStringLiteral("customers"))) == customers);

    EXPECT_EQ(db.appSettings().primaryKey(), QStringList{QStringLiteral("key")});
    EXPECT_EQ(db.syncMarks().primaryKey(), QStringList{QStringLiteral("contract_id")});
    // For an insert, an empty set of values breaks three rules; for an update, a column that is
    // left out is no error.
    EXPECT_EQ(db.expenses().validateIntegrity({}, true).size(), 3u);
    EXPECT_TRUE(db.expenses().validateIntegrity({}, false).empty());
}

TEST(AppScopeTest, GivesTheSameDatabaseEveryTime) {
    TempFolders folders;
    // Held by pointer so that it can be destroyed before the second scope, further down.
    auto scope = std::make_unique<AppScope>();
    AppDatabase& first = scope->database();
    EXPECT_EQ(&scope->database(), &first);
    EXPECT_EQ(awaitFuture(first.run(selectOne)), 1);
    // A second scope in the same process makes its own database object.
    AppScope other;
    // Both scopes are alive here, so different addresses do mean different objects.
    EXPECT_NE(&other.database(), &first);
    // Ends the first database, and the reference to it with it; the other scope's database must go
    // on working.
    scope.reset();
    EXPECT_EQ(awaitFuture(other.database().run(selectOne)), 1);
}

}  // namespace
