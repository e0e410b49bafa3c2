#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <functional>

class QWidget;

// Builds a list's items a few at a time, in the slices of the turn queue (kit/TurnQueue.h): each
// turn builds items until its share is spent (at least one) and leaves the rest to a later turn,
// so that a long list never holds the window. The first items are built at once, in the call
// that starts.
// Whatever is still waiting is dropped when the owner goes, at cancel() or at the next start().
// It is a member of its owner (its waiting turn refers to it).
// A list whose every slice costs a layout and a paint of all it holds may take a longer share
// of each turn (shareMs; 0: the queue's own, turnBudgetMs), so that it is whole in fewer of them.
class BatchedBuild {
  public:
    explicit BatchedBuild(QObject* owner, std::int64_t shareMs = 0)
        : owner_(owner), shareMs_(shareMs) {}

    // build(i) for each i in [0, count), in order, then done() (also for no items at all). The
    // widget build gives back, if any, is styled, and shown unless it was shown or hidden on
    // purpose, before the time spent is looked at.
    void start(std::size_t count, std::function<QWidget*(std::size_t)> build,
               std::function<void()> done = {});
    void cancel();
    // True while items are left to build.
    bool running() const { return next_ < count_; }

  private:
    void buildSome();

    QPointer<QObject> owner_;
    std::int64_t shareMs_;
    std::uint64_t generation_ = 0;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    std::function<QWidget*(std::size_t)> build_;
    std::function<void()> done_;
};
