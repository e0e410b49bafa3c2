#include <gtest/gtest.h>

#include "data/Errors.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "engine/Plan.h"
#include "lookup/LookupCode.h"
#include "platform/Platform.h"
#include "sales/CreateSale.h"
#include "sales/Replan.h"
#include "testkit/DatabaseDump.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/FreshDatabase.h"
#include "testkit/PlanInputs.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

namespace {

// Cost 10,000 pounds, 20 % margin: price 12,000; the given down payment; months of 1,000 each
// when the down payment is 2,000.
PlanInput installmentInput(std::int64_t down = 200000, std::int64_t months = 10) {
    PlanInput in;
    in.cost = 1000000;
    in.marginType = MarginType::percent;
    in.marginValue = 20;
    in.downPayment = down;
    in.months = months;
    in.interestMode = InterestMode::totalPercent;
    in.interestValue = 0;
    in.roundingUnit = 1000;
    return in;
}

std::vector<QDateTime> scheduleDueDates(const Schedule& rows) {
    std::vector<QDateTime> out;
    for (const auto& r : rows) out.push_back(r.dueDate);
    return out;
}

}  // namespace

TEST(BuildSaleSchedule, DueDatesFollowTheDueDayHeldToEachMonth) {
    struct Case {
        const char* name;
        QDateTime saleDate;
        std::int64_t dueDay;
        OptDateTime firstDue;
        std::vector<QDateTime> expected;
    };
    const Case cases[] = {
        {"31 March, no override: the 30th from April on",
         day(2025, 3, 31),
         30,
         std::nullopt,
         {day(2025, 4, 30), day(2025, 5, 30), day(2025, 6, 30), day(2025, 7, 30)}},
        {"override 31 May: long months keep the 31st",
         day(2025, 3, 31),
         31,
         QDateTime(QDate(2025, 5, 31), QTime(15, 30)),
         {day(2025, 5, 31), day(2025, 6, 30), day(2025, 7, 31), day(2025, 8, 31)}},
        {"override on the 5th two months on",
         day(2025, 1, 10),
         5,
         day(2025, 3, 5),
         {day(2025, 3, 5), day(2025, 4, 5), day(2025, 5, 5), day(2025, 6, 5)}},
        {"over the year end",
         day(2024, 11, 20),
         20,
         std::nullopt,
         {day(2024, 12, 20), day(2025, 1, 20), day(2025, 2, 20), day(2025, 3, 20)}},
    };
    PlanResult plan;
    plan.schedule = {40000, 30000, 30000, 20000};
    for (const auto& c : cases) {
        const Schedule rows = buildSaleSchedule(c.dueDay, c.firstDue, plan, c.saleDate);
        EXPECT_EQ(scheduleDueDates(rows), c.expected) << c.name;
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].number, static_cast<std::int64_t>(i) + 1);
            EXPECT_EQ(rows[i].amountDue, plan.schedule[i]);
            EXPECT_EQ(rows[i].originalAmount, plan.schedule[i]);
            EXPECT_EQ(rows[i].amountPaid, 0);
            EXPECT_FALSE(rows[i].settled);
            EXPECT_FALSE(rows[i].note.has_value());
        }
    }
    EXPECT_TRUE(buildSaleSchedule(5, std::nullopt, PlanResult{}, day(2025, 1, 1)).empty());
}

TEST(SaleAuditDetails, WholePoundsOfDownPaymentAndInstallmentsDropThePiasters) {
    PlanResult plan;
    plan.downPayment = 305075;
    plan.totalDeferred = 1200000;  // 15,050.75 pounds in all
    plan.months = 12;
    EXPECT_EQ(saleAuditDetails(SaleKind::installment, QStringLiteral("شاشة"), plan),
              QStringLiteral("عقد جديد: شاشة — إجمالي 15050 ج على 12 شهر"));
    EXPECT_EQ(saleAuditDetails(SaleKind::cash, QStringLiteral("شاشة"), cashPlan(1000000, 1200000)),
              QStringLiteral("بيعة كاش: شاشة — 12000 ج"));
}

class CreateSale : public ::testing::Test {
  protected:
    FreshDatabase fx;
};

TEST_F(CreateSale, InstallmentSaleWritesContractScheduleDownPaymentAndLogEntry) {
    const PlanInput in = installmentInput();
    const PlanResult plan = computePlan(in);
    ASSERT_TRUE(plan.errors.isEmpty());
    const auto customer = fx.run([](Db& db) { return insertTestCustomer(db); });
    const auto id = awaitFuture(createSale(
        fx.database(), QStringLiteral("مدام سعاد"), customer, QStringLiteral("  تلاجة  "),
        QStringLiteral(" SN-1 "), 15, in, plan, QDateTime(QDate(2025, 1, 15), QTime(18, 0))));
    fx.run([&](Db& db) {
        const Contract c = *contractById(db, id);
        EXPECT_EQ(c.customerId, customer);
        EXPECT_EQ(c.deviceName, QStringLiteral("تلاجة"));
        EXPECT_EQ(c.deviceSerial, OptText(QStringLiteral("SN-1")));
        EXPECT_EQ(c.supplierName, std::nullopt);
        EXPECT_EQ(c.saleDate, day(2025, 1, 15));
        EXPECT_EQ(c.cost, 1000000);
        EXPECT_EQ(c.marginType, MarginType::percent);
        EXPECT_EQ(c.marginValue, 20.0);
        EXPECT_EQ(c.margin, 200000);
        EXPECT_EQ(c.cashPrice, 1200000);
        EXPECT_EQ(c.downPayment, 200000);
        EXPECT_EQ(c.financed, 1000000);
        EXPECT_EQ(c.interestMode, InterestMode::totalPercent);
        EXPECT_EQ(c.interestAmount, 0);
        EXPECT_EQ(c.totalDeferred, 1000000);
        EXPECT_EQ(c.months, 10);
        EXPECT_EQ(c.installmentAmount, 100000);
        EXPECT_EQ(c.roundingUnit, 1000);
        EXPECT_EQ(c.dueDay, 15);
        EXPECT_EQ(c.status, ContractStatusKind::active);
        EXPECT_EQ(c.notes, std::nullopt);
        EXPECT_EQ(c.closedAt, std::nullopt);
        EXPECT_EQ(c.writeOff, 0);
        EXPECT_EQ(c.saleKind, SaleKind::installment);
        ASSERT_TRUE(c.lookupCode.has_value());
        EXPECT_EQ(normalizeLookupCode(*c.lookupCode), *c.lookupCode);
        EXPECT_EQ(c.lookupCode->size(), 15);
        EXPECT_EQ(c.syncedAt, std::nullopt);

        const auto rows = installmentsOfContract(db, id);
        ASSERT_EQ(rows.size(), 10u);
        for (int k = 1; k <= 10; ++k) {
            const auto& r = rows[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(r.number, k);
            EXPECT_EQ(r.dueDate, day(2025, 1, 15).addMonths(k));
            EXPECT_EQ(r.amountDue, 100000);
            EXPECT_EQ(r.originalAmount, 100000);
            EXPECT_EQ(r.amountPaid, 0);
            EXPECT_FALSE(r.settled || r.noteDone || r.missed);
            EXPECT_EQ(r.lateFeePaid, 0);
            EXPECT_EQ(r.writtenOff, 0);
            EXPECT_FALSE(r.paidAt || r.note || r.writtenOffAt || r.promisedAt);
        }

        const auto payments = paymentsOf(db, id);
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_EQ(payments[0].amount, 200000);
        EXPECT_EQ(payments[0].paidAt, day(2025, 1, 15));
        EXPECT_EQ(payments[0].kind, PaymentKind::downPayment);
        EXPECT_EQ(payments[0].method, PaymentMethod::cash);
        EXPECT_EQ(payments[0].note, std::nullopt);
        EXPECT_EQ(payments[0].installmentNumber, std::nullopt);

        const auto log = auditEntries(db);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].action, QStringLiteral("contract"));
        EXPECT_EQ(log[0].details, QStringLiteral("عقد جديد: تلاجة — إجمالي 12000 ج على 10 شهر"));
        EXPECT_EQ(log[0].userName, QStringLiteral("مدام سعاد"));
        EXPECT_EQ(log[0].contractId, OptInt(id));
        EXPECT_EQ(log[0].paymentId, std::nullopt);
        EXPECT_EQ(log[0].snapshot, std::nullopt);
        EXPECT_EQ(log[0].undoOf, std::nullopt);
    });
}

TEST_F(CreateSale, WithoutDownPaymentNoPaymentRowAndAnEmptySerialIsNull) {
    const PlanInput in = installmentInput(0, 12);
    const PlanResult plan = computePlan(in);
    fx.run([&](Db& db) {
        const auto id = createSale(db, QString(), insertTestCustomer(db), QStringLiteral("غسالة"),
                                   QStringLiteral("   "), 1, in, plan, day(2025, 1, 31));
        EXPECT_TRUE(paymentsOf(db, id).empty());
        EXPECT_EQ(contractById(db, id)->deviceSerial, std::nullopt);
        EXPECT_EQ(installmentsOfContract(db, id).size(), 12u);
        EXPECT_EQ(installmentsOfContract(db, id)[0].dueDate, day(2025, 2, 1));
    });
}

TEST_F(CreateSale, CashSaleIsCompletedWithoutScheduleAndOnePaymentOfThePrice) {
    const PlanResult plan = cashPlan(1000000, 1200000);
    fx.run([&](Db& db) {
        const auto id =
            createSale(db, QStringLiteral("x"), insertTestCustomer(db), QStringLiteral("موبايل"),
                       std::nullopt, 20, cashInput(plan.cost), plan, day(2025, 6, 20),
                       {.saleKind = SaleKind::cash, .method = PaymentMethod::wallet});
        const Contract c = *contractById(db, id);
        EXPECT_EQ(c.margin, 200000);
        EXPECT_EQ(c.cashPrice, 1200000);
        EXPECT_EQ(c.downPayment, 1200000);
        EXPECT_EQ(c.financed, 0);
        EXPECT_EQ(c.months, 0);
        EXPECT_EQ(c.installmentAmount, 0);
        EXPECT_EQ(c.roundingUnit, 1000);
        EXPECT_EQ(c.marginType, MarginType::percent);
        EXPECT_EQ(c.marginValue, 0.0);
        EXPECT_EQ(c.status, ContractStatusKind::completed);
        EXPECT_EQ(c.saleKind, SaleKind::cash);
        EXPECT_TRUE(c.lookupCode.has_value());
        EXPECT_TRUE(installmentsOfContract(db, id).empty());
        const auto payments = paymentsOf(db, id);
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_EQ(payments[0].amount, 1200000);
        EXPECT_EQ(payments[0].method, PaymentMethod::wallet);
        EXPECT_EQ(payments[0].kind, PaymentKind::downPayment);
        EXPECT_EQ(auditEntries(db).at(0).details, QStringLiteral("بيعة كاش: موبايل — 12000 ج"));
    });
}

TEST_F(CreateSale, InstallmentPlanWithoutInstallmentsIsCompletedAtOnce) {
    const PlanInput in = installmentInput(1200000, 6);
    const PlanResult plan = computePlan(in);
    ASSERT_TRUE(plan.errors.isEmpty());
    ASSERT_TRUE(plan.schedule.empty());
    fx.run([&](Db& db) {
        const auto id = createSale(db, QString(), insertTestCustomer(db), QStringLiteral("شاشة"),
                                   std::nullopt, 10, in, plan, day(2025, 6, 10));
        EXPECT_EQ(contractById(db, id)->status, ContractStatusKind::completed);
    });
}

TEST_F(CreateSale, FailureInsideTheCallersTransactionTakesTheNewCustomerWithIt) {
    const PlanInput in = installmentInput();
    const PlanResult plan = computePlan(in);
    fx.run([&](Db& db) {
        const auto before = dumpTables(db);
        EXPECT_THROW(db.transaction([&] {
            const auto customer = insertTestCustomer(db, QStringLiteral("جديد"));
            createSale(db, QString(), customer, QStringLiteral("تلاجة"), std::nullopt, 15, in, plan,
                       day(2025, 1, 15));
            throw StateError(QStringLiteral("later step failed"));
        }),
                     StateError);
        EXPECT_EQ(dumpTables(db), before);
    });
}

TEST_F(CreateSale, AFailingStatementMidwayLeavesNothing) {
    const PlanInput in = installmentInput();
    const PlanResult plan = computePlan(in);
    for (const char* table : {"installment_rows", "payments", "audit_log"}) {
        fx.run([&](Db& db) {
            const auto customer = insertTestCustomer(db);
            const auto before = dumpTables(db);
            injectFailure(db, QString::fromLatin1(table));
            EXPECT_ANY_THROW(createSale(db, QString(), customer, QStringLiteral("تلاجة"),
                                        std::nullopt, 15, in, plan, day(2025, 1, 15)))
                << table;
            dropInjectedFailure(db);
            EXPECT_EQ(dumpTables(db), before) << table;
        });
    }
}

TEST_F(CreateSale, NoFreeLookupCodeFailsTheWholeSaleWithTheGeneratorsSentence) {
    auto random = std::make_shared<FakeSecureRandom>();
    for (int i = 0; i < 32; ++i) random->queue({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const PlanInput in = installmentInput();
    const PlanResult plan = computePlan(in);
    fx.run([&](Db& db) {
        const auto customer = insertTestCustomer(db);
        auto held = testContractCompanion(customer);
        held.lookupCode = OptText(QStringLiteral("ZR-2222-222-222"));
        insertTestContract(db, held);
        const auto before = dumpTables(db);
        Platform::setSecureRandom(random);
        try {
            createSale(db, QString(), customer, QStringLiteral("تلاجة"), std::nullopt, 15, in, plan,
                       day(2025, 1, 15));
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("توليد كود استعلام فريد فشل 32 مرة — العشوائية بايظة"));
        }
        Platform::reset();
        EXPECT_EQ(dumpTables(db), before);
    });
}

TEST_F(CreateSale, BadInputIsRefusedBeforeAnyWrite) {
    PlanInput in = installmentInput();
    in.cost = 0;
    const PlanResult bad = computePlan(in);
    ASSERT_FALSE(bad.errors.isEmpty());
    const PlanResult good = computePlan(installmentInput());
    fx.run([&](Db& db) {
        const auto customer = insertTestCustomer(db);
        const auto before = dumpTables(db);
        try {
            createSale(db, QString(), customer, QStringLiteral("تلاجة"), std::nullopt, 15, in, bad,
                       day(2025, 1, 15));
            ADD_FAILURE() << "no error";
        } catch (const InvalidDataError& e) {
            EXPECT_EQ(e.message(), bad.errors.front());
        }
        for (std::int64_t dueDay : {0, 32})
            EXPECT_THROW(createSale(db, QString(), customer, QStringLiteral("تلاجة"), std::nullopt,
                                    dueDay, installmentInput(), good, day(2025, 1, 15)),
                         InvalidDataError);
        EXPECT_EQ(dumpTables(db), before);
    });
}
