// Operation then undo, for every action the undo knows: every table but the log is back to the
// exact earlier rows, the entry counts as undone and the undo entry cannot be undone.
#include <sqlite3.h>
#include <QRegularExpression>
#include <functional>

#include "OpsFixture.h"
#include "engine/AuditLog.h"
#include "engine/ContractSnapshot.h"
#include "engine/DeleteContract.h"
#include "engine/MonthActions.h"
#include "engine/PostPayment.h"
#include "engine/RescheduleOps.h"
#include "engine/Settlement.h"
#include "engine/UndoAudit.h"
#include "engine/UndoPayment.h"

namespace {

// The two answers to a repeated undo: this one for the entry that was already reversed, the next
// one for the entry written by the reversal.
const QString kUndone = QStringLiteral("اتراجعت عن العملية دي خلاص.");
const QString kIsUndo = QStringLiteral("دي عملية تراجع أصلًا — مفيش تراجع عن التراجع.");

// A shop with one customer and one installment contract in the middle of its life: a down
// payment, one month paid, notes, a promise, a missed mark, a stored original amount of 0.
class UndoFixture : public OpsFixture {
  public:
    // The customer, the contract, and a second customer that stays 0 unless a test case creates
    // one in its prepare step.
    std::int64_t cust = 0;
    std::int64_t c = 0;
    std::int64_t other = 0;
    // Operations receive this time as an argument, so the dates they store do not depend on the
    // day the tests run.
    QDateTime now = QDateTime(QDate(2024, 6, 15), QTime(12, 0));

    void SetUp() override {
        OpsFixture::SetUp();
        cust = customer(QStringLiteral("حسن"));
        auto k = testContractCompanion(cust, 4, 1000);
        // The figures fit together: 6000 of price less 2000 down leaves 4000, which is four months
        // of 1000.
        k.downPayment = std::int64_t{2000};
        k.cashPrice = std::int64_t{6000};
        k.totalDeferred = std::int64_t{4000};
        k.lookupCode = QStringLiteral("QRST2345");
        k.notes = QStringLiteral("ملاحظة العقد");
        k.deviceSerial = QStringLiteral("SN-9");
        c = contractWithRows(0, {1000, 1000, 1000, 1000}, k);
        // Selecting by month number alone works because this is the only contract so far. With
        // month 1 paid, 3000 remain open.
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 1000, settled = 1, "
                                  "paid_at = ?, note = 'اتدفع', note_done = 1 WHERE number = 1"),
                   {unixSecondsOf(day(2024, 2, 11))});
        // The original amount of 0 must come back as 0. Readers may replace it by the amount due,
        // and an undo that wrote that value back would alter the row.
        db.execute(
            QStringLiteral("UPDATE installment_rows SET missed = 1, note = 'مسافر', "
                           "note_done = 0, original_amount = 0 WHERE number = 2"));
        db.execute(QStringLiteral("UPDATE installment_rows SET promised_at = ? WHERE number = 3"),
                   {unixSecondsOf(day(2024, 6, 20))});
        // Neither this down payment nor the month's payment below gets a log entry; they are
        // payments()[0] and payments()[1] in the tests that follow.
        db.execute(
            QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, method, "
                           "note) VALUES (?, 2000, ?, 0, 1, 'مقدم')"),
            {c, unixSecondsOf(day(2024, 1, 10))});
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, "
                                  "installment_number) VALUES (?, 1000, ?, 1, 1)"),
                   {c, unixSecondsOf(day(2024, 2, 11))});
    }

    // Take the id right after the operation: a successful undo adds an entry of its own, which
    // would then be the last one. The log must not be empty.
    std::int64_t lastEntryId() { return audit().back().id; }
    // Gives no value on success and the refusal text otherwise, with a fixed user name that the
    // round trip looks for in the log.
    std::optional<QString> undo(std::int64_t id) {
        return undoAuditEntry(db, id, QStringLiteral("منى"));
    }

    // The sale-screen operations of other parts of the program, written the way their entries
    // are documented: a terms edit with a down-payment top-up, a sale-date change, an item edit
    // and a customer deletion.
    void editTermsDirectly() {
        // Read before the first update, since the entry has to carry the earlier values of the
        // contract and its months.
        const QString snapshot = buildContractSnapshot(db, c, true);
        // The new terms add up: 9000 + 900 = 9900, less 2500 down is 7400, plus 600 interest is
        // 8000. That equals the 1000 already paid and four months of 1750.
        db.execute(
            QStringLiteral("UPDATE contracts SET device_name = 'غسالة', device_serial = NULL, "
                           "supplier_name = 'المورد', cost = 9000, margin_type = 1, "
                           "margin_value = 7.25, margin = 900, cash_price = 9900, "
                           "down_payment = 2500, financed = 7400, interest_mode = 2, "
                           "interest_value = 600, interest_amount = 600, total_deferred = "
                           "8000, rounding_unit = 1000, months = 5, installment_amount = "
                           "1750, sale_date = ?, due_day = 12, status = 0 WHERE id = ?"),
            {unixSecondsOf(day(2024, 1, 12)), c});
        // Month 1 is paid and keeps its amount.
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_due = 1750, original_amount "
                                  "= 1750 WHERE contract_id = ? AND number > 1"),
                   {c});
        // A fifth month that did not exist before, so the undo has to delete a row as well as
        // restore the others.
        insertTestInstallment(db, c, 5, day(2024, 6, 12), 1750);
        db.execute(QStringLiteral("UPDATE payments SET paid_at = ? WHERE kind = 0"),
                   {unixSecondsOf(day(2024, 1, 12))});
        // The down payment grew from 2000 to 2500. The difference is a second row of the same
        // kind, and the first keeps its amount, so an undo must remove this one and move back the
        // date of the other.
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, note) "
                                  "VALUES (?, 500, ?, 0, 'زيادة على المقدم — تعديل حساب العقد')"),
                   {c, unixSecondsOf(day(2024, 6, 15))});
        // Must be read before the log entry is written, because that insert changes the last row
        // id. The entry names the top-up so that the undo can find it.
        const std::int64_t topUp = db.lastInsertRowid();
        writeAuditEntry(db, QStringLiteral("edit_terms"), QStringLiteral("عدّل حساب العقد — غسالة"),
                        QString(), {.contractId = c, .paymentId = topUp, .snapshot = snapshot});
    }
    void changeSaleDateDirectly() {
        const QString snapshot = buildContractSnapshot(db, c);
        db.execute(QStringLiteral("UPDATE contracts SET sale_date = ?, due_day = 15 WHERE id = ?"),
                   {unixSecondsOf(day(2024, 2, 15)), c});
        // Adds whole days of 86400 seconds, which takes no account of clock changes. The undo
        // therefore has to put back the stored seconds, not recompute them from a calendar day.
        db.execute(QStringLiteral("UPDATE installment_rows SET due_date = due_date + 86400 * 33 "
                                  "WHERE contract_id = ? AND settled = 0"),
                   {c});
        // The details name the old date first and the new one second. One test removes the date
        // from the snapshot and relies on this text.
        writeAuditEntry(db, QStringLiteral("sale_date"),
                        QStringLiteral("تاريخ العقد اتغيّر من 2024-01-10 لـ 2024-02-15 مع تحريك "
                                       "مواعيد الأقساط"),
                        QString(), {.contractId = c, .snapshot = snapshot});
    }
    void editItemDirectly() {
        // Holds the item's fields before the change. It is a different form from the contract
        // snapshot, with its own refusal when it is missing.
        const QString snapshot = buildItemSnapshot(contract(c));
        db.execute(QStringLiteral("UPDATE contracts SET device_name = 'بوتاجاز', device_serial = "
                                  "NULL, supplier_name = 'س', notes = NULL WHERE id = ?"),
                   {c});
        // Uses the same marking as a real edit, so that the undo starts from a contract waiting to
        // be synced.
        markContractsUnsynced(db, {.contractId = c});
        writeAuditEntry(db, QStringLiteral("edit_item"),
                        QStringLiteral("عدّل بيانات السلعة — بوتاجاز"), QString(),
                        {.contractId = c, .snapshot = snapshot});
    }
    // A customer without contracts, so deleting it leaves no contract behind that refers to it.
    // Most columns get a value of their own, so one that the restore forgets shows up in the
    // comparison.
    std::int64_t lonelyCustomer() {
        const auto id = customer(QStringLiteral("سامي"));
        db.execute(QStringLiteral("UPDATE customers SET phone1 = '0100', national_id = '2990', "
                                  "photo_path = 'p/a.jpg', archived = 1, created_at = 1700000000 "
                                  "WHERE id = ?"),
                   {id});
        // Two photos with different times, so the restore has to handle a list and keep each time
        // with its path.
        db.execute(QStringLiteral("INSERT INTO extra_photos (customer_id, path, added_at) VALUES "
                                  "(?, 'p/1.jpg', 1700000100), (?, 'p/2.jpg', 1700000200)"),
                   {id, id});
        return id;
    }
    // The customer must exist, since the lookup is dereferenced at once. The snapshot is built
    // before anything is deleted.
    void deleteCustomerDirectly(std::int64_t id, bool withPhotos = true) {
        RowJson snapshot = RowJson::object();
        snapshot["customer"] = customerToJson(*customerById(db, id));
        // Without photos the key is left out altogether, and the restore has to accept that.
        if (withPhotos) {
            RowJson photos = RowJson::array();
            for (const auto& r : db.query(QStringLiteral("SELECT * FROM extra_photos WHERE "
                                                         "customer_id = ? ORDER BY added_at DESC"),
                                          {id}))
                photos.push_back(extraPhotoToJson(readExtraPhotoRow(r)));
            snapshot["photos"] = photos;
        }
        // The photos refer to the customer, so they are deleted first.
        db.execute(QStringLiteral("DELETE FROM extra_photos WHERE customer_id = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
        writeAuditEntry(db, QStringLiteral("delete_customer"), QStringLiteral("حذف عميل «سامي»"),
                        QString(), {.snapshot = snapshotText(snapshot)});
    }
};

// One operation and the undo expected for it. The test runs prepare, records the tables, runs the
// operation and then undoes it.
struct RoundTrip {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    std::function<void(UndoFixture&)> operation;
    // The action that the undo's own log entry must carry.
    const char* undoAction;
    // Runs before the earlier state is taken.
    std::function<void(UndoFixture&)> prepare = {};
    // Months that the undo inserts again get new row ids: the contract snapshot does not carry
    // them.
    bool renewsRowIds = false;
};

// The dump of the tables with the ids of the schedule rows left out.
std::map<QString, QStringList> withoutRowIds(std::map<QString, QStringList> tables) {
    // Relies on each dumped row beginning with its id. The map is passed by value, so the caller's
    // tables keep their ids.
    static const QRegularExpression id(QStringLiteral("^id=\\d+, "));
    for (QString& row : tables[QStringLiteral("installment_rows")]) row.remove(id);
    return tables;
}

class UndoRoundTripTest : public UndoFixture, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(UndoRoundTripTest, UndoRestoresEveryTableExactly) {
    // Comes before the recording, so that what it sets up counts as part of the state to return
    // to.
    if (GetParam().prepare) GetParam().prepare(*this);
    const auto before = tablesButAudit();
    GetParam().operation(*this);
    // Kept now because the undo below adds a newer entry.
    const std::int64_t entry = lastEntryId();
    // Without this check, an operation that refused and wrote nothing would pass as perfectly
    // undone.
    ASSERT_NE(tablesButAudit(), before) << "the operation changed nothing";
    EXPECT_EQ(undo(entry), std::nullopt);
    if (GetParam().renewsRowIds)
        EXPECT_EQ(withoutRowIds(tablesButAudit()), withoutRowIds(before));
    else
        EXPECT_EQ(tablesButAudit(), before);

    const auto log = audit();
    EXPECT_EQ(log.back().action, QString::fromUtf8(GetParam().undoAction));
    EXPECT_EQ(log.back().userName, QStringLiteral("منى"));
    // The undo's entry holds neither a payment nor a snapshot, just the link back to the entry it
    // reversed. isEntryUndone goes by that link.
    EXPECT_FALSE(log.back().paymentId);
    EXPECT_FALSE(log.back().snapshot);
    EXPECT_EQ(log.back().undoOf, entry);
    EXPECT_TRUE(isEntryUndone(db, entry));

    // Includes the log, so the two refusals below may not even leave an entry.
    const auto after = allTables();
    EXPECT_EQ(undo(entry), kUndone);
    EXPECT_EQ(undo(log.back().id), kIsUndo);
    EXPECT_EQ(allTables(), after);
}

// The amounts follow from the 3000 still open: settling for 2500 gives a discount of 500, and 3000
// pays everything. Rescheduling to five months adds rows that the undo must delete. Rescheduling
// to one removes months that it must insert again, hence the relaxed comparison of row ids there.
const RoundTrip roundTrips[] = {
    {"payment",
     [](UndoFixture& f) {
         // 1500 is more than a single month of 1000, so the undo must reverse changes to more than
         // one row, along with the note given to the row.
         postInstallmentPayment(f.db, 1500, QString(), f.c, PaymentMethod::wallet, f.now,
                                {.rowNote = QStringLiteral("هيكمل")});
     },
     "undo_payment"},
    {"paymentThatCompletes",
     [](UndoFixture& f) {
         // Exactly the open 3000, so the undo also has to reopen the contract.
         postInstallmentPayment(f.db, 3000, QString(), f.c, PaymentMethod::cash, f.now);
     },
     "undo_payment"},
    {"settleWithPayment",
     [](UndoFixture& f) { settleContractEarly(f.db, QString(), f.c, f.now, 2500); }, "undo_settle"},
    {"settleWithoutMoney",
     [](UndoFixture& f) { settleContractEarly(f.db, QString(), f.c, f.now, 0); }, "undo_settle"},
    {"repossess",
     [](UndoFixture& f) { repossessContract(f.db, QString(), f.c, QStringLiteral("رجع"), f.now); },
     "undo_repossess"},
    {"reschedule", [](UndoFixture& f) { rescheduleRemaining(f.db, QString(), f.c, 5, f.now); },
     "undo_reschedule"},
    {"rescheduleShorter",
     [](UndoFixture& f) { rescheduleRemaining(f.db, QString(), f.c, 1, f.now); },
     "undo_reschedule",
     {},
     true},
    {"dueDay", [](UndoFixture& f) { changeDueDay(f.db, QString(), f.c, 31); }, "undo_due_day"},
    // In Cairo the clocks jumped from midnight to one on 26 April 2024.
    {"dueDayOntoAClockChange", [](UndoFixture& f) { changeDueDay(f.db, QString(), f.c, 26); },
     "undo_due_day"},
    {"writeOff",
     [](UndoFixture& f) {
         // Month 2 also carries a missed mark, a note and an original amount of 0, which must
         // survive the write-off and its undo.
         writeOffInstallment(f.db, QString(), f.c, QStringLiteral("مش هيدفع"), 2, f.now);
     },
     "undo_write_off"},
    {"writeOffLastMonth",
     [](UndoFixture& f) { writeOffInstallment(f.db, QString(), f.c, std::nullopt, 4, f.now); },
     "undo_write_off",
     [](UndoFixture& f) {
         // Leaves month 4 as the only open one, so that writing it off leaves nothing to collect
         // and the contract's own state has to be restored too.
         f.db.execute(
             QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number IN (2, 3)"));
     }},
    {"itemNote",
     [](UndoFixture& f) { saveItemNote(f.db, QString(), f.c, QStringLiteral("جديدة")); },
     "undo_edit_item"},
    {"deleteContract", [](UndoFixture& f) { deleteContract(f.db, QString(), f.c, f.now); },
     "restore_contract"},
    {"editTerms", [](UndoFixture& f) { f.editTermsDirectly(); }, "undo_edit_terms"},
    {"saleDate", [](UndoFixture& f) { f.changeSaleDateDirectly(); }, "undo_sale_date"},
    {"editItem", [](UndoFixture& f) { f.editItemDirectly(); }, "undo_edit_item"},
    {"deleteCustomer", [](UndoFixture& f) { f.deleteCustomerDirectly(f.other); },
     "restore_customer", [](UndoFixture& f) { f.other = f.lonelyCustomer(); }},
};

// Each case runs as a test of its own, with its name at the end, as in
// EveryAction/UndoRoundTripTest.UndoRestoresEveryTableExactly/payment.
INSTANTIATE_TEST_SUITE_P(EveryAction, UndoRoundTripTest, ::testing::ValuesIn(roundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- undoing a payment ----

using UndoPaymentTest = UndoFixture;

TEST_F(UndoPaymentTest, ASnapshotNumberBeyondARealFailsAsTheSnapshotsOwnFormatError) {
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    const auto paid = payments().back().id;
    // 431e308 is above the largest double, about 1.8e308, so the text has valid JSON syntax but
    // its number cannot be held.
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE payment_id = ?"),
               {QStringLiteral("{\"contract\": {\"cost\": 431e308}, \"rows\": []}"), paid});
    const auto before = allTables();
    // Names the exact type, unlike the tests that accept whatever is thrown: a caller that catches
    // FormatError has to catch this case too.
    EXPECT_THROW(undoPayment(db, paid, QString()), FormatError);
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoPaymentTest, RefusalsInOrderWriteNothing) {
    // Depends on the order in which the fixture inserted its two payments.
    const auto down = payments()[0].id;
    const auto older = payments()[1].id;  // recorded without a log entry
    const auto before = allTables();
    EXPECT_EQ(undoPayment(db, 999, QString()), QStringLiteral("الدفعة مش موجودة"));
    EXPECT_EQ(undoPayment(db, down, QString()),
              QStringLiteral("المقدم جزء من العقد نفسه — مبيتراجعش عنه لوحده."));
    EXPECT_EQ(undoPayment(db, older, QString()),
              QStringLiteral("الدفعة دي اتسجلت قبل تحديث البرنامج — مفيش لقطة نرجع لها."));
    // An entry without a snapshot is no better than no entry, so the refusal below is the same as
    // above.
    writeAuditEntry(db, QStringLiteral("payment"), QString(), QString(),
                    {.contractId = c, .paymentId = older});
    EXPECT_EQ(undoPayment(db, older, QString()),
              QStringLiteral("الدفعة دي اتسجلت قبل تحديث البرنامج — مفيش لقطة نرجع لها."));
    // Removes the entry this test wrote itself, so the comparison with the first state covers the
    // whole database.
    db.execute(QStringLiteral("DELETE FROM audit_log"));
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoPaymentTest, NewerPaymentsMustBeUndoneFirst) {
    // Two payments and then a late fee build a stack that can be taken down from the top only.
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    const auto first = payments().back().id;
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    const auto second = payments().back().id;
    const auto before = allTables();
    EXPECT_EQ(undoPayment(db, first, QString()),
              QStringLiteral("فيه دفعة أحدث على العقد ده — اتراجع عنها الأول."));
    // The item names month 2 and the 150 collected for it. As the fee is newer than the second
    // payment, it blocks that payment with a text of its own.
    addLateFeePaid(db, 150, c, {{2, 3, 150}}, PaymentMethod::cash, now);
    const auto fee = payments().back().id;
    EXPECT_EQ(undoPayment(db, second, QString()),
              QStringLiteral("اتحصّلت غرامة تأخير بعد الدفعة دي — اتراجع عنها الأول."));
    EXPECT_EQ(undoPayment(db, fee, QString()), std::nullopt);
    // 150 piasters read as 1 pound: the text shows no fraction.
    EXPECT_EQ(audit().back().details, QStringLiteral("تراجع عن غرامة 1 ج"));
    // The payment was undone directly and not from a log entry, so there is nothing to link to.
    EXPECT_FALSE(audit().back().undoOf);
    // With the fee gone the second payment is the newest and can go, and after it the first.
    EXPECT_EQ(undoPayment(db, second, QString()), std::nullopt);
    EXPECT_EQ(audit().back().details, QStringLiteral("تراجع عن دفعة 5 ج"));
    EXPECT_EQ(undoPayment(db, first, QString()), std::nullopt);
    (void)before;
}

// Undone from the log, a payment takes the late fee collected with it, and its line says so.
TEST_F(UndoPaymentTest, TheUndoLineOfAPaymentNamesTheLateFeeItTakesWithIt) {
    collectPayment(db, 2000, QString(), c, {{3, 4, 150}}, std::nullopt, 150, PaymentMethod::cash,
                   now);
    const auto entry = audit().back().id;
    const std::size_t paid = payments().size();
    EXPECT_EQ(undoAuditEntry(db, entry, QString()), std::nullopt);
    // The collection stored two payment rows, 2000 for the months and 150 for the fee, under a
    // single log entry. Undoing the entry must remove both.
    EXPECT_EQ(payments().size(), paid - 2);
    EXPECT_EQ(audit().back().details, QStringLiteral("تراجع عن دفعة 20 ج وغرامة 1 ج"));
    // Without a late fee the line is the payment's alone.
    collectPayment(db, 500, QString(), c, {}, std::nullopt, 0, PaymentMethod::cash, now);
    EXPECT_EQ(undoAuditEntry(db, audit().back().id, QString()), std::nullopt);
    EXPECT_EQ(audit().back().details, QStringLiteral("تراجع عن دفعة 5 ج"));
}

TEST_F(UndoPaymentTest, LateFeeUndoLowersTheLatestMonthsFirst) {
    // Months 1 and 3 hold 100 each. The fees below are added without items, so they create
    // payments and leave these amounts alone.
    db.execute(
        QStringLiteral("UPDATE installment_rows SET late_fee_paid = 100 WHERE number IN (1, 3)"));
    addLateFeePaid(db, 150, c, {}, PaymentMethod::cash, now);
    addLateFeePaid(db, 10, c, {}, PaymentMethod::cash, now);
    const auto older = payments()[payments().size() - 2].id;
    const auto newer = payments().back().id;
    // Late fees are undone newest first, like payments, but with their own text.
    EXPECT_EQ(undoPayment(db, older, QString()),
              QStringLiteral("فيه غرامة أحدث منها — ارجع عن الأحدث الأول."));
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    EXPECT_EQ(undoPayment(db, newer, QString()), std::nullopt);
    // Undoing the 10 takes it from month 3, the latest that holds a fee: 100 - 10 = 90.
    EXPECT_EQ(row(c, 3).lateFeePaid, 90);
    EXPECT_EQ(row(c, 1).lateFeePaid, 100);
    EXPECT_FALSE(contract(c).syncedAt);
    EXPECT_EQ(undoPayment(db, older, QString()), std::nullopt);
    EXPECT_EQ(row(c, 3).lateFeePaid, 0);
    // Undoing the 150 empties month 3 of its 90 and takes the other 60 from month 1: 100 - 60 =
    // 40.
    EXPECT_EQ(row(c, 1).lateFeePaid, 40);
    // More than the months hold: all go to 0, the rest is dropped.
    addLateFeePaid(db, 5000, c, {}, PaymentMethod::cash, now);
    // Just 40 is left to take back. The amounts stop at 0 and do not become negative.
    EXPECT_EQ(undoPayment(db, payments().back().id, QString()), std::nullopt);
    EXPECT_EQ(row(c, 1).lateFeePaid, 0);
    // The late-fee undo entry is not a reversal the log can undo.
    EXPECT_EQ(undoAuditEntry(db, audit().back().id, QString()),
              QStringLiteral("العملية دي مبيتراجعش عنها من السجل."));
}

TEST_F(UndoPaymentTest, LateFeeUndoLeavesAnOlderMonthsFeeWhereItWas) {
    const auto seven = contractWithRows(cust, {1000, 1000, 1000, 1000, 1000, 1000, 1000});
    // Month 5 holds a fee from earlier that has nothing to do with the payment undone here.
    db.execute(QStringLiteral("UPDATE installment_rows SET late_fee_paid = 25 WHERE contract_id = "
                              "? AND number = 5"),
               {seven});
    // The item puts 3 on month 7. Lowering from the latest month on takes the 3 from there, so
    // month 5 keeps its 25.
    addLateFeePaid(db, 3, seven, {LateFeeItem{7, 4, 3}}, PaymentMethod::cash, now);
    ASSERT_EQ(row(seven, 7).lateFeePaid, 3);
    EXPECT_EQ(undoPayment(db, payments().back().id, QString()), std::nullopt);
    EXPECT_EQ(row(seven, 5).lateFeePaid, 25);
    EXPECT_EQ(row(seven, 7).lateFeePaid, 0);
}

TEST_F(UndoPaymentTest, LaterContractChangeBlocksUntilItIsUndone) {
    // The snapshot in this payment's entry is what the undo writes back, so a later change to the
    // months would be lost without a warning. That is why some later entries block it.
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    const auto pay = payments().back().id;
    saveItemNote(db, QString(), c, QStringLiteral("لا تمنع"));  // an item edit does not block
    setInstallmentNote(db, c, QStringLiteral("ولا دي"), 4);     // nor an unlogged note
    ASSERT_EQ(writeOffInstallment(db, QString(), c, std::nullopt, 4, now), std::nullopt);
    // Kept so that the write-off can be undone first; after that, neither it nor its undo stands
    // in the way.
    const auto writeOff = lastEntryId();
    EXPECT_EQ(undoPayment(db, pay, QString()),
              QStringLiteral("بعد الدفعة دي حصلت عملية «شطب قسط كخسارة» على العقد. التراجع "
                             "دلوقتي هيلغيها من غير ما تعرف — اتراجع عنها الأول من سجل "
                             "العمليات."));
    EXPECT_EQ(undo(writeOff), std::nullopt);
    EXPECT_EQ(undoPayment(db, pay, QString()), std::nullopt);
    EXPECT_FALSE(row(c, 4).note);  // the month is back to its snapshot values
}

TEST_F(UndoPaymentTest, SnapshotWithMoreOrFewerMonths) {
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    // The months no longer match the snapshot: number 4 is missing and number 7 is extra. The undo
    // must insert the one and delete the other, not just update the rows it finds.
    db.execute(QStringLiteral("DELETE FROM installment_rows WHERE number = 4"));
    insertTestInstallment(db, c, 7, day(2025, 1, 1), 10);
    EXPECT_EQ(undoPayment(db, payments().back().id, QString()), std::nullopt);
    std::vector<std::int64_t> numbers;
    for (const auto& r : rowsOf(c)) numbers.push_back(r.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(UndoPaymentTest, BrokenSnapshotFailsAndRollsBack) {
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    const auto pay = payments().back().id;
    // The texts fail at different depths: no JSON, no object, a missing contract, missing rows, an
    // unknown status, a month without its fields, and a number given as text. The later ones can
    // fail after the undo has begun to write.
    const char* broken[] = {
        "not json",
        R"([1, 2])",
        R"({"rows": []})",
        R"({"contract": {}})",
        R"({"contract": {"status": 9}, "rows": []})",
        R"({"contract": {}, "rows": [{"n": 1}]})",
        R"({"contract": {}, "rows": [{"n": "1", "due": 0, "amountDue": 1, "orig": 1, "paid": 0, "settled": 0}]})",
    };
    // The same payment serves each round, which works because a failed undo leaves it in place.
    for (const char* text : broken) {
        db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE payment_id = ?"),
                   {QString::fromUtf8(text), pay});
        // Taken after the broken text is stored, since that update is part of the state that must
        // not change.
        const auto before = allTables();
        EXPECT_ANY_THROW(undoPayment(db, pay, QString())) << text;
        EXPECT_EQ(allTables(), before) << text;
    }
}

TEST_F(UndoPaymentTest, FailureMidwayLeavesEverything) {
    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    const auto before = allTables();
    // Makes the undo fail at its log entry. Both ways in, by payment and by log entry, have to
    // roll back what they changed.
    failOn(QStringLiteral("audit_log"));
    EXPECT_ANY_THROW(undoPayment(db, payments().back().id, QString()));
    EXPECT_ANY_THROW(undo(audit().back().id));
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoPaymentTest, DownPaymentRecordRestore) {
    // The record carries its time in milliseconds, while the tables keep seconds.
    const RowJson record = {
        {"amount", 1234}, {"paidAt", unixMillisOf(day(2024, 3, 3))}, {"method", nullptr}};
    // A down payment exists, so its row is updated in place: it keeps its note, and the missing
    // method becomes cash.
    restoreDownPaymentRecord(db, c, record);
    EXPECT_EQ(payments()[0].amount, 1234);
    EXPECT_EQ(payments()[0].method, PaymentMethod::cash);
    EXPECT_EQ(payments()[0].note, QStringLiteral("مقدم"));
    // A null record means that there was no down payment, so the row is deleted and the payment of
    // month 1 remains. Repeating it changes nothing.
    restoreDownPaymentRecord(db, c, RowJson(nullptr));
    EXPECT_EQ(payments().size(), 1u);
    restoreDownPaymentRecord(db, c, RowJson(nullptr));
    EXPECT_EQ(payments().size(), 1u);
    // With no row left to update, a new one is inserted, and it has no note.
    restoreDownPaymentRecord(db, c, {{"amount", 7}, {"paidAt", 0}, {"method", 3}});
    EXPECT_EQ(payments().back().kind, PaymentKind::downPayment);
    EXPECT_EQ(payments().back().method, PaymentMethod::bank);
    EXPECT_FALSE(payments().back().note);
}

// ---- undoing logged operations ----

using UndoAuditTest = UndoFixture;

// Whether an entry was undone reads only the entries after it (an undo is written after what it
// undoes), by the log's key: the check read the whole log at every undo, a hundred thousand
// rows on a shop of ten years.
TEST_F(UndoAuditTest, WhetherAnEntryIsUndoneReadsOnlyTheEntriesAfterIt) {
    // Four entries of which just the second gets an undo, so a check that looked for any later
    // undo without comparing the link would fail for the first.
    std::vector<std::int64_t> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back(writeAuditEntry(db, QStringLiteral("due_day"),
                                          QStringLiteral("موعد السداد اتغيّر"), QString()));
    const std::int64_t undoOfSecond = writeAuditEntry(
        db, QStringLiteral("undo"), QStringLiteral("تراجع"), QString(), {.undoOf = entries[1]});
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(isEntryUndone(db, entries[i]), i == 1) << i;
    EXPECT_FALSE(isEntryUndone(db, undoOfSecond));

    // Collects the SQL text that the check really runs, so the test follows the implementation if
    // its statement changes.
    QStringList statements;
    // For this kind of event SQLite passes the prepared statement as the third argument.
    // sqlite3_sql returns its text with the placeholders still in it, which can be prepared again.
    sqlite3_trace_v2(
        db.connection().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* statement, void*) {
            static_cast<QStringList*>(out)->append(
                QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
            return 0;
        },
        &statements);
    isEntryUndone(db, entries[3]);
    // Turned off before anything else runs: the callback holds a pointer to the local list and
    // would also record the statements of the plan check.
    sqlite3_trace_v2(db.connection().handle(), 0, nullptr, nullptr);
    // Without a recorded statement the loop below would check nothing and still pass.
    ASSERT_FALSE(statements.isEmpty());
    for (const QString& sql : statements) {
        // Asks SQLite how it would run the statement without running it. The placeholders may stay
        // unbound for that.
        const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db.connection().handle(), text.constData(), -1, &plan, nullptr),
            SQLITE_OK);
        while (sqlite3_step(plan) == SQLITE_ROW) {
            // Column 3 holds the description of a plan step. SCAN means walking through a whole
            // table or index, SEARCH means going straight to the rows by a key.
            const QString line =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
            EXPECT_FALSE(line.startsWith(QLatin1String("SCAN"))) << qPrintable(line);
        }
        // An unfinalized statement would keep the connection from closing properly.
        sqlite3_finalize(plan);
    }
}

TEST_F(UndoAuditTest, EntryRefusals) {
    // Each refusal below is reached by an entry that passes the earlier checks and lacks one more
    // thing. The entries are written by hand, because the real operations would not leave them
    // incomplete.
    const auto before = allTables();
    EXPECT_EQ(undo(999), QStringLiteral("العملية مش موجودة في السجل."));
    writeAuditEntry(db, QStringLiteral("contract"), QStringLiteral("عقد جديد: تلاجة"), QString(),
                    {.contractId = c});
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("العملية دي مبيتراجعش عنها من السجل."));
    writeAuditEntry(db, QStringLiteral("payment"), QString(), QString(), {.contractId = c});
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("مفيش دفعة مرتبطة بالعملية دي."));
    // Its undoOf of 1 points at the first entry of this test, which has id 1 in a log that started
    // empty.
    writeAuditEntry(db, QStringLiteral("undo_reschedule"), QString(), QString(),
                    {.contractId = c, .undoOf = 1});
    EXPECT_EQ(undo(lastEntryId()), kIsUndo);
    // The same entry was refused as not undoable before, so whether it was already undone is
    // checked ahead of its action.
    EXPECT_EQ(undo(1), kUndone);  // the "contract" entry counts as undone now
    writeAuditEntry(db, QStringLiteral("reschedule"), QString(), QString(), {});
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("العملية دي مش مرتبطة بعقد."));
    writeAuditEntry(db, QStringLiteral("due_day"), QString(), QString(), {.contractId = 999});
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("العقد ده اتحذف — مفيش حاجة ترجع."));
    writeAuditEntry(db, QStringLiteral("due_day"), QString(), QString(), {.contractId = c});
    EXPECT_EQ(undo(lastEntryId()),
              QStringLiteral("العملية دي اتسجلت قبل تحديث البرنامج — مفيش لقطة نرجع لها."));
    writeAuditEntry(db, QStringLiteral("edit_item"), QString(), QString(), {.contractId = c});
    EXPECT_EQ(undo(lastEntryId()),
              QStringLiteral("التعديل ده اتسجل قبل تحديث البرنامج — مفيش لقطة نرجع لها."));
    // A snapshot whose item is null counts as no snapshot, with the same text.
    writeAuditEntry(db, QStringLiteral("edit_item"), QString(), QString(),
                    {.contractId = c, .snapshot = QStringLiteral(R"({"item":null})")});
    EXPECT_EQ(undo(lastEntryId()),
              QStringLiteral("التعديل ده اتسجل قبل تحديث البرنامج — مفيش لقطة نرجع لها."));
    writeAuditEntry(db, QStringLiteral("delete_contract"), QString(), QString(), {.contractId = c});
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("مفيش لقطة للعقد ده — مينفعش يرجع."));
    writeAuditEntry(db, QStringLiteral("delete_customer"), QString(), QString(), {});
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("مفيش لقطة للعميل ده — مينفعش يرجع."));
    // Clears the entries made by this test, since the comparison includes the log.
    db.execute(QStringLiteral("DELETE FROM audit_log"));
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoAuditTest, RescheduleFollowedByPaymentIsBlocked) {
    rescheduleRemaining(db, QString(), c, 3, now);
    const auto entry = lastEntryId();
    // The payment went to the months created by the rescheduling. Putting the old months back
    // would lose it, so it has to be undone first.
    postInstallmentPayment(db, 100, QString(), c, PaymentMethod::cash, now);
    const auto before = allTables();
    EXPECT_EQ(undo(entry), QStringLiteral("بعد العملية دي حصل «تسجيل دفعة» على العقد — اتراجع عنه "
                                          "الأول."));
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoAuditTest, UndoOfAnOlderEntryCountsAsALaterChange) {
    ASSERT_EQ(repossessContract(db, QString(), c, std::nullopt, now), std::nullopt);
    const auto repossess = lastEntryId();
    editItemDirectly();
    const auto item = lastEntryId();
    // Adds an entry newer than the item edit, although what it reverses is older than that edit.
    EXPECT_EQ(undo(repossess), std::nullopt);  // an item edit does not block a repossession undo
    // The repossession happened before the item edit but its undo came after, so the undo counts
    // as a later change. In the next test both come after the edit and cancel out.
    EXPECT_EQ(undo(item),
              QStringLiteral("بعد العملية دي حصل «تراجع عن سحب الجهاز» على العقد — اتراجع عنه "
                             "الأول."));
}

TEST_F(UndoAuditTest, UndoneNewerEntryAndItsUndoAreIgnored) {
    editItemDirectly();
    const auto item = lastEntryId();
    ASSERT_EQ(repossessContract(db, QString(), c, std::nullopt, now), std::nullopt);
    // The repossession and its undo are both newer than the item edit, and together they leave the
    // contract as the edit left it.
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    EXPECT_EQ(undo(item), std::nullopt);
    EXPECT_EQ(contract(c).deviceName, QStringLiteral("تلاجة"));
}

TEST_F(UndoAuditTest, TermsEditBlockedByItemEditButWriteOffIsNot) {
    // A terms edit also changes the device, its serial and the supplier. Undoing it would
    // overwrite a later item edit, so that edit blocks it.
    editTermsDirectly();
    const auto terms = lastEntryId();
    editItemDirectly();
    EXPECT_EQ(undo(terms),
              QStringLiteral("بعد العملية دي حصل «تعديل بيانات السلعة» على العقد — اتراجع عنه "
                             "الأول."));
    // A second contract keeps the entries above out of the way. A write-off does not touch the
    // item's fields, so an item edit after it does not block.
    const auto d = contractWithRows(cust, {1000, 1000});
    ASSERT_EQ(writeOffInstallment(db, QString(), d, std::nullopt, 1, now), std::nullopt);
    const auto writeOff = lastEntryId();
    const QString snapshot = buildItemSnapshot(contract(d));
    writeAuditEntry(db, QStringLiteral("edit_item"), QString(), QString(),
                    {.contractId = d, .snapshot = snapshot});
    EXPECT_EQ(undo(writeOff), std::nullopt);
}

TEST_F(UndoAuditTest, LateFeeCollectedAfterTheOperationBlocks) {
    ASSERT_EQ(repossessContract(db, QString(), c, std::nullopt, now), std::nullopt);
    const auto entry = lastEntryId();
    // Raises the fee directly without a log entry, so the later collection can be noticed only by
    // comparing the month with its snapshot.
    db.execute(QStringLiteral("UPDATE installment_rows SET late_fee_paid = 50 WHERE number = 2"));
    EXPECT_EQ(undo(entry),
              QStringLiteral("اتحصّلت غرامة تأخير بعد العملية دي — اتراجع عنها الأول."));
}

TEST_F(UndoAuditTest, SaleDateFallsBackToTheDetails) {
    changeSaleDateDirectly();
    const auto entry = lastEntryId();
    RowJson s = RowJson::parse(audit().back().snapshot->toStdString());
    // Removes the date from the snapshot, which leaves the details as the source. They say from
    // 2024-01-10 to 2024-02-15, and the first date is the one to return to.
    s["contract"]["saleDate"] = nullptr;
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE id = ?"),
               {snapshotText(s), entry});
    EXPECT_EQ(undo(entry), std::nullopt);
    EXPECT_EQ(contract(c).saleDate, day(2024, 1, 10));

    changeSaleDateDirectly();
    const auto second = lastEntryId();
    // This time the key is missing instead of null and the details hold no date, so there is
    // nothing to restore from and the undo refuses.
    s["contract"].erase("saleDate");
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ?, details = 'تاريخ العقد اتغيّر' "
                              "WHERE id = ?"),
               {snapshotText(s), second});
    const auto before = allTables();
    EXPECT_EQ(undo(second),
              QStringLiteral("اللقطة القديمة مفيهاش تاريخ العقد — مينفعش يتراجع عنها."));
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoAuditTest, DueDayFallsBackToTheDetails) {
    changeDueDay(db, QString(), c, 25);
    const auto entry = lastEntryId();
    // changeDueDay writes the old day into the details, so the undo can still find the 10 after
    // the snapshot loses it.
    RowJson s = RowJson::parse(audit().back().snapshot->toStdString());
    s["contract"].erase("dueDay");
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE id = ?"),
               {snapshotText(s), entry});
    EXPECT_EQ(undo(entry), std::nullopt);
    EXPECT_EQ(contract(c).dueDay, 10);

    changeDueDay(db, QString(), c, 25);
    // Reuses the shortened snapshot and drops the day from the details too, which leaves no
    // source.
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ?, details = 'اتغير' WHERE id = ?"),
               {snapshotText(s), lastEntryId()});
    EXPECT_EQ(undo(lastEntryId()),
              QStringLiteral("اللقطة القديمة مفيهاش موعد السداد — مينفعش يتراجع عنها."));
}

TEST_F(UndoAuditTest, OldRescheduleAndRepossessionSnapshotsUseTheirFallbacks) {
    rescheduleRemaining(db, QString(), c, 2, now);
    RowJson s = RowJson::parse(audit().back().snapshot->toStdString());
    s["contract"]["installmentAmount"] = nullptr;
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE id = ?"),
               {snapshotText(s), lastEntryId()});
    // Sets a value that neither the operation nor the snapshot contains, so the 1000 below can
    // come only from the fallback.
    db.execute(QStringLiteral("UPDATE contracts SET installment_amount = 1"));
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    EXPECT_EQ(contract(c).installmentAmount, 1000);  // the first open month's amount due

    ASSERT_EQ(repossessContract(db, QString(), c, QStringLiteral("ن"), now), std::nullopt);
    s = RowJson::parse(audit().back().snapshot->toStdString());
    s["contract"].erase("notes");
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE id = ?"),
               {snapshotText(s), lastEntryId()});
    // The notes on the right are still the old value, so the result has four lines: the note, a
    // repossession line with another date, the note again and the real repossession line. The
    // fallback must drop both repossession lines and keep the two notes.
    db.execute(
        QStringLiteral("UPDATE contracts SET notes = 'ملاحظة العقد' || char(10) || "
                       "'اتسحب الجهاز يوم 1/1/1' || char(10) || notes"));
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    EXPECT_EQ(contract(c).notes, QStringLiteral("ملاحظة العقد\nملاحظة العقد"));
}

TEST_F(UndoAuditTest, StripRepossessionNote) {
    EXPECT_EQ(stripRepossessionNote(std::nullopt), std::nullopt);
    // When the repossession line was the whole text, the result is no notes at all, not an empty
    // text. An empty input gives the same.
    EXPECT_EQ(stripRepossessionNote(QStringLiteral("اتسحب الجهاز يوم 2025/5/7 — ن")), std::nullopt);
    // The line is cut out together with its line break, so no blank line stays between the
    // neighbours.
    EXPECT_EQ(stripRepossessionNote(QStringLiteral("أ\nاتسحب الجهاز يوم 2025/5/7\nب")),
              QStringLiteral("أ\nب"));
    EXPECT_EQ(stripRepossessionNote(QString()), std::nullopt);
}

TEST_F(UndoAuditTest, RestoredContractComesBackWithItsCodeAndUnsynced) {
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    ASSERT_EQ(deleteContract(db, QString(), c, now), std::nullopt);
    // Deleting the contract records its code as one to remove elsewhere. The restore must take
    // that record back, or the code of a living contract would stay listed for deletion.
    ASSERT_EQ(rowCount(db, QStringLiteral("lookup_deletions")), 1);
    const auto entry = lastEntryId();
    EXPECT_EQ(undo(entry), std::nullopt);
    EXPECT_EQ(contract(c).lookupCode, QStringLiteral("QRST2345"));
    // The restored contract has to be synced again, although it was marked as synced when it was
    // deleted.
    EXPECT_FALSE(contract(c).syncedAt);
    EXPECT_EQ(rowCount(db, QStringLiteral("lookup_deletions")), 0);
    EXPECT_EQ(rowsOf(c).size(), 4u);
    EXPECT_EQ(payments().size(), 2u);
    const auto e = audit().back();
    EXPECT_EQ(e.contractId, c);
    EXPECT_EQ(e.details, QStringLiteral("استرجاع عقد «تلاجة» — حسن: رجع بأقساطه ودفعاته زي ما كان "
                                        "قبل الحذف"));
}

TEST_F(UndoAuditTest, RestoreRefusalsForContracts) {
    ASSERT_EQ(deleteContract(db, QString(), c, now), std::nullopt);
    const auto entry = lastEntryId();
    // the code went to another contract meanwhile
    auto k = testContractCompanion(cust);
    k.lookupCode = QStringLiteral("QRST2345");
    // Another contract now holds the code. Restoring this one would give two contracts the same
    // code, so the undo refuses.
    const auto taker = insertTestContract(db, k);
    auto before = allTables();
    EXPECT_EQ(undo(entry),
              QStringLiteral("كود استعلام العقد ده اتاخد لعقد تاني — مينفعش يرجع بنفس الكود."));
    EXPECT_EQ(allTables(), before);
    // Removes that obstacle, and also lets the customer be deleted below without a contract that
    // refers to it.
    db.execute(QStringLiteral("DELETE FROM contracts WHERE id = ?"), {taker});
    // the customer was deleted meanwhile: restore the customer first
    deleteCustomerDirectly(cust, false);
    const auto customerEntry = lastEntryId();
    before = allTables();
    EXPECT_EQ(undo(entry),
              QStringLiteral("العميل بتاع العقد ده مش موجود — مينفعش العقد يرجع من غيره."));
    EXPECT_EQ(allTables(), before);
    // Restoring the customer clears the second obstacle. The refused attempts wrote nothing, so
    // the contract's entry is still open for undo.
    EXPECT_EQ(undo(customerEntry), std::nullopt);
    EXPECT_EQ(audit().back().details,
              QStringLiteral("استرجاع عميل «حسن» — رجع ببياناته زي ما كان"));
    EXPECT_FALSE(audit().back().contractId);
    EXPECT_EQ(undo(entry), std::nullopt);
    // a contract row with the snapshot's id already exists
    writeAuditEntry(db, QStringLiteral("delete_contract"), QString(), QString(),
                    {.contractId = c, .snapshot = audit()[entry - 1].snapshot});
    // Ids start at 1 without gaps here, so audit()[entry - 1] is the original deletion. Its
    // snapshot now describes a contract that is already back.
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("العقد موجود أصلًا — مفيش حاجة ترجع."));
}

TEST_F(UndoAuditTest, RestoreCustomerRefusalAndIsoDates) {
    const auto id = lonelyCustomer();
    RowJson s = RowJson::object();
    s["customer"] = customerToJson(*customerById(db, id));
    writeAuditEntry(db, QStringLiteral("delete_customer"), QString(), QString(),
                    {.snapshot = snapshotText(s)});
    // The snapshot was taken but the customer was not deleted, so restoring would meet the
    // existing row.
    EXPECT_EQ(undo(lastEntryId()), QStringLiteral("العميل موجود أصلًا — مفيش حاجة ترجع."));
    db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
    // A date may also be an ISO text. This one is the same instant as the stored 1700000000
    // seconds.
    s["customer"]["createdAt"] = "2023-11-14T22:13:20Z";
    // Null photos are accepted like a missing key and restore none.
    s["photos"] = nullptr;
    db.execute(QStringLiteral("UPDATE audit_log SET snapshot = ? WHERE id = ?"),
               {snapshotText(s), lastEntryId()});
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    EXPECT_EQ(customerById(db, id)->createdAt, dateTimeFromUnixSeconds(1700000000));
    EXPECT_EQ(rowCount(db, QStringLiteral("extra_photos")), 0);
}

TEST_F(UndoAuditTest, SettlementUndoTakesItsRoute) {
    ASSERT_EQ(settleContractEarly(db, QString(), c, now, 1000), std::nullopt);
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    // A settlement with money has a payment in its entry, as a plain payment does, but it is
    // undone as a settlement: the action is undo_settle and the contract becomes active again.
    EXPECT_EQ(audit().back().action, QStringLiteral("undo_settle"));
    EXPECT_EQ(audit().back().details,
              QStringLiteral("تراجع عن سداد معجّل — العقد رجع شغال بالباقي القديم"));
    EXPECT_EQ(contract(c).status, ContractStatusKind::active);
    EXPECT_FALSE(contract(c).closedAt);
    // The payment of the settlement is gone; the fixture's own two remain.
    EXPECT_EQ(payments().size(), 2u);
}

TEST_F(UndoAuditTest, RemoveLookupDeletions) {
    db.execute(
        QStringLiteral("INSERT INTO lookup_deletions (lookup_code) VALUES ('A'), ('B'), "
                       "('C')"));
    // An empty list must delete nothing, rather than being taken as no restriction.
    removeLookupDeletions(db, {});
    EXPECT_EQ(rowCount(db, QStringLiteral("lookup_deletions")), 3);
    // The unknown code is passed over without an error, and B stays because it was not named.
    removeLookupDeletions(db, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("Z")});
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT group_concat(lookup_code) FROM lookup_deletions")),
              SqlValue(QStringLiteral("B")));
}

TEST_F(UndoAuditTest, FailureMidwayOfARestoreLeavesEverything) {
    ASSERT_EQ(deleteContract(db, QString(), c, now), std::nullopt);
    const auto before = allTables();
    // The restore inserts the contract, its months and its payments. Failing on the payments must
    // take the other rows back as well.
    failOn(QStringLiteral("payments"));
    EXPECT_ANY_THROW(undo(lastEntryId()));
    EXPECT_EQ(allTables(), before);
}

TEST_F(UndoAuditTest, FailureMidwayOfAContractChangeLeavesEverything) {
    rescheduleRemaining(db, QString(), c, 6, now);
    const auto before = allTables();
    // Just deletions fail here, so the insert on the next line still works. The mark is needed to
    // give the undo a row to delete.
    failOn(QStringLiteral("sync_marks"), QStringLiteral("DELETE"));
    db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"), {c});
    // The state to compare with, since it includes the mark added after the rescheduling.
    const auto withMark = allTables();
    EXPECT_ANY_THROW(undo(lastEntryId()));
    EXPECT_EQ(allTables(), withMark);
    (void)before;
}

TEST_F(UndoAuditTest, SyncEffectsOfTheReversals) {
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    db.execute(QStringLiteral("INSERT INTO sync_marks (contract_id, value) VALUES (?, 1)"), {c});
    editItemDirectly();
    // The edit itself cleared the sync time, so it is set again; otherwise the check after the
    // undo would prove nothing.
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    EXPECT_FALSE(contract(c).syncedAt);
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);  // an item undo keeps the mark

    postInstallmentPayment(db, 500, QString(), c, PaymentMethod::cash, now);
    db.execute(QStringLiteral("UPDATE contracts SET synced_at = 5"));
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 1);  // posting touches no sync
    EXPECT_EQ(undo(lastEntryId()), std::nullopt);
    EXPECT_FALSE(contract(c).syncedAt);
    // Undoing a payment clears the sync time and removes the mark too, unlike the item undo above.
    EXPECT_EQ(rowCount(db, QStringLiteral("sync_marks")), 0);
}

}  // namespace
