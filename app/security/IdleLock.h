#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>

class AppScope;

// Signs the user out after auto_lock_minutes without keyboard or pointer activity, for the
// whole application: it watches every event of the QApplication (a key press or release, a
// pointer press, move, hover or wheel) and checks every 20 seconds. Nobody is signed out
// while the busy counter is raised, while the setting is 0, or when the signed-in user has no
// PIN. Whenever the signed-in user becomes nobody, for any reason, it announces signedOut on
// the next turn of the event loop so the open pages and dialogs can be closed.
class IdleLockGuard : public QObject {
    Q_OBJECT
  public:
    static constexpr int checkIntervalMs = 20000;

    // Starts at once: becomes the live guard, stamps now, starts the timer and the filter.
    explicit IdleLockGuard(AppScope& scope, QObject* parent = nullptr);
    ~IdleLockGuard() override;

    // The live guard, or nullptr.
    static IdleLockGuard* current();

    // Last activity = now (one stored number, nothing else).
    void stampActivity();
    // The periodic check.
    void checkIdleLock();

    // Milliseconds since the epoch of the last activity.
    std::int64_t lastActivityMs() const { return lastActivityMs_; }
    const QTimer& timer() const { return timer_; }

  Q_SIGNALS:
    // The signed-in user became nobody.
    void signedOut();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void userChanged();

    QPointer<AppScope> scope_;
    QTimer timer_;
    std::int64_t lastActivityMs_ = 0;
    bool wasSignedIn_ = false;
};
