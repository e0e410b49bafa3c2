/*
 * Turns a schedule row and a day into the state the statement shows for that month, then gives the
 * state its Arabic label and its colour family. Only statementRowState looks at the row; the label
 * and the tone take nothing but the state, so they agree as long as both get the same value. The
 * label and tone switches name every state and have no default, so a new state needs a case in
 * each.
 */
#include "documents/StatementRows.h"

#include "engine/InstallmentStatus.h"

StatementRowState statementRowState(const ScheduleRow& row, const QDateTime& day) {
    // Asked before the classification, so that covered wins: such a row never reaches the switch,
    // whatever status it would get there.
    if (isCoveredByOverpayment(row)) return StatementRowState::covered;
    switch (classifyInstallment(row, day)) {
        case InstallmentStatus::paid:
            // Paid is the one status that splits in two; the others map one to one.
            return isClosedShort(row) ? StatementRowState::closedShort : StatementRowState::paid;
        case InstallmentStatus::partial:
            return StatementRowState::partial;
        case InstallmentStatus::late:
            return StatementRowState::late;
        case InstallmentStatus::dueToday:
            return StatementRowState::dueToday;
        case InstallmentStatus::upcoming:
            return StatementRowState::upcoming;
        case InstallmentStatus::missed:
            return StatementRowState::missed;
        case InstallmentStatus::writtenOff:
            return StatementRowState::writtenOff;
    }
    return StatementRowState::upcoming;
}

QString statementRowLabel(StatementRowState state) {
    switch (state) {
        case StatementRowState::covered:
            return QStringLiteral("اتغطى");
        case StatementRowState::closedShort:
            return QStringLiteral("اتقفل");
        case StatementRowState::paid:
            return QStringLiteral("مدفوع");
        case StatementRowState::partial:
            return QStringLiteral("جزئي");
        case StatementRowState::late:
            return QStringLiteral("متأخر");
        case StatementRowState::dueToday:
            return QStringLiteral("النهاردة");
        case StatementRowState::upcoming:
            return QStringLiteral("لسه");
        case StatementRowState::missed:
            return QStringLiteral("مدفعش");
        case StatementRowState::writtenOff:
            return QStringLiteral("خسارة");
    }
    return {};
}

StatementTone statementRowTone(StatementRowState state) {
    switch (state) {
        // These three share green, so only the label tells them apart.
        case StatementRowState::covered:
        case StatementRowState::closedShort:
        case StatementRowState::paid:
            return StatementTone::green;
        case StatementRowState::partial:
        case StatementRowState::dueToday:
            return StatementTone::amber;
        case StatementRowState::late:
        case StatementRowState::missed:
            return StatementTone::red;
        case StatementRowState::upcoming:
        case StatementRowState::writtenOff:
            return StatementTone::grey;
    }
    return StatementTone::grey;
}
