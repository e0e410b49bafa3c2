#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include "platform/WorkPool.h"

// Counts the turns this thread's event loop takes while the watch lives (a 1 ms timer fires at
// most once a turn), and of those the turns taken while the program's thread pool was running
// work.
// A window that keeps its turns while work runs on worker threads shows the second above zero;
// work done on this thread instead takes its turns away, however fast or loaded the machine.
class TurnWatch {
  public:
    TurnWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++turns_;
            if (workThreadPool().activeThreadCount() > 0) ++turnsWhileWorkersRun_;
        });
        timer_.start(1);
    }
    int turns() const { return turns_; }
    int turnsWhileWorkersRun() const { return turnsWhileWorkersRun_; }

  private:
    QTimer timer_;
    int turns_ = 0;
    int turnsWhileWorkersRun_ = 0;
};
