/*
 * Checks the helpers that turn rows into objects and back. Tests with a FreshDatabase write
 * through fx.run, which hands them the Db, and then read through the database object's futures or
 * the row readers. SteppedRowsTest instead uses bare in-memory tables, where a column can hold a
 * value of any kind, and demands that the stepped readers agree with the row readers both in what
 * they return and in what they refuse. The remaining tests need no database and check companions,
 * conversions and column lists directly.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <typeinfo>

#include "RowSamples.h"
#include "data/CompanionForms.h"
#include "data/LocalDateTimeMemo.h"
#include "data/QueryHelpers.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

// Months are inserted as 3, 1, 2, so neither insertion order nor id order can pass for order by
// number. Month n falls due on the 10th of calendar month 1 + n, which puts number 2 on 10 March.
TEST(QueryHelpers, ScheduleComesBackByMonthNumber) {
    FreshDatabase fx;
    const auto [contract, empty] = fx.run([](Db& db) {
        const auto customer = insertTestCustomer(db);
        const auto c = insertTestContract(db, testContractCompanion(customer));
        const auto e = insertTestContract(db, testContractCompanion(customer));
        for (int n : {3, 1, 2}) insertTestInstallment(db, c, n, day(2024, 1 + n, 10), 100000);
        return std::pair{c, e};
    });
    const auto rows = awaitFuture(fx.database().installmentsOfContract(contract));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[1].number, 2);
    EXPECT_EQ(rows[2].number, 3);
    EXPECT_EQ(rows[1].dueDate, day(2024, 3, 10));
    // A contract without months and an id that does not exist give the same answer: an empty list,
    // not an error.
    EXPECT_TRUE(awaitFuture(fx.database().installmentsOfContract(empty)).empty());
    EXPECT_TRUE(awaitFuture(fx.database().installmentsOfContract(999)).empty());
}

TEST(QueryHelpers, RowsByKey) {
    FreshDatabase fx;
    const auto [customer, contract] = fx.run([](Db& db) {
        const auto cu = insertTestCustomer(db, QStringLiteral("أحمد"));
        return std::pair{cu, insertTestContract(db, testContractCompanion(cu))};
    });
    const auto c = awaitFuture(fx.database().customerById(customer));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->name, QStringLiteral("أحمد"));
    // The only customer has the id customer, so 100 further on there is no row. A missing key
    // yields an empty optional rather than an exception.
    EXPECT_FALSE(awaitFuture(fx.database().customerById(customer + 100)).has_value());
    const auto k = awaitFuture(fx.database().contractById(contract));
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->customerId, customer);
    EXPECT_FALSE(awaitFuture(fx.database().contractById(contract + 100)).has_value());
}

// Follows one user through insertion, two replacements and deletion, so each step depends on the
// row the one before it left.
TEST(QueryHelpers, UserInsertReplaceAndCopy) {
    FreshDatabase fx;
    const auto id = awaitFuture(fx.database().insertAppUser(
        appUserInsertCompanion(QStringLiteral("منى"), QStringLiteral("h"), QStringLiteral("s"),
                               UserRole::employee, std::int64_t{1})));
    auto user = fx.run([id](Db& db) {
        return readAppUserRow(
            *db.queryOne(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {id}));
    });
    // The insertion passed neither a count of fails nor a question, so the 0 and the missing
    // question are what an unmentioned field ends up as.
    EXPECT_TRUE(user.active);
    EXPECT_EQ(user.pinFails, 0);
    EXPECT_EQ(user.permissions, 1);
    EXPECT_FALSE(user.recoveryQuestion.has_value());

    AppUserReplacements withQuestion;
    // A nullable field has two levels: whether it is replaced at all, and with what. The inner
    // OptText holds the new text.
    withQuestion.recoveryQuestion = OptText(QStringLiteral("اسم المدرسة؟"));
    withQuestion.pinFails = 2;
    ASSERT_TRUE(awaitFuture(fx.database().replaceAppUser(copyAppUser(user, withQuestion))));
    AppUserReplacements clearQuestion;
    // An empty OptText that is set means "replace with NULL". Leaving the field untouched would
    // keep the question instead.
    clearQuestion.recoveryQuestion = OptText();
    // Reads the row again rather than reusing user, so the values checked below have been through
    // the table.
    const AppUser cleared = copyAppUser(fx.run([id](Db& db) {
        return readAppUserRow(
            *db.queryOne(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {id}));
    }),
                                        clearQuestion);
    EXPECT_FALSE(cleared.recoveryQuestion.has_value());
    // clearQuestion does not mention the fails, so the copy keeps the 2 written by the first
    // replacement.
    EXPECT_EQ(cleared.pinFails, 2);
    ASSERT_TRUE(awaitFuture(fx.database().replaceAppUser(cleared)));
    fx.run([id](Db& db) {
        // Looks at the column itself: the cleared question must be stored as NULL, not as an empty
        // text.
        EXPECT_TRUE(isNull(scalar(db,
                                  QStringLiteral("SELECT recovery_question FROM app_users "
                                                 "WHERE id = ?"),
                                  {id})));
        db.execute(QStringLiteral("DELETE FROM app_users WHERE id = ?"), {id});
    });
    // The row has just been deleted. Replacing reports false and does not insert the user anew.
    EXPECT_FALSE(awaitFuture(fx.database().replaceAppUser(cleared)));
}

TEST(QueryHelpers, LogEntryTakesTheDatabaseTime) {
    FreshDatabase fx;
    AuditLogInsertSlots extra;
    extra.details = QStringLiteral("تفاصيل");
    const auto companion = auditLogInsertCompanion(QStringLiteral("payment"), extra);
    // An absent field is left out of the INSERT, so the column's own default supplies the time. A
    // present one would override it.
    EXPECT_FALSE(companion.at.present());
    EXPECT_FALSE(companion.id.present());
    // Whole seconds taken on both sides of the insertion. The bounds are inclusive because all
    // three readings often fall within the same second.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto at = fx.run([&](Db& db) {
        db.insert(schema::auditLog(), columnValues(companion));
        return intScalar(db, QStringLiteral("SELECT at FROM audit_log"));
    });
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentSecsSinceEpoch());
}

TEST(QueryHelpers, TableObjectsReadPrefixedRows) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        const auto cu = insertTestCustomer(db, QStringLiteral("سعيد"));
        insertTestContract(db, testContractCompanion(cu));
    });
    auto& database = fx.database();
    // Both objects come from one joined row. The aliases starting with "cu." keep the customer's
    // id apart from the contract's, which k.* returns under its plain name.
    const auto [customer, contract] = fx.run([&database](Db& db) {
        const auto row = db.queryOne(QStringLiteral(
            "SELECT cu.id AS \"cu.id\", cu.name AS \"cu.name\", cu.phone1 AS \"cu.phone1\", "
            "cu.created_at AS \"cu.created_at\", cu.archived AS \"cu.archived\", k.* "
            "FROM contracts k JOIN customers cu ON cu.id = k.customer_id"));
        return std::pair{database.customers().read(*row, QStringLiteral("cu")),
                         database.contracts().read(*row)};
    });
    EXPECT_EQ(customer.name, QStringLiteral("سعيد"));
    // The query does not select notes at all, and the reader still gives no value for it instead
    // of failing.
    EXPECT_FALSE(customer.notes.has_value());
    EXPECT_EQ(contract.customerId, customer.id);
    EXPECT_EQ(contract.roundingUnit, 500);
}

TEST(QueryHelpers, SettingsCompanionCarriesKeyAndValueOnly) {
    const auto c = settingsCompanionFor(QStringLiteral("app_mode"), QStringLiteral("merchant"));
    EXPECT_EQ(c.key.value(), QStringLiteral("app_mode"));
    EXPECT_EQ(c.value.value(), QStringLiteral("merchant"));
    // With rowid absent, an insertion leaves the numbering to SQLite.
    EXPECT_FALSE(c.rowid.present());
}

TEST(QueryHelpers, Int64OrZeroTakesOnlyWholeNumbers) {
    // 9'000'000'000 does not fit in 32 bits and would show a narrowing. The real 2.5 is not cut
    // down to 2 and the text "7" is not parsed: whatever is not stored as an integer gives 0.
    const std::vector<std::pair<SqlValue, std::int64_t>> cases = {
        {SqlValue(std::int64_t{-42}), -42}, {SqlValue(std::int64_t{9'000'000'000}), 9'000'000'000},
        {SqlValue(SqlNull{}), 0},           {SqlValue(2.5), 0},
        {SqlValue(QStringLiteral("7")), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(int64OrZero(value), expected);
}

namespace {

// A table of the given table's columns without types or constraints, so that a row can hold
// any value; rows are written by their column values.
class SteppedRowsTest : public ::testing::Test {
  protected:
    // Lives in memory and belongs to one fixture object, so every test starts without tables.
    Db db = Db::open(QStringLiteral(":memory:"));

    // Without a declared type SQLite converts nothing on writing. In an INTEGER column the text
    // '12' would become 12 and the real 1.0 would become 1, and the refusals tested below could
    // not occur.
    void makeBare(const TableDef& table) {
        db.execute(QStringLiteral("CREATE TABLE ") + table.name + QStringLiteral(" (") +
                   columnListOf(table) + QStringLiteral(")"));
    }
    void write(const TableDef& table, const ColumnValues& values) {
        QStringList names, marks;
        Db::Binds binds;
        // Names, marks and binds grow together, so the nth mark belongs to the nth name. A column
        // not in values is stored as NULL.
        for (const auto& [name, value] : values) {
            names << name;
            marks << QStringLiteral("?");
            binds.push_back(value);
        }
        db.execute(QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" (") +
                       names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                       marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                   binds);
    }
    // The rows of the table by rowid, read by the stepped reader and by the row reader; the
    // statement puts a column of its own before the table's, so the readers start past it.
    template <class Row, class Stepped, class Plain>
    std::pair<std::vector<Row>, std::vector<Row>> readBoth(const TableDef& table, Stepped stepped,
                                                           Plain plain) {
        // The extra column takes position 0 and the table's columns begin at 1, the start that
        // callers must give to the stepped reader. The row reader goes by name and needs no
        // offset.
        const QString sql = QStringLiteral("SELECT 'x' AS lead, ") + columnListOf(table) +
                            QStringLiteral(" FROM ") + table.name +
                            QStringLiteral(" ORDER BY rowid");
        std::pair<std::vector<Row>, std::vector<Row>> out;
        // The statement stands on a row only during the call, so stepped has to build a complete
        // Row before it returns.
        db.stepEach(sql, {}, [&](const SqliteStatement& s) { out.first.push_back(stepped(s)); });
        for (const ResultRow& r : db.query(sql)) out.second.push_back(plain(r));
        return out;
    }
};

// Local date-times that are the same in what is shown and stored: the instant, the date, the
// time of day and the offset from UTC.
void expectSameLocal(const QDateTime& a, const QDateTime& b) {
    // QDateTime's == compares the instant alone, so two values with different offsets could count
    // as equal. The other three checks catch that.
    EXPECT_EQ(a.toMSecsSinceEpoch(), b.toMSecsSinceEpoch());
    EXPECT_EQ(a.date(), b.date());
    EXPECT_EQ(a.time(), b.time());
    EXPECT_EQ(a.offsetFromUtc(), b.offsetFromUtc());
}

// The exception's kind and text, empty when fn throws none.
template <class F>
std::string refusalOf(F&& fn) {
    // The type is part of the text, so two exceptions with the same message but of different
    // classes do not match. typeid on the reference gives the class actually thrown.
    try {
        fn();
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
    return {};
}

}  // namespace

TEST_F(SteppedRowsTest, ReadWhatTheRowReadersReadFromFullAndSparseRows) {
    makeBare(schema::customers());
    makeBare(schema::installmentRows());
    write(schema::customers(), columnValues(samples::fullCustomer(), true));
    write(schema::customers(), columnValues(samples::sparseCustomer(), true));
    // A customer of the summer, whose offset differs from the winter's in Cairo.
    Customer summer = samples::sparseCustomer();
    // 120 days after t0. A reader that carried one offset over to every row would get this one
    // wrong.
    summer.createdAt = samples::at(samples::t0 + 120 * 86400);
    write(schema::customers(), columnValues(summer, true));
    write(schema::installmentRows(), columnValues(samples::fullInstallmentRow(), true));
    write(schema::installmentRows(), columnValues(samples::sparseInstallmentRow(), true));

    const auto [customers, plainCustomers] = readBoth<Customer>(
        schema::customers(), [](const SqliteStatement& s) { return steppedCustomer(s, 1); },
        [](const ResultRow& r) { return readCustomerRow(r); });
    ASSERT_EQ(customers.size(), 3u);
    EXPECT_EQ(customers, plainCustomers);
    // Needed beside the comparison of the whole rows, which does not show by itself that date,
    // time and offset agree.
    for (std::size_t i = 0; i < customers.size(); ++i)
        expectSameLocal(customers[i].createdAt, plainCustomers[i].createdAt);

    // One memo serves all the rows, so what it remembers from one date-time must not distort the
    // next.
    LocalDateTimeMemo memo;
    const auto [months, plainMonths] = readBoth<InstallmentRow>(
        schema::installmentRows(),
        [&](const SqliteStatement& s) { return steppedInstallmentRow(s, 1, memo); },
        [](const ResultRow& r) { return readInstallmentRow(r); });
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months, plainMonths);
    // Fixed values on top of the comparison: if both readers made the same mistake, they would
    // still agree with each other.
    EXPECT_EQ(months[0].note, OptText(QStringLiteral("call")));
    EXPECT_EQ(months[1].paidAt, std::nullopt);
}

TEST_F(SteppedRowsTest, RefuseWhatTheRowReadersRefuse) {
    makeBare(schema::customers());
    makeBare(schema::installmentRows());
    // One wrong value for one column. The rest of the row comes from a full sample, so a refusal
    // can only be due to that column.
    struct Case {
        const TableDef* table;
        const char* column;
        SqlValue value;
    };
    const TableDef* customers = &schema::customers();
    const TableDef* months = &schema::installmentRows();
    const Case cases[] = {
        {customers, "id", SqlValue{}},                     // NULL for an integer
        {customers, "name", SqlValue{}},                   // NULL for a text
        {customers, "name", std::int64_t{5}},              // an integer for a text
        {customers, "phone2", 2.5},                        // a real in a nullable text
        {customers, "created_at", QStringLiteral("x")},    // a text for a date-time
        {customers, "created_at", SqlValue{}},             // NULL for a date-time
        {customers, "created_at", std::int64_t{1} << 62},  // a date-time out of range
        {customers, "archived", QStringLiteral("0")},      // a text for a flag
        {months, "settled", 1.0},                          // a real for a flag
        {months, "promised_at", QStringLiteral("x")},      // a text in a nullable date-time
        {months, "amount_due", QStringLiteral("12")},      // a text for an integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Leaves the table with just the row written below, so both readers meet the same single
        // row.
        db.execute(QStringLiteral("DELETE FROM ") + c.table->name);
        ColumnValues values = c.table == customers
                                  ? columnValues(samples::fullCustomer(), true)
                                  : columnValues(samples::fullInstallmentRow(), true);
        for (auto& [name, value] : values)
            if (name == QLatin1String(c.column)) value = c.value;
        write(*c.table, values);
        // No leading column here, so the stepped readers start at 0.
        const QString sql = QStringLiteral("SELECT ") + columnListOf(*c.table) +
                            QStringLiteral(" FROM ") + c.table->name;
        // New for each case, so nothing remembered from an earlier row can hide a refusal.
        LocalDateTimeMemo memo;
        const std::string stepped = refusalOf([&] {
            db.stepEach(sql, {}, [&](const SqliteStatement& s) {
                if (c.table == customers)
                    steppedCustomer(s, 0);
                else
                    steppedInstallmentRow(s, 0, memo);
            });
        });
        const std::string plain = refusalOf([&] {
            const ResultRow row = *db.queryOne(sql);
            if (c.table == customers)
                readCustomerRow(row);
            else
                readInstallmentRow(row);
        });
        // Without this, two readers that both accepted the value would return two empty texts and
        // pass the comparison below.
        EXPECT_FALSE(plain.empty());
        EXPECT_EQ(stepped, plain);
    }
}

TEST(ColumnList, NamesEachColumnInTheTablesOrderAndFindsItsPosition) {
    const TableDef& t = schema::installmentRows();
    // Splitting at ", " also fixes the separator: any other would give the wrong number of names.
    const QStringList names = columnListOf(t).split(QStringLiteral(", "));
    ASSERT_EQ(static_cast<std::size_t>(names.size()), t.columns.size());
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        EXPECT_EQ(names[static_cast<qsizetype>(i)], t.columns[i].name);
        // Positions count from 0, like the columns of a SQLite statement.
        EXPECT_EQ(columnPosition(t, t.columns[i].name), static_cast<int>(i));
    }
    // With a table name given, each column is qualified, as a join needs when both tables have an
    // id.
    EXPECT_TRUE(
        columnListOf(t, QStringLiteral("installment_rows"))
            .startsWith(QStringLiteral("installment_rows.id, installment_rows.contract_id")));
    // An unknown name throws instead of returning a number that could be taken for a position.
    EXPECT_THROW(columnPosition(t, u"no_such_column"), StateError);
}
