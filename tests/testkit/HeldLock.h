#pragma once

#include <QString>
#include <memory>

// Holds a shop file's write lock (BEGIN EXCLUSIVE on a connection of its own thread) and lets go
// the moment another connection first waits for it (its first sleep between tries of the lock),
// not after a time: the other connection has then waited for the lock, and is let in within its
// time-out however slow or loaded the machine. The connections it watches are those opened
// while it lives, through a default file layer of its own (SQLite's, whose sleep also tells
// it): make it before the program starts and end it once the program waits on a screen. Only
// one at a time.
class HeldLock {
  public:
    explicit HeldLock(const QString& path);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Whether another connection met the lock, and it was let go after that.
    bool metThenLetGo() const;

    // Shared by the holder's thread and the file layer's hook.
    struct State;

  private:
    std::shared_ptr<State> state_;
};
