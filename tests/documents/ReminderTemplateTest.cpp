/*
 * Checks the reminder template from its text rules up to the saved settings. The first tests call
 * the plain functions that normalise a typed template, insert a placeholder and fill the sample
 * preview. The screen tests store any setting they need, open the screen in a navigator, edit
 * through the shown widgets and then read the app_settings rows back. The fixture's fake clock,
 * signed-in manager and scope are shared by those steps, so a setting must be stored before the
 * screen opens for the editor to start from it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>

#include "data/Db.h"
#include "documents/ReminderTemplate.h"
#include "documents/ReminderText.h"
#include "documents/ui/ReminderTemplateScreen.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/MoneyText.h"
#include "testkit/AwaitFuture.h"
#include "testkit/Dates.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ScopeSettings.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

const QString reminderKey = QStringLiteral("whatsapp_reminder");
const QString offKey = QStringLiteral("whatsapp_reminder_off");

// Returns nullopt when the key has no row and the text, possibly empty, when it has one. The tests
// rely on that difference: a restored template is a row holding "", while a save that was rolled
// back leaves no row at all.
std::optional<QString> settingOf(Db& db, const QString& key) {
    const auto row =
        db.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key});
    if (!row) return std::nullopt;
    return std::get<QString>(row->value(QStringLiteral("value")));
}

}  // namespace

TEST(ReminderTemplate, WhatIsStoredForTheEditorsText) {
    const QString builtIn = defaultReminderTemplate();
    struct Case {
        QString typed;
        QString stored;
    };
    // Text equal to the built-in template after trimming is stored as empty, and so is text of
    // blanks only. Other text is stored trimmed. The fourth case drops a single diacritic from the
    // built-in text, which is enough to make it a template of its own; if the built-in text lost
    // that word, replace() would change nothing and this case would fail.
    const std::vector<Case> cases = {
        {builtIn, QString()},
        {QStringLiteral("  \n") + builtIn + QStringLiteral(" \n\n"), QString()},
        {QStringLiteral("   \n\t "), QString()},
        {QString(builtIn).replace(QStringLiteral("شكرًا"), QStringLiteral("شكرا")),
         QString(builtIn).replace(QStringLiteral("شكرًا"), QStringLiteral("شكرا"))},
        {QStringLiteral("  أهلا {الاسم}  "), QStringLiteral("أهلا {الاسم}")},
    };
    for (const Case& c : cases) EXPECT_EQ(storedReminderTemplate(c.typed), c.stored);
}

TEST(ReminderTemplate, APlaceholderReplacesTheSelectionOrGoesAtTheCursorOrTheEnd) {
    const QString name = QStringLiteral("{الاسم}");
    struct Case {
        QString text;
        int start, end;
        QString result;
        int cursor;
    };
    // Positions count QChars. In the first case 5 to 10 covers the last two words; the 7-character
    // placeholder takes their place, so the cursor lands at 5 + 7 = 12. A selection made backwards
    // (10, 5) gives the same result. Positions of -1 or past the end append instead: 4 + 7 = 11.
    const std::vector<Case> cases = {
        {QStringLiteral("أهلا يا عم"), 5, 10, QStringLiteral("أهلا {الاسم}"), 12},
        {QStringLiteral("أهلا يا عم"), 10, 5, QStringLiteral("أهلا {الاسم}"), 12},
        {QStringLiteral("أهلا"), 0, 0, QStringLiteral("{الاسم}أهلا"), 7},
        {QStringLiteral("أهلا"), -1, -1, QStringLiteral("أهلا{الاسم}"), 11},
        {QStringLiteral("أهلا"), 99, 99, QStringLiteral("أهلا{الاسم}"), 11},
        {QString(), -1, -1, name, 7},
    };
    for (const Case& c : cases) {
        const PlaceholderInsertion done = insertPlaceholder(c.text, c.start, c.end, name);
        EXPECT_EQ(done.text, c.result);
        EXPECT_EQ(done.cursor, c.cursor);
    }
    QStringList chips, tips;
    // Both lists are filled from one pass, so a chip and its tooltip share an index. The order of
    // the chips is part of the expectation.
    for (const ReminderPlaceholder& p : reminderPlaceholders()) chips << p.text, tips << p.tooltip;
    EXPECT_EQ(chips, (QStringList{QStringLiteral("{الاسم}"), QStringLiteral("{رقم القسط}"),
                                  QStringLiteral("{المبلغ}"), QStringLiteral("{الميعاد}"),
                                  QStringLiteral("{المحل}")}));
    EXPECT_EQ(tips.first(), QStringLiteral("اسم العميل"));
}

TEST(ReminderTemplate, ThePreviewFillsTheSampleMonth) {
    // The business name is passed with blanks around it and must come out trimmed. The customer
    // and the instalment number 3 are the sample's own; only the shop name and the day come from
    // the caller.
    const QString text = reminderPreviewText(QStringLiteral("{الاسم} {رقم القسط} {المبلغ} {المحل}"),
                                             QStringLiteral(" محل النور "), day(2025, 4, 22));
    EXPECT_EQ(text,
              QStringLiteral("أ/ محمد علي 3 ") + formatMoney(78000) + QStringLiteral(" محل النور"));
    // A lone comma opening a line goes: nothing is left.
    EXPECT_EQ(reminderPreviewText(QStringLiteral(" ، "), QString(), day(2025, 4, 22)), QString());
}

class ReminderTemplateScreenTest : public ScopeFixture {
  protected:
    void SetUp() override {
        // The clock is set before a screen exists, so the preview's date is computed from the
        // fixed day and can be compared with clock->now().
        Platform::setClock(clock);
        AppUser user;
        user.id = 1;
        user.name = QStringLiteral("المدير");
        user.role = UserRole::manager;
        user.permissions = 255;
        // A manager is signed in because saving settings depends on the current user's rights. A
        // test that needs a refusal replaces this value later.
        currentUserProvider(*scope).setValue(SignedInUser{user});
    }
    void TearDown() override {
        // The window goes first, since its widgets were opened with a reference to the scope.
        // Events posted while both were torn down are then run before the base fixture cleans up.
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }
    ReminderTemplateScreen* open() {
        host.emplace();
        navigator = fillWithNavigator(host->window.get());
        openReminderTemplate(*scope, navigator);
        // The editor does not have to be there as soon as the route opens, so the event loop runs
        // until it is shown. EXPECT is used because a fatal ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return editor() != nullptr; }));
        return findShown<ReminderTemplateScreen>(navigator, "reminderTemplateScreen");
    }
    // Looked up anew on each call and null while the editor is not shown, which is how a test sees
    // that switching reminders off hides it.
    QPlainTextEdit* editor() { return findShown<QPlainTextEdit>(navigator, "reminderEditor"); }
    QString preview() {
        auto* p = findShown<ReminderPreview>(navigator, "reminderPreview");
        return p ? p->shownText() : QString();
    }
    // Calls click() on the chip directly, so no mouse event is sent and focus is not moved by a
    // press. The test about typing uses real mouse clicks for that reason.
    void tapChip(const QString& text) {
        for (QPushButton* chip :
             navigator->findChildren<QPushButton*>(QStringLiteral("reminderPlaceholderChip")))
            if (chip->text() == text) return chip->click();
        ADD_FAILURE() << text.toStdString();
    }
    std::optional<QString> stored(const QString& key) {
        return run([key](Db& db) { return settingOf(db, key); });
    }
    void saveAndWait(ReminderTemplateScreen* screen) {
        screen->saveButton()->click();
        // Waits for a message and then for the saving state to end. A message still showing from
        // an earlier save satisfies the first wait at once, so a test that saves twice must also
        // wait for something only the second save produces.
        ASSERT_TRUE(waitUntil([&] { return !shownSnackText(screen).isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(day(2025, 4, 22).addSecs(10 * 3600));
    std::optional<UiHost> host;
    Navigator* navigator = nullptr;
};

TEST_F(ReminderTemplateScreenTest, StartsFromTheBuiltInTemplateWithItsPreview) {
    storeSettingAndRaise(*scope, QStringLiteral("business_name"), QStringLiteral("محل النور"));
    ReminderTemplateScreen* screen = open();
    EXPECT_EQ(editor()->toPlainText(), defaultReminderTemplate());
    EXPECT_EQ(preview(), reminderPreviewText(defaultReminderTemplate(), QStringLiteral("محل النور"),
                                             clock->now()));
    EXPECT_TRUE(preview().startsWith(QStringLiteral("السلام عليكم أ/ محمد علي،")));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("احفظ"));
    // The editor grows with its three lines and shows all of them.
    EXPECT_GE(editor()->height(), 3 * editor()->fontMetrics().lineSpacing());
    runPostedEvents();
    saveScreenshot(*host->window, QStringLiteral("reminder-template"));

    // The editor's text leads the preview; a text that fills to nothing says so.
    editor()->setPlainText(QStringLiteral(" ، "));
    EXPECT_EQ(preview(), QStringLiteral("مفيش كلام هيتبعت."));
    editor()->setPlainText(QStringLiteral("{الاسم}"));
    EXPECT_EQ(preview(), QStringLiteral("أ/ محمد علي"));
}

TEST_F(ReminderTemplateScreenTest, ChipsGoToTheEndBeforeFocusAndOverTheSelectionAfter) {
    storeSettingAndRaise(*scope, reminderKey, QStringLiteral("أهلا يا عم"));
    open();
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("أهلا يا عم"));
    // The editor has not had the focus yet, so the chip's text is appended after the ten
    // characters already there.
    tapChip(QStringLiteral("{المحل}"));
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("أهلا يا عم{المحل}"));

    editor()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }));
    QTextCursor cursor = editor()->textCursor();
    // The anchor is put at 5 and the position at 10, selecting the last two words but not the
    // placeholder appended before. After the chip the cursor stands at 5 + 7 = 12, between the two
    // placeholders, with nothing selected.
    cursor.setPosition(5);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    editor()->setTextCursor(cursor);
    tapChip(QStringLiteral("{الاسم}"));
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("أهلا {الاسم}{المحل}"));
    EXPECT_EQ(editor()->textCursor().position(), 12);
    EXPECT_FALSE(editor()->textCursor().hasSelection());
}

// Typed as a user does: keys go to the widget that has the focus, chips are clicked with the
// mouse.
TEST_F(ReminderTemplateScreenTest, TypingGoesOnAfterAPlaceholderChip) {
    storeSettingAndRaise(*scope, reminderKey, QStringLiteral("قالب قديم"));
    ReminderTemplateScreen* screen = open();
    editor()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }));
    // With the old template selected, the first typed text replaces it whole.
    editor()->selectAll();
    const auto type = [](const QString& text) {
        // The focus widget is asked for on each call instead of using editor(): if a chip kept the
        // focus after a click, the next text would go to the chip and the final comparison would
        // fail.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        typeText(focused, text);
    };
    const auto click = [&](const QString& chipText) {
        for (QPushButton* chip :
             navigator->findChildren<QPushButton*>(QStringLiteral("reminderPlaceholderChip")))
            if (chip->text() == chipText) {
                // In sight, as a user sees it before he clicks it.
                findShown<QScrollArea>(navigator, "reminderTemplateScroll")
                    ->ensureWidgetVisible(chip);
                return QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
            }
        ADD_FAILURE() << chipText.toStdString();
    };
    type(QStringLiteral("ميعاده "));
    click(QStringLiteral("{الميعاد}"));
    // Seven characters typed plus a nine-character placeholder put the cursor at 16, right where
    // typing has to go on.
    EXPECT_EQ(editor()->textCursor().position(), QStringLiteral("ميعاده {الميعاد}").size());
    EXPECT_TRUE(editor()->hasFocus());
    type(QStringLiteral(" – "));
    click(QStringLiteral("{المحل}"));
    type(QStringLiteral("."));
    const QString typed = QStringLiteral("ميعاده {الميعاد} – {المحل}.");
    EXPECT_EQ(editor()->toPlainText(), typed);
    runPostedEvents();
    saveScreenshot(*host->window, QStringLiteral("reminder-template-typed"));
    saveAndWait(screen);
    EXPECT_EQ(stored(reminderKey), typed);
}

TEST_F(ReminderTemplateScreenTest, SavingWritesBothKeys) {
    storeSettingAndRaise(*scope, reminderKey, QStringLiteral("قالب قديم"));
    ReminderTemplateScreen* screen = open();
    // Back to the built-in text: stored as "".
    findShown<QPushButton>(navigator, "reminderRestoreButton")->click();
    EXPECT_EQ(editor()->toPlainText(), defaultReminderTemplate());
    saveAndWait(screen);
    EXPECT_EQ(shownSnackText(screen), QStringLiteral("القالب اتحفظ"));
    // Compares with an empty string and not nullopt: the row must exist.
    EXPECT_EQ(stored(reminderKey), QString());
    EXPECT_EQ(stored(offKey), QStringLiteral("false"));

    // Switched off: "true", and the text is kept for a later switch back on.
    editor()->setPlainText(QStringLiteral("  رسالتي  "));
    auto* row = findShown<SwitchRow>(navigator, "reminderSwitch");
    ASSERT_NE(row, nullptr);
    row->toggle()->click();
    EXPECT_TRUE(screen->view()->isOff());
    EXPECT_EQ(editor(), nullptr);  // hidden with the preview
    EXPECT_EQ(findShown(navigator, "reminderPreview"), nullptr);
    runPostedEvents();
    saveScreenshot(*host->window, QStringLiteral("reminder-template-off"));
    screen->saveButton()->click();
    // The message of the first save may still be up, so this waits for the stored value to turn
    // from "false" to "true" instead of calling saveAndWait().
    ASSERT_TRUE(waitUntil([&] { return stored(offKey) == QStringLiteral("true"); }));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
    EXPECT_EQ(stored(reminderKey), QStringLiteral("رسالتي"));
    // The settings held in memory must follow the save, not just the table.
    EXPECT_TRUE(loadedSettings(*scope).whatsappReminderOff);
}

TEST_F(ReminderTemplateScreenTest, AFailedSaveWritesNeitherKeyAndClearsTheSavingState) {
    storeSettingAndRaise(*scope, reminderKey, QStringLiteral("قالب قديم"));
    ReminderTemplateScreen* screen = open();
    // The second key cannot be written: the first goes back with it.
    run([](Db& db) {
        db.execute(
            QStringLiteral("CREATE TRIGGER no_off BEFORE INSERT ON app_settings WHEN NEW.key = "
                           "'whatsapp_reminder_off' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        return 0;
    });
    editor()->setPlainText(QStringLiteral("قالب جديد"));
    saveAndWait(screen);
    EXPECT_EQ(SnackBar::current(screen)->background(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_FALSE(shownSnackText(screen).contains(QStringLiteral("disk full")));
    // The old template is still there although its own write was not the one refused, so both keys
    // have to be written in one transaction. The switch key had no row before and must have none
    // now.
    EXPECT_EQ(stored(reminderKey), QStringLiteral("قالب قديم"));
    EXPECT_EQ(stored(offKey), std::nullopt);
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("احفظ"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    // What was typed survives the failure, so the user can press save again.
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("قالب جديد"));

    // Without the right, nothing is written and the sentence says why.
    AppUser clerk;
    clerk.id = 2;
    clerk.name = QStringLiteral("موظف");
    clerk.role = UserRole::employee;
    clerk.permissions = 0;
    // The user changes while the screen stays open, so the right has to be checked at the moment
    // of saving. The trigger is dropped next, leaving the missing right as the only thing that can
    // stop the write.
    currentUserProvider(*scope).setValue(SignedInUser{clerk});
    run([](Db& db) { return db.execute(QStringLiteral("DROP TRIGGER no_off")); });
    saveAndWait(screen);
    // The message of the failed save can still be showing when saveAndWait() returns, so this
    // waits for the exact sentence.
    ASSERT_TRUE(waitUntil([&] {
        return shownSnackText(screen) == QStringLiteral("تعديل الإعدادات مش من صلاحياتك.");
    }));
    EXPECT_EQ(stored(reminderKey), QStringLiteral("قالب قديم"));
    EXPECT_EQ(stored(offKey), std::nullopt);
}
