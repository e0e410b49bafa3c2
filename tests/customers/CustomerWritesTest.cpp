/*
 * Checks the customer writes, and the reads that go with them, against a database made new for
 * each test. Most bodies run as one callback on a Db and call the synchronous forms directly; the
 * last test goes through futures instead. Rows are seeded by the small helpers, a write is made,
 * and its effect is read back as a whole customer, a sync stamp, an audit entry or a dump of the
 * tables. Equal dumps before and after are the proof that a refused or failed write left nothing
 * behind.
 */
#include <gtest/gtest.h>

#include "customers/CustomerWrites.h"
#include "data/DateTimeValues.h"
#include "data/QueryHelpers.h"
#include "data/RowReaders.h"
#include "testkit/DatabaseDump.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

namespace {

std::int64_t customerWith(Db& db, const QString& name, const QString& phone1,
                          const OptText& nationalId = std::nullopt) {
    CustomersCompanion c;
    c.name = name;
    c.phone1 = phone1;
    c.nationalId = nationalId;
    return db.insert(schema::customers(), columnValues(c));
}

// The stamp's date is arbitrary: what counts is that it is not null, so a write that clears it
// shows up in isSynced.
std::int64_t syncedContract(Db& db, std::int64_t customer,
                            ContractStatusKind status = ContractStatusKind::active) {
    auto c = testContractCompanion(customer);
    c.status = status;
    c.syncedAt = OptDateTime(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    return insertTestContract(db, c);
}

// Judges by null alone, so a changed but present stamp would still count as synced.
bool isSynced(Db& db, std::int64_t contractId) {
    return !isNull(
        scalar(db, QStringLiteral("SELECT synced_at FROM contracts WHERE id = ?"), {contractId}));
}

// GoogleTest builds a new fixture for each test, so counts such as a single audit entry or the ids
// found can be exact.
class CustomerWrites : public ::testing::Test {
  protected:
    FreshDatabase fx;
};

}  // namespace

TEST_F(CustomerWrites, UpdateReplacesEveryColumnAndUnsyncsOnlyHisContracts) {
    fx.run([](Db& db) {
        const auto ali =
            customerWith(db, QStringLiteral("علي"), QStringLiteral("0100"), QStringLiteral("123"));
        const auto other = customerWith(db, QStringLiteral("منى"), QStringLiteral("0111"));
        const auto a1 = syncedContract(db, ali);
        // A completed contract beside an active one shows that the unsync does not depend on the
        // status.
        const auto a2 = syncedContract(db, ali, ContractStatusKind::completed);
        const auto o1 = syncedContract(db, other);

        // Starting from the stored row means the untouched fields, such as phone1 "0100", must
        // also survive a write that replaces every column.
        Customer changed = *customerById(db, ali);
        changed.name = QStringLiteral("علي حسن");
        changed.phone2 = QStringLiteral("0122");
        // An empty optional must overwrite the stored "123" with null, not be taken as "leave this
        // column alone".
        changed.nationalId = std::nullopt;
        changed.photoPath = QStringLiteral("صور_العملاء/1.jpg");
        changed.archived = true;
        EXPECT_TRUE(updateCustomer(db, changed));
        EXPECT_EQ(*customerById(db, ali), changed);
        EXPECT_FALSE(isSynced(db, a1));
        EXPECT_FALSE(isSynced(db, a2));
        EXPECT_TRUE(isSynced(db, o1));

        // The same values under an id that has no row: the update must answer false, insert
        // nothing and leave the sync stamps as they were.
        Customer ghost = changed;
        ghost.id = 999;
        const auto before = dumpTables(db);
        EXPECT_FALSE(updateCustomer(db, ghost));
        EXPECT_EQ(dumpTables(db), before);
    });
}

TEST_F(CustomerWrites, NoteWritesOnlyTheNotesAndLeavesTheSyncAlone) {
    fx.run([](Db& db) {
        const auto id = customerWith(db, QStringLiteral("علي"), QStringLiteral("0100"));
        const auto contract = syncedContract(db, id);
        const Customer before = *customerById(db, id);
        // The answer is the number of rows written: 1 for a customer who exists, 0 for id 999
        // below.
        EXPECT_EQ(setCustomerNote(db, id, QStringLiteral("بيدفع أول الشهر")), 1);
        Customer expected = before;
        expected.notes = QStringLiteral("بيدفع أول الشهر");
        EXPECT_EQ(*customerById(db, id), expected);
        EXPECT_TRUE(isSynced(db, contract));
        // Clearing the note brings back exactly the first state, because the customer was inserted
        // without one.
        EXPECT_EQ(setCustomerNote(db, id, std::nullopt), 1);
        EXPECT_EQ(*customerById(db, id), before);
        EXPECT_EQ(setCustomerNote(db, 999, QStringLiteral("x")), 0);
    });
}

// The last argument is the customer to leave out of the search, so that someone being edited does
// not clash with his own number.
TEST_F(CustomerWrites, NationalIdAnswersAnotherHolderAndNeverFailsOnSeveral) {
    fx.run([](Db& db) {
        const auto ali = customerWith(db, QStringLiteral("علي"), QString(), QStringLiteral("111"));
        const auto mona = customerWith(db, QStringLiteral("منى"), QString(), QStringLiteral("222"));
        const auto sara =
            customerWith(db, QStringLiteral("سارة"), QString(), QStringLiteral("222"));
        // Only this customer holds it: no one else.
        EXPECT_FALSE(customerByNationalId(db, QStringLiteral(" 111 "), ali).has_value());
        // Someone else holds it (trimmed text).
        const auto holder = customerByNationalId(db, QStringLiteral(" 111 "), mona);
        // Stops the test here if there is no holder, since the next line reads through the
        // optional.
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->name, QStringLiteral("علي"));
        // Two other holders: one of them, no failure.
        const auto one = customerByNationalId(db, QStringLiteral("222"), ali);
        ASSERT_TRUE(one.has_value());
        EXPECT_TRUE(one->id == mona || one->id == sara);
        // With منى left out, سارة is the only holder of 222 that remains, so here the answer can
        // be checked exactly.
        EXPECT_EQ(customerByNationalId(db, QStringLiteral("222"), mona)->id, sara);
        // Text that is blank once trimmed finds nobody. The 0 is no seeded customer's id, so these
        // two calls leave nobody out.
        EXPECT_FALSE(customerByNationalId(db, QStringLiteral("   "), 0).has_value());
        EXPECT_FALSE(customerByNationalId(db, QStringLiteral("333"), 0).has_value());
    });
}

TEST_F(CustomerWrites, ContractsByIdAndPhotosNewestFirst) {
    fx.run([](Db& db) {
        const auto id = customerWith(db, QStringLiteral("علي"), QString());
        const auto c1 = syncedContract(db, id, ContractStatusKind::cancelled);
        // Another customer's contract sits between the two, so a read that forgot to filter by
        // customer would return three ids.
        syncedContract(db, customerWith(db, QStringLiteral("منى"), QString()));
        const auto c2 = syncedContract(db, id);
        std::vector<std::int64_t> ids;
        for (const auto& c : contractsOfCustomer(db, id)) ids.push_back(c.id);
        EXPECT_EQ(ids, (std::vector<std::int64_t>{c1, c2}));
        // The stamps 100, 300, 200 give b, c, a when read newest first, which differs from both
        // the insertion order and its reverse.
        for (auto [path, at] : {std::pair{"a.jpg", 100}, {"b.jpg", 300}, {"c.jpg", 200}})
            db.execute(
                QStringLiteral(
                    "INSERT INTO extra_photos (customer_id, path, added_at) VALUES (?, ?, ?)"),
                {id, QString::fromLatin1(path), std::int64_t{at}});
        QStringList paths;
        for (const auto& p : extraPhotosOf(db, id)) paths << p.path;
        EXPECT_EQ(paths, (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
    });
}

TEST_F(CustomerWrites, DeleteRefusesACustomerWithContractsWhateverTheirState) {
    fx.run([](Db& db) {
        const auto one = customerWith(db, QStringLiteral("علي"), QString());
        syncedContract(db, one, ContractStatusKind::cancelled);
        const auto two = customerWith(db, QStringLiteral("منى"), QString());
        syncedContract(db, two, ContractStatusKind::completed);
        syncedContract(db, two);
        const auto before = dumpTables(db);
        // A returned text is the refusal shown to the user; an empty optional means the customer
        // was deleted.
        EXPECT_EQ(deleteCustomer(db, QString(), 999), OptText(QStringLiteral("العميل مش موجود")));
        EXPECT_EQ(deleteCustomer(db, QString(), one),
                  OptText(QStringLiteral(
                      "العميل ده عليه 1 عقد — احذفهم الأول من كارت العقد، وبعدها تقدر تحذفه.")));
        // The count covers completed and active contracts alike, and the noun changes from the
        // singular used for 1 to the plural for 2.
        EXPECT_EQ(deleteCustomer(db, QString(), two),
                  OptText(QStringLiteral(
                      "العميل ده عليه 2 عقود — احذفهم الأول من كارت العقد، وبعدها تقدر تحذفه.")));
        // Refusals write no audit entry either, as that would show in the dump.
        EXPECT_EQ(dumpTables(db), before);
    });
}

TEST_F(CustomerWrites, DeleteKeepsTheCustomerAndPhotosInTheSnapshot) {
    fx.run([](Db& db) {
        // 2024-01-10 12:00 UTC, and the photos' stamps, as stored seconds.
        db.execute(QStringLiteral(
            "INSERT INTO customers (id, name, phone1, national_id, guarantor_name, id_front_path, "
            "notes, created_at, archived) VALUES (7, 'سعيد', '0100 200', '2990', 'حسن', "
            "'صور_العملاء/7_front.jpg', 'ملاحظة \"مهمة\"', 1704888000, 0)"));
        // The second photo is a day (86400 seconds) newer, so the snapshot must list id 4 before
        // id 3.
        db.execute(
            QStringLiteral("INSERT INTO extra_photos (id, customer_id, path, added_at) "
                           "VALUES (3, 7, 'a.jpg', 1704888000), (4, 7, 'b.jpg', 1704974400)"));
        EXPECT_EQ(deleteCustomer(db, QStringLiteral("المدير"), 7), std::nullopt);
        EXPECT_FALSE(customerById(db, 7).has_value());
        // The photo rows go with their customer; after this only the snapshot still holds them.
        EXPECT_EQ(rowCount(db, QStringLiteral("extra_photos")), 0);

        const auto log = auditEntries(db);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].action, QStringLiteral("delete_customer"));
        EXPECT_EQ(log[0].details,
                  QStringLiteral("حذف عميل «سعيد» — 0100 200 (مكانش عليه أي عقود)"));
        EXPECT_EQ(log[0].userName, QStringLiteral("المدير"));
        EXPECT_EQ(log[0].contractId, std::nullopt);
        EXPECT_EQ(log[0].paymentId, std::nullopt);
        EXPECT_EQ(log[0].undoOf, std::nullopt);
        // Compared as exact text, so key order, explicit nulls for empty columns and the escaped
        // quotes all count. Stored seconds appear as milliseconds: 1704888000 becomes
        // 1704888000000, and archived 0 becomes false.
        EXPECT_EQ(log[0].snapshot,
                  OptText(QString::fromUtf8(
                      R"({"customer":{"id":7,"name":"سعيد","phone1":"0100 200","phone2":null,)"
                      R"("nationalId":"2990","address":null,"job":null,"guarantorName":"حسن",)"
                      R"("guarantorPhone":null,"guarantorNationalId":null,"photoPath":null,)"
                      R"("idFrontPath":"صور_العملاء/7_front.jpg","idBackPath":null,)"
                      R"("notes":"ملاحظة \"مهمة\"","createdAt":1704888000000,"archived":false},)"
                      R"("photos":[{"id":4,"customerId":7,"path":"b.jpg","addedAt":1704974400000},)"
                      R"({"id":3,"customerId":7,"path":"a.jpg","addedAt":1704888000000}]})")));
    });
}

TEST_F(CustomerWrites, DeleteLogsWithoutTheDashWhenThePhoneIsBlank) {
    fx.run([](Db& db) {
        // A null text and one of spaces must both count as blank, or the log would show a dash
        // with nothing after it.
        for (const QString& phone : {QString(), QStringLiteral("   ")}) {
            const auto id = customerWith(db, QStringLiteral("منى"), phone);
            EXPECT_EQ(deleteCustomer(db, QString(), id), std::nullopt);
            // The log grows by one entry per round, so the entry just written is the last one.
            EXPECT_EQ(auditEntries(db).back().details,
                      QStringLiteral("حذف عميل «منى» (مكانش عليه أي عقود)"));
            // A customer without photos still gets the key, with an empty array.
            EXPECT_TRUE(
                auditEntries(db).back().snapshot->contains(QStringLiteral("\"photos\":[]")));
        }
    });
}

TEST_F(CustomerWrites, AFailureWhileDeletingLeavesCustomerAndPhotos) {
    fx.run([](Db& db) {
        const auto id = customerWith(db, QStringLiteral("علي"), QStringLiteral("0100"));
        db.execute(
            QStringLiteral("INSERT INTO extra_photos (customer_id, path) VALUES (?, 'a.jpg')"),
            {id});
        const auto before = dumpTables(db);
        // Makes the audit step fail, so the delete as a whole must throw and leave both the
        // customer and his photo row in place.
        injectFailure(db, QStringLiteral("audit_log"));
        EXPECT_ANY_THROW(deleteCustomer(db, QString(), id));
        dropInjectedFailure(db);
        EXPECT_EQ(dumpTables(db), before);
    });
}

TEST_F(CustomerWrites, AsyncFormsRunOnTheWorker) {
    const auto id = fx.run([](Db& db) {
        return customerWith(db, QStringLiteral("علي"), QString(), QStringLiteral("55"));
    });
    // The only holder of 55 is the customer left out, so the awaited optional is empty.
    EXPECT_FALSE(awaitFuture(customerByNationalId(fx.database(), QStringLiteral("55"), id)));
    EXPECT_EQ(awaitFuture(deleteCustomer(fx.database(), QString(), id)), std::nullopt);
    EXPECT_FALSE(awaitFuture(fx.database().customerById(id)).has_value());
}
