#include <QKeyEvent>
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
#include "security/ui/ProfitLockGate.h"
#include "testkit/UiHost.h"

namespace {

class ProfitLock : public SecurityTest {
  protected:
    void show() {
        ui = std::make_unique<UiHost>();
        auto* layout = new QVBoxLayout(ui->window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(ui->window.get());
        layout->addWidget(navigator);
        navigator->push(new QWidget());
    }
    void setting(const QString& key, const QString& value) {
        run([=](Db& db) { writeSetting(db, key, value); });
        bumpDataRevision(*scope);
    }
    static bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 4000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    ModalRoute* sheet() { return ModalRoute::topOf(ui->window.get()); }
    void typePin(const QString& pin) {
        QWidget* pad = sheet()->findChild<QWidget*>(QStringLiteral("currentPinPad"));
        ASSERT_NE(pad, nullptr);
        for (QChar c : pin) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier,
                            QString(c));
            QCoreApplication::sendEvent(pad, &press);
        }
    }
    // Pushes a gate around a labelled child.
    ProfitLockGate* pushGate() {
        auto* child = new QLabel(QStringLiteral("report"));
        child->setObjectName(QStringLiteral("reportChild"));
        auto* gate = new ProfitLockGate(*scope, child);
        navigator->push(gate);
        return gate;
    }

    std::unique_ptr<UiHost> ui;
    Navigator* navigator = nullptr;
};

TEST_F(ProfitLock, OpensAtOnceWithoutAPinOrWithTheLockOff) {
    struct Case {
        QString pin;
        QString lock;
    } cases[] = {{QString(), QStringLiteral("true")},
                 {QStringLiteral("1234"), QStringLiteral("false")}};
    for (const Case& c : cases) {
        const auto id = addUser(QStringLiteral("مدير ") + c.lock, UserRole::manager, c.pin);
        signInAs(id);
        setting(QStringLiteral("profit_lock"), c.lock);
        show();
        ProfitLockGate* gate = pushGate();
        ASSERT_TRUE(spinUntil([gate] { return gate->isUnlocked(); }));
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_TRUE(gate->findChild<QWidget*>(QStringLiteral("reportChild"))->isVisible());
    }
}

TEST_F(ProfitLock, RightPinUnlocksADismissedSheetClosesThePage) {
    signInAs(addUser(QStringLiteral("المدير"), UserRole::manager, QStringLiteral("2468")));
    show();
    ProfitLockGate* gate = pushGate();
    ASSERT_TRUE(spinUntil([this] { return sheet() != nullptr; }));
    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(spinUntil([gate] { return gate->isUnlocked(); }));
    EXPECT_EQ(navigator->depth(), 2);

    pushGate();
    ASSERT_TRUE(spinUntil([this] { return sheet() != nullptr; }));
    sheet()->close(std::nullopt);
    ASSERT_TRUE(spinUntil([this] { return navigator->depth() == 2; }));
}

TEST_F(ProfitLock, EyeButtonShowsOnlyAfterTheRightPinAndHidesAtOnce) {
    const auto id = addUser(QStringLiteral("المدير"), UserRole::manager, QStringLiteral("2468"));
    signInAs(id);
    show();
    auto* eye = new PrivacyEyeButton(*scope, navigator->topPage());
    auto& privacy = privacyModeProvider(*scope);
    awaitTask([this]() -> QCoro::Task<AppSettings> {
        co_return co_await settingsProvider(*scope).read();
    }());
    ASSERT_TRUE(privacy.get());  // hidden by default

    eye->click();
    ASSERT_TRUE(spinUntil([this] { return sheet() != nullptr; }));
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(spinUntil([this] { return SnackBar::current(ui->window.get()) != nullptr; }));
    // The counted check's own text (with the tries left).
    EXPECT_TRUE(
        SnackBar::current(ui->window.get())->text().startsWith(QStringLiteral("الرقم السري غلط")));
    spinUi(50);
    EXPECT_TRUE(privacy.get());
    // The wrong PIN counts toward the sign-in lockout.
    EXPECT_EQ(userRow(id).pinFails, 1);

    eye->click();
    ASSERT_TRUE(spinUntil([this] { return sheet() != nullptr; }));
    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(spinUntil([&privacy] { return !privacy.get(); }));
    EXPECT_EQ(eye->toolTip(), QStringLiteral("اخفي الأرقام"));

    // Hiding never asks.
    eye->click();
    ASSERT_TRUE(spinUntil([&privacy] { return privacy.get(); }));
    EXPECT_EQ(sheet(), nullptr);
}

}  // namespace
