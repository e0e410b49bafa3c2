/*
 * Turns calendar numbers into local times; impossible dates give invalid ones.
 */
#include "testkit/Dates.h"

QDateTime day(int y, int m, int d) {
    return QDate(y, m, d).startOfDay();
}
