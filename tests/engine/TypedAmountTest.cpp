/*
 * Reads typed amounts into hundredths, Arabic-Indic digits included, and gives 0 for empty or
 * unreadable text.
 */
#include <gtest/gtest.h>

#include "engine/TypedAmount.h"

TEST(TypedAmountOrZero, ParsesOrGivesZero) {
    EXPECT_EQ(typedAmountOrZero(QStringLiteral("١٢٥٠")), 125000);
    EXPECT_EQ(typedAmountOrZero(QStringLiteral("12.5")), 1250);
    EXPECT_EQ(typedAmountOrZero(QString()), 0);
    EXPECT_EQ(typedAmountOrZero(QStringLiteral("abc")), 0);
}
