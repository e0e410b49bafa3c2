// Widget tests of the employees screen and the employee editor.

#include <QLabel>

#include "SettingsUiFixture.h"
#include "data/EnumTraits.h"
#include "kit/Icons.h"
#include "security/EmployeeSaveRule.h"
#include "security/Permissions.h"
#include "security/Users.h"
#include "security/ui/EmployeeEditor.h"
#include "security/ui/EmployeesScreen.h"
#include "security/ui/SettingsSections.h"
#include "testkit/Screenshot.h"

// Tests who may see the employee list and how a manager adds, edits, suspends and deletes
// employees. A table of values tries the save rule as a plain function; the widget tests then add
// users to the database, sign one in, push the screen or the editor, and press its buttons.
// Results arrive through the event loop, so the tests wait for a visible sign of them, and several
// read the user's row back to show that the change was stored and not only drawn. A manager has to
// be signed in before the list and its buttons appear.
struct SaveRuleCase {
    const char* name;
    const char* typed;
    bool isNew;
    bool pinChosen;
    bool canSave;
};

// Adds nothing to the base; the type only ties the table of cases below to the test body.
class EmployeeSaveRule : public ::testing::TestWithParam<SaveRuleCase> {};

TEST_P(EmployeeSaveRule, NeedsTwoCharactersAndAPinForANewEmployee) {
    const SaveRuleCase& c = GetParam();
    // The table holds UTF-8 bytes, so they are decoded first: a single Arabic letter is two bytes
    // but one character, and counting bytes would let it pass as a two-character name.
    EXPECT_EQ(canSaveEmployee(QString::fromUtf8(c.typed), c.isNew, c.pinChosen), c.canSave);
}

// The cases vary one condition at a time. Spaces around a name don't count, so five typed
// characters with one letter among them are refused, while an existing employee can be saved
// without choosing a PIN. The last argument turns the name field into the test's suffix, so names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Names, EmployeeSaveRule,
    ::testing::Values(SaveRuleCase{"oneCharacter", "م", false, true, false},
                      SaveRuleCase{"oneBetweenSpaces", "  م  ", false, true, false},
                      SaveRuleCase{"twoExisting", "مي", false, false, true},
                      SaveRuleCase{"newWithoutPin", "كريم", true, false, false},
                      SaveRuleCase{"newWithPin", "كريم", true, true, true},
                      SaveRuleCase{"empty", "", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Shared steps for the tests below: sign a manager in, open the list, and find a card or the open
// editor by object name.
class EmployeesTest : public SettingsUiTest {
  protected:
    // Passing an empty string instead of the default gives a manager without a PIN, which the test
    // of the PIN offer relies on.
    std::int64_t manager(const QString& pin = QStringLiteral("1234")) {
        const std::int64_t id = addUser(QStringLiteral("عم حسن"), UserRole::manager, pin);
        signInAs(id);
        return id;
    }
    // Usable for both outcomes: the wait ends as soon as either the manager's card or the closed
    // message is visible, so callers can test for the one they expect.
    EmployeesScreen* openScreen() {
        auto* screen = push(new EmployeesScreen(*scope));
        waitUntil([&] {
            for (const char* name : {"managerCard", "employeesBlocked"})
                for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(name)))
                    if (w->isVisible()) return true;
            return false;
        });
        // Delivers what is still queued after the first card shows, so that callers look at a
        // settled screen.
        runPostedEvents();
        return screen;
    }
    // The cards share one object name, so the employeeId property tells them apart. Hidden cards
    // are passed over, and null means the employee is no longer shown, which the delete test waits
    // for.
    QWidget* cardOf(QWidget* screen, std::int64_t id) {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("employeeCard")))
            if (c->property("employeeId").toLongLong() == id && c->isVisible()) return c;
        return nullptr;
    }
    // The object name is compared before the cast, because static_cast checks nothing itself. Null
    // means that another page, or none, is on top; tests use that as the sign that the editor has
    // closed.
    EmployeeEditor* topEditor() {
        QWidget* top = nav->topPage();
        return top && top->objectName() == QLatin1String("employeeEditor")
                   ? static_cast<EmployeeEditor*>(top)
                   : nullptr;
    }
};

TEST_F(EmployeesTest, AnEmployeeOrNobodySeesOnlyTheClosedMessage) {
    // The manager is added but not signed in, so the screen first opens with nobody signed in.
    addUser(QStringLiteral("عم حسن"), UserRole::manager);
    auto* screen = openScreen();
    EXPECT_NE(findIn<QWidget>(screen, "employeesBlocked"), nullptr);
    EXPECT_EQ(findIn<QWidget>(screen, "newEmployeeButton"), nullptr);
    // 255 sets all of the lowest eight permission bits, so even an employee with every one of them
    // is kept out: the role decides, not the rights.
    signInAs(addUser(QStringLiteral("كريم"), UserRole::employee, QStringLiteral("2468"), 255));
    spinEventLoop(10);  // the screen must stay closed to him
    EXPECT_NE(findIn<QWidget>(screen, "employeesBlocked"), nullptr);
    EXPECT_EQ(findIn<QWidget>(screen, "newEmployeeButton"), nullptr);
}

TEST_F(EmployeesTest, TheNewEmployeeButtonGoesWithTheManager) {
    manager();
    auto* screen = openScreen();
    auto* button = findIn<QPushButton>(screen, "newEmployeeButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(findIn<QWidget>(screen, "employeesBlocked"), nullptr);
    users().signOut();
    // The screen is already open when the manager signs out, so it has to switch by itself; the
    // wait gives it turns of the event loop to do so.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* blocked = findIn<QWidget>(screen, "employeesBlocked");
        return blocked && blocked->isVisible();
    }));
    EXPECT_EQ(findIn<QWidget>(screen, "newEmployeeButton"), nullptr);
    EXPECT_EQ(findIn<QWidget>(screen, "managerCard"), nullptr);
}

TEST_F(EmployeesTest, TheListShowsTheManagerThenEachEmployeeWithHisState) {
    manager();
    const std::int64_t none = addUser(QStringLiteral("سامي"), UserRole::employee, "1111", 0);
    const std::int64_t some = addUser(QStringLiteral("كريم"), UserRole::employee, "2222",
                                      1 | 16 | 256);  // a bit above the eighth counts nothing
    auto* screen = openScreen();
    EXPECT_NE(findIn<QWidget>(screen, "managerCard"), nullptr);
    // The manager's own card carries no buttons, so he can't be suspended or deleted from it.
    EXPECT_EQ(findIn<QWidget>(screen, "managerCard")->findChildren<QPushButton*>().size(), 0);
    QWidget* first = cardOf(screen, none);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(findIn<QWidget>(first, "noPermissionWarning"), nullptr);
    QWidget* second = cardOf(screen, some);
    ASSERT_NE(second, nullptr);
    // The stored value is 1 + 16 + 256 = 273, yet the text and the pills both count 2, since 256
    // is the ninth bit.
    EXPECT_EQ(findIn<QLabel>(second, "employeeStatus")->text(), QStringLiteral("2 صلاحية"));
    EXPECT_EQ(second->findChildren<QLabel*>(QStringLiteral("permissionPill")).size(), 2);
    // Suspending changes the card at once.
    qobject_cast<QPushButton*>(findIn<QWidget>(second, "toggleActiveButton"))->click();
    // The card is looked up anew on each try instead of reusing the earlier pointer, which may
    // belong to a card the list has since replaced.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* c = cardOf(screen, some);
        return c && findIn<QLabel>(c, "employeeStatus")->text() ==
                        QStringLiteral("موقوف — مش هيقدر يدخل");
    }));
    EXPECT_FALSE(userRow(some).active);
    // The same button now offers to bring the employee back.
    EXPECT_EQ(
        qobject_cast<QPushButton*>(findIn<QWidget>(cardOf(screen, some), "toggleActiveButton"))
            ->text(),
        QStringLiteral("رجّعه"));
    waitForAnimations(window());  // the cards' entrance is over
    saveScreenshot(*window(), QStringLiteral("employees_screen"));
}

TEST_F(EmployeesTest, ANewEmployeeNeedsANameAndAPinThenIsCreatedAndTheEditorCloses) {
    manager();
    auto* screen = openScreen();
    qobject_cast<QPushButton*>(findIn<QWidget>(screen, "newEmployeeButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return topEditor() != nullptr; }));
    EmployeeEditor* editor = topEditor();
    runPostedEvents();
    // A new employee starts with one right, bit 1, and not with an empty set.
    EXPECT_EQ(editor->workingSet(), PermissionSet(1));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    setText(editor->nameInput(), QStringLiteral("كريم"));
    // With the name filled in, the PIN is the one thing still lacking, so the warning shows and
    // saving stays off.
    EXPECT_TRUE(findIn<QWidget>(editor, "employeePinWarning")->isVisible());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    static_cast<TapSurface*>(findIn<QWidget>(editor, "employeePinTile"))->tap();
    ASSERT_TRUE(waitForShown("newPinSheetPad"));
    EXPECT_EQ(shownText("newPinSheetTitle"), QStringLiteral("اكتب رقم سري من 4 أرقام"));
    // The pad takes the PIN twice, the second time as confirmation, so both entries must match
    // before the editor counts it as chosen.
    typeOnPad("newPinSheetPad", QStringLiteral("4321"));
    typeOnPad("newPinSheetPad", QStringLiteral("4321"));
    ASSERT_TRUE(waitUntil([&] { return editor->saveButton()->isEnabled(); }));
    EXPECT_EQ(findIn<QLabel>(editor, "employeePinText")->text(),
              QStringLiteral("الرقم السري اتحدد ✓"));
    EXPECT_FALSE(findIn<QWidget>(editor, "employeePinWarning")->isVisible());
    // A sensitive permission switched on.
    static_cast<SwitchRow*>(findIn<QWidget>(editor, "permission_viewProfit"))->toggle()->click();
    // Bit 16 is added to the starting right: 1 | 16 = 17, the number expected in the stored row
    // further down.
    EXPECT_EQ(editor->workingSet(), PermissionSet(1 | 16));
    saveScreenshot(*window(), QStringLiteral("employee_editor_new"));
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return topEditor() == nullptr; }));
    // Two rows are expected, the manager first and the new employee second, hence index 1 below.
    const std::vector<AppUser> rows = run([](Db& db) { return allUsers(db); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, QStringLiteral("كريم"));
    EXPECT_EQ(rows[1].permissions, 17);
    EXPECT_TRUE(verifyPin(QStringLiteral("4321"), rows[1]));
}

TEST_F(EmployeesTest, SavingAnExistingEmployeeWithoutThePinTileKeepsHisPinAndLockout) {
    manager();
    const std::int64_t id = addUser(QStringLiteral("كريم"), UserRole::employee, "2222", 1);
    // A count other than zero is needed here: if saving reset the lockout, a starting value of 0
    // would hide it.
    setColumn(id, "pin_fails", SqlValue{std::int64_t{3}});
    const AppUser before = userRow(id);
    auto* editor = push(new EmployeeEditor(*scope, before));
    // Saving is possible at once, because an existing employee needs no new PIN.
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(findIn<QLabel>(editor, "employeePinText")->text(), QStringLiteral("غيّر رقمه السري"));
    setText(editor->nameInput(), QStringLiteral("م"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // The name is typed with a space at each end and must be stored without them.
    setText(editor->nameInput(), QStringLiteral(" كريم علي "));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return topEditor() == nullptr; }));
    const AppUser after = userRow(id);
    EXPECT_EQ(after.name, QStringLiteral("كريم علي"));
    // Hash and salt are both compared, since storing even the same PIN again with a fresh salt
    // would change them.
    EXPECT_EQ(after.pinHash, before.pinHash);
    EXPECT_EQ(after.pinSalt, before.pinSalt);
    EXPECT_EQ(after.pinFails, 3);
}

TEST_F(EmployeesTest, AFailedSaveShowsTheErrorsOwnTextAndKeepsTheEditorOpen) {
    const std::int64_t managerId = manager();
    const std::int64_t id = addUser(QStringLiteral("كريم"), UserRole::employee, "2222", 1);
    // The editor opens while the manager is still active; suspending him afterwards makes the
    // write itself the step that refuses.
    auto* editor = push(new EmployeeEditor(*scope, userRow(id)));
    // The manager was suspended meanwhile: the write refuses.
    setColumn(managerId, "active", SqlValue{std::int64_t{0}});
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), UserTexts::managerOnly());
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    // Comparing pointers shows that it is the same editor, with its input, and not a new one. The
    // save button must also be usable again for another try.
    EXPECT_EQ(topEditor(), editor);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

TEST_F(EmployeesTest, AManagerWithoutAPinIsFirstOfferedToSetOne) {
    const std::int64_t id = manager(QString());
    auto* screen = openScreen();
    qobject_cast<QPushButton*>(findIn<QWidget>(screen, "newEmployeeButton"))->click();
    QPushButton* yes = nullptr;
    // The assignment inside the condition is intended: it keeps the button once it appears and
    // ends the wait as soon as the pointer is not null.
    ASSERT_TRUE(waitUntil([&] { return (yes = buttonWithText(QStringLiteral("حط رقم سري"))); }));
    EXPECT_EQ(topEditor(), nullptr);
    yes->click();
    ASSERT_NE(waitForLockSetup(), nullptr);
    typeOnPad("lockSetupPad", QStringLiteral("1357"));
    typeOnPad("lockSetupPad", QStringLiteral("1357"));
    // The lock setup ends with a recovery question. Once that is answered, the editor the manager
    // first asked for opens without a second press.
    answerLockQuestion(QStringLiteral("اسم والدتك؟"), QStringLiteral("فاطمة"));
    ASSERT_TRUE(waitUntil([&] { return topEditor() != nullptr; }));
    EXPECT_TRUE(verifyPin(QStringLiteral("1357"), userRow(id)));
    EXPECT_TRUE(topEditor()->isNewEmployee());
}

TEST_F(EmployeesTest, OnlyYesDeletesAnEmployee) {
    manager();
    const std::int64_t id = addUser(QStringLiteral("كريم"), UserRole::employee, "2222", 1);
    auto* screen = openScreen();
    // Finds the card afresh for each press, so the second press doesn't depend on a button from
    // before the first dialog.
    auto pressDelete = [&] {
        qobject_cast<QPushButton*>(findIn<QWidget>(cardOf(screen, id), "deleteEmployeeButton"))
            ->click();
    };
    pressDelete();
    QPushButton* no = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (no = buttonWithText(QStringLiteral("لأ"))); }));
    no->click();
    spinEventLoop(30);  // nothing may be deleted
    // userRow throws when the row is missing, so no exception means the employee is still stored;
    // the end of the test uses the opposite check.
    EXPECT_NO_THROW(userRow(id));
    pressDelete();
    QPushButton* yes = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Only a visible button is taken, as one from the dialog that was refused may still exist
        // as a hidden child.
        for (QPushButton* b : window()->findChildren<QPushButton*>("confirmDeleteButton"))
            if (b->isVisible()) yes = b;
        return yes != nullptr;
    }));
    yes->click();
    ASSERT_TRUE(waitUntil([&] { return cardOf(screen, id) == nullptr; }));
    EXPECT_THROW(userRow(id), std::runtime_error);
    // The deleted employee was the only one, so the empty notice shows although the manager
    // remains.
    EXPECT_NE(findIn<QWidget>(screen, "noEmployees"), nullptr);
}

TEST_F(EmployeesTest, OnlyTheSwitchSaysWhetherARightIsGrantedSensitiveOnesCarryAWarning) {
    manager();
    // Payments and the profit granted; the rest off.
    const std::int64_t id = addUser(QStringLiteral("كريم"), UserRole::employee, "2222", 1 | 16);
    push(new EmployeeEditor(*scope, userRow(id)));
    // Builds the row's object name from the enum value's name, so renaming a permission changes
    // the name looked for here.
    auto rowOf = [&](Permission p) {
        return static_cast<SwitchRow*>(
            findShown(window(), QStringLiteral("permission_") + enumValueName(p)));
    };
    // Run before and after the switches are changed, to show that the marks depend on the kind of
    // permission and not on whether it is granted.
    auto expectMarks = [&] {
        for (int i = 0; i < permissionKinds; ++i) {
            const auto p = static_cast<Permission>(i);
            SCOPED_TRACE(i);
            SwitchRow* row = rowOf(p);
            ASSERT_NE(row, nullptr);
            EXPECT_FALSE(row->icon()->isVisible());  // no check beside a right, granted or not
            IconLabel* mark = row->titleMark();
            // A row may have no mark at all; the null test makes that count as not visible.
            EXPECT_EQ(mark && mark->isVisible(), isSensitivePermission(p));
        }
    };
    ASSERT_TRUE(waitUntil([&] { return rowOf(Permission::manageSettings) != nullptr; }));
    EXPECT_TRUE(rowOf(Permission::recordPayments)->toggle()->isChecked());
    EXPECT_FALSE(rowOf(Permission::manageCustomers)->toggle()->isChecked());
    expectMarks();
    // One right goes on and another goes off, so both directions are covered before the marks are
    // checked again.
    rowOf(Permission::manageCustomers)->toggle()->click();
    rowOf(Permission::recordPayments)->toggle()->click();
    runPostedEvents();
    expectMarks();
    saveScreenshot(*window(), QStringLiteral("employee_editor_permissions"));
}

TEST_F(EmployeesTest, TheNewEmployeeButtonIsGreenAndTheDeleteDialogShowsItsIconOverACentredTitle) {
    manager();
    const std::int64_t id = addUser(QStringLiteral("كريم"), UserRole::employee, "2222", 1);
    auto* screen = openScreen();
    auto* fab = findIn<QPushButton>(screen, "newEmployeeButton");
    ASSERT_NE(fab, nullptr);
    // Samples the drawn button near its left edge at half height, so the colour tested is the one
    // painted and not a style setting.
    EXPECT_EQ(fab->grab().toImage().pixelColor(10, fab->height() / 2),
              QColor::fromRgb(AppColor::successGreen));
    qobject_cast<QPushButton*>(findIn<QWidget>(cardOf(screen, id), "deleteEmployeeButton"))
        ->click();
    ASSERT_TRUE(waitForShown("deleteEmployeeDialog"));
    runPostedEvents();
    auto* title = qobject_cast<QLabel*>(shownNamed("dialogTitle"));
    QWidget* icon = shownNamed("dialogIcon");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("تمسح كريم؟"));
    // Positions are converted to window coordinates, because the icon and the title may have
    // different parents.
    EXPECT_LT(icon->mapTo(window(), QPoint()).y(), title->mapTo(window(), QPoint()).y());
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    const int iconCentre = icon->mapTo(window(), icon->rect().center()).x();
    const int titleCentre = title->mapTo(window(), title->rect().center()).x();
    // Allows two pixels for rounding: centres at 200 and 202 pass, 200 and 203 don't.
    EXPECT_NEAR(iconCentre, titleCentre, 2);
    saveScreenshot(*window(), QStringLiteral("delete_employee_dialog"));
    tap(buttonWithText(QStringLiteral("لأ")));
    EXPECT_TRUE(waitUntil([&] { return shownNamed("deleteEmployeeDialog") == nullptr; }));
}

TEST_F(EmployeesTest, EditorScreenshotOfAnExistingEmployee) {
    manager();
    // 1 | 4 | 32 = 37 grants three rights, so the picture shows switches both on and off.
    const std::int64_t id = addUser(QStringLiteral("كريم"), UserRole::employee, "2222", 1 | 4 | 32);
    push(new EmployeeEditor(*scope, userRow(id)));
    // The picture is taken only after the page's entrance has ended, or it would catch a
    // half-drawn state.
    waitForAnimations(window());
    saveScreenshot(*window(), QStringLiteral("employee_editor_existing"));
}
