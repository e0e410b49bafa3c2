#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

// The order the database gives text in an ORDER BY: its UTF-8 bytes compared one by one, which
// is the order of the characters' code points. QString's own comparison goes by UTF-16 units
// and puts characters beyond U+FFFF (stored as surrogate pairs) before U+E000..U+FFFF, so a
// list sorted here and one sorted by the database would part there.

// Negative, zero or positive as a comes before, with or after b.
int compareStoredText(const QString& a, const QString& b);

inline bool storedTextBefore(const QString& a, const QString& b) {
    return compareStoredText(a, b) < 0;
}

// The first four UTF-16 units of a text as one number in the order above: a text with the
// smaller key comes first, and equal keys leave it to compareStoredText. A sort compares the
// keys of a list it holds side by side before it reads any of the texts.
std::uint64_t storedTextKey(const QString& text);

// Moves each item once so that place k holds the item that was at order[k] (order holds each
// place once): items can be large, and a second list of them would be fresh memory to fill.
template <class T>
void moveIntoOrder(std::vector<T>& items, const std::vector<std::uint32_t>& order) {
    const std::size_t n = items.size();
    std::vector<bool> placed(n);
    // Each cycle of the permutation is followed once.
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start] || order[start] == start) continue;
        T held = std::move(items[start]);
        std::size_t k = start;
        while (true) {
            placed[k] = true;
            const std::size_t from = order[k];
            if (from == start) {
                items[k] = std::move(held);
                break;
            }
            items[k] = std::move(items[from]);
            k = from;
        }
    }
}

// Puts the items in the database's order of their names, equal names by id, in place.
template <class T, class NameOf, class IdOf>
void sortByStoredName(std::vector<T>& items, NameOf nameOf, IdOf idOf) {
    const std::size_t n = items.size();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = storedTextKey(nameOf(items[i]));
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        if (const int c = compareStoredText(nameOf(items[a]), nameOf(items[b]))) return c < 0;
        return idOf(items[a]) < idOf(items[b]);
    };
    if (std::is_sorted(order.begin(), order.end(), before)) return;
    std::sort(order.begin(), order.end(), before);
    moveIntoOrder(items, order);
}
