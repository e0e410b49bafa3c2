#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "SecurityFixture.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "security/SettingsProvider.h"
#include "security/ui/AccountCard.h"
#include "security/ui/PinSheets.h"
#include "testkit/ScopeSettings.h"
#include "testkit/UiHost.h"

// The security fixture with a shown window holding the application's navigator, for the
// settings, account and employee screens.
class SettingsUiTest : public SecurityTest {
  protected:
    SettingsUiTest() {
        nav = fillWithNavigator(host.window.get());
        nav->push(new QWidget);  // the first page, never popped
        appNavigatorKey().attach(nav);
        host.window->activateWindow();
        (void)QTest::qWaitForWindowActive(host.window.get(), 1000);
    }
    ~SettingsUiTest() override {
        // The pages go before the scope they hold on to.
        delete nav;
        runPostedEvents();
    }

    QWidget* window() { return host.window.get(); }

    template <class W>
    W* find(const QString& name) {
        return window()->findChild<W*>(name);
    }
    template <class W>
    W* findIn(QWidget* in, const QString& name) {
        return in->findChild<W*>(name);
    }

    SettingsMap stored() { return awaitFuture(loadSettingsMap(database())); }
    std::int64_t revision() { return scope->dataRevision().get(); }

    // Every later write of the key fails inside the database.
    void failWritesOf(const QString& key) {
        for (const char* when : {"INSERT", "UPDATE"}) {
            const QString sql =
                QStringLiteral(
                    "CREATE TRIGGER fail_%1_%2 BEFORE %2 ON app_settings WHEN NEW.key = "
                    "'%1' BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
                    .arg(key, QLatin1String(when));
            run([sql](Db& db) { db.execute(sql); });
        }
    }

    // Pushes a page and waits for it to settle.
    template <class W>
    W* push(W* page) {
        nav->push(page);
        runPostedEvents();
        return page;
    }

    // The choice tiles inside a widget (the kit's views carry no meta-object of their own, so
    // they are found by object name).
    std::vector<ChoiceTile*> choiceTiles(QWidget* in) {
        std::vector<ChoiceTile*> out;
        for (QWidget* w : in->findChildren<QWidget*>(QStringLiteral("choiceTile")))
            out.push_back(static_cast<ChoiceTile*>(w));
        return out;
    }
    // The tile of a segmented choice with the label, inside a widget.
    ChoiceTile* tileLabelled(QWidget* in, const QString& label) {
        for (ChoiceTile* t : choiceTiles(in))
            if (t->label() == label && t->isVisible()) return t;
        return nullptr;
    }
    void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    QPushButton* buttonWithText(const QString& text) {
        for (QPushButton* b : window()->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

    // A shown widget of the shared PIN sheets by object name, or null.
    QWidget* shownNamed(const char* name) { return findShown(window(), name); }
    bool waitForShown(const char* name) {
        return waitUntil([&] { return shownNamed(name) != nullptr; });
    }
    QString shownText(const char* name) {
        auto* label = qobject_cast<QLabel*>(shownNamed(name));
        return label ? label->text() : QString();
    }
    QLineEdit* shownField(const char* name) { return qobject_cast<QLineEdit*>(shownNamed(name)); }
    // The lock set-up sheet, once it shows its PIN page or its question page.
    LockSetupSheet* waitForLockSetup() {
        LockSetupSheet* sheet = nullptr;
        waitUntil([&] {
            return (sheet = static_cast<LockSetupSheet*>(shownNamed("lockSetupSheet"))) != nullptr;
        });
        return sheet;
    }
    // Fills the question page of the lock set-up and presses its button.
    void answerLockQuestion(const QString& question, const QString& answer) {
        QLineEdit* q = shownField("lockQuestionField");
        QLineEdit* a = shownField("lockAnswerField");
        ASSERT_NE(q, nullptr);
        ASSERT_NE(a, nullptr);
        q->setText(question);
        a->setText(answer);
        tap(shownNamed("lockSetupSubmit"));
        runPostedEvents();
    }
    // Types digits on a shown PIN pad as keyboard digits.
    void typeOnPad(const char* pad, const QString& digits) {
        QWidget* target = shownNamed(pad);
        ASSERT_NE(target, nullptr) << pad;
        pressDigits(target, digits);
        runPostedEvents();
    }

    QString snackText() { return shownSnackText(window()); }
    QColor snackColor() {
        SnackBar* s = SnackBar::current(window());
        return s ? s->background() : QColor();
    }
    void leave(QLineEdit* input) {
        input->setFocus();
        runPostedEvents();
        input->clearFocus();
        runPostedEvents();
    }
    void setText(QLineEdit* input, const QString& text) {
        input->setFocus();
        input->selectAll();
        input->del();
        typeText(input, text);
    }

    UiHost host;
    Navigator* nav = nullptr;
};
