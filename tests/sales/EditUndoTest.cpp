/*
 * Edits a stored sale or deletes a customer, undoes that change through its newest log entry, and
 * compares table dumps taken before and after. The dump from before the edit is the reference: the
 * undone database must equal it, and the edit tests also require the edited one to differ from it.
 * The log is left out of the dumps, since it is where the undo reads from. Each scenario works on
 * a fresh database, so the newest entry belongs to the edit just made.
 */
#include <gtest/gtest.h>

#include <functional>

#include "customers/CustomerWrites.h"
#include "data/QueryHelpers.h"
#include "engine/UndoAudit.h"
#include "platform/Platform.h"
#include "sales/ContractEdits.h"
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

// A sold contract (not yet published) with two months paid.
std::int64_t shopContract(Db& db) {
    const PlanInput in = termsInput(600000, 100000, 5);
    const auto id = createSale(db, QString(), insertTestCustomer(db), QStringLiteral("تلاجة"),
                               std::nullopt, 10, in, computePlan(in), day(2024, 1, 10));
    // Written straight to the rows, so the paid months exist before the edit without going through
    // a payment call.
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, settled = 1, "
                              "paid_at = due_date WHERE contract_id = ? AND number <= 2"),
               {id});
    return id;
}

// Call this directly after the edit under test: any later logged write would make the highest id
// point to another entry.
std::int64_t lastEntryId(Db& db) {
    return intScalar(db, QStringLiteral("SELECT max(id) FROM audit_log"));
}

}  // namespace

// Each contract edit, then its undo from the log: every table but the log is back to its exact
// earlier rows.
TEST(EditUndo, EveryEditComesBackExactlyFromItsLogEntry) {
    struct Case {
        const char* name;
        // Returns void because ASSERT macros need it. A failed ASSERT leaves only this lambda, so
        // the checks after the edit still run.
        std::function<void(Db&, std::int64_t)> edit;
    };
    const Case cases[] = {
        {"sale date with months",
         [](Db& db, std::int64_t id) {
             ASSERT_TRUE(changeSaleDate(db, QString(), id, day(2024, 2, 15), true));
         }},
        {"sale date alone",
         [](Db& db, std::int64_t id) {
             ASSERT_TRUE(changeSaleDate(db, QString(), id, day(2024, 1, 3), false));
         }},
        {"item",
         [](Db& db, std::int64_t id) {
             editContractItem(db, QString(), id, QStringLiteral("تلاجة نوفا"), QStringLiteral("S1"),
                              QStringLiteral("ملاحظة"), QStringLiteral("المورد"));
         }},
        {"terms with a top-up and a new sale date",
         [](Db& db, std::int64_t id) {
             ContractTermsEdit e;
             e.itemName = QStringLiteral("تلاجة كبيرة");
             // The top-up matches the change in the plan's second figure: 100000 in shopContract
             // plus 50000 gives 150000 below.
             e.extraDownPayment = 50000;
             e.planInput = termsInput(600000, 150000, 4, 30000);
             e.planResult = computePlan(e.planInput);
             e.saleDate = day(2024, 1, 8);
             ASSERT_EQ(editContractTerms(db, QString(), id, e, Platform::clock().now()),
                       std::nullopt);
         }},
    };
    // The clock is shared by the whole process, so it is fixed once for all cases and must be
    // reset after the loop.
    auto clock = std::make_shared<FakeClock>(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    Platform::setClock(clock);
    for (const auto& c : cases) {
        FreshDatabase fx;
        fx.run([&](Db& db) {
            const auto id = shopContract(db);
            const auto before =
                dumpTables(db, /*withAuditLog=*/false, /*withScheduleRowIds=*/false);
            c.edit(db, id);
            // Without this check, an edit that changed nothing would pass the comparison after the
            // undo.
            EXPECT_NE(dumpTables(db, false, false), before) << c.name;
            EXPECT_EQ(undoAuditEntry(db, lastEntryId(db), QString()), std::nullopt) << c.name;
            EXPECT_EQ(dumpTables(db, false, false), before) << c.name;
        });
    }
    Platform::reset();
}

TEST(EditUndo, DeletedCustomerComesBackWithHisPhotos) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        const auto id = insertTestCustomer(db, QStringLiteral("سعيد"));
        // Fills columns beyond those the insert helper was given, and a row in a second table
        // follows, so the undo has to restore more than a name.
        db.execute(QStringLiteral("UPDATE customers SET phone1 = '0100', id_back_path = 'b.jpg', "
                                  "archived = 1 WHERE id = ?"),
                   {id});
        db.execute(
            QStringLiteral("INSERT INTO extra_photos (customer_id, path) VALUES (?, 'x.jpg')"),
            {id});
        const auto before = dumpTables(db, false);
        ASSERT_EQ(deleteCustomer(db, QString(), id), std::nullopt);
        EXPECT_EQ(undoAuditEntry(db, lastEntryId(db), QString()), std::nullopt);
        EXPECT_EQ(dumpTables(db, false), before);
    });
}

TEST(EditUndo, CashPriceEditComesBackWithTheSaleDayPayment) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        PlanInput in;
        in.cost = 800000;
        in.roundingUnit = 1000;
        const auto id = createSale(db, QString(), insertTestCustomer(db), QStringLiteral("موبايل"),
                                   std::nullopt, 20, in, cashPlan(800000, 900000), day(2025, 2, 20),
                                   {.saleKind = SaleKind::cash, .method = PaymentMethod::wallet});
        const auto before = dumpTables(db, false, false);
        ContractTermsEdit e;
        e.itemName = QStringLiteral("موبايل");
        e.planInput = in;
        // The first figure stays at 800000 and only the second rises, from 900000 to 950000. The
        // sale date moves by two days in the same edit, so one undo has to take back both.
        e.planResult = cashPlan(800000, 950000);
        e.saleDate = day(2025, 2, 22);
        ASSERT_EQ(editContractTerms(db, QString(), id, e, Platform::clock().now()), std::nullopt);
        EXPECT_NE(dumpTables(db, false, false), before);
        EXPECT_EQ(undoAuditEntry(db, lastEntryId(db), QString()), std::nullopt);
        EXPECT_EQ(dumpTables(db, false, false), before);
    });
}
