/*
 * Checks that runWithBusyCounter holds a count up while a coroutine action is pending, lowers it
 * on success and on failure, and passes the result or the exception to the awaiting side. Step
 * lets a test keep an action suspended on a promise, so the count can be read midway. The count is
 * shared by the whole process, so the tests end at zero and leave nothing for the next.
 */
#include <gtest/gtest.h>

#include <QPromise>
#include <memory>
#include <stdexcept>

#include "shell/BusyCounter.h"
#include "testkit/AwaitTask.h"
#include "testkit/Wait.h"

#include <QCoroFuture>

namespace {

// An action whose end the test decides.
struct Step {
    std::shared_ptr<QPromise<int>> promise = std::make_shared<QPromise<int>>();
    Step() { promise->start(); }
    auto action() {
        return [p = promise]() -> QCoro::Task<int> { co_return co_await p->future(); };
    }
    void finish(int v) {
        // The result goes in before finish(), since a finished promise takes no more results.
        promise->addResult(v);
        promise->finish();
        runPostedEvents();  // the action awaiting the promise resumes
    }
};

}  // namespace

TEST(BusyCounter, RaisedWhileTheActionRunsAndPassesItsResult) {
    ASSERT_EQ(busyCounter(), 0);
    Step step;
    auto task = runWithBusyCounter(step.action());
    // No event has run since the call, so the count must rise within the call itself.
    EXPECT_EQ(busyCounter(), 1);
    step.finish(7);
    EXPECT_EQ(awaitTask(std::move(task)), 7);
    EXPECT_EQ(busyCounter(), 0);
}

TEST(BusyCounter, AFailingActionLowersItAndPassesTheErrorOn) {
    auto failing = []() -> QCoro::Task<int> {
        throw std::invalid_argument("printer gone");
        // Never reached, but it makes the lambda a coroutine: the throw is then kept in the task
        // and comes out when that is awaited.
        co_return 0;
    };
    try {
        awaitTask(runWithBusyCounter(failing));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "printer gone");
    }
    EXPECT_EQ(busyCounter(), 0);
}

TEST(BusyCounter, OverlappingStepsAddUpAndLoweringAtZeroStaysZero) {
    Step first, second;
    auto a = runWithBusyCounter(first.action());
    auto b = runWithBusyCounter(second.action());
    EXPECT_EQ(busyCounter(), 2);
    first.finish(1);
    awaitTask(std::move(a));
    EXPECT_EQ(busyCounter(), 1);
    second.finish(2);
    awaitTask(std::move(b));
    EXPECT_EQ(busyCounter(), 0);
    lowerBusyCounter();
    EXPECT_EQ(busyCounter(), 0);
}

TEST(BusyCounter, VoidActions) {
    bool ran = false;
    auto action = [&ran]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    };
    awaitTask(runWithBusyCounter(action));
    EXPECT_TRUE(ran);
    EXPECT_EQ(busyCounter(), 0);
}
