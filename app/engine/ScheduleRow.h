#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/Rows.h"

// The engine's value form of one schedule month. A change makes a new value (copyScheduleRow);
// a schedule is a list ordered by number ascending.
struct ScheduleRow {
    std::int64_t number = 0;
    QDateTime dueDate;  // local calendar day
    std::int64_t amountDue = 0;
    std::int64_t originalAmount = 0;
    std::int64_t amountPaid = 0;
    bool settled = false;
    OptDateTime paidAt;
    std::int64_t lateFeePaid = 0;
    OptText note;
    bool noteDone = false;
    bool missed = false;
    std::int64_t writtenOff = 0;
    OptDateTime promisedAt;

    bool operator==(const ScheduleRow&) const = default;
};

using Schedule = std::vector<ScheduleRow>;

// Replacements for copyScheduleRow; a field left empty keeps the old value (so paidAt and
// promisedAt cannot be cleared this way). clearNote drops the note.
struct ScheduleRowChanges {
    std::optional<std::int64_t> amountDue = std::nullopt;
    std::optional<std::int64_t> amountPaid = std::nullopt;
    std::optional<bool> settled = std::nullopt;
    OptDateTime paidAt = std::nullopt;
    std::optional<std::int64_t> lateFeePaid = std::nullopt;
    OptText note = std::nullopt;
    std::optional<bool> noteDone = std::nullopt;
    std::optional<bool> missed = std::nullopt;
    std::optional<std::int64_t> writtenOff = std::nullopt;
    OptDateTime promisedAt = std::nullopt;
    bool clearNote = false;
};

// row with the given changes; number, dueDate and originalAmount are always kept.
ScheduleRow copyScheduleRow(const ScheduleRow& row, const ScheduleRowChanges& changes);

// Open: not settled and paid below due. Every other month is closed.
bool isRowOpen(const ScheduleRow& row);

// The stored month as a schedule row; originalAmount falls back to amountDue when stored as 0.
// The written-off date is not carried.
ScheduleRow scheduleRowFromInstallmentRow(const InstallmentRow& row);

// 0 when settled, else amountDue − amountPaid held to 0 .. amountDue.
std::int64_t installmentRemaining(const ScheduleRow& row);

// The month has a note that is not empty after trimming white space.
bool hasInstallmentNote(const ScheduleRow& row);

// The sum of installmentRemaining over the rows (saturating).
std::int64_t totalRemaining(const Schedule& rows);
