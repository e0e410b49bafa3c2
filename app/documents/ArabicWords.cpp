/*
 * Spells whole numbers and piaster amounts in Arabic. wordsOf does the spelling by recursion over
 * word tables, and numberInArabicWords puts the sign word before it. The two amount functions
 * split piasters into pounds and rest, and counted joins a number to the form of the currency word
 * that suits it. Zero has no words in the tables, so both amount functions answer it themselves
 * before they call counted.
 */
#include "documents/ArabicWords.h"

#include <array>

namespace {

// Indexed by the number itself, 0 to 19. Entry 0 is empty, which is why wordsOf(0) gives the empty
// text and callers test for a zero remainder before they add the joining word.
const std::array<QString, 20>& units() {
    static const std::array<QString, 20> t = {QString(),
                                              QStringLiteral("واحد"),
                                              QStringLiteral("اثنان"),
                                              QStringLiteral("ثلاثة"),
                                              QStringLiteral("أربعة"),
                                              QStringLiteral("خمسة"),
                                              QStringLiteral("ستة"),
                                              QStringLiteral("سبعة"),
                                              QStringLiteral("ثمانية"),
                                              QStringLiteral("تسعة"),
                                              QStringLiteral("عشرة"),
                                              QStringLiteral("أحد عشر"),
                                              QStringLiteral("اثنا عشر"),
                                              QStringLiteral("ثلاثة عشر"),
                                              QStringLiteral("أربعة عشر"),
                                              QStringLiteral("خمسة عشر"),
                                              QStringLiteral("ستة عشر"),
                                              QStringLiteral("سبعة عشر"),
                                              QStringLiteral("ثمانية عشر"),
                                              QStringLiteral("تسعة عشر")};
    return t;
}

// By the tens digit; 0 and 1 are never used.
const std::array<QString, 10>& tens() {
    static const std::array<QString, 10> t = {QString(),
                                              QString(),
                                              QStringLiteral("عشرون"),
                                              QStringLiteral("ثلاثون"),
                                              QStringLiteral("أربعون"),
                                              QStringLiteral("خمسون"),
                                              QStringLiteral("ستون"),
                                              QStringLiteral("سبعون"),
                                              QStringLiteral("ثمانون"),
                                              QStringLiteral("تسعون")};
    return t;
}

// By the hundreds digit; 0 is never used.
const std::array<QString, 10>& hundreds() {
    // Each round hundred is one whole word here, so 300 is looked up and not built from three and
    // hundred.
    static const std::array<QString, 10> t = {QString(),
                                              QStringLiteral("مائة"),
                                              QStringLiteral("مائتان"),
                                              QStringLiteral("ثلاثمائة"),
                                              QStringLiteral("أربعمائة"),
                                              QStringLiteral("خمسمائة"),
                                              QStringLiteral("ستمائة"),
                                              QStringLiteral("سبعمائة"),
                                              QStringLiteral("ثمانمائة"),
                                              QStringLiteral("تسعمائة")};
    return t;
}

// One power of a thousand with the forms its name takes after a count: singular for one, dual for
// two, plural for three to ten, singular again from eleven on.
struct Scale {
    std::uint64_t value;
    std::uint64_t below;  // the largest scale for numbers below this bound
    QString singular;
    QString dual;
    QString plural;
};

// In ascending order, each bound equal to the next entry's value, so the first entry whose bound
// exceeds n is the right one and no number falls between two entries.
const std::array<Scale, 4>& scales() {
    static const std::array<Scale, 4> t = {{
        {1'000ULL, 1'000'000ULL, QStringLiteral("ألف"), QStringLiteral("ألفان"),
         QStringLiteral("آلاف")},
        {1'000'000ULL, 1'000'000'000ULL, QStringLiteral("مليون"), QStringLiteral("مليونان"),
         QStringLiteral("ملايين")},
        {1'000'000'000ULL, 1'000'000'000'000ULL, QStringLiteral("مليار"), QStringLiteral("ملياران"),
         QStringLiteral("مليارات")},
        {1'000'000'000'000ULL, 1'000'000'000'000'000ULL, QStringLiteral("تريليون"),
         QStringLiteral("تريليونان"), QStringLiteral("تريليونات")},
    }};
    return t;
}

// The space stands only before the letter, because the Arabic "and" is written joined to the word
// that follows it.
const QString& andWord() {
    static const QString s = QStringLiteral(" و");
    return s;
}

// Takes the largest part of n first and recurses on the remainder, which is always smaller. For
// example 2500 has c = 2 and r = 500, giving "ألفان وخمسمائة".
QString wordsOf(std::uint64_t n) {
    if (n < 20) return units()[n];
    if (n < 100) {
        const std::uint64_t u = n % 10;
        const QString& t = tens()[n / 10];
        if (u == 0) return t;
        // Units come before tens in Arabic: 25 reads "خمسة وعشرون".
        return units()[u] + andWord() + t;
    }
    if (n < 1000) {
        const std::uint64_t r = n % 100;
        const QString& h = hundreds()[n / 100];
        if (r == 0) return h;
        return h + andWord() + wordsOf(r);
    }
    for (const Scale& s : scales()) {
        if (n >= s.below) continue;
        // Here c lies between 1 and 999, since n is at least this scale's value and below a
        // thousand times it. wordsOf(c) therefore ends in the branches above and never comes back
        // to this loop.
        const std::uint64_t c = n / s.value;
        const std::uint64_t r = n % s.value;
        QString head;
        // One and two are told by the form of the scale word alone, without a number: 1000 is
        // "ألف" and 2000 "ألفان". From three on the count is spelled out: 5000 takes the plural,
        // 15000 the singular.
        if (c == 1)
            head = s.singular;
        else if (c == 2)
            head = s.dual;
        else
            head = wordsOf(c) + u' ' + (c <= 10 ? s.plural : s.singular);
        if (r == 0) return head;
        return head + andWord() + wordsOf(r);
    }
    // Reached only from 10^15 on, where no scale is left.
    return QString::number(n);
}

}  // namespace

QString numberInArabicWords(std::int64_t n) {
    if (n < 0) {
        // The magnitude of the most negative number exists only as an unsigned value.
        const std::uint64_t magnitude = std::uint64_t{0} - static_cast<std::uint64_t>(n);
        return QStringLiteral("سالب ") + wordsOf(magnitude);
    }
    return wordsOf(static_cast<std::uint64_t>(n));
}

namespace {

// The four forms of a counted word: after one, after two, after three to ten (by the last two
// digits), and the accusative singular after eleven to ninety-nine; a round hundred takes
// the singular.
struct CountedWord {
    QString singular;
    QString dual;
    QString plural;
    QString accusative;
};

const CountedWord& poundWord() {
    static const CountedWord w{QStringLiteral("جنيه"), QStringLiteral("جنيهان"),
                               QStringLiteral("جنيهات"), QStringLiteral("جنيهًا")};
    return w;
}

const CountedWord& piasterWord() {
    static const CountedWord w{QStringLiteral("قرش"), QStringLiteral("قرشان"),
                               QStringLiteral("قروش"), QStringLiteral("قرشًا")};
    return w;
}

// The number in words and the fitting form of the word counted.
QString counted(std::int64_t d, const CountedWord& word) {
    QString form;
    if (d == 1) {
        form = word.singular;
    } else if (d == 2) {
        form = word.dual;
    } else {
        // The last two digits decide the form, so 105 is treated like 5 and takes the plural.
        const std::int64_t m = ((d % 100) + 100) % 100;
        if (m == 0)
            form = word.singular;
        else if (m >= 3 && m <= 10)
            form = word.plural;
        else
            form = word.accusative;
    }
    return numberInArabicWords(d) + u' ' + form;
}

// Negates in unsigned arithmetic, because the most negative std::int64_t has no positive
// counterpart and negating it as signed would overflow.
std::uint64_t magnitudeOf(std::int64_t n) {
    return n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

}  // namespace

QString amountInWords(std::int64_t piasters) {
    // Whole pounds, halves away from zero, in integers: the same as rounding the real quotient
    // for every amount below 2^53 piasters, and still exact above.
    const std::uint64_t magnitude = magnitudeOf(piasters);
    // Adding 50 before the division rounds halves up: 149 gives 199 / 100 = 1 and 150 gives 200 /
    // 100 = 2. The quotient is small enough for the signed type even at the largest magnitude.
    const auto wholePounds = static_cast<std::int64_t>((magnitude + 50) / 100);
    // The sign returns only after rounding, so -150 becomes -2, as far from zero as 150 becomes.
    const std::int64_t d = piasters < 0 ? -wholePounds : wholePounds;
    // Magnitudes up to 49 piasters end here, negative ones too, so they carry no sign word.
    if (d == 0) return QStringLiteral("صفر جنيه");
    return counted(d, poundWord());
}

QString exactAmountInWords(std::int64_t piasters) {
    if (piasters == 0) return QStringLiteral("صفر جنيه");
    // The split works on the magnitude, so counted sees only positive numbers and the sign word is
    // put once before the whole text. 16050 splits into 160 pounds and 50 piasters.
    const std::uint64_t magnitude = magnitudeOf(piasters);
    const auto pounds = static_cast<std::int64_t>(magnitude / 100);
    const auto rest = static_cast<std::int64_t>(magnitude % 100);
    QString words;
    // A zero part is left out: 50 piasters name no pounds, and 300 piasters name no piasters. As
    // the amount is not zero, at least one part is written.
    if (pounds > 0) words = counted(pounds, poundWord());
    if (rest > 0)
        words +=
            (words.isEmpty() ? QString() : QStringLiteral(" و")) + counted(rest, piasterWord());
    return piasters < 0 ? QStringLiteral("سالب ") + words : words;
}
