/*
 * Pins down how typed text becomes an amount in piasters (a hundredth of a pound) and how amounts
 * and counts become text again. Fixed tables state exact answers for reading and formatting, while
 * seeded random loops check properties no table could cover: digit replacement, reading back and
 * the range of parsed results. The two directions meet where plain amount text is parsed back to
 * the same piasters. Several cases sit at the ends of the 64-bit range, where negating or rounding
 * could overflow.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <limits>
#include <optional>

#include "shell/MoneyText.h"
#include "testkit/QtPrinters.h"

namespace {

const QString nbsp = QString(QChar(0x00A0));
// Built from nbsp, so it must stay below it: globals in one file are initialised in the order they
// are defined.
const QString suffix = nbsp + QStringLiteral("ج");

struct ParseCase {
    const char* typed;
    // Empty means the text is refused, which is a different answer from a valid zero: "" gives
    // none, "0" gives 0.
    std::optional<std::int64_t> piasters;
};

class ParseMoneyInput : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMoneyInput, ReadsTypedAmounts) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseMoneyInput(QString::fromUtf8(c.typed)), c.piasters) << c.typed;
}

constexpr std::optional<std::int64_t> none = std::nullopt;

// A lone comma is a thousands mark before exactly three digits and a decimal mark otherwise:
// "1,500" is 1500 pounds (150'000), but "1,5" is 1.5 pounds (150). With several commas or a dot
// present, commas are dropped: "1,2,3" reads as 123, and "1.500,5" as 1.5005, which rounds to 150
// piasters. The upper limit of 100,000,000 pounds is inclusive, so one piaster more is refused.
// Negative amounts are refused too, yet "-0" and "-1e-400" count as zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseMoneyInput,
    ::testing::Values(
        ParseCase{"", none}, ParseCase{"   ", none}, ParseCase{"\u00A0 \t", none},
        ParseCase{"ج", none}, ParseCase{"جنيه", none}, ParseCase{"0", 0}, ParseCase{"-0", 0},
        ParseCase{"-5", none}, ParseCase{"١٢٬٥٠٠ جنيه", 1'250'000}, ParseCase{"۵۰۰ج", 50'000},
        ParseCase{"1 500", 150'000}, ParseCase{"1,5", 150}, ParseCase{"12,34", 1'234},
        ParseCase{",25", 25}, ParseCase{"5,", 500}, ParseCase{"1,500", 150'000},
        ParseCase{"1,2,3", 12'300}, ParseCase{"1,234.5", 123'450}, ParseCase{"1.500,5", 150},
        ParseCase{"12٫5", none}, ParseCase{".5", 50}, ParseCase{"1e3", 100'000},
        ParseCase{"100000000", 10'000'000'000}, ParseCase{"100000000.01", none},
        ParseCase{"1.005", 100}, ParseCase{"0.125", 13},
        // Signs, exponents and the limits of the number form.
        ParseCase{"+7", 700}, ParseCase{"1E2", 10'000}, ParseCase{"25e-1", 250},
        ParseCase{"1e8", 10'000'000'000}, ParseCase{"1.00000001e8", none}, ParseCase{"1e400", none},
        ParseCase{"0e999999", 0}, ParseCase{"0.0e-999999", 0}, ParseCase{"00012", 1200},
        ParseCase{"1e99999999999999999999", none}, ParseCase{"1e-400", 0}, ParseCase{"-1e-400", 0},
        ParseCase{"5.", 500}, ParseCase{".", none}, ParseCase{"-", none}, ParseCase{"e5", none},
        ParseCase{"1e", none}, ParseCase{"1e+", none}, ParseCase{"1.2.3", none},
        ParseCase{"++1", none}, ParseCase{"0x10", none}, ParseCase{"NaN", none},
        ParseCase{"Infinity", none}, ParseCase{"inf", none}, ParseCase{"abc", none},
        ParseCase{"12abc", none}, ParseCase{"1\t500", none},
        // Persian and Arabic-Indic digits mixed with Western ones; the no-break space goes.
        ParseCase{"\u06F1\u0662"
                  "3",
                  12'300},
        ParseCase{"1\u00A0234", 123'400}, ParseCase{"  250 جنيه  ", 25'000},
        // Other scripts' digits are not read.
        ParseCase{"\u0967\u0968", none}));

TEST(MoneyText, NormalizeDigitsReplacesOnlyArabicAndPersianDigits) {
    EXPECT_EQ(normalizeDigits(QStringLiteral("٠١٢٣٤٥٦٧٨٩")), QStringLiteral("0123456789"));
    EXPECT_EQ(normalizeDigits(QStringLiteral("۰۱۲۳۴۵۶۷۸۹")), QStringLiteral("0123456789"));
    // Everything else stays, in place.
    const QString mixed = QStringLiteral("a\u0665-\u06F7 جنيه\u066B\u0967");
    // U+0665 becomes 5 and U+06F7 becomes 7, while the Arabic decimal separator U+066B and the
    // Devanagari digit U+0967 must come through untouched.
    EXPECT_EQ(normalizeDigits(mixed), QStringLiteral("a5-7 جنيه\u066B\u0967"));
}

TEST(MoneyText, NormalizeDigitsKeepsLengthAndEveryOtherCharacter) {
    // The fixed seed makes every run produce the same strings, so a failure can be repeated.
    QRandomGenerator rng(11);
    for (int i = 0; i < 5000; ++i) {
        QString s;
        // The upper bound is exclusive, so lengths run from 0 to 29 and the empty string is
        // covered.
        const int length = rng.bounded(0, 30);
        for (int k = 0; k < length; ++k) {
            // Mostly the Arabic and Persian digit blocks and their neighbours.
            const int pick = rng.bounded(3);
            // The first two ranges are 0x0650 to 0x067F and 0x06E0 to 0x070F, so characters just
            // outside each digit block are tried as often as those in it. The third can be any
            // code unit, including half of a surrogate pair.
            const char16_t c = pick == 0   ? static_cast<char16_t>(0x0650 + rng.bounded(0x30))
                               : pick == 1 ? static_cast<char16_t>(0x06E0 + rng.bounded(0x30))
                                           : static_cast<char16_t>(rng.bounded(0x10000));
            s += QChar(c);
        }
        const QString out = normalizeDigits(s);
        // Stops the test on a length mismatch, because the loop below indexes both strings with
        // the same position.
        ASSERT_EQ(out.size(), s.size());
        for (qsizetype k = 0; k < s.size(); ++k) {
            const char16_t c = s[k].unicode();
            if (c >= 0x0660 && c <= 0x0669)
                EXPECT_EQ(out[k].unicode(), u'0' + (c - 0x0660));
            else if (c >= 0x06F0 && c <= 0x06F9)
                EXPECT_EQ(out[k].unicode(), u'0' + (c - 0x06F0));
            else
                EXPECT_EQ(out[k], s[k]);
        }
    }
}

TEST(MoneyText, ToPiastersRoundsTheDoubleProductHalfAwayFromZero) {
    // The nearest double to 1.005 lies slightly below it, so the product is just under 100.5 and
    // rounds down to 100. By contrast 0.125 is exact: 12.5 is a true half and goes to 13.
    EXPECT_EQ(toPiasters(1.005), 100);
    EXPECT_EQ(toPiasters(0.125), 13);
    EXPECT_EQ(toPiasters(-0.125), -13);
    EXPECT_EQ(toPiasters(12.5), 1250);
    // No undefined conversion for reals outside the 64-bit range or not finite.
    EXPECT_EQ(toPiasters(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(toPiasters(std::numeric_limits<double>::infinity()), 0);
    // Finite values too large for 64 bits clamp to the nearest end of the range, unlike NaN and
    // infinity, which give 0.
    EXPECT_EQ(toPiasters(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(toPiasters(-1e300), std::numeric_limits<std::int64_t>::min());
}

// One amount with its three texts: money is rounded to whole pounds, exact keeps two decimals only
// when there are odd piasters, and plain is exact without the thousands commas.
struct FormatCase {
    std::int64_t piasters;
    const char* money;
    const char* exact;
    const char* plain;
};

class FormatMoney : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatMoney, ShowsPoundsAndPiasters) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatMoney(c.piasters), QString::fromUtf8(c.money) + suffix) << c.piasters;
    EXPECT_EQ(formatMoney(c.piasters, false), QString::fromUtf8(c.money)) << c.piasters;
    EXPECT_EQ(formatMoneyExact(c.piasters), QString::fromUtf8(c.exact) + suffix) << c.piasters;
    EXPECT_EQ(formatMoneyExact(c.piasters, false), QString::fromUtf8(c.exact)) << c.piasters;
    EXPECT_EQ(plainAmountText(c.piasters), QString::fromUtf8(c.plain)) << c.piasters;
}

// Rounding is half away from zero and happens before grouping: 99'949 shows 999, but 99'950
// reaches 1,000 and gains a comma. An amount that rounds to zero loses its sign, so -40 shows "0"
// while -50 shows "-1".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatMoney,
    ::testing::Values(FormatCase{0, "0", "0", "0"}, FormatCase{5, "0", "0.05", "0.05"},
                      FormatCase{-5, "0", "-0.05", "-0.05"}, FormatCase{49, "0", "0.49", "0.49"},
                      FormatCase{50, "1", "0.50", "0.50"}, FormatCase{-50, "-1", "-0.50", "-0.50"},
                      FormatCase{-40, "0", "-0.40", "-0.40"},
                      FormatCase{99'949, "999", "999.49", "999.49"},
                      FormatCase{99'950, "1,000", "999.50", "999.50"},
                      FormatCase{150'000, "1,500", "1,500", "1500"},
                      FormatCase{150'050, "1,501", "1,500.50", "1500.50"},
                      FormatCase{-150'050, "-1,501", "-1,500.50", "-1500.50"},
                      FormatCase{123'456'789, "1,234,568", "1,234,567.89", "1234567.89"},
                      FormatCase{10'000'000'000, "100,000,000", "100,000,000", "100000000"},
                      // The largest amount: no overflow in the magnitude or the rounding.
                      FormatCase{std::numeric_limits<std::int64_t>::max(), "92,233,720,368,547,758",
                                 "92,233,720,368,547,758.07", "92233720368547758.07"}));

TEST(MoneyText, TheCurrencySuffixIsANoBreakSpaceAndTheLetter) {
    ASSERT_EQ(currencySuffix().size(), 2);
    EXPECT_EQ(currencySuffix()[0].unicode(), 0x00A0);
    EXPECT_EQ(currencySuffix()[1].unicode(), 0x062C);
    // Compares encoded bytes, since a no-break space and an ordinary one look alike in source: C2
    // A0 is the space and D8 AC the letter.
    EXPECT_EQ(formatMoney(150'000).toUtf8(), QByteArray("1,500\xC2\xA0\xD8\xAC"));
}

TEST(MoneyText, GroupThousands) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {1234567, "1,234,567"},
        {100000000, "100,000,000"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(groupThousands(n), QString::fromUtf8(text)) << n;
}

// Every count the screens show is grouped as money is, whatever its type's range.
TEST(MoneyText, CountsAreGroupedAsMoneyIs) {
    // The smallest 64-bit value has a magnitude one above the largest, so it cannot be negated in
    // its own type; its row catches an implementation that tries.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1203, "1,203"},
        {8991, "8,991"},
        {15065, "15,065"},
        {1234567, "1,234,567"},
        {-1203, "-1,203"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(countText(n), QString::fromUtf8(text)) << n;
}

TEST(MoneyText, TheMostNegativeAmountStillFormats) {
    const auto min = std::numeric_limits<std::int64_t>::min();
    // Ends in .08 where the largest amount ends in .07. Those 8 piasters round down, so the
    // whole-pound text below keeps the same pounds.
    EXPECT_EQ(formatMoneyExact(min, false), QStringLiteral("-92,233,720,368,547,758.08"));
    EXPECT_EQ(formatMoney(min, false), QStringLiteral("-92,233,720,368,547,758"));
}

TEST(MoneyText, PlainAmountTextReadsBackToTheSamePiasters) {
    QRandomGenerator rng(20240501);
    for (int i = 0; i < 2000; ++i) {
        // The first 200 rounds take 0 to 199 in order, covering each piaster remainder with and
        // without a whole pound. The rest are random up to 10'000'000'000 inclusive, the most the
        // parser accepts; the 64-bit argument is needed because that bound does not fit in an int.
        const std::int64_t p =
            i < 200 ? i : static_cast<std::int64_t>(rng.bounded(qint64{10000000001}));
        EXPECT_EQ(parseMoneyInput(plainAmountText(p)), p) << p;
    }
    EXPECT_EQ(parseMoneyInput(plainAmountText(10'000'000'000)), 10'000'000'000);
}

TEST(MoneyText, WholePoundsDropThePiastersTowardZero) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // Here piasters are cut off, not rounded, and the digits are not grouped: 199999 gives "1999",
    // where formatMoney would round up to 2,000. A negative amount under one pound gives "0"
    // without a sign.
    const struct {
        std::int64_t piasters;
        const char* digits;
    } cases[] = {
        {0, "0"},
        {99, "0"},
        {100, "1"},
        {250, "2"},
        {199999, "1999"},
        {123456789, "1234567"},
        {-99, "0"},
        {-250, "-2"},
        {most, "92233720368547758"},
        {least, "-92233720368547758"},
    };
    // The operations log's currency: a plain space, then the letter.
    const QString currency = QString(u' ') + QChar(0x062C);
    for (const auto& c : cases) {
        EXPECT_EQ(wholePounds(c.piasters), QString::fromUtf8(c.digits)) << c.piasters;
        EXPECT_EQ(wholePounds(c.piasters, true), QString::fromUtf8(c.digits) + currency)
            << c.piasters;
    }
}

TEST(MoneyText, TheMinusSignIsTheMathematicalOne) {
    // This is U+2212, not the ASCII hyphen that the formatted amounts above begin with.
    EXPECT_EQ(minusSign(), QString(QChar(0x2212)));
}

TEST(MoneyText, ParseMoneyInputTakesAnyTextWithoutFailing) {
    // Random texts over the characters that matter to the reader, and random code units.
    const QString alphabet = QStringLiteral("0123456789.,+-eE ") + QChar(0x00A0) + QChar(0x066C) +
                             QChar(0x066B) + QStringLiteral("٠١٢٣٤٥٦٧٨٩") +
                             QStringLiteral("۰۱۲۳۴۵۶۷۸۹") + QStringLiteral("جنيه");
    QRandomGenerator rng(7);
    for (int i = 0; i < 20000; ++i) {
        QString s;
        const int length = rng.bounded(0, 24);
        for (int k = 0; k < length; ++k) {
            // About one character in ten is an arbitrary code unit; the others come from the
            // alphabet, so many texts come close to being valid numbers.
            if (rng.bounded(10) == 0)
                s += QChar(static_cast<char16_t>(rng.bounded(0x10000)));
            else
                s += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
        }
        const auto result = parseMoneyInput(s);
        // Refusal is an acceptable answer for random text. Only an accepted amount is checked, and
        // it must lie between zero and the inclusive limit.
        if (result) {
            EXPECT_GE(*result, 0) << qPrintable(s);
            EXPECT_LE(*result, 10'000'000'000) << qPrintable(s);
        }
    }
}

}  // namespace
