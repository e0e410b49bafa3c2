/*
 * Checks structs whose slots may each be absent or present, and the helpers that turn them into
 * column values, text and copies. A typed suite runs over the listed companion types and holds the
 * slot list of each to the fields of its row. The plain tests then follow values from slots
 * through columnValues and toString: an absent slot gives no column, while a slot present with
 * none gives NULL. The insert forms at the end take some values as arguments and the rest as
 * slots, and are judged by the columns they would write.
 */
#include <gtest/gtest.h>

#include "RowSamples.h"
#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/RowMeta.h"

using namespace samples;

namespace {

// Keeps the order and drops the values, for checks where only the choice and order of columns
// matter.
QStringList namesOf(const ColumnValues& values) {
    QStringList names;
    for (const auto& [name, value] : values) names << name;
    return names;
}

// The fixture holds nothing: it names the typed suite, and each TYPED_TEST is compiled once for
// every type in CompanionTypes. A companion missing from that list is not checked by these tests.
template <class Companion>
class EveryCompanion : public ::testing::Test {};

using CompanionTypes =
    ::testing::Types<CustomersCompanion, ContractsCompanion, InstallmentRowsCompanion,
                     PaymentsCompanion, ExpensesCompanion, AppSettingsCompanion, AppUsersCompanion,
                     AuditLogCompanion, ExtraPhotosCompanion, LookupDeletionsCompanion>;
TYPED_TEST_SUITE(EveryCompanion, CompanionTypes);

}  // namespace

// One slot per column, each holding the type of the row's field at the same place.
TYPED_TEST(EveryCompanion, SlotsMatchTheRowFields) {
    using Meta = CompanionMeta<TypeParam>;
    using Row = typename Meta::Row;
    // The slot list sets the count. It is held to the row's fields at compile time and to the
    // table's columns at run time, so a column added in only one of the three places shows up
    // here. The equal count also keeps the index sequence below within both tuples.
    constexpr std::size_t n = std::tuple_size_v<decltype(Meta::slotList)>;
    static_assert(n == rowFieldCount<Row>());
    EXPECT_EQ(n, RowMeta<Row>::table().columns.size());
    []<std::size_t... i>(std::index_sequence<i...>) {
        static_assert(
            (std::is_same_v<
                 typename MemberType<decltype(TypeParam{}.*std::get<i>(Meta::slotList))>::ValueType,
                 MemberType<decltype(Row{}.*std::get<i>(RowMeta<Row>::fields))>> &&
             ...));
    }
    (std::make_index_sequence<n>{});
}

// Absent slots print as "Value.absent()", which does not contain "Value(", so the first text check
// would catch a single slot printed as present. The ending shows that the last slot is printed
// too.
TYPED_TEST(EveryCompanion, NoSlotPresentGivesNoColumnValues) {
    const TypeParam empty;
    EXPECT_TRUE(columnValues(empty).empty());
    const QString text = toString(empty);
    EXPECT_FALSE(text.contains(QStringLiteral("Value(")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(": Value.absent())")));
}

TEST(Value, AbsentOrPresent) {
    const Value<std::int64_t> absent;
    EXPECT_FALSE(absent.present());
    EXPECT_EQ(absent, Value<std::int64_t>::absent());
    // Reading an absent value is an error, not a default; valueOr is the way to ask with a
    // fallback, here 4.
    EXPECT_THROW(absent.value(), StateError);
    EXPECT_EQ(absent.valueOr(4), 4);

    const Value<OptText> none = std::nullopt;  // present, holding none
    EXPECT_TRUE(none.present());
    EXPECT_EQ(none.value(), std::nullopt);
    const Value<OptText> text = QStringLiteral("x");
    EXPECT_EQ(text.value(), QStringLiteral("x"));
    EXPECT_NE(none, text);
    // A default-made Value is absent, so it must differ from one that holds none. If the two were
    // equal, clearing a column and leaving it alone could not be told apart.
    EXPECT_NE(none, Value<OptText>());
}

TEST(CompanionText, PresentAbsentAndNone) {
    // Slots not named in the initialiser stay absent. The given none prints as Value(null), which
    // keeps it apart from the absent ones in the text.
    const CustomersCompanion c{.name = QStringLiteral("Ali"), .notes = std::nullopt};
    EXPECT_EQ(toString(c),
              QStringLiteral(
                  "CustomersCompanion(id: Value.absent(), name: Value(Ali), phone1: "
                  "Value.absent(), phone2: Value.absent(), nationalId: Value.absent(), address: "
                  "Value.absent(), job: Value.absent(), guarantorName: Value.absent(), "
                  "guarantorPhone: Value.absent(), guarantorNationalId: Value.absent(), "
                  "photoPath: Value.absent(), idFrontPath: Value.absent(), idBackPath: "
                  "Value.absent(), notes: Value(null), createdAt: Value.absent(), archived: "
                  "Value.absent())"));
    // The rowid slot is printed after the named columns, and as absent when it was not set.
    const AppSettingsCompanion s{.key = QStringLiteral("k"), .value = QStringLiteral("v")};
    EXPECT_EQ(toString(s), QStringLiteral("AppSettingsCompanion(key: Value(k), value: Value(v), "
                                          "rowid: Value.absent())"));
    const LookupDeletionsCompanion d{.lookupCode = QStringLiteral("AB12CD")};
    EXPECT_EQ(toString(d), QStringLiteral("LookupDeletionsCompanion(lookupCode: Value(AB12CD), "
                                          "requestedAt: Value.absent(), rowid: Value.absent())"));
    // The text shows a date with its milliseconds and an enum by name, unlike columnValues, which
    // gives an enum as its number.
    const PaymentsCompanion p{.paidAt = QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                              .kind = PaymentKind::lateFee};
    EXPECT_TRUE(toString(p).contains(QStringLiteral(
        "paidAt: Value(2024-03-05 00:00:00.000), kind: Value(PaymentKind.lateFee)")));
}

TEST(CompanionColumnValues, PresentSlotsInSlotOrder) {
    // Initialised out of slot order on purpose: the column order wins.
    ContractsCompanion c;
    c.syncedAt = std::nullopt;
    c.marginValue = 10.0;
    c.status = ContractStatusKind::defaulted;
    c.saleDate = at(t0);
    c.customerId = 7;
    const ColumnValues v = columnValues(c);
    // Five slots were set, so five columns come out: customer_id leads although it was set last.
    // The date becomes the number t0, defaulted becomes 2, and synced_at, set to none, stays in
    // the list as NULL.
    const ColumnValues expected = {{QStringLiteral("customer_id"), std::int64_t{7}},
                                   {QStringLiteral("sale_date"), t0},
                                   {QStringLiteral("margin_value"), 10.0},
                                   {QStringLiteral("status"), std::int64_t{2}},
                                   {QStringLiteral("synced_at"), SqlValue{}}};
    EXPECT_EQ(v, expected);

    AppSettingsCompanion s;
    s.rowid = 5;
    s.value = QStringLiteral("v");
    // rowid was set first but comes out after value, as slot order asks.
    EXPECT_EQ(namesOf(columnValues(s)),
              (QStringList{QStringLiteral("value"), QStringLiteral("rowid")}));

    InstallmentRowsCompanion r;
    // False is a present value like any other: it must come out as 0 and not be dropped as if
    // nothing had been set.
    r.settled = false;
    r.missed = true;
    EXPECT_EQ(columnValues(r), (ColumnValues{{QStringLiteral("settled"), std::int64_t{0}},
                                             {QStringLiteral("missed"), std::int64_t{1}}}));
}

// ---- forms ----

TEST(CopyAppUser, ReplacesOnlyWhatIsGiven) {
    const AppUser user = fullAppUser();
    EXPECT_EQ(copyAppUser(user), user);

    AppUserReplacements r;
    r.name = QStringLiteral("Salma");
    r.active = false;
    // Zero and false are given values too, so they must overwrite the user's own and not be taken
    // for "nothing given".
    r.pinFails = 0;
    r.pinLockedUntil = std::nullopt;  // cleared
    r.recoveryAnswerHash = QStringLiteral("new");
    const AppUser copy = copyAppUser(user, r);
    // Starting from the whole user makes the comparison cover the untouched fields as well as the
    // five replaced ones.
    AppUser expected = user;
    expected.name = QStringLiteral("Salma");
    expected.active = false;
    expected.pinFails = 0;
    expected.pinLockedUntil = std::nullopt;
    expected.recoveryAnswerHash = QStringLiteral("new");
    EXPECT_EQ(copy, expected);
}

TEST(CopyAppUser, RecoveryQuestionSlotPresentWithNoneClearsAbsentKeeps) {
    const AppUser user = fullAppUser();
    AppUserReplacements clear;
    clear.recoveryQuestion = std::nullopt;
    EXPECT_EQ(copyAppUser(user, clear).recoveryQuestion, std::nullopt);
    // With no replacement given, the copy keeps the sample user's own question, "q".
    EXPECT_EQ(copyAppUser(user, {}).recoveryQuestion, QStringLiteral("q"));
}

TEST(InsertForms, InstallmentRow) {
    InstallmentRowInsertSlots extra;
    extra.note = std::nullopt;
    extra.settled = true;
    extra.promisedAt = at(t0 + 5);
    // The contract, number, date and the two amounts go in as arguments, the rest through the
    // slots of extra.
    const InstallmentRowsCompanion c =
        installmentRowInsertCompanion(12, 3, at(t0), 108'500, 100'000, extra);
    // Slots nobody filled stay absent, so an insert built from them leaves these columns out
    // instead of writing NULL.
    EXPECT_FALSE(c.id.present());
    EXPECT_FALSE(c.writtenOffAt.present());
    EXPECT_FALSE(c.amountPaid.present());
    // The order is that of the slots, not of the assignments: settled comes before note although
    // note was set first.
    EXPECT_EQ(columnValues(c),
              (ColumnValues{{QStringLiteral("contract_id"), std::int64_t{12}},
                            {QStringLiteral("number"), std::int64_t{3}},
                            {QStringLiteral("due_date"), t0},
                            {QStringLiteral("amount_due"), std::int64_t{108'500}},
                            {QStringLiteral("original_amount"), std::int64_t{100'000}},
                            {QStringLiteral("settled"), std::int64_t{1}},
                            {QStringLiteral("note"), SqlValue{}},
                            {QStringLiteral("promised_at"), t0 + 5}}));

    // The empty braces stand where 100'000 stood above, so original_amount is left out too and
    // four columns remain.
    const InstallmentRowsCompanion bare = installmentRowInsertCompanion(12, 4, at(t0), 1, {});
    EXPECT_EQ(namesOf(columnValues(bare)),
              (QStringList{QStringLiteral("contract_id"), QStringLiteral("number"),
                           QStringLiteral("due_date"), QStringLiteral("amount_due")}));
}

TEST(InsertForms, AuditLogEntryNeverCarriesIdOrAt) {
    AuditLogInsertSlots extra;
    extra.userName = QStringLiteral("Mona");
    extra.contractId = 12;
    extra.paymentId = std::nullopt;
    extra.snapshot = QStringLiteral("{}");
    // The action is an argument and the rest are slots, yet user_name still comes before action in
    // the result, because slot order decides. The payment set to none is written as NULL.
    const AuditLogCompanion c = auditLogInsertCompanion(QStringLiteral("payment"), extra);
    EXPECT_FALSE(c.id.present());
    EXPECT_FALSE(c.at.present());
    EXPECT_EQ(columnValues(c), (ColumnValues{{QStringLiteral("user_name"), QStringLiteral("Mona")},
                                             {QStringLiteral("action"), QStringLiteral("payment")},
                                             {QStringLiteral("contract_id"), std::int64_t{12}},
                                             {QStringLiteral("payment_id"), SqlValue{}},
                                             {QStringLiteral("snapshot"), QStringLiteral("{}")}}));
    // Without extras only the action is written, so an entry needs nothing else from its caller.
    EXPECT_EQ(namesOf(columnValues(auditLogInsertCompanion(QStringLiteral("x")))),
              QStringList{QStringLiteral("action")});
}

TEST(InsertForms, AppUserLeavesDefaultsToTheDatabase) {
    const AppUsersCompanion c = appUserInsertCompanion(QStringLiteral("Owner"), QStringLiteral("h"),
                                                       QStringLiteral("s"), UserRole::manager, 255);
    // The manager role is stored as the number 0, and permissions appear only because 255 was
    // passed.
    EXPECT_EQ(columnValues(c), (ColumnValues{{QStringLiteral("name"), QStringLiteral("Owner")},
                                             {QStringLiteral("pin_hash"), QStringLiteral("h")},
                                             {QStringLiteral("pin_salt"), QStringLiteral("s")},
                                             {QStringLiteral("role"), std::int64_t{0}},
                                             {QStringLiteral("permissions"), std::int64_t{255}}}));
    // Leaving out the last argument makes permissions absent, not zero, so the insert does not
    // name the column.
    const AppUsersCompanion noPermissions =
        appUserInsertCompanion(QStringLiteral("E"), QString(), QString(), UserRole::employee);
    EXPECT_FALSE(noPermissions.permissions.present());
    EXPECT_FALSE(noPermissions.active.present());
    EXPECT_FALSE(noPermissions.createdAt.present());
    EXPECT_FALSE(noPermissions.pinFails.present());
}
