/*
 * Counts running work, never below 0; each lowering also stamps activity on the current idle
 * guard, if any.
 */
#include "sales/BusyCounter.h"

#include "security/IdleLock.h"

namespace {
int counter = 0;
}  // namespace

int busyCounter() {
    return counter;
}

void raiseBusyCounter() {
    ++counter;
}

void lowerBusyCounter() {
    if (counter > 0) --counter;
    if (IdleLockGuard* guard = IdleLockGuard::current()) guard->stampActivity();
}
