#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>

// The UI thread's work in slices. Tasks run in the order they were queued; one turn of the event
// loop runs them until a share of a frame's time is spent (at least one) and leaves the rest to
// the next turn, so that work asked for at one moment (the home's cards when their data comes,
// a long list being built) is spread over a few turns instead of holding the window in one.

// Runs task on a later turn, after the tasks queued before it; not at all if owner is gone.
void runInTurns(QObject* owner, std::function<void()> task);

// True when no queued task waits.
bool turnQueueIdle();

// Whether widget can be deleted at once from the code running now: a queued task runs straight
// from the event loop, where no handler of the window is on the stack (none that a deletion on
// the loop's next pass would spare), and the task's owner is neither widget nor inside it. False
// outside a queued task.
bool deletableInTurn(const QObject* widget);

// The share of one turn, in milliseconds.
inline constexpr std::int64_t turnBudgetMs = 8;

// Whether the share of the current turn is spent: the turn of the queued tasks when one is
// running, else the time since this budget was made.
// A share other than turnBudgetMs serves work that gains from fewer, longer slices (a page whose
// every slice is laid out and painted anew).
class TurnBudget {
  public:
    explicit TurnBudget(std::int64_t shareMs = turnBudgetMs);
    bool spent() const;

  private:
    QElapsedTimer own_;
    std::int64_t shareMs_;
};
