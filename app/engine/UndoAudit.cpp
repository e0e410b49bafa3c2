/*
 * Takes back one entry of the audit log: it puts the state held in the entry's snapshot back into
 * the database and logs the reversal as a new entry whose undoOf names the old one. undoAuditEntry
 * is the way in. It opens the transaction, turns away entries that are undos or already undone,
 * and passes the rest on by action. The functions it calls make several writes and rely on that
 * transaction to hold them together. A refusal comes back as a sentence, while a damaged snapshot
 * throws.
 */
#include "engine/UndoAudit.h"

#include <QRegularExpression>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "data/RowJson.h"
#include "data/RowOps.h"
#include "data/RowReaders.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "engine/SafeMath.h"
#include "engine/ScheduleRow.h"
#include "engine/SnapshotJson.h"
#include "engine/UndoPayment.h"
#include "shell/Dates.h"

namespace sj = snapshotjson;

namespace {

const QString kNoContract = QStringLiteral("العملية دي مش مرتبطة بعقد.");
const QString kContractGone = QStringLiteral("العقد ده اتحذف — مفيش حاجة ترجع.");

QString conflictRefusal(const QString& label) {
    return QStringLiteral("بعد العملية دي حصل «") + label +
           QStringLiteral("» على العقد — اتراجع عنه الأول.");
}

QString contractChangeDetails(const QString& action) {
    if (action == QLatin1String("settle"))
        return QStringLiteral("تراجع عن سداد معجّل — العقد رجع شغال بالباقي القديم");
    if (action == QLatin1String("repossess"))
        return QStringLiteral("تراجع عن سحب الجهاز — العقد رجع شغال والشطب اتشال");
    if (action == QLatin1String("reschedule"))
        return QStringLiteral("تراجع عن جدولة الباقي — الجدول رجع زي ما كان");
    if (action == QLatin1String("sale_date")) return QStringLiteral("تراجع عن تغيير تاريخ العقد");
    if (action == QLatin1String("write_off"))
        return QStringLiteral("تراجع عن شطب قسط — الشهر رجع مفتوح والخسارة اتشالت");
    if (action == QLatin1String("edit_terms"))
        return QStringLiteral(
            "تراجع عن تعديل حساب العقد — الأرقام والجدول والمقدم رجعوا زي ما كانوا");
    // Reached for due_day, the one action passed on by undoAuditEntry that has no test above.
    return QStringLiteral("تراجع عن تغيير موعد السداد");
}

}  // namespace

// Relies on the undoOf that the undo functions hand to writeAuditEntry; an undo logged without it
// could be carried out a second time. The numbered mark ?1 lets one bind serve both conditions.
bool isEntryUndone(Db& db, std::int64_t entryId) {
    // An undo is written after the entry it undoes: only the entries after it are read (the
    // whole log was, a hundred thousand rows on a shop of ten years).
    return db
        .queryOne(QStringLiteral("SELECT 1 FROM audit_log WHERE id > ?1 AND undo_of = ?1 LIMIT 1"),
                  {entryId})
        .has_value();
}

void removeLookupDeletions(Db& db, const QStringList& codes) {
    // An empty list would build a condition with no marks between the brackets.
    if (codes.isEmpty()) return;
    QStringList marks;
    Db::Binds binds;
    // Marks and binds grow in step, so two codes give lookup_code IN (?, ?) with two values.
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        binds.emplace_back(code);
    }
    db.deleteWhere(
        schema::lookupDeletions(),
        QStringLiteral("lookup_code IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
        binds);
}

QFuture<void> removeLookupDeletions(AppDatabase& database, const QStringList& codes) {
    return database.run([=](Db& db) { removeLookupDeletions(db, codes); });
}

// Drops the lines that repossessContract adds, known by their opening words, and keeps the others
// in their order. Notes made of that line alone come back as none, not as an empty text.
OptText stripRepossessionNote(const OptText& notes) {
    if (!notes) return std::nullopt;
    QStringList kept;
    for (const QString& line : notes->split(QLatin1Char('\n')))
        if (!line.startsWith(QStringLiteral("اتسحب الجهاز يوم"))) kept << line;
    const QString joined = kept.join(QLatin1Char('\n'));
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

// Puts a contract back to its snapshot. The refusals, including those for old values that must be
// read from the entry's text, come before the first write, so a refused undo leaves the contract
// as it was. Columns the snapshot lacks are collected in fallbacks and written after the restore.
std::optional<QString> undoContractChange(Db& db, const AuditLogData& e, const QString& userName) {
    if (!e.contractId) return kNoContract;
    const std::int64_t c = *e.contractId;
    // Kept beyond the existence check: its notes are needed further down as they stood before the
    // restore.
    const std::optional<Contract> current = contractById(db, c);
    if (!current) return kContractGone;
    if (!e.snapshot)
        return QStringLiteral("العملية دي اتسجلت قبل تحديث البرنامج — مفيش لقطة نرجع لها.");
    QStringList conflicts = {QStringLiteral("payment"),   QStringLiteral("settle"),
                             QStringLiteral("repossess"), QStringLiteral("reschedule"),
                             QStringLiteral("sale_date"), QStringLiteral("due_day"),
                             QStringLiteral("write_off"), QStringLiteral("edit_terms")};
    // Terms changes and item edits block each other; undoItemEdit has edit_terms in its own list.
    if (e.action == QLatin1String("edit_terms")) conflicts << QStringLiteral("edit_item");
    // Later changes were made on top of the state this undo would replace, so they have to be
    // undone first, from the newest back.
    if (auto label = laterEffectiveActions(db, conflicts, e.id, c)) return conflictRefusal(*label);

    const RowJson json = sj::parseObject(*e.snapshot);
    const RowJson& snapContract = sj::requireObject(json, "contract");
    const RowJson& snapRows = sj::requireArray(json, "rows");
    // Late fees are compared as totals over the months, and a snapshot row without lf counts as 0.
    // If the snapshot adds up to 0 and the stored rows now to 5000, a fee was collected after the
    // change and the undo is refused.
    std::int64_t snapLateFees = 0;
    for (const RowJson& m : snapRows)
        snapLateFees = safemath::add(snapLateFees, sj::intOrZero(m, "lf"));
    std::int64_t nowLateFees = 0;
    for (const auto& r : installmentsOfContract(db, c))
        nowLateFees = safemath::add(nowLateFees, r.lateFeePaid);
    if (snapLateFees < nowLateFees)
        return QStringLiteral("اتحصّلت غرامة تأخير بعد العملية دي — اتراجع عنها الأول.");

    // Column values for what the snapshot does not hold, found instead in the entry's text, the
    // restored months or the present notes.
    ColumnValues fallbacks;
    if (e.action == QLatin1String("sale_date") && sj::field(snapContract, "saleDate").is_null()) {
        static const QRegularExpression re(QStringLiteral("من (") + QLatin1String(dayTextPattern) +
                                           QLatin1Char(')'));
        // The old date is captured from the entry's own text. A text without a match and a date
        // that does not parse both leave old empty and end in the same refusal.
        const auto m = re.match(e.details);
        const std::optional<QDateTime> old =
            m.hasMatch() ? tryParseDateTime(m.captured(1)) : std::nullopt;
        if (!old) return QStringLiteral("اللقطة القديمة مفيهاش تاريخ العقد — مينفعش يتراجع عنها.");
        fallbacks.emplace_back(QStringLiteral("sale_date"), toSqlValue(dateOnly(*old)));
    }
    if (e.action == QLatin1String("due_day") && sj::field(snapContract, "dueDay").is_null()) {
        static const QRegularExpression re(QStringLiteral("من يوم (\\d+)"));
        const auto m = re.match(e.details);
        // Stays false when nothing matches and is set to false by a number too large for 64 bits,
        // so one test covers both cases. A text with «من يوم 5» gives 5.
        bool ok = false;
        const qint64 day = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        if (!ok) return QStringLiteral("اللقطة القديمة مفيهاش موعد السداد — مينفعش يتراجع عنها.");
        fallbacks.emplace_back(QStringLiteral("due_day"), SqlValue(std::int64_t{day}));
    }

    const bool isRepossess = e.action == QLatin1String("repossess");
    // The first write of the undo. The steps below need it done: one reads the restored months,
    // and the fallbacks must land on top of the restored columns.
    restoreContractFromSnapshot(db, c, *e.snapshot, isRepossess);
    // An edit_terms entry may have a payment linked to it, which is removed together with the
    // change.
    if (e.action == QLatin1String("edit_terms") && e.paymentId)
        db.deleteWhere(schema::payments(), QStringLiteral("id = ?"), {*e.paymentId});
    if (e.action == QLatin1String("reschedule") &&
        sj::field(snapContract, "installmentAmount").is_null()) {
        // Reads the rows again, since they must be the restored ones, and takes the due amount of
        // the first open month as the contract's installment amount. With no open month the column
        // gets no fallback.
        for (const auto& r : installmentsOfContract(db, c)) {
            if (isRowOpen(scheduleRowFromInstallmentRow(r))) {
                fallbacks.emplace_back(QStringLiteral("installment_amount"), SqlValue(r.amountDue));
                break;
            }
        }
    }
    // contains tells a missing key from a null one. A null is a recorded value and needs no
    // fallback; a missing key records nothing about the notes, so the repossession line is cut out
    // of the present ones.
    if (isRepossess && !snapContract.contains("notes"))
        fallbacks.emplace_back(QStringLiteral("notes"),
                               toSqlValue(stripRepossessionNote(current->notes)));
    // An UPDATE without a column to set is not valid SQL, so an empty list is skipped.
    if (!fallbacks.empty())
        db.update(schema::contracts(), fallbacks, QStringLiteral("id = ?"), {c});
    clearContractSync(db, c);
    // The new action is the old one with a prefix, such as undo_repossess, and undoOf is what
    // isEntryUndone searches for.
    writeAuditEntry(db, QStringLiteral("undo_") + e.action, contractChangeDetails(e.action),
                    userName, {.contractId = c, .undoOf = e.id});
    return std::nullopt;
}

// Writes back four descriptive columns of the contract from the snapshot's item object, leaving
// its months, payments and status alone.
std::optional<QString> undoItemEdit(Db& db, const AuditLogData& e, const QString& userName) {
    if (!e.contractId) return kNoContract;
    const std::int64_t c = *e.contractId;
    if (!contractById(db, c)) return kContractGone;
    const QString noSnapshot =
        QStringLiteral("التعديل ده اتسجل قبل تحديث البرنامج — مفيش لقطة نرجع لها.");
    if (!e.snapshot) return noSnapshot;
    const RowJson json = sj::parseObject(*e.snapshot);
    const RowJson& item = sj::field(json, "item");
    // A snapshot without an item is refused with a sentence; an item that is present but not an
    // object counts as damage and throws below.
    if (item.is_null()) return noSnapshot;
    // Repossession is a conflict here because it adds a line to notes, which this undo overwrites
    // with the older text.
    if (auto label =
            laterEffectiveActions(db,
                                  {QStringLiteral("edit_item"), QStringLiteral("edit_terms"),
                                   QStringLiteral("repossess")},
                                  e.id, c))
        return conflictRefusal(*label);
    if (!item.is_object()) throw TypeError(QStringLiteral("\"item\" must be a JSON object"));
    // This and the other reads finish before the update is called, so a value of the wrong kind
    // throws with nothing written.
    const QString deviceName = sj::read<QString>(item, "deviceName");
    db.update(
        schema::contracts(),
        {{QStringLiteral("device_name"), SqlValue(deviceName)},
         {QStringLiteral("device_serial"), toSqlValue(sj::read<OptText>(item, "deviceSerial"))},
         {QStringLiteral("supplier_name"), toSqlValue(sj::read<OptText>(item, "supplierName"))},
         {QStringLiteral("notes"), toSqlValue(sj::read<OptText>(item, "notes"))}},
        QStringLiteral("id = ?"), {c});
    markContractsUnsynced(db, {.contractId = c});
    writeAuditEntry(
        db, QStringLiteral("undo_edit_item"),
        QStringLiteral("تراجع عن تعديل بيانات السلعة — رجعت «") + deviceName + QStringLiteral("»"),
        userName, {.contractId = c, .undoOf = e.id});
    return std::nullopt;
}

// Brings back a deleted contract with its months and payments. The whole snapshot is decoded
// before the first insert, so damage in a late payment still throws before anything is written.
// The id must be free, the customer must exist and the lookup code must not belong to another
// contract.
std::optional<QString> restoreContractFromDeleteSnapshot(Db& db, const AuditLogData& e,
                                                         const QString& userName) {
    if (!e.snapshot) return QStringLiteral("مفيش لقطة للعقد ده — مينفعش يرجع.");
    const RowJson json = sj::parseObject(*e.snapshot);
    const Contract contract = contractFromJson(sj::requireObject(json, "contract"));
    std::vector<InstallmentRow> rows;
    for (const RowJson& r : sj::requireArray(json, "rows"))
        rows.push_back(installmentRowFromJson(r));
    std::vector<Payment> payments;
    for (const RowJson& p : sj::requireArray(json, "payments"))
        payments.push_back(paymentFromJson(p));
    // The name is used for the log text alone. If the customer or its name is missing, or the name
    // is not a text, it stays empty and the restore goes on.
    const RowJson& who = sj::field(json, "customer");
    const RowJson& whoName = sj::field(who, "name");
    const QString customerName =
        whoName.is_string() ? QString::fromStdString(whoName.get<std::string>()) : QString();

    if (contractById(db, contract.id)) return QStringLiteral("العقد موجود أصلًا — مفيش حاجة ترجع.");
    if (!customerById(db, contract.customerId))
        return QStringLiteral("العميل بتاع العقد ده مش موجود — مينفعش العقد يرجع من غيره.");
    if (contract.lookupCode &&
        db.queryOne(QStringLiteral("SELECT 1 FROM contracts WHERE lookup_code = ? AND id <> ? "
                                   "LIMIT 1"),
                    {*contract.lookupCode, contract.id}))
        return QStringLiteral("كود استعلام العقد ده اتاخد لعقد تاني — مينفعش يرجع بنفس الكود.");

    // Inserted ahead of the months and payments, which belong to it.
    db.insert(schema::contracts(), columnValues(contract, true));
    // Under undoAuditEntry this is nested in the outer transaction, which also covers the contract
    // row inserted just before.
    db.transaction([&] {
        for (const auto& r : rows) db.insert(schema::installmentRows(), columnValues(r, true));
        for (const auto& p : payments) db.insert(schema::payments(), columnValues(p, true));
    });
    // The code is in use again, so it must no longer be listed in lookup_deletions.
    if (contract.lookupCode) removeLookupDeletions(db, {*contract.lookupCode});
    clearContractSync(db, contract.id);
    writeAuditEntry(db, QStringLiteral("restore_contract"),
                    QStringLiteral("استرجاع عقد «") + contract.deviceName + QStringLiteral("» — ") +
                        customerName + QStringLiteral(": رجع بأقساطه ودفعاته زي ما كان قبل الحذف"),
                    userName, {.contractId = contract.id, .undoOf = e.id});
    return std::nullopt;
}

// Brings back a deleted customer and the extra photos in the snapshot, but no contracts. It has to
// come before the undo of a deleted contract of that customer, which is refused while the customer
// is missing.
std::optional<QString> restoreCustomerFromSnapshot(Db& db, const AuditLogData& e,
                                                   const QString& userName) {
    if (!e.snapshot) return QStringLiteral("مفيش لقطة للعميل ده — مينفعش يرجع.");
    const RowJson json = sj::parseObject(*e.snapshot);
    const Customer customer = customerFromJson(sj::requireObject(json, "customer"));
    if (customerById(db, customer.id)) return QStringLiteral("العميل موجود أصلًا — مفيش حاجة ترجع.");
    db.insert(schema::customers(), columnValues(customer, true));
    std::vector<ExtraPhoto> photos;
    // Photos are optional: a missing or null list means none, while another kind of value throws.
    const RowJson& photoList = sj::field(json, "photos");
    if (!photoList.is_null()) {
        if (!photoList.is_array())
            throw TypeError(QStringLiteral("\"photos\" must be a JSON array"));
        for (const RowJson& p : photoList) photos.push_back(extraPhotoFromJson(p));
    }
    if (!photos.empty()) {
        db.transaction([&] {
            for (const auto& p : photos) db.insert(schema::extraPhotos(), columnValues(p, true));
        });
    }
    writeAuditEntry(db, QStringLiteral("restore_customer"),
                    QStringLiteral("استرجاع عميل «") + customer.name +
                        QStringLiteral("» — رجع ببياناته زي ما كان"),
                    userName, {.undoOf = e.id});
    return std::nullopt;
}

// Checks the entry and picks the undo by its action, with the checks and the writes in one
// transaction. Each branch returns the sentence of the function it calls, or none on success.
std::optional<QString> undoAuditEntry(Db& db, std::int64_t entryId, const QString& userName) {
    return db.transaction([&]() -> std::optional<QString> {
        const auto found =
            db.queryOne(QStringLiteral("SELECT * FROM audit_log WHERE id = ?"), {entryId});
        if (!found) return QStringLiteral("العملية مش موجودة في السجل.");
        const AuditLogData e = readAuditLogRow(*found);
        if (e.undoOf) return QStringLiteral("دي عملية تراجع أصلًا — مفيش تراجع عن التراجع.");
        if (isEntryUndone(db, e.id)) return QStringLiteral("اتراجعت عن العملية دي خلاص.");
        const QString& a = e.action;
        if (a == QLatin1String("payment")) {
            if (!e.paymentId) return QStringLiteral("مفيش دفعة مرتبطة بالعملية دي.");
            return undoPayment(db, *e.paymentId, userName, true);
        }
        // A settlement that inserted a payment is undone through that payment. One made for 0 has
        // none and goes back by its snapshot, which is why settle is not in the list below.
        if (a == QLatin1String("settle")) {
            if (e.paymentId) return undoPayment(db, *e.paymentId, userName);
            return undoContractChange(db, e, userName);
        }
        static const QStringList contractChanges = {
            QStringLiteral("repossess"), QStringLiteral("reschedule"),
            QStringLiteral("sale_date"), QStringLiteral("due_day"),
            QStringLiteral("write_off"), QStringLiteral("edit_terms")};
        if (contractChanges.contains(a)) return undoContractChange(db, e, userName);
        if (a == QLatin1String("edit_item")) return undoItemEdit(db, e, userName);
        if (a == QLatin1String("delete_contract"))
            return restoreContractFromDeleteSnapshot(db, e, userName);
        if (a == QLatin1String("delete_customer"))
            return restoreCustomerFromSnapshot(db, e, userName);
        // Reached by actions that have no undo here; entries that are themselves undos were turned
        // away above.
        return QStringLiteral("العملية دي مبيتراجعش عنها من السجل.");
    });
}

QFuture<std::optional<QString>> undoAuditEntry(AppDatabase& database, std::int64_t entryId,
                                               const QString& userName) {
    // Captures copies of the id and the name, so the task does not refer to the caller's
    // arguments.
    return database.run([=](Db& db) { return undoAuditEntry(db, entryId, userName); });
}
