#include "engine/Calendar.h"

#include <QDate>
#include <algorithm>

#include "data/Errors.h"
#include "engine/SafeMath.h"

namespace {

bool isLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Non-negative remainder and the matching floor quotient.
std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

}  // namespace

int daysInMonth(std::int64_t year, std::int64_t month) {
    const std::int64_t index = floorMod(month - 1, 12);
    const std::int64_t y = year + (month - 1 - index) / 12;
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (index == 1 && isLeapYear(y)) return 29;
    return lengths[index];
}

QDateTime addMonths(const QDateTime& date, std::int64_t months, std::optional<int> day) {
    const QDate d = date.date();
    if (!d.isValid()) return QDateTime();
    // A zero-based month count; computed wide so no month count can overflow it.
    const __int128 m = static_cast<__int128>(d.month()) + months - 1;
    const __int128 index128 = ((m % 12) + 12) % 12;
    const __int128 year128 = d.year() + (m - index128) / 12;
    // QDate holds int years; a target beyond them has no date.
    if (year128 > std::numeric_limits<int>::max() || year128 < std::numeric_limits<int>::min())
        throw RangeError(QStringLiteral("addMonths: the target year is out of range"));
    const int year = static_cast<int>(year128);
    const int month = static_cast<int>(index128) + 1;
    // Days below 1 are held to the first of the month, so every due day makes a real date.
    const int wanted = std::max(1, day.value_or(d.day()));
    const int resultDay = std::min(wanted, daysInMonth(year, month));
    return QDate(year, month, resultDay).startOfDay();
}

std::int64_t percentOfAmount(std::int64_t amount, double percent) {
    const double x = static_cast<double>(amount) * safemath::finiteOrZero(percent) / 100.0;
    if (auto v = safemath::roundToInt64(x)) return *v;
    throw RangeError(QStringLiteral("percentOfAmount: the result does not fit in piasters"));
}

std::vector<std::int64_t> splitAmount(std::int64_t total, std::int64_t months, std::int64_t unit) {
    const std::int64_t n = months;
    if (n < 1) return {};
    if (total < 1) return std::vector<std::int64_t>(static_cast<std::size_t>(n), 0);
    if (n == 1) return {total};
    std::vector<std::int64_t> out;
    out.reserve(static_cast<std::size_t>(n));
    if (unit > 1) {
        // Wide arithmetic: total + n and each × (n − 1) can leave the int64 range.
        __int128 each = (static_cast<__int128>(total) + n - 1) / n;
        each = ((each + unit - 1) / unit) * unit;
        const __int128 last = static_cast<__int128>(total) - static_cast<__int128>(n - 1) * each;
        if (last > 0 && last <= each) {
            out.assign(static_cast<std::size_t>(n - 1), static_cast<std::int64_t>(each));
            out.push_back(static_cast<std::int64_t>(last));
            return out;
        }
    }
    const std::int64_t base = total / n;
    const std::int64_t r = total % n;
    for (std::int64_t k = 1; k <= n; ++k) out.push_back(k <= r ? base + 1 : base);
    return out;
}
