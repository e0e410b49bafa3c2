/*
 * Drives saveCustomerEdit against a FreshDatabase. A stored row is read back as a Customer, turned
 * into form fields by editFieldsOf, changed, and handed to the save together with the row it came
 * from. The save answers nullopt when it went through and a message for the user when it refuses,
 * while a row that is gone raises AppError. Comparing whole rows and table dumps shows what a save
 * left alone.
 */
#include <gtest/gtest.h>

#include "customers/CustomerEdit.h"
#include "data/QueryHelpers.h"
#include "testkit/DatabaseDump.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"

namespace {

class CustomerEdit : public ::testing::Test {
  protected:
    FreshDatabase fx;
};

}  // namespace

TEST_F(CustomerEdit, KeepsTheColumnsTheFormDoesNotShowAndChecksTheNationalIdOfOthersOnly) {
    fx.run([](Db& db) {
        const auto ali = insertTestCustomer(db, QStringLiteral("علي"));
        const auto other = insertTestCustomer(db, QStringLiteral("منى"));
        // These columns are set by SQL so that the row comparisons below notice a save that blanks
        // the guarantor's id or the photo.
        db.execute(
            QStringLiteral("UPDATE customers SET national_id = '123', guarantor_national_id ="
                           " '777', photo_path = 'صور_العملاء/a.jpg' WHERE id = ?"),
            {ali});
        const Customer before = *customerById(db, ali);

        // His own national id, unchanged, is accepted; every field is trimmed.
        CustomerEditFields f = editFieldsOf(before);
        f.job = QStringLiteral("  نجار ");
        EXPECT_EQ(saveCustomerEdit(db, before, f), std::nullopt);
        Customer expected = before;
        expected.job = QStringLiteral("نجار");
        EXPECT_EQ(*customerById(db, ali), expected);

        // The other customer may not take it; an empty one skips the check although both then
        // have none.
        const Customer mona = *customerById(db, other);
        CustomerEditFields g = editFieldsOf(mona);
        g.nationalId = QStringLiteral(" 123 ");
        // A refused save must write nothing at all, so the dump covers every dumped table and not
        // just her row.
        const auto dump = dumpTables(db);
        EXPECT_EQ(saveCustomerEdit(db, mona, g),
                  QStringLiteral("الرقم القومي ده مسجّل بالفعل باسم علي"));
        EXPECT_EQ(dumpTables(db), dump);
        // Built from expected, because before still lacks the job saved above.
        CustomerEditFields cleared = editFieldsOf(expected);
        cleared.nationalId = QStringLiteral("   ");
        EXPECT_EQ(saveCustomerEdit(db, expected, cleared), std::nullopt);
        EXPECT_EQ(saveCustomerEdit(db, mona, editFieldsOf(mona)), std::nullopt);
        const Customer after = *customerById(db, ali);
        EXPECT_EQ(after.nationalId, std::nullopt);
        EXPECT_EQ(after.guarantorNationalId, QStringLiteral("777"));
        EXPECT_EQ(after.photoPath, QStringLiteral("صور_العملاء/a.jpg"));

        // A name of spaces is refused before anything is read or written.
        CustomerEditFields blank = editFieldsOf(after);
        blank.name = QStringLiteral("  ");
        EXPECT_EQ(saveCustomerEdit(db, after, blank), QStringLiteral("لازم تكتب اسم العميل"));
        EXPECT_EQ(*customerById(db, ali), after);
    });
}

TEST_F(CustomerEdit, ACustomerDeletedMeanwhileIsNotReportedAsSaved) {
    fx.run([](Db& db) {
        const auto id = insertTestCustomer(db, QStringLiteral("علي"));
        const Customer row = *customerById(db, id);
        db.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
        // The row was read before the delete, so the save gets complete fields for an id that
        // matches nothing.
        EXPECT_THROW(saveCustomerEdit(db, row, editFieldsOf(row)), AppError);
    });
}
