#pragma once

#include <QDateTime>
#include <QString>

#include "data/EnumTraits.h"
#include "engine/ScheduleRow.h"

// How the account statement shows one month of the schedule.
enum class StatementRowState {
    covered,      // emptied by an earlier overpayment
    closedShort,  // closed with less paid than planned
    paid,
    partial,
    late,
    dueToday,
    upcoming,
    missed,
    writtenOff,
};
PELLOMAR_ENUM_INFO(StatementRowState, "covered", "closedShort", "paid", "partial", "late",
                   "dueToday", "upcoming", "missed", "writtenOff");

// The colour family of a state: green and red rows are shaded in their pale colour, amber and
// grey rows stay white.
enum class StatementTone { green, amber, red, grey };

// The month's state on the calendar day of day.
StatementRowState statementRowState(const ScheduleRow& row, const QDateTime& day);
QString statementRowLabel(StatementRowState state);
StatementTone statementRowTone(StatementRowState state);
