#include <gtest/gtest.h>

#include "lookup/LocalLookupContract.h"
#include "security/SettingsStore.h"
#include "testkit/Dates.h"
#include "testkit/FreshDatabase.h"
#include "testkit/QtPrinters.h"
#include "testkit/ShopRows.h"

namespace {

const QDateTime today(QDate(2024, 4, 20), QTime(12, 0));

struct LookupShop {
    std::int64_t contractId = 0;
};

// A contract of four months of 1,000 pounds from February: February paid and settled, March
// paid in full but never flagged settled, April written off as a loss (past due on the 20th),
// May open.
LookupShop addShop(Db& db, bool withCode = true) {
    const std::int64_t customer = insertTestCustomer(db, QStringLiteral("حسن شحاتة"));
    ContractsCompanion c = testContractCompanion(customer, 4, 100000);
    c.downPayment = std::int64_t{50000};
    c.interestAmount = std::int64_t{20000};
    if (withCode) c.lookupCode = QStringLiteral("ZR-ABCD-EFG-HJK");
    const std::int64_t contract = insertTestContract(db, c);
    for (int m = 2; m <= 5; ++m)
        insertTestInstallment(db, contract, m - 1, day(2024, m, 10), 100000);
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 100000, settled = 1, "
                              "paid_at = ? WHERE contract_id = ? AND number = 1"),
               {day(2024, 2, 9).toSecsSinceEpoch(), contract});
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 100000 "
                              "WHERE contract_id = ? AND number = 2"),
               {contract});
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_due = 40000, written_off = 60000 "
                              "WHERE contract_id = ? AND number = 3"),
               {contract});
    return {contract};
}

TEST(LocalLookupContract, BuildsWhatTheCustomerMaySee) {
    FreshDatabase fx;
    const LookupShop shop = fx.run([](Db& db) { return addShop(db); });
    fx.run([](Db& db) {
        writeSetting(db, QStringLiteral("business_name"), QStringLiteral("معرض النور"));
    });
    const auto built =
        fx.run([&](Db& db) { return buildLocalLookupContract(db, shop.contractId, today); });
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->code, QStringLiteral("ZR-ABCD-EFG-HJK"));
    EXPECT_EQ(built->customerName, QStringLiteral("حسن شحاتة"));
    EXPECT_EQ(built->itemName, QStringLiteral("تلاجة"));
    EXPECT_EQ(built->monthsTotal, 4);
    EXPECT_EQ(built->monthsPaid, 2);
    EXPECT_EQ(built->installmentAmount, 100000);
    // The written-off April counts in full: 100,000 of April and 100,000 of May.
    EXPECT_EQ(built->remaining, 200000);
    EXPECT_TRUE(built->overdue);
    EXPECT_EQ(built->nextDue, std::optional<QDateTime>(day(2024, 4, 10)));
    EXPECT_EQ(built->endDate, std::optional<QDateTime>(day(2024, 5, 10)));
    EXPECT_FALSE(built->done);
    EXPECT_EQ(built->contractTotal, 50000 + 400000);
    EXPECT_EQ(built->downPayment, 50000);
    EXPECT_EQ(built->increase, 20000);
    ASSERT_EQ(built->rows.size(), 4);
    EXPECT_TRUE(built->rows[0].settled);
    EXPECT_EQ(built->rows[0].paidAt, std::optional<QDateTime>(day(2024, 2, 9)));
    EXPECT_TRUE(built->rows[1].settled);  // paid in full, never flagged
    EXPECT_EQ(built->rows[2].amount, 100000);
    EXPECT_FALSE(built->rows[2].settled);
    EXPECT_EQ(built->shopName, QStringLiteral("معرض النور"));
    EXPECT_EQ(built->shopPhone, QString());
    EXPECT_EQ(built->updatedAt, today);
    const nlohmann::ordered_json json = lookupContractToJson(*built);
    EXPECT_TRUE(json.contains("bn"));
    EXPECT_FALSE(json.contains("bp"));
    EXPECT_EQ(lookupContractFromJson(json), *built);
}

TEST(LocalLookupContract, NoneWithoutCodeOrContract) {
    FreshDatabase fx;
    const LookupShop shop = fx.run([](Db& db) { return addShop(db, false); });
    EXPECT_EQ(fx.run([&](Db& db) { return buildLocalLookupContract(db, shop.contractId, today); }),
              std::nullopt);
    EXPECT_EQ(awaitFuture(buildLocalLookupContract(fx.database(), 999)), std::nullopt);
}

TEST(LocalLookupContract, AContractWithoutMonths) {
    FreshDatabase fx;
    const std::int64_t id = fx.run([](Db& db) {
        ContractsCompanion c = testContractCompanion(insertTestCustomer(db), 0, 0);
        c.lookupCode = QStringLiteral("ZR-ABCD-EFG-HJK");
        return insertTestContract(db, c);
    });
    const auto built = awaitFuture(buildLocalLookupContract(fx.database(), id));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->monthsTotal, 0);
    EXPECT_EQ(built->monthsPaid, 0);
    EXPECT_EQ(built->remaining, 0);
    EXPECT_EQ(built->nextDue, std::nullopt);
    EXPECT_EQ(built->endDate, std::nullopt);
    EXPECT_FALSE(built->overdue);
}

}  // namespace
