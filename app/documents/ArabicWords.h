#pragma once

#include <QString>
#include <cstdint>

// Amounts in Arabic words, as a handwritten receipt repeats them.

// The Arabic words of a whole number (0 gives the empty text; 10^15 and beyond, in either
// direction, are written in digits).
QString numberInArabicWords(std::int64_t n);

// Whole pounds of an amount in piasters (halves rounded away from zero) in words, followed by
// the fitting form of the currency word; the zero text for an amount below half a pound.
QString amountInWords(std::int64_t piasters);

// The exact amount in words: the whole pounds with their currency word and, when there are
// any, " و" and the piasters with theirs ("مائة وستون جنيهًا وخمسون قرشًا"); nothing is
// rounded, so 49 piasters read "تسعة وأربعون قرشًا". Zero is "صفر جنيه".
QString exactAmountInWords(std::int64_t piasters);
