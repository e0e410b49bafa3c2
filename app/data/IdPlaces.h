#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// The place of each row id in a list read once, for a pass that meets the ids again many times:
// a table by id when the ids are compact (the ids of a table that grows one row at a time, with
// a few gaps), else a hash. The first place of an id given twice is kept.
class IdPlaces {
  public:
    static constexpr std::uint32_t none = UINT32_MAX;

    // Place i for ids[i].
    explicit IdPlaces(const std::vector<std::int64_t>& ids);
    std::uint32_t placeOf(std::int64_t id) const {
        if (!compact_) {
            const auto it = spread_.find(id);
            return it == spread_.end() ? none : it->second;
        }
        // Unsigned, so that an id below the first wraps past the end.
        const std::uint64_t at =
            static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(first_);
        return at < table_.size() ? table_[at] : none;
    }

  private:
    bool compact_ = false;
    std::int64_t first_ = 0;
    std::vector<std::uint32_t> table_;
    std::unordered_map<std::int64_t, std::uint32_t> spread_;
};
