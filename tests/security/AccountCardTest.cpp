// Widget tests of the account card: what each user sees, the PIN lock turned on and off, the
// PIN and the recovery question changed only after the current PIN, and the privacy switch.

#include <QAction>
#include <QLabel>

#include "SettingsUiFixture.h"
#include "kit/ModalRoute.h"
#include "security/Permissions.h"
#include "security/PrivacyMode.h"
#include "security/SettingsStore.h"
#include "security/ui/AccountCard.h"
#include "security/ui/SettingsSections.h"
#include "testkit/Screenshot.h"

// Signs a user in, puts the card on a page in the window and drives it by the object names of its
// parts, then checks both what the screen shows and what the database row or the stored setting
// holds. The helpers share the card pointer, which is null until openCard fills it, so openCard
// comes before part, shown and clickPart, and a user is signed in before openCard because it waits
// for the account name to appear. Clicks and PIN entries finish on later turns of the event loop,
// so the tests wait for a visible sign, such as a snack or a button, before they read the row.
class AccountCardTest : public SettingsUiTest {
  protected:
    AccountCard* openCard() {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        card = new AccountCard(*scope, page);
        col->addWidget(card);
        // The stretch takes the spare height of the page, so the card keeps its own height at the
        // top.
        col->addStretch(1);
        push(page);
        waitUntil([&] { return shown("accountName"); });
        return card;
    }
    // Looks the part up again at each call, so a caller gets the widget the card has now and not
    // one it has replaced since.
    QWidget* part(const char* name) { return findIn<QWidget>(card, QString::fromLatin1(name)); }
    // The settings are read and the card's privacy switch shows the flag they hold.
    void waitForPrivacyFlag() {
        // The stored flag is read once before the wait, so the provider and the switch are both
        // compared with the same fixed value. A screenshot taken after this shows the switch
        // settled.
        const bool hidden = loadedSettings(*scope).privacyMode;
        waitUntil([&] {
            // A static_cast of null stays null, so a part that is not there yet makes the
            // condition false and the wait goes on.
            auto* row = static_cast<SwitchRow*>(part("privacyRow"));
            return row && row->isVisible() && privacyModeProvider(*scope).get() == hidden &&
                   row->toggle()->isChecked() == hidden;
        });
    }
    // A part that does not exist and a part that is hidden both answer false. Qt also reports a
    // widget as not visible while one of its parents is hidden.
    bool shown(const char* name) {
        QWidget* w = part(name);
        return w && w->isVisible();
    }
    // Fits QPushButton parts only: the cast gives null for another kind of widget as well as for a
    // missing name. The assertion leaves just this helper, so the calling test goes on after it
    // has failed.
    void clickPart(const char* name) {
        auto* b = qobject_cast<QPushButton*>(part(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Adds a manager whose PIN is 1234, without a recovery question, and signs him in. The tests
    // type 1234 as the right current PIN and use the returned id to read the row again.
    std::int64_t managerWithPin() {
        const std::int64_t id =
            addUser(QStringLiteral("عم حسن"), UserRole::manager, QStringLiteral("1234"));
        signInAs(id);
        return id;
    }
    // The page is the card's Qt parent, so this pointer is good only while that page lives.
    AccountCard* card = nullptr;
};

TEST_F(AccountCardTest, AUserWithoutAPinSeesOnlyTheHeaderPrivacyEnableTileAndSignOut) {
    // No PIN is passed, which is what makes the card offer the enable tile and leave out the parts
    // for changing or removing a lock.
    signInAs(addUser(QStringLiteral("عم حسن"), UserRole::manager));
    openCard();
    EXPECT_EQ(findIn<QLabel>(card, QStringLiteral("accountName"))->text(),
              QStringLiteral("عم حسن"));
    EXPECT_EQ(findIn<QLabel>(card, QStringLiteral("accountRole"))->text(), QStringLiteral("مدير"));
    EXPECT_TRUE(shown("privacyRow"));
    EXPECT_TRUE(shown("enableLockTile"));
    EXPECT_TRUE(shown("signOutButton"));
    EXPECT_FALSE(shown("changePinButton"));
    EXPECT_FALSE(shown("recoveryQuestionButton"));
    EXPECT_FALSE(shown("removeLockButton"));
    EXPECT_FALSE(shown("removeLockNote"));
    waitForPrivacyFlag();
    saveScreenshot(*window(), QStringLiteral("account_card_no_pin"));
    clickPart("signOutButton");
    // The session ends and the card empties on later turns, so both are waited for together. The
    // two checks after it tell which half is missing if the wait runs out.
    waitUntil([&] { return !users().signedIn() && !shown("privacyRow"); });
    EXPECT_FALSE(users().signedIn());
    EXPECT_FALSE(shown("privacyRow"));  // an empty box while nobody is signed in
}

TEST_F(AccountCardTest, EnablingTheLockStoresThePinAndQuestionAndShowsThePinButtons) {
    const std::int64_t id = addUser(QStringLiteral("عم حسن"), UserRole::manager);
    signInAs(id);
    openCard();
    // The tile is a TapSurface and is tapped directly, because clickPart works on push buttons.
    static_cast<TapSurface*>(part("enableLockTile"))->tap();
    ASSERT_NE(waitForLockSetup(), nullptr);
    EXPECT_EQ(shownText("lockSetupTitle"), QStringLiteral("اختار رقم سري من 4 أرقام"));
    typeOnPad("lockSetupPad", QStringLiteral("2580"));
    EXPECT_EQ(shownText("lockSetupTitle"), QStringLiteral("اكتب نفس الرقم تاني"));
    // One digit off the first entry: 2580 then 2581. The mismatch throws both entries away and
    // returns to the first title, which is why 2580 is typed twice again below.
    typeOnPad("lockSetupPad", QStringLiteral("2581"));
    EXPECT_EQ(shownText("lockSetupPinError"), QStringLiteral("الرقمين مش زي بعض. جرّب تاني."));
    EXPECT_EQ(shownText("lockSetupTitle"), QStringLiteral("اختار رقم سري من 4 أرقام"));
    waitForAnimations(window());
    saveScreenshot(*window(), QStringLiteral("account_card_lock_setup_mismatch"));
    typeOnPad("lockSetupPad", QStringLiteral("2580"));
    typeOnPad("lockSetupPad", QStringLiteral("2580"));
    QLineEdit* answer = shownField("lockAnswerField");
    ASSERT_NE(answer, nullptr);
    // The answer is typed hidden, and the eye shows it.
    auto* eye = answer->findChild<QAction*>(QStringLiteral("showAnswerAction"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(answer->echoMode(), QLineEdit::Password);
    eye->trigger();
    EXPECT_EQ(answer->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(answer->echoMode(), QLineEdit::Password);
    // The answer is good here but the question has two letters, so the message is about the
    // question. The next try has a good question and a one-letter answer between spaces, and the
    // message moves to the answer.
    answerLockQuestion(QStringLiteral("ab"), QStringLiteral("سيد"));
    EXPECT_EQ(shownText("lockSetupRecoveryError"),
              QStringLiteral("اكتب السؤال أو اختار واحد من اللي فوق"));
    answerLockQuestion(QStringLiteral(" اسم والدتك؟ "), QStringLiteral(" س "));
    EXPECT_EQ(shownText("lockSetupRecoveryError"),
              QStringLiteral("اكتب الإجابة — من غيرها مفيش استرجاع"));
    answerLockQuestion(QStringLiteral(" اسم والدتك؟ "), QStringLiteral("فاطمة"));
    // The change button appears once the card has taken the new row, so the row read next already
    // holds the PIN and the answer. The question was typed with a space at each end and is stored
    // without them.
    ASSERT_TRUE(waitUntil([&] { return shown("changePinButton"); }));
    const AppUser row = userRow(id);
    EXPECT_TRUE(verifyPin(QStringLiteral("2580"), row));
    EXPECT_EQ(row.recoveryQuestion, QStringLiteral("اسم والدتك؟"));
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("فاطمة"), row));
    EXPECT_FALSE(shown("noQuestionWarning"));
    EXPECT_TRUE(shown("removeLockButton"));
    EXPECT_EQ(snackText(), QStringLiteral("القفل اتفعّل — هتكتب رقمك مع كل دخول"));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::successGreen));
    waitForPrivacyFlag();
    saveScreenshot(*window(), QStringLiteral("account_card_with_pin"));
}

TEST_F(AccountCardTest, AFailureBetweenTheTwoWritesOfTheLockLeavesNeither) {
    const std::int64_t id = addUser(QStringLiteral("عم حسن"), UserRole::manager);
    signInAs(id);
    // The second write (the recovery answer) fails on the program's own connection.
    run([](Db& db) {
        // A TEMP trigger belongs to the connection that made it, so it has to be created through
        // run. RAISE(ABORT) undoes only the failing UPDATE and keeps earlier changes of the same
        // transaction, so the PIN write disappears only if the program rolls the whole transaction
        // back.
        db.execute(QStringLiteral(
            "CREATE TEMP TRIGGER fail_answer BEFORE UPDATE OF recovery_answer_hash ON app_users "
            "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    });
    // Taken after the sign-in and before the card is used, so the comparison of whole rows at the
    // end sees just what the lock setup did.
    const AppUser before = userRow(id);
    openCard();
    static_cast<TapSurface*>(part("enableLockTile"))->tap();
    ASSERT_NE(waitForLockSetup(), nullptr);
    typeOnPad("lockSetupPad", QStringLiteral("2580"));
    typeOnPad("lockSetupPad", QStringLiteral("2580"));
    answerLockQuestion(QStringLiteral("اسم والدتك؟"), QStringLiteral("فاطمة"));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("حصلت مشكلة غير متوقعة. جرّب تاني، ولو اتكررت خد نسخة "
                                          "احتياطية الأول."));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    // No PIN without its recovery answer: the row is as it was, and the lock is still off.
    EXPECT_EQ(userRow(id), before);
    EXPECT_TRUE(shown("enableLockTile"));
}

TEST_F(AccountCardTest, ChangingThePinFirstAsksTheCurrentPinOnTheCountedPath) {
    const std::int64_t id = managerWithPin();
    // The answer is stored before the card opens, so the last check can show that a new PIN leaves
    // it in place.
    awaitFuture(setRecoveryAnswer(database(), QStringLiteral("فاطمة"),
                                  QStringLiteral("اسم والدتك؟"), userRow(id)));
    openCard();
    clickPart("changePinButton");
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("9999"));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("الرقم السري غلط")));
    EXPECT_EQ(userRow(id).pinFails, 1);                // counted like a sign-in
    // Something that must not appear gives no condition to wait for, so the event loop runs for a
    // short while to give a wrongly opened pad its chance.
    spinEventLoop(20);                                 // and the new PIN must not be asked
    EXPECT_EQ(shownNamed("newPinSheetPad"), nullptr);  // no new PIN is asked
    EXPECT_TRUE(verifyPin(QStringLiteral("1234"), userRow(id)));

    clickPart("changePinButton");
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("1234"));
    ASSERT_TRUE(waitForShown("newPinSheetPad"));
    EXPECT_EQ(shownText("newPinSheetTitle"), QStringLiteral("اكتب الرقم السري الجديد"));
    typeOnPad("newPinSheetPad", QStringLiteral("5678"));
    EXPECT_EQ(shownText("newPinSheetTitle"), QStringLiteral("اكتبه تاني للتأكيد"));
    // 5678 then 5679 do not match, so the sheet starts over and needs the new PIN twice more.
    typeOnPad("newPinSheetPad", QStringLiteral("5679"));
    EXPECT_EQ(shownText("newPinSheetError"), QStringLiteral("الرقمين مش زي بعض"));
    typeOnPad("newPinSheetPad", QStringLiteral("5678"));
    typeOnPad("newPinSheetPad", QStringLiteral("5678"));
    // Waits for the exact text, because the red snack of the wrong PIN may still be showing and a
    // test for any text could pass at once.
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("الرقم السري اتغيّر"); }));
    const AppUser row = userRow(id);
    EXPECT_TRUE(verifyPin(QStringLiteral("5678"), row));
    // The wrong 9999 had raised the count to 1, and the right PIN brought it back to 0.
    EXPECT_EQ(row.pinFails, 0);
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("فاطمة"), row));  // the question stays
}

TEST_F(AccountCardTest, TheRecoveryQuestionIsSavedOnlyAfterTheCurrentPin) {
    const std::int64_t id = managerWithPin();
    openCard();
    // managerWithPin stores no question, so the card warns and its button offers to add one.
    EXPECT_TRUE(shown("noQuestionWarning"));
    EXPECT_EQ(qobject_cast<QPushButton*>(part("recoveryQuestionButton"))->text(),
              QStringLiteral("ضيف سؤال استرجاع"));
    clickPart("recoveryQuestionButton");
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("1234"));
    ASSERT_TRUE(waitForShown("lockSetupSubmit"));
    EXPECT_EQ(shownField("lockAnswerField")->echoMode(), QLineEdit::Password);
    EXPECT_NE(buttonWithText(QStringLiteral("احفظ السؤال")), nullptr);
    // The suggestion is a button that copies its text into the question field, so only the answer
    // is typed.
    buttonWithText(QStringLiteral("اسم أول عميل اشترى منك؟"))->click();
    EXPECT_EQ(shownField("lockQuestionField")->text(), QStringLiteral("اسم أول عميل اشترى منك؟"));
    shownField("lockAnswerField")->setText(QStringLiteral("مينا"));
    tap(shownNamed("lockSetupSubmit"));
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("سؤال الاسترجاع اتسجل"); }));
    EXPECT_TRUE(checkRecoveryAnswer(QStringLiteral("مينا"), userRow(id)));
    EXPECT_TRUE(verifyPin(QStringLiteral("1234"), userRow(id)));
    // The card takes the new row on a later turn; wait until it shows it whole.
    EXPECT_TRUE(waitUntil([&] {
        // The button is looked up on each try and tested for null, since the card may be between
        // its old and new contents.
        auto* button = qobject_cast<QPushButton*>(part("recoveryQuestionButton"));
        return !shown("noQuestionWarning") && button &&
               button->text() == QStringLiteral("سؤال الاسترجاع");
    }));
}

TEST_F(AccountCardTest, RemovingTheLockNeedsTheRightPinAndTakesTheQuestionToo) {
    const std::int64_t id = managerWithPin();
    awaitFuture(setRecoveryAnswer(database(), QStringLiteral("فاطمة"),
                                  QStringLiteral("اسم والدتك؟"), userRow(id)));
    openCard();
    clickPart("removeLockButton");
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("0000"));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_TRUE(hasPin(userRow(id)));
    // The first PIN sheet has to be gone before the second click, or the wait for currentPinPad
    // could find the old pad and the digits would go to it.
    waitUntil([&] { return ModalRoute::topOf(window()) == nullptr; });
    clickPart("removeLockButton");
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("1234"));
    ASSERT_TRUE(waitUntil([&] { return shown("enableLockTile"); }));
    EXPECT_EQ(snackText(), QStringLiteral("القفل اتشال — البرنامج هيفتح من غير رقم"));
    EXPECT_FALSE(hasPin(userRow(id)));
    EXPECT_FALSE(hasRecoveryQuestion(userRow(id)));
}

TEST_F(AccountCardTest, AnEmployeeWithoutSettingsSeesTheNoteInsteadOfTheRemoveButton) {
    addUser(QStringLiteral("عم حسن"), UserRole::manager, QStringLiteral("1234"));
    // The employee has a PIN of his own, so a missing remove button comes from his rights and not
    // from a lock that is off.
    signInAs(addUser(QStringLiteral("كريم"), UserRole::employee, QStringLiteral("2468"), 1));
    openCard();
    EXPECT_EQ(findIn<QLabel>(card, QStringLiteral("accountRole"))->text(), QStringLiteral("موظف"));
    EXPECT_FALSE(shown("removeLockButton"));
    // Asserted, because the label is dereferenced on the next line.
    ASSERT_TRUE(shown("removeLockNote"));
    EXPECT_EQ(findIn<QLabel>(card, QStringLiteral("removeLockNote"))->text(),
              QStringLiteral("شيل القفل بيتعمل من حساب صاحب المحل."));
    waitForPrivacyFlag();
    saveScreenshot(*window(), QStringLiteral("account_card_employee"));
}

TEST_F(AccountCardTest, ShowingAmountsAsksThePinWhileTheProfitLockIsOnHidingNever) {
    managerWithPin();
    (void)loadedSettings(*scope);
    // Loading the settings and running the posted events lets the provider take the stored flag
    // before it is checked. The profit lock is not set in this test and keeps its default, which
    // is on.
    runPostedEvents();
    ASSERT_TRUE(privacyModeProvider(*scope).get());  // hidden by default
    openCard();
    auto* row = static_cast<SwitchRow*>(part("privacyRow"));
    row->toggle()->click();  // show the amounts
    ASSERT_TRUE(waitForShown("currentPinPad"));
    typeOnPad("currentPinPad", QStringLiteral("1234"));
    ASSERT_TRUE(waitUntil([&] { return stored().value("privacy_mode") == "false"; }));
    ASSERT_TRUE(waitUntil([&] { return !privacyModeProvider(*scope).get(); }));
    // The switch is clicked again only when the PIN sheet has closed and the row is back. The row
    // is then fetched anew, as the old pointer may be stale.
    waitUntil([&] { return shown("privacyRow") && ModalRoute::topOf(window()) == nullptr; });
    row = static_cast<SwitchRow*>(part("privacyRow"));
    row->toggle()->click();  // hide them again: no PIN
    spinEventLoop(20);       // no PIN may be asked
    EXPECT_EQ(shownNamed("currentPinPad"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return stored().value("privacy_mode") == "true"; }));
}
