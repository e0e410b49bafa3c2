/*
 * A holder thread takes the exclusive lock on a connection of its own, while a copy of SQLite's
 * file layer, registered as the default, reports the sleeps of connections that wait for it. Both
 * sides meet in one State under its mutex: the constructor waits for held, the hook sets met, and
 * the holder then commits and sets letGo. The layer is registered before the holder opens its
 * connection and unregistered after that thread has ended.
 */
#include "testkit/HeldLock.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "data/Db.h"
#include "testkit/FileCallFaults.h"

struct HeldLock::State {
    std::mutex mutex;
    std::condition_variable changed;
    HeldLock::Hold hold = HeldLock::Hold::untilMet;
    bool held = false;
    bool met = false;
    bool letGoAsked = false;  // by letGo() or the end of the holder
    bool letGo = false;
    std::exception_ptr failure;
    std::thread holder;
};

namespace {

// The default file layer while a lock is held: SQLite's own, whose sleep (what a connection
// that met the lock does between its tries, until its time-out) also tells the holder.
sqlite3_vfs* realLayer = nullptr;
// Kept in static storage because SQLite holds on to the pointer while the layer is registered.
sqlite3_vfs watchingLayer;
std::weak_ptr<HeldLock::State> watched;

int watchingSleep(sqlite3_vfs*, int microseconds) {
    if (auto state = watched.lock()) {
        std::lock_guard lock(state->mutex);
        // A sleep before held is set, such as one of the holder's own while it opens the file,
        // does not count as a meeting.
        if (state->held && !state->met) {
            state->met = true;
            state->changed.notify_all();
        }
        // Held past every wait: the sleep is answered as slept, at once, so the wait runs out
        // by SQLite's own count of it.
        if (state->hold == HeldLock::Hold::untilLetGo && state->held && !state->letGoAsked)
            return microseconds;
    }
    // The state's mutex is free again here, so the holder can commit during the sleep.
    return realLayer->xSleep(realLayer, microseconds);
}

void watchConnections() {
    realLayer = sqliteUnixLayer();
    watchingLayer = *realLayer;
    watchingLayer.zName = "pellomar-held-lock";
    watchingLayer.xSleep = &watchingSleep;
    if (sqlite3_vfs_register(&watchingLayer, 1) != SQLITE_OK)
        throw std::runtime_error("the watching file layer could not be registered");
}

void stopWatching() {
    sqlite3_vfs_register(realLayer, 1);
    sqlite3_vfs_unregister(&watchingLayer);
    realLayer = nullptr;
    watched.reset();
}

}  // namespace

HeldLock::HeldLock(const QString& path, Hold hold) : state_(std::make_shared<State>()) {
    if (realLayer) throw std::runtime_error("only one HeldLock at a time");
    state_->hold = hold;
    watched = state_;
    watchConnections();
    state_->holder = std::thread([state = state_, path] {
        try {
            Db db = Db::open(path);
            db.execute(QStringLiteral("BEGIN EXCLUSIVE"));
            std::unique_lock lock(state->mutex);
            state->held = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&state] {
                return state->letGoAsked || (state->hold == Hold::untilMet && state->met);
            });
            // COMMIT may sleep through watchingSleep, which takes this mutex on the same thread:
            // keeping it locked here could deadlock.
            lock.unlock();
            db.execute(QStringLiteral("COMMIT"));
            lock.lock();
            state->letGo = true;
            state->changed.notify_all();
        } catch (...) {
            std::lock_guard lock(state->mutex);
            state->failure = std::current_exception();
            // Both flags are set after a failure too, or the constructor and letGo() would wait
            // for ever.
            state->held = true;
            state->letGo = true;
            state->changed.notify_all();
        }
    });
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->held; });
    if (state_->failure) {
        // No destructor runs for a constructor that throws, so the thread is joined and the layer
        // taken away here.
        lock.unlock();
        state_->holder.join();
        stopWatching();
        std::rethrow_exception(state_->failure);
    }
}

void HeldLock::letGo() {
    std::unique_lock lock(state_->mutex);
    state_->letGoAsked = true;
    state_->changed.notify_all();
    state_->changed.wait(lock, [this] { return state_->letGo; });
}

HeldLock::~HeldLock() {
    {
        // The mutex is given up before the join, because the holder needs it to wake and finish.
        std::lock_guard lock(state_->mutex);
        state_->letGoAsked = true;
        state_->changed.notify_all();
    }
    state_->holder.join();
    stopWatching();
}

bool HeldLock::metThenLetGo() const {
    std::lock_guard lock(state_->mutex);
    return state_->met && state_->letGo && !state_->failure;
}
