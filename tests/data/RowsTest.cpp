/*
 * Checks that the row structs and the table columns they are stored in stay in step, without
 * opening a database. The typed tests build a sample of a row type, turn it into column values,
 * wrap those in a ResultRow, read it back and compare the result with the start. Two sets of
 * template specialisations, one supplying the sample and one the reader, let a single test body
 * serve all the listed row types. The plain tests after them pin down what a round trip can't
 * show: exact text, corner cases of equality and hashing, and the SQL form of single values.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "RowSamples.h"
#include "data/FieldValues.h"
#include "data/RowMeta.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"

using namespace samples;

namespace {

// Matches are exact, so a bool field counts as boolean and not as integer even though both end up
// as integers in SQL. A std::optional matches none of the branches; the caller has to pass its
// value_type.
template <class T>
FieldKind kindOf() {
    if constexpr (std::is_same_v<T, std::int64_t>) return FieldKind::integer;
    if constexpr (std::is_same_v<T, double>) return FieldKind::real;
    if constexpr (std::is_same_v<T, QString>) return FieldKind::text;
    if constexpr (std::is_same_v<T, bool>) return FieldKind::boolean;
    if constexpr (std::is_same_v<T, QDateTime>) return FieldKind::dateTime;
    if constexpr (std::is_enum_v<T>) return FieldKind::enumeration;
}

// The primary template has no body, so a row type added to RowClasses without a SAMPLE line stops
// the build instead of going untested.
template <class Row>
struct Sample;
// The expansion ends without a semicolon, which the line using the macro supplies.
#define SAMPLE(Row, fn)                    \
    template <>                            \
    struct Sample<Row> {                   \
        static Row make() { return fn(); } \
    }
SAMPLE(Customer, fullCustomer);
SAMPLE(Contract, fullContract);
SAMPLE(InstallmentRow, fullInstallmentRow);
SAMPLE(Payment, fullPayment);
SAMPLE(Expense, fullExpense);
SAMPLE(AppSetting, sampleSetting);
SAMPLE(AppUser, fullAppUser);
SAMPLE(AuditLogData, fullAuditLog);
SAMPLE(SyncMark, sampleSyncMark);
SAMPLE(ExtraPhoto, sampleExtraPhoto);
SAMPLE(LookupDeletion, sampleLookupDeletion);
#undef SAMPLE

// The default prefix has to stand here, because an explicit specialisation may not declare default
// arguments; calls with one argument still pick it up. With no general body, a row type lacking a
// specialisation fails at link time.
template <class Row>
Row readBack(const ResultRow& r, const QString& prefix = {});
// The readers have a different name per row type, so template code can't call them from the type
// alone. This and the specialisations below bridge that gap by choosing on the return type, which
// is why callers must write readBack<Row>.
template <>
Customer readBack(const ResultRow& r, const QString& p) {
    return readCustomerRow(r, p);
}
template <>
Contract readBack(const ResultRow& r, const QString& p) {
    return readContractRow(r, p);
}
template <>
InstallmentRow readBack(const ResultRow& r, const QString& p) {
    return readInstallmentRow(r, p);
}
template <>
Payment readBack(const ResultRow& r, const QString& p) {
    return readPaymentRow(r, p);
}
template <>
Expense readBack(const ResultRow& r, const QString& p) {
    return readExpenseRow(r, p);
}
template <>
AppSetting readBack(const ResultRow& r, const QString& p) {
    return readAppSettingRow(r, p);
}
template <>
AppUser readBack(const ResultRow& r, const QString& p) {
    return readAppUserRow(r, p);
}
template <>
AuditLogData readBack(const ResultRow& r, const QString& p) {
    return readAuditLogRow(r, p);
}
template <>
SyncMark readBack(const ResultRow& r, const QString& p) {
    return readSyncMarkRow(r, p);
}
template <>
ExtraPhoto readBack(const ResultRow& r, const QString& p) {
    return readExtraPhotoRow(r, p);
}
template <>
LookupDeletion readBack(const ResultRow& r, const QString& p) {
    return readLookupDeletionRow(r, p);
}

// Empty fixture that carries the row type; the test bodies get it as TypeParam.
template <class Row>
class EveryRowClass : public ::testing::Test {};

using RowClasses =
    ::testing::Types<Customer, Contract, InstallmentRow, Payment, Expense, AppSetting, AppUser,
                     AuditLogData, SyncMark, ExtraPhoto, LookupDeletion>;
// Registers one run of each typed test per listed type. A new row type needs an entry in this
// list, a SAMPLE line and a readBack specialisation.
TYPED_TEST_SUITE(EveryRowClass, RowClasses);

}  // namespace

// The field lists must match the tables column for column: count, kind and nullability.
TYPED_TEST(EveryRowClass, FieldsFollowTheTableColumns) {
    using Row = TypeParam;
    const auto& columns = RowMeta<Row>::table().columns;
    // A missing or extra field is caught here and ends the test, before fields and columns are
    // compared pair by pair.
    ASSERT_EQ(rowFieldCount<Row>(), columns.size());
    // A default-built row is enough, since the lambda looks at the static type of a field and not
    // at its value.
    forEachRowField(Row{}, [&](const ColumnDef& column, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        // The lambda runs once per field, so the trace is what names the column in a failure
        // message.
        SCOPED_TRACE(column.name.toStdString());
        EXPECT_EQ(isOptional<T>, column.nullable);
        // The branch must be chosen at compile time: value_type doesn't exist on a plain field
        // type, and an ordinary if would not compile.
        if constexpr (isOptional<T>)
            EXPECT_EQ(kindOf<typename T::value_type>(), column.kind);
        else
            EXPECT_EQ(kindOf<T>(), column.kind);
    });
}

// A full row written with nulls and read back (with and without a prefix) is the same row,
// and equal rows hash alike.
TYPED_TEST(EveryRowClass, ColumnValuesReadBackToAnEqualRow) {
    using Row = TypeParam;
    const Row row = Sample<Row>::make();
    // Passing true keeps null columns in the list, which is what makes its length comparable with
    // the column count.
    const ColumnValues values = columnValues(row, true);
    // Fatal on purpose, as the loop below uses the same index into both lists.
    ASSERT_EQ(values.size(), RowMeta<Row>::table().columns.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].first, RowMeta<Row>::table().columns[i].name);

    const Row plain = readBack<Row>(resultRow(values));
    EXPECT_EQ(plain, row);
    // The prefix goes to both calls: the first puts it into the result's column names, the second
    // looks for them under it.
    const Row prefixed = readBack<Row>(resultRow(values, QStringLiteral("t")), QStringLiteral("t"));
    EXPECT_EQ(prefixed, row);
    EXPECT_EQ(std::hash<Row>{}(prefixed), std::hash<Row>{}(row));
    // Text is stricter than equality in places: 0.0 and -0.0 compare equal but print differently.
    EXPECT_EQ(toString(prefixed), toString(row));
}

TEST(RowEquality, EveryFieldTakesPartKeyIncluded) {
    const Contract a = fullContract();
    Contract b = a;
    EXPECT_EQ(a, b);
    // Each step changes one field of a fresh copy, so an inequality can come from that field
    // alone. Here a value is set against none; the next step sets two different values against
    // each other.
    b.syncedAt = std::nullopt;
    EXPECT_NE(a, b);
    b = a;
    b.syncedAt = at(t0 + 4);
    EXPECT_NE(a, b);
    b = a;
    // The sample's id is 12. Two rows with the same content but different keys are different rows.
    b.id = 99;
    EXPECT_NE(a, b);
    b = a;
    b.closureKind = ContractClosureKind::earlySettlement;
    EXPECT_NE(a, b);
}

TEST(RowEquality, RealsNumericallyAndDateTimesByInstant) {
    Contract a = fullContract();
    Contract b = a;
    // The two zeros differ in their sign bit but are numerically equal, so a hash taken over the
    // raw bytes would break the rule that equal rows hash alike.
    a.interestValue = 0.0;
    b.interestValue = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Contract>{}(a), std::hash<Contract>{}(b));

    // The same instant held in UTC and in local time.
    b.saleDate = a.saleDate.toUTC();
    // Guards the premise: if both dates had the same time spec, the comparison below would prove
    // nothing.
    ASSERT_EQ(b.saleDate.timeSpec(), Qt::UTC);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Contract>{}(a), std::hash<Contract>{}(b));

    // One millisecond is enough to make rows unequal, although the SQL form keeps whole seconds.
    b.saleDate = a.saleDate.addMSecs(1);
    EXPECT_NE(a, b);
}

// Three inserts leave two entries, since the second full row is found equal to the first. This
// needs hash and equality to agree.
TEST(RowHash, EqualRowsLandInOneSetEntry) {
    std::unordered_set<InstallmentRow> set;
    set.insert(fullInstallmentRow());
    set.insert(fullInstallmentRow());
    set.insert(sparseInstallmentRow());
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(sparseInstallmentRow()));
}

// ---- text forms ----

TEST(RowText, SyncMark) {
    EXPECT_EQ(toString(SyncMark{7, 3}), QStringLiteral("SyncMark(contractId: 7, value: 3)"));
}

// A required text that is empty prints as nothing after the colon, as phone1 does, while an empty
// optional prints as null.
TEST(RowText, CustomerWithEveryOptionalNone) {
    Customer c;
    c.id = 8;
    c.name = QStringLiteral("Ali");
    c.createdAt = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    EXPECT_EQ(toString(c),
              QStringLiteral("Customer(id: 8, name: Ali, phone1: , phone2: null, nationalId: null, "
                             "address: null, job: null, guarantorName: null, guarantorPhone: null, "
                             "guarantorNationalId: null, photoPath: null, idFrontPath: null, "
                             "idBackPath: null, notes: null, createdAt: 2024-03-05 00:00:00.000, "
                             "archived: false)"));
}

TEST(RowText, ContractPrintsRealsEnumsAndLocalDates) {
    Contract c = fullContract();
    // Dates are built from local calendar parts, so the expected text doesn't depend on the time
    // zone of the machine.
    c.saleDate = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    c.createdAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15, 250));
    c.closedAt = QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59));
    c.syncedAt = std::nullopt;
    c.marginType = MarginType::amount;
    c.interestValue = 0.1;
    EXPECT_EQ(
        toString(c),
        QStringLiteral("Contract(id: 12, customerId: 7, deviceName: Phone X, deviceSerial: SN-1, "
                       "supplierName: Supplier, saleDate: 2024-03-05 00:00:00.000, cost: 1000000, "
                       "marginType: MarginType.amount, marginValue: 10.0, margin: 100000, "
                       "cashPrice: 1100000, downPayment: 100000, financed: 1000000, "
                       "interestMode: InterestMode.monthlyPercent, interestValue: 0.1, "
                       "interestAmount: 300000, totalDeferred: 1300000, months: 12, "
                       "installmentAmount: 108500, roundingUnit: 500, dueDay: 5, "
                       "status: ContractStatusKind.completed, notes: n, "
                       "createdAt: 2024-03-05 09:30:15.250, closedAt: 2025-01-31 23:59:59.000, "
                       "closureKind: ContractClosureKind.repossession, writeOff: 2000, "
                       "saleKind: SaleKind.cash, lookupCode: AB12CD, syncedAt: null)"));
}

TEST(RowText, PaymentAndUser) {
    Payment p = sparsePayment();
    p.paidAt = QDateTime(QDate(2024, 6, 1), QTime(8, 5, 3));
    p.createdAt = p.paidAt;
    EXPECT_EQ(toString(p),
              QStringLiteral("Payment(id: 42, contractId: 12, amount: 10000, paidAt: 2024-06-01 "
                             "08:05:03.000, kind: PaymentKind.downPayment, method: "
                             "PaymentMethod.cash, note: null, installmentNumber: null, createdAt: "
                             "2024-06-01 08:05:03.000)"));
    EXPECT_EQ(toString(AppSetting{QStringLiteral("k"), QStringLiteral("v")}),
              QStringLiteral("AppSetting(key: k, value: v)"));
    // The comparison stops at createdAt, so neither the time nor the fields after it are checked
    // here.
    EXPECT_TRUE(
        toString(fullAppUser())
            .startsWith(QStringLiteral(
                "AppUser(id: 3, name: Mona, pinHash: h, pinSalt: s, role: UserRole.employee, "
                "permissions: 5, active: true, createdAt: ")));
}

TEST(RowText, RealsShortestRoundTripWithPointZeroForWholeValues) {
    struct Case {
        double value;
        const char* text;
    };
    // The pairs around the switch of notation matter most: 1e20 is written out in full while 1e21
    // gets an exponent, and 0.000001 stays decimal while 1.5e-7 does not. The ".0" is added to
    // whole values in decimal form, not to exponent forms such as 1e+21.
    const Case cases[] = {
        {10.0, "10.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-12.75, "-12.75"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789012.0, "123456789012.0"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e22, "1.5e+22"},
        {0.000001, "0.000001"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(realText(c.value), QString::fromLatin1(c.text)) << c.text;
        // NaN is unequal even to itself, so parsing back is tried for finite values alone.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(realText(c.value).toDouble(), c.value) << c.text;
        }
    }
}

// ---- column values ----

TEST(RowColumnValues, NullsLeftOutOrWritten) {
    Customer c = fullCustomer();
    c.notes = std::nullopt;
    const ColumnValues leftOut = columnValues(c, false);
    const ColumnValues written = columnValues(c, true);
    ASSERT_EQ(written.size(), 16u);
    ASSERT_EQ(leftOut.size(), 15u);
    // Index 13 is the place of notes in the table, counted from zero; it holds because nothing
    // before it was left out.
    EXPECT_EQ(written[13].first, QStringLiteral("notes"));
    EXPECT_TRUE(isNull(written[13].second));
    for (const auto& [name, value] : leftOut) EXPECT_NE(name, QStringLiteral("notes"));

    // The sparse customer keeps only the columns that hold a value.
    QStringList names;
    for (const auto& [name, value] : columnValues(sparseCustomer(), false)) names << name;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("phone1"),
                           QStringLiteral("created_at"), QStringLiteral("archived")}));
}

TEST(RowColumnValues, ValuesConvertedToTheirSqlForms) {
    Contract c = fullContract();
    c.saleDate = dateTimeFromUnixMillis(t0 * 1000 + 750);  // the milliseconds are dropped
    const ColumnValues v = columnValues(c, false);
    // A name that isn't found records a failure and yields a null value, so the test goes on to
    // the remaining columns.
    auto valueOf = [&](const char* name) {
        for (const auto& [n, value] : v)
            if (n == QLatin1String(name)) return value;
        ADD_FAILURE() << name;
        return SqlValue{};
    };
    EXPECT_EQ(valueOf("id"), SqlValue{std::int64_t{12}});
    EXPECT_EQ(valueOf("sale_date"), SqlValue{t0});
    // Enumerations are stored as integers, so changing the numeric value of an enumerator would
    // change the meaning of rows already saved.
    EXPECT_EQ(valueOf("margin_type"), SqlValue{std::int64_t{0}});
    EXPECT_EQ(valueOf("margin_value"), SqlValue{10.0});
    EXPECT_EQ(valueOf("interest_mode"), SqlValue{std::int64_t{1}});
    EXPECT_EQ(valueOf("status"), SqlValue{std::int64_t{1}});
    EXPECT_EQ(valueOf("closure_kind"), SqlValue{std::int64_t{1}});
    EXPECT_EQ(valueOf("sale_kind"), SqlValue{std::int64_t{1}});
    EXPECT_EQ(valueOf("device_name"), SqlValue{QStringLiteral("Phone X")});

    const ColumnValues r = columnValues(fullInstallmentRow(), false);
    // Booleans become the integers 1 and 0. The fixed positions rely on the full sample having a
    // value in the nullable columns before them, because nulls are left out here.
    EXPECT_EQ(r[7], (std::pair{QStringLiteral("settled"), SqlValue{std::int64_t{1}}}));
    EXPECT_EQ(r[11], (std::pair{QStringLiteral("note_done"), SqlValue{std::int64_t{0}}}));
}

// An invalid date-time in a required field raises an error and is not treated as a null that could
// be dropped.
TEST(RowColumnValues, InvalidDateTimeIsRefused) {
    Payment p = fullPayment();
    p.createdAt = QDateTime();
    EXPECT_THROW(columnValues(p, false), RangeError);
}
