/*
 * Writes entries to the operations log, clears the sync state of contracts, and turns action keys
 * into Arabic labels. The write functions work directly on the Db they are given, so an entry and
 * the sync reset that goes with it can share one transaction. The label lookup touches no database
 * and depends only on the key.
 */
#include "engine/AuditLog.h"

#include <QHash>

#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/Errors.h"
#include "data/Schema.h"

std::int64_t writeAuditEntry(Db& db, const QString& action, const QString& details,
                             const QString& userName, const AuditEntryExtras& extras) {
    AuditLogInsertSlots entrySlots;
    entrySlots.userName = userName;
    entrySlots.contractId = extras.contractId;
    entrySlots.paymentId = extras.paymentId;
    entrySlots.details = details;
    entrySlots.snapshot = extras.snapshot;
    entrySlots.undoOf = extras.undoOf;
    // The id answered here is what a later undo entry stores in undoOf, which is how
    // undoneEntryIds recognises this entry as undone.
    return db.insert(schema::auditLog(), columnValues(auditLogInsertCompanion(action, entrySlots)));
}

void clearContractSync(Db& db, std::int64_t contractId) {
    db.update(schema::contracts(), {{QStringLiteral("synced_at"), SqlValue{}}},
              QStringLiteral("id = ?"), {contractId});
    db.deleteWhere(schema::syncMarks(), QStringLiteral("contract_id = ?"), {contractId});
}

void markContractsUnsynced(Db& db, const UnsyncedTarget& target) {
    const ColumnValues set = {{QStringLiteral("synced_at"), SqlValue{}}};
    if (target.contractId) {
        db.update(schema::contracts(), set, QStringLiteral("id = ?"), {*target.contractId});
    } else if (target.customerId) {
        db.update(schema::contracts(), set, QStringLiteral("customer_id = ?"),
                  {*target.customerId});
    } else {
        // A target with neither id stops here, since no where clause could be built that limits
        // the update to the intended contracts.
        throw InvalidDataError(
            QStringLiteral("markContractsUnsynced needs a contract id or a customer id"));
    }
}

QString auditActionLabel(const QString& action) {
    // Built once, on the first call. A new action key needs a row here, or the log shows the raw
    // key.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("payment"), QStringLiteral("تسجيل دفعة")},
        {QStringLiteral("settle"), QStringLiteral("تسوية سداد معجّل")},
        {QStringLiteral("repossess"), QStringLiteral("سحب الجهاز")},
        {QStringLiteral("reschedule"), QStringLiteral("جدولة الباقي")},
        {QStringLiteral("sale_date"), QStringLiteral("تغيير تاريخ العقد")},
        {QStringLiteral("due_day"), QStringLiteral("تغيير موعد السداد")},
        {QStringLiteral("write_off"), QStringLiteral("شطب قسط كخسارة")},
        {QStringLiteral("edit_terms"), QStringLiteral("تعديل حساب العقد")},
        {QStringLiteral("edit_item"), QStringLiteral("تعديل بيانات السلعة")},
        {QStringLiteral("delete_contract"), QStringLiteral("حذف العقد")},
        {QStringLiteral("restore_contract"), QStringLiteral("استرجاع العقد")},
        {QStringLiteral("delete_customer"), QStringLiteral("حذف عميل")},
        {QStringLiteral("restore_customer"), QStringLiteral("استرجاع عميل")},
        {QStringLiteral("contract"), QStringLiteral("تسجيل العقد")},
    };
    static const QString undoPrefix = QStringLiteral("undo_");
    QString prefix;
    QString rest = action;
    // Each turn strips one "undo_" and adds one "تراجع عن ", so nested undos read in full:
    // "undo_undo_payment" becomes "تراجع عن تراجع عن تسجيل دفعة". The key gets five characters
    // shorter each time, so the loop ends.
    while (rest.startsWith(undoPrefix)) {
        prefix += QStringLiteral("تراجع عن ");
        rest = rest.mid(undoPrefix.size());
    }
    const auto it = labels.constFind(rest);
    // The prefix is kept for an unknown key too: "undo_abc" reads "تراجع عن abc".
    return prefix + (it != labels.constEnd() ? *it : rest);
}
