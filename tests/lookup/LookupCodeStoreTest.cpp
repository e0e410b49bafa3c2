#include <gtest/gtest.h>

#include <set>

#include "data/Errors.h"
#include "lookup/LookupCode.h"
#include "lookup/LookupCodeStore.h"
#include "testkit/AwaitFuture.h"
#include "testkit/Fakes.h"
#include "testkit/FreshDatabase.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"

namespace {

std::int64_t contractWithCode(Db& db, std::int64_t customer, const OptText& code) {
    auto c = testContractCompanion(customer);
    c.lookupCode = code;
    return insertTestContract(db, c);
}

}  // namespace

TEST(LookupCodeStore, DrawsAgainPastACodeAContractHolds) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        // Ten zeros draw the body 2222222222; that code is taken, so the next body is used.
        contractWithCode(db, insertTestCustomer(db), QStringLiteral("ZR-2222-222-222"));
        FakeSecureRandom random;
        random.queue({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        EXPECT_EQ(generateLookupCode(db, random), QStringLiteral("ZR-3333-333-333"));
    });
}

TEST(LookupCodeStore, FailsWithItsOwnSentenceAfter32HeldCodes) {
    FreshDatabase fx;
    fx.run([](Db& db) {
        contractWithCode(db, insertTestCustomer(db), QStringLiteral("ZR-2222-222-222"));
        FakeSecureRandom random;
        for (int i = 0; i < 32; ++i) random.queue({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        try {
            generateLookupCode(db, random);
            FAIL() << "no error";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("توليد كود استعلام فريد فشل 32 مرة — العشوائية بايظة"));
        }
    });
}

TEST(LookupCodeStore, BackfillGivesEveryContractWithoutACodeAFreshOne) {
    FreshDatabase fx;
    const auto [kept, filled] = fx.run([](Db& db) {
        const auto customer = insertTestCustomer(db);
        const auto k = contractWithCode(db, customer, QStringLiteral("ZR-ABCD-EFG-HJK"));
        const auto a = contractWithCode(db, customer, std::nullopt);
        const auto b = contractWithCode(db, customer, std::nullopt);
        return std::pair{k, std::vector{a, b}};
    });
    EXPECT_EQ(awaitFuture(backfillLookupCodes(fx.database())), 2);
    fx.run([&, kept = kept, filled = filled](Db& db) {
        EXPECT_EQ(
            scalar(db, QStringLiteral("SELECT lookup_code FROM contracts WHERE id = ?"), {kept}),
            SqlValue(QStringLiteral("ZR-ABCD-EFG-HJK")));
        std::set<QString> codes;
        for (auto id : filled) {
            const auto code = std::get<QString>(
                scalar(db, QStringLiteral("SELECT lookup_code FROM contracts WHERE id = ?"), {id}));
            EXPECT_TRUE(isValidLookupCode(code)) << code.toStdString();
            EXPECT_EQ(normalizeLookupCode(code), code);
            EXPECT_EQ(code.size(), 15);
            codes.insert(code);
        }
        EXPECT_EQ(codes.size(), 2u);
    });
    // Nothing is left without a code: a second run selects nothing and writes nothing.
    EXPECT_EQ(awaitFuture(backfillLookupCodes(fx.database())), 0);
}

TEST(LookupCodeStore, ContractByTypedLookupCodeNormalisesTheTypedText) {
    FreshDatabase fx;
    const auto id = fx.run([](Db& db) {
        auto c = testContractCompanion(insertTestCustomer(db));
        c.lookupCode = OptText(QStringLiteral("ZR-ABCD-EFG-HJK"));
        insertTestContract(db, testContractCompanion(insertTestCustomer(db)));
        return insertTestContract(db, c);
    });
    const auto found =
        awaitFuture(contractByTypedLookupCode(fx.database(), QStringLiteral(" zr abcd efg hjk ")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, id);
    EXPECT_FALSE(
        awaitFuture(contractByTypedLookupCode(fx.database(), QStringLiteral("ZR-2345-678-9AB")))
            .has_value());

    // A text that is no code is answered without the worker: it works even once closed,
    // while a real code then fails.
    fx.database().close();
    for (const char* text : {"", "abc", "ZR-ABCD-EFG-HJKM"})
        EXPECT_FALSE(awaitFuture(contractByTypedLookupCode(fx.database(), QString::fromUtf8(text)))
                         .has_value());
    EXPECT_ANY_THROW(
        awaitFuture(contractByTypedLookupCode(fx.database(), QStringLiteral("ABCDEFGHJK"))));
}
