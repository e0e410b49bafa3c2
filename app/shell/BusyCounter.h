#pragma once

#include <QCoroTask>
#include <functional>
#include <type_traits>
#include <utility>

// The process-wide count of long outside steps running now (a share sheet, a print dialog, an
// upload). The idle lock does nothing while it is above zero, and every lowering restarts the
// idle time. UI thread only.

int busyCounter();
void raiseBusyCounter();
// Subtracts one unless the count is 0, then calls the activity hook, if one is set.
void lowerBusyCounter();

// What every lowering calls: the live idle lock sets it to stamp activity, and clears it (an
// empty function) when it goes.
void setBusyCounterActivityHook(std::function<void()> hook);

// Holds the counter raised for its lifetime.
class BusyCounterHold {
  public:
    BusyCounterHold() { raiseBusyCounter(); }
    ~BusyCounterHold() { lowerBusyCounter(); }
    BusyCounterHold(const BusyCounterHold&) = delete;
    BusyCounterHold& operator=(const BusyCounterHold&) = delete;
};

// Runs the action (a callable answering a QCoro::Task) with the counter raised, lowering it
// after success and failure alike; the action's result or error is passed on unchanged.
template <class Action>
auto runWithBusyCounter(Action action) -> std::invoke_result_t<Action&> {
    BusyCounterHold hold;
    co_return co_await action();
}
