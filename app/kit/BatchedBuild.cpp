#include "kit/BatchedBuild.h"

#include <QWidget>

#include "kit/TurnQueue.h"

void BatchedBuild::start(std::size_t count, std::function<QWidget*(std::size_t)> build,
                         std::function<void()> done) {
    cancel();
    count_ = count;
    build_ = std::move(build);
    done_ = std::move(done);
    buildSome();
}

void BatchedBuild::cancel() {
    ++generation_;  // a turn still waiting belongs to the list that went
    next_ = count_ = 0;
    build_ = nullptr;
    done_ = nullptr;
}

void BatchedBuild::buildSome() {
    const std::uint64_t generation = generation_;
    // A copy: an item's build may start the list again, which replaces build_.
    const std::function<QWidget*(std::size_t)> build = build_;
    const TurnBudget budget(shareMs_ > 0 ? shareMs_ : turnBudgetMs);
    while (next_ < count_) {
        QWidget* item = build(next_++);
        if (generation != generation_) return;  // the build started again or was cancelled
        // Styled and shown now, inside the time counted: a new item's polish and its first
        // layout cost more than building it, and would otherwise fall on the next turn (where a
        // layout shows the widgets added to it) with every other item of the batch.
        if (item) {
            item->ensurePolished();
            if (item->parentWidget() && !item->testAttribute(Qt::WA_WState_ExplicitShowHide))
                item->show();
            if (generation != generation_) return;  // and again, from what the show ran
        }
        if (budget.spent()) break;
    }
    if (next_ < count_) {
        if (!owner_) return;
        runInTurns(owner_, [this, generation] {
            if (generation == generation_) buildSome();
        });
        return;
    }
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    build_ = nullptr;
    if (done) done();
}
