/*
 * Turns a stored installment row into a plain ScheduleRow value, makes changed copies of it and
 * works out what it still owes. Nothing here touches the database or alters its argument, so
 * storing a result is left to the caller. isRowOpen and installmentRemaining both look at settled,
 * so a settled month is closed and owes nothing even when it was paid below its due amount.
 */
#include "engine/ScheduleRow.h"

#include <algorithm>

#include "engine/SafeMath.h"

ScheduleRow copyScheduleRow(const ScheduleRow& row, const ScheduleRowChanges& c) {
    ScheduleRow r = row;
    if (c.amountDue) r.amountDue = *c.amountDue;
    if (c.amountPaid) r.amountPaid = *c.amountPaid;
    if (c.settled) r.settled = *c.settled;
    if (c.paidAt) r.paidAt = c.paidAt;
    if (c.lateFeePaid) r.lateFeePaid = *c.lateFeePaid;
    // clearNote wins when both are set. An empty c.note means keep, so it could not remove the
    // note by itself.
    if (c.clearNote) {
        r.note.reset();
    } else if (c.note) {
        r.note = c.note;
    }
    if (c.noteDone) r.noteDone = *c.noteDone;
    if (c.missed) r.missed = *c.missed;
    if (c.writtenOff) r.writtenOff = *c.writtenOff;
    if (c.promisedAt) r.promisedAt = c.promisedAt;
    return r;
}

bool isRowOpen(const ScheduleRow& row) {
    return !row.settled && row.amountPaid < row.amountDue;
}

ScheduleRow scheduleRowFromInstallmentRow(const InstallmentRow& row) {
    ScheduleRow r;
    r.number = row.number;
    r.dueDate = row.dueDate;
    r.amountDue = row.amountDue;
    r.originalAmount = row.originalAmount != 0 ? row.originalAmount : row.amountDue;
    r.amountPaid = row.amountPaid;
    r.settled = row.settled;
    r.paidAt = row.paidAt;
    r.lateFeePaid = row.lateFeePaid;
    r.note = row.note;
    r.noteDone = row.noteDone;
    r.missed = row.missed;
    r.writtenOff = row.writtenOff;
    r.promisedAt = row.promisedAt;
    return r;
}

std::int64_t installmentRemaining(const ScheduleRow& row) {
    if (row.settled) return 0;
    // With 500 due, 200 paid leaves 300; 700 paid gives -200, which is held to 0.
    const std::int64_t rest = safemath::sub(row.amountDue, row.amountPaid);
    // Held to 0 .. amountDue; a negative amountDue leaves nothing to pay.
    return std::max<std::int64_t>(0, std::min(rest, row.amountDue));
}

bool hasInstallmentNote(const ScheduleRow& row) {
    return row.note.has_value() && !row.note->trimmed().isEmpty();
}

std::int64_t totalRemaining(const Schedule& rows) {
    std::int64_t sum = 0;
    for (const auto& r : rows) sum = safemath::add(sum, installmentRemaining(r));
    return sum;
}
