/*
 * Spreads UI work over passes of the event loop. runInTurns appends a task to the one queue, whose
 * zero-interval timer then drains it from the front until turnBudgetMs is used up. While it
 * drains, turnClock, inTurn and runningOwner describe the turn, and deletableInTurn and TurnBudget
 * read them. Nothing here is locked, so all calls belong on the UI thread.
 */
#include "kit/TurnQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace {

QElapsedTimer turnClock;  // valid while the queue runs a turn
bool inTurn = false;
QPointer<QObject> runningOwner;  // the owner of the task that runs now (null once it is gone)

class TurnQueue : public QObject {
  public:
    static TurnQueue& instance() {
        static QPointer<TurnQueue> queue;
        // The application owns the queue and deletes it at its end; the QPointer then turns null
        // instead of dangling.
        if (!queue) queue = new TurnQueue(QCoreApplication::instance());
        return *queue;
    }

    bool idle() const { return waiting_.empty(); }

    void add(QObject* owner, std::function<void()> task) {
        waiting_.push_back({owner, std::move(task)});
        if (!timer_.isActive()) timer_.start();
    }

  private:
    explicit TurnQueue(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &TurnQueue::runSome);
    }

    void runSome() {
        turnClock.start();
        inTurn = true;
        while (!waiting_.empty()) {
            // Taken out of the deque before it runs, because the task may itself call runInTurns
            // and change the deque.
            Waiting next = std::move(waiting_.front());
            waiting_.pop_front();
            if (next.owner) {
                runningOwner = next.owner;
                next.task();
                runningOwner = nullptr;
            }
            // Tasks of 3, 4 and 2 ms end the turn after the third, at 9 ms.
            if (turnClock.elapsed() >= turnBudgetMs) break;
        }
        inTurn = false;
        if (!waiting_.empty()) timer_.start();
    }

    struct Waiting {
        QPointer<QObject> owner;
        std::function<void()> task;
    };
    std::deque<Waiting> waiting_;
    QTimer timer_;
};

}  // namespace

void runInTurns(QObject* owner, std::function<void()> task) {
    TurnQueue::instance().add(owner, std::move(task));
}

bool turnQueueIdle() {
    return TurnQueue::instance().idle();
}

bool deletableInTurn(const QObject* widget) {
    if (!inTurn || !runningOwner) return false;
    for (const QObject* o = runningOwner; o; o = o->parent())
        if (o == widget) return false;
    return true;
}

TurnBudget::TurnBudget(std::int64_t shareMs) : shareMs_(shareMs) {
    own_.start();
}

bool TurnBudget::spent() const {
    return (inTurn ? turnClock.elapsed() : own_.elapsed()) >= shareMs_;
}
