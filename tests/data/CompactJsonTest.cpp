// The compact JSON writer against RowJson's own dump(), and the texts a statement reads against
// Qt's UTF-8 decoding: the same bytes and the same strings, whatever the values.
#include <gtest/gtest.h>

#include <limits>

#include "data/CompactJson.h"
#include "data/Db.h"
#include "data/RowJson.h"

namespace {

// Writes a RowJson value through the writer, member by member.
void writeValue(CompactJsonWriter& out, const RowJson& v);

void writeMember(CompactJsonWriter& out, const std::string& key, const RowJson& v) {
    // Integers and nulls of objects through the one-append members, the rest key then value.
    if (v.is_number_integer()) return out.integerMember(key, v.get<std::int64_t>());
    if (v.is_null()) return out.nullMember(key);
    out.key(key);
    writeValue(out, v);
}

void writeValue(CompactJsonWriter& out, const RowJson& v) {
    if (v.is_object()) {
        out.beginObject();
        for (const auto& [key, member] : v.items()) writeMember(out, key, member);
        out.endObject();
    } else if (v.is_array()) {
        out.beginArray();
        for (const RowJson& item : v) writeValue(out, item);
        out.endArray();
    } else if (v.is_null()) {
        out.null();
    } else if (v.is_number_integer()) {
        out.integer(v.get<std::int64_t>());
    } else if (v.is_number_float()) {
        out.real(v.get<double>());
    } else {
        out.text(v.get<std::string>());
    }
}

// Every byte below 0x80 in one text, then the multi-byte forms the program's texts hold.
std::vector<std::string> awkwardTexts() {
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    return {"",
            ascii,
            "\"quoted\" \\ back / slash",
            "line\nbreak\ttab\rcr\bbs\ffeed",
            "عقد جديد: تلاجة — إجمالي 25000 ج",
            "🎉 emoji past the first plane",
            "\x7f del \x1f unit separator \x01"};
}

TEST(CompactJsonTest, WritesTheBytesRowJsonDumps) {
    RowJson texts = RowJson::array();
    for (const std::string& t : awkwardTexts()) texts.push_back(t);
    RowJson members = RowJson::object();
    members["min"] = std::numeric_limits<std::int64_t>::min();
    members["max"] = std::numeric_limits<std::int64_t>::max();
    members["zero"] = 0;
    members["minusOne"] = -1;
    members["none"] = nullptr;
    members["texts"] = texts;
    members["reals"] = RowJson::array({12.5, 3.0, 0.1, -0.0, 1e300, -2.5e-7});
    members["empty"] = RowJson::object();
    members["emptyList"] = RowJson::array();
    members["nested"] = RowJson::array({RowJson::object(), RowJson::array({1, nullptr, "x"})});
    const std::vector<RowJson> cases = {
        members,          texts,       RowJson::array(), RowJson::object(),
        RowJson(nullptr), RowJson(42), RowJson(-7.25),   RowJson("نص")};
    for (const RowJson& value : cases) {
        CompactJsonWriter out;
        writeValue(out, value);
        EXPECT_EQ(out.bytes(), value.dump());
    }
}

TEST(CompactJsonTest, ValuesWrittenAlreadyGoInWhole) {
    CompactJsonWriter out;
    out.beginObject();
    out.key("a");
    out.json(R"({"b":[1,2]})");
    out.key("c");
    out.json("null");
    out.endObject();
    EXPECT_EQ(out.bytes(), R"({"a":{"b":[1,2]},"c":null})");
}

// The texts SQLite hands over, as the bytes stored: well formed or not, short or long.
TEST(StatementTextTest, TextsAreDecodedAsQtDecodesThem) {
    const std::vector<QByteArray> stored = {
        QByteArray(),
        QByteArray("plain ascii"),
        QStringLiteral("استلم 6218 ج — قسط 6").toUtf8(),
        QStringLiteral("🎉 تم").toUtf8(),
        QByteArray("\xEF\xBB\xBF"
                   "after a byte order mark"),
        QByteArray("lone \x80 continuation"),
        QByteArray("overlong \xC0\x80 and \xE0\x80\x80"),
        QByteArray("surrogate \xED\xA0\x80 half"),
        QByteArray("cut short \xD8"),
        QByteArray("cut short \xE2\x80"),
        QByteArray("private \xEE\x80\x80 use, \xEF\xBF\xBF non-character"),
        QStringLiteral("نص طويل ").repeated(12).toUtf8(),
        QByteArray("x").repeated(64),
        QStringLiteral("ع").repeated(32).toUtf8() + QByteArray("\xFF"),
    };
    Db db = Db::open(QStringLiteral(":memory:"));
    db.execute(QStringLiteral("CREATE TABLE t (n INTEGER, v TEXT)"));
    // The bytes as a blob literal made text: a bound text would be Qt's UTF-8 already.
    for (std::size_t i = 0; i < stored.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO t VALUES (%1, CAST(x'%2' AS TEXT))")
                       .arg(i)
                       .arg(QString::fromLatin1(stored[i].toHex())));
    // Twice down the rows, so that the shared texts of repeatedTextAt are met again.
    for (int pass = 0; pass < 2; ++pass) {
        db.stepEach(QStringLiteral("SELECT n, v FROM t ORDER BY n"), {},
                    [&](const SqliteStatement& s) {
                        const QByteArray& bytes = stored[static_cast<std::size_t>(s.integerAt(0))];
                        const QString expected = QString::fromUtf8(bytes);
                        EXPECT_EQ(s.textAt(1), expected) << bytes.toHex().constData();
                        EXPECT_EQ(s.repeatedTextAt(1), expected) << bytes.toHex().constData();
                        EXPECT_EQ(s.optionalTextAt(1), expected) << bytes.toHex().constData();
                    });
        db.queryEach(QStringLiteral("SELECT n, v FROM t ORDER BY n"), {}, [&](const ResultRow& r) {
            const QByteArray& bytes =
                stored[static_cast<std::size_t>(std::get<std::int64_t>(r.at(0)))];
            EXPECT_EQ(r.at(1), SqlValue(QString::fromUtf8(bytes))) << bytes.toHex().constData();
        });
    }
    db.stepEach(QStringLiteral("SELECT NULL, 5"), {}, [](const SqliteStatement& s) {
        EXPECT_EQ(s.optionalTextAt(0), std::nullopt);
        EXPECT_EQ(s.optionalIntegerAt(0), std::nullopt);
        EXPECT_EQ(s.optionalIntegerAt(1), 5);
        EXPECT_EQ(s.optionalTextAt(1), QStringLiteral("5"));
    });
}

}  // namespace
