#pragma once

#include <gtest/gtest.h>

class QWidget;

// Checks of the modal route (a dialog or a sheet) on top of a window, as a user sees it.

// Whether the route on top of the window stands inside the window and every push button it
// holds stands whole where it shows: inside the panel and, for a button in the panel's
// scrolling part, inside the part of it that shows.
::testing::AssertionResult routeButtonsStandWhole(const QWidget* window);

// Whether the route on top of the window scrolls its content (it is taller than the room).
bool routeScrolls(const QWidget* window);
