#pragma once

#include <QDateTime>
#include <cstdint>
#include <unordered_map>

// The local date-times of stored instants already met in one pass over many rows. Business
// dates repeat (every month of every contract falls on one of a few thousand days), so each
// stored value is turned into its local date-time by the zone once and the same date-time is
// handed out again: equal in every respect to the plain reader's, its kind included, since it is
// the plain reader's. Not thread-safe; one pass keeps one. It forgets everything when it holds
// more than a bounded number of values.
class LocalDateTimeMemo {
  public:
    template <class Make>
    QDateTime get(std::int64_t stored, Make&& make) {
        if (const auto it = known_.find(stored); it != known_.end()) return it->second;
        QDateTime made = make();
        if (known_.size() >= maxKept) known_.clear();
        known_.emplace(stored, made);
        return made;
    }

  private:
    static constexpr std::size_t maxKept = 16384;
    std::unordered_map<std::int64_t, QDateTime> known_;
};
