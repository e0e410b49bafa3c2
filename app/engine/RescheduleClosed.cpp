#include "engine/RescheduleClosed.h"

#include <QSet>
#include <algorithm>

#include "data/Errors.h"
#include "engine/SnapshotJson.h"

namespace sj = snapshotjson;

namespace {

// The numbers of the months open with something paid in a contract snapshot. A snapshot that
// does not read counts as none: the display falls back to the stored rows alone.
QSet<std::int64_t> openPaidMonthsOfSnapshot(const QString& text) {
    QSet<std::int64_t> out;
    try {
        const RowJson json = sj::parseObject(text);
        const RowJson& rows = sj::field(json, "rows");
        if (!rows.is_array()) return out;
        for (const RowJson& m : rows) {
            const std::int64_t paid = sj::intOrZero(m, "paid");
            const bool open = !sj::isOne(m, "settled") && paid < sj::intOrZero(m, "amountDue");
            if (open && paid >= 1) out.insert(sj::intOrZero(m, "n"));
        }
    } catch (const AppError&) {
        out.clear();
    }
    return out;
}

}  // namespace

bool mayBeClosedByReschedule(const ScheduleRow& row) {
    return row.settled && row.writtenOff <= 0 && row.amountPaid >= 1 &&
           row.amountDue == row.amountPaid && row.amountPaid != row.originalAmount;
}

std::vector<std::int64_t> monthsClosedByReschedule(Db& db, std::int64_t contractId,
                                                   const Schedule& rows) {
    std::vector<std::int64_t> out;
    if (std::none_of(rows.begin(), rows.end(), mayBeClosedByReschedule)) return out;

    // contract_id and action sit before the snapshot in each stored entry, so the scan reads
    // the snapshot (and undo_of after it) only of this contract's reschedules and their undos.
    QSet<std::int64_t> undone;
    std::vector<std::pair<std::int64_t, QString>> reschedules;
    db.queryEach(QStringLiteral("SELECT id, action, undo_of, snapshot FROM audit_log WHERE "
                                "contract_id = ? AND action IN ('reschedule', 'undo_reschedule')"),
                 {contractId}, [&](const ResultRow& r) {
                     const auto* id = std::get_if<std::int64_t>(&r.at(0));
                     const auto* action = std::get_if<QString>(&r.at(1));
                     if (!id || !action) return;
                     if (*action == QLatin1String("undo_reschedule")) {
                         if (const auto* of = std::get_if<std::int64_t>(&r.at(2)))
                             undone.insert(*of);
                     } else if (const auto* snapshot = std::get_if<QString>(&r.at(3))) {
                         reschedules.emplace_back(*id, *snapshot);
                     }
                 });

    QSet<std::int64_t> closed;
    for (const auto& [id, snapshot] : reschedules)
        if (!undone.contains(id)) closed.unite(openPaidMonthsOfSnapshot(snapshot));
    for (const ScheduleRow& r : rows)
        if (mayBeClosedByReschedule(r) && closed.contains(r.number)) out.push_back(r.number);
    std::sort(out.begin(), out.end());
    return out;
}
