/*
 * Checks the places where profit figures are guarded: a page gate, the eye button that shows or
 * hides amounts, and the access check made before an action. Each test signs a user in, builds a
 * window with a navigator and waits for the PIN sheet to come up or stay away. The sheet opens
 * through the event loop, so the tests wait for a state instead of expecting it at once. Whether a
 * PIN is asked depends on the signed-in user, the user's PIN and the stored profit_lock setting.
 */
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SnackBar.h"
#include "security/PrivacyMode.h"
#include "security/SecurityFixture.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "security/ui/ProfitAccess.h"
#include "security/ui/ProfitLockGate.h"
#include "testkit/ScopeSettings.h"
#include "testkit/UiHost.h"

namespace {

class ProfitLock : public SecurityTest {
  protected:
    // Makes a new window on each call and replaces the old one, so widgets from an earlier call
    // must not be used again. The blank page lies under whatever a test pushes, and a gate on top
    // of it makes the depth 2.
    void show() {
        ui = std::make_unique<UiHost>();
        navigator = fillWithNavigator(ui->window.get());
        navigator->push(new QWidget());
    }
    ModalRoute* sheet() { return ModalRoute::topOf(ui->window.get()); }
    void typePin(const QString& pin) {
        QWidget* pad = sheet()->findChild<QWidget*>(QStringLiteral("currentPinPad"));
        ASSERT_NE(pad, nullptr);
        pressDigits(pad, pin);
    }
    // Pushes a gate around a labelled child, counting the children made.
    ProfitLockGate* pushGate() {
        // The gate gets a function and not a finished widget, so the counter can show whether the
        // guarded page was built at all.
        auto* gate = new ProfitLockGate(*scope, [this]() -> QWidget* {
            ++childrenMade;
            auto* child = new QLabel(QStringLiteral("report"));
            child->setObjectName(QStringLiteral("reportChild"));
            return child;
        });
        navigator->push(gate);
        return gate;
    }
    int childrenMade = 0;

    std::unique_ptr<UiHost> ui;
    Navigator* navigator = nullptr;
};

TEST_F(ProfitLock, OpensAtOnceWithoutAPinOrWithTheLockOff) {
    // Each row lacks one of the two conditions for asking: the first has the lock on but no PIN,
    // the second a PIN but the lock off.
    struct Case {
        QString pin;
        QString lock;
    } cases[] = {{QString(), QStringLiteral("true")},
                 {QStringLiteral("1234"), QStringLiteral("false")}};
    for (const Case& c : cases) {
        const auto id = addUser(QStringLiteral("مدير ") + c.lock, UserRole::manager, c.pin);
        signInAs(id);
        storeSettingAndRaise(*scope, QStringLiteral("profit_lock"), c.lock);
        show();
        ProfitLockGate* gate = pushGate();
        ASSERT_TRUE(waitUntil([gate] { return gate->isUnlocked(); }));
        // Unlocking alone would not show that the user was spared the question, so the absence of
        // a sheet is checked too.
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_TRUE(gate->findChild<QWidget*>(QStringLiteral("reportChild"))->isVisible());
    }
}

TEST_F(ProfitLock, RightPinUnlocksADismissedSheetClosesThePage) {
    // No profit_lock value is stored in this test, so it relies on the lock being on without one.
    signInAs(addUser(QStringLiteral("المدير"), UserRole::manager, QStringLiteral("2468")));
    show();
    ProfitLockGate* gate = pushGate();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    // Nothing behind the gate is made while the PIN is asked.
    EXPECT_EQ(childrenMade, 0);
    EXPECT_EQ(gate->findChild<QWidget*>(QStringLiteral("reportChild")), nullptr);
    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(waitUntil([gate] { return gate->isUnlocked(); }));
    // The gate stays as the page and shows the child inside itself; it does not push another page.
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(childrenMade, 1);
    EXPECT_TRUE(waitUntil(
        [gate] { return gate->findChild<QWidget*>(QStringLiteral("reportChild"))->isVisible(); }));

    // A dismissed sheet closes the page without ever making the child.
    pushGate();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    sheet()->close(std::nullopt);
    // The second gate had made the depth 3; closing it brings back the blank page and the first,
    // still unlocked gate.
    ASSERT_TRUE(waitUntil([this] { return navigator->depth() == 2; }));
    EXPECT_EQ(childrenMade, 1);
}

TEST_F(ProfitLock, EyeButtonShowsOnlyAfterTheRightPinAndHidesAtOnce) {
    const auto id = addUser(QStringLiteral("المدير"), UserRole::manager, QStringLiteral("2468"));
    signInAs(id);
    show();
    auto* eye = new PrivacyEyeButton(*scope, navigator->topPage());
    auto& privacy = privacyModeProvider(*scope);
    loadedSettings(*scope);
    ASSERT_TRUE(privacy.get());  // hidden by default

    eye->click();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(waitUntil([this] { return SnackBar::current(ui->window.get()) != nullptr; }));
    // The counted check's own text (with the tries left).
    EXPECT_TRUE(
        SnackBar::current(ui->window.get())->text().startsWith(QStringLiteral("الرقم السري غلط")));
    // A wrong reveal could come a moment later, so the event loop runs for a while before the
    // amounts are checked to be still hidden.
    spinEventLoop(50);  // the amounts must stay hidden
    EXPECT_TRUE(privacy.get());
    // The wrong PIN counts toward the sign-in lockout.
    EXPECT_EQ(userRow(id).pinFails, 1);

    eye->click();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    typePin(QStringLiteral("2468"));
    // The right PIN flips the mode, and the button's hint then offers the opposite action, hiding.
    ASSERT_TRUE(waitUntil([&privacy] { return !privacy.get(); }));
    EXPECT_EQ(eye->toolTip(), QStringLiteral("اخفي الأرقام"));

    // Hiding never asks.
    eye->click();
    ASSERT_TRUE(waitUntil([&privacy] { return privacy.get(); }));
    EXPECT_EQ(sheet(), nullptr);
}

// The gate of the cost prices and the profit: the right first (refused without a PIN asked),
// then the profit lock.
TEST_F(ProfitLock, ProfitAccessAsksTheRightThenTheLock) {
    show();
    // A QPointer turns null when its widget is destroyed, which lets a check that is waiting for a
    // PIN notice that its page is gone.
    QPointer<QWidget> view(navigator->topPage());
    // This employee has a PIN but holds manageSettings instead of viewProfit, so the refusal has
    // to come from the missing right, before any sheet opens.
    signInAs(addUser(QStringLiteral("سارة"), UserRole::employee, QStringLiteral("2580"),
                     permissionBit(Permission::manageSettings)));
    EXPECT_FALSE(awaitTask(confirmProfitAccess(view, *scope)));
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_NE(SnackBar::current(ui->window.get()), nullptr);
    EXPECT_EQ(SnackBar::current(ui->window.get())->text(), profitRightRefusal());

    // The right is there and no PIN is set, so access is granted without a question.
    signInAs(addUser(QStringLiteral("محمود"), UserRole::employee, QString(),
                     permissionBit(Permission::viewProfit)));
    EXPECT_TRUE(awaitTask(confirmProfitAccess(view, *scope)));

    signInAs(addUser(QStringLiteral("المدير"), UserRole::manager, QStringLiteral("2468")));
    // Empty while the check is still running, then the answer. It is shared, so the coroutine can
    // write to it whatever becomes of the test's own copy.
    auto asking = std::make_shared<std::optional<bool>>();
    // Awaiting here would block, as the test itself has to type the PIN. The lambda captures
    // nothing and takes parameters, because parameters are kept in the coroutine while the
    // temporary lambda object is gone after this statement.
    [](QPointer<QWidget> v, AppScope& s,
       std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
        *out = co_await confirmProfitAccess(v, s);
    }(view, *scope, asking);
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(waitUntil([asking] { return asking->has_value(); }));
    // The first star reaches the optional, the second its value.
    EXPECT_TRUE(**asking);
}

}  // namespace
