/*
 * Checks how result rows become row objects: label prefixes, NULL and absent columns, number
 * kinds, enumeration indexes and date limits. Many tests take the columnValues of a full sample,
 * alter one entry using withValue or without, wrap the list with resultRow and read it. The rest
 * of such a row stays valid, so an error can be put down to the altered column. errorOf hands back
 * the message, which lets a test check that the column is named.
 */
#include <gtest/gtest.h>

#include "RowSamples.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"

using namespace samples;

namespace {

ColumnValues withValue(ColumnValues values, const char* column, SqlValue value) {
    // A column that is not in the list changes nothing, so a misspelt name shows up as "no error"
    // in tests that expect one. Names must be unique, because value is moved into its match.
    for (auto& [name, v] : values)
        if (name == QLatin1String(column)) v = std::move(value);
    return values;
}

ColumnValues without(ColumnValues values, const char* column) {
    // Drops the label itself, which is another case than a label whose value is NULL.
    std::erase_if(values, [&](const auto& e) { return e.first == QLatin1String(column); });
    return values;
}

// The valid starting point of the contract tests. id must be among these columns, as one test sets
// it to NULL and removes it.
ColumnValues contractColumns() {
    return columnValues(fullContract(), true);
}

// Runs f and returns the message of the expected Error. No exception, or a different
// std::exception, is recorded as a failure and gives an empty text, so a contains check on it
// fails too. FAIL would not compile here, since the function returns a value.
template <class Error, class F>
QString errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

}  // namespace

TEST(RowReaders, CustomerWithEveryOptionalColumnNull) {
    // phone1 holds an empty text, which counts as a value, while SqlValue{} is NULL. created_at is
    // in seconds, unlike the milliseconds used in JSON.
    const ColumnValues values = {{QStringLiteral("id"), std::int64_t{8}},
                                 {QStringLiteral("name"), QStringLiteral("Ali")},
                                 {QStringLiteral("phone1"), QString()},
                                 {QStringLiteral("phone2"), SqlValue{}},
                                 {QStringLiteral("national_id"), SqlValue{}},
                                 {QStringLiteral("address"), SqlValue{}},
                                 {QStringLiteral("job"), SqlValue{}},
                                 {QStringLiteral("guarantor_name"), SqlValue{}},
                                 {QStringLiteral("guarantor_phone"), SqlValue{}},
                                 {QStringLiteral("guarantor_national_id"), SqlValue{}},
                                 {QStringLiteral("photo_path"), SqlValue{}},
                                 {QStringLiteral("id_front_path"), SqlValue{}},
                                 {QStringLiteral("id_back_path"), SqlValue{}},
                                 {QStringLiteral("notes"), SqlValue{}},
                                 {QStringLiteral("created_at"), t0},
                                 {QStringLiteral("archived"), std::int64_t{0}}};
    const Customer c = readCustomerRow(resultRow(values));
    Customer expected;
    expected.id = 8;
    expected.name = QStringLiteral("Ali");
    expected.phone1 = QString();
    expected.createdAt = at(t0);
    EXPECT_EQ(c, expected);
    EXPECT_FALSE(c.phone2 || c.nationalId || c.address || c.job || c.guarantorName ||
                 c.guarantorPhone || c.guarantorNationalId || c.photoPath || c.idFrontPath ||
                 c.idBackPath || c.notes);
    // The eleven nullable columns, phone2 to notes, each print as null once.
    EXPECT_EQ(toString(c).count(QStringLiteral(": null")), 11);

    // Missing labels of nullable columns read as NULL too.
    const ColumnValues bare = {values[0], values[1], values[2], values[14], values[15]};
    // The entries kept are id, name, phone1, created_at and archived, the columns that may not be
    // NULL.
    EXPECT_EQ(readCustomerRow(resultRow(bare)), expected);
}

TEST(RowReaders, PrefixedLabelsAreReadAndUnprefixedOnesIgnored) {
    const Customer full = fullCustomer();
    const ColumnValues values = columnValues(full, true);
    ColumnValues both = columnValues(sparseCustomer(), true);  // unprefixed decoys
    // The list now has 8 under id and 7 under c.id, much like a join of tables with equal column
    // names. The prefix alone decides which set is read.
    for (const auto& [name, value] : values) both.emplace_back(QStringLiteral("c.") + name, value);
    EXPECT_EQ(readCustomerRow(resultRow(both), QStringLiteral("c")), full);
    EXPECT_EQ(readCustomerRow(resultRow(both)), sparseCustomer());

    // With only unprefixed labels a prefixed read finds nothing for NOT NULL columns.
    const QString msg =
        errorOf<TypeError>([&] { readCustomerRow(resultRow(values), QStringLiteral("c")); });
    // The message gives the label that was looked for, prefix included.
    EXPECT_TRUE(msg.contains(QStringLiteral("c.id"))) << msg.toStdString();
}

TEST(RowReaders, ClosureKindIndexes) {
    struct Case {
        SqlValue stored;
        std::optional<ContractClosureKind> expected;
    };
    // A stored 0 means earlySettlement and must stay apart from NULL.
    const Case cases[] = {{std::int64_t{0}, ContractClosureKind::earlySettlement},
                          {std::int64_t{1}, ContractClosureKind::repossession},
                          {SqlValue{}, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(readContractRow(resultRow(withValue(contractColumns(), "closure_kind", c.stored)))
                      .closureKind,
                  c.expected);
    }
    EXPECT_THROW(
        readContractRow(resultRow(withValue(contractColumns(), "closure_kind", std::int64_t{2}))),
        IndexError);
    // Called directly, the conversion passes none through and refuses a negative index.
    EXPECT_EQ(closureKindFromIndex(std::nullopt), std::nullopt);
    EXPECT_EQ(closureKindFromIndex(1), ContractClosureKind::repossession);
    EXPECT_THROW(closureKindFromIndex(-1), IndexError);
}

TEST(RowReaders, EnumerationIndexOutOfRangeFails) {
    EXPECT_THROW(
        readContractRow(resultRow(withValue(contractColumns(), "status", std::int64_t{4}))),
        IndexError);
    // A check of the upper bound alone would let -1 through.
    EXPECT_THROW(
        readContractRow(resultRow(withValue(contractColumns(), "margin_type", std::int64_t{-1}))),
        IndexError);
    // other is method 4, so 5 is the first index past the end.
    EXPECT_THROW(readPaymentRow(resultRow(
                     withValue(columnValues(fullPayment(), true), "method", std::int64_t{5}))),
                 IndexError);
    EXPECT_THROW(readAppUserRow(resultRow(
                     withValue(columnValues(fullAppUser(), true), "role", std::int64_t{2}))),
                 IndexError);
}

TEST(RowReaders, NotNullColumnThatReadsNullOrIsMissingFailsNamingTheColumn) {
    // The columns span integer, text, date-time, real and enumeration, so that no kind quietly
    // turns NULL into a default such as 0 or an empty text.
    const char* columns[] = {"id",     "device_name", "sale_date", "margin_value",
                             "status", "created_at",  "sale_kind"};
    for (const char* column : columns) {
        // Adds the column name to failures raised inside the loop.
        SCOPED_TRACE(column);
        const QString nullMsg = errorOf<TypeError>(
            [&] { readContractRow(resultRow(withValue(contractColumns(), column, SqlValue{}))); });
        EXPECT_TRUE(nullMsg.contains(QLatin1String(column))) << nullMsg.toStdString();
        // A missing label must fail like NULL does, so a query that forgets a required column is
        // noticed.
        const QString missingMsg = errorOf<TypeError>(
            [&] { readContractRow(resultRow(without(contractColumns(), column))); });
        EXPECT_TRUE(missingMsg.contains(QLatin1String(column)));
    }
    // A nullable column whose label is missing reads as none.
    EXPECT_EQ(readContractRow(resultRow(without(contractColumns(), "synced_at"))).syncedAt,
              std::nullopt);
}

TEST(RowReaders, BooleansReadZeroAsFalseAndAnythingElseAsTrue) {
    const ColumnValues base = columnValues(fullInstallmentRow(), true);
    struct Case {
        std::int64_t stored;
        bool expected;
    };
    // This is looser than JSON, where an integer is refused for a boolean. The sample has missed
    // set, so the 0 case proves that the stored value is used.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        EXPECT_EQ(readInstallmentRow(resultRow(withValue(base, "missed", c.stored))).missed,
                  c.expected)
            << c.stored;
    }
}

TEST(RowReaders, IntegerInARealColumnIsTakenAsAReal) {
    // The sample already has 10.0 here, so only the stored kind changes, from real to integer.
    const Contract c = readContractRow(resultRow(withValue(
        withValue(contractColumns(), "margin_value", std::int64_t{10}), "interest_value", 2.5)));
    EXPECT_EQ(c.marginValue, 10.0);
    EXPECT_EQ(c.interestValue, 2.5);
}

TEST(RowReaders, ValuesOfTheWrongKindFailCleanly) {
    struct Case {
        const char* column;
        SqlValue value;
    };
    // Nothing is converted by guesswork: text that looks like a number is not parsed, and 1.0 is
    // no index although it is whole.
    const Case cases[] = {
        {"cost", QStringLiteral("12")},               // text for an integer
        {"due_day", 5.5},                             // real for an integer
        {"sale_date", QStringLiteral("2024-01-01")},  // text for a date-time
        {"status", 1.0},                              // real for an enumeration
        {"margin_value", QStringLiteral("10")},       // text for a real
        {"device_name", std::int64_t{5}},             // integer for a text
        {"closure_kind", QStringLiteral("x")},        // text in a nullable enumeration
    };
    for (const auto& c : cases) {
        const QString msg = errorOf<TypeError>(
            [&] { readContractRow(resultRow(withValue(contractColumns(), c.column, c.value))); });
        EXPECT_TRUE(msg.contains(QLatin1String(c.column))) << c.column;
    }
    // A boolean column takes integers only; the text 1 is not read as true.
    EXPECT_THROW(readInstallmentRow(resultRow(withValue(columnValues(fullInstallmentRow(), true),
                                                        "settled", QStringLiteral("1")))),
                 TypeError);
}

TEST(RowReaders, DateTimeOutOfRangeFails) {
    // The column holds seconds. Turning this value into milliseconds would multiply it by 1000 and
    // overflow std::int64_t, so the limit has to be checked before that step.
    EXPECT_THROW(readContractRow(resultRow(withValue(contractColumns(), "sale_date",
                                                     std::numeric_limits<std::int64_t>::max()))),
                 RangeError);
}

TEST(RowReaders, SyncMarkAndLookupDeletionWithoutPrefix) {
    // Labels are spelt out here and not taken from columnValues, so the column names themselves
    // are tested.
    const SyncMark mark =
        readSyncMarkRow(resultRow({{QStringLiteral("contract_id"), std::int64_t{7}},
                                   {QStringLiteral("value"), std::int64_t{3}}}));
    EXPECT_EQ(mark, (SyncMark{7, 3}));
    const LookupDeletion d =
        readLookupDeletionRow(resultRow({{QStringLiteral("lookup_code"), QStringLiteral("AB12CD")},
                                         {QStringLiteral("requested_at"), t0}}));
    EXPECT_EQ(d, sampleLookupDeletion());
    EXPECT_EQ(d.requestedAt.timeSpec(), Qt::LocalTime);
}
