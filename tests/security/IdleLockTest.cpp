/*
 * Tests the guard that signs a user out after a set time without input. The fixture stores a
 * three-minute interval and two users, one with a PIN and one without; each test creates the
 * guard, signs a user in, moves a fake clock forward and calls the check itself instead of waiting
 * for the timer. Input events, the busy counter and the loaded settings decide whether a check
 * signs out. The announcement comes later through the event loop, so it has to be waited for.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>

#include "SecurityFixture.h"
#include "security/IdleLock.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/BusyCounter.h"
#include "testkit/ScopeSettings.h"
#include "testkit/Wait.h"

class IdleLock : public SecurityTest {
  protected:
    void SetUp() override {
        userWithPin = addUser(QStringLiteral("المالك"), UserRole::manager, QStringLiteral("1234"));
        userWithoutPin = addUser(QStringLiteral("موظف"), UserRole::employee);
        setLockMinutes(3);
    }

    // Confirms that the loaded settings have taken the new value before any tick runs; otherwise a
    // test could measure the old interval.
    void setLockMinutes(int minutes) {
        awaitTask(
            saveSetting(*scope, QStringLiteral("auto_lock_minutes"), QString::number(minutes)));
        ASSERT_EQ(loadedSettings(*scope).autoLockMinutes, minutes);
    }

    // Runs the checks the timer would run, one every 20 s, for the given seconds; answers the
    // second of the tick that signed the user out, or -1.
    int tickFor(int seconds) {
        // Runs whole ticks only, and t starts again at zero on each call while the clock keeps
        // going, so the answer counts from the call and not from the last activity.
        for (int t = 20; t <= seconds; t += 20) {
            clock->advanceSeconds(20);
            guard->checkIdleLock();
            if (!users().signedIn()) return t;
        }
        return -1;
    }

    std::unique_ptr<IdleLockGuard> makeGuard() { return std::make_unique<IdleLockGuard>(*scope); }

    std::int64_t userWithPin = 0;
    std::int64_t userWithoutPin = 0;
    // Empty until a test assigns it; tickFor uses it unchecked, so it must be created first.
    std::unique_ptr<IdleLockGuard> guard;
};

TEST_F(IdleLock, SignsOutAtTheFirstTickAfterTheInterval) {
    guard = makeGuard();
    EXPECT_EQ(IdleLockGuard::current(), guard.get());
    EXPECT_EQ(guard->timer().interval(), 20000);
    EXPECT_TRUE(guard->timer().isActive());
    signInAs(userWithPin);
    QSignalSpy signedOut(guard.get(), &IdleLockGuard::signedOut);
    // Three minutes are 180 s: at 179 the user stays, and one second more is enough, so the limit
    // itself already counts as idle.
    clock->advanceSeconds(179);
    guard->checkIdleLock();
    EXPECT_TRUE(users().signedIn());
    clock->advanceSeconds(1);
    guard->checkIdleLock();
    EXPECT_FALSE(users().signedIn());
    EXPECT_EQ(signedOut.count(), 0);  // announced on the next turn of the loop
    waitUntil([&] { return signedOut.count() == 1; });
    EXPECT_EQ(signedOut.count(), 1);
    // Destroying the guard must also clear the pointer that current() gives out.
    guard.reset();
    EXPECT_EQ(IdleLockGuard::current(), nullptr);
}

TEST_F(IdleLock, TickingNeverSignsOutLaterThanTwentySecondsAfterTheInterval) {
    guard = makeGuard();
    signInAs(userWithPin);
    clock->advanceSeconds(7);  // the ticks fall 7 s after each whole 20 s of idle time
    // The stamp lies 7 s ahead of where the ticks start. The tick at 180 sees 173 idle seconds and
    // lets the user stay; the one at 200 sees 193 and signs out, so out - 7 is 193, within the
    // bounds.
    guard->stampActivity();
    clock->advanceSeconds(-7);
    const int out = tickFor(600);
    EXPECT_GE(out - 7, 180);
    EXPECT_LE(out - 7, 200);
}

TEST_F(IdleLock, KeysPointerMovesAndWheelKeepTheUserSignedIn) {
    guard = makeGuard();
    signInAs(userWithPin);
    QWidget widget;
    const QPointF at(5, 5);
    const auto stamped = [&](QEvent& event) {
        const auto before = guard->lastActivityMs();
        // The clock must move before the event, or a fresh stamp could equal the old one and look
        // like no stamp.
        clock->advanceSeconds(100);
        QApplication::sendEvent(&widget, &event);
        return guard->lastActivityMs() > before;
    };
    QKeyEvent keyDown(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QMouseEvent move(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QHoverEvent hover(QEvent::HoverMove, at, at, at);
    EXPECT_TRUE(stamped(keyDown));
    EXPECT_TRUE(stamped(keyUp));
    EXPECT_TRUE(stamped(move));
    EXPECT_TRUE(stamped(press));
    EXPECT_TRUE(stamped(wheel));
    EXPECT_TRUE(stamped(hover));
    EXPECT_FALSE(stamped(release));  // a release is no activity
    // The release left the last stamp 100 s old. Without a new one, the first check below would
    // see 220 idle seconds and sign the user out.
    guard->stampActivity();

    // Moving the mouse every two minutes for ten minutes keeps the user signed in.
    for (int i = 0; i < 5; ++i) {
        clock->advanceSeconds(120);
        // Each check comes 120 s after the last stamp, below the limit of 180; without the move
        // that follows, the second check would see 240.
        guard->checkIdleLock();
        QMouseEvent again(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&widget, &again);
    }
    EXPECT_TRUE(users().signedIn());
}

TEST_F(IdleLock, FilterLetsKeysThrough) {
    guard = makeGuard();
    // Counts the keys that reach the widget. A filter that swallowed the event would leave the
    // count at 0.
    struct Counter : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    } widget;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&widget, &key);
    EXPECT_EQ(widget.keys, 1);
}

TEST_F(IdleLock, BusyCounterHoldsTheLockAndItsEndRestartsTheIdleTime) {
    guard = makeGuard();
    signInAs(userWithPin);
    raiseBusyCounter();
    // Thirty ticks pass, far beyond the interval, and none signs out while the counter is raised.
    EXPECT_EQ(tickFor(600), -1);  // ten minutes of a print dialog
    lowerBusyCounter();
    EXPECT_EQ(busyCounter(), 0);
    EXPECT_EQ(tickFor(160), -1);  // the full interval again from the end
    // The 160 s before and this tick make 180 s since the counter went down, so this is the first
    // tick allowed to sign out.
    EXPECT_EQ(tickFor(20), 20);
}

TEST_F(IdleLock, NoPinUserAndZeroMinutesAreNeverSignedOut) {
    guard = makeGuard();
    signInAs(userWithoutPin);
    EXPECT_EQ(tickFor(3600), -1);

    // Zero minutes turns the lock off, even for the user with a PIN.
    setLockMinutes(0);
    signInAs(userWithPin);
    EXPECT_EQ(tickFor(3600), -1);

    // Signed out by hand: announced once; then nobody is signed in and the ticks do nothing.
    QSignalSpy signedOut(guard.get(), &IdleLockGuard::signedOut);
    users().signOut();
    waitUntil([&] { return signedOut.count() == 1; });
    EXPECT_EQ(signedOut.count(), 1);
    // A short interval is set so that the 600 s of ticks below would surely trigger a sign-out if
    // the guard ignored that nobody is signed in.
    setLockMinutes(1);
    for (int i = 0; i < 30; ++i) {
        clock->advanceSeconds(20);
        guard->checkIdleLock();
    }
    spinEventLoop(5);  // no second announcement may come
    EXPECT_FALSE(users().signedIn());
    EXPECT_EQ(signedOut.count(), 1);
}

TEST_F(IdleLock, PreviousSettingsCountWhenAReloadFails) {
    guard = makeGuard();
    signInAs(userWithPin);
    // With the database closed, the reload that the new revision causes must fail. The wait makes
    // sure the error has arrived before the check runs.
    database().close();
    bumpDataRevision(*scope);
    waitUntil([this] { return settingsProvider(*scope).state().hasError(); });
    ASSERT_TRUE(settingsProvider(*scope).state().hasError());
    clock->advanceSeconds(180);
    guard->checkIdleLock();  // the three minutes loaded before still hold
    EXPECT_FALSE(users().signedIn());
}

TEST_F(IdleLock, AnySignOutIsAnnounced) {
    guard = makeGuard();
    QSignalSpy signedOut(guard.get(), &IdleLockGuard::signedOut);
    signInAs(userWithPin);
    // The row is changed behind the session's back; the refresh then finds the user inactive and
    // signs him out without the guard's check.
    setColumn(userWithPin, "active", std::int64_t{0});
    awaitTask(users().refreshSignedInUser());
    waitUntil([&] { return signedOut.count() == 1; });
    EXPECT_EQ(signedOut.count(), 1);
    signInAs(userWithoutPin);
    signInAs(userWithPin);  // one user for another is no sign-out
    spinEventLoop(5);       // and no announcement may come
    EXPECT_EQ(signedOut.count(), 1);
}
