/*
 * Writes the JSON texts that record a contract's state before it is changed. The months are read
 * first, by one ordered SELECT that fills a JSON array and, on request, typed rows; the object
 * around them is then built with the optional terms and down payment, the contract's own values
 * and that array. The contract, its months and its down payment come from separate statements, so
 * they describe one state only if nothing writes between them. The item snapshot needs no database
 * and uses the contract passed in.
 */
#include "engine/ContractSnapshot.h"

#include "data/CompactJson.h"
#include "data/EnumTraits.h"
#include "data/LocalDateTimeMemo.h"
#include "data/QueryHelpers.h"
#include "engine/PaymentQueries.h"

namespace {

// Uses the row encoder so that a date here has the same form as in a row's JSON.
RowJson millis(const QDateTime& d) {
    return encodeRowJsonValue(d);
}

RowJson text(const OptText& t) {
    return encodeRowJsonValue(t);
}

// These keys do not overlap with those of writeContract, which holds the status, the closure, the
// schedule values and the notes. A field added to one need not be repeated in the other.
RowJson termsJson(const Contract& c) {
    RowJson t = RowJson::object();
    t["deviceName"] = c.deviceName.toStdString();
    t["deviceSerial"] = text(c.deviceSerial);
    t["supplierName"] = text(c.supplierName);
    t["cost"] = c.cost;
    // The braces reject a narrowing conversion at compile time. The snapshot keeps only the index,
    // so an index must keep its meaning for as long as snapshots holding it are to be read.
    t["marginType"] = std::int64_t{enumIndex(c.marginType)};
    t["marginValue"] = encodeRowJsonValue(c.marginValue);
    t["margin"] = c.margin;
    t["cashPrice"] = c.cashPrice;
    t["downPayment"] = c.downPayment;
    t["financed"] = c.financed;
    t["interestMode"] = std::int64_t{enumIndex(c.interestMode)};
    t["interestValue"] = encodeRowJsonValue(c.interestValue);
    t["interestAmount"] = c.interestAmount;
    t["totalDeferred"] = c.totalDeferred;
    t["roundingUnit"] = c.roundingUnit;
    return t;
}

// The snapshot's values are written straight from the stored ones, without a row or a JSON
// value in between: integers as stored, date-times as the stored seconds in milliseconds (the
// milliseconds of the local date-time the reader makes of them), booleans as 1 or 0,
// enumerations as their checked index, texts as the reader's text in UTF-8.

void optionalMillisMember(CompactJsonWriter& out, std::string_view key,
                          const std::optional<std::int64_t>& seconds) {
    // An absent date is written as an explicit null, so the key is present either way.
    if (seconds)
        out.integerMember(key, unixMillisOfSeconds(*seconds));
    else
        out.nullMember(key);
}

// Keeps an absent text apart from an empty one: the first becomes null, the second an empty JSON
// string.
void optionalTextMember(CompactJsonWriter& out, std::string_view key, const OptText& text) {
    out.key(key);
    if (text)
        out.text(text->toUtf8().toStdString());
    else
        out.null();
}

template <class E>
std::int64_t checkedIndex(std::int64_t stored) {
    // The round trip through E means that the index written is that of an enumerator enumFromIndex
    // returned, not the raw stored number.
    return enumIndex(enumFromIndex<E>(stored));
}

// The contract's own values that an undo puts back, read as stored.
void writeContract(Db& db, std::int64_t contractId, CompactJsonWriter& out) {
    out.key("contract");
    out.beginObject();
    // The callback runs only for a row that exists, so this flag is how a missing contract is
    // noticed after the query.
    bool found = false;
    db.stepEach(QStringLiteral("SELECT status, closed_at, closure_kind, write_off, months, "
                               "due_day, sale_date, installment_amount, notes FROM contracts "
                               "WHERE id = ?"),
                {contractId}, [&](const SqliteStatement& s) {
                    found = true;
                    // The column positions follow the order of the SELECT list, 0 for status to 8
                    // for notes. A column inserted in the middle shifts every position after it.
                    out.integerMember("status", checkedIndex<ContractStatusKind>(s.integerAt(0)));
                    optionalMillisMember(out, "closedAt", s.optionalIntegerAt(1));
                    // The null case is split off first because checkedIndex takes a plain integer.
                    if (const auto kind = s.optionalIntegerAt(2))
                        out.integerMember("closureKind", checkedIndex<ContractClosureKind>(*kind));
                    else
                        out.nullMember("closureKind");
                    out.integerMember("writeOff", s.integerAt(3));
                    out.integerMember("months", s.integerAt(4));
                    out.integerMember("dueDay", s.integerAt(5));
                    out.integerMember("saleDate", unixMillisOfSeconds(s.integerAt(6)));
                    out.integerMember("installmentAmount", s.integerAt(7));
                    optionalTextMember(out, "notes", s.optionalTextAt(8));
                });
    if (!found) {
        // The fallback writes the same nine keys in the same order as a stored contract, so the
        // object's shape does not depend on whether the row was found.
        for (const char* key : {"status", "closedAt", "closureKind"}) out.nullMember(key);
        out.integerMember("writeOff", 0);
        for (const char* key : {"months", "dueDay", "saleDate", "installmentAmount", "notes"})
            out.nullMember(key);
    }
    out.endObject();
}

// The local date-time of stored seconds, as the reader makes it. The months' dates are business
// days, which come again and again from one contract to the next (every contract due on the
// 5th falls due on the same days): the database worker's thread keeps the ones it has met.
QDateTime dateTimeOfStored(std::int64_t seconds) {
    // One memo per thread needs no lock. The conversion in the lambda is passed along for seconds
    // the memo does not hold yet.
    thread_local LocalDateTimeMemo met;
    return met.get(seconds, [&] { return dateTimeFromUnixSeconds(seconds); });
}

std::optional<QDateTime> optionalDateTime(const std::optional<std::int64_t>& seconds) {
    if (!seconds) return std::nullopt;
    return dateTimeOfStored(*seconds);
}

// The contract's months in order, as the JSON array of the snapshot, and into typed when given
// (as installmentsOfContract reads them).
void readMonths(Db& db, std::int64_t contractId, std::vector<InstallmentRow>* typed,
                CompactJsonWriter& out) {
    // The array is opened and closed outside the query, so a contract without months gives [] and
    // not an empty text.
    out.beginArray();
    db.stepEach(
        QStringLiteral("SELECT id, contract_id, number, due_date, amount_due, original_amount, "
                       "amount_paid, settled, paid_at, late_fee_paid, note, note_done, missed, "
                       "written_off, written_off_at, promised_at FROM installment_rows WHERE "
                       "contract_id = ? ORDER BY number ASC"),
        {contractId}, [&](const SqliteStatement& s) {
            // Each value is taken into a local once because both the JSON and the typed row below
            // use it, which keeps the two in agreement.
            const std::int64_t number = s.integerAt(2);
            const std::int64_t due = s.integerAt(3);
            const std::int64_t amountDue = s.integerAt(4);
            const std::int64_t original = s.integerAt(5);
            const std::int64_t paid = s.integerAt(6);
            // Any stored value other than 0 counts as true and is written as 1, here and for the
            // two other flags.
            const bool settled = s.integerAt(7) != 0;
            const std::optional<std::int64_t> paidAt = s.optionalIntegerAt(8);
            const std::int64_t lateFee = s.integerAt(9);
            const OptText note = s.optionalTextAt(10);
            const bool noteDone = s.integerAt(11) != 0;
            const bool missed = s.integerAt(12) != 0;
            const std::int64_t writtenOff = s.integerAt(13);
            const std::optional<std::int64_t> writtenOffAt = s.optionalIntegerAt(14);
            const std::optional<std::int64_t> promisedAt = s.optionalIntegerAt(15);

            // The row's id and contract id are left out, so within a snapshot a month is
            // identified by its number "n". The short keys are part of the saved text: renaming
            // one affects the reading of snapshots already saved.
            out.beginObject();
            out.integerMember("n", number);
            out.integerMember("due", unixMillisOfSeconds(due));
            out.integerMember("amountDue", amountDue);
            out.integerMember("orig", original);
            out.integerMember("paid", paid);
            out.integerMember("settled", settled ? 1 : 0);
            optionalMillisMember(out, "paidAt", paidAt);
            out.integerMember("lf", lateFee);
            optionalTextMember(out, "note", note);
            out.integerMember("nd", noteDone ? 1 : 0);
            out.integerMember("missed", missed ? 1 : 0);
            out.integerMember("wo", writtenOff);
            optionalMillisMember(out, "woAt", writtenOffAt);
            optionalMillisMember(out, "pr", promisedAt);
            out.endObject();

            // This leaves only the callback for the current row; the query goes on with the next
            // month. Stopping here also spares a text-only snapshot the building of local
            // date-times.
            if (!typed) return;
            // The reference is used only within this callback, since the next emplace_back may
            // move the rows.
            InstallmentRow& r = typed->emplace_back();
            r.id = s.integerAt(0);
            r.contractId = s.integerAt(1);
            r.number = number;
            r.dueDate = dateTimeOfStored(due);
            r.amountDue = amountDue;
            r.originalAmount = original;
            r.amountPaid = paid;
            r.settled = settled;
            r.paidAt = optionalDateTime(paidAt);
            r.lateFeePaid = lateFee;
            r.note = note;
            r.noteDone = noteDone;
            r.missed = missed;
            r.writtenOff = writtenOff;
            r.writtenOffAt = optionalDateTime(writtenOffAt);
            r.promisedAt = optionalDateTime(promisedAt);
        });
    out.endArray();
}

// The snapshot object around the months already written (a JSON array).
QString snapshotAround(Db& db, std::int64_t contractId, bool includeTerms,
                       const CompactJsonWriter& months) {
    CompactJsonWriter out;
    // Room for the finished months plus 512 bytes for the members around them.
    out.reserve(months.bytes().size() + 512);
    out.beginObject();
    if (includeTerms) {
        // The key is written only once the contract is known to exist, because a key without a
        // value would break the JSON. The down payment below writes its key first, as both of its
        // branches supply a value.
        if (const std::optional<Contract> contract = contractById(db, contractId)) {
            out.key("terms");
            out.json(termsJson(*contract).dump());
        }
        out.key("downPaymentRecord");
        const std::optional<Payment> down = findDownPaymentRecord(db, contractId);
        if (down) {
            RowJson d = RowJson::object();
            d["amount"] = down->amount;
            d["paidAt"] = millis(down->paidAt);
            d["method"] = std::int64_t{enumIndex(down->method)};
            out.json(d.dump());
        } else {
            out.null();
        }
    }
    writeContract(db, contractId, out);
    out.key("rows");
    // The months go in as finished JSON text, so their array must already be closed.
    out.json(months.bytes());
    out.endObject();
    return QString::fromStdString(out.bytes());
}

QString snapshotOf(Db& db, std::int64_t contractId, bool includeTerms,
                   std::vector<InstallmentRow>* typed) {
    // The months have a writer of their own because they are read before the enclosing object is
    // begun.
    CompactJsonWriter months;
    months.reserve(4096);
    readMonths(db, contractId, typed, months);
    return snapshotAround(db, contractId, includeTerms, months);
}

}  // namespace

RowJson contractSnapshotJson(Db& db, std::int64_t contractId, bool includeTerms) {
    // Parses the text form and does not build the object a second way, so the two forms cannot
    // drift apart.
    return RowJson::parse(buildContractSnapshot(db, contractId, includeTerms).toStdString());
}

QString buildContractSnapshot(Db& db, std::int64_t contractId, bool includeTerms) {
    return snapshotOf(db, contractId, includeTerms, nullptr);
}

MonthsAndSnapshot monthsWithSnapshot(Db& db, std::int64_t contractId) {
    MonthsAndSnapshot out;
    // The pointer to out.months makes the single read fill both members, so the typed months match
    // the text row for row.
    out.snapshot = snapshotOf(db, contractId, false, &out.months);
    return out;
}

// Takes the values from the given contract and reads nothing stored, so the caller chooses which
// state is kept by passing the contract before or after its change.
QString buildItemSnapshot(const Contract& contract) {
    RowJson item = RowJson::object();
    item["deviceName"] = contract.deviceName.toStdString();
    item["deviceSerial"] = text(contract.deviceSerial);
    item["supplierName"] = text(contract.supplierName);
    item["notes"] = text(contract.notes);
    RowJson out = RowJson::object();
    out["item"] = item;
    return snapshotText(out);
}

QString snapshotText(const RowJson& json) {
    // The dumped bytes are UTF-8, which is what fromStdString expects.
    return QString::fromStdString(json.dump());
}
