#include <gtest/gtest.h>

#include "lookup/LookupCode.h"

struct NormalizeCase {
    const char* typed;
    const char* expected;
};

class NormalizeLookupCode : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeLookupCode, GivesTheStoredFormOrNothing) {
    const auto& c = GetParam();
    EXPECT_EQ(normalizeLookupCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected))
        << c.typed;
    EXPECT_EQ(isValidLookupCode(QString::fromUtf8(c.typed)), *c.expected != '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeLookupCode,
    ::testing::Values(NormalizeCase{"zr-abcd-efg-hjk", "ZR-ABCD-EFG-HJK"},
                      NormalizeCase{"ABCDEFGHJK", "ZR-ABCD-EFG-HJK"},
                      NormalizeCase{"  ZR ABCD EFG HJK  ", "ZR-ABCD-EFG-HJK"},
                      NormalizeCase{"ZR.ABCD.EFG.HJK", "ZR-ABCD-EFG-HJK"},
                      NormalizeCase{"ZR ABCD EFGH", "ZR-ABCD-EFGH"},
                      // ten characters that begin with ZR: prefix plus an 8-character body
                      NormalizeCase{"ZRABCDEFGH", "ZR-ABCD-EFGH"},
                      NormalizeCase{"ZR-ABCD-EF0-1KL", "ZR-ABCD-EFQ-JKJ"},
                      NormalizeCase{"abcdefghjko", ""},    // 11 characters
                      NormalizeCase{"ABCDEFGHJ", ""},      // 9 characters
                      NormalizeCase{"ABCDEFGHJKMNP", ""},  // 13 characters
                      NormalizeCase{"", ""},
                      // Arabic-Indic digits are dropped, not read as digits
                      NormalizeCase{"٢٣٤٥٦٧٨٩٢٣", ""},
                      NormalizeCase{"كود ABCD EFGH", "ZR-ABCD-EFGH"}));
