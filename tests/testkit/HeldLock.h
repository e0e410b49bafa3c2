#pragma once

#include <QString>
#include <memory>

// Holds a shop file's write lock (BEGIN EXCLUSIVE on a connection of its own thread). By
// default it lets go the moment another connection first waits for it (its first sleep between
// tries of the lock), not after a time: the other connection has then waited for the lock, and
// is let in within its time-out however slow or loaded the machine. Held until told
// (untilLetGo), it lets go only at letGo(); meanwhile a connection that meets it sleeps not at
// all between its tries, so its busy wait (counted by SQLite in the sleeps it asks for, not in
// the time they take) runs out at once: the lock is held past any connection's wait, with no
// wall time spent. The connections it watches are those opened while it lives, through a
// default file layer of its own (SQLite's, whose sleep also tells it): make it before the
// program starts and end it once the program waits on a screen. Only one at a time.
class HeldLock {
  public:
    enum class Hold {
        untilMet,    // let go at the first wait of another connection
        untilLetGo,  // held past every wait, until letGo()
    };

    explicit HeldLock(const QString& path, Hold hold = Hold::untilMet);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Whether another connection met the lock, and it was let go after that.
    bool metThenLetGo() const;
    // Commits the holder's transaction and returns once the lock is let go.
    void letGo();

    // Shared by the holder's thread and the file layer's hook.
    struct State;

  private:
    std::shared_ptr<State> state_;
};
