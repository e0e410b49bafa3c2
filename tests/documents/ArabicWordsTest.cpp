/*
 * Pins the Arabic wording of whole numbers and of money given in piasters. numberInArabicWords
 * words a bare integer, amountInWords rounds piasters to whole pounds and adds the currency word,
 * and exactAmountInWords keeps the leftover piasters as a second phrase. The tables also tie the
 * three together: a whole amount must read as its number's words, a space and the currency word,
 * and the exact wording must then agree with the rounded one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "documents/ArabicWords.h"
#include "testkit/QtPrinters.h"

namespace {

// A row of both the rounded and the exact table. 100 piasters make a pound, so 150 is a pound and
// a half.
struct AmountCase {
    std::int64_t piasters;
    QString words;
};

TEST(ArabicWords, AmountsInWords) {
    // Rounding comes before wording: 49 gives zero pounds, 50 one, 150 two and 250 three.
    // 99'999'999 is 999,999.99 pounds and carries over to exactly one million. -49 rounds to zero
    // and so loses its minus word.
    const AmountCase cases[] = {
        {0, QStringLiteral("صفر جنيه")},
        {49, QStringLiteral("صفر جنيه")},
        {50, QStringLiteral("واحد جنيه")},
        {150, QStringLiteral("اثنان جنيهان")},
        {250, QStringLiteral("ثلاثة جنيهات")},
        {1'000, QStringLiteral("عشرة جنيهات")},
        {1'100, QStringLiteral("أحد عشر جنيهًا")},
        {2'500, QStringLiteral("خمسة وعشرون جنيهًا")},
        {10'000, QStringLiteral("مائة جنيه")},
        {10'100, QStringLiteral("مائة وواحد جنيهًا")},
        {10'300, QStringLiteral("مائة وثلاثة جنيهات")},
        {150'000, QStringLiteral("ألف وخمسمائة جنيه")},
        {225'000, QStringLiteral("ألفان ومائتان وخمسون جنيهًا")},
        {300'000, QStringLiteral("ثلاثة آلاف جنيه")},
        {1'234'500, QStringLiteral("اثنا عشر ألف وثلاثمائة وخمسة وأربعون جنيهًا")},
        {99'999'999, QStringLiteral("مليون جنيه")},
        {250'000'000, QStringLiteral("مليونان وخمسمائة ألف جنيه")},
        {-500, QStringLiteral("سالب خمسة جنيهًا")},
        // Halves round away from zero on the negative side too.
        {-49, QStringLiteral("صفر جنيه")},
    };
    for (const AmountCase& c : cases) EXPECT_EQ(amountInWords(c.piasters), c.words) << c.piasters;
}

// Zero has no words of its own here and gives an empty text; the zero word in the amounts comes
// from amountInWords.
TEST(ArabicWords, NumbersInWords) {
    const std::pair<std::int64_t, QString> cases[] = {
        {0, QString()},
        {21, QStringLiteral("واحد وعشرون")},
        {105, QStringLiteral("مائة وخمسة")},
        {999, QStringLiteral("تسعمائة وتسعة وتسعون")},
        {1'001, QStringLiteral("ألف وواحد")},
        {2'000, QStringLiteral("ألفان")},
        {11'000, QStringLiteral("أحد عشر ألف")},
        {1'000'000'000'000'000, QStringLiteral("1000000000000000")},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(numberInArabicWords(n), words) << n;
}

TEST(ArabicWords, TablesAndScales) {
    // The joining letter has a space before it and none after, because Arabic writes it attached
    // to the next word.
    const QString w = QStringLiteral(" و");
    // Teens and the tens with units first.
    EXPECT_EQ(numberInArabicWords(13), QStringLiteral("ثلاثة عشر"));
    EXPECT_EQ(numberInArabicWords(19), QStringLiteral("تسعة عشر"));
    EXPECT_EQ(numberInArabicWords(20), QStringLiteral("عشرون"));
    EXPECT_EQ(numberInArabicWords(90), QStringLiteral("تسعون"));
    EXPECT_EQ(numberInArabicWords(45), QStringLiteral("خمسة") + w + QStringLiteral("أربعون"));
    EXPECT_EQ(numberInArabicWords(200), QStringLiteral("مائتان"));
    EXPECT_EQ(numberInArabicWords(900), QStringLiteral("تسعمائة"));
    // Scale heads: singular, dual, plural for 3 to 10, singular from 11 on.
    EXPECT_EQ(numberInArabicWords(1'000), QStringLiteral("ألف"));
    EXPECT_EQ(numberInArabicWords(10'000), QStringLiteral("عشرة") + u' ' + QStringLiteral("آلاف"));
    EXPECT_EQ(numberInArabicWords(100'000), QStringLiteral("مائة") + u' ' + QStringLiteral("ألف"));
    EXPECT_EQ(numberInArabicWords(1'000'000), QStringLiteral("مليون"));
    EXPECT_EQ(numberInArabicWords(2'000'000), QStringLiteral("مليونان"));
    EXPECT_EQ(numberInArabicWords(3'000'000),
              QStringLiteral("ثلاثة") + u' ' + QStringLiteral("ملايين"));
    // Groups of zeros are skipped: between the billion and the one, neither millions nor thousands
    // leave a word or a second joiner.
    EXPECT_EQ(numberInArabicWords(1'000'000'001),
              QStringLiteral("مليار") + w + QStringLiteral("واحد"));
    EXPECT_EQ(numberInArabicWords(2'000'000'000'000), QStringLiteral("تريليونان"));
    // The top of the worded range: 999 trillions still get words, while a thousand of them, 10^15
    // in the table above, is written in digits.
    EXPECT_EQ(numberInArabicWords(999'000'000'000'000),
              QStringLiteral("تسعمائة وتسعة وتسعون") + u' ' + QStringLiteral("تريليون"));
}

// The minimum's magnitude is one more than the maximum, so it does not fit in a signed 64-bit
// integer; the digits ending in 808 show that it is kept whole.
TEST(ArabicWords, NegativeNumbersAndTheExtremes) {
    EXPECT_EQ(numberInArabicWords(-21), QStringLiteral("سالب ") + QStringLiteral("واحد وعشرون"));
    // No overflow at the ends of the 64-bit range: beyond the scales the digits are written.
    EXPECT_EQ(numberInArabicWords(std::numeric_limits<std::int64_t>::min()),
              QStringLiteral("سالب ") + QStringLiteral("9223372036854775808"));
    EXPECT_EQ(numberInArabicWords(std::numeric_limits<std::int64_t>::max()),
              QStringLiteral("9223372036854775807"));
    // Rounding to pounds has to cope with both ends too. The wording is left open here; a text
    // must come back.
    EXPECT_FALSE(amountInWords(std::numeric_limits<std::int64_t>::min()).isEmpty());
    EXPECT_FALSE(amountInWords(std::numeric_limits<std::int64_t>::max()).isEmpty());
}

// The word follows the remainder by 100, taken as non-negative: 103 leaves 3 (few), 111 leaves 11
// (many), 200 leaves 0 (one). The singular for 1 and the dual belong to the numbers 1 and 2 alone,
// so 101 and 102 take many. For negatives, -5 leaves 95 (many) and -97 leaves 3 (few).
TEST(ArabicWords, CurrencyWordByTheLastTwoDigits) {
    const QString one = QStringLiteral("جنيه");
    const QString two = QStringLiteral("جنيهان");
    const QString few = QStringLiteral("جنيهات");
    const QString many = QStringLiteral("جنيهًا");
    const std::pair<std::int64_t, QString> cases[] = {
        {1, one},   {2, two},    {3, few},    {10, few},  {11, many}, {99, many},
        {100, one}, {101, many}, {102, many}, {103, few}, {110, few}, {111, many},
        {200, one}, {1000, one}, {-1, many},  {-2, many}, {-5, many}, {-97, few},
    };
    for (const auto& [pounds, word] : cases) {
        // Whole pounds leave nothing to round, so the number's own words must stand unchanged
        // before the currency word.
        const QString text = amountInWords(pounds * 100);
        EXPECT_TRUE(text.endsWith(u' ' + word)) << pounds << " " << text.toStdString();
        EXPECT_EQ(text, numberInArabicWords(pounds) + u' ' + word) << pounds;
    }
}

TEST(ArabicWords, ExactAmountsKeepThePiasters) {
    // A part that is zero is left out: 49 names no pounds and 52'500 no piasters, while 0 itself
    // still reads as zero pounds. The sign is said once, in front, and the words follow the
    // magnitude: -250 is minus, two pounds in the dual, fifty piasters.
    const AmountCase cases[] = {
        {0, QStringLiteral("صفر جنيه")},
        {1, QStringLiteral("واحد قرش")},
        {2, QStringLiteral("اثنان قرشان")},
        {5, QStringLiteral("خمسة قروش")},
        {49, QStringLiteral("تسعة وأربعون قرشًا")},
        {100, QStringLiteral("واحد جنيه")},
        {15'050, QStringLiteral("مائة وخمسون جنيهًا وخمسون قرشًا")},
        {16'050, QStringLiteral("مائة وستون جنيهًا وخمسون قرشًا")},
        {52'500, QStringLiteral("خمسمائة وخمسة وعشرون جنيهًا")},
        {150'010, QStringLiteral("ألف وخمسمائة جنيه وعشرة قروش")},
        {-250, QStringLiteral("سالب اثنان جنيهان وخمسون قرشًا")},
    };
    for (const AmountCase& c : cases)
        EXPECT_EQ(exactAmountInWords(c.piasters), c.words) << c.piasters;
    // Whole amounts read as amountInWords reads them.
    for (const std::int64_t pounds : {3, 11, 100, 525, 1'500, 12'345})
        EXPECT_EQ(exactAmountInWords(pounds * 100), amountInWords(pounds * 100)) << pounds;
}

}  // namespace
