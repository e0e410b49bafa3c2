#include <gtest/gtest.h>

#include <algorithm>

#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"
#include "data/Db.h"
#include "data/Schema.h"
#include "testkit/FreshDatabase.h"
#include "testkit/RowNames.h"
#include "testkit/ShopRows.h"

namespace {

struct Person {
    const char* name;
    const char* phone1 = "";
    const char* phone2 = nullptr;
    const char* nationalId = nullptr;
    bool archived = false;
};

void insertPeople(Db& db, std::initializer_list<Person> people) {
    for (const auto& p : people) {
        CustomersCompanion c;
        c.name = QString::fromUtf8(p.name);
        c.phone1 = QString::fromUtf8(p.phone1);
        if (p.phone2) c.phone2 = OptText(QString::fromUtf8(p.phone2));
        if (p.nationalId) c.nationalId = OptText(QString::fromUtf8(p.nationalId));
        c.archived = p.archived;
        db.insert(schema::customers(), columnValues(c));
    }
}

class CustomerSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        fx.run([](Db& db) {
            insertPeople(db, {
                                 {"كريم", "0155", nullptr, "29901011234567"},
                                 {"أحمد", "01000000001"},
                                 {"بسمة", "0223", "01111"},
                                 {"دينا_50%", "999"},
                                 {"back\\slash", "777"},
                                 {"أحمد القديم", "01000000009", nullptr, nullptr, true},
                             });
        });
    }
    QStringList search(const QString& text) {
        return customerNames(awaitFuture(searchCustomers(fx.database(), text)));
    }
    FreshDatabase fx;
};

}  // namespace

TEST_F(CustomerSearch, MatchesNamePhonesAndNationalIdOfCustomersNotArchived) {
    struct Case {
        const char* typed;
        QStringList expected;
    };
    const Case cases[] = {
        // Name, phone1, phone2 and national id each count; sorted by name.
        {"01", {"أحمد", "بسمة", "كريم"}},
        {"  0100000000 ", {"أحمد"}},
        {"سمة", {"بسمة"}},
        // The archived customer is never found, even by his exact phone.
        {"01000000009", {}},
        {"القديم", {}},
        // Typed wildcards and the escape character match only themselves.
        {"%", {"دينا_50%"}},
        {"_", {"دينا_50%"}},
        {"_5", {"دينا_50%"}},
        {"\\", {"back\\slash"}},
        {"k\\s", {"back\\slash"}},
        {"a%s", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(QString::fromUtf8(c.typed)), c.expected) << c.typed;
    }
}

TEST_F(CustomerSearch, BlankTextListsEveryActiveCustomerByName) {
    const QStringList all = {"back\\slash", "أحمد", "بسمة", "دينا_50%", "كريم"};
    EXPECT_EQ(search(QStringLiteral("   ")), all);
    EXPECT_EQ(search(QString()), all);
    EXPECT_EQ(customerNames(awaitFuture(listActiveCustomers(fx.database()))), all);
}

TEST(CustomerSearchLimit, AtMostFiftyByName) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        for (int i = 60; i > 0; --i)
            insertTestCustomer(db, QStringLiteral("عميل %1").arg(i, 2, 10, QLatin1Char('0')));
    });
    const auto found = awaitFuture(searchCustomers(fx.database(), QStringLiteral("عميل")));
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front().name, QStringLiteral("عميل 01"));
    EXPECT_EQ(found.back().name, QStringLiteral("عميل 50"));
    EXPECT_EQ(awaitFuture(listActiveCustomers(fx.database())).size(), 60u);
}

TEST(EscapeLikeText, PrefixesEachSpecialCharacter) {
    EXPECT_EQ(escapeLikeText(QStringLiteral("a%b_c\\d")), QStringLiteral("a\\%b\\_c\\\\d"));
    EXPECT_EQ(escapeLikeText(QStringLiteral("أحمد")), QStringLiteral("أحمد"));
}

// The whole list is sorted by the program, not the statement: its order must be the database's
// own (UTF-8 bytes, equal names by id), which parts from QString's where characters beyond
// U+FFFF meet those of U+E000..U+FFFF; the customers list's name order must agree, or it would
// sort again what is already in order.
TEST(CustomerSearchOrder, TheWholeListIsInTheDatabasesOrderOfText) {
    FreshDatabase fx;
    const QString names[] = {
        QStringLiteral("محمد علي"),
        QStringLiteral("محمد"),
        QString::fromUtf8("\xef\xad\x90 presentation form"),  // U+FB50
        QString::fromUtf8("\xf0\x9f\x98\x80 emoji"),          // U+1F600, a surrogate pair
        QString::fromUtf8("\xee\x80\x80 private use"),        // U+E000
        QStringLiteral("Zed"),
        QStringLiteral("محمد علي"),
        QStringLiteral("adam"),
        QStringLiteral("أحمد"),
        QString::fromUtf8("\xf0\x9f\x98\x80"),
    };
    fx.run([&](Db& db) {
        for (const QString& n : names) insertTestCustomer(db, n);
    });
    const auto listed = awaitFuture(listActiveCustomers(fx.database()));
    std::vector<std::int64_t> ids, byDatabase;
    for (const Customer& c : listed) ids.push_back(c.id);
    fx.run([&](Db& db) {
        db.queryEach(
            QStringLiteral("SELECT id FROM customers ORDER BY name, id"), {},
            [&](const ResultRow& row) { byDatabase.push_back(std::get<std::int64_t>(row.at(0))); });
    });
    EXPECT_EQ(ids, byDatabase);

    // The case that matters: QString's order puts the emoji before U+E000 and U+FB50.
    QStringList byQString = customerNames(listed);
    std::sort(byQString.begin(), byQString.end());
    EXPECT_NE(byQString, customerNames(listed));

    const auto entries = fx.run([](Db& db) { return loadCustomerListEntries(db, QString()); });
    QStringList entryNames, sortedNames;
    for (const auto& e : entries) entryNames.append(e.customer.name);
    for (const auto& e : filterAndSortEntries(entries, {NoteFilter::all, CustomerSort::nameAsc}))
        sortedNames.append(e.customer.name);
    EXPECT_EQ(entryNames, customerNames(listed));
    EXPECT_EQ(sortedNames, entryNames);
}
