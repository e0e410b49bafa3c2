#include "data/IdPlaces.h"

#include <algorithm>

IdPlaces::IdPlaces(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) {
        compact_ = true;
        return;
    }
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    // Compact: a table at most four times as long as the list, plus a little; the difference
    // is taken unsigned, so that ids at both ends of the range cannot overflow it.
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    compact_ = span < 4 * static_cast<std::uint64_t>(ids.size()) + 1024;
    const auto count = static_cast<std::uint32_t>(ids.size());
    if (compact_) {
        first_ = *low;
        table_.assign(static_cast<std::size_t>(span) + 1, none);
        for (std::uint32_t i = count; i-- > 0;)
            table_[static_cast<std::size_t>(static_cast<std::uint64_t>(ids[i]) -
                                            static_cast<std::uint64_t>(first_))] = i;
        return;
    }
    spread_.reserve(ids.size());
    for (std::uint32_t i = 0; i < count; ++i) spread_.emplace(ids[i], i);
}
