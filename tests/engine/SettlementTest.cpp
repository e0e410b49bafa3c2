// Early settlement and repossession.
#include "engine/Settlement.h"

#include "OpsFixture.h"
#include "engine/ContractSnapshot.h"

namespace {

// Gives each test an open contract of 3000 + 3000 + 6000 = 12000 piasters, shown as 120 pounds in
// the texts. It starts as already synced and with one sync mark, so a test can see which of the
// two an operation touches.
class SettlementTest : public OpsFixture {
  protected:
    std::int64_t c = 0;
    QDateTime at = QDateTime(QDate(2025, 5, 7), QTime(13, 20));
    void SetUp() override {
        OpsFixture::SetUp();
        c = contractWithRows(customer(), {3000, 3000, 6000});
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
        db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"),
                   {c});
    }
};

TEST_F(SettlementTest, DiscountedSettlementClosesMonthsAtWhatTheyReceive) {
    // Taken before the settlement, because the log entry must hold the state that an undo would
    // return to.
    const QString before = buildContractSnapshot(db, c);
    EXPECT_EQ(settleContractEarly(db, QStringLiteral("منى"), c, at, 10000), std::nullopt);
    const auto rows = rowsOf(c);
    // The 10000 fills the months from the oldest on: 3000, 3000, then the 4000 left for a month of
    // 6000. Each due amount is lowered to what the month received, so nothing stays open.
    const std::int64_t expected[] = {3000, 3000, 4000};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].amountDue, expected[k]);
        EXPECT_EQ(rows[k].amountPaid, expected[k]);
        EXPECT_TRUE(rows[k].settled);
        EXPECT_EQ(rows[k].paidAt, at);
    }
    const auto ps = payments();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].amount, 10000);
    EXPECT_EQ(ps[0].note,
              QStringLiteral("سداد معجّل — خصم ") + QStringLiteral("20") + QStringLiteral(" ج"));
    // One payment row covers the whole sum and names the first month it went to.
    EXPECT_EQ(ps[0].installmentNumber, 1);
    EXPECT_EQ(ps[0].kind, PaymentKind::installment);
    EXPECT_EQ(ps[0].method, PaymentMethod::cash);
    const Contract k = contract(c);
    EXPECT_EQ(k.status, ContractStatusKind::completed);
    EXPECT_EQ(k.closedAt, at);
    EXPECT_EQ(k.closureKind, ContractClosureKind::earlySettlement);
    // 12000 - 10000 = 2000 is kept as the write-off of the contract, which is the 20 pounds of
    // discount in the note and in the log.
    EXPECT_EQ(k.writeOff, 2000);
    EXPECT_FALSE(k.syncedAt);
    // Settling clears the sync time but leaves the mark in place.
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);
    const auto e = audit().at(0);
    EXPECT_EQ(e.action, QStringLiteral("settle"));
    EXPECT_EQ(e.details, QStringLiteral("سداد معجّل: دفع 100 ج وخصم 20 ج"));
    EXPECT_EQ(e.paymentId, ps[0].id);
    EXPECT_EQ(e.snapshot, before);
}

TEST_F(SettlementTest, FullSettlementAndSettlementWithoutMoney) {
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 1000 WHERE number = 1"));
    // With 1000 already paid, 11000 is exactly what remains, so there is no write-off and the note
    // carries no discount part.
    EXPECT_EQ(settleContractEarly(db, QString(), c, at, 11000), std::nullopt);
    EXPECT_EQ(payments().at(0).note, QStringLiteral("سداد معجّل"));
    EXPECT_EQ(contract(c).writeOff, 0);

    const auto d = contractWithRows(customer(), {1000, 1000});
    EXPECT_EQ(settleContractEarly(db, QString(), d, at, 0), std::nullopt);
    // Settling for 0 adds no payment row; the one counted here belongs to the first contract. The
    // months close at a due amount of 0 without a payment date, and the log entry names no
    // payment.
    EXPECT_EQ(payments().size(), 1u);
    EXPECT_EQ(contract(d).writeOff, 2000);
    EXPECT_EQ(row(d, 1).amountDue, 0);
    EXPECT_FALSE(row(d, 1).paidAt);
    EXPECT_FALSE(audit().back().paymentId);
    EXPECT_EQ(audit().back().details, QStringLiteral("سداد معجّل: دفع 0 ج وخصم 20 ج"));
}

TEST_F(SettlementTest, RefusalsWriteNothing) {
    const auto done = contractWithRows(customer(), {1000});
    db.execute(QStringLiteral("UPDATE contracts SET status = 1 WHERE id = ?"), {done});
    const auto defaulted = contractWithRows(customer(), {1000});
    db.execute(QStringLiteral("UPDATE contracts SET status = 2 WHERE id = ?"), {defaulted});
    // This contract is still active but has no open month, which gives a different refusal from a
    // closed one.
    const auto empty = contractWithRows(customer(), {1000});
    db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE contract_id = ?"),
               {empty});
    const auto before = allTables();
    // The bounds are inclusive: -1 and 12001 lie just outside 0 to 12000, and the amount of 0 in
    // the first four rows shows that the state of the contract is what refuses them.
    struct Case {
        std::int64_t id;
        std::int64_t amount;
        const char* text;
    } cases[] = {
        {999, 0, "العقد مش موجود"},
        {done, 0, "العقد ده مش شغال أصلًا"},
        {defaulted, 0, "العقد ده مش شغال أصلًا"},
        {empty, 0, "مفيش باقي على العقد ده"},
        {c, -1, "المبلغ لازم يكون من صفر لحد الباقي (120 ج)"},
        {c, 12001, "المبلغ لازم يكون من صفر لحد الباقي (120 ج)"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(settleContractEarly(db, QString(), k.id, at, k.amount),
                  QString::fromUtf8(k.text));
    EXPECT_EQ(repossessContract(db, QString(), 999, std::nullopt, at),
              QStringLiteral("العقد مش موجود"));
    EXPECT_EQ(repossessContract(db, QString(), done, std::nullopt, at),
              QStringLiteral("العقد ده مش شغال أصلًا"));
    EXPECT_EQ(repossessContract(db, QString(), defaulted, std::nullopt, at),
              QStringLiteral("العقد ده مش شغال أصلًا"));
    EXPECT_EQ(allTables(), before);
    EXPECT_TRUE(audit().empty());
}

TEST_F(SettlementTest, RepossessionWithNoteAfterOldNotes) {
    db.execute(QStringLiteral("UPDATE contracts SET notes = 'قديمة'"));
    // Gives month 2 a partial payment with its own date, which the repossession has to keep.
    db.execute(
        QStringLiteral("UPDATE installment_rows SET amount_paid = 500, paid_at = 9 WHERE "
                       "number = 2"));
    const QString before = buildContractSnapshot(db, c);
    EXPECT_EQ(repossessContract(db, QStringLiteral("منى"), c, QStringLiteral("رجع سليم"), at),
              std::nullopt);
    const Contract k = contract(c);
    // The repossession line goes below the earlier notes, with the day and month unpadded and the
    // given note after a dash.
    EXPECT_EQ(k.notes, QStringLiteral("قديمة\nاتسحب الجهاز يوم 2025/5/7 — رجع سليم"));
    EXPECT_EQ(k.status, ContractStatusKind::defaulted);
    EXPECT_EQ(k.closureKind, ContractClosureKind::repossession);
    EXPECT_EQ(k.closedAt, at);
    // 12000 - 500 already received.
    EXPECT_EQ(k.writeOff, 11500);
    EXPECT_FALSE(k.syncedAt);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);
    const auto r2 = row(c, 2);
    EXPECT_EQ(r2.amountDue, 500);
    EXPECT_TRUE(r2.settled);
    // The loss is recorded on the contract, so the month itself shows no write-off; it just closes
    // at the 500 it received.
    EXPECT_EQ(r2.writtenOff, 0);
    EXPECT_EQ(r2.paidAt, dateTimeFromUnixSeconds(9));
    EXPECT_FALSE(row(c, 1).paidAt);
    const auto e = audit().at(0);
    EXPECT_EQ(e.details, QStringLiteral("سحب الجهاز وشطب 115 ج — رجع سليم"));
    EXPECT_EQ(e.snapshot, before);
    EXPECT_TRUE(payments().empty());
}

TEST_F(SettlementTest, RepossessionWithoutNotes) {
    EXPECT_EQ(repossessContract(db, QString(), c, std::nullopt, at), std::nullopt);
    EXPECT_EQ(contract(c).notes, QStringLiteral("اتسحب الجهاز يوم 2025/5/7"));
    EXPECT_EQ(audit().at(0).details, QStringLiteral("سحب الجهاز وشطب 120 ج"));
    const auto d = contractWithRows(customer(), {1000});
    // Empty notes must behave like missing ones: the repossession line stands alone without a
    // leading line break, and an empty note argument adds no dash.
    db.execute(QStringLiteral("UPDATE contracts SET notes = '' WHERE id = ?"), {d});
    EXPECT_EQ(repossessContract(db, QString(), d, QString(), at), std::nullopt);
    EXPECT_EQ(contract(d).notes, QStringLiteral("اتسحب الجهاز يوم 2025/5/7"));
}

TEST_F(SettlementTest, FailureMidwayLeavesEverything) {
    const auto before = allTables();
    // The amount of 5000 is valid, so the failure comes from the log. The changes to contract,
    // months and payments must be rolled back with it.
    failOn(QStringLiteral("audit_log"));
    EXPECT_ANY_THROW(settleContractEarly(db, QString(), c, at, 5000));
    EXPECT_ANY_THROW(repossessContract(db, QString(), c, std::nullopt, at));
    EXPECT_EQ(allTables(), before);
}

}  // namespace
