#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// How far a backup or a restore has come, for the screen that waits on it. Reported on the UI
// thread, a few dozen times per run at most.
struct BackupProgress {
    enum class Stage {
        snapshot,    // the consistent copy of the live database
        verifying,   // the copy's check
        packing,     // the zip being written (done/total: bytes of its files)
        reading,     // a restore: the candidate taken out of its zip and checked
        safetyCopy,  // a restore: the backup of the current data
        photos,      // a restore: the photos written beside the photos folder
        replacing,   // a restore: the new files swapped in
        done,
    };
    Stage stage = Stage::snapshot;
    std::int64_t done = 0;  // of total; 0 of 0 when the stage has no measure
    std::int64_t total = 0;

    // The share done, 0 to 1; 0 when the stage has no measure.
    double fraction() const { return total > 0 ? double(done) / double(total) : 0.0; }
    bool operator==(const BackupProgress&) const = default;
};

// The Arabic line a screen shows for the stage.
QString backupProgressText(BackupProgress::Stage stage);

// Called with each new step; may be empty.
using BackupProgressCallback = std::function<void(const BackupProgress&)>;

// Hands an operation's progress, reported from any thread, to its callback on the UI thread,
// only when it moved on (a new stage or a new whole percent). Made and destroyed on the UI
// thread by the operation's task, which owns it; its workers report through copies of
// reporter(). Reports from a worker are queued to the UI thread, and one that arrives after the
// relay was destroyed, or after a newer report was given, is dropped: once the operation's
// task has completed its callback is never called again, so a screen closed right after its
// backup is never called back. A report made on the UI thread is given at once.
class ProgressRelay {
  public:
    struct State;

    // A copy for a worker; reporting through it after the relay is gone does nothing.
    class Reporter {
      public:
        void operator()(const BackupProgress& progress) const;

      private:
        friend class ProgressRelay;
        std::shared_ptr<State> state_;
    };

    explicit ProgressRelay(BackupProgressCallback callback);
    ~ProgressRelay();
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    void report(const BackupProgress& progress) const { reporter_(progress); }
    Reporter reporter() const { return reporter_; }

  private:
    Reporter reporter_;
};
