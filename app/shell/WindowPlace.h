#pragma once

#include <QRect>

// The window's rectangle moved to the middle of the work area and, when larger, held to it.
QRect centredOnWorkArea(const QRect& frame, const QRect& workArea);
