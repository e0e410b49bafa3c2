// Where the keyboard goes when a sheet opens and closes: the first field of the sheet, then
// back to where the user types next, never into a field a keystroke would overwrite.

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include "SettingsUiFixture.h"
#include "kit/ModalRoute.h"
#include "kit/PinPad.h"
#include "security/ui/SettingsScreen.h"
#include "security/ui/SignInScreen.h"
#include "testkit/Screenshot.h"

namespace {

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

}  // namespace

class SheetFocus : public SettingsUiTest {
  protected:
    // The sign-in screen on the PIN pad of a user with a PIN and a recovery question.
    SignInScreen* openSignInPad() {
        userId = addUser(QStringLiteral("عم حسن"), UserRole::manager, QStringLiteral("1234"));
        awaitFuture(setRecoveryAnswer(database(), QStringLiteral("فاطمة"),
                                      QStringLiteral("اسم والدتك؟"), userRow(userId)));
        auto* screen = push(new SignInScreen(*scope));
        screen->selectSignInUser(userRow(userId));
        runPostedEvents();
        return screen;
    }
    // Opens the forgot-PIN sheet the way a user does, with a click on its button.
    void clickForgot() {
        tap(shownNamed("forgotPinButton"));
        ASSERT_TRUE(waitForShown("recoveryAnswerField"));
        runPostedEvents();
    }
    // Typed keys reach the sign-in pad: two digits go into its entry.
    void expectTypingReachesThePad(SignInScreen* screen) {
        ASSERT_TRUE(waitUntil([] { return focusName() == QStringLiteral("signInPinPad"); }))
            << focusName().toStdString();
        const int before = screen->entry().count();
        pressDigits(QApplication::focusWidget(), QStringLiteral("12"));
        EXPECT_EQ(screen->entry().count(), before + 2);
    }
    std::int64_t userId = 0;
};

TEST_F(SheetFocus, TheForgotPinAnswerTakesTheKeysAndThePadGetsThemBackOnEscape) {
    SignInScreen* screen = openSignInPad();
    clickForgot();
    EXPECT_EQ(focusName(), QStringLiteral("recoveryAnswerField"));
    typeText(QApplication::focusWidget(), QStringLiteral("فاطمة"));
    EXPECT_EQ(shownField("recoveryAnswerField")->text(), QStringLiteral("فاطمة"));
    saveScreenshot(*window(), QStringLiteral("forgot-pin-answer-focused"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(window()) == nullptr; }));
    expectTypingReachesThePad(screen);
    waitForAnimations(window());
    saveScreenshot(*window(), QStringLiteral("sign-in-after-forgot-escape"));
}

TEST_F(SheetFocus, AfterARecoveredPinThePadTakesTheNewPinFromTheKeyboard) {
    SignInScreen* screen = openSignInPad();
    clickForgot();
    typeText(QApplication::focusWidget(), QStringLiteral("فاطمة"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForShown("newPinPad"));
    typeOnPad("newPinPad", QStringLiteral("4321"));
    typeOnPad("newPinPad", QStringLiteral("4321"));
    ASSERT_TRUE(
        waitUntil([&] { return snackText() == QStringLiteral("اتغيّر — ادخل برقمك الجديد"); }));
    expectTypingReachesThePad(screen);
}

TEST_F(SheetFocus, RemovingTheLockLeavesNoFieldSelectedUnderTheFocus) {
    userId = addUser(QStringLiteral("عم حسن"), UserRole::manager, QStringLiteral("1234"));
    signInAs(userId);
    storeSettingAndRaise(*scope, QStringLiteral("business_name"), QStringLiteral("محل النور"));
    auto* screen = push(new SettingsScreen(*scope));
    ASSERT_TRUE(
        waitUntil([&] { return shownNamed("removeLockButton") && shownField("shopNameInput"); }));
    runPostedEvents();
    tap(shownNamed("removeLockButton"));
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("1234"));
    ASSERT_TRUE(waitUntil([&] { return shownNamed("enableLockTile") != nullptr; }));
    runPostedEvents();
    QLineEdit* name = shownField("shopNameInput");
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        << focusName().toStdString();
    EXPECT_FALSE(name->hasSelectedText());
    // A keystroke now changes no field.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(),
                    Qt::Key_A);
    EXPECT_EQ(name->text(), QStringLiteral("محل النور"));
    saveScreenshot(*screen, QStringLiteral("settings-after-remove-lock"));
}
