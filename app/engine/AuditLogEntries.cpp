/*
 * Reads the newest part of the operations log and works out what the log screen needs from it. The
 * provider runs the read through AppDatabase and hands out plain entries; undoneEntryIds then
 * collects which of them were undone, and canUndoEntry takes that set to decide on a single entry.
 * The remaining functions only build Arabic text from an entry or its action key.
 */
#include "engine/AuditLogEntries.h"

#include <QCoroFuture>
#include <QStringList>
#include <QTime>
#include <map>

#include "data/AppDatabase.h"
#include "data/DateTimeValues.h"
#include "data/Db.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/ScopedProvider.h"

// Newest means highest id, not latest moment, so a changed computer clock does not reorder the
// log. The column numbers in the callback follow the SELECT list, and the emplace_back arguments
// follow the member order of AuditLogData; a column added or moved must be changed in all of these
// together.
std::vector<AuditLogData> latestAuditEntries(Db& db) {
    std::vector<AuditLogData> out;
    // Matches the LIMIT of the query, so the vector does not reallocate while it fills.
    out.reserve(200);
    // Each column is read by its type straight from the stepped statement: no result rows, no
    // values in between. The moment is kept in UTC, which a date-time holds without an
    // allocation of its own; the local date and time are worked out only for the rows shown
    // (auditEntrySubtitle). The user names and the actions come again and again and are shared;
    // the details and the snapshots are each an entry's own.
    db.stepEach(QStringLiteral("SELECT id, at, user_name, action, contract_id, payment_id, "
                               "details, snapshot, undo_of FROM audit_log ORDER BY id DESC "
                               "LIMIT 200"),
                {}, [&](const SqliteStatement& s) {
                    // Each member made in its place (the columns are read in any order).
                    out.emplace_back(s.integerAt(0), utcDateTimeFromUnixSeconds(s.integerAt(1)),
                                     s.repeatedTextAt(2), s.repeatedTextAt(3),
                                     s.optionalIntegerAt(4), s.optionalIntegerAt(5), s.textAt(6),
                                     s.optionalTextAt(7), s.optionalIntegerAt(8));
                });
    return out;
}

QFuture<std::vector<AuditLogData>> latestAuditEntries(AppDatabase& database) {
    return database.run([](Db& db) { return latestAuditEntries(db); });
}

std::unique_ptr<FutureProvider<std::vector<AuditLogData>>> OperationsLogProviderTag::create(
    AppScope& scope) {
    return makeScopedProvider<std::vector<AuditLogData>>(
        scope, {&scope.dataRevision()},
        [](ScopeRef scope) -> QCoro::Task<std::vector<AuditLogData>> {
            // The scope is used only before the wait; after it, the coroutine needs nothing but
            // the future.
            auto future = latestAuditEntries(scope->database());
            co_return co_await future;
        });
}

FutureProvider<std::vector<AuditLogData>>& operationsLogProvider(AppScope& scope) {
    return scope.provider<OperationsLogProviderTag>();
}

// An undo is logged after the entry it undoes and so, with ids growing by insertion, has the
// higher id. A newest-first list that holds an entry therefore holds its undo as well, and the
// 200-row limit does not make an undone entry look open.
QSet<std::int64_t> undoneEntryIds(const std::vector<AuditLogData>& entries) {
    QSet<std::int64_t> out;
    for (const auto& e : entries)
        if (e.undoOf) out.insert(*e.undoOf);
    return out;
}

bool canUndoEntry(const AuditLogData& entry, const QSet<std::int64_t>& undone) {
    // These are the same eleven keys that have their own text in undoEffectText, so an action
    // added here needs a text there too. Restores and the "contract" entry have labels in the log
    // but are not undoable.
    static const QStringList undoable = {
        QStringLiteral("payment"),        QStringLiteral("settle"),
        QStringLiteral("repossess"),      QStringLiteral("reschedule"),
        QStringLiteral("sale_date"),      QStringLiteral("due_day"),
        QStringLiteral("write_off"),      QStringLiteral("edit_terms"),
        QStringLiteral("edit_item"),      QStringLiteral("delete_contract"),
        QStringLiteral("delete_customer")};
    if (entry.undoOf) return false;
    if (undone.contains(entry.id)) return false;
    if (!undoable.contains(entry.action)) return false;
    // Only a payment needs this extra id; the other actions go straight on to the snapshot check.
    if (entry.action == QLatin1String("payment") && !entry.paymentId) return false;
    return entry.snapshot.has_value();
}

QString undoEffectText(const QString& action) {
    static const std::map<QString, QString> texts = {
        {QStringLiteral("payment"),
         QStringLiteral("الدفعة هتتشال وجدول الأقساط هيرجع زي ما كان قبلها بالظبط.")},
        {QStringLiteral("settle"),
         QStringLiteral("التسوية هتتلغي: الخصم ودفعتها هيتشالوا، والعقد هيرجع شغال بالباقي اللي "
                        "كان عليه.")},
        {QStringLiteral("repossess"),
         QStringLiteral("السحب هيتلغي: الشطب هيتشال من الخسائر والعقد هيرجع شغال بالباقي اللي "
                        "كان عليه.")},
        {QStringLiteral("reschedule"),
         QStringLiteral("الجدول هيرجع زي ما كان قبل الجدولة بالظبط.")},
        {QStringLiteral("sale_date"),
         QStringLiteral("تاريخ العقد ومواعيد الأقساط هيرجعوا زي ما كانوا.")},
        {QStringLiteral("due_day"),
         QStringLiteral("موعد السداد ومواعيد الأقساط المفتوحة هيرجعوا زي ما كانوا.")},
        {QStringLiteral("write_off"),
         QStringLiteral("الشطب هيتلغي: الشهر هيرجع مفتوح ومستحق على العميل، والخسارة هتتشال من "
                        "الأرباح.")},
        {QStringLiteral("edit_terms"),
         QStringLiteral("الأرقام والجدول والمقدم هيرجعوا زي ما كانوا قبل التعديل بالظبط، والعميل "
                        "هيشوف الأرقام القديمة في استعلامه تاني.")},
        {QStringLiteral("edit_item"),
         QStringLiteral("بيانات السلعة هترجع زي ما كانت قبل التعديل.")},
        {QStringLiteral("delete_contract"),
         QStringLiteral("العقد هيرجع بأقساطه ودفعاته زي ما كان قبل الحذف بالظبط، وهيرجع يظهر في "
                        "الأرباح واستعلام العميل.")},
        {QStringLiteral("delete_customer"),
         QStringLiteral("العميل هيرجع ببياناته وصوره زي ما كان قبل الحذف بالظبط.")},
    };
    // An action without its own text gets a general sentence that the contract returns to its
    // earlier state, which would not fit an action on a customer.
    auto it = texts.find(action);
    return it == texts.end() ? QStringLiteral("العقد هيرجع زي ما كان قبل العملية دي.") : it->second;
}

QString auditEntrySubtitle(const AuditLogData& entry) {
    QStringList parts;
    // An empty user name is left out, so the line does not begin with a separator.
    if (!entry.userName.isEmpty()) parts << entry.userName;
    // Converted before the date and the time are taken, so both belong to the same local day:
    // 22:30 UTC at two hours ahead shows 00:30 on the next date.
    const QDateTime local = entry.at.toLocalTime();
    const QTime t = local.time();
    // Hours run from 0 to 23 and both numbers are padded to two digits, so five past nine reads
    // "09:05".
    parts << formatDateArabic(local) + QStringLiteral(" • ") +
                 QStringLiteral("%1:%2")
                     .arg(t.hour(), 2, 10, QLatin1Char('0'))
                     .arg(t.minute(), 2, 10, QLatin1Char('0'));
    if (entry.contractId) parts << QStringLiteral("عقد ") + QString::number(*entry.contractId);
    return parts.join(QStringLiteral(" • "));
}
