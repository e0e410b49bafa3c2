// Posting payments: the allocation written back, the payment row, the log entry and its snapshot.
#include "engine/PostPayment.h"

#include <sqlite3.h>

#include "OpsFixture.h"
#include "engine/ContractSnapshot.h"
#include "engine/PaymentQueries.h"

namespace {

// Each test starts with one customer and one contract of three months at 1000 each. Amounts are in
// piasters, so 1500 shows as 15 pounds in the log.
class PostPaymentTest : public OpsFixture {
  protected:
    std::int64_t cust = 0;
    std::int64_t c = 0;
    // Late enough that months 1 and 2 have fallen due. How a surplus is spread depends on this
    // date, so tests that need fewer due months set it earlier before calling post().
    QDateTime paidAt = QDateTime(QDate(2024, 6, 15), QTime(11, 30));
    // The base fixture is set up first, since the customer and contract are created through its
    // helpers, and the customer must exist before its contract.
    void SetUp() override {
        OpsFixture::SetUp();
        cust = customer();
        c = contractWithRows(cust, {1000, 1000, 1000});
    }
    // Reads c and paidAt at the time of the call, so a test can reassign either one and the next
    // post() follows it. The user name and the wallet method are fixed, and the checks on the log
    // entry and the payment rely on them.
    PaymentAllocation post(std::int64_t amount, const PostPaymentOptions& o = {}) {
        return postInstallmentPayment(db, amount, QStringLiteral("منى"), c, PaymentMethod::wallet,
                                      paidAt, o);
    }
};

// With no month due, all 1500 stays on month 1 instead of spilling into month 2. The extra 500
// comes off the last month, so the contract total holds: 1500 paid, 1000 for month 2 and 500 left
// on month 3.
TEST_F(PostPaymentTest, OverpaymentGoesToTheFirstMonthAndLowersTheLast) {
    paidAt = QDateTime(QDate(2024, 2, 1), QTime(11, 30));  // before any month is due
    // Has to be taken before posting, because the log entry must hold the old schedule and the
    // rows are about to change.
    const QString before = buildContractSnapshot(db, c);
    const auto a = post(1500);
    EXPECT_EQ(a.targetNumber, 1);
    EXPECT_EQ(a.leftover, 0);
    const auto p = payments().at(0);
    EXPECT_EQ(p.amount, 1500);
    EXPECT_EQ(p.installmentNumber, 1);
    EXPECT_EQ(p.kind, PaymentKind::installment);
    EXPECT_EQ(p.method, PaymentMethod::wallet);
    EXPECT_FALSE(p.note);
    EXPECT_EQ(p.paidAt, paidAt);
    EXPECT_EQ(row(c, 1).amountPaid, 1500);
    EXPECT_TRUE(row(c, 1).amountPaid >= row(c, 1).amountDue);
    // Compares what is still owed, so it holds whether the 500 was taken off the amount due or
    // added to the amount paid.
    EXPECT_EQ(row(c, 3).amountDue - row(c, 3).amountPaid, 500);

    const auto e = audit().at(0);
    EXPECT_EQ(e.action, QStringLiteral("payment"));
    EXPECT_EQ(e.details, QStringLiteral("استلم ") + QStringLiteral("15") + QStringLiteral(" ج") +
                             QStringLiteral(" — قسط ") + QStringLiteral("1"));
    EXPECT_EQ(e.userName, QStringLiteral("منى"));
    EXPECT_EQ(e.contractId, c);
    EXPECT_EQ(e.paymentId, p.id);
    EXPECT_EQ(e.snapshot, before);  // the schedule as it was before the payment
}

// Paid after two months fell due, twice the month closes both and leaves the last one alone;
// the months hold exactly what was paid.
TEST_F(PostPaymentTest, PayingTwoLateMonthsClosesBoth) {
    paidAt = QDateTime(QDate(2024, 3, 20), QTime(11, 30));
    // One posting can close several months, yet it writes one payment row for the whole 2000. The
    // reported target is the first month it reached.
    const auto a = post(2000);
    EXPECT_EQ(a.targetNumber, 1);
    EXPECT_EQ(a.leftover, 0);
    for (std::int64_t n : {1, 2}) {
        EXPECT_EQ(row(c, n).amountDue, 1000) << n;
        EXPECT_EQ(row(c, n).amountPaid, 1000) << n;
        EXPECT_TRUE(row(c, n).settled) << n;
        EXPECT_EQ(row(c, n).paidAt, paidAt) << n;
    }
    EXPECT_EQ(row(c, 3).amountDue, 1000);
    EXPECT_EQ(row(c, 3).amountPaid, 0);
    EXPECT_EQ(payments().at(0).amount, 2000);
}

// The three months can absorb 3000 of the 3500. The other 500 is handed back to the caller as
// leftover and is not part of the stored payment, so payments never add up to more than the
// schedule here. Closing the last month completes the contract but leaves its closing date empty.
TEST_F(PostPaymentTest, SurplusBeyondTheScheduleIsPostedWithoutIt) {
    const auto a = post(3500);
    EXPECT_EQ(a.leftover, 500);
    EXPECT_EQ(payments().at(0).amount, 3000);
    for (const auto& r : rowsOf(c)) EXPECT_EQ(r.amountPaid, r.amountDue);
    EXPECT_EQ(contract(c).status, ContractStatusKind::completed);
    EXPECT_FALSE(contract(c).closedAt);
}

// 250 piasters is 2.50 pounds, and the text says 2: the fraction is cut off, not rounded up to 3.
TEST_F(PostPaymentTest, FractionOfAPoundIsDroppedInTheDetails) {
    post(250);
    EXPECT_EQ(audit().at(0).details, QStringLiteral("استلم 2 ج — قسط 1"));
}

TEST_F(PostPaymentTest, NothingAppliedWritesNoPaymentButStillCompletes) {
    // Closes the months directly in SQL, which leaves the contract active with nothing open. That
    // is the state in which a posting has only the status left to put right.
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = amount_due, settled = 1"));
    const auto a = post(700);
    EXPECT_EQ(a.leftover, 700);
    // Without an applied amount there is no target month, so callers must check targetNumber
    // before using it.
    EXPECT_FALSE(a.targetNumber);
    EXPECT_TRUE(payments().empty());
    EXPECT_TRUE(audit().empty());
    EXPECT_EQ(contract(c).status, ContractStatusKind::completed);
}

// A defaulted or cancelled contract keeps its status when a posting closes its last month.
TEST_F(PostPaymentTest, OnlyAnActiveContractBecomesCompleted) {
    for (auto status : {ContractStatusKind::defaulted, ContractStatusKind::cancelled}) {
        const auto other = contractWithRows(cust, {1000});
        // The status is stored as the index of the enum value, so it is bound as an integer.
        db.execute(QStringLiteral("UPDATE contracts SET status = ? WHERE id = ?"),
                   {std::int64_t{enumIndex(status)}, other});
        // The first posting closes the only month. The second finds nothing open, which is the
        // path that still completes an active contract, so both ways to the status change are
        // covered.
        postInstallmentPayment(db, 1000, QString(), other, PaymentMethod::cash, paidAt);
        EXPECT_EQ(contract(other).status, status);
        EXPECT_EQ(row(other, 1).amountPaid, 1000);
        // with nothing applied too
        postInstallmentPayment(db, 1000, QString(), other, PaymentMethod::cash, paidAt);
        EXPECT_EQ(contract(other).status, status);
    }
}

// Compares a dump of the tables before and after, so a stray write to the log or the contract
// would show up as well as one to payments.
TEST_F(PostPaymentTest, ZeroAmountOrNoScheduleWritesNothingButNotes) {
    const auto before = allTables();
    post(0);
    post(-50);
    EXPECT_EQ(allTables(), before);
    // A contract without month rows must not count as one whose months are all closed, or the
    // posting would mark it completed.
    const auto cash = contractWithRows(cust, {});
    // A second baseline is needed because creating this contract has itself changed the tables.
    const auto before2 = allTables();
    postInstallmentPayment(db, 1000, QString(), cash, PaymentMethod::cash, paidAt);
    EXPECT_EQ(allTables(), before2);
    EXPECT_EQ(contract(cash).status, ContractStatusKind::active);
}

TEST_F(PostPaymentTest, RowNotes) {
    // The old note starts out pending on month 3, so the later steps can show it left alone, then
    // marked done, then kept.
    db.execute(
        QStringLiteral("UPDATE installment_rows SET note = 'قديمة', note_done = 0 WHERE "
                       "number = 3"));
    // none: notes as they were
    post(100);
    EXPECT_EQ(row(c, 3).note, QStringLiteral("قديمة"));
    EXPECT_FALSE(row(c, 3).noteDone);
    // a note goes on the target month, pending, and marks the others done
    const auto target = *post(100, {.rowNote = QStringLiteral("  هيدفع الخميس ")}).targetNumber;
    // Month 3 has to be one of the other months, otherwise the new note would replace the old one
    // that is checked below.
    EXPECT_NE(target, 3);
    EXPECT_EQ(row(c, target).note, QStringLiteral("هيدفع الخميس"));
    EXPECT_FALSE(row(c, target).noteDone);
    EXPECT_TRUE(row(c, 3).noteDone);
    EXPECT_EQ(row(c, 3).note, QStringLiteral("قديمة"));
    // spaces only clear the pending notes
    post(100, {.rowNote = QStringLiteral("   ")});
    EXPECT_FALSE(row(c, target).note);
    EXPECT_EQ(row(c, 3).note, QStringLiteral("قديمة"));  // a done note stays
}

// The months a posting writes back are the ones whose stored values it changes: a payment that
// closes one month updates that month's row and no other.
TEST_F(PostPaymentTest, WritesBackOnlyTheMonthsThatChange) {
    // The expected months are listed in the order they are written, and the comparison is on order
    // as well as content.
    struct Case {
        const char* what;
        std::int64_t amount;
        PostPaymentOptions options;
        std::vector<std::int64_t> written;  // month numbers, in writing order
    };
    // 400 leaves month 1 short by 600, and moving that changes month 3 too, hence {1, 3}. With
    // 1500, month 2 is already due at the default date, so the extra 500 goes there and month 3 is
    // untouched, unlike the same amount paid before any month is due.
    const std::vector<Case> cases = {
        {"the first month whole", 1000, {}, {1}},
        {"aimed at the second month", 1000, {.installmentNumber = 2}, {2}},
        {"part of the last month", 300, {.installmentNumber = 3}, {3}},
        {"a shortfall moves onto the last month", 400, {}, {1, 3}},
        {"a surplus goes to the next month already due", 1500, {}, {1, 2}},
    };
    for (const Case& k : cases) {
        // A fresh contract per case keeps one case's payment from changing the next one's
        // schedule. It is assigned to the member c because post() pays that contract.
        c = contractWithRows(cust, {1000, 1000, 1000});
        // The hook reports only row ids, so this map turns them back into month numbers.
        std::map<std::int64_t, std::int64_t> numberById;
        for (const auto& r : rowsOf(c)) numberById[r.id] = r.number;
        struct Seen {
            std::vector<sqlite3_int64> updatedRowIds;
            int otherRowWrites = 0;
        } seen;
        // SQLite calls the hook for a row update even when the new values equal the old ones.
        // Comparing the table before and after would miss such needless writes. The callback is a
        // plain C function pointer and cannot capture, so the results travel through the user
        // pointer.
        sqlite3_update_hook(
            db.connection().handle(),
            [](void* p, int op, const char*, const char* table, sqlite3_int64 rowId) {
                auto* s = static_cast<Seen*>(p);
                // A posting also writes to other tables on the same connection, and those writes
                // are not counted.
                if (std::string_view(table) != "installment_rows") return;
                // Inserts and deletes are counted apart, so replacing a month row instead of
                // updating it would fail the test.
                if (op == SQLITE_UPDATE)
                    s->updatedRowIds.push_back(rowId);
                else
                    ++s->otherRowWrites;
            },
            &seen);
        post(k.amount, k.options);
        // The hook holds a pointer to seen, which ends with this loop pass, so it is removed
        // before that.
        sqlite3_update_hook(db.connection().handle(), nullptr, nullptr);
        std::vector<std::int64_t> written;
        // at() throws for an unknown id, so an update to another contract's month also fails the
        // test.
        for (auto id : seen.updatedRowIds) written.push_back(numberById.at(id));
        EXPECT_EQ(written, k.written) << k.what;
        EXPECT_EQ(seen.otherRowWrites, 0) << k.what;
    }
}

// The payment row, the month and the log text must all name month 2, the chosen one, although
// month 1 is open and earlier. The payment's note is stored on the payment, separate from the row
// note that goes on a month.
TEST_F(PostPaymentTest, TargetedPaymentAndPaymentNote) {
    post(400, {.installmentNumber = 2, .note = QStringLiteral("ملاحظة الدفعة")});
    EXPECT_EQ(payments().at(0).installmentNumber, 2);
    EXPECT_EQ(payments().at(0).note, QStringLiteral("ملاحظة الدفعة"));
    EXPECT_EQ(row(c, 2).amountPaid, 400);
    EXPECT_EQ(audit().at(0).details, QStringLiteral("استلم 4 ج — قسط 2"));
}

// A stored 0 counts as not yet filled in. The 100 falls 900 short on month 1, which shifts what is
// owed between months, so finding 1000 on all three shows that the amount due was copied before
// the allocation changed it.
TEST_F(PostPaymentTest, StoredZeroOriginalAmountTakesTheAmountDue) {
    db.execute(QStringLiteral("UPDATE installment_rows SET original_amount = 0"));
    post(100);
    for (const auto& r : rowsOf(c)) EXPECT_EQ(r.originalAmount, 1000);
}

TEST_F(PostPaymentTest, CollectWithLateFeeAndWaived) {
    // The fees per month, 1200 and 800, add up to the 2000 collected below, and each is recorded
    // on its own month.
    const std::vector<LateFeeItem> items = {{1, 10, 1200}, {2, 5, 800}, {3, 0, 0}};
    collectPayment(db, 1000, QString(), c, items, std::nullopt, 2000, PaymentMethod::cash, paidAt);
    ASSERT_EQ(payments().size(), 2u);
    EXPECT_EQ(payments()[1].kind, PaymentKind::lateFee);
    EXPECT_EQ(payments()[1].amount, 2000);
    EXPECT_FALSE(payments()[1].note);
    EXPECT_FALSE(payments()[1].installmentNumber);
    EXPECT_EQ(row(c, 1).lateFeePaid, 1200);
    EXPECT_EQ(row(c, 2).lateFeePaid, 800);
    EXPECT_EQ(row(c, 3).lateFeePaid, 0);
    EXPECT_EQ(audit().size(), 1u);  // no entry for the late fee

    // The same fee items with a fee total of 0 add just the installment payment, so the count goes
    // from 2 to 3.
    collectPayment(db, 500, QString(), c, items, std::nullopt, 0, PaymentMethod::cash, paidAt);
    EXPECT_EQ(payments().size(), 3u);
}

TEST_F(PostPaymentTest, FailingLateFeeRollsTheWholeCollectionBack) {
    const auto before = allTables();
    // The trigger stops only the late fee row, which comes after the installment payment.
    // RAISE(ABORT) undoes just the failing statement, so the installment part disappears only if
    // one transaction spans the whole collection.
    db.execute(
        QStringLiteral("CREATE TEMP TRIGGER no_fee BEFORE INSERT ON payments WHEN NEW.kind "
                       "= 2 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EXPECT_ANY_THROW(collectPayment(db, 1000, QString(), c, {{1, 1, 100}}, QStringLiteral("ن"), 100,
                                    PaymentMethod::cash, paidAt));
    EXPECT_EQ(allTables(), before);
}

// The log entry belongs to the same unit of work as the payment and the months, so when it cannot
// be written, none of them stay.
TEST_F(PostPaymentTest, FailingLogEntryLeavesNoPayment) {
    const auto before = allTables();
    failOn(QStringLiteral("audit_log"));
    EXPECT_ANY_THROW(post(1000));
    EXPECT_EQ(allTables(), before);
}

TEST_F(PostPaymentTest, PastInstallmentsEachGetTheirOwnPayment) {
    // Month 3 is partly paid, so its payment must be the 700 still open and not the full 1000.
    db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 300 WHERE number = 3"));
    Schedule shown;
    for (const auto& r : rowsOf(c)) shown.push_back(scheduleRowFromInstallmentRow(r));
    // The months are passed out of order and include a month 5 that the schedule does not have.
    // That one is skipped, and the others are posted in ascending order, each with its own date
    // and log entry.
    recordPastInstallments(db, shown,
                           {{3, day(2024, 4, 10)}, {1, day(2024, 2, 12)}, {5, day(2024, 1, 1)}},
                           PaymentMethod::bank, QStringLiteral("منى"), c);
    const auto ps = payments();
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].installmentNumber, 1);  // ascending
    EXPECT_EQ(ps[0].amount, 1000);
    EXPECT_EQ(ps[0].paidAt, day(2024, 2, 12));
    EXPECT_EQ(ps[1].installmentNumber, 3);
    EXPECT_EQ(ps[1].amount, 700);
    for (const auto& p : ps) {
        EXPECT_EQ(p.note, QStringLiteral("قسط قديم اتسجّل مع إدخال العقد"));
        EXPECT_EQ(p.method, PaymentMethod::bank);
    }
    EXPECT_EQ(audit().size(), 2u);
    EXPECT_EQ(row(c, 2).amountPaid, 0);
}

TEST_F(PostPaymentTest, PaymentQueries) {
    EXPECT_FALSE(findDownPaymentRecord(db, c));
    // The amounts 1 to 4 serve as labels for the rows. Two rows of kind 0 share the same time, and
    // the down payment lookup returns the first one inserted.
    db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind) VALUES "
                              "(?, 1, 100, 1), (?, 2, 300, 0), (?, 3, 300, 0), (?, 4, 200, 2)"),
               {c, c, c, c});
    EXPECT_EQ(findDownPaymentRecord(db, c)->amount, 2);
    std::vector<std::int64_t> amounts;
    for (const auto& p : paymentsOfContractNewest(db, c)) amounts.push_back(p.amount);
    ASSERT_EQ(amounts.size(), 4u);
    // Newest first gives times 300, 300, 200, 100. Only the last two positions are checked, so the
    // order of the two equal times is left open.
    EXPECT_EQ(amounts[2], 4);
    EXPECT_EQ(amounts[3], 1);
}

}  // namespace
