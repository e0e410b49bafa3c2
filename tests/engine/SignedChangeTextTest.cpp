#include <gtest/gtest.h>

#include <limits>

#include "engine/ContractMoney.h"
#include "shell/MoneyText.h"
#include "testkit/QtPrinters.h"

TEST(SignedChangeText, TakingOutAProfitReadsAsAMinusAndALossAsAPlus) {
    EXPECT_EQ(signedChangeText(0), QStringLiteral("مفيش تغيير"));
    EXPECT_EQ(signedChangeText(150000), QString(QChar(0x2212)) + formatMoney(150000));
    EXPECT_EQ(signedChangeText(-150000), QStringLiteral("+") + formatMoney(150000));
    // One piaster of loss: a plus and the money text of one piaster, which rounds to 0 pounds.
    EXPECT_EQ(signedChangeText(-1), QStringLiteral("+") + formatMoney(1));
    EXPECT_EQ(signedChangeText(std::numeric_limits<std::int64_t>::min()),
              QStringLiteral("+") + formatMoney(std::numeric_limits<std::int64_t>::max()));
}
