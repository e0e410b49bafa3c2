#include "testkit/Wait.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "kit/TurnQueue.h"

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, so that a condition that changes without an event of this
    // thread (a value a worker sets) is still seen.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runPostedEvents() {
    // Work the turn queue spreads over several turns (rebuilds, lists built in slices) counts
    // as posted: turns are run until none of it is left.
    do {
        bool reached = false;
        QObject marker;
        QTimer::singleShot(0, &marker, [&reached] { reached = true; });
        while (!reached) QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (!turnQueueIdle());
}

bool waitForAnimations(const QWidget* root, int timeoutMs) {
    if (!root) return true;
    runPostedEvents();  // widgets that a layout shows on the next turn start their fade-in then
    return waitUntil(
        [root] {
            for (const QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
                if (a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0)
                    return false;
            return true;
        },
        timeoutMs);
}

void spinEventLoop(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (elapsed.elapsed() < ms);
}
