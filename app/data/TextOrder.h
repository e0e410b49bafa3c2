#pragma once

#include <QString>

// The order the database gives text in an ORDER BY: its UTF-8 bytes compared one by one, which
// is the order of the characters' code points. QString's own comparison goes by UTF-16 units
// and puts characters beyond U+FFFF (stored as surrogate pairs) before U+E000..U+FFFF, so a
// list sorted here and one sorted by the database would part there.

// Negative, zero or positive as a comes before, with or after b.
int compareStoredText(const QString& a, const QString& b);

inline bool storedTextBefore(const QString& a, const QString& b) {
    return compareStoredText(a, b) < 0;
}
