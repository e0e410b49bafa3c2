// The online copy of a database: made in steps with writes between them, through the same
// connection or another one, it ends as the database is at its last step; a copy that fails
// reports it.
#include "data/OnlineCopy.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "data/Db.h"
#include "testkit/SqlHelpers.h"

namespace {

using V = SqlValue;

// Every row of t, in order, as text.
QStringList rowsOf(Db& db) {
    QStringList out;
    for (const ResultRow& r : db.query(QStringLiteral("SELECT id, v FROM t ORDER BY id")))
        out << QString::number(std::get<std::int64_t>(r.at(0))) + QLatin1Char('=') +
                   std::get<QString>(r.at(1));
    return out;
}

class OnlineCopyTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("live.sqlite"));
    QString target = dir.filePath(QStringLiteral("copy.sqlite"));
    Db db = Db::open(path);

    void SetUp() override {
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        // Some 300 pages, so that a copy takes many steps.
        db.transaction([&] {
            for (int i = 0; i < 600; ++i)
                db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"),
                           {V(QString(1000, QChar(u'a' + i % 26)))});
        });
    }
    QStringList copied() {
        Db copy = Db::open(target);
        EXPECT_EQ(scalar(copy, QStringLiteral("PRAGMA quick_check")), V(QStringLiteral("ok")));
        return rowsOf(copy);
    }
};

TEST_F(OnlineCopyTest, WritesBetweenStepsEndUpInTheCopy) {
    struct Case {
        const char* name;
        bool otherConnection;
    };
    for (const Case c :
         {Case{"through the same connection", false}, Case{"through another connection", true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        Db other = Db::open(path);
        Db& writer = c.otherConnection ? other : db;
        OnlineCopy copy(db.connection(), target);
        int steps = 0;
        while (!copy.step(2)) {
            ++steps;
            ASSERT_LT(steps, 100'000);
            // Growing, rewriting and shrinking, at the start, in the middle and past the end
            // of what was copied so far.
            if (steps == 3) writer.execute(QStringLiteral("UPDATE t SET v = 'first' WHERE id = 1"));
            if (steps == 10)
                writer.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"),
                               {V(QString(5000, QChar(u'z')))});
            if (steps == 20) writer.execute(QStringLiteral("DELETE FROM t WHERE id % 7 = 0"));
            if (steps == 30)
                writer.execute(QStringLiteral("UPDATE t SET v = 'late' WHERE id = 598"));
        }
        EXPECT_TRUE(copy.isDone());
        EXPECT_GE(steps, 30);
        const QStringList live = rowsOf(db);
        EXPECT_TRUE(live.contains(QStringLiteral("1=first")));
        EXPECT_TRUE(live.contains(QStringLiteral("598=late")));
        EXPECT_EQ(copied(), live);
        db.execute(QStringLiteral("UPDATE t SET v = 'x' WHERE id = 1"));  // the copy let go
    }
}

TEST_F(OnlineCopyTest, AWholeCopyInOneStepAndAFailedOne) {
    copyDatabaseInto(db.connection(), target);
    EXPECT_EQ(copied(), rowsOf(db));
    // A target that cannot be made: nothing is copied and SQLite's error comes back.
    EXPECT_THROW(copyDatabaseInto(db.connection(), dir.filePath(QStringLiteral("no/such/x"))),
                 SqliteError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no/such/x"))));
}

}  // namespace
