// The executor: statements, nested transactions, writes through the table definitions and
// the widening of change announcements.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <limits>

#include <QTemporaryDir>

#include "data/Db.h"
#include "data/Migrations.h"
#include "data/RowReaders.h"
#include "data/SideConnection.h"
#include "data/TableUpdates.h"
#include "testkit/CallerError.h"
#include "testkit/SqlHelpers.h"

namespace {

using V = SqlValue;

// Gives each test its own database file, so that a second connection can be opened on the same
// path. The members are built in this order and destroyed in reverse: the directory must exist
// before the file is opened, and the connection closes before the directory is removed.
class DbTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("t.sqlite"));
    Db db = Db::open(path);
    std::vector<TableUpdateSet> announced;

    void SetUp() override {
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        // Each call of the listener adds one set, so the size of announced counts the
        // announcements and not the changes inside them.
        db.setUpdateListener([this](const TableUpdateSet& u) { announced.push_back(u); });
    }
    void add(const QString& v) { db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v}); }
    std::int64_t count() { return rowCount(db, QStringLiteral("t")); }
};

TEST_F(DbTest, ValuesAreBoundAndReadBackWithTheirTypes) {
    const QString awkward = QStringLiteral("it's \"quoted\"; DROP TABLE t; -- عربي");
    db.execute(QStringLiteral("CREATE TABLE all_types (i INTEGER, r REAL, s TEXT, n TEXT)"));
    // The integer is -(2^53 + 1), which a double cannot hold: a path through floating point would
    // bring back ...992 instead of ...993.
    db.execute(QStringLiteral("INSERT INTO all_types VALUES (?, ?, ?, ?)"),
               {V(std::int64_t{-9007199254740993}), V(2.5), V(awkward), V()});
    const ResultRow row = *db.queryOne(QStringLiteral("SELECT i, r AS ratio, s, n FROM all_types"));
    // The label is the alias from the statement, and value() finds the column by that label.
    EXPECT_EQ(row.label(1), QStringLiteral("ratio"));
    EXPECT_EQ(row.value(QStringLiteral("i")), V(std::int64_t{-9007199254740993}));
    EXPECT_EQ(row.value(QStringLiteral("ratio")), V(2.5));
    EXPECT_EQ(row.value(QStringLiteral("s")), V(awkward));
    EXPECT_TRUE(isNull(row.value(QStringLiteral("n"))));
    EXPECT_EQ(count(), 0);  // the text stayed a value
    // A statement without rows gives an empty optional, which is why the line that dereferences
    // queryOne above needs its row to exist.
    EXPECT_FALSE(db.queryOne(QStringLiteral("SELECT * FROM t")).has_value());
}

TEST_F(DbTest, RowsKeptFromAStepStayAsTheyWereAfterLaterSteps) {
    add(QStringLiteral("a"));
    add(QStringLiteral("ب"));
    add(QStringLiteral("c"));
    // The rows are copied out during the steps and read only after the last one. A row that still
    // pointed into the statement would by then show later values or none.
    std::vector<ResultRow> kept;
    db.queryEach(QStringLiteral("SELECT id, v FROM t ORDER BY id"), {},
                 [&kept](const ResultRow& r) { kept.push_back(r); });
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].value(QStringLiteral("v")), V(QStringLiteral("a")));
    EXPECT_EQ(kept[1].value(QStringLiteral("v")), V(QStringLiteral("ب")));
    EXPECT_EQ(kept[2].value(QStringLiteral("id")), V(std::int64_t{3}));
}

TEST_F(DbTest, TextsThatComeAgainDownAColumnReadAsTheirOwnValues) {
    // More distinct texts than the reader keeps, coming back after others, next to their own
    // prefixes, the empty text and NULL, a number in a text column, and a second column whose
    // texts repeat at other rows.
    const std::vector<V> column = {
        V(QStringLiteral("أحمد")),
        V(QStringLiteral("سارة")),
        V(QStringLiteral("أحمد")),
        V(QStringLiteral("")),
        V(),
        V(QStringLiteral("")),
        V(QStringLiteral("a")),
        V(QStringLiteral("ab")),
        V(QStringLiteral("abc")),
        V(QStringLiteral("abcd")),
        V(QStringLiteral("abcde")),
        V(QStringLiteral("a")),
        V(std::int64_t{7}),
        V(QStringLiteral("7")),
        V(QStringLiteral("سارة")),
        V(QStringLiteral("أحمد")),
        V(QStringLiteral("أحمد")),
    };
    // The columns a and b have no declared type, so SQLite converts nothing: the integer 7 and the
    // text '7' stay different values, as the comparison needs.
    db.execute(QStringLiteral("CREATE TABLE two (id INTEGER PRIMARY KEY, a, b)"));
    // The second column holds the same list backwards. With 17 values, row 3 has the empty text in
    // a and column[13], the text "7", in b, so texts kept for one column would show up as wrong
    // values in the other.
    for (std::size_t i = 0; i < column.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO two (a, b) VALUES (?, ?)"),
                   {column[i], column[column.size() - 1 - i]});
    // Shared by both ways of reading. The ASSERT leaves only this lambda, but it keeps the loop
    // from indexing past a result that is too short.
    const auto check = [&](const std::vector<ResultRow>& rows) {
        ASSERT_EQ(rows.size(), column.size());
        for (std::size_t i = 0; i < column.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].at(0), column[i]);
            EXPECT_EQ(rows[i].at(1), column[column.size() - 1 - i]);
        }
    };
    const QString sql = QStringLiteral("SELECT a, b FROM two ORDER BY id");
    std::vector<ResultRow> stepped;
    db.queryEach(sql, {}, [&stepped](const ResultRow& r) { stepped.push_back(r); });
    // The stepped rows are checked before the same statement is read again as a whole by query.
    check(stepped);
    check(db.query(sql));
}

TEST_F(DbTest, ReadersFindTheirColumnsWhateverTheOrderOfEachResult) {
    db.execute(QStringLiteral("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT)"));
    db.execute(QStringLiteral("INSERT INTO app_settings VALUES ('k1', 'v1'), ('k2', 'v2')"));
    const AppSetting k1{QStringLiteral("k1"), QStringLiteral("v1")};
    // Here the labels are exchanged over the values, so a reader that goes by label must return
    // them exchanged. One that goes by position, or reuses the positions of the result before,
    // would fail.
    const AppSetting swapped{QStringLiteral("v1"), QStringLiteral("k1")};
    // The same reader over results one after the other: the table's order, reversed, another
    // column first, the labels swapped over the values, and the table's order again.
    const std::vector<std::pair<const char*, AppSetting>> cases = {
        {"SELECT key, value FROM app_settings", k1},
        {"SELECT value, key FROM app_settings", k1},
        {"SELECT 'x' AS other, value, key FROM app_settings", k1},
        {"SELECT key AS value, value AS key FROM app_settings", swapped},
        {"SELECT * FROM app_settings", k1},
    };
    for (const auto& [sql, first] : cases) {
        SCOPED_TRACE(sql);
        std::vector<AppSetting> read;
        // Ordering by rowid makes k1 the first row in each case, since it was inserted first.
        db.queryEach(QString::fromLatin1(sql) + QStringLiteral(" ORDER BY rowid"), {},
                     [&read](const ResultRow& r) { read.push_back(readAppSettingRow(r)); });
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0], first);
    }
}

// The typed readers of a stepped statement give what a row of values holds: a text straight
// from its bytes and their length (a NUL inside it kept), NULL and the empty text as empty, a
// number as SQLite writes it as text; and each value as the row would hold it.
TEST_F(DbTest, TypedReadsOfAStepGiveWhatTheRowOfValuesHolds) {
    struct Case {
        const char* expression;
        QString text;
    };
    // Each of the 300 letters takes two bytes in UTF-8, so the text is 600 bytes long and its
    // length in bytes differs from its length in characters.
    const QString longText = QString(300, QChar(0x0639));
    const Case cases[] = {
        {"'علي حسن'", QStringLiteral("علي حسن")},
        {"''", QString()},
        {"NULL", QString()},
        {"12", QStringLiteral("12")},
        {"-2.5", QStringLiteral("-2.5")},
        {"CAST(x'61006200' AS TEXT)", QString::fromUtf8("a\0b\0", 4)},
        {"replace(printf('%300s', ''), ' ', 'ع')", longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(c.expression);
        const ResultRow plain = *db.queryOne(sql);
        // The checks sit inside the callback, so the count proves that it ran; without it a
        // statement that gave no row would pass.
        int rows = 0;
        db.stepEach(sql, {}, [&](const SqliteStatement& s) {
            ++rows;
            EXPECT_EQ(s.textAt(0), c.text);
            EXPECT_EQ(s.textAt(0).size(), c.text.size());
            EXPECT_EQ(s.valueAt(0), plain.at(0));
            // textAt gives an empty text for both '' and NULL; isNullAt is what tells them apart.
            EXPECT_EQ(s.isNullAt(0), isNull(plain.at(0)));
        });
        EXPECT_EQ(rows, 1);
    }
}

// A fold hands the reader each row's values as stepping the plain statement would read them,
// bound values and NULLs included, and nothing for a statement without rows. The rows come in
// the order SQLite reads them: an ORDER BY of the statement orders its one result, not them.
TEST_F(DbTest, FoldHandsTheReaderEveryRowAsAStepReadsIt) {
    db.execute(QStringLiteral("CREATE TABLE n (a INTEGER, b INTEGER, c TEXT)"));
    db.execute(
        QStringLiteral("INSERT INTO n VALUES (1, NULL, 'x'), (-7, 9223372036854775807, "
                       "'12'), (3, -9223372036854775808, NULL), (4, 0, '2.5')"));
    using Row = std::vector<std::pair<std::int64_t, bool>>;
    // The plain reading that the fold is held to. Each value is kept with its null flag, because
    // integerAt alone could not separate a NULL from a stored 0.
    const auto stepped = [&](const QString& where, const Db::Binds& binds) {
        std::vector<Row> out;
        db.stepEach(QStringLiteral("SELECT a, b, c FROM n ") + where, binds,
                    [&](const SqliteStatement& s) {
                        Row r;
                        for (int i = 0; i < 3; ++i) r.emplace_back(s.integerAt(i), s.isNullAt(i));
                        out.push_back(r);
                    });
        return out;
    };
    // The same reading through the aggregate: the columns arrive as arguments of fold_rows,
    // numbered from 0 as in the plain statement.
    const auto folded = [&](const QString& where, const Db::Binds& binds) {
        std::vector<Row> out;
        db.foldRows(QStringLiteral("SELECT fold_rows(a, b, c) FROM n ") + where, binds,
                    [&](const SqliteArguments& args) {
                        EXPECT_EQ(args.count(), 3);
                        Row r;
                        for (int i = 0; i < 3; ++i)
                            r.emplace_back(args.integerAt(i), args.isNullAt(i));
                        out.push_back(r);
                    });
        return out;
    };
    // The bound values must reach the fold as well. Of the four rows, a > 0 leaves three, and the
    // last condition leaves two: the one whose c is NULL and the one whose b is 0.
    const std::pair<QString, Db::Binds> cases[] = {
        {QString(), {}},
        {QStringLiteral("WHERE a > ?"), {V(std::int64_t{0})}},
        {QStringLiteral("WHERE c IS NULL OR b = ?"), {V(std::int64_t{0})}},
    };
    for (const auto& [where, binds] : cases) {
        SCOPED_TRACE(where.toStdString());
        EXPECT_EQ(folded(where, binds), stepped(where, binds));
    }
    EXPECT_EQ(folded(QString(), {}).size(), 4u);
    // An aggregate without GROUP BY still yields one result row over no input, yet the reader must
    // not be called for it.
    EXPECT_TRUE(folded(QStringLiteral("WHERE a > 100"), {}).empty());
}

// What the reader throws stops the statement and reaches the caller as it was thrown; the
// connection is whole after it. The aggregate answers only its own caller: not a plain read,
// not a view of the file, not a fold started inside another.
TEST_F(DbTest, FoldStopsAtTheReadersFailureAndServesNoOtherCaller) {
    // These five rows are what the counts below rest on.
    for (int i = 0; i < 5; ++i) add(QString::number(i));
    int seen = 0;
    try {
        db.foldRows(QStringLiteral("SELECT fold_rows(id) FROM t"), {}, [&](const SqliteArguments&) {
            // Throws at the second of five rows. The count must then stay at 2, which shows that
            // no further row was handed over after the failure.
            if (++seen == 2) throw InvalidDataError(QStringLiteral("month 2 is bad"));
        });
        ADD_FAILURE() << "the reader's failure was lost";
    } catch (const InvalidDataError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("month 2 is bad"));
    }
    EXPECT_EQ(seen, 2);
    // The same text is run again on purpose: a failed fold must leave neither its error nor its
    // half-read state behind, so all five rows come.
    int again = 0;
    db.foldRows(QStringLiteral("SELECT fold_rows(id) FROM t"), {},
                [&](const SqliteArguments&) { ++again; });
    EXPECT_EQ(again, 5);
    add(QStringLiteral("after"));
    EXPECT_EQ(count(), 6);

    EXPECT_THROW(db.query(QStringLiteral("SELECT fold_rows(id) FROM t")), SqliteError);
    // Creating the view succeeds; it is the use of fold_rows from inside it that is refused, even
    // while a real fold is running.
    db.execute(QStringLiteral("CREATE VIEW folded AS SELECT fold_rows(id) AS f FROM t"));
    EXPECT_THROW(db.foldRows(QStringLiteral("SELECT fold_rows(f) FROM folded"), {},
                             [](const SqliteArguments&) {}),
                 SqliteError);
    // The inner fold is refused with StateError. It is thrown inside the outer reader, so it
    // reaches the caller the same way as a failure of that reader.
    EXPECT_THROW(db.foldRows(QStringLiteral("SELECT fold_rows(id) FROM t"), {},
                             [&](const SqliteArguments&) {
                                 db.foldRows(QStringLiteral("SELECT fold_rows(v) FROM t"), {},
                                             [](const SqliteArguments&) {});
                             }),
                 StateError);
    EXPECT_EQ(count(), 6);
}

// The rows of a table read in parts: every row reaches exactly one part, whatever the parts
// and however the rowids lie (gaps, below zero, the ends of the 64-bit range); a file in memory
// and a fold inside a transaction read everything as part 0 here.
TEST_F(DbTest, FoldInPartsHandsEveryRowToOnePart) {
    using Rowids = std::vector<std::int64_t>;
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    Rowids spread;
    // The rowids start at -2993 and end at 277000, with gaps that grow on the way: i = 20 gives
    // -200 and i = 21 gives 87. Equal slices of the range therefore hold very different numbers of
    // rows.
    for (std::int64_t i = 1; i <= 200; ++i) spread.push_back(i * i * 7 - 3000);
    // In the last table the distance from the lowest to the highest rowid does not fit in a signed
    // 64-bit number, so a split that simply subtracted the ends would overflow.
    const std::pair<const char*, Rowids> tables[] = {
        {"none", {}},
        {"one", {5}},
        {"in a row", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"gaps and below zero", spread},
        {"the ends of the range", {lowest, -1, 0, 1, highest}},
    };
    Db memory = Db::open(QStringLiteral(":memory:"));
    for (const auto& [what, rowids] : tables) {
        for (Db* on : {&db, &memory}) {
            on->execute(QStringLiteral("DROP TABLE IF EXISTS p"));
            on->execute(QStringLiteral("CREATE TABLE p (v INTEGER)"));
            // v repeats the rowid, so the value a reader receives tells which row it came from.
            for (std::int64_t r : rowids)
                on->execute(QStringLiteral("INSERT INTO p (rowid, v) VALUES (?, ?)"), {r, r});
            // Seven parts are more than some tables have rows, so parts that receive nothing are
            // covered too.
            for (int parts : {1, 2, 3, 4, 7}) {
                SCOPED_TRACE(std::string(what) + (on == &db ? " on a file, " : " in memory, ") +
                             std::to_string(parts) + " parts");
                // One list for each part, all made before the fold starts. A reader appends only
                // to the list of its own part, so parts that run side by side do not share one,
                // and at() throws if a part number is too high.
                std::vector<Rowids> seen(static_cast<std::size_t>(parts));
                bool meanwhile = false;
                on->foldInParts(
                    QStringLiteral("p"), QStringLiteral("v"), parts,
                    [&](std::size_t part, const SqliteArguments& row) {
                        seen.at(part).push_back(row.integerAt(0));
                    },
                    [&] {
                        // The second callback must run in every case, for an empty table and a
                        // single part too, and it may read through the same connection while the
                        // fold is under way.
                        meanwhile = true;
                        EXPECT_EQ(rowCount(*on, QStringLiteral("p")),
                                  static_cast<std::int64_t>(rowids.size()));
                    });
                EXPECT_TRUE(meanwhile);
                // The parts have no common order, so their rows are joined and sorted before
                // comparing. Duplicates are kept, so a row read twice fails the check just as a
                // lost one does.
                Rowids all;
                for (const Rowids& part : seen) all.insert(all.end(), part.begin(), part.end());
                std::sort(all.begin(), all.end());
                Rowids expected = rowids;
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(all, expected);
                // These are the cases that are not divided: a database in memory, one part asked
                // for, or fewer than two rows. Part 0 must then hold the whole table. How the rows
                // are spread in other cases is left open.
                if (on == &memory || parts == 1 || rowids.size() < 2) {
                    EXPECT_EQ(seen[0].size(), rowids.size());
                }
                EXPECT_FALSE(on->inTransaction());
            }
        }
    }
    // Inside a transaction: everything here, as part 0, with its own uncommitted rows.
    db.transaction([&] {
        // On the file, p still holds the five rows of the last table above. With this one the fold
        // must see six; another connection could not see the uncommitted row.
        db.execute(QStringLiteral("INSERT INTO p (rowid, v) VALUES (77, 77)"));
        std::vector<std::size_t> parts;
        db.foldInParts(
            QStringLiteral("p"), QStringLiteral("v"), 4,
            [&](std::size_t part, const SqliteArguments&) { parts.push_back(part); }, [] {});
        // Six entries, all of them part 0.
        EXPECT_EQ(parts, std::vector<std::size_t>(6, 0));
    });
}

// While the parts run no other connection can write, so the parts and what runs meanwhile read
// one state of the file; afterwards the lock is gone, and a reader's failure in a part reaches
// the caller with no transaction left open.
TEST_F(DbTest, FoldInPartsReadsOneStateAndLetsGoAfter) {
    for (int i = 0; i < 400; ++i) add(QString::number(i));
    Db other = Db::open(path);
    // Atomic because the reader may be called for several parts at the same time, and here they
    // all count into one number.
    std::atomic<int> rows = 0;
    db.foldInParts(
        QStringLiteral("t"), QStringLiteral("id"), 4,
        [&](std::size_t, const SqliteArguments&) { ++rows; },
        [&] {
            // The write of the second connection must fail while the fold runs. If it got through,
            // the parts and the callback could read different states of the table.
            EXPECT_THROW(other.execute(QStringLiteral("INSERT INTO t (v) VALUES ('late')")),
                         SqliteError);
        });
    EXPECT_EQ(rows.load(), 400);
    // The same connection can write once the fold has returned, which brings the 400 rows to 401.
    other.execute(QStringLiteral("INSERT INTO t (v) VALUES ('after')"));
    EXPECT_EQ(count(), 401);

    EXPECT_THROW(db.foldInParts(
                     QStringLiteral("t"), QStringLiteral("id"), 3,
                     [&](std::size_t, const SqliteArguments& row) {
                         // Only one row, in one of the parts, fails. Its exception must reach this
                         // caller with its type kept, whichever part met it.
                         if (row.integerAt(0) == 250)
                             throw InvalidDataError(QStringLiteral("row 250 is bad"));
                     },
                     [] {}),
                 InvalidDataError);
    // The other way to fail: the parts read well and the callback beside them throws.
    EXPECT_THROW(db.foldInParts(
                     QStringLiteral("t"), QStringLiteral("id"), 3,
                     [](std::size_t, const SqliteArguments&) {},
                     [] { throw InvalidDataError(QStringLiteral("meanwhile failed")); }),
                 InvalidDataError);
    EXPECT_FALSE(db.inTransaction());
    // A new transaction after both failures shows that neither left the write lock held or a
    // transaction open. The row it adds makes 402.
    db.transaction([&] { add(QStringLiteral("still writable")); });
    EXPECT_EQ(count(), 402);
}

TEST_F(DbTest, ExecuteCountsOnlyThisStatementsChanges) {
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE t SET v = 'c'")), 2);
    // A statement that changes no rows reports 0, not the count left from the last one.
    EXPECT_EQ(db.execute(QStringLiteral("PRAGMA user_version = 3")), 0);
    // The statement is valid but matches no row, so the count is 0 and not an error.
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE t SET v = 'd' WHERE id = 99")), 0);
}

TEST_F(DbTest, MisusedStatementsAreRefusedBeforeRunning) {
    // Text after the first statement is refused before any of it runs, so neither the insert nor
    // the delete takes effect; the count of 0 further down confirms it.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO t (v) VALUES ('a'); DELETE FROM t")),
                 StateError);
    // Too few and too many values are both refused. SQLite itself would read a parameter left
    // unbound as NULL and store it silently.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)")), StateError);
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {V(), V()}),
                 StateError);
    EXPECT_EQ(count(), 0);
    try {
        db.execute(QStringLiteral("SELECT * FROM missing_table"));
        ADD_FAILURE();
    } catch (const SqliteError& e) {
        // Code 1 is SQLite's general error. A statement SQLite rejects gives SqliteError with its
        // plain message, while misuse found by the program's own checks gives StateError.
        EXPECT_EQ(e.resultCode, 1);
        EXPECT_STREQ(e.what(), "no such table: missing_table");
    }
}

TEST_F(DbTest, LockedDatabaseErrorKeepsSqlitesText) {
    Db other = Db::open(path);
    // BEGIN IMMEDIATE takes the write lock without writing anything, which is enough to make the
    // insert from the first connection fail.
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        add(QStringLiteral("a"));
        ADD_FAILURE();
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.resultCode, 5 /* SQLITE_BUSY */);
        EXPECT_STREQ(e.what(), "database is locked");
    }
    // Gives the lock back before the connection closes.
    other.execute(QStringLiteral("ROLLBACK"));
}

TEST_F(DbTest, NestedTransactionsRollBackToWhereTheyStarted) {
    db.transaction([&] {
        add(QStringLiteral("outer"));
        try {
            db.transaction([&] {
                add(QStringLiteral("inner"));
                // This transaction ends normally, yet its row goes when the one around it rolls
                // back: finishing an inner level does not make its rows final.
                db.transaction([&] { add(QStringLiteral("innermost")); });
                throw CallerError(7);
            });
        } catch (const CallerError& e) {
            EXPECT_EQ(e.code, 7);
        }
        // Only "outer" is left. The failure undid both inner levels but did not touch what was
        // written before they began.
        EXPECT_EQ(count(), 1);
        // Nesting works again after an inner rollback; with this row the outer commit keeps two.
        db.transaction([&] { add(QStringLiteral("second inner")); });
    });
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), 2);

    try {
        db.transaction([&] {
            add(QStringLiteral("lost"));
            db.transaction([&] { add(QStringLiteral("lost too")); });
            // Here the failure is in the outermost level, so the inner transaction that had
            // already finished is undone with it.
            throw CallerError(9);
        });
        ADD_FAILURE();
    } catch (const CallerError& e) {
        EXPECT_EQ(e.code, 9);
    }
    EXPECT_EQ(count(), 2);
    // The connection is usable again, outside any transaction.
    EXPECT_EQ(db.transaction([&] { return count(); }), 2);
}

TEST_F(DbTest, OuterTransactionTakesTheWriteLockAtOnce) {
    Db other = Db::open(path);
    // Nothing has been written or read inside the transaction, yet the other connection cannot get
    // the lock. Were it taken only at the first write, a transaction could fail halfway because
    // another writer came first.
    db.transaction(
        [&] { EXPECT_THROW(other.execute(QStringLiteral("BEGIN IMMEDIATE")), SqliteError); });
}

TEST_F(DbTest, AnnouncementsWaitForTheCommitAndVanishOnRollback) {
    const TableDef& customers = schema::customers();
    db.execute(customers.createSql());
    const ColumnValues row = {{QStringLiteral("name"), V(QStringLiteral("x"))}};

    db.transaction([&] {
        db.insert(customers, row);
        try {
            db.transaction([&] {
                // The condition "1" is true for every row, so the update does change the row just
                // inserted. Its announcement must still vanish, because the throw below undoes it.
                db.update(customers, {{QStringLiteral("notes"), V(QStringLiteral("n"))}},
                          QStringLiteral("1"));
                throw CallerError(1);
            });
        } catch (const CallerError&) {
        }
        // The insert of the outer level is done but not committed, so the listener has heard
        // nothing yet.
        EXPECT_TRUE(announced.empty());
    });
    // One announcement for the whole transaction, naming the insert alone; the undone update is
    // not in it.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (TableUpdateSet{{QStringLiteral("customers"), UpdateKind::insert}}));

    announced.clear();
    EXPECT_THROW(db.transaction([&] {
        db.insert(customers, row);
        throw CallerError(2);
    }),
                 CallerError);
    EXPECT_TRUE(announced.empty());

    // Updates and deletes that change nothing announce nothing.
    EXPECT_EQ(db.update(customers, row, QStringLiteral("id = ?"), {V(std::int64_t{99})}), 0);
    EXPECT_EQ(db.deleteWhere(customers, QStringLiteral("id = ?"), {V(std::int64_t{99})}), 0);
    // Both calls ran outside a transaction, so an announcement would already have arrived by now.
    EXPECT_TRUE(announced.empty());
}

TEST_F(DbTest, WritesThroughTheTableDefinitions) {
    db.execute(schema::appSettings().createSql());
    db.execute(schema::customers().createSql());
    const TableDef& settings = schema::appSettings();
    // The first call inserts and the second meets the same key, so it changes the value in place:
    // one row remains, holding "merchant".
    db.insertOrUpdateOnConflict(settings, {{QStringLiteral("key"), V(QStringLiteral("app_mode"))},
                                           {QStringLiteral("value"), V(QStringLiteral("unset"))}});
    db.insertOrUpdateOnConflict(settings,
                                {{QStringLiteral("key"), V(QStringLiteral("app_mode"))},
                                 {QStringLiteral("value"), V(QStringLiteral("merchant"))}});
    EXPECT_EQ(rowCount(db, QStringLiteral("app_settings")), 1);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT value FROM app_settings")),
              V(QStringLiteral("merchant")));

    const std::int64_t first =
        db.insert(schema::customers(), {{QStringLiteral("name"), V(QStringLiteral("a"))}});
    const std::int64_t second =
        db.insert(schema::customers(), {{QStringLiteral("name"), V(QStringLiteral("b"))}});
    // insert returns the new row's id, which the update and delete below use to reach one customer
    // each.
    EXPECT_EQ(second, first + 1);
    // update returns the number of rows changed. The sum of 1 after it shows that the other
    // customer was left alone.
    EXPECT_EQ(db.update(schema::customers(), {{QStringLiteral("archived"), V(std::int64_t{1})}},
                        QStringLiteral("id = ?"), {second}),
              1);
    EXPECT_EQ(intScalar(db, QStringLiteral("SELECT sum(archived) FROM customers")), 1);
    EXPECT_THROW(db.update(schema::customers(), {{QStringLiteral("archived"), V(std::int64_t{1})}},
                           QString()),
                 InvalidDataError);
    // A condition made of blanks counts as missing and is refused, so a whole table is not emptied
    // by a condition that was never filled in.
    EXPECT_THROW(db.deleteWhere(schema::customers(), QStringLiteral("  ")), InvalidDataError);
    EXPECT_EQ(db.deleteWhere(schema::customers(), QStringLiteral("id = ?"), {first}), 1);
    EXPECT_EQ(rowCount(db, QStringLiteral("customers")), 1);
}

TEST_F(DbTest, BatchRunsAllOrNothing) {
    EXPECT_EQ(
        db.batch({{QStringLiteral("INSERT INTO t (v) VALUES (?)"), {V(QStringLiteral("a"))}},
                  {QStringLiteral("INSERT INTO t (v) VALUES (?)"), {V(QStringLiteral("b"))}}}),
        2);
    // The first statement is valid and would add a row; the second names a missing table. The
    // count stays at 2 because the first is undone with it.
    EXPECT_THROW(db.batch({{QStringLiteral("INSERT INTO t (v) VALUES ('c')"), {}},
                           {QStringLiteral("INSERT INTO nowhere VALUES (1)"), {}}}),
                 SqliteError);
    EXPECT_EQ(count(), 2);
}

// One case for widenTableUpdates: the changes as announced and the full set that should follow
// from them.
struct WideningCase {
    const char* what;
    TableUpdateSet announced;
    TableUpdateSet expected;
};

// GoogleTest finds this by its name and argument type; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const WideningCase& c, std::ostream* os) {
    *os << c.what;
}

class WideningTest : public ::testing::TestWithParam<WideningCase> {};

TEST_P(WideningTest, FollowsTheCascades) {
    EXPECT_EQ(widenTableUpdates(GetParam().announced), GetParam().expected) << GetParam().what;
}

// These helpers keep the table of cases short. Each builds one change of one kind.
TableUpdate del(const char* t) {
    return {QString::fromLatin1(t), UpdateKind::remove};
}
// No kind at all, which the widening has to treat as if it might be a delete.
TableUpdate any(const char* t) {
    return {QString::fromLatin1(t), std::nullopt};
}
TableUpdate upd(const char* t) {
    return {QString::fromLatin1(t), UpdateKind::update};
}
TableUpdate ins(const char* t) {
    return {QString::fromLatin1(t), UpdateKind::insert};
}

// Deletes spread to the tables whose rows go along with them. A contract takes its installment
// rows, payments and sync marks; a customer takes extra photos but not contracts, since that
// reference restricts. An entry without a kind keeps its own form while the entries added for it
// are deletes, and entries that spread nowhere pass through as they came.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideningTest,
    ::testing::Values(
        WideningCase{
            "contract delete",
            {del("contracts")},
            {del("contracts"), del("installment_rows"), del("payments"), del("sync_marks")}},
        WideningCase{"customer delete stops at RESTRICT",
                     {del("customers")},
                     {del("customers"), del("extra_photos")}},
        WideningCase{"contract update is not widened", {upd("contracts")}, {upd("contracts")}},
        WideningCase{"contract insert is not widened", {ins("contracts")}, {ins("contracts")}},
        WideningCase{
            "no kind counts as delete",
            {any("contracts")},
            {any("contracts"), del("installment_rows"), del("payments"), del("sync_marks")}},
        WideningCase{"already announced deletes are not doubled",
                     {del("contracts"), del("payments"), upd("customers")},
                     {del("contracts"), del("installment_rows"), del("payments"), del("sync_marks"),
                      upd("customers")}},
        WideningCase{"tables without cascades", {del("payments")}, {del("payments")}}));

TEST(ColumnNameMatches, IsExactAndCaseSensitive) {
    QTemporaryDir dir;
    Db db = Db::open(dir.filePath(QStringLiteral("c.sqlite")));
    // SQLite compares column names without regard to case, so the near misses are built by hand:
    // "Note" differs from "note" by case alone and "notes" by one letter.
    db.execute(QStringLiteral("CREATE TABLE \"installment_rows\" (\"Note\" TEXT, \"notes\" TEXT)"));
    const std::vector<ResultRow> rows = db.query(schema::installmentRows().tableInfoSql());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(columnNameMatches(rows[0], QStringLiteral("note")));
    EXPECT_FALSE(columnNameMatches(rows[1], QStringLiteral("note")));
    EXPECT_TRUE(columnNameMatches(rows[0], QStringLiteral("Note")));

    db.execute(QStringLiteral("DROP TABLE installment_rows"));
    // Made again without the note column, so that the first call below has something to add.
    db.execute(QStringLiteral("CREATE TABLE installment_rows (id INTEGER)"));
    const ColumnDef& note = schema::installmentRows().columnOrThrow(QStringLiteral("note"));
    // Returns whether it added the column. The second call finds it there and changes nothing, so
    // calling it again is harmless.
    EXPECT_TRUE(addColumnIfMissing(db, schema::installmentRows(), note));
    EXPECT_FALSE(addColumnIfMissing(db, schema::installmentRows(), note));
    // id and the one added note make two columns.
    EXPECT_EQ(
        intScalar(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('installment_rows')")),
        2);
}

// Every connection of the program is used by one thread at a time, so none is opened with
// SQLite's connection mutex, which every call on it (each column read) would take: the live
// connection, the file opened to write a copy into, and the side connections for reading.
TEST(ConnectionOpening, NoConnectionTakesSqlitesConnectionMutex) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.sqlite"));
    Db db = Db::open(path);
    // Writing a table first gives the read-only connections below a real file to open.
    db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
    // sqlite3_db_mutex gives null when the connection has no mutex of its own. Such a connection
    // must not be used by two threads at once, so a change in how threads share connections has to
    // look at this test too.
    EXPECT_EQ(sqlite3_db_mutex(db.connection().handle()), nullptr);
    const SqliteConnection readOnly = SqliteConnection::openReadOnly(path);
    EXPECT_EQ(sqlite3_db_mutex(readOnly.handle()), nullptr);
    const SqliteConnection immutable = SqliteConnection::openReadOnly(path, true);
    EXPECT_EQ(sqlite3_db_mutex(immutable.handle()), nullptr);
    SideConnection side(path);
    EXPECT_EQ(sqlite3_db_mutex(side.connection().handle()), nullptr);
    // The side connection also has to work, not only open: count(*) gives one row even over an
    // empty table.
    EXPECT_EQ(side.query(QStringLiteral("SELECT count(*) FROM t")).size(), 1u);
}

TEST_F(DbTest, InsertsOfOneShapeShareTheirTextAndEachShapeWritesItsOwnColumns) {
    const TableDef& customers = schema::customers();
    db.execute(customers.createSql());
    const auto name = [](const char* v) {
        return std::pair{QStringLiteral("name"), V(QString::fromUtf8(v))};
    };
    const auto notes = [](const char* v) {
        return std::pair{QStringLiteral("notes"), V(QString::fromUtf8(v))};
    };
    db.insert(customers, {name("a")});
    // Taken after the first insert, so the statement for a name alone is already counted and only
    // new shapes raise the number from here on.
    const std::size_t prepared = db.statements().prepared();
    db.insert(customers, {name("b")});
    EXPECT_EQ(db.statements().prepared(), prepared);
    // Other shapes of the same table: the columns in the table's order, and out of it.
    db.insert(customers, {name("c"), notes("n")});
    // The same two columns in the other order. It counts as a shape of its own, with its own text,
    // so each value stays with the column it was given for.
    db.insert(customers, {notes("m"), name("d")});
    db.insert(customers, {name("e")});
    db.insert(customers, {notes("l"), name("f")});
    // Two more statements for four more inserts: name with notes, and notes with name. The inserts
    // of "e" and "f" reuse statements prepared before.
    EXPECT_EQ(db.statements().prepared(), prepared + 2);
    std::vector<QString> rows;
    for (const ResultRow& r :
         db.query(QStringLiteral("SELECT id, name, coalesce(notes, '-') FROM customers ORDER BY "
                                 "id")))
        rows.push_back(QString::number(std::get<std::int64_t>(r.at(0))) + QLatin1Char(' ') +
                       std::get<QString>(r.at(1)) + QLatin1Char(' ') + std::get<QString>(r.at(2)));
    // Row 4 must read "d m". If the statement for name and notes had been reused for the reversed
    // pair, the two values would have changed places.
    EXPECT_EQ(rows, (std::vector<QString>{"1 a -", "2 b -", "3 c n", "4 d m", "5 e -", "6 f l"}));
}

}  // namespace
