/*
 * Writes doubles as text for fieldText and raises the TypeErrors of fromSqlValue. realText takes
 * the shortest digits and the exponent from std::to_chars, then places the decimal point itself.
 * The throwing helpers are ordinary functions, so the templates in the header share one copy of
 * the message building.
 */
#include "data/FieldValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString realText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    // The sign comes off so that digits holds digits only, and goes back on at the end; -0.0 thus
    // gives "-0.0".
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char ch : mantissa)
        if (ch != '.') digits += ch;

    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point after the first digit group
    std::string out;
    // Whole values: 100 has digits "1", k = 1 and n = 3, so two zeros are added for "100.0".
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 1234.5 has n = 4.
        out = digits.substr(0, static_cast<std::size_t>(n)) + '.' +
              digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 has n = -3, so three zeros precede "15".
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) out += '.' + digits.substr(1);
        out += 'e';
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    if (negative) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace fieldvalues_detail {

namespace {
QString sqlKindName(const SqlValue& v) {
    // The case numbers follow the order of SqlValue's alternatives and must change with it.
    switch (v.index()) {
        case 0:
            return QStringLiteral("NULL");
        case 1:
            return QStringLiteral("an integer");
        case 2:
            return QStringLiteral("a real");
        default:
            return QStringLiteral("a text");
    }
}
}  // namespace

void throwWrongSqlKind(const QString& column, const SqlValue& v, const char* wanted) {
    throw TypeError(QStringLiteral("Column \"%1\" holds %2 where %3 is expected")
                        .arg(column, sqlKindName(v), QString::fromLatin1(wanted)));
}

void throwSqlNull(const QString& column) {
    throw TypeError(
        QStringLiteral("Column \"%1\" is NULL or missing but must hold a value").arg(column));
}

}  // namespace fieldvalues_detail
