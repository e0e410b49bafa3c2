// Operation then undo, for every action the undo knows: every table but the log is back to the
// exact earlier rows, the entry counts as undone and the undo entry cannot be undone.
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

const QString kUndone = QStringLiteral("اتراجعت عن العملية دي خلاص.");
const QString kIsUndo = QStringLiteral("دي عملية تراجع أصلًا — مفيش تراجع عن التراجع.");

// A shop with one customer and one installment contract in the middle of its life: a down
// payment, one month paid, notes, a promise, a missed mark, a stored original amount of 0.
class UndoFixture : public OpsFixture {
  public:
    std::int64_t cust = 0;
    std::int64_t c = 0;
    std::int64_t other = 0;
    QDateTime now = QDateTime(QDate(2024, 6, 15), QTime(12, 0));

    void SetUp() override {
        OpsFixture::SetUp();
        cust = customer(QStringLiteral("حسن"));
        auto k = testContractCompanion(cust, 4, 1000);
        k.downPayment = std::int64_t{2000};
        k.cashPrice = std::int64_t{6000};
        k.totalDeferred = std::int64_t{4000};
        k.lookupCode = QStringLiteral("QRST2345");
        k.notes = QStringLiteral("ملاحظة العقد");
        k.deviceSerial = QStringLiteral("SN-9");
        c = contractWithRows(0, {1000, 1000, 1000, 1000}, k);
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_paid = 1000, settled = 1, "
                                  "paid_at = ?, note = 'اتدفع', note_done = 1 WHERE number = 1"),
                   {unixSecondsOf(day(2024, 2, 11))});
        db.execute(
            QStringLiteral("UPDATE installment_rows SET missed = 1, note = 'مسافر', "
                           "note_done = 0, original_amount = 0 WHERE number = 2"));
        db.execute(QStringLiteral("UPDATE installment_rows SET promised_at = ? WHERE number = 3"),
                   {unixSecondsOf(day(2024, 6, 20))});
        db.execute(
            QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, method, "
                           "note) VALUES (?, 2000, ?, 0, 1, 'مقدم')"),
            {c, unixSecondsOf(day(2024, 1, 10))});
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, "
                                  "installment_number) VALUES (?, 1000, ?, 1, 1)"),
                   {c, unixSecondsOf(day(2024, 2, 11))});
    }

    std::int64_t lastEntryId() { return audit().back().id; }
    std::optional<QString> undo(std::int64_t id) {
        return undoAuditEntry(db, id, QStringLiteral("منى"));
    }

    // The sale-screen operations of other parts of the program, written the way their entries
    // are documented: a terms edit with a down-payment top-up, a sale-date change, an item edit
    // and a customer deletion.
    void editTermsDirectly() {
        const QString snapshot = buildContractSnapshot(db, c, true);
        db.execute(
            QStringLiteral("UPDATE contracts SET device_name = 'غسالة', device_serial = NULL, "
                           "supplier_name = 'المورد', cost = 9000, margin_type = 1, "
                           "margin_value = 7.25, margin = 900, cash_price = 9900, "
                           "down_payment = 2500, financed = 7400, interest_mode = 2, "
                           "interest_value = 600, interest_amount = 600, total_deferred = "
                           "8000, rounding_unit = 1000, months = 5, installment_amount = "
                           "1750, sale_date = ?, due_day = 12, status = 0 WHERE id = ?"),
            {unixSecondsOf(day(2024, 1, 12)), c});
        db.execute(QStringLiteral("UPDATE installment_rows SET amount_due = 1750, original_amount "
                                  "= 1750 WHERE contract_id = ? AND number > 1"),
                   {c});
        insertTestInstallment(db, c, 5, day(2024, 6, 12), 1750);
        db.execute(QStringLiteral("UPDATE payments SET paid_at = ? WHERE kind = 0"),
                   {unixSecondsOf(day(2024, 1, 12))});
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, note) "
                                  "VALUES (?, 500, ?, 0, 'زيادة على المقدم — تعديل حساب العقد')"),
                   {c, unixSecondsOf(day(2024, 6, 15))});
        const std::int64_t topUp = db.lastInsertRowid();
        writeAuditEntry(db, QStringLiteral("edit_terms"), QStringLiteral("عدّل حساب العقد — غسالة"),
                        QString(), {.contractId = c, .paymentId = topUp, .snapshot = snapshot});
    }
    void changeSaleDateDirectly() {
        const QString snapshot = buildContractSnapshot(db, c);
        db.execute(QStringLiteral("UPDATE contracts SET sale_date = ?, due_day = 15 WHERE id = ?"),
                   {unixSecondsOf(day(2024, 2, 15)), c});
        db.execute(QStringLiteral("UPDATE installment_rows SET due_date = due_date + 86400 * 33 "
                                  "WHERE contract_id = ? AND settled = 0"),
                   {c});
        writeAuditEntry(db, QStringLiteral("sale_date"),
                        QStringLiteral("تاريخ العقد اتغيّر من 2024-01-10 لـ 2024-02-15 مع تحريك "
                                       "مواعيد الأقساط"),
                        QString(), {.contractId = c, .snapshot = snapshot});
    }
    void editItemDirectly() {
        const QString snapshot = buildItemSnapshot(contract(c));
        db.execute(QStringLiteral("UPDATE contracts SET device_name = 'بوتاجاز', device_serial = "
                                  "NULL, supplier_name = 'س', notes = NULL WHERE id = ?"),
                   {c});
        markContractsUnsynced(db, {.contractId = c});
        writeAuditEntry(db, QStringLiteral("edit_item"),
                        QStringLiteral("عدّل بيانات السلعة — بوتاجاز"), QString(),
                        {.contractId = c, .snapshot = snapshot});
    }
    std::int64_t lonelyCustomer() {
        const auto id = customer(QStringLiteral("سامي"));
        db.execute(QStringLiteral("UPDATE customers SET phone1 = '0100', national_id = '2990', "
                                  "photo_path = 'p/a.jpg', archived = 1, created_at = 1700000000 "
                                  "WHERE id = ?"),
                   {id});
        db.execute(QStringLiteral("INSERT INTO extra_photos (customer_id, path, added_at) VALUES "
                                  "(?, 'p/1.jpg', 1700000100), (?, 'p/2.jpg', 1700000200)"),
                   {id, id});
        return id;
    }
    void deleteCustomerDirectly(std::int64_t id, bool withPhotos = true) {
        RowJson snapshot = RowJson::object();
        snapshot["customer"] = customerToJson(*customerById(db, id));
        if (withPhotos) {
            RowJson photos = RowJson::array();
            for (const auto& r : db.query(QStringLiteral("SELECT * FROM extra_photos WHERE "
                                                         "customer_id = ? ORDER BY added_at DESC"),
                                          {id}))
                photos.push_back(extraPhotoToJson(readExtraPhotoRow(r)));
            snapshot["photos"] = photos;
        }
        db.execute(QStringLiteral("DELETE FROM extra_photos WHERE customer_id = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
        writeAuditEntry(db, QStringLiteral("delete_customer"), QStringLiteral("حذف عميل «سامي»"),
                        QString(), {.snapshot = snapshotText(snapshot)});
    }
};

struct RoundTrip {
    const char* name;
    std::function<void(UndoFixture&)> operation;
    const char* undoAction;
    // Runs before the earlier state is taken.
    std::function<void(UndoFixture&)> prepare = {};
    // Months that the undo inserts again get new row ids: the contract snapshot does not carry
    // them.
    bool renewsRowIds = false;
};

// The dump of the tables with the ids of the schedule rows left out.
std::map<QString, QStringList> withoutRowIds(std::map<QString, QStringList> tables) {
    static const QRegularExpression id(QStringLiteral("^id=\\d+, "));
    for (QString& row : tables[QStringLiteral("installment_rows")]) row.remove(id);
    return tables;
}

class UndoRoundTripTest : public UndoFixture, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(UndoRoundTripTest, UndoRestoresEveryTableExactly) {
    if (GetParam().prepare) GetParam().prepare(*this);
    const auto before = tablesButAudit();
    GetParam().operation(*this);
    const std::int64_t entry = lastEntryId();
    ASSERT_NE(tablesButAudit(), before) << "the operation changed nothing";
    EXPECT_EQ(undo(entry), std::nullopt);
    if (GetParam().renewsRowIds)
        EXPECT_EQ(withoutRowIds(tablesButAudit()), withoutRowIds(before));
    else
        EXPECT_EQ(tablesButAudit(), before);

    const auto log = audit();
    EXPECT_EQ(log.back().action, QString::fromUtf8(GetParam().undoAction));
    EXPECT_EQ(log.back().userName, QStringLiteral("منى"));
    EXPECT_FALSE(log.back().paymentId);
    EXPECT_FALSE(log.back().snapshot);
    EXPECT_EQ(log.back().undoOf, entry);
    EXPECT_TRUE(isEntryUndone(db, entry));

    const auto after = allTables();
    EXPECT_EQ(undo(entry), kUndone);
    EXPECT_EQ(undo(log.back().id), kIsUndo);
    EXPECT_EQ(allTables(), after);
}

const RoundTrip roundTrips[] = {
    {"payment",
     [](UndoFixture& f) {
         postInstallmentPayment(f.db, 1500, QString(), f.c, PaymentMethod::wallet, f.now,
                                {.rowNote = QStringLiteral("هيكمل")});
     },
     "undo_payment"},
    {"paymentThatCompletes",
     [](UndoFixture& f) {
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
    {"reschedule", [](UndoFixture& f) { rescheduleRemaining(f.db, QString(), f.c, 5); },
     "undo_reschedule"},
    {"rescheduleShorter",
     [](UndoFixture& f) { rescheduleRemaining(f.db, QString(), f.c, 1); },
     "undo_reschedule",
     {},
     true},
    {"dueDay", [](UndoFixture& f) { changeDueDay(f.db, QString(), f.c, 31); }, "undo_due_day"},
    {"writeOff",
     [](UndoFixture& f) {
         writeOffInstallment(f.db, QString(), f.c, QStringLiteral("مش هيدفع"), 2);
     },
     "undo_write_off"},
    {"writeOffLastMonth",
     [](UndoFixture& f) { writeOffInstallment(f.db, QString(), f.c, std::nullopt, 4); },
     "undo_write_off",
     [](UndoFixture& f) {
         f.db.execute(
             QStringLiteral("UPDATE installment_rows SET settled = 1 WHERE number IN (2, 3)"));
     }},
    {"itemNote",
     [](UndoFixture& f) { saveItemNote(f.db, QString(), f.c, QStringLiteral("جديدة")); },
     "undo_edit_item"},
    {"deleteContract", [](UndoFixture& f) { deleteContract(f.db, QString(), f.c); },
     "restore_contract"},
    {"editTerms", [](UndoFixture& f) { f.editTermsDirectly(); }, "undo_edit_terms"},
    {"saleDate", [](UndoFixture& f) { f.changeSaleDateDirectly(); }, "undo_sale_date"},
    {"editItem", [](UndoFixture& f) { f.editItemDirectly(); }, "undo_edit_item"},
    {"deleteCustomer", [](UndoFixture& f) { f.deleteCustomerDirectly(f.other); },
     "restore_customer", [](UndoFixture& f) { f.other = f.lonelyCustomer(); }},
};

INSTANTIATE_TEST_SUITE_P(EveryAction, UndoRoundTripTest, ::testing::ValuesIn(roundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
