#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Money texts. Amounts are signed counts of piasters (100 piasters make one pound). Output
// digits are always Western, grouped with "," every three digits; amounts shown with the
// currency end in a no-break space and the letter "ج". None of these functions throws.

// The two characters appended to a formatted amount: U+00A0 and "ج".
const QString& currencySuffix();

// The text with every Arabic-Indic and Persian digit replaced by the Western digit of the same
// value; every other character unchanged and in place.
QString normalizeDigits(const QString& text);

// pounds × 100 in double precision, rounded half away from zero. A real that is not finite
// gives 0; a product beyond the 64-bit range gives the nearest 64-bit bound.
std::int64_t toPiasters(double pounds);

// The piasters of an amount as typed or pasted (0 to 100,000,000 pounds, both included), or
// none when the text is no acceptable amount.
std::optional<std::int64_t> parseMoneyInput(const QString& text);

// The decimal digits of n with "," between groups of three ("1,234,567").
QString groupThousands(std::uint64_t n);
// A count as the screens write one: grouped as money is ("20,000"); a negative count, which no
// caller passes, is written with "-" before its magnitude.
QString countText(std::int64_t n);

// Whole pounds (rounded half away from zero), grouped and signed.
QString formatMoney(std::int64_t piasters, bool withCurrency = true);

// Pounds and, when not zero, two digits of piasters, grouped and signed.
QString formatMoneyExact(std::int64_t piasters, bool withCurrency = true);

// Whole pounds as plain digits, the piasters dropped toward zero, without grouping ("1234";
// -250 gives "-2", -99 gives "0"), as an amount field is filled and the operations log writes
// amounts. With the currency, " ج" follows: a plain space, unlike the money texts above.
QString wholePounds(std::int64_t piasters, bool withCurrency = false);

// The minus sign (U+2212) written before an amount that is taken off.
const QString& minusSign();

// The text put into an amount field when an existing amount is edited: formatMoneyExact
// without the currency and without grouping, so that it reads back through parseMoneyInput.
QString plainAmountText(std::int64_t piasters);
