#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QString>

#include "engine/InstallmentStatus.h"
#include "kit/Icons.h"
#include "shell/AppEnums.h"

// The colours of a month's status (engine/InstallmentStatus.h holds the statuses and their
// words): the status colour of badges, chips and tile borders, and its soft background.
QColor installmentStatusColor(InstallmentStatus status);
QColor installmentStatusSoftColor(InstallmentStatus status);

// From the top-right corner to the bottom-left corner of the painted box, from color to color
// mixed 55 % of the way toward white.
QLinearGradient lightenedDiagonalGradient(const QColor& color);

// How a grade is drawn: its colour, its background and its glyph; a customer without contracts
// has a style of his own.
struct GradeStyle {
    QColor color;
    QColor background;
    char16_t glyph;
};
GradeStyle gradeStyle(CustomerGrade grade);
GradeStyle newCustomerStyle();

// The icon (a Material Icons glyph) and its colour and circle of an operations-log action.
struct AuditEntryLook {
    IconGlyph glyph;
    QRgb color;
    QRgb circle;
};
AuditEntryLook auditEntryLook(const QString& action);
