#include <gtest/gtest.h>

#include "data/Errors.h"
#include "lookup/LookupContract.h"
#include "testkit/QtPrinters.h"

namespace {

using Json = nlohmann::ordered_json;

QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

LookupContract sample() {
    LookupContract c;
    c.code = QStringLiteral("ZR-ABCD-EFG-HJK");
    c.customerName = QStringLiteral("محمود عبد العزيز");
    c.itemName = QStringLiteral("تلاجة 16 قدم");
    c.monthsTotal = 2;
    c.monthsPaid = 1;
    c.installmentAmount = 150050;
    c.remaining = 150050;
    c.nextDue = at(1772661600000);
    c.endDate = at(1772661600000);
    c.overdue = true;
    c.done = false;
    c.contractTotal = 400100;
    c.downPayment = 100000;
    c.increase = 30100;
    c.rows = {LookupScheduleRow{1, at(1770242400000), 150050, 150050, true, at(1770300000123)},
              LookupScheduleRow{2, at(1772661600000), 150050, 0, false, std::nullopt}};
    c.shopName = QStringLiteral("معرض الأمانة");
    c.shopPhone = QString();
    c.updatedAt = at(1772700000999);
    return c;
}

// The wire form, key for key and in order: what the server stores and customer mode reads.
TEST(LookupContract, GoldenJson) {
    const char* golden =
        R"({"c":"ZR-ABCD-EFG-HJK","n":"محمود عبد العزيز","d":"تلاجة 16 قدم","mt":2,"mp":1,)"
        R"("ia":150050,"r":150050,"nd":1772661600000,"ed":1772661600000,"o":true,"done":false,)"
        R"("ct":400100,"dp":100000,"int":30100,"s":[{"i":1,"d":1770242400000,"a":150050,)"
        R"("p":150050,"s":true,"pa":1770300000123},{"i":2,"d":1772661600000,"a":150050,"p":0,)"
        R"("s":false}],"bn":"معرض الأمانة","u":1772700000999})";
    EXPECT_EQ(lookupContractToJson(sample()).dump(), golden);
    EXPECT_EQ(lookupContractFromJson(Json::parse(golden)), sample());

    LookupContract bare;
    bare.updatedAt = at(0);
    EXPECT_EQ(lookupContractToJson(bare).dump(),
              R"({"c":"","n":"","d":"","mt":0,"mp":0,"ia":0,"r":0,"nd":null,"ed":null,)"
              R"("o":false,"done":false,"ct":0,"dp":0,"int":0,"s":[],"u":0})");
    EXPECT_EQ(lookupContractFromJson(lookupContractToJson(bare)), bare);
}

TEST(LookupContract, RealsReadAsTruncatedIntegers) {
    Json map = lookupContractToJson(sample());
    map["mt"] = 12.0;
    map["r"] = 99.75;
    const LookupContract read = lookupContractFromJson(map);
    EXPECT_EQ(read.monthsTotal, 12);
    EXPECT_EQ(read.remaining, 99);
}

// The reader takes outside input: anything but the record's own form is refused whole.
TEST(LookupContract, StrictReaderRefuses) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
    };
    const Case cases[] = {
        {"a text where a number belongs", [](Json& m) { m["mt"] = "12"; }},
        {"a number where a text belongs", [](Json& m) { m["n"] = 5; }},
        {"a missing key", [](Json& m) { m.erase("r"); }},
        {"a missing update time", [](Json& m) { m.erase("u"); }},
        {"an unknown key", [](Json& m) { m["phone"] = "01000000000"; }},
        {"null for a text", [](Json& m) { m["c"] = nullptr; }},
        {"a text for a flag", [](Json& m) { m["o"] = "true"; }},
        {"a number for a flag", [](Json& m) { m["done"] = 1; }},
        {"a schedule that is no list", [](Json& m) { m["s"] = Json::object(); }},
        {"a schedule element that is no object", [](Json& m) { m["s"].push_back(3); }},
        {"a row without its amount", [](Json& m) { m["s"][0].erase("a"); }},
        {"a row with an unknown key", [](Json& m) { m["s"][0]["note"] = "x"; }},
        {"a row paid-at of text", [](Json& m) { m["s"][0]["pa"] = "yesterday"; }},
        {"a number above 64 bits", [](Json& m) { m["r"] = 1e19; }},
        {"an unsigned above 64 bits", [](Json& m) { m["r"] = 18446744073709551615ULL; }},
        {"a date of text", [](Json& m) { m["nd"] = "2026-03-05"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json map = lookupContractToJson(sample());
        c.change(map);
        EXPECT_THROW(lookupContractFromJson(map), TypeError);
        EXPECT_EQ(readLookupContract(map), std::nullopt);
    }
    EXPECT_EQ(readLookupContract(Json::array()), std::nullopt);
    EXPECT_EQ(readLookupContract(Json("text")), std::nullopt);
}

TEST(LookupContract, TextWithoutTimeIgnoresOnlyTheUpdateTime) {
    LookupContract later = sample();
    later.updatedAt = at(1772800000000);
    EXPECT_EQ(lookupContractTextWithoutTime(later), lookupContractTextWithoutTime(sample()));
    later.remaining -= 1;
    EXPECT_NE(lookupContractTextWithoutTime(later), lookupContractTextWithoutTime(sample()));
}

TEST(LookupContract, ParserTakesOnlyAnObjectWithinItsLimits) {
    EXPECT_TRUE(parseLookupJsonObject(R"({"a":[{"b":1}]})").has_value());
    EXPECT_FALSE(parseLookupJsonObject("[1,2]").has_value());
    EXPECT_FALSE(parseLookupJsonObject("\"x\"").has_value());
    EXPECT_FALSE(parseLookupJsonObject("{\"a\":").has_value());
    EXPECT_FALSE(parseLookupJsonObject("{\"a\":\"\xc3\x28\"}").has_value());  // bad UTF-8
    EXPECT_FALSE(parseLookupJsonObject(QByteArray(100000, '[')).has_value());
    EXPECT_TRUE(parseLookupJsonObject(R"({"a":"[[[[[[[[[[[[[[[[[[[\"]]]"})").has_value());
    QByteArray big = "{\"a\":\"" + QByteArray(lookupJsonMaxBytes, 'x') + "\"}";
    EXPECT_FALSE(parseLookupJsonObject(big).has_value());
}

}  // namespace
