/*
 * Sorts due months into the list's filters by how many calendar days late they are. DueListIndex
 * works out the day counts and chip totals once, in its constructor, and then answers from them.
 * It keeps pointers to the caller's two row lists, not copies, so both lists must outlive it and
 * stay unchanged, or the stored day counts stop matching the rows.
 */
#include "sales/DueFilter.h"

#include "shell/Dates.h"

namespace {

// Lives for the whole run, so sourceOf can return a reference even when it has no list.
const std::vector<DueRow>& noRows() {
    static const std::vector<DueRow> none;
    return none;
}

// The enumeration's value is the index into counts_, so values must stay within that array's six
// slots.
std::size_t slotOf(DueFilter filter) {
    return static_cast<std::size_t>(filter);
}

}  // namespace

bool isAlertDueFilter(DueFilter filter) {
    return filter == DueFilter::late30Plus || filter == DueFilter::late1To30;
}

std::int64_t dueDaysLate(const DueRow& row, const QDateTime& today) {
    return daysBetween(today, row.row.dueDate);
}

// The bands do not overlap: 30 days late is still late1To30 and 31 is late30Plus. thisWeek runs
// from tomorrow (-1) to seven days ahead (-7) and leaves today out.
bool matchesDueDays(DueFilter filter, std::int64_t d) {
    switch (filter) {
        case DueFilter::all:
        case DueFilter::promised:
            return true;
        case DueFilter::late30Plus:
            return d > 30;
        case DueFilter::late1To30:
            return d >= 1 && d <= 30;
        case DueFilter::today:
            return d == 0;
        case DueFilter::thisWeek:
            return d >= -7 && d <= -1;
    }
    return false;
}

bool matchesDueFilter(DueFilter filter, const DueRow& row, const QDateTime& today) {
    return matchesDueDays(filter, dueDaysLate(row, today));
}

DueListIndex::DueListIndex(const std::vector<DueRow>* dueRows,
                           const std::vector<DueRow>* promisedRows, const QDateTime& today)
    : due_(dueRows), promised_(promisedRows), today_(today) {
    // A due date is the local midnight of its day: the same stored second is the same day, so
    // the months of one date (most of a shop's list) share one conversion.
    const std::vector<DueRow>& rows = sourceOf(DueFilter::all);
    dueDays_.reserve(rows.size());
    std::int64_t lastSeconds = 0;
    std::int64_t lastDays = 0;
    // A flag is needed because 0 is itself a possible stored second and cannot mean "nothing read
    // yet".
    bool first = true;
    for (const DueRow& r : rows) {
        const std::int64_t seconds = r.row.dueDate.toSecsSinceEpoch();
        if (first || seconds != lastSeconds) {
            lastDays = dueDaysLate(r, today);
            lastSeconds = seconds;
            first = false;
        }
        dueDays_.push_back(lastDays);
        // One row can count under several filters: a month 5 days late adds to both all and
        // late1To30.
        for (DueFilter f : allDueFilters)
            if (f != DueFilter::promised && matchesDueDays(f, lastDays)) ++counts_[slotOf(f)];
    }
    counts_[slotOf(DueFilter::promised)] =
        static_cast<std::int64_t>(sourceOf(DueFilter::promised).size());
}

const std::vector<DueRow>& DueListIndex::sourceOf(DueFilter filter) const {
    const std::vector<DueRow>* source = filter == DueFilter::promised ? promised_ : due_;
    return source ? *source : noRows();
}

std::vector<std::int32_t> DueListIndex::shownPositions(DueFilter filter) const {
    const std::size_t size = sourceOf(filter).size();
    std::vector<std::int32_t> out;
    out.reserve(filter == DueFilter::all || filter == DueFilter::promised
                    ? size
                    : static_cast<std::size_t>(counts_[slotOf(filter)]));
    // The promised test must come first: dueDays_ lines up with the due rows only and may be
    // shorter than the promised list.
    for (std::size_t i = 0; i < size; ++i)
        if (filter == DueFilter::promised || matchesDueDays(filter, dueDays_[i]))
            out.push_back(static_cast<std::int32_t>(i));
    return out;
}

std::int64_t DueListIndex::count(DueFilter filter) const {
    return counts_[slotOf(filter)];
}

// The positions must come from the same list as rows, as shownPositions gives them for sourceOf;
// they are not range-checked.
std::int64_t dueRemainingTotal(const std::vector<DueRow>& rows,
                               const std::vector<std::int32_t>& positions) {
    std::int64_t total = 0;
    for (std::int32_t p : positions) total += rows[static_cast<std::size_t>(p)].remaining();
    return total;
}
