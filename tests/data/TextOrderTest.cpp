// The database's order of texts: the comparison, the keys a sort compares first, and the sort of
// a list by name, against the order SQLite itself gives.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

#include "data/Db.h"
#include "data/TextOrder.h"

namespace {

// Texts that part at each kind of unit: Arabic, Latin, a NUL, characters beyond U+FFFF (as
// surrogate pairs) and from U+E000 up, shorter and longer texts of one start.
std::vector<QString> textsOfEveryOrder() {
    std::vector<QString> texts = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("ab"),
        QStringLiteral("abc"),
        QStringLiteral("abcd"),
        QStringLiteral("abcde"),
        QStringLiteral("abcdf"),
        QStringLiteral("abd"),
        QStringLiteral("محمد"),
        QStringLiteral("محمد أحمد"),
        QStringLiteral("محمد احمد"),
        QStringLiteral("محمود"),
        QStringLiteral("أحمد"),
        QString::fromUtf8("a\0", 2),
        QString::fromUtf8("ab\0c", 4),
        QString::fromUtf8("ab\0", 3),
        QStringLiteral("\U0001F600"),
        QStringLiteral("a\U0001F600"),
        QStringLiteral("\uFFFD"),
        QStringLiteral("\uE000x"),
        QStringLiteral("\uD7FF"),
        QStringLiteral("Z"),
    };
    // And random texts over those units, of length 0 to 9.
    QRandomGenerator random(17);
    const char16_t units[] = {u'a', u'b', u'\0', u'م', u'ح', 0xD83D, 0xDE00, 0xE000, 0xFFFD};
    for (int i = 0; i < 120; ++i) {
        QString t;
        const int length = random.bounded(10);
        for (int k = 0; k < length; ++k) {
            const char16_t u = units[random.bounded(int(std::size(units)))];
            if (u == 0xD83D || u == 0xDE00)
                t += QStringLiteral("\U0001F600");  // a whole pair, as stored text holds
            else
                t += QChar(u);
        }
        texts.push_back(t);
    }
    return texts;
}

int orderSign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

TEST(TextOrder, KeysAndComparisonKeepTheDatabasesOrder) {
    const std::vector<QString> texts = textsOfEveryOrder();
    Db db = Db::open(QStringLiteral(":memory:"));
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const int c = orderSign(compareStoredText(a, b));
            const auto sql = db.queryOne(QStringLiteral("SELECT (? > ?) - (? < ?)"), {a, b, a, b});
            ASSERT_EQ(c, orderSign(static_cast<int>(std::get<std::int64_t>(sql->at(0)))))
                << a.toStdString() << " / " << b.toStdString();
            const std::uint64_t ka = storedTextKey(a), kb = storedTextKey(b);
            if (ka != kb) {
                ASSERT_EQ(c, ka < kb ? -1 : 1) << a.toStdString() << " / " << b.toStdString();
            }
        }
    }
}

TEST(TextOrder, SortingByNameGivesThePlainOrderWithEqualNamesById) {
    struct Item {
        QString name;
        std::int64_t id = 0;
        std::vector<int> payload;  // moved, not copied
    };
    std::vector<Item> items;
    std::int64_t id = 1000;
    for (const QString& t : textsOfEveryOrder()) items.push_back({t, id--, std::vector<int>(3, 7)});
    std::vector<Item> plain = items;
    std::sort(plain.begin(), plain.end(), [](const Item& a, const Item& b) {
        if (const int c = compareStoredText(a.name, b.name)) return c < 0;
        return a.id < b.id;
    });
    sortByStoredName(
        items, [](const Item& i) -> const QString& { return i.name; },
        [](const Item& i) { return i.id; });
    ASSERT_EQ(items.size(), plain.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, plain[i].id) << i;
        EXPECT_EQ(items[i].name, plain[i].name) << i;
        EXPECT_EQ(items[i].payload.size(), 3u) << i;
    }
}

}  // namespace
