// Places of row ids: the same answers whether the ids are compact enough for a table or spread
// over the whole range.
#include <gtest/gtest.h>

#include <limits>

#include "data/IdPlaces.h"

namespace {

TEST(IdPlaces, AnswersEachIdsFirstPlaceAndNoneForOthers) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* what;
        std::vector<std::int64_t> ids;
        // Must share no value with ids, or the two loops below would expect opposite answers for
        // it.
        std::vector<std::int64_t> absent;
    };
    // The distance from lowest to highest does not fit in a signed 64-bit integer, so the spread
    // case holds ids whose plain difference would overflow.
    const Case cases[] = {
        {"none", {}, {0, 1, -1, lowest, highest}},
        {"a table's ids in order", {1, 2, 3, 4, 5}, {0, 6, -1, lowest, highest}},
        {"ids with gaps, out of order", {40, 3, 17, 5, 900}, {4, 18, 41, 901, 2}},
        {"zero and below", {0, -3, -1, 2}, {-2, 1, 3, -4}},
        {"spread over the range", {lowest, 0, highest, 1'000'000'000'000}, {1, -1, lowest + 1}},
        {"one id at each end", {highest}, {highest - 1, lowest, 0}},
        {"an id given twice", {7, 8, 7, 9}, {6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IdPlaces places(c.ids);
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            // The linear search stops at the first match, so in {7, 8, 7, 9} the 7 at index 2
            // expects place 0, not 2.
            const auto first = static_cast<std::uint32_t>(
                std::find(c.ids.begin(), c.ids.end(), c.ids[i]) - c.ids.begin());
            EXPECT_EQ(places.placeOf(c.ids[i]), first) << c.ids[i];
        }
        // With no ids the loop above never runs, so the empty case is checked only here.
        for (std::int64_t id : c.absent) EXPECT_EQ(places.placeOf(id), IdPlaces::none) << id;
    }
}

}  // namespace
