/*
 * Derives a month's display status and a few yes/no facts from its ScheduleRow, without storing
 * anything. classifyInstallment tests the conditions in order of precedence and returns the first
 * that fits; the badge function words the result, and the predicates read the row on their own.
 */
#include "engine/InstallmentStatus.h"

#include <algorithm>

#include "shell/Dates.h"

InstallmentStatus classifyInstallment(const ScheduleRow& row, const QDateTime& day) {
    // A write-off also settles the month and lowers its due to what was paid, so tested later it
    // would read as paid.
    if (row.writtenOff > 0) return InstallmentStatus::writtenOff;
    if (row.settled) return InstallmentStatus::paid;
    if (row.amountPaid >= row.amountDue) return InstallmentStatus::paid;
    if (row.missed) return InstallmentStatus::missed;
    const qint64 d = daysBetween(row.dueDate, dateOnly(day));
    // Late wins over partial: a month past due with part of it paid shows as late.
    if (d < 0) return InstallmentStatus::late;
    if (row.amountPaid > 0) return InstallmentStatus::partial;
    return d == 0 ? InstallmentStatus::dueToday : InstallmentStatus::upcoming;
}

QString installmentStatusBadgeText(InstallmentStatus status) {
    switch (status) {
        case InstallmentStatus::paid:
            return QStringLiteral("اتدفع");
        case InstallmentStatus::partial:
            return QStringLiteral("دفع جزء");
        case InstallmentStatus::late:
            return QStringLiteral("متأخر");
        case InstallmentStatus::dueToday:
            return QStringLiteral("النهاردة");
        case InstallmentStatus::upcoming:
            return QStringLiteral("لسه");
        case InstallmentStatus::missed:
            return QStringLiteral("مدفعش");
        case InstallmentStatus::writtenOff:
            return QStringLiteral("خسارة");
    }
    return QString();
}

bool isCoveredByOverpayment(const ScheduleRow& row) {
    // A write-off of an unpaid month leaves both amounts at 0 too; the last test tells it apart.
    return row.amountDue == 0 && row.amountPaid == 0 && row.writtenOff <= 0;
}

bool isClosedShort(const ScheduleRow& row) {
    return !isRowOpen(row) && row.amountPaid < row.originalAmount;
}

bool isClosedOver(const ScheduleRow& row) {
    return !isRowOpen(row) && row.amountPaid > row.originalAmount;
}

bool hasOpenPromise(const ScheduleRow& row) {
    return row.promisedAt.has_value() && isRowOpen(row) && row.writtenOff <= 0;
}

bool isMissedAndOpen(const ScheduleRow& row) {
    return row.missed && isRowOpen(row);
}

std::int64_t daysPaidLate(const ScheduleRow& row) {
    if (!row.paidAt) return 0;
    return std::max<std::int64_t>(0, daysBetween(*row.paidAt, row.dueDate));
}
