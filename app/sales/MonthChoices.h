#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The choices a sale offers for its months: how many months, and when the first one falls due.

// n + " شهر", with the years in brackets for whole multiples of 12.
QString monthCountLabel(int n);
// "بعد شهر — " … for the six presets (sale date + 1 .. 6 months), else the date alone.
QString firstDuePresetLabel(const QDateTime& date, const QDateTime& saleDate);
// The offered counts: 1 .. 36 while current ≤ 36, else 1 .. 84.
QList<int> monthOptions(int current);
