/*
 * Sizes are clamped before the position is worked out, so the centring offsets are never negative.
 */
#include "shell/WindowPlace.h"

#include <algorithm>

QRect centredOnWorkArea(const QRect& frame, const QRect& work) {
    const int w = std::min(frame.width(), work.width());
    const int h = std::min(frame.height(), work.height());
    // A width of 600 in a work area 800 wide that starts at 100 gives left 200.
    return QRect(work.left() + (work.width() - w) / 2, work.top() + (work.height() - h) / 2, w, h);
}
