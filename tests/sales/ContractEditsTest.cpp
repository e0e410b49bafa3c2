/*
 * Runs the three edits of a stored contract, to its sale date, its item texts and its terms,
 * against a real database and checks the contract, month, payment and log rows they leave.
 * Contracts come from createSale, and paid months, closures and write-offs are then set by direct
 * SQL. A terms edit returns its refusal as text, while a failing statement throws; in both cases a
 * dump of the tables before and after must be equal. Log snapshots are compared with the state
 * before the edit. The fixture's fake clock fixes what counts as today.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "engine/ContractSnapshot.h"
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

// Sells to a new customer and returns the contract id. The due day follows the first due date when
// one is given and the sale day otherwise, so that the stored day and the schedule agree from the
// start.
std::int64_t sale(Db& db, std::int64_t cost, std::int64_t down, std::int64_t months,
                  QDateTime saleDate = day(2024, 1, 10), OptDateTime firstDue = std::nullopt) {
    const PlanInput in = termsInput(cost, down, months);
    const auto dueDay = firstDue ? firstDue->date().day() : saleDate.date().day();
    return createSale(db, QString(), insertTestCustomer(db), QStringLiteral("تلاجة"), std::nullopt,
                      dueDay, in, computePlan(in), saleDate, {.firstDue = firstDue});
}

// Closes months straight in the schedule. It adds no payment record and leaves the contract row
// alone, so the payment lists in these tests hold down payments only and the contract's status is
// not brought up to date.
void payMonths(Db& db, std::int64_t contractId, std::initializer_list<int> numbers) {
    for (int n : numbers)
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, "
                                  "settled = 1, paid_at = due_date WHERE contract_id = ? AND "
                                  "number = ?"),
                   {contractId, std::int64_t{n}});
}

// The dates stay in the order installmentsOfContract returns them, and the tests compare the whole
// list, so a missing, extra or misplaced month shows up as well as a wrong date.
std::vector<QDateTime> dueDates(Db& db, std::int64_t contractId) {
    std::vector<QDateTime> out;
    for (const auto& r : installmentsOfContract(db, contractId)) out.push_back(r.dueDate);
    return out;
}

// The edit that keeps the stored terms' item and sale date with a new plan.
ContractTermsEdit editOf(const Contract& c, const PlanInput& in, std::int64_t extra = 0) {
    ContractTermsEdit e;
    e.itemName = c.deviceName;
    e.serial = c.deviceSerial;
    // The plan's down payment has to be the stored one plus this extra. With 100000 stored, a
    // top-up of 50000 needs an input of 150000; a caller that changes only one of the two gets a
    // refusal.
    e.extraDownPayment = extra;
    e.planInput = in;
    // The result is worked out once, here. A test that alters planInput afterwards must compute
    // planResult again, or the edit would carry input and figures that disagree.
    e.planResult = computePlan(in);
    e.saleDate = c.saleDate;
    e.supplier = c.supplierName;
    return e;
}

// Holds the clock at 1 March 2025, 10:30, long after the 2024 sales, so a payment dated today
// cannot be mistaken for one dated on the sale day. The clock is set on Platform, shared by all
// code, and TearDown resets it so that later tests do not inherit it.
class ContractEdits : public ::testing::Test {
  protected:
    void SetUp() override {
        clock = std::make_shared<FakeClock>(QDateTime(QDate(2025, 3, 1), QTime(10, 30)));
        Platform::setClock(clock);
    }
    void TearDown() override { Platform::reset(); }
    FreshDatabase fx;
    std::shared_ptr<FakeClock> clock;
};

}  // namespace

// ---- changeSaleDate ----

TEST_F(ContractEdits, SaleDateMovedWithTheOpenMonths) {
    fx.run([](Db& db) {
        const auto id = sale(db, 400000, 50000, 4);  // months due 10 Feb .. 10 May 2024
        // One paid month among open ones shows where the move stops: month 1 must keep 10 February
        // even though the new sale date is later than that.
        payMonths(db, id, {1});
        // Taken before the change, because the log entry has to hold the state that an undo would
        // go back to.
        const QString snapshot = buildContractSnapshot(db, id);
        const auto paymentsBefore = paymentsOf(db, id);
        // A sync stamp is set so that clearing it can be seen. Every successful edit here must
        // leave it null, which marks the contract as changed since the last sync.
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = 1 WHERE id = ?"), {id});

        EXPECT_TRUE(changeSaleDate(db, QStringLiteral("علي"), id,
                                   QDateTime(QDate(2024, 2, 15), QTime(13, 0)), true));
        // Open months keep their distance from the sale: month 2 was two months after 10 January
        // and is now two months after 15 February, which is 15 April. The paid month is not moved.
        EXPECT_EQ(dueDates(db, id), (std::vector{day(2024, 2, 10), day(2024, 4, 15),
                                                 day(2024, 5, 15), day(2024, 6, 15)}));
        const Contract c = *contractById(db, id);
        // The new date was given with a time of 13:00, and only its day is stored.
        EXPECT_EQ(c.saleDate, day(2024, 2, 15));
        EXPECT_EQ(c.dueDay, 15);
        EXPECT_EQ(c.syncedAt, std::nullopt);
        // The down payment keeps its day; only a terms edit moves it.
        EXPECT_EQ(paymentsOf(db, id), paymentsBefore);

        const auto log = auditEntries(db);
        // The first entry comes from createSale, so the edit's own entry is at index 1.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].action, QStringLiteral("sale_date"));
        EXPECT_EQ(log[1].details, QStringLiteral("تاريخ العقد اتغيّر من 2024-01-10 لـ 2024-02-15 "
                                                 "مع تحريك مواعيد الأقساط"));
        EXPECT_EQ(log[1].userName, QStringLiteral("علي"));
        EXPECT_EQ(log[1].contractId, OptInt(id));
        EXPECT_EQ(log[1].snapshot, OptText(snapshot));
    });
}

// With the last argument false, only the sale date is written. The due day stays at 10 to match
// the months that were not moved, and the log text leaves out the part about moving them.
TEST_F(ContractEdits, SaleDateAloneLeavesDueDayAndMonths) {
    fx.run([](Db& db) {
        const auto id = sale(db, 300000, 0, 3);
        const auto before = dueDates(db, id);
        EXPECT_TRUE(changeSaleDate(db, QString(), id, day(2024, 2, 15), false));
        EXPECT_EQ(dueDates(db, id), before);
        EXPECT_EQ(contractById(db, id)->dueDay, 10);
        EXPECT_EQ(contractById(db, id)->saleDate, day(2024, 2, 15));
        EXPECT_EQ(auditEntries(db).back().details,
                  QStringLiteral("تاريخ العقد اتغيّر من 2024-01-10 لـ 2024-02-15"));
    });
}

TEST_F(ContractEdits, SaleDateMoveKeepsTheFirstMonthsGapAndHoldsDaysToShortMonths) {
    fx.run([](Db& db) {
        // First month two months after the sale: the gap stays.
        const auto gap = sale(db, 300000, 0, 3, day(2024, 1, 10), day(2024, 3, 10));
        EXPECT_TRUE(changeSaleDate(db, QString(), gap, day(2024, 2, 15), true));
        EXPECT_EQ(dueDates(db, gap),
                  (std::vector{day(2024, 4, 15), day(2024, 5, 15), day(2024, 6, 15)}));
        // Moved to the 31st: months without that day take their last one.
        const auto end = sale(db, 300000, 0, 3, day(2025, 1, 15));
        EXPECT_TRUE(changeSaleDate(db, QString(), end, day(2025, 1, 31), true));
        EXPECT_EQ(dueDates(db, end),
                  (std::vector{day(2025, 2, 28), day(2025, 3, 31), day(2025, 4, 30)}));
        // The stored due day is the wanted 31, not the 28 that the first month had to settle for.
        EXPECT_EQ(contractById(db, end)->dueDay, 31);
    });
}

// Sale dates are compared by calendar day, so 20:00 on the same 10 January is no change. That call
// and the one for an unknown contract return false and add no log entry, where a failing statement
// throws instead.
TEST_F(ContractEdits, SaleDateUnchangedOrContractMissingWritesNothing) {
    fx.run([](Db& db) {
        const auto id = sale(db, 300000, 0, 3);
        const auto before = dumpTables(db);
        EXPECT_FALSE(
            changeSaleDate(db, QString(), id, QDateTime(QDate(2024, 1, 10), QTime(20, 0)), true));
        EXPECT_FALSE(changeSaleDate(db, QString(), 999, day(2024, 2, 1), true));
        EXPECT_EQ(dumpTables(db), before);
        // The failure hits the update of the contract row. The months and the log must then be as
        // they were too, so the whole change has to run as one unit.
        injectFailure(db, QStringLiteral("contracts"), QStringLiteral("UPDATE"));
        EXPECT_ANY_THROW(changeSaleDate(db, QString(), id, day(2024, 2, 1), true));
        dropInjectedFailure(db);
        EXPECT_EQ(dumpTables(db), before);
    });
}

// ---- editContractItem ----

TEST_F(ContractEdits, ItemEditWritesTheFourColumnsWithTheOldOnesInTheSnapshot) {
    fx.run([](Db& db) {
        const auto id = sale(db, 300000, 0, 3);
        db.execute(
            QStringLiteral("UPDATE contracts SET synced_at = 1, notes = 'قديم' WHERE id = ?"),
            {id});
        // The notes are passed as null, and this clears the stored text. Null means empty and not
        // "keep the old value", so a caller must pass all four values, including those the user
        // did not touch.
        editContractItem(db, QStringLiteral("منى"), id, QStringLiteral("تلاجة 16 قدم"),
                         QStringLiteral("SN-9"), std::nullopt, QStringLiteral("التوحيد"));
        const Contract c = *contractById(db, id);
        EXPECT_EQ(c.deviceName, QStringLiteral("تلاجة 16 قدم"));
        EXPECT_EQ(c.deviceSerial, OptText(QStringLiteral("SN-9")));
        EXPECT_EQ(c.supplierName, OptText(QStringLiteral("التوحيد")));
        EXPECT_EQ(c.notes, std::nullopt);
        EXPECT_EQ(c.syncedAt, std::nullopt);
        const auto entry = auditEntries(db).back();
        EXPECT_EQ(entry.action, QStringLiteral("edit_item"));
        EXPECT_EQ(entry.details, QStringLiteral("عدّل بيانات السلعة — تلاجة 16 قدم"));
        EXPECT_EQ(entry.contractId, OptInt(id));
        // The snapshot holds the four old values, with explicit nulls for those that were empty.
        // Undo needs these to tell a field that was empty from one that was not recorded.
        EXPECT_EQ(entry.snapshot,
                  OptText(QString::fromUtf8(R"({"item":{"deviceName":"تلاجة","deviceSerial":null,)"
                                            R"("supplierName":null,"notes":"قديم"}})")));

        const auto before = dumpTables(db);
        // The function returns nothing, so an unknown contract is a silent no-op; the dump is the
        // only way to see that no log entry was written for it.
        editContractItem(db, QString(), 999, QStringLiteral("x"), std::nullopt, std::nullopt,
                         std::nullopt);
        EXPECT_EQ(dumpTables(db), before);
        // The log entry is the last step: when it fails the columns and the sync stay.
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = 1 WHERE id = ?"), {id});
        const auto synced = dumpTables(db);
        injectFailure(db, QStringLiteral("audit_log"));
        EXPECT_ANY_THROW(editContractItem(db, QString(), id, QStringLiteral("y"), std::nullopt,
                                          std::nullopt, std::nullopt));
        dropInjectedFailure(db);
        EXPECT_EQ(dumpTables(db), synced);
    });
}

// ---- editContractTerms ----

TEST_F(ContractEdits, TermsRefusalsComeBeforeAnyWrite) {
    // Each case makes one change to a request that would otherwise pass. The id is given by
    // reference so that a case can point the edit at a contract that does not exist.
    struct Case {
        const char* name;
        std::function<void(Db&, std::int64_t& id, ContractTermsEdit&)> change;
        QString refusal;
    };
    const auto exec = [](Db& db, const char* sql, std::int64_t id) {
        db.execute(QString::fromUtf8(sql), {id});
    };
    const Case cases[] = {
        {"missing", [](Db&, std::int64_t& id, ContractTermsEdit&) { id = 999; },
         QStringLiteral("العقد مش موجود.")},
        {"settled early",
         [&](Db& db, std::int64_t& id, ContractTermsEdit&) {
             // The status is still active here. The closure columns alone must close the terms,
             // the same rule that the form's block message follows.
             exec(db, "UPDATE contracts SET closure_kind = 0, closed_at = 1 WHERE id = ?", id);
         },
         QStringLiteral("العقد ده مقفول (تسوية أو سحب) — اتراجع عن القفل من السجل الأول لو عايز "
                        "تعدّل حسابه.")},
        {"defaulted",
         [&](Db& db, std::int64_t& id, ContractTermsEdit&) {
             exec(db, "UPDATE contracts SET status = 2 WHERE id = ?", id);
         },
         QStringLiteral("العقد ده مقفول (تسوية أو سحب) — اتراجع عن القفل من السجل الأول لو عايز "
                        "تعدّل حسابه.")},
        {"blank item",
         [](Db&, std::int64_t&, ContractTermsEdit& e) { e.itemName = QStringLiteral("   "); },
         QStringLiteral("لازم تكتب اسم السلعة.")},
        {"plan errors",
         [](Db&, std::int64_t&, ContractTermsEdit& e) {
             // The plan is computed again so that the zero cost shows up as an error in its
             // result, which is where the refusal has to find it.
             e.planInput.cost = 0;
             e.planResult = computePlan(e.planInput);
         },
         QStringLiteral("اكتب سعر الجهاز من محل الجملة")},
        {"no months", [](Db&, std::int64_t&, ContractTermsEdit& e) { e.planResult.months = 0; },
         QStringLiteral("عقد التقسيط لازم يكون له شهور.")},
        {"negative extra",
         [](Db&, std::int64_t&, ContractTermsEdit& e) { e.extraDownPayment = -1; },
         QStringLiteral("زيادة المقدم مينفعش تكون بالسالب.")},
        {"sale-day down payment changed",
         [](Db&, std::int64_t&, ContractTermsEdit& e) {
             // The plan now claims 10000 down while the contract has 0 and the extra is 0. The
             // difference is not explained by a top-up, so it would rewrite money received on the
             // sale day.
             e.planInput.downPayment = 10000;
             e.planResult = computePlan(e.planInput);
         },
         QStringLiteral("المقدم اللي اتقبض يوم البيع مبيتعدّلش — اللي ينفع هو زيادة العميل دفعها "
                        "دلوقتي.")},
        {"written-off month",
         [&](Db& db, std::int64_t& id, ContractTermsEdit&) {
             // A write-off in month 5 is enough although that month is unpaid and the plan could
             // be rebuilt around it. The schedule would lose the amount that the write-off was
             // decided on.
             exec(db,
                  "UPDATE installment_rows SET written_off = 100 WHERE contract_id = ? AND "
                  "number = 5",
                  id);
         },
         QStringLiteral("فيه شهر متشطب كخسارة على العقد ده — اتراجع عن الشطب من السجل الأول "
                        "وبعدين عدّل الحساب.")},
        {"first due on the sale day",
         [](Db&, std::int64_t&, ContractTermsEdit& e) { e.firstDue = e.saleDate.addSecs(3600); },
         QStringLiteral("أول قسط لازم يكون بعد تاريخ البيع.")},
        {"paid beyond the new total",
         [](Db&, std::int64_t&, ContractTermsEdit& e) {
             // Three paid months hold 300000 piasters, more than the new total of 200000. The
             // message shows both in pounds, 3000 and 2000.
             e.planInput = termsInput(200000, 0, 5);
             e.planResult = computePlan(e.planInput);
         },
         QStringLiteral("المدفوع من الأقساط (3000 ج) أكبر من إجمالي الأقساط الجديد (2000 ج) — "
                        "زوّد الإجمالي أو اتراجع عن دفعة الأول.")},
        {"too few months",
         [](Db&, std::int64_t&, ContractTermsEdit& e) {
             // The new total is 650000, and 300000 of it is paid in months 1 to 3. The remaining
             // 350000 has no month to go to in a plan of 3, so 4 is the least.
             e.planInput = termsInput(600000, 0, 3, 50000);
             e.planResult = computePlan(e.planInput);
         },
         QStringLiteral("عدد الشهور لازم يكون 4 على الأقل — فيه 3 شهر اتدفع فيهم فلوس بيفضلوا زي "
                        "ما هم والباقي محتاج شهر فاضل.")},
    };
    for (const auto& c : cases) {
        fx.run([&](Db& db) {
            std::int64_t id = sale(db, 600000, 0, 6);
            payMonths(db, id, {1, 2, 3});
            // The base edit to 5 months is valid, as the next test saves the same plan, so a
            // refusal can come only from the case's own change.
            ContractTermsEdit edit = editOf(*contractById(db, id), termsInput(600000, 0, 5, 50000));
            c.change(db, id, edit);
            // Taken after the case has prepared its rows, so that its own SQL is not counted as a
            // write by the edit.
            const auto before = dumpTables(db);
            EXPECT_EQ(editContractTerms(db, QString(), id, edit, Platform::clock().now()),
                      OptText(c.refusal))
                << c.name;
            EXPECT_EQ(dumpTables(db), before) << c.name;
        });
    }
}

// Paid months are kept as they are, and the new total is spread over what is left: 600000 + 50000
// = 650000, less 300000 paid, is 350000 over months 4 and 5, or 175000 each.
TEST_F(ContractEdits, TermsKeepThePaidMonthsAndRebuildTheRest) {
    fx.run([](Db& db) {
        const auto id = sale(db, 600000, 0, 6);
        payMonths(db, id, {1, 2, 3});
        const auto rowsBefore = installmentsOfContract(db, id);
        // A terms edit replaces schedule rows, so its log entry carries the snapshot built with
        // true, unlike the sale-date entry, which uses the default.
        const QString snapshot = buildContractSnapshot(db, id, true);
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = 1 WHERE id = ?"), {id});
        ContractTermsEdit edit = editOf(*contractById(db, id), termsInput(600000, 0, 5, 50000));
        edit.itemName = QStringLiteral(" تلاجة نوفا ");
        edit.serial = QStringLiteral("S1");
        edit.supplier = QStringLiteral("المورد");
        EXPECT_EQ(editContractTerms(db, QStringLiteral("علي"), id, edit, Platform::clock().now()),
                  std::nullopt);

        const auto rows = installmentsOfContract(db, id);
        ASSERT_EQ(rows.size(), 5u);
        // Whole rows are compared, so paid amounts, dates and the settled mark of the kept months
        // are covered along with the amount due.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[k], rowsBefore[k]) << k;
        for (int k = 3; k < 5; ++k) {
            EXPECT_EQ(rows[k].number, k + 1);
            EXPECT_EQ(rows[k].amountDue, 175000);
            EXPECT_EQ(rows[k].originalAmount, 175000);
            EXPECT_EQ(rows[k].amountPaid, 0);
            // Due dates still count from the sale: month 4 is four months after 10 January, which
            // is 10 May 2024. Rebuilding the rest does not restart the count at the day of the
            // edit.
            EXPECT_EQ(rows[k].dueDate, day(2024, 1, 10).addMonths(k + 1));
        }
        const Contract c = *contractById(db, id);
        EXPECT_EQ(c.deviceName, QStringLiteral("تلاجة نوفا"));
        EXPECT_EQ(c.deviceSerial, OptText(QStringLiteral("S1")));
        EXPECT_EQ(c.supplierName, OptText(QStringLiteral("المورد")));
        EXPECT_EQ(c.months, 5);
        // The contract takes the amount of the rebuilt months, 175000, and not the average of
        // 650000 over 5 months, since the paid months had a different amount.
        EXPECT_EQ(c.installmentAmount, 175000);
        EXPECT_EQ(c.totalDeferred, 650000);
        EXPECT_EQ(c.interestAmount, 50000);
        EXPECT_EQ(c.interestMode, InterestMode::fixedAmount);
        EXPECT_EQ(c.interestValue, 50000.0);
        EXPECT_EQ(c.marginType, MarginType::amount);
        EXPECT_EQ(c.dueDay, 10);
        EXPECT_EQ(c.status, ContractStatusKind::active);
        EXPECT_EQ(c.syncedAt, std::nullopt);

        const auto entry = auditEntries(db).back();
        EXPECT_EQ(entry.action, QStringLiteral("edit_terms"));
        EXPECT_EQ(entry.details, QStringLiteral("عدّل حساب العقد — تلاجة نوفا: القسط من 1000 لـ "
                                                "1750 ج، الشهور من 6 لـ 5، الإجمالي من 6000 لـ "
                                                "6500 ج"));
        EXPECT_EQ(entry.paymentId, std::nullopt);
        EXPECT_EQ(entry.snapshot, OptText(snapshot));
    });
}

// The top-up is dated by the moment the edit is given, whatever the clock says meanwhile (a
// late evening moment counts as its own calendar day).
TEST_F(ContractEdits, ExtraDownPaymentIsDatedTheDayOfTheGivenMoment) {
    fx.run([](Db& db) {
        const auto id = sale(db, 600000, 100000, 5);
        const auto edit = editOf(*contractById(db, id), termsInput(600000, 150000, 5), 50000);
        // The fake clock says 1 March, so a payment dated 5 April can only come from the moment
        // passed in. Its time of 23:40 must neither be stored nor push the payment to the next
        // day.
        const QDateTime evening(QDate(2025, 4, 5), QTime(23, 40));
        EXPECT_EQ(editContractTerms(db, QString(), id, edit, evening), std::nullopt);
        const auto payments = paymentsOf(db, id);
        ASSERT_EQ(payments.size(), 2u);
        EXPECT_EQ(payments[1].paidAt, day(2025, 4, 5));
    });
}

// The top-up becomes a second payment record and leaves the first one with its own date and
// amount. Only the contract row shows the sum, 100000 + 50000 = 150000.
TEST_F(ContractEdits, ExtraDownPaymentIsANewPaymentDatedTodayInTheLogEntry) {
    fx.run([](Db& db) {
        const auto id = sale(db, 600000, 100000, 5);
        const Contract before = *contractById(db, id);
        const auto edit = editOf(before, termsInput(600000, 150000, 5), 50000);
        EXPECT_EQ(editContractTerms(db, QString(), id, edit, Platform::clock().now()),
                  std::nullopt);
        const auto payments = paymentsOf(db, id);
        ASSERT_EQ(payments.size(), 2u);
        EXPECT_EQ(payments[1].amount, 50000);
        EXPECT_EQ(payments[1].paidAt, day(2025, 3, 1));
        EXPECT_EQ(payments[1].kind, PaymentKind::downPayment);
        EXPECT_EQ(payments[1].method, PaymentMethod::cash);
        EXPECT_EQ(payments[1].note, OptText(QStringLiteral("زيادة على المقدم — تعديل حساب العقد")));
        EXPECT_EQ(payments[0].paidAt, day(2024, 1, 10));
        EXPECT_EQ(contractById(db, id)->downPayment, 150000);
        const auto entry = auditEntries(db).back();
        // The log entry points to the new payment, which ties that record to the edit that created
        // it. An edit without a top-up leaves this link empty.
        EXPECT_EQ(entry.paymentId, OptInt(payments[1].id));
        EXPECT_TRUE(entry.details.endsWith(QStringLiteral("، زيادة مقدم 500 ج")))
            << entry.details.toStdString();
    });
}

TEST_F(ContractEdits, OnlyTheSaleDayDownPaymentFollowsANewSaleDate) {
    fx.run([](Db& db) {
        // Paid on the sale day: moves with the sale date.
        const auto withDown = sale(db, 600000, 100000, 5);
        auto edit = editOf(*contractById(db, withDown), termsInput(600000, 100000, 5));
        edit.saleDate = day(2024, 1, 5);
        EXPECT_EQ(editContractTerms(db, QString(), withDown, edit, Platform::clock().now()),
                  std::nullopt);
        EXPECT_EQ(paymentsOf(db, withDown).at(0).paidAt, day(2024, 1, 5));

        // No sale-day payment; the first down-payment record is a later top-up: it keeps its day.
        const auto noDown = sale(db, 600000, 0, 5);
        EXPECT_EQ(editContractTerms(
                      db, QString(), noDown,
                      editOf(*contractById(db, noDown), termsInput(600000, 50000, 5), 50000),
                      Platform::clock().now()),
                  std::nullopt);
        // The contract is read again because the first edit raised its down payment to 50000. The
        // plan repeats that figure with no extra; passing 50000 again as extra would ask for a
        // second top-up.
        auto later = editOf(*contractById(db, noDown), termsInput(600000, 50000, 5));
        later.saleDate = day(2024, 1, 5);
        EXPECT_EQ(editContractTerms(db, QString(), noDown, later, Platform::clock().now()),
                  std::nullopt);
        const auto payments = paymentsOf(db, noDown);
        ASSERT_EQ(payments.size(), 1u);
        // It is the contract's first and only down payment, but it was paid on 1 March 2025 and
        // not on the sale day. Choosing the payment by its place in the list or by its kind would
        // move it wrongly.
        EXPECT_EQ(payments[0].paidAt, day(2025, 3, 1));
        EXPECT_EQ(contractById(db, noDown)->saleDate, day(2024, 1, 5));
    });
}

TEST_F(ContractEdits, CashPriceEditCorrectsTheSaleDayPayment) {
    fx.run([](Db& db) {
        const PlanResult plan = cashPlan(800000, 900000);
        const auto id = createSale(db, QString(), insertTestCustomer(db), QStringLiteral("موبايل"),
                                   std::nullopt, 20, cashInput(800000), plan, day(2025, 2, 20),
                                   {.saleKind = SaleKind::cash, .method = PaymentMethod::bank});
        ContractTermsEdit edit = editOf(*contractById(db, id), cashInput(800000));
        // The price of a cash sale is carried by the result, so the one that editOf computed from
        // the cost is replaced by a plan with the new price.
        edit.planResult = cashPlan(800000, 950000);
        edit.saleDate = day(2025, 2, 22);
        EXPECT_EQ(editContractTerms(db, QString(), id, edit, Platform::clock().now()),
                  std::nullopt);
        // There is still one payment, corrected in place to the new price and date. A second
        // record would count the money twice, and the bank method must survive because the edit
        // does not mention it.
        const auto payments = paymentsOf(db, id);
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_EQ(payments[0].amount, 950000);
        EXPECT_EQ(payments[0].paidAt, day(2025, 2, 22));
        EXPECT_EQ(payments[0].method, PaymentMethod::bank);
        const Contract c = *contractById(db, id);
        EXPECT_EQ(c.cashPrice, 950000);
        // In a cash sale the down payment is the whole price, so the two columns must change
        // together. The due day also follows the new sale date, from 20 to 22.
        EXPECT_EQ(c.downPayment, 950000);
        EXPECT_EQ(c.months, 0);
        EXPECT_EQ(c.installmentAmount, 0);
        EXPECT_EQ(c.dueDay, 22);
        EXPECT_EQ(c.status, ContractStatusKind::completed);
        EXPECT_EQ(auditEntries(db).back().details,
                  QStringLiteral("عدّل البيعة الكاش — موبايل: السعر من 9000 لـ 9500 ج"));

        // Without a sale-day payment the edit records one.
        db.execute(QStringLiteral("DELETE FROM payments WHERE contract_id = ?"), {id});
        EXPECT_EQ(editContractTerms(db, QString(), id, edit, Platform::clock().now()),
                  std::nullopt);
        // The same edit is sent again, so nothing in the contract differs from it. The missing
        // payment is still put back, at the full price and as a down payment.
        ASSERT_EQ(paymentsOf(db, id).size(), 1u);
        EXPECT_EQ(paymentsOf(db, id)[0].amount, 950000);
        EXPECT_EQ(paymentsOf(db, id)[0].kind, PaymentKind::downPayment);
    });
}

TEST_F(ContractEdits, StatusFollowsWhetherAnOpenMonthIsLeft) {
    fx.run([](Db& db) {
        const auto id = sale(db, 300000, 0, 3);
        // The rows are now paid, but the contract row has not been told. The edit has to work out
        // the status from the months and not carry over the stored one.
        payMonths(db, id, {1, 2, 3});
        // Same total over the same months: every month is closed.
        EXPECT_EQ(editContractTerms(db, QString(), id,
                                    editOf(*contractById(db, id), termsInput(300000, 0, 3)),
                                    Platform::clock().now()),
                  std::nullopt);
        EXPECT_EQ(contractById(db, id)->status, ContractStatusKind::completed);
        // One more month with something on it opens the contract again.
        EXPECT_EQ(editContractTerms(db, QString(), id,
                                    editOf(*contractById(db, id), termsInput(300000, 0, 4, 100000)),
                                    Platform::clock().now()),
                  std::nullopt);
        // Four months with 100000 interest make 400000. The three paid months cover 300000, so
        // month 4 is open with 100000, and a completed contract goes back to active.
        EXPECT_EQ(contractById(db, id)->status, ContractStatusKind::active);
        EXPECT_EQ(installmentsOfContract(db, id).size(), 4u);
    });
}

// Each listed statement is made to fail in turn. A terms edit writes to four tables, and stopping
// halfway would leave, for example, a new total over old months, so the dump must show no trace of
// it.
TEST_F(ContractEdits, AFailingStatementMidwayInATermsEditLeavesNothing) {
    struct Step {
        const char* table;
        const char* event;
    };
    for (const Step step : {Step{"audit_log", "INSERT"}, Step{"contracts", "UPDATE"},
                            Step{"installment_rows", "UPDATE"}, Step{"installment_rows", "DELETE"},
                            Step{"payments", "UPDATE"}}) {
        fx.run([&](Db& db) {
            const auto id = sale(db, 600000, 100000, 6);
            payMonths(db, id, {1, 2});
            // The edit is built to reach all the listed statements: going from 6 to 5 months
            // deletes a row and updates open ones, and the top-up adds a payment. A plainer edit
            // would skip some of them and throw nothing.
            auto edit = editOf(*contractById(db, id), termsInput(600000, 150000, 5, 50000), 50000);
            // A new sale date moves the sale-day down payment, which is what makes the edit update
            // the payments table.
            edit.saleDate = day(2024, 1, 8);
            const auto before = dumpTables(db);
            injectFailure(db, QString::fromLatin1(step.table), QString::fromLatin1(step.event));
            EXPECT_ANY_THROW(editContractTerms(db, QString(), id, edit, Platform::clock().now()))
                << step.table;
            dropInjectedFailure(db);
            EXPECT_EQ(dumpTables(db), before) << step.table << " " << step.event;
        });
    }
}
