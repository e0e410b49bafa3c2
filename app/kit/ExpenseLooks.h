#pragma once

#include <QString>

// The icon of an expense category, on its chip and as the badge of its rows: one of its own for
// each of the seven categories, and one common icon for any other name.
char16_t iconForExpenseCategory(const QString& category);
