#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <stdexcept>

#include "shell/OffUiThread.h"
#include "testkit/AwaitTask.h"

namespace {

// Holds every thread of Qt's own pool, as a painting that waits for its slices holds the one
// thread a one-core machine gives it, until the holder goes.
class QtPoolTaken {
  public:
    QtPoolTaken() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        QSemaphore started;
        for (int i = 0; i < threads_; ++i)
            QThreadPool::globalInstance()->start([this, &started] {
                started.release();
                held_.acquire();
            });
        started.acquire(threads_);
    }
    ~QtPoolTaken() {
        held_.release(threads_);
        QThreadPool::globalInstance()->waitForDone();
    }

  private:
    int threads_;
    QSemaphore held_;
};

}  // namespace

// The program's work off the UI thread runs on threads of its own: with Qt's pool taken to its
// last thread it still runs and answers, its error too.
TEST(WorkOffTheUiThread, RunsWhileQtsOwnPoolIsTaken) {
    QtPoolTaken taken;
    EXPECT_EQ(awaitTask(runOffUiThread([] { return 42; })), 42);
    EXPECT_THROW(awaitTask(runOffUiThread([]() -> int { throw std::invalid_argument("x"); })),
                 std::invalid_argument);
}
