// Month actions: missed marks, notes, promises, write-offs and the correction of a payment.
#include "engine/MonthActions.h"

#include "OpsFixture.h"
#include "engine/PostPayment.h"
#include "engine/Settlement.h"

namespace {

// Gives each test one contract with five open rows of 1000 that starts out synced: synced_at is
// set and a sync_marks row exists. A test can then tell whether an action touched the sync by
// looking at these two, and a test that expects no change checks that synced() is still true.
class MonthActionsTest : public OpsFixture {
  protected:
    std::int64_t c = 0;
    void SetUp() override {
        // The base goes first because it creates the tables that the inserts below need.
        OpsFixture::SetUp();
        // The rows fall due from 2024-02-10 to 2024-06-10, so all five are past due at the fake
        // clock's 2024-06-15.
        c = contractWithRows(customer(), {1000, 1000, 1000, 1000, 1000});
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
        db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"),
                   {c});
    }
    bool synced() { return contract(c).syncedAt.has_value(); }
    void resync() {
        db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
        db.execute(QStringLiteral("INSERT OR IGNORE INTO sync_marks (contract_id, value) VALUES "
                                  "(?, 1)"),
                   {c});
    }
};

TEST_F(MonthActionsTest, MissedWithoutNoteWritesDoneNoteOnlyWhereNoneWas) {
    db.execute(QStringLiteral("UPDATE installment_rows SET note = 'موجودة' WHERE number = 2"));
    EXPECT_TRUE(markInstallmentMissed(db, c, std::nullopt, 1));
    // A note of blanks counts as no note. Row 2 already has a text, so the default one must not
    // replace it.
    EXPECT_TRUE(markInstallmentMissed(db, c, QStringLiteral("  "), 2));
    EXPECT_TRUE(row(c, 1).missed);
    EXPECT_EQ(row(c, 1).note, QStringLiteral("مدفعش"));
    // The default text is stored as done, so it doesn't become a pending note.
    EXPECT_TRUE(row(c, 1).noteDone);
    EXPECT_EQ(row(c, 2).note, QStringLiteral("موجودة"));
    EXPECT_FALSE(synced());
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 0);
}

// On a settled row the call returns false and leaves the missed flag alone, yet the note is still
// trimmed and stored as pending, and the contract stops being synced. The return value therefore
// speaks of the mark only, not of whether anything was written.
TEST_F(MonthActionsTest, MissedOnSettledMonthStillWritesNoteAndSync) {
    db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number = 1"));
    EXPECT_FALSE(markInstallmentMissed(db, c, QStringLiteral(" مسافر "), 1));
    EXPECT_FALSE(row(c, 1).missed);
    EXPECT_EQ(row(c, 1).note, QStringLiteral("مسافر"));
    EXPECT_FALSE(row(c, 1).noteDone);
    EXPECT_FALSE(synced());
}

TEST_F(MonthActionsTest, ClearMissedTouchesSyncOnlyWhenARowChanged) {
    EXPECT_FALSE(clearInstallmentMissed(db, c, 99));
    EXPECT_TRUE(synced());
    // Row 1 was not marked missed, but the call still reports true and ends the sync: it is enough
    // that the row exists, unlike number 99 above.
    EXPECT_TRUE(clearInstallmentMissed(db, c, 1));
    EXPECT_FALSE(synced());
    EXPECT_FALSE(row(c, 1).missed);
}

TEST_F(MonthActionsTest, NotesKeepOnePending) {
    // Two pending notes are planted by SQL, a state that setInstallmentNote itself would not leave
    // behind, to show that one call ends both.
    db.execute(
        QStringLiteral("UPDATE installment_rows SET note = 'ن', note_done = 0 WHERE number "
                       "IN (1, 2)"));
    EXPECT_TRUE(setInstallmentNote(db, c, QStringLiteral(" جديدة "), 3));
    EXPECT_TRUE(row(c, 1).noteDone);
    EXPECT_TRUE(row(c, 2).noteDone);
    EXPECT_EQ(row(c, 3).note, QStringLiteral("جديدة"));
    EXPECT_FALSE(row(c, 3).noteDone);
    // Both notes are reopened so that the next call can be seen to leave them alone: removing the
    // note of row 3 must not end the notes of other rows.
    db.execute(QStringLiteral("UPDATE installment_rows SET note_done = 0 WHERE number IN (1, 2)"));
    EXPECT_TRUE(setInstallmentNote(db, c, QString(), 3));
    EXPECT_FALSE(row(c, 3).note);
    EXPECT_FALSE(row(c, 1).noteDone);
    EXPECT_FALSE(row(c, 2).noteDone);
    EXPECT_FALSE(setInstallmentNote(db, c, QStringLiteral("x"), 42));
    EXPECT_TRUE(synced());  // notes do not touch the sync
}

TEST_F(MonthActionsTest, PromisesKeepOnePerContract) {
    const QDateTime at(QDate(2024, 7, 1), QTime(15, 45));
    EXPECT_TRUE(setInstallmentPromise(db, c, 2, at));
    // Moving the promise to row 5 takes it off row 2. The time 15:45 is dropped: 1 July plus three
    // days is stored as the start of 4 July.
    EXPECT_TRUE(setInstallmentPromise(db, c, 5, at.addDays(3)));
    EXPECT_FALSE(row(c, 2).promisedAt);
    EXPECT_EQ(row(c, 5).promisedAt, day(2024, 7, 4));  // the calendar day
    // A second promise is planted behind the action's back. Clearing row 5 must leave it, so only
    // setting a promise clears the other rows, while clearing one touches its own row.
    db.execute(QStringLiteral("UPDATE installment_rows SET promised_at = 77 WHERE number = 1"));
    EXPECT_TRUE(setInstallmentPromise(db, c, 5, std::nullopt));
    EXPECT_FALSE(row(c, 5).promisedAt);
    EXPECT_TRUE(row(c, 1).promisedAt);
    EXPECT_TRUE(synced());
}

// The write-off is stamped with the moment it is given, not the clock's.
TEST_F(MonthActionsTest, WriteOffIsStampedWithTheGivenMoment) {
    // The 40 days keep this moment apart from the fake clock, so a stamp taken from the clock
    // would fail the test.
    const QDateTime later = clock->now().addDays(40).addSecs(37);
    EXPECT_EQ(writeOffInstallment(db, QString(), c, std::nullopt, 5, later), std::nullopt);
    EXPECT_EQ(row(c, 5).writtenOffAt, later);
}

TEST_F(MonthActionsTest, WriteOffWorkedExample) {
    db.execute(
        QStringLiteral("UPDATE installment_rows SET amount_paid = 300, missed = 1, note = "
                       "'قديمة', note_done = 0 WHERE number = 5"));
    EXPECT_EQ(writeOffInstallment(db, QStringLiteral("منى"), c, std::nullopt, 5, clock->now()),
              std::nullopt);
    const auto r = row(c, 5);
    // Of 1000 due, 300 was paid, so 700 is written off and the amount due drops to the 300 already
    // paid. Due and paid then agree and the row is settled, with the loss kept in its own column.
    EXPECT_EQ(r.amountDue, 300);
    EXPECT_EQ(r.amountPaid, 300);
    EXPECT_TRUE(r.settled);
    EXPECT_FALSE(r.missed);
    EXPECT_EQ(r.writtenOff, 700);
    EXPECT_EQ(r.writtenOffAt, clock->now());
    // No note was passed, so the old one stays.
    EXPECT_EQ(r.note, QStringLiteral("قديمة"));
    EXPECT_FALSE(synced());
    const auto e = audit().at(0);
    EXPECT_EQ(e.action, QStringLiteral("write_off"));
    // The log gives the sum in pounds: 700 piasters become 7.
    EXPECT_EQ(e.details, QStringLiteral("شطب قسط ") + QStringLiteral("5") +
                             QStringLiteral(" كخسارة ") + QStringLiteral("7") +
                             QStringLiteral(" ج"));
    EXPECT_TRUE(e.snapshot);
    // Rows 1 to 4 are still open, so the contract doesn't complete.
    EXPECT_EQ(contract(c).status, ContractStatusKind::active);
}

TEST_F(MonthActionsTest, WriteOffOfTheLastOpenMonthCompletesAnActiveContractOnly) {
    db.execute(
        QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, settled = 1 "
                       "WHERE number < 5"));
    // Rows 1 to 4 are settled above, so this call closes the last open row and completes the
    // contract in the same step.
    EXPECT_EQ(writeOffInstallment(db, QString(), c, QStringLiteral(" ملاحظة "), 5, clock->now()),
              std::nullopt);
    EXPECT_EQ(contract(c).status, ContractStatusKind::completed);
    EXPECT_EQ(row(c, 5).note, QStringLiteral("ملاحظة"));

    const auto d = contractWithRows(customer(), {1000});
    // Status 2 reads back as defaulted. Writing off the only row of such a contract leaves the
    // status as it is.
    db.execute(QStringLiteral("UPDATE contracts SET status = 2 WHERE id = ?"), {d});
    EXPECT_EQ(writeOffInstallment(db, QString(), d, std::nullopt, 1, clock->now()), std::nullopt);
    EXPECT_EQ(contract(d).status, ContractStatusKind::defaulted);
}

TEST_F(MonthActionsTest, WriteOffRefusalsWriteNothing) {
    db.execute(QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number = 1"));
    // Row 2 is paid in full but not flagged as settled. It is refused with the same text as the
    // settled row 1, so the refusal looks at the amounts as well as the flag.
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 1000 WHERE number = 2"));
    const auto before = allTables();
    // Each pair of contract id and row number goes with the text at the same index below.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{999, 1}, {c, 9}, {c, 1}, {c, 2}};
    const char* texts[] = {"العقد مش موجود", "القسط مش موجود", "القسط ده مقفول خلاص",
                           "القسط ده مقفول خلاص"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(writeOffInstallment(db, QString(), cases[i].first, QStringLiteral("ن"),
                                      cases[i].second, clock->now()),
                  QString::fromUtf8(texts[i]));
    // The comparison includes audit_log, so a refusal must not leave a log entry either.
    EXPECT_EQ(allTables(), before);
}

// ---- correcting the last payment ----

class EditLastPaymentTest : public MonthActionsTest {
  protected:
    // By this date rows 1 to 4 are due and row 5 is not.
    QDateTime paidAt = QDateTime(QDate(2024, 6, 1), QTime(10, 0));
    // Posts a cash payment and returns its id. Without a month, the choice of row is left to
    // postInstallmentPayment. payments() sorts by id, so the last element is the one just posted.
    std::int64_t pay(std::int64_t amount, std::optional<std::int64_t> month = std::nullopt) {
        postInstallmentPayment(db, amount, QString(), c, PaymentMethod::cash, paidAt,
                               {.installmentNumber = month, .note = QStringLiteral("أصلية")});
        return payments().back().id;
    }
};

TEST_F(EditLastPaymentTest, CorrectionUndoesAndPostsKeepingNotesAndPromises) {
    const auto id = pay(1000);
    // The note and promise are written after the payment, so simply going back to the state before
    // the payment would lose them.
    db.execute(QStringLiteral("UPDATE installment_rows SET note = 'ميعاد', note_done = 0, "
                              "promised_at = ? WHERE number = 3"),
               {unixSecondsOf(day(2024, 7, 1))});
    const QDateTime newAt(QDate(2024, 3, 2), QTime(9, 0));  // month 2 is not due yet
    EXPECT_EQ(editLastPayment(db, 1500, QStringLiteral("منى"), std::nullopt,
                              PaymentMethod::instapay, newAt, id),
              std::nullopt);
    const auto ps = payments();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].amount, 1500);
    EXPECT_EQ(ps[0].method, PaymentMethod::instapay);
    EXPECT_EQ(ps[0].paidAt, newAt);
    // Row 1 fell due on 10 February and row 2 does on 10 March, so on 2 March all 1500 goes on row
    // 1, above its 1000. The new payment date decides this, not the clock, by which every row is
    // due.
    EXPECT_EQ(ps[0].installmentNumber, 1);
    // A missing note in the call keeps the note of the payment being corrected.
    EXPECT_EQ(ps[0].note, QStringLiteral("أصلية"));
    EXPECT_EQ(row(c, 1).amountPaid, 1500);
    EXPECT_EQ(row(c, 3).note, QStringLiteral("ميعاد"));
    EXPECT_EQ(row(c, 3).promisedAt, day(2024, 7, 1));
    const auto log = audit();
    // The first payment, its undo and the new payment are logged separately; undoOf ties the
    // second entry to the first.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].action, QStringLiteral("undo_payment"));
    EXPECT_EQ(log[1].undoOf, log[0].id);
    EXPECT_EQ(log[2].action, QStringLiteral("payment"));
    EXPECT_EQ(log[2].paymentId, ps[0].id);
}

TEST_F(EditLastPaymentTest, NewNoteGoesOnThePaymentsMonth) {
    // Row 1 is still open, but the payment was put on row 2, and the corrected 600 must stay
    // there.
    const auto id = pay(500, 2);
    EXPECT_EQ(editLastPayment(db, 600, QString(), QStringLiteral("اتعدلت"), PaymentMethod::cash,
                              paidAt, id),
              std::nullopt);
    EXPECT_EQ(row(c, 2).note, QStringLiteral("اتعدلت"));
    EXPECT_EQ(row(c, 2).amountPaid, 600);
}

TEST_F(EditLastPaymentTest, RefusalsWriteNothing) {
    const auto id = pay(1000);
    db.execute(
        QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, settled = 1 "
                       "WHERE number BETWEEN 2 AND 5"));
    // Row 1 is filled by the payment and rows 3 to 5 are closed. Row 2 now owes 1300 with 1000
    // paid, so 300 is the only open sum on the contract.
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_due = 1300 WHERE number = 2"));
    db.execute(
        QStringLiteral("UPDATE installment_rows SET amount_paid = 1000, settled = 0 WHERE "
                       "number = 2"));
    // Kinds 0 and 2 are the two that are refused as not being installments. They are inserted
    // after the payment, so they come second and third by id.
    db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) VALUES "
                              "(?, 5, 1, 0), (?, 6, 1, 2)"),
               {c, c});
    const auto down = payments()[1].id;
    const auto fee = payments()[2].id;
    const auto before = allTables();
    struct Case {
        std::int64_t amount;
        std::int64_t id;
        const char* text;
    } cases[] = {
        {0, id, "المبلغ لازم يكون أكبر من صفر."},
        {100, 999, "الدفعة مش موجودة"},
        {100, down, "ده مش قسط — المقدم والغرامة مبيتعدّلوش من هنا."},
        {100, fee, "ده مش قسط — المقدم والغرامة مبيتعدّلوش من هنا."},
        // 1000 paid + 300 open: at most 13 pounds
        {1301, id, "المبلغ أكبر من اللي على العقد — الأقصى 13 ج."},
        // the late fee recorded after it blocks the undo
        {1300, id, "اتحصّلت غرامة تأخير بعد الدفعة دي — اتراجع عنها الأول."},
    };
    for (const auto& k : cases)
        EXPECT_EQ(editLastPayment(db, k.amount, QString(), QStringLiteral("ن"), PaymentMethod::cash,
                                  paidAt, k.id),
                  QString::fromUtf8(k.text))
            << k.amount;
    EXPECT_EQ(allTables(), before);
    // The rows inserted by SQL are not logged, so the one entry is that of the first payment.
    EXPECT_EQ(audit().size(), 1u);
}

// The payment of an early settlement is undone from the log, never corrected.
TEST_F(EditLastPaymentTest, SettlementPaymentIsRefused) {
    // A settlement records its 4000 as a payment too, so the id below belongs to an existing
    // payment and the refusal comes from what kind of payment it is.
    ASSERT_EQ(settleContractEarly(db, QString(), c, paidAt, 4000), std::nullopt);
    const auto id = payments().back().id;
    const auto before = allTables();
    EXPECT_EQ(editLastPayment(db, 3000, QString(), std::nullopt, PaymentMethod::cash, paidAt, id),
              settlementPaymentEditRefusal());
    EXPECT_EQ(allTables(), before);
    EXPECT_EQ(audit().size(), 1u);
}

TEST_F(EditLastPaymentTest, FailingRepostLeavesEverything) {
    const auto id = pay(1000);
    const auto before = allTables();
    // The trigger has to come after pay(), whose own insert it would also stop.
    failOn(QStringLiteral("payments"));  // the undo has deleted the payment; the new one fails
    EXPECT_ANY_THROW(
        editLastPayment(db, 900, QString(), std::nullopt, PaymentMethod::cash, paidAt, id));
    // The deleted payment and the row amounts must be back, which requires the undo and the new
    // posting to succeed or fail together.
    EXPECT_EQ(allTables(), before);
    EXPECT_EQ(audit().size(), 1u);
}

TEST_F(MonthActionsTest, FailingWriteOffLeavesEverything) {
    const auto before = allTables();
    // The failure hits the log insert, so changes to the row and its note must be taken back along
    // with it.
    failOn(QStringLiteral("audit_log"));
    EXPECT_ANY_THROW(writeOffInstallment(db, QString(), c, QStringLiteral("ن"), 1, clock->now()));
    EXPECT_EQ(allTables(), before);
}

}  // namespace
