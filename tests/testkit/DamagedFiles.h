#pragma once

#include <QString>
#include <atomic>
#include <future>
#include <memory>

// Damages a database file as a failing disk might: the header bytes of the root page of one
// table are flipped (through a copy put in the file's place), so that the file opens but its
// quick check reports the damage. Call it while no connection has the file open.
void damageTablePage(const QString& file, const QString& table, const QString& scratchFolder);

// Holds the start-up check of the live file once it has begun, as a slow disk would, until
// released (at the latest when the hold goes).
class HeldFileCheck {
  public:
    HeldFileCheck();
    ~HeldFileCheck();
    HeldFileCheck(const HeldFileCheck&) = delete;
    HeldFileCheck& operator=(const HeldFileCheck&) = delete;
    // True once the check has begun and waits.
    bool paused() const { return paused_->load(); }
    void release();

  private:
    std::shared_ptr<std::atomic<bool>> paused_ = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> release_;
    bool released_ = false;
};
