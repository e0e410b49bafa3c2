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

// Puts the items in the database's order of their names, equal names by id. The order is found
// on positions and each item then moved once, in place: items can be large, and a second list
// of them would be fresh memory to fill.
template <class T, class NameOf, class IdOf>
void sortByStoredName(std::vector<T>& items, NameOf nameOf, IdOf idOf) {
    const std::size_t n = items.size();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = compareStoredText(nameOf(items[a]), nameOf(items[b]))) return c < 0;
        return idOf(items[a]) < idOf(items[b]);
    };
    if (std::is_sorted(order.begin(), order.end(), before)) return;
    std::sort(order.begin(), order.end(), before);
    // Place k takes the item at order[k]: each cycle of the permutation is followed once.
    std::vector<bool> placed(n);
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
