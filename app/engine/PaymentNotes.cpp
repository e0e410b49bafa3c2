/*
 * Settles which months carry a pending note after a payment, and finds the month a promise date
 * points to. It works on schedule rows in memory; postInstallmentPayment passes the result on to
 * writeRowChanges.
 */
#include "engine/PaymentNotes.h"

#include "engine/ContractStats.h"

namespace {

bool hasPendingNote(const ScheduleRow& r) {
    return hasInstallmentNote(r) && !r.noteDone;
}

}  // namespace

Schedule applyPaymentNote(const Schedule& rows, std::optional<std::int64_t> target,
                          const OptText& note) {
    if (!note || !target) return rows;
    const QString t = note->trimmed();
    Schedule out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        if (!t.isEmpty()) {
            // The target is tested first, so its own pending note is replaced by the new text, not
            // just marked done.
            if (r.number == *target)
                out.push_back(copyScheduleRow(r, {.note = t, .noteDone = false}));
            else if (hasPendingNote(r))
                out.push_back(copyScheduleRow(r, {.noteDone = true}));
            else
                out.push_back(r);
        } else if (hasPendingNote(r)) {
            out.push_back(copyScheduleRow(r, {.noteDone = false, .clearNote = true}));
        } else {
            out.push_back(r);
        }
    }
    return out;
}

std::optional<ScheduleRow> firstOpenPromisedRow(const Schedule& rows) {
    for (const auto& r : rows) {
        // A promise on a closed or written-off month is passed over, so it cannot hide a later
        // one.
        if (r.promisedAt && isRowOpen(r) && r.writtenOff == 0) return r;
    }
    return std::nullopt;
}

std::optional<ScheduleRow> firstOpenPromisedRowOr(const Schedule& rows,
                                                  const ContractStats& stats) {
    if (auto p = firstOpenPromisedRow(rows)) return p;
    return stats.nextRow;
}
