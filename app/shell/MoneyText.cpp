/*
 * Reads typed amounts into signed 64-bit counts of piasters and writes such counts back as text.
 * On the way in, parseMoneyInput makes the digits Western, strips spaces, currency and grouping,
 * then passes the rest through readDecimal, a range check and toPiasters. On the way out
 * everything stays in integers, so no amount loses precision: most formatters split an unsigned
 * magnitude and hand the whole part to groupThousands. The only state is a few constant strings
 * built at first use.
 */
#include "shell/MoneyText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The place of each character is its digit value, which normalizeDigits relies on, so the order
// must stay 0 to 9 here and in persianDigits.
const QString& arabicIndicDigits() {
    static const QString s = QStringLiteral("٠١٢٣٤٥٦٧٨٩");
    return s;
}

const QString& persianDigits() {
    static const QString s = QStringLiteral("۰۱۲۳۴۵۶۷۸۹");
    return s;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The decimal comma: exactly one ",", no ".", and the text ends in "," and one or two digits.
bool hasDecimalComma(const QString& s) {
    // "12,5" and "1,50" pass; "1,500" has three digits after the comma, so its comma groups
    // thousands. What stands before the comma is not checked here, as readDecimal refuses it later
    // if it is no number.
    if (s.count(u',') != 1 || s.contains(u'.')) return false;
    const qsizetype comma = s.indexOf(u',');
    const qsizetype after = s.size() - comma - 1;
    if (after < 1 || after > 2) return false;
    for (qsizetype i = comma + 1; i < s.size(); ++i)
        if (!isAsciiDigit(s[i])) return false;
    return true;
}

// Reads a whole text of the form [+-] digits with at most one "." (at least one digit), then an
// optional exponent of "e" or "E", an optional sign and digits, as a correctly rounded double.
// Any other text gives none. Overflow gives infinity and underflow zero, as a reader of decimal
// numbers does.
std::optional<double> readDecimal(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(n));
    // std::from_chars takes a leading "-" but no leading "+", so a plus is skipped and never
    // copied.
    if (negative) ascii.push_back('-');
    qsizetype intDigits = 0;
    qsizetype fracDigits = 0;
    bool point = false;
    // Position of the first non-zero digit relative to the point, for telling underflow from
    // overflow: the number is about 10^magnitude.
    std::int64_t magnitude = 0;
    bool nonZeroSeen = false;
    qsizetype leadingFracZeros = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            if (point) {
                ++fracDigits;
                if (!nonZeroSeen) {
                    if (c == u'0')
                        ++leadingFracZeros;
                    else {
                        nonZeroSeen = true;
                        // For "0.004" two zeros precede the 4, which gives -3; for "1234" the
                        // three digits after the first give 3.
                        magnitude = -(leadingFracZeros + 1);
                    }
                }
            } else {
                ++intDigits;
                if (nonZeroSeen)
                    ++magnitude;
                else if (c != u'0') {
                    nonZeroSeen = true;
                    magnitude = 0;
                }
            }
            ascii.push_back(static_cast<char>(c.unicode()));
        } else if (c == u'.' && !point) {
            point = true;
            ascii.push_back('.');
        } else {
            break;
        }
    }
    // Refuses texts such as "", "-" and ".", which hold no digit.
    if (intDigits + fracDigits == 0) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ascii.push_back(static_cast<char>(text[i].unicode()));
            ++i;
        }
        qsizetype expDigits = 0;
        for (; i < n && isAsciiDigit(text[i]); ++i, ++expDigits) {
            ascii.push_back(static_cast<char>(text[i].unicode()));
            // Stops growing once it reaches 1,000,000,000, so a very long exponent cannot overflow
            // the integer. The digits themselves still all go to from_chars; this copy only serves
            // the sign test on magnitude + exponent.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (expDigits == 0) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;

    double value = 0;
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars reports too large and too small with the same error and leaves value unset, so
    // the estimated power of ten decides: "1e400" gives 400 and infinity, "1e-400" gives -400 and
    // zero.
    if (ec == std::errc::result_out_of_range) {
        if (!nonZeroSeen || magnitude + exponent < 0) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

}  // namespace

const QString& currencySuffix() {
    static const QString s = QStringLiteral("\u00A0ج");
    return s;
}

QString normalizeDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        qsizetype i = arabicIndicDigits().indexOf(c);
        if (i < 0) i = persianDigits().indexOf(c);
        if (i >= 0) c = QChar(static_cast<char16_t>(u'0' + i));
    }
    return out;
}

std::int64_t toPiasters(double pounds) {
    if (!std::isfinite(pounds)) return 0;
    // The product is rounded as the double holds it: 0.125 gives 12.5 and so 13, but 1.005 gives
    // slightly less than 100.5 and so 100.
    const double r = std::round(pounds * 100.0);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 is itself a valid 64-bit value and may be converted, while
    // 2^63 is one past the largest.
    if (r >= limit) return std::numeric_limits<std::int64_t>::max();
    if (r < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> parseMoneyInput(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    QString s = normalizeDigits(text);
    s.remove(QStringLiteral("٬"));
    s.remove(QChar(0x00A0));
    s.remove(QChar(u' '));
    // The whole word must go before its first letter: removing the letter alone first would leave
    // the other three behind, and readDecimal would refuse the text.
    s.remove(QStringLiteral("جنيه"));
    s.remove(QStringLiteral("ج"));
    s = s.trimmed();
    // "1,50" becomes "1.50" and 150 piasters; "1,500" loses its comma and becomes 150,000
    // piasters; "1,234.50" has a point, so its comma is grouping too.
    if (hasDecimalComma(s))
        s.replace(u',', u'.');
    else
        s.remove(u',');
    if (s.isEmpty()) return std::nullopt;
    const std::optional<double> value = readDecimal(s);
    // Infinity from an overflowing exponent is refused here. The upper limit is 10,000,000,000
    // piasters, so the clamping in toPiasters is never reached from this path.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 1e8) return std::nullopt;
    return toPiasters(*value == 0 ? 0.0 : *value);
}

QString groupThousands(std::uint64_t n) {
    const QString digits = QString::number(n);
    if (digits.size() <= 3) return digits;
    // The first group takes one to three digits: 1234567 starts with "1", 123456 with "123".
    // Without the correction from 0 to 3, the latter would start with a comma.
    qsizetype first = digits.size() % 3;
    if (first == 0) first = 3;
    QString out = digits.left(first);
    for (qsizetype i = first; i < digits.size(); i += 3) {
        out += u',';
        out += digits.mid(i, 3);
    }
    return out;
}

QString countText(std::int64_t n) {
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the
    // signed type; this way it gives 2^63.
    const std::uint64_t magnitude =
        n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return (n < 0 ? QStringLiteral("-") : QString()) + groupThousands(magnitude);
}

namespace {

std::uint64_t magnitudeOf(std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

QString formatMoney(std::int64_t piasters, bool withCurrency) {
    // Whole pounds, halves away from zero, in integers: the same as rounding the real quotient
    // for every amount below 2^53 piasters, and still exact above.
    const std::uint64_t pounds = (magnitudeOf(piasters) + 50) / 100;
    // The sign follows the rounded result: -49 piasters give "0" without a minus, -50 give "-1".
    QString out = piasters < 0 && pounds != 0 ? QStringLiteral("-") : QString();
    out += groupThousands(pounds);
    if (withCurrency) out += currencySuffix();
    return out;
}

QString formatMoneyExact(std::int64_t piasters, bool withCurrency) {
    const std::uint64_t m = magnitudeOf(piasters);
    const std::uint64_t whole = m / 100;
    const std::uint64_t rest = m % 100;
    QString out;
    // Unlike formatMoney, the sign needs no test of the result, since no piaster is dropped: -5
    // gives "-0.05". The padding to two digits keeps 5 piasters from reading as 50.
    if (piasters < 0) out += u'-';
    out += groupThousands(whole);
    if (rest != 0) out += QStringLiteral(".%1").arg(rest, 2, 10, QChar(u'0'));
    if (withCurrency) out += currencySuffix();
    return out;
}

QString wholePounds(std::int64_t piasters, bool withCurrency) {
    QString out = QString::number(piasters / 100);
    if (withCurrency) out += QStringLiteral(" ج");
    return out;
}

const QString& minusSign() {
    static const QString s(QChar(0x2212));
    return s;
}

QString plainAmountText(std::int64_t piasters) {
    // The text reads back for 0 to 100,000,000 pounds; a negative amount keeps its "-", and
    // parseMoneyInput answers that with none.
    return formatMoneyExact(piasters, false).remove(u',');
}
