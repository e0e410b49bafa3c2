#pragma once

#include <QColor>
#include <QLinearGradient>

#include "engine/InstallmentStatus.h"

// The colours of a month's status (engine/InstallmentStatus.h holds the statuses and their
// words): the status colour of badges, chips and tile borders, and its soft background.
QColor installmentStatusColor(InstallmentStatus status);
QColor installmentStatusSoftColor(InstallmentStatus status);

// From the top-right corner to the bottom-left corner of the painted box, from color to color
// mixed 55 % of the way toward white.
QLinearGradient lightenedDiagonalGradient(const QColor& color);
