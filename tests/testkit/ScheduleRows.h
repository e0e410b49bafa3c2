#pragma once

#include <QDate>
#include <QDateTime>
#include <cstdint>

#include "engine/ScheduleRow.h"
#include "testkit/Dates.h"

// Small builders for schedule months in tests.
namespace rows {

// An open month of amount piasters with nothing paid.
inline ScheduleRow month(std::int64_t number, QDateTime due, std::int64_t amount) {
    ScheduleRow r;
    r.number = number;
    r.dueDate = std::move(due);
    r.amountDue = amount;
    r.originalAmount = amount;
    return r;
}

// A month paid in full and settled.
inline ScheduleRow paidMonth(std::int64_t number, QDateTime due, std::int64_t amount) {
    ScheduleRow r = month(number, std::move(due), amount);
    r.amountPaid = amount;
    r.settled = true;
    return r;
}

// n open months of amount each, due monthly from the first due date.
inline Schedule openMonths(int n, std::int64_t amount, QDateTime firstDue = day(2025, 1, 5)) {
    Schedule out;
    for (int k = 1; k <= n; ++k)
        out.push_back(month(k, QDateTime(firstDue.date().addMonths(k - 1).startOfDay()), amount));
    return out;
}

// The unpaid total: amountDue − amountPaid over the open months.
inline std::int64_t unpaidTotal(const Schedule& s) {
    std::int64_t sum = 0;
    for (const auto& r : s)
        if (isRowOpen(r)) sum += r.amountDue - r.amountPaid;
    return sum;
}

}  // namespace rows
