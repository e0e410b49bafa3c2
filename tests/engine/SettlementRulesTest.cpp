// The settlement sheet's quick amounts, discount and validity.
#include <gtest/gtest.h>

#include "engine/SettlementRules.h"

TEST(SettlementRules, PresetsFromTheInterestInTheRemainder) {
    // R = 10000 piasters carrying f = 1500 of interest.
    const auto presets = settlementPresets(1500, 10000, 10000);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].label, QStringLiteral("الباقي كامل"));
    EXPECT_EQ(presets[0].amount, 10000);
    EXPECT_EQ(presets[1].label, QStringLiteral("نص الفايدة"));
    EXPECT_EQ(presets[1].amount, 9250);
    EXPECT_EQ(presets[2].label, QStringLiteral("من غير فايدة"));
    EXPECT_EQ(presets[2].amount, 8500);
    // f = 1: half the interest rounds to nothing, so it asks the whole remainder too.
    const auto tiny = settlementPresets(1, 10000, 10000);
    ASSERT_EQ(tiny.size(), 3u);
    EXPECT_EQ(tiny[1].amount, 10000);
    EXPECT_EQ(tiny[2].amount, 9999);
    // No interest: only the whole remainder; nothing remaining: nothing.
    EXPECT_EQ(settlementPresets(0, 10000, 10000).size(), 1u);
    EXPECT_TRUE(settlementPresets(1500, 0, 10000).empty());
}

TEST(SettlementRules, DiscountAndValidityOfTheTypedAmount) {
    struct Case {
        const char* typed;
        std::int64_t discount;
        bool valid;
    };
    const Case cases[] = {
        {"92.50", 750, true},    // 9250 of 10000
        {"100", 0, true},        // exactly what remains
        {"100.01", 0, false},    // above what remains
        {"0", 10000, false},     // nothing paid
        {"", 10000, false},      // nothing typed
        {"abc", 10000, false},   // not a number
        {"٩٢٫٥", 10000, false},  // an Arabic decimal sign is not the point
        {"٩٠", 1000, true},      // Arabic-Indic digits
    };
    for (const Case& k : cases) {
        const QString typed = QString::fromUtf8(k.typed);
        EXPECT_EQ(settlementDiscount(10000, typed), k.discount) << k.typed;
        EXPECT_EQ(isSettlementAmountValid(10000, typed), k.valid) << k.typed;
    }
}
