// A reader waiting on a provider while it loads again, when the new computation finishes within
// the same turn of the event loop (so the provider announces twice before the reader wakes).
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include "shell/Providers.h"
#include "testkit/Wait.h"
#include "testkit/WorkerCalls.h"

namespace {

TEST(ProviderRead, WaitingReaderSurvivesTwoChangesInOneTurn) {
    int calls = 0;
    bool firstEnded = false;
    FutureProvider<int> provider([&calls, &firstEnded]() -> QCoro::Task<int> {
        const int call = ++calls;
        if (call == 1) {
            QTimer timer;
            timer.start(20);
            co_await timer;  // the first computation takes a while
            firstEnded = true;
        }
        co_return call;  // later ones finish at once
    });
    // The reader waits on the first computation; meanwhile a refresh starts one that finishes
    // at once, so "loading" and "data" are announced in the same turn.
    bool refreshed = false;
    QTimer::singleShot(5, [&] {
        provider.refresh();
        refreshed = true;
    });
    EXPECT_EQ(readProvider(provider), 2);
    EXPECT_TRUE(refreshed);
    waitUntil([&] { return firstEnded; });  // the overtaken first computation ends without effect
    EXPECT_EQ(provider.currentValue() ? *provider.currentValue() : 0, 2);
}

}  // namespace
