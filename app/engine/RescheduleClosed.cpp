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

namespace {

// What the log says of reschedules is kept per connection in two temporary tables, which live
// and roll back with the connection: the open, partly paid months of every reschedule not undone
// yet, and the id of the newest log entry read. Each lookup reads only the entries written since
// (a seek on the log's ids), so only the first one on a connection walks the whole log.
void readNewRescheduleEntries(Db& db) {
    db.execute(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS rescheduled_months (entry_id "
                       "INTEGER NOT NULL, contract_id INTEGER NOT NULL, number INTEGER "
                       "NOT NULL)"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS temp.rescheduled_months_contract ON "
                       "rescheduled_months (contract_id)"));
    db.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS rescheduled_months_read (last_id INTEGER NOT NULL)"));

    std::int64_t lastRead = 0;
    if (const auto row =
            db.queryOne(QStringLiteral("SELECT max(last_id) FROM temp.rescheduled_months_read")))
        if (const auto* v = std::get_if<std::int64_t>(&row->at(0))) lastRead = *v;
    std::int64_t newest = 0;
    if (const auto row = db.queryOne(QStringLiteral("SELECT max(id) FROM audit_log")))
        if (const auto* v = std::get_if<std::int64_t>(&row->at(0))) newest = *v;
    if (newest == lastRead) return;
    if (newest < lastRead) {
        // The log is not the one read before (entries gone): read it again from the start.
        db.execute(QStringLiteral("DELETE FROM temp.rescheduled_months"));
        lastRead = 0;
    }

    std::vector<std::int64_t> undone;
    db.queryEach(QStringLiteral("SELECT id, action, contract_id, undo_of, snapshot FROM audit_log "
                                "WHERE id > ? AND id <= ? AND action IN ('reschedule', "
                                "'undo_reschedule') ORDER BY id"),
                 {lastRead, newest}, [&](const ResultRow& r) {
                     const auto* id = std::get_if<std::int64_t>(&r.at(0));
                     const auto* action = std::get_if<QString>(&r.at(1));
                     const auto* contract = std::get_if<std::int64_t>(&r.at(2));
                     if (!id || !action) return;
                     if (*action == QLatin1String("undo_reschedule")) {
                         if (const auto* of = std::get_if<std::int64_t>(&r.at(3)))
                             undone.push_back(*of);
                         return;
                     }
                     const auto* snapshot = std::get_if<QString>(&r.at(4));
                     if (!contract || !snapshot) return;
                     for (const std::int64_t n : openPaidMonthsOfSnapshot(*snapshot))
                         db.execute(
                             QStringLiteral("INSERT INTO temp.rescheduled_months "
                                            "(entry_id, contract_id, number) VALUES (?, ?, ?)"),
                             {*id, *contract, n});
                 });
    for (const std::int64_t of : undone)
        db.execute(QStringLiteral("DELETE FROM temp.rescheduled_months WHERE entry_id = ?"), {of});
    db.execute(QStringLiteral("DELETE FROM temp.rescheduled_months_read"));
    db.execute(QStringLiteral("INSERT INTO temp.rescheduled_months_read (last_id) VALUES (?)"),
               {newest});
}

}  // namespace

std::vector<std::int64_t> monthsClosedByReschedule(Db& db, std::int64_t contractId,
                                                   const Schedule& rows) {
    std::vector<std::int64_t> out;
    if (std::none_of(rows.begin(), rows.end(), mayBeClosedByReschedule)) return out;

    readNewRescheduleEntries(db);
    QSet<std::int64_t> closed;
    db.queryEach(QStringLiteral("SELECT DISTINCT number FROM temp.rescheduled_months WHERE "
                                "contract_id = ?"),
                 {contractId}, [&](const ResultRow& r) {
                     if (const auto* n = std::get_if<std::int64_t>(&r.at(0))) closed.insert(*n);
                 });
    for (const ScheduleRow& r : rows)
        if (mayBeClosedByReschedule(r) && closed.contains(r.number)) out.push_back(r.number);
    std::sort(out.begin(), out.end());
    return out;
}
