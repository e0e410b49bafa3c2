#pragma once

#include <functional>

class QWidget;

// Waiting in tests. A test that reads a screen after a refresh waits for the state it reads
// next, never for a fixed time: the same test runs on a loaded machine and under the
// sanitizers, where every step takes several times as long.

// Runs the event loop until the condition holds; false when it still does not after timeoutMs.
// The condition is tested first, so a state already reached returns at once.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Runs one turn of the event loop: everything posted before the call (queued calls, zero-time
// timers, widgets a layout shows later) has been handled when it returns, and so has the work
// the kit's turn queue spreads over later turns.
void runPostedEvents();

// Waits until no animation of a set length runs under the widget (fade-ins, counting numbers,
// scrolling), so that a screenshot shows the settled screen; false after timeoutMs.
bool waitForAnimations(const QWidget* root, int timeoutMs = 10000);

// Runs the event loop for about ms milliseconds. Only for a test that checks that something
// does NOT happen within a time; anything else waits for the state it reads.
void spinEventLoop(int ms = 20);
