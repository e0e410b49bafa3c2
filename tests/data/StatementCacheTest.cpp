// The statements of a connection: prepared once per text and run again, lent whole while a
// reader still steps through one, handed back reset, and never more than the cache holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <set>

#include "data/Db.h"
#include "testkit/SqlHelpers.h"

namespace {

using V = SqlValue;

// The statements SQLite holds prepared on the connection now.
std::set<sqlite3_stmt*> liveStatements(const Db& db) {
    std::set<sqlite3_stmt*> out;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.connection().handle(), nullptr); s;
         s = sqlite3_next_stmt(db.connection().handle(), s))
        out.insert(s);
    return out;
}

class StatementCacheTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("t.sqlite"));
    Db db = Db::open(path);

    void SetUp() override {
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE)"));
        for (const char* v : {"a", "b", "c"})
            db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {V(QString::fromLatin1(v))});
    }
};

TEST_F(StatementCacheTest, EachTextIsPreparedOnceAndRunAgainWithNewValues) {
    const QString select = QStringLiteral("SELECT v FROM t WHERE id = ?");
    EXPECT_EQ(db.queryOne(select, {V(std::int64_t{1})})->at(0), V(QStringLiteral("a")));
    const std::set<sqlite3_stmt*> afterFirst = liveStatements(db);
    for (std::int64_t id : {2, 3, 1, 2, 3}) {
        const std::optional<ResultRow> row = db.queryOne(select, {V(id)});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->at(0), V(QString(QLatin1Char(char('a' + id - 1)))));
    }
    EXPECT_FALSE(db.queryOne(select, {V(std::int64_t{9})}));
    // The same statements, none prepared in between; one for the text above among them.
    EXPECT_EQ(liveStatements(db), afterFirst);
    int found = 0;
    for (sqlite3_stmt* s : afterFirst)
        if (QString::fromUtf8(sqlite3_sql(s)) == select) ++found;
    EXPECT_EQ(found, 1);
}

TEST_F(StatementCacheTest, AReaderStillSteppingGetsNoStatementTakenFromUnderIt) {
    const QString all = QStringLiteral("SELECT id, v FROM t ORDER BY id");
    std::vector<QString> outer;
    std::vector<std::size_t> inner;
    db.queryEach(all, {}, [&](const ResultRow& r) {
        outer.push_back(std::get<QString>(r.at(1)));
        // The same text again while the outer run is on its row: a statement of its own.
        inner.push_back(db.query(all).size());
        db.queryEach(all, {}, [&](const ResultRow&) {});
    });
    EXPECT_EQ(outer, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"),
                                           QStringLiteral("c")}));
    EXPECT_EQ(inner, (std::vector<std::size_t>{3, 3, 3}));
    int kept = 0;
    for (sqlite3_stmt* s : liveStatements(db)) {
        EXPECT_EQ(sqlite3_stmt_busy(s), 0) << sqlite3_sql(s);
        if (QString::fromUtf8(sqlite3_sql(s)) == all) ++kept;
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(StatementCacheTest, AStatementHandedBackHoldsNoLockAndNoValues) {
    // One row read of three: the run would keep a read lock if the statement were not reset.
    ASSERT_TRUE(db.queryOne(QStringLiteral("SELECT v FROM t ORDER BY id")));
    Db other = Db::open(path);
    EXPECT_EQ(other.execute(QStringLiteral("DELETE FROM t WHERE id = 1")), 1);
    // A failed step (the unique value taken) leaves the statement as usable as a new one.
    const QString insert = QStringLiteral("INSERT INTO t (v) VALUES (?)");
    EXPECT_THROW(db.execute(insert, {V(QStringLiteral("b"))}), SqliteError);
    EXPECT_EQ(db.execute(insert, {V(QStringLiteral("d"))}), 1);
    int inserts = 0;
    for (sqlite3_stmt* s : liveStatements(db)) {
        EXPECT_EQ(sqlite3_stmt_busy(s), 0) << sqlite3_sql(s);
        if (QString::fromUtf8(sqlite3_sql(s)) != insert) continue;
        ++inserts;
        char* expanded = sqlite3_expanded_sql(s);
        EXPECT_STREQ(expanded, "INSERT INTO t (v) VALUES (NULL)");
        sqlite3_free(expanded);
    }
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(rowCount(db, QStringLiteral("t")), 3);
}

TEST_F(StatementCacheTest, ARunAfterTheSchemaChangedReadsTheNewColumns) {
    const QString star = QStringLiteral("SELECT * FROM t WHERE id = 1");
    EXPECT_EQ(db.queryOne(star)->size(), 2u);
    db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 7"));
    const ResultRow row = *db.queryOne(star);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row.label(2u), QStringLiteral("w"));
    EXPECT_EQ(row.value(QStringLiteral("w")), V(std::int64_t{7}));
}

TEST_F(StatementCacheTest, NoMoreStatementsAreKeptThanTheCacheHolds) {
    const std::size_t capacity = db.statements().capacity();
    for (std::size_t i = 0; i < capacity * 2; ++i)
        db.queryOne(QStringLiteral("SELECT v FROM t WHERE id = %1").arg(i));
    EXPECT_LE(liveStatements(db).size(), capacity);
    EXPECT_EQ(db.statements().size(), capacity);
    // The newest is still kept: running it again prepares nothing.
    const std::size_t prepared = db.statements().prepared();
    db.queryOne(QStringLiteral("SELECT v FROM t WHERE id = %1").arg(capacity * 2 - 1));
    EXPECT_EQ(db.statements().prepared(), prepared);
    db.close();
    EXPECT_FALSE(db.connection().isOpen());
}

}  // namespace
