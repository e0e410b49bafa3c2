#include "data/TextOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A UTF-16 unit moved so that units compare as the code points they belong to: surrogates
// (U+D800..U+DFFF, halves of code points above U+FFFF) go after every other unit.
inline unsigned rank(char16_t u) {
    if (u < 0xD800) return u;
    return u >= 0xE000 ? u - 0x800u : u + 0x2000u;
}

}  // namespace

int compareStoredText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    // The common start four units at a time (names often share a long first name).
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        if (pa[i] == pb[i]) continue;
        const unsigned ra = rank(pa[i]), rb = rank(pb[i]);
        return ra < rb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::uint64_t storedTextKey(const QString& text) {
    // A text shorter than four units ends in zeros, which only a U+0000 unit matches: the keys
    // are then equal and the full comparison decides.
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = std::min<qsizetype>(text.size(), 4);
    std::uint64_t key = 0;
    for (qsizetype i = 0; i < 4; ++i) key = (key << 16) | (i < n ? rank(p[i]) : 0u);
    return key;
}
