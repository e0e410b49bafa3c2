#include <gtest/gtest.h>

#include "data/CompanionForms.h"
#include "data/QueryHelpers.h"
#include "data/RowOps.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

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
    EXPECT_FALSE(awaitFuture(fx.database().customerById(customer + 100)).has_value());
    const auto k = awaitFuture(fx.database().contractById(contract));
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->customerId, customer);
    EXPECT_FALSE(awaitFuture(fx.database().contractById(contract + 100)).has_value());
}

TEST(QueryHelpers, UserInsertReplaceAndCopy) {
    FreshDatabase fx;
    const auto id = awaitFuture(fx.database().insertAppUser(
        appUserInsertCompanion(QStringLiteral("منى"), QStringLiteral("h"), QStringLiteral("s"),
                               UserRole::employee, std::int64_t{1})));
    auto user = fx.run([id](Db& db) {
        return readAppUserRow(
            *db.queryOne(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {id}));
    });
    EXPECT_TRUE(user.active);
    EXPECT_EQ(user.pinFails, 0);
    EXPECT_EQ(user.permissions, 1);
    EXPECT_FALSE(user.recoveryQuestion.has_value());

    AppUserReplacements withQuestion;
    withQuestion.recoveryQuestion = OptText(QStringLiteral("اسم المدرسة؟"));
    withQuestion.pinFails = 2;
    ASSERT_TRUE(awaitFuture(fx.database().replaceAppUser(copyAppUser(user, withQuestion))));
    AppUserReplacements clearQuestion;
    clearQuestion.recoveryQuestion = OptText();
    const AppUser cleared = copyAppUser(fx.run([id](Db& db) {
        return readAppUserRow(
            *db.queryOne(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {id}));
    }),
                                        clearQuestion);
    EXPECT_FALSE(cleared.recoveryQuestion.has_value());
    EXPECT_EQ(cleared.pinFails, 2);
    ASSERT_TRUE(awaitFuture(fx.database().replaceAppUser(cleared)));
    fx.run([id](Db& db) {
        EXPECT_TRUE(isNull(scalar(db,
                                  QStringLiteral("SELECT recovery_question FROM app_users "
                                                 "WHERE id = ?"),
                                  {id})));
        db.execute(QStringLiteral("DELETE FROM app_users WHERE id = ?"), {id});
    });
    EXPECT_FALSE(awaitFuture(fx.database().replaceAppUser(cleared)));
}

TEST(QueryHelpers, LogEntryTakesTheDatabaseTime) {
    FreshDatabase fx;
    AuditLogInsertSlots extra;
    extra.details = QStringLiteral("تفاصيل");
    const auto companion = auditLogInsertCompanion(QStringLiteral("payment"), extra);
    EXPECT_FALSE(companion.at.present());
    EXPECT_FALSE(companion.id.present());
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
    const auto [customer, contract] = fx.run([&database](Db& db) {
        const auto row = db.queryOne(QStringLiteral(
            "SELECT cu.id AS \"cu.id\", cu.name AS \"cu.name\", cu.phone1 AS \"cu.phone1\", "
            "cu.created_at AS \"cu.created_at\", cu.archived AS \"cu.archived\", k.* "
            "FROM contracts k JOIN customers cu ON cu.id = k.customer_id"));
        return std::pair{database.customers().read(*row, QStringLiteral("cu")),
                         database.contracts().read(*row)};
    });
    EXPECT_EQ(customer.name, QStringLiteral("سعيد"));
    EXPECT_FALSE(customer.notes.has_value());
    EXPECT_EQ(contract.customerId, customer.id);
    EXPECT_EQ(contract.roundingUnit, 500);
}

TEST(QueryHelpers, SettingsCompanionCarriesKeyAndValueOnly) {
    const auto c = settingsCompanionFor(QStringLiteral("app_mode"), QStringLiteral("merchant"));
    EXPECT_EQ(c.key.value(), QStringLiteral("app_mode"));
    EXPECT_EQ(c.value.value(), QStringLiteral("merchant"));
    EXPECT_FALSE(c.rowid.present());
}

TEST(QueryHelpers, Int64OrZeroTakesOnlyWholeNumbers) {
    const std::vector<std::pair<SqlValue, std::int64_t>> cases = {
        {SqlValue(std::int64_t{-42}), -42}, {SqlValue(std::int64_t{9'000'000'000}), 9'000'000'000},
        {SqlValue(SqlNull{}), 0},           {SqlValue(2.5), 0},
        {SqlValue(QStringLiteral("7")), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(int64OrZero(value), expected);
}
