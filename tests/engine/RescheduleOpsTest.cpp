// Rescheduling the remainder, moving the due day and the item note.
#include "engine/RescheduleOps.h"

#include "OpsFixture.h"
#include "engine/ContractSnapshot.h"

namespace {

// Each test starts from one active contract with six open months of 1000. Tests then set paid or
// closed months directly in SQL, which avoids going through the payment code.
class RescheduleOpsTest : public OpsFixture {
  protected:
    std::int64_t c = 0;
    void SetUp() override {
        OpsFixture::SetUp();
        c = contractWithRows(customer(), {1000, 1000, 1000, 1000, 1000, 1000});
    }
};

TEST_F(RescheduleOpsTest, KeepsPaidMonthsAndWritesNewOnesOverTheOld) {
    db.execute(
        QStringLiteral("UPDATE installment_rows SET amount_paid = 1000, settled = 1 WHERE "
                       "number <= 3"));
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 400 WHERE number = 4"));
    // Keeps the stored rows from before, ids included, to tell later whether rows were reused or
    // replaced.
    const auto ids = rowsOf(c);
    const QString before = buildContractSnapshot(db, c);
    const Schedule out = rescheduleRemaining(db, QStringLiteral("منى"), c, 2, clock->now());
    ASSERT_EQ(out.size(), 6u);
    const auto rows = rowsOf(c);
    ASSERT_EQ(rows.size(), 6u);
    // The partly paid month is closed at the 400 it has received. Its other 600 joins the 2000 of
    // months 5 and 6, so the two new months share 2600.
    EXPECT_EQ(rows[3].amountDue, 400);
    EXPECT_TRUE(rows[3].amountPaid >= rows[3].amountDue);
    EXPECT_EQ(rows[4].id, ids[4].id);  // written over the stored rows 5 and 6
    EXPECT_EQ(rows[5].id, ids[5].id);
    EXPECT_EQ(rows[4].amountDue + rows[5].amountDue, 2600);  // row 4 kept its unpaid 600
    EXPECT_GT(rows[4].dueDate, clock->now());
    const Contract k = contract(c);
    // Three paid months, the closed fourth and two new ones make six. The contract's installment
    // amount follows the first new month, not the old 1000.
    EXPECT_EQ(k.months, 6);
    EXPECT_EQ(k.installmentAmount, rows[4].amountDue);
    EXPECT_EQ(k.status, ContractStatusKind::active);
    const auto e = audit().at(0);
    EXPECT_EQ(e.action, QStringLiteral("reschedule"));
    EXPECT_EQ(e.details, QStringLiteral("جدولة الباقي على 2 شهر"));
    EXPECT_EQ(e.snapshot, before);
}

// The new months start after the day of the given moment, not the clock's.
TEST_F(RescheduleOpsTest, NewMonthsStartAfterTheGivenDay) {
    // A year past the clock, so dates counted from the clock instead of from this argument would
    // fail the check.
    const QDateTime yearOn = clock->now().addYears(1);
    const Schedule out = rescheduleRemaining(db, QString(), c, 3, yearOn);
    ASSERT_EQ(out.size(), 3u);
    for (const auto& r : rowsOf(c)) EXPECT_GT(r.dueDate, yearOn) << r.number;
}

TEST_F(RescheduleOpsTest, FewerMonthsDeleteTheDroppedRows) {
    // Leaves four open months, 4000 in all. Spreading them over two months reuses two rows and
    // must delete the other two, or the contract would owe too much.
    db.execute(QStringLiteral("DELETE FROM installment_rows WHERE number > 4"));
    rescheduleRemaining(db, QString(), c, 2, clock->now());
    const auto rows = rowsOf(c);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].amountDue + rows[1].amountDue, 4000);
    EXPECT_EQ(contract(c).months, 2);
}

// An empty schedule is the only sign of refusal: no exception is thrown and no log entry is
// written. It covers an unknown contract, a month count below 1, a contract that is not active and
// one without open months.
TEST_F(RescheduleOpsTest, NothingWrittenWhenItCannotApply) {
    const auto inactive = contractWithRows(customer(), {1000});
    db.execute(QStringLiteral("UPDATE contracts SET status = 2 WHERE id = ?"), {inactive});
    const auto closed = contractWithRows(customer(), {1000});
    // Only the flag is set and the paid amount stays 0, so the flag alone is enough to close a
    // month.
    db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE contract_id = ?"),
               {closed});
    const auto before = allTables();
    EXPECT_TRUE(rescheduleRemaining(db, QString(), 999, 3, clock->now()).empty());
    EXPECT_TRUE(rescheduleRemaining(db, QString(), c, 0, clock->now()).empty());
    EXPECT_TRUE(rescheduleRemaining(db, QString(), c, -2, clock->now()).empty());
    EXPECT_TRUE(rescheduleRemaining(db, QString(), inactive, 3, clock->now()).empty());
    EXPECT_TRUE(rescheduleRemaining(db, QString(), closed, 3, clock->now()).empty());
    EXPECT_EQ(allTables(), before);
}

TEST_F(RescheduleOpsTest, MarksTheContractUnsyncedButKeepsTheMark) {
    // Starts with a sync time set, so finding it empty afterwards proves that rescheduling cleared
    // it. The row in sync_marks has to survive.
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"), {c});
    rescheduleRemaining(db, QString(), c, 3, clock->now());
    EXPECT_FALSE(contract(c).syncedAt);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);
}

TEST_F(RescheduleOpsTest, FailureMidwayLeavesEverything) {
    const auto before = allTables();
    // The contract update is made to fail, and the changes to month rows and the log must be
    // undone along with it.
    failOn(QStringLiteral("contracts"), QStringLiteral("UPDATE"));
    EXPECT_ANY_THROW(rescheduleRemaining(db, QString(), c, 2, clock->now()));
    EXPECT_EQ(allTables(), before);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RescheduleOpsTest, DueDayMovesOpenMonthsWithinTheirMonth) {
    db.execute(QStringLiteral("DELETE FROM installment_rows"));
    const QDateTime dues[] = {day(2024, 1, 10), day(2024, 2, 10), day(2024, 3, 10),
                              day(2024, 4, 10)};
    for (int k = 0; k < 4; ++k) insertTestInstallment(db, c, k + 1, dues[k], 1000);
    db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number = 1"));
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"), {c});
    // Day 31 is cut to the length of each month: February 29 in the leap year 2024, March 31,
    // April 30. The result counts the moved months, 3, as month 1 is closed.
    EXPECT_EQ(changeDueDay(db, QStringLiteral("منى"), c, 31), 3);
    const auto rows = rowsOf(c);
    EXPECT_EQ(rows[0].dueDate, day(2024, 1, 10));  // closed months keep their dates
    EXPECT_EQ(rows[1].dueDate, day(2024, 2, 29));
    EXPECT_EQ(rows[2].dueDate, day(2024, 3, 31));
    EXPECT_EQ(rows[3].dueDate, day(2024, 4, 30));
    EXPECT_EQ(contract(c).dueDay, 31);
    EXPECT_FALSE(contract(c).syncedAt);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);
    EXPECT_EQ(audit().at(0).details, QStringLiteral("موعد السداد اتغيّر من يوم 10 ليوم 31"));
    // Moving to a day that changes no date still logs and stores the day.
    EXPECT_EQ(changeDueDay(db, QString(), c, 30), 1);  // only March moves
    EXPECT_EQ(changeDueDay(db, QString(), c, 31), 1);
    db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number IN (3, 4)"));
    // Only February is still open and it is already on 29, so no date moves. A result of 0
    // therefore does not mean that nothing was written.
    EXPECT_EQ(changeDueDay(db, QString(), c, 29), 0);
    EXPECT_EQ(audit().size(), 4u);
    EXPECT_EQ(contract(c).dueDay, 29);
}

TEST_F(RescheduleOpsTest, DueDayOutOfRangeOrNothingOpenWritesNothing) {
    const auto paid = contractWithRows(customer(), {1000});
    // Here the month is paid in full without its flag being set, and that also counts as closed.
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 1000 WHERE contract_id = "
                              "?"),
               {paid});
    const auto before = allTables();
    // Valid days are 1 to 31. For these calls 0 does mean refused, with no log entry, so callers
    // cannot tell the two cases apart by the result alone.
    EXPECT_EQ(changeDueDay(db, QString(), c, 0), 0);
    EXPECT_EQ(changeDueDay(db, QString(), c, 32), 0);
    EXPECT_EQ(changeDueDay(db, QString(), 999, 5), 0);
    EXPECT_EQ(changeDueDay(db, QString(), paid, 5), 0);
    EXPECT_EQ(allTables(), before);
    EXPECT_TRUE(audit().empty());
}

TEST_F(RescheduleOpsTest, ItemNoteSavedAndClearedWithSnapshotOfBefore) {
    // The old note and the serial are set first, so the snapshot has known values to show and a
    // missing supplier appears as null.
    db.execute(QStringLiteral("UPDATE contracts SET notes = 'قديمة', device_serial = 'S1'"));
    saveItemNote(db, QStringLiteral("منى"), c, QStringLiteral("  خدش صغير "));
    EXPECT_EQ(contract(c).notes, QStringLiteral("خدش صغير"));
    auto e = audit().at(0);
    EXPECT_EQ(e.action, QStringLiteral("edit_item"));
    EXPECT_EQ(e.details, QStringLiteral("عدّل ملاحظة السلعة — تلاجة"));
    // Compared as exact text, so the key order and the absence of spaces in the JSON are part of
    // the expectation.
    EXPECT_EQ(e.snapshot, QStringLiteral(R"({"item":{"deviceName":"تلاجة","deviceSerial":"S1",)"
                                         R"("supplierName":null,"notes":"قديمة"}})"));
    // A note of only spaces is trimmed to nothing and stored as null, and the log text says
    // cleared instead of edited.
    saveItemNote(db, QString(), c, QStringLiteral("   "));
    EXPECT_FALSE(contract(c).notes);
    EXPECT_EQ(audit().at(1).details, QStringLiteral("مسح ملاحظة السلعة — تلاجة"));
    // Clearing a note that is already empty still adds a log entry, the third. Only an unknown
    // contract is ignored without one.
    saveItemNote(db, QString(), c, std::nullopt);
    EXPECT_EQ(audit().size(), 3u);
    const auto before = allTables();
    saveItemNote(db, QString(), 999, QStringLiteral("x"));
    EXPECT_EQ(allTables(), before);
    EXPECT_EQ(audit().size(), 3u);
}

}  // namespace
