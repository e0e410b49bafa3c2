#pragma once

#include <functional>

class AppScope;

// The callback a screen runs after a successful write. Made before the write starts, it keeps
// the scope and the settings current at that moment; when called it raises the data revision
// and, unless those settings were not loaded yet or say automatic backup is off, starts the
// automatic backup without waiting for it. It may outlive the screen that made it.
std::function<void()> makeDataChangedCallback(AppScope& scope);
