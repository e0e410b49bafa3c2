#pragma once

// What the readers of local times that remember what they met are checked against: the days
// around which the zone does something, and instants met both ways.

#include <QDate>
#include <cstdint>
#include <vector>

// An ordinary day, Cairo's spring change (the midnight of 2025-04-25 does not exist) and its
// autumn change (the last hour of 2025-10-30 comes twice), the changes of 2014 it made around
// Ramadan, and the day before the epoch.
inline std::vector<QDate> zoneCheckDays() {
    return {QDate(2025, 3, 10), QDate(2025, 4, 25), QDate(2025, 10, 30), QDate(2014, 5, 15),
            QDate(2014, 6, 26), QDate(2014, 7, 31), QDate(2014, 9, 25),  QDate(1969, 12, 31)};
}

// The instants in order and then backwards: what is remembered must not depend on the order in
// which days are met, nor on a day met again.
inline std::vector<std::int64_t> forwardThenBack(const std::vector<std::int64_t>& instants) {
    std::vector<std::int64_t> out(instants);
    out.insert(out.end(), instants.rbegin(), instants.rend());
    return out;
}
