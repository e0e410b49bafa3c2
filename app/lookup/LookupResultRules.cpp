/*
 * Works out what customer mode shows about a found contract, reading the record without changing
 * it or keeping any state. The row tests share one rule: a settled row is paid whatever its
 * amounts say, otherwise paid must reach amount. Lateness and the paid count reuse it, and the
 * distance text takes a signed day count like the one daysUntilLookupDue returns.
 */
#include "lookup/LookupResultRules.h"

#include "shell/Dates.h"
#include "shell/MoneyText.h"

bool isLookupFinished(const LookupContract& record) {
    return record.done || record.remaining <= 0;
}

bool isLookupRowPaid(const LookupScheduleRow& row) {
    return row.settled || row.paid >= row.amount;
}

bool isLookupRowLate(const LookupScheduleRow& row, const QDateTime& today) {
    return !isLookupRowPaid(row) && daysBetween(row.due, today) < 0;
}

bool isLookupRowPartlyPaid(const LookupScheduleRow& row) {
    return !row.settled && row.paid > 0 && row.paid < row.amount;
}

int paidLookupRowCount(const LookupContract& record) {
    int paid = 0;
    for (const LookupScheduleRow& row : record.rows)
        if (isLookupRowPaid(row)) ++paid;
    return paid;
}

std::int64_t nextLookupInstallmentAmount(const LookupContract& record) {
    // Rows are taken in stored order and the first open one wins: 500 paid in full, then 500 with
    // 200 paid, gives 300.
    for (const LookupScheduleRow& row : record.rows)
        if (!row.settled && row.paid < row.amount) return row.amount - row.paid;
    return record.installmentAmount;
}

std::int64_t daysUntilLookupDue(const QDateTime& nextDue, const QDateTime& today) {
    return daysBetween(nextDue, today);
}

QString nextDueDistanceText(std::int64_t days) {
    if (days == 0) return QStringLiteral("مستحق النهاردة");
    if (days == 1) return QStringLiteral("بكرة");
    if (days > 1) return QStringLiteral("باقي ") + countText(days) + QStringLiteral(" يوم");
    if (days == -1) return QStringLiteral("متأخر يوم");
    // The wording already says late, so the sign is dropped: -3 is shown as 3.
    return QStringLiteral("متأخر ") + countText(-days) + QStringLiteral(" يوم");
}

QString lookupShareTitleLine(const LookupContract& record) {
    const QString name = record.shopName.trimmed();
    return name.isEmpty() ? QStringLiteral("كشف حساب") : name;
}

QString isolatedLookupCode(const QString& code) {
    return QChar(0x2066) + code + QChar(0x2069);
}
