/*
 * Runs the customer search against a seeded database and compares the returned names, in order,
 * with what is expected. The fixture writes six people before each of its tests, and its search
 * helper waits for the asynchronous result and reduces it to names. The limit test fills a
 * database of its own, because it needs more rows than one search returns. The last test checks
 * the escaping alone, with no database.
 */
#include <gtest/gtest.h>

#include "data/Schema.h"
#include "sales/CustomerSearch.h"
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
        // A null pointer leaves the column unset, whereas a missing phone1 is still written as an
        // empty string.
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
            // The archived row shares the prefix 0100000000 with an active one, so a search for
            // that prefix also proves the archived filter.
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
    // Unescaped, "_5" would also find 0155 and "a%s" would find back\slash.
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
    // Latin letters sort before Arabic ones, so back\slash leads.
    const QStringList all = {"back\\slash", "أحمد", "بسمة", "دينا_50%", "كريم"};
    EXPECT_EQ(search(QStringLiteral("   ")), all);
    EXPECT_EQ(search(QString()), all);
    EXPECT_EQ(customerNames(awaitFuture(listActiveCustomers(fx.database()))), all);
}

TEST(CustomerSearchLimit, AtMostFiftyByName) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        // Inserted from 60 down to 1, so insertion order can't pass for name order; the two-digit
        // padding makes text order equal number order.
        for (int i = 60; i > 0; --i)
            insertTestCustomer(db, QStringLiteral("عميل %1").arg(i, 2, 10, QLatin1Char('0')));
    });
    const auto found = awaitFuture(searchCustomers(fx.database(), QStringLiteral("عميل")));
    // Stops the test here on a wrong size, since front() and back() need a list that isn't empty.
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front().name, QStringLiteral("عميل 01"));
    EXPECT_EQ(found.back().name, QStringLiteral("عميل 50"));
    // The cap belongs to the search: the plain listing returns all 60.
    EXPECT_EQ(awaitFuture(listActiveCustomers(fx.database())).size(), 60u);
}

TEST(EscapeLikeText, PrefixesEachSpecialCharacter) {
    // Seven characters become ten, one backslash added before each of the three special ones.
    EXPECT_EQ(escapeLikeText(QStringLiteral("a%b_c\\d")), QStringLiteral("a\\%b\\_c\\\\d"));
    EXPECT_EQ(escapeLikeText(QStringLiteral("أحمد")), QStringLiteral("أحمد"));
}
