/*
 * Brings the stored months of a contract in line with a new schedule while writing as little as
 * possible. Months are paired by number: a pair with equal values is skipped, a differing one
 * becomes an UPDATE, and an unmatched new month becomes an INSERT. The statements go out as one
 * batch, followed by one notification. Stored months missing from the new schedule are left alone,
 * so a caller that drops months has to delete them itself.
 */
#include "engine/RowChanges.h"

#include <QHash>

#include "data/FieldValues.h"
#include "data/TableUpdates.h"

namespace {

// Whether the stored month's written columns already hold the new row's values. Equal fields
// give equal column values (equal instants the same seconds, a null and an empty text the same
// bound text), so a month found equal needs no write.
bool holdsRow(const InstallmentRow& s, const ScheduleRow& r) {
    // This list must cover the columns the UPDATE below writes. A column left out would keep its
    // old value whenever it was the sole change, since the month would be skipped as equal.
    return s.dueDate == r.dueDate && s.amountDue == r.amountDue &&
           s.originalAmount == r.originalAmount && s.amountPaid == r.amountPaid &&
           s.settled == r.settled && s.paidAt == r.paidAt && s.lateFeePaid == r.lateFeePaid &&
           s.note == r.note && s.noteDone == r.noteDone && s.missed == r.missed &&
           s.writtenOff == r.writtenOff && s.promisedAt == r.promisedAt;
}

}  // namespace

void writeRowChanges(Db& db, std::int64_t contractId, const std::vector<InstallmentRow>& stored,
                     const Schedule& newRows) {
    QHash<std::int64_t, const InstallmentRow*> storedByNumber;
    // The map holds pointers into stored, which must not change while it is in use. If a number
    // occurs twice, the later row replaces the earlier one.
    for (const auto& r : stored) storedByNumber.insert(r.number, &r);

    std::vector<BatchStatement> batch;
    bool inserted = false;
    for (const ScheduleRow& r : newRows) {
        const auto it = storedByNumber.constFind(r.number);
        const bool known = it != storedByNumber.constEnd();
        // A month whose columns already hold these values is not written again.
        if (known && holdsRow(**it, r)) continue;
        // The order is that of the column lists in both statements, so a new column has to be
        // added at the same position in all three places.
        Db::Binds values = {
            toSqlValue(r.dueDate),     toSqlValue(r.amountDue),  toSqlValue(r.originalAmount),
            toSqlValue(r.amountPaid),  toSqlValue(r.settled),    toSqlValue(r.paidAt),
            toSqlValue(r.lateFeePaid), toSqlValue(r.note),       toSqlValue(r.noteDone),
            toSqlValue(r.missed),      toSqlValue(r.writtenOff), toSqlValue(r.promisedAt)};
        if (known) {
            // The row id comes last, to bind the WHERE clause.
            values.emplace_back(std::in_place_type<std::int64_t>, (*it)->id);
            batch.push_back(
                {QStringLiteral("UPDATE installment_rows SET due_date = ?, amount_due = ?, "
                                "original_amount = ?, amount_paid = ?, settled = ?, paid_at = ?, "
                                "late_fee_paid = ?, note = ?, note_done = ?, missed = ?, "
                                "written_off = ?, promised_at = ? WHERE id = ?"),
                 std::move(values)});
        } else {
            // The INSERT lists contract_id and number first, so these two go in front of the
            // shared values.
            values.insert(values.begin(), {contractId, r.number});
            batch.push_back(
                {QStringLiteral("INSERT INTO installment_rows (contract_id, number, due_date, "
                                "amount_due, original_amount, amount_paid, settled, paid_at, "
                                "late_fee_paid, note, note_done, missed, written_off, promised_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 std::move(values)});
            inserted = true;
        }
    }
    if (newRows.empty()) return;
    if (!batch.empty()) db.batch(batch);
    // The update is announced even when no row differed; the insert kind is added when at least
    // one month was new.
    TableUpdateSet updates = {{QStringLiteral("installment_rows"), UpdateKind::update}};
    if (inserted) updates.insert({QStringLiteral("installment_rows"), UpdateKind::insert});
    db.notifyTableUpdates(updates);
}
