#pragma once

#include <QDateTime>

// The start of a local calendar day (the first valid moment on a day whose midnight a clock
// change skips).
QDateTime day(int y, int m, int d);
