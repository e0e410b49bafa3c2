#pragma once

#include <QDateTime>
#include <cstdint>

// Whole months from first to later: the difference of their months, one less when later's day
// of month is before first's and is not the last day of its month.
std::int64_t monthsBetween(const QDateTime& first, const QDateTime& later);
