/*
 * Pins down the JSON form of the row classes: exact texts from the writers, key order against the
 * RowMeta tables, rows that come back equal through text, and readers given altered objects.
 * Reading tests take a sample's own JSON, change a key using with or withoutKey, and check the
 * value or error class. TypeError stands for a wrong kind or a missing required key, IndexError
 * for an enumeration index out of range, RangeError for a number or date that does not fit, and
 * FormatError for an unusable date. The last tests call the shared encode and decode functions
 * directly.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>

#include "RowSamples.h"
#include "data/RowJson.h"
#include "data/RowMeta.h"

using namespace samples;

namespace {

// Malformed text makes parse throw, which fails the calling test.
RowJson parse(const char* text) {
    return RowJson::parse(text);
}

// A JSON object with one key replaced (or added).
RowJson with(RowJson json, const char* key, RowJson value) {
    // The object was taken by value, so callers can reuse one base and nest calls. A replaced key
    // keeps its place and a new one goes to the end.
    json[key] = std::move(value);
    return json;
}

// Removes the key from a copy, to test absence apart from an explicit null.
RowJson withoutKey(RowJson json, const char* key) {
    json.erase(key);
    return json;
}

// Field names of a row class in order, as the table lists them.
template <class Row>
std::vector<std::string> fieldNames() {
    std::vector<std::string> names;
    // Takes the field name, which is the JSON key, and not the column name: nationalId here,
    // national_id in a result row.
    for (const auto& c : RowMeta<Row>::table().columns) names.push_back(c.field.toStdString());
    return names;
}

// items() walks the object in its stored order, so a comparison with fieldNames checks the order
// as well as the names.
std::vector<std::string> keysOf(const RowJson& json) {
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    return keys;
}

}  // namespace

// ---- golden texts of the snapshot classes ----

TEST(RowJsonGolden, Customer) {
    // Compared as whole text, so key order, escaping and number form all count. Arabic letters
    // stay unescaped, the quotes in notes get backslashes, and createdAt is in milliseconds: t0 =
    // 1709632800 becomes 1709632800000.
    EXPECT_EQ(
        customerToJson(fullCustomer()).dump(),
        R"({"id":7,"name":"علي حسن","phone1":"01001234567","phone2":"01117654321",)"
        R"("nationalId":"29001011234567","address":"شارع النيل","job":"نجار",)"
        R"("guarantorName":"حسن","guarantorPhone":"0123","guarantorNationalId":"2800",)"
        R"("photoPath":"/p/photo.jpg","idFrontPath":"/p/front.jpg","idBackPath":"/p/back.jpg",)"
        R"("notes":"notes \"quoted\"","createdAt":1709632800000,"archived":true})");
    // phone1 is required and stays an empty text, while unset optional fields are written as null
    // and not left out.
    EXPECT_EQ(customerToJson(sparseCustomer()).dump(),
              R"({"id":8,"name":"Ali","phone1":"","phone2":null,"nationalId":null,"address":null,)"
              R"("job":null,"guarantorName":null,"guarantorPhone":null,"guarantorNationalId":null,)"
              R"("photoPath":null,"idFrontPath":null,"idBackPath":null,"notes":null,)"
              R"("createdAt":1709632860000,"archived":false})");
}

// Enumerations are written as their index: percent is 0, while monthlyPercent, completed,
// repossession and cash are each 1. Reordering the enumerators would change the meaning of JSON
// already written.
TEST(RowJsonGolden, Contract) {
    EXPECT_EQ(
        contractToJson(fullContract()).dump(),
        R"({"id":12,"customerId":7,"deviceName":"Phone X","deviceSerial":"SN-1",)"
        R"("supplierName":"Supplier","saleDate":1709632800000,"cost":1000000,"marginType":0,)"
        R"("marginValue":10.0,"margin":100000,"cashPrice":1100000,"downPayment":100000,)"
        R"("financed":1000000,"interestMode":1,"interestValue":2.5,"interestAmount":300000,)"
        R"("totalDeferred":1300000,"months":12,"installmentAmount":108500,"roundingUnit":500,)"
        R"("dueDay":5,"status":1,"notes":"n","createdAt":1709632801000,)"
        R"("closedAt":1709632802000,"closureKind":1,"writeOff":2000,"saleKind":1,)"
        R"("lookupCode":"AB12CD","syncedAt":1709632803000})");
    // The sparse contract keeps the full one's other values, so only the stretches with nulls are
    // checked. writeOff is not optional and still holds 2000.
    const std::string sparse = contractToJson(sparseContract()).dump();
    EXPECT_NE(sparse.find(R"("closedAt":null,"closureKind":null,"writeOff":2000)"),
              std::string::npos)
        << sparse;
    // The closing brace in the pattern also proves that syncedAt is the last key.
    EXPECT_NE(sparse.find(R"("lookupCode":null,"syncedAt":null})"), std::string::npos);
}

TEST(RowJsonGolden, InstallmentRow) {
    EXPECT_EQ(installmentRowToJson(fullInstallmentRow()).dump(),
              R"({"id":31,"contractId":12,"number":3,"dueDate":1709632800000,"amountDue":108500,)"
              R"("originalAmount":108000,"amountPaid":50000,"settled":true,"paidAt":1709632810000,)"
              R"("lateFeePaid":1500,"note":"call","noteDone":false,"missed":true,"writtenOff":700,)"
              R"("writtenOffAt":1709632811000,"promisedAt":1709632812000})");
    // The due date lies one day after t0: 1709632800 + 86400 = 1709719200 seconds, written with
    // three more zeros. Amounts and flags that were not set appear as 0 and false, never as null.
    EXPECT_EQ(installmentRowToJson(sparseInstallmentRow()).dump(),
              R"({"id":32,"contractId":12,"number":4,"dueDate":1709719200000,"amountDue":108500,)"
              R"("originalAmount":0,"amountPaid":0,"settled":false,"paidAt":null,"lateFeePaid":0,)"
              R"("note":null,"noteDone":false,"missed":false,"writtenOff":0,"writtenOffAt":null,)"
              R"("promisedAt":null})");
}

TEST(RowJsonGolden, Payment) {
    EXPECT_EQ(paymentToJson(fullPayment()).dump(),
              R"({"id":41,"contractId":12,"amount":25000,"paidAt":1709632800000,"kind":2,)"
              R"("method":2,"note":"late","installmentNumber":3,"createdAt":1709632805000})");
    // downPayment and cash both have index 0, which must be written as a number and not be taken
    // for an absent value as the note is.
    EXPECT_EQ(paymentToJson(sparsePayment()).dump(),
              R"({"id":42,"contractId":12,"amount":10000,"paidAt":1709632800000,"kind":0,)"
              R"("method":0,"note":null,"installmentNumber":null,"createdAt":1709632800000})");
}

TEST(RowJsonGolden, ExtraPhoto) {
    EXPECT_EQ(extraPhotoToJson(sampleExtraPhoto()).dump(),
              R"({"id":12,"customerId":3,"path":"/p/x.jpg","addedAt":1709632800000})");
}

// Every writer puts every field under its name, in field order, null ones included.
TEST(RowJsonWriters, EveryKeyInFieldOrder) {
    // Sparse samples serve wherever one exists, because a writer that skipped null fields would
    // give a shorter key list and be caught here.
    EXPECT_EQ(keysOf(customerToJson(sparseCustomer())), fieldNames<Customer>());
    EXPECT_EQ(keysOf(contractToJson(sparseContract())), fieldNames<Contract>());
    EXPECT_EQ(keysOf(installmentRowToJson(sparseInstallmentRow())), fieldNames<InstallmentRow>());
    EXPECT_EQ(keysOf(paymentToJson(sparsePayment())), fieldNames<Payment>());
    EXPECT_EQ(keysOf(expenseToJson(fullExpense())), fieldNames<Expense>());
    EXPECT_EQ(keysOf(appSettingToJson(sampleSetting())), fieldNames<AppSetting>());
    EXPECT_EQ(keysOf(appUserToJson(fullAppUser())), fieldNames<AppUser>());
    EXPECT_EQ(keysOf(auditLogDataToJson(sparseAuditLog())), fieldNames<AuditLogData>());
    EXPECT_EQ(keysOf(syncMarkToJson(sampleSyncMark())), fieldNames<SyncMark>());
    EXPECT_EQ(keysOf(extraPhotoToJson(sampleExtraPhoto())), fieldNames<ExtraPhoto>());
    EXPECT_EQ(keysOf(lookupDeletionToJson(sampleLookupDeletion())), fieldNames<LookupDeletion>());

    // These classes have no golden test of their own, so their exact texts are checked here.
    EXPECT_EQ(appUserToJson(fullAppUser()).dump(),
              R"({"id":3,"name":"Mona","pinHash":"h","pinSalt":"s","role":1,"permissions":5,)"
              R"("active":true,"createdAt":1709632800000,"lastLoginAt":1709632900000,"pinFails":2,)"
              R"("pinLockedUntil":1709633000000,"recoveryQuestion":"q","recoveryAnswerHash":"ah",)"
              R"("recoveryAnswerSalt":"as"})");
    EXPECT_EQ(auditLogDataToJson(sparseAuditLog()).dump(),
              R"({"id":10,"at":1709632800000,"userName":"","action":"x","contractId":null,)"
              R"("paymentId":null,"details":"","snapshot":null,"undoOf":null})");
    EXPECT_EQ(syncMarkToJson(sampleSyncMark()).dump(), R"({"contractId":7,"value":3})");
    EXPECT_EQ(lookupDeletionToJson(sampleLookupDeletion()).dump(),
              R"({"lookupCode":"AB12CD","requestedAt":1709632800000})");
    EXPECT_EQ(appSettingToJson(sampleSetting()).dump(), R"({"key":"currency","value":"EGP"})");
}

// ---- round trips through the JSON text ----

TEST(RowJsonRoundTrip, RowsComeBackEqualThroughTheText) {
    // Going through text matters: the parser picks number kinds anew and stores a non-negative
    // integer as unsigned, so a reader may meet another kind than the writer produced.
    auto text = [](const RowJson& j) { return RowJson::parse(j.dump()); };
    for (const Customer& c : {fullCustomer(), sparseCustomer()})
        EXPECT_EQ(customerFromJson(text(customerToJson(c))), c);
    for (const Contract& c : {fullContract(), sparseContract()})
        EXPECT_EQ(contractFromJson(text(contractToJson(c))), c);
    for (const InstallmentRow& r : {fullInstallmentRow(), sparseInstallmentRow()})
        EXPECT_EQ(installmentRowFromJson(text(installmentRowToJson(r))), r);
    for (const Payment& p : {fullPayment(), sparsePayment()})
        EXPECT_EQ(paymentFromJson(text(paymentToJson(p))), p);
    EXPECT_EQ(extraPhotoFromJson(text(extraPhotoToJson(sampleExtraPhoto()))), sampleExtraPhoto());

    // Reals with long expansions and dates before the epoch come back exactly.
    Contract c = fullContract();
    c.marginValue = 1.0 / 3.0;
    c.interestValue = 1e-9;
    // One year before the epoch: -86400 * 365 = -31536000 seconds, which gives a negative
    // millisecond count in the JSON.
    c.saleDate = at(-86'400 * 365);
    const Contract back = contractFromJson(text(contractToJson(c)));
    EXPECT_EQ(back, c);
    // QDateTime equality compares instants, so local time needs a check of its own.
    EXPECT_EQ(back.saleDate.timeSpec(), Qt::LocalTime);
}

// ---- reading ----

TEST(RowJsonRead, MissingNullableKeyIsNoneMissingRequiredKeyFails) {
    const RowJson full = paymentToJson(fullPayment());
    EXPECT_EQ(paymentFromJson(withoutKey(full, "installmentNumber")).installmentNumber,
              std::nullopt);
    // Absent and null are treated alike, so a required amount fails both ways.
    EXPECT_THROW(paymentFromJson(withoutKey(full, "amount")), TypeError);
    EXPECT_THROW(paymentFromJson(with(full, "amount", nullptr)), TypeError);
    EXPECT_THROW(customerFromJson(withoutKey(customerToJson(fullCustomer()), "archived")),
                 TypeError);
}

TEST(RowJsonRead, ClosureKind) {
    const RowJson full = contractToJson(fullContract());
    // null, 0 and 1 are the accepted values. 0 is a real index, earlySettlement, and must not turn
    // into none.
    EXPECT_EQ(contractFromJson(with(full, "closureKind", nullptr)).closureKind, std::nullopt);
    EXPECT_EQ(contractFromJson(with(full, "closureKind", 0)).closureKind,
              ContractClosureKind::earlySettlement);
    EXPECT_EQ(contractFromJson(with(full, "closureKind", 1)).closureKind,
              ContractClosureKind::repossession);
    EXPECT_THROW(contractFromJson(with(full, "closureKind", 2)), IndexError);
    EXPECT_THROW(contractFromJson(with(full, "status", -1)), IndexError);
    // The kind of the value decides first: a text is a TypeError, while an integer below zero or
    // past the end is an IndexError.
    EXPECT_THROW(contractFromJson(with(full, "marginType", "percent")), TypeError);
}

TEST(RowJsonRead, RealsAcceptIntegers) {
    const RowJson full = contractToJson(fullContract());
    // A JSON text may hold 10 where a real is meant, so integers are welcome here. The reverse
    // does not hold: 7.0 for an integer field is refused further down.
    const Contract c = contractFromJson(with(with(full, "marginValue", 10), "interestValue", 3));
    EXPECT_EQ(c.marginValue, 10.0);
    EXPECT_EQ(c.interestValue, 3.0);
    // Written back, the integer read as a real stays a real.
    EXPECT_NE(contractToJson(c).dump().find(R"("marginValue":10.0,)"), std::string::npos);
}

TEST(RowJsonRead, MillisecondDates) {
    const RowJson photo = extraPhotoToJson(sampleExtraPhoto());
    // A whole second, (t0 + 7) * 1000 = 1709632807000, must equal the date built from seconds.
    const ExtraPhoto whole = extraPhotoFromJson(with(photo, "addedAt", (t0 + 7) * 1000));
    EXPECT_EQ(whole.addedAt, at(t0 + 7));
    EXPECT_EQ(whole.addedAt.timeSpec(), Qt::LocalTime);
    // The extra 250 ms must survive; a reader that went through whole seconds would lose them.
    const ExtraPhoto withMillis = extraPhotoFromJson(with(photo, "addedAt", t0 * 1000 + 250));
    EXPECT_EQ(withMillis.addedAt.toMSecsSinceEpoch(), t0 * 1000 + 250);

    // The limits are inclusive on both sides of the epoch, and one millisecond further is refused.
    EXPECT_EQ(
        extraPhotoFromJson(with(photo, "addedAt", maxDateTimeMillis)).addedAt.toMSecsSinceEpoch(),
        maxDateTimeMillis);
    EXPECT_EQ(
        extraPhotoFromJson(with(photo, "addedAt", -maxDateTimeMillis)).addedAt.toMSecsSinceEpoch(),
        -maxDateTimeMillis);
    EXPECT_THROW(extraPhotoFromJson(with(photo, "addedAt", maxDateTimeMillis + 1)), RangeError);
    EXPECT_THROW(extraPhotoFromJson(with(photo, "addedAt", -maxDateTimeMillis - 1)), RangeError);
    // This value does not fit std::int64_t. A plain cast would wrap it to -1, an acceptable date
    // one millisecond before the epoch, so the range has to be checked before any conversion.
    EXPECT_THROW(
        extraPhotoFromJson(with(photo, "addedAt", std::numeric_limits<std::uint64_t>::max())),
        RangeError);
}

TEST(RowJsonRead, TextDates) {
    const RowJson photo = extraPhotoToJson(sampleExtraPhoto());
    auto read = [&](const char* text) {
        return extraPhotoFromJson(with(photo, "addedAt", text)).addedAt;
    };

    // Text without a zone is local time. The expected values are built as local QDateTime too, so
    // they hold in whatever zone the test runs.
    const QDateTime localMidnight = read("2024-06-01T00:00:00");
    EXPECT_EQ(localMidnight, QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    EXPECT_EQ(localMidnight.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(read("2024-06-01T10:20:30.456"),
              QDateTime(QDate(2024, 6, 1), QTime(10, 20, 30, 456)));
    EXPECT_EQ(read("2024-06-01"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    // A zone designator names the instant.
    EXPECT_EQ(read("2024-06-01T00:00:00Z"), QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
    // 03:00 at three hours ahead of UTC is midnight UTC, the same instant as in the check above.
    EXPECT_EQ(read("2024-06-01T03:00:00+03:00"),
              QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));

    // Local midnight of the day Egypt's clocks jump at midnight is the first moment of that day.
    const QDateTime jumpDay = read("2024-04-26T00:00:00");
    // ASSERT ends the test here, since the comparisons below would say little about an invalid
    // date.
    ASSERT_TRUE(jumpDay.isValid());
    EXPECT_EQ(jumpDay, QDate(2024, 4, 26).startOfDay());
    // In Egypt that day starts at 01:00, so 00:30 does not exist and maps to 01:30, half an hour
    // after the start. In a zone without the jump the day starts at 00:00 and the result is 00:30,
    // so the check holds there too.
    EXPECT_EQ(read("2024-04-26T00:30:00"), QDate(2024, 4, 26).startOfDay().addSecs(1800));
    EXPECT_EQ(read("2024-04-26"), QDate(2024, 4, 26).startOfDay());

    // Besides the empty text and a plain word, these have month 13, hour 25, trailing letters, and
    // a T with no time after it. A good beginning is not enough, although 2024-06-01 alone is
    // accepted above.
    for (const char* bad : {"", "yesterday", "2024-13-01T00:00:00", "2024-06-01T25:00:00",
                            "2024-06-01xyz", "2024-06-01T"}) {
        EXPECT_THROW(read(bad), FormatError) << bad;
    }
    // Other kinds of value are no date either.
    EXPECT_THROW(extraPhotoFromJson(with(photo, "addedAt", 1.5)), FormatError);
    // Dates may come as integers or as text, so a value that is neither is reported as a
    // FormatError and not as a TypeError.
    EXPECT_THROW(extraPhotoFromJson(with(photo, "addedAt", true)), FormatError);
}

TEST(RowJsonRead, ValuesOfTheWrongKindFail) {
    const RowJson customer = customerToJson(fullCustomer());
    struct Case {
        const char* key;
        RowJson value;
    };
    // Kinds are strict: 7.0 is refused for an integer although it is whole, and 1 is refused for a
    // boolean. phone2 and notes show that an optional field allows null but still no value of
    // another kind.
    const Case cases[] = {
        {"id", "7"},
        {"id", 7.0},
        {"name", 5},
        {"phone2", false},
        {"archived", 1},
        {"archived", "true"},
        {"notes", RowJson::array()},
    };
    for (const auto& c : cases) {
        try {
            customerFromJson(with(customer, c.key, c.value));
            // ADD_FAILURE does not leave the loop, so the remaining cases still run.
            ADD_FAILURE() << c.key << " " << c.value.dump();
        } catch (const TypeError& e) {
            // The message must name the key, so that the offending field can be found among many.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.key))) << e.what();
        }
    }
    // An integer that is too large for std::int64_t has the right kind, hence RangeError and not
    // TypeError.
    EXPECT_THROW(customerFromJson(with(customer, "id", std::numeric_limits<std::uint64_t>::max())),
                 RangeError);
    EXPECT_THROW(
        installmentRowFromJson(with(installmentRowToJson(fullInstallmentRow()), "settled", 0)),
        TypeError);
    EXPECT_THROW(contractFromJson(with(contractToJson(fullContract()), "marginValue", "10")),
                 TypeError);
    // Valid JSON that is not an object must fail with the readers' own error, not with one from
    // the JSON library.
    for (const char* notAnObject : {"null", "[]", "5", "\"x\""})
        EXPECT_THROW(paymentFromJson(parse(notAnObject)), TypeError) << notAnObject;
}

TEST(RowJsonRead, UnknownKeysAreIgnored) {
    RowJson json = paymentToJson(fullPayment());
    // Extra keys do no harm, even one close to a real name such as id2, because fields are matched
    // by their exact key.
    json["somethingNew"] = "x";
    json["id2"] = RowJson::object();
    EXPECT_EQ(paymentFromJson(json), fullPayment());
    // Key order does not matter on reading.
    EXPECT_EQ(extraPhotoFromJson(
                  parse(R"({"addedAt":1709632800000,"path":"/p/x.jpg","customerId":3,"id":12})")),
              sampleExtraPhoto());
}

// ---- the shared value rules ----

TEST(RowJsonValue, EncodeEachKind) {
    EXPECT_EQ(encodeRowJsonValue(std::int64_t{-5}).dump(), "-5");
    // A whole real keeps its .0, so the text still tells reals from integers.
    EXPECT_EQ(encodeRowJsonValue(10.0).dump(), "10.0");
    EXPECT_EQ(encodeRowJsonValue(QStringLiteral("نص")).dump(), "\"نص\"");
    EXPECT_EQ(encodeRowJsonValue(true).dump(), "true");
    EXPECT_EQ(encodeRowJsonValue(PaymentMethod::other).dump(), "4");
    // An empty optional becomes null; a filled one is written just like its plain value.
    EXPECT_EQ(encodeRowJsonValue(std::optional<ContractClosureKind>{}).dump(), "null");
    EXPECT_EQ(
        encodeRowJsonValue(std::optional<ContractClosureKind>{ContractClosureKind::repossession})
            .dump(),
        "1");
    // One second and five milliseconds after the epoch: 1 * 1000 + 5 = 1005.
    EXPECT_EQ(encodeRowJsonValue(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 5), Qt::UTC)).dump(),
              "1005");
    EXPECT_EQ(encodeRowJsonValue(OptText{}).dump(), "null");
}

TEST(RowJsonValue, NonFiniteRealsAndInvalidDatesHaveNoJsonForm) {
    // JSON has no NaN or infinity, and the JSON library would write them as null, which a required
    // real cannot be read from. Encoding throws instead, so the loss shows when writing.
    EXPECT_THROW(encodeRowJsonValue(std::numeric_limits<double>::quiet_NaN()), RangeError);
    EXPECT_THROW(encodeRowJsonValue(std::numeric_limits<double>::infinity()), RangeError);
    EXPECT_THROW(encodeRowJsonValue(QDateTime()), RangeError);
    Contract c = fullContract();
    // One field that cannot be encoded fails the whole row; the caller gets no partial object.
    c.interestValue = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(contractToJson(c), RangeError);
}

TEST(RowJsonValue, DecodeEachKind) {
    EXPECT_EQ(decodeRowJsonValue<std::int64_t>(RowJson(-5)), -5);
    // The largest std::int64_t is still in range; the RangeError cases above use the unsigned
    // maximum.
    EXPECT_EQ(decodeRowJsonValue<std::int64_t>(RowJson(std::numeric_limits<std::int64_t>::max())),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(decodeRowJsonValue<double>(RowJson(2)), 2.0);
    // Escaped letters decode to the same text as the plain ones written by the encoder.
    EXPECT_EQ(decodeRowJsonValue<QString>(parse("\"\\u0646\\u0635\"")), QStringLiteral("نص"));
    EXPECT_EQ(decodeRowJsonValue<OptInt>(RowJson(nullptr)), std::nullopt);
    EXPECT_EQ(decodeRowJsonValue<OptInt>(RowJson(3)), 3);
    EXPECT_EQ(decodeRowJsonValue<PaymentKind>(RowJson(1)), PaymentKind::installment);
    // employee has index 1, so 2 is just past the end.
    EXPECT_THROW(decodeRowJsonValue<UserRole>(RowJson(2)), IndexError);
    // Null needs an optional type: a plain bool refuses it and does not fall back to false.
    EXPECT_THROW(decodeRowJsonValue<bool>(RowJson(nullptr)), TypeError);
    EXPECT_EQ(decodeRowJsonValue<OptDateTime>(RowJson(nullptr)), std::nullopt);
}
