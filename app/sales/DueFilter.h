#pragma once

// The due list's filters: how late a month is (in calendar days), which filter shows it, and
// the index the screen keeps of its rows so that counting and switching filters never convert
// a date again.

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/EnumLabels.h"
#include "sales/DueRows.h"
#include "shell/AppEnums.h"

// In the order of the chips (the filter itself and its label are the shell's enumeration).
inline constexpr std::array<DueFilter, 6> allDueFilters{DueFilter::all,       DueFilter::late30Plus,
                                                        DueFilter::late1To30, DueFilter::today,
                                                        DueFilter::promised,  DueFilter::thisWeek};

// Whether a chip of the filter turns red when it counts something.
bool isAlertDueFilter(DueFilter filter);

// Calendar days from the month's due date to today: positive when late, negative when due
// later, 0 today. Clock changes never change it.
std::int64_t dueDaysLate(const DueRow& row, const QDateTime& today);

// Whether a month that is days late belongs under the filter (the promised filter takes every
// promised row).
bool matchesDueDays(DueFilter filter, std::int64_t daysLate);
bool matchesDueFilter(DueFilter filter, const DueRow& row, const QDateTime& today);

// The due rows and the promised rows of one query with their day counts for one today,
// worked out once.
class DueListIndex {
  public:
    DueListIndex() = default;
    DueListIndex(const std::vector<DueRow>* dueRows, const std::vector<DueRow>* promisedRows,
                 const QDateTime& today);

    // The rows a filter takes its rows from: the promised rows or the due rows.
    const std::vector<DueRow>& sourceOf(DueFilter filter) const;
    // The positions in sourceOf(filter) of the rows the filter shows, in order.
    std::vector<std::int32_t> shownPositions(DueFilter filter) const;
    // The number on the filter's chip.
    std::int64_t count(DueFilter filter) const;
    const QDateTime& today() const { return today_; }

  private:
    const std::vector<DueRow>* due_ = nullptr;
    const std::vector<DueRow>* promised_ = nullptr;
    QDateTime today_;
    std::vector<std::int64_t> dueDays_;
    std::array<std::int64_t, 6> counts_{};
};

// The sum of the remaining amounts of the rows at the positions.
std::int64_t dueRemainingTotal(const std::vector<DueRow>& rows,
                               const std::vector<std::int32_t>& positions);
