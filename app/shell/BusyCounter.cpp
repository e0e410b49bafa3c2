/*
 * Keeps the count in one plain integer; every lowering also calls a single replaceable hook, even
 * when the count was already 0.
 */
#include "shell/BusyCounter.h"

namespace {
int counter = 0;

std::function<void()>& activityHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

int busyCounter() {
    return counter;
}

void raiseBusyCounter() {
    ++counter;
}

void lowerBusyCounter() {
    if (counter > 0) --counter;
    if (const auto& hook = activityHook()) hook();
}

void setBusyCounterActivityHook(std::function<void()> hook) {
    activityHook() = std::move(hook);
}
