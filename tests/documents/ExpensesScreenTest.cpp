/*
 * Drives the expenses screen, its add and edit sheets, the delete dialog and the exports through
 * their widgets, over a test database and a clock held at one moment. A test usually stores rows
 * with expense, calls open, then clicks or types and waits for the snack, the total or the list to
 * follow, since the result comes later than the click. The helpers look widgets up in the window
 * that open makes, so they need open first. What the screen says is compared with what stored
 * reads from the database, and the exports are recorded by fakes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "data/DateTimeValues.h"
#include "documents/Expenses.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ExpensesScreen.h"
#include "kit/LongList.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/MoneyText.h"
#include "testkit/Dates.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

// Today is 2025-04-27 10:00, two days after Cairo's spring clock change; the period on screen
// is 1 .. 27 April.
class ExpensesScreenTest : public ScopeFixture {
  protected:
    // The clock is set before a screen is built, because the period on screen and the date of a
    // new expense are both taken from it.
    void SetUp() override {
        Platform::setClock(clock);
        signIn(255);
    }
    // The order matters: the window goes before the scope its screen was opened with, and the
    // posted events run before the base fixture is taken down, so that deferred work does not
    // outlive it.
    void TearDown() override {
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }

    // Can be called again in the middle of a test to change the rights of the user while a screen
    // is open, as the test of refusals does.
    void signIn(std::int64_t permissions, UserRole role = UserRole::manager) {
        signInTestUser(*scope, role, permissions);
    }

    // Stores a row directly, past the screen, and returns its id. expenseCompanion cuts the date
    // down to the start of its day, so the date is set again afterwards to keep the time of day;
    // without that the tests could not place a row at the edge of a period.
    std::int64_t expense(const QDateTime& at, std::int64_t amount, const QString& category,
                         const QString& note = {}) {
        return run([=](Db& db) {
            ExpensesCompanion c = expenseCompanion(at, amount, category, note);
            c.date = at;
            return insertExpense(db, c);
        });
    }
    // The range of a hundred years takes in the dates used by these tests, so the count covers
    // rows outside the period on screen as well.
    std::vector<Expense> stored() {
        return run([](Db& db) { return expensesBetween(db, day(2000, 1, 1), day(2100, 1, 1)); });
    }

    // Builds a fresh window, opens the screen in it and waits for the total to have text, the sign
    // that the first read has arrived. The list may still lag behind, which is why tests that
    // click a row wait for it as well. The wait is an EXPECT because a fatal assertion cannot be
    // used in a function that returns a value.
    ExpensesView* open() {
        host.emplace();
        navigator = fillWithNavigator(host->window.get());
        openExpenses(*scope, navigator);
        EXPECT_TRUE(waitUntil([&] { return !labelText("expensesTotal").isEmpty(); }));
        return findShown<ExpensesView>(navigator, "expensesView");
    }
    // A label that is not shown gives the same empty string as a label without text, so a wait can
    // poll this before the widget exists.
    QString labelText(const char* name) {
        auto* label = findShown<QLabel>(host->window.get(), name);
        return label ? label->text() : QString();
    }
    LongListView* rows() { return findShown<LongListView>(navigator, "expenseRows"); }
    // Joins the texts of a row with a bar, giving one string per row in list order. No list on
    // screen gives an empty result, the same as a list without rows.
    QStringList rowTitles() {
        QStringList out;
        if (LongListView* list = rows())
            for (int i = 0; i < list->rowCount(); ++i)
                out << list->textsOf(i).join(QLatin1Char('|'));
        return out;
    }
    // Waits for a sheet to be shown and returns null if it does not come in time, so callers
    // assert on the result before using it.
    template <class Sheet>
    Sheet* sheet(const char* name) {
        Sheet* found = nullptr;
        waitUntil([&] { return (found = findShown<Sheet>(host->window.get(), name)) != nullptr; });
        return found;
    }
    QPushButton* saveButton(QWidget* in) {
        return in->findChild<QPushButton*>(QStringLiteral("saveExpenseButton"));
    }
    // Empties the field and types key by key, so the text passes through the field's own handling
    // of input as a user's would. An empty text just leaves the field cleared.
    void typeAmount(QWidget* in, const QString& text) {
        auto* field = in->findChild<MoneyField*>(QStringLiteral("expenseAmount"));
        ASSERT_NE(field, nullptr);
        field->input()->selectAll();
        field->input()->del();
        QTest::keyClicks(field->input(), text);
    }
    // Matches the chip by its exact label. The return inside the loop matters: the line after it
    // is reached just when no chip matched, and reports that as a failure.
    void clickChip(QWidget* in, const QString& name) {
        for (ChoiceTile* chip :
             in->findChildren<ChoiceTile*>(QStringLiteral("expenseCategoryChip")))
            if (chip->label() == name) {
                QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
                return;
            }
        ADD_FAILURE() << "no chip " << name.toStdString();
    }
    // Presses a button of the topmost route. The wait looks for the button inside that route and
    // not just for a route, because a sheet may still be on top while the dialog is on its way.
    // The posted events are then run so that the answer gets handled.
    void answer(const char* button) {
        ModalRoute* route = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            route = ModalRoute::topOf(host->window.get());
            return route && route->findChild<QPushButton*>(QString::fromLatin1(button));
        })) << button;
        route->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        runPostedEvents();
    }

    // Adding ten hours gives 10:00 because this day has no clock change. On 25 April in Cairo,
    // whose first moment is 01:00, the same sum would give 11:00.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(day(2025, 4, 27).addSecs(10 * 3600));
    // Records what the exports hand over: the paths revealed in their folder and the files given
    // to the share sheet.
    DeliveryFakes fakes;
    // Optional so that open can build the window when a test is ready for it and TearDown can drop
    // it ahead of the scope.
    std::optional<UiHost> host;
    // Set by open and null before it; the fixture does not own it.
    Navigator* navigator = nullptr;
};

// The share button keeps its icon once its menu was used: the pointer stays over it when the
// menu closes, and under the pointer, as while its menu is open, only a faint tint stands behind
// the white glyph (the style's hover panel was white: a blank white square).
TEST_F(ExpensesScreenTest, TheShareButtonKeepsItsIconAfterItsMenuWasUsed) {
    expense(day(2025, 4, 3), 150000, QStringLiteral("إيجار"), QString());
    open();
    auto* button = findShown<QToolButton>(navigator, "expensesExportButton");
    ASSERT_NE(button, nullptr);
    // Lets pending events finish before the first measurement, so the button is measured as it
    // looks at rest.
    runPostedEvents();
    // The share of the button's pixels that are near white: the glyph's alone at rest.
    const auto whiteShare = [](QToolButton* b) {
        // Grabs the area from the window and not from the button, so that whatever is painted
        // behind the button counts too.
        const QImage image =
            b->window()->grab(QRect(b->mapTo(b->window(), QPoint()), b->size())).toImage();
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() > 240) ++white;
        return double(white) / (image.width() * image.height());
    };
    // The share at rest must lie between 2% and 20%. Below that the glyph would be missing; above
    // it a white panel would be hiding it. The same limits are used for the later measurements.
    const double atRest = whiteShare(button);
    ASSERT_GT(atRest, 0.02);
    ASSERT_LT(atRest, 0.2);
    // Stays negative if the callback does not get to measure, which the check for zero or more
    // then catches.
    double whileOpen = -1;
    QMenu* menu = button->menu();
    // The timer has to be set before the click, because the click does not return until the menu
    // closes. The callback runs inside the menu's own event loop, measures the button while the
    // menu is open, then chooses the CSV entry with Return, which closes the menu and lets the
    // click return.
    QTimer::singleShot(0, menu, [&] {
        if (!waitUntil([&] { return menu->isVisible(); })) return;
        whileOpen = whiteShare(button);
        menu->setActiveAction(menu->findChild<QAction*>(QStringLiteral("exportCsv")));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton);  // returns once the menu is closed
    // A revealed file proves that the entry was really chosen, and that the menu was not merely
    // closed.
    ASSERT_TRUE(waitUntil([&] { return !fakes.revealer->revealed.isEmpty(); }));
    EXPECT_GE(whileOpen, 0);
    EXPECT_LT(whileOpen, 0.2);
    button = findShown<QToolButton>(navigator, "expensesExportButton");
    ASSERT_NE(button, nullptr);
    // Where the menu was chosen the pointer still stands over the button.
    button->setAttribute(Qt::WA_UnderMouse, true);
    button->update();
    runPostedEvents();
    // Both limits are needed: a button that lost its glyph altogether would pass the upper one.
    EXPECT_LT(whiteShare(button), 0.2);
    EXPECT_GT(whiteShare(button), 0.02);
    saveScreenshot(*findShown(navigator, "gradientAppBar"),
                   QStringLiteral("expenses_share_button_under_pointer"));
}

}  // namespace

TEST_F(ExpensesScreenTest, APeriodWithoutExpensesShowsZeroAndTheEmptyState) {
    // Together the two rows stand just outside the ends of the period: 23:00 on 31 March and the
    // first moment of 28 April. Counting either would make the total 90000 and not zero.
    expense(day(2025, 3, 31).addSecs(23 * 3600), 90000, QStringLiteral("إيجار"));  // before it
    expense(day(2025, 4, 28), 90000, QStringLiteral("إيجار"));                     // after it
    open();
    EXPECT_EQ(labelText("expensesSummaryTitle"), QStringLiteral("مصاريف الفترة"));
    EXPECT_EQ(labelText("expensesTotal"), formatMoney(0));
    EXPECT_EQ(labelText("expensesPeriod"), QStringLiteral("من 1 إبريل 2025 لـ 27 إبريل 2025"));
    EXPECT_NE(findShown(navigator, "expensesEmpty"), nullptr);
    // The details card is absent, not shown with an empty list.
    EXPECT_EQ(findShown(navigator, "expensesDetails"), nullptr);
    saveScreenshot(*host->window, QStringLiteral("expenses-empty"));
}

TEST_F(ExpensesScreenTest, TheListIsNewestFirstWithItsExactTotal) {
    // The rows are stored out of the order expected on screen, so the list must sort by date and
    // not by id.
    expense(day(2025, 4, 1), 500000, QStringLiteral("إيجار"), QStringLiteral("شهر أبريل"));
    expense(day(2025, 4, 25).addSecs(3600), 12550, QStringLiteral("مواصلات"));
    // The period's last second is in; a name none of the seven keeps its row.
    expense(endOfDay(day(2025, 4, 27)).addMSecs(-999), 99, QStringLiteral("كهربا"),
            QStringLiteral("عداد"));
    open();
    // 500000 + 12550 + 99 = 512649, with the row in the last second of the period counted.
    EXPECT_EQ(labelText("expensesTotal"), formatMoney(512649));
    // The second line of a row holds the date, followed by a dot and the note. A row without a
    // note ends after the date, with no dot left hanging.
    EXPECT_EQ(rowTitles(),
              (QStringList{
                  QStringLiteral("كهربا|27 إبريل 2025 • عداد|") + formatMoney(99),
                  QStringLiteral("مواصلات|25 إبريل 2025|") + formatMoney(12550),
                  QStringLiteral("إيجار|1 إبريل 2025 • شهر أبريل|") + formatMoney(500000),
              }));
    auto* details = findShown<SectionCard>(navigator, "expensesDetails");
    ASSERT_NE(details, nullptr);
    QStringList texts;
    // Gathers the texts of the card's labels, since the heading with the number of rows is looked
    // for by its text and not by an object name.
    for (QLabel* l : details->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("التفاصيل (3)"))) << texts.join('|').toStdString();
    saveScreenshot(*host->window, QStringLiteral("expenses-list"));
}

TEST_F(ExpensesScreenTest, TheAddSheetSavesOneExpenseAndTheListFollows) {
    open();
    findShown<QPushButton>(navigator, "newExpenseButton")->click();
    auto* add = sheet<AddExpenseSheet>("addExpenseSheet");
    ASSERT_NE(add, nullptr);
    // The first category is chosen from the start, so an amount alone is enough to save.
    EXPECT_EQ(add->category(), QStringLiteral("إيجار"));
    auto* date = add->findChild<QPushButton*>(QStringLiteral("expenseDateButton"));
    EXPECT_EQ(date->text(), QStringLiteral("النهاردة (27 إبريل 2025)"));
    // Nothing to save: empty, zero and no digits.
    for (const QString& text :
         {QString(), QStringLiteral("0"), QStringLiteral("."), QStringLiteral("0.00")}) {
        // The button is refused for each of these texts and says itself that the amount has to
        // come first.
        typeAmount(add, text);
        EXPECT_FALSE(saveButton(add)->isEnabled()) << text.toStdString();
        EXPECT_EQ(saveButton(add)->text(), QStringLiteral("اكتب المبلغ الأول"));
    }
    // One digit after the point means tens of hundredths: 1500.5 is stored as 150050, not as
    // 150005.
    typeAmount(add, QStringLiteral("1500.5"));
    clickChip(add, QStringLiteral("صيانة"));
    add->findChild<QLineEdit*>(QStringLiteral("expenseNote"))->setText(QStringLiteral("   "));
    EXPECT_TRUE(saveButton(add)->isEnabled());
    EXPECT_EQ(saveButton(add)->text(), QStringLiteral("احفظ ") + formatMoney(150050));
    saveScreenshot(*host->window, QStringLiteral("expenses-add-sheet"));
    saveButton(add)->click();

    // The list gets its row after the write and the new read are done, so the database can be
    // looked at from here on.
    ASSERT_TRUE(waitUntil([&] { return rowTitles().size() == 1; }));
    const std::vector<Expense> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].amount, 150050);
    EXPECT_EQ(rows[0].category, QStringLiteral("صيانة"));
    // The note of three spaces is stored as no note, not as a text of spaces.
    EXPECT_EQ(rows[0].description, std::nullopt);
    // The clock says 10:00, but an expense is dated by its day, so the start of 27 April is
    // stored.
    EXPECT_EQ(rows[0].date, day(2025, 4, 27));
    EXPECT_EQ(shownSnackText(navigator),
              QStringLiteral("اتسجل مصروف صيانة بـ ") + formatMoney(150050));
    EXPECT_TRUE(waitUntil([&] { return !findShown(host->window.get(), "addExpenseSheet"); }));
    EXPECT_EQ(labelText("expensesTotal"), formatMoney(150050));
}

TEST_F(ExpensesScreenTest, TheEditSheetStartsFromTheRowAndSavesItBack) {
    // The category is a name outside the seven offered ones; "كهربا" is close to "كهربا ومياه" but
    // is not the same name.
    const std::int64_t id =
        expense(day(2025, 4, 20), 750, QStringLiteral("كهربا"), QStringLiteral("عداد"));
    open();
    // open waits for the total alone, so the row has to be waited for before it is clicked.
    ASSERT_TRUE(waitUntil([&] { return rows() && rows()->rowCount() == 1; }));
    ASSERT_TRUE(clickListRow(rows(), 0));
    auto* edit = sheet<ExpenseEditSheet>("expenseEditSheet");
    ASSERT_NE(edit, nullptr);
    // The field starts with two digits after the point: 750 is shown as 7.50.
    EXPECT_EQ(edit->findChild<MoneyField*>(QStringLiteral("expenseAmount"))->text(),
              QStringLiteral("7.50"));
    EXPECT_EQ(edit->findChild<QLineEdit*>(QStringLiteral("expenseNote"))->text(),
              QStringLiteral("عداد"));
    // A day other than today is shown as the plain date, without the word for today and the
    // brackets.
    EXPECT_EQ(edit->findChild<QPushButton*>(QStringLiteral("expenseDateButton"))->text(),
              QStringLiteral("20 إبريل 2025"));
    // A stored name none of the seven selects no chip.
    for (ChoiceTile* chip : edit->findChildren<ChoiceTile*>(QStringLiteral("expenseCategoryChip")))
        EXPECT_FALSE(chip->isSelected()) << chip->label().toStdString();
    EXPECT_EQ(saveButton(edit)->text(),
              QStringLiteral("احفظ التعديل (") + formatMoney(750) + QStringLiteral(")"));
    saveScreenshot(*host->window, QStringLiteral("expenses-edit-sheet"));
    // Taken before saving, so that the whole record can be compared afterwards.
    const Expense before = stored().at(0);
    saveButton(edit)->click();
    // Waits for the snack, because a save without changes leaves nothing in the list or the total
    // to wait for.
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(navigator).isEmpty(); }));
    EXPECT_EQ(shownSnackText(navigator), QStringLiteral("المصروف اتعدّل — بقى ") + formatMoney(750));
    const Expense after = stored().at(0);
    // The name matters most here: no chip was selected, yet saving must write "كهربا" back and not
    // put one of the seven in its place.
    EXPECT_EQ(after, before);  // unchanged fields written back as they were
    EXPECT_EQ(after.id, id);
}

TEST_F(ExpensesScreenTest, DeletingAsksFirstAndOnlyYesDeletes) {
    expense(day(2025, 4, 20), 30000, QStringLiteral("رواتب"));
    open();
    ASSERT_TRUE(waitUntil([&] { return rows() && rows()->rowCount() == 1; }));
    ASSERT_TRUE(clickListRow(rows(), 0));
    auto* edit = sheet<ExpenseEditSheet>("expenseEditSheet");
    ASSERT_NE(edit, nullptr);
    // The dialog speaks of the stored expense, not of what was typed since.
    typeAmount(edit, QStringLiteral("1"));
    edit->findChild<QPushButton*>(QStringLiteral("removeExpenseButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return findShown(host->window.get(), "deleteExpenseDialog"); }));
    // The amount in the text is the stored 30000, although the field now holds 1.
    EXPECT_EQ(labelText("deleteExpenseText"),
              QStringLiteral("مصروف رواتب (") + formatMoney(30000) +
                  QStringLiteral(") هيتشال نهائي، ومكسب الفترة في لوحة الأرباح هيزيد بقيمته."));
    // "لأ", then a dismissal: both leave the expense and the sheet.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first round answers the dialog already opened above; the second has to open it
        // again.
        if (attempt == 1)
            edit->findChild<QPushButton*>(QStringLiteral("removeExpenseButton"))->click();
        ASSERT_TRUE(
            waitUntil([&] { return findShown(host->window.get(), "deleteExpenseDialog"); }));
        QWidget* dialog = findShown(host->window.get(), "deleteExpenseDialog");
        if (attempt == 0) {
            // The button for "no" is found by its text among the buttons of the dialog.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("لأ")) b->click();
        } else {
            // The key goes straight to the topmost route, so the result does not depend on which
            // widget has the focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(ModalRoute::topOf(host->window.get()), &escape);
        }
        ASSERT_TRUE(
            waitUntil([&] { return !findShown(host->window.get(), "deleteExpenseDialog"); }));
        runPostedEvents();
        EXPECT_EQ(stored().size(), 1u);
        EXPECT_NE(findShown(host->window.get(), "expenseEditSheet"), nullptr);
        // The sheet must not stay in its saving state after a "no", or the next press of the
        // delete button could be ignored.
        EXPECT_FALSE(edit->isSaving());
    }

    edit->findChild<QPushButton*>(QStringLiteral("removeExpenseButton"))->click();
    answer("deleteExpenseYes");
    // The row goes first and the screen follows, so the database and the empty state are waited
    // for one after the other.
    ASSERT_TRUE(waitUntil([&] { return stored().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return findShown(navigator, "expensesEmpty") != nullptr; }));
    EXPECT_EQ(shownSnackText(navigator), QStringLiteral("المصروف اتمسح"));
}

TEST_F(ExpensesScreenTest, RefusalsAndFailuresChangeNothingAndKeepTheSheetOpen) {
    // The screen is opened with full rights on purpose: the button for a new expense is already
    // there when the rights are taken away, so the check at the time of saving is what gets
    // tested.
    open();
    // A user whose right was taken while the screen was open is refused at the press.
    signIn(0, UserRole::employee);
    findShown<QPushButton>(navigator, "newExpenseButton")->click();
    auto* add = sheet<AddExpenseSheet>("addExpenseSheet");
    ASSERT_NE(add, nullptr);
    typeAmount(add, QStringLiteral("250"));
    saveButton(add)->click();
    // The snack is looked up from the sheet and not from the navigator, as the message of a
    // refusal belongs to the sheet that stays open.
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(add).isEmpty(); }));
    EXPECT_EQ(shownSnackText(add), QStringLiteral("تسجيل المصاريف مش من صلاحياتك."));
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(add->isSaving());
    EXPECT_NE(findShown(host->window.get(), "addExpenseSheet"), nullptr);

    // A write that fails leaves no row and the sheet as it was, with the red message.
    signIn(255);
    // The trigger makes SQLite abort each insert into expenses, so the failure comes up through
    // the same path as a real failed write and no code has to be replaced for it.
    run([](Db& db) {
        db.execute(
            QStringLiteral("CREATE TRIGGER no_expenses BEFORE INSERT ON expenses BEGIN "
                           "SELECT RAISE(ABORT, 'disk full'); END"));
        return 0;
    });
    // Presses the same sheet again; the refusal left it open with 250 still typed in.
    saveButton(add)->click();
    ASSERT_TRUE(waitUntil(
        [&] { return shownSnackText(add).startsWith(QStringLiteral("مقدرناش نحفظ: ")); }));
    EXPECT_EQ(SnackBar::current(add)->background(), QColor::fromRgb(AppColor::errorRed));
    // The user gets a message in the app's own words; the text raised by the database must not
    // show through.
    EXPECT_FALSE(shownSnackText(add).contains(QStringLiteral("disk full")));
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(add->isSaving());
    // The sheet is ready for another attempt: the button works and the amount does not have to be
    // typed again.
    EXPECT_TRUE(saveButton(add)->isEnabled());
    EXPECT_EQ(add->findChild<MoneyField*>(QStringLiteral("expenseAmount"))->text(),
              QStringLiteral("250"));
}

TEST_F(ExpensesScreenTest, TheExportsTakeThePeriodOnScreen) {
    // The note opens with a minus so that the file on disk can show the guard of the CSV text.
    expense(day(2025, 4, 3), 150000, QStringLiteral("إيجار"), QStringLiteral("-خصم"));
    open();
    auto* exportButton = findShown<QToolButton>(navigator, "expensesExportButton");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->toolTip(), QStringLiteral("صدّر المصاريف"));
    // Triggers the action directly, with no menu opened, so nothing blocks here.
    exportButton->menu()->findChild<QAction*>(QStringLiteral("exportCsv"))->trigger();
    // The file name carries the days on screen, 1 to 27 April, and the folder lies under the
    // documents folder of the fixture.
    const QString path = folders.documents() + QLatin1Char('/') + reportsFolderName() +
                         QStringLiteral("/المصاريف-2025-04-01-2025-04-27.csv");
    ASSERT_TRUE(waitUntil([&] { return !fakes.revealer->revealed.isEmpty(); }));
    // Comparing with a list of one path also proves that nothing else was revealed.
    EXPECT_EQ(fakes.revealer->revealed, QStringList{path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("2025-04-03,إيجار,\"'-خصم\",1500\r\n")))
        << text.toStdString();
    EXPECT_EQ(shownSnackText(navigator),
              QStringLiteral("الملف اتحفظ والمجلد اتفتح — دوس عليه مرتين يفتح بإكسل."));

    exportButton->menu()->findChild<QAction*>(QStringLiteral("exportPdf"))->trigger();
    // Making the PDF gets a longer wait than the default.
    ASSERT_TRUE(waitUntil([&] { return !fakes.shareSheet->shared.isEmpty(); }, 30000));
    EXPECT_EQ(fakes.shareSheet->shared.first().fileName, QStringLiteral("تقرير-المصاريف.pdf"));
    // A PDF file opens with these bytes, which tells it apart from an empty or wrongly built file.
    EXPECT_TRUE(fakes.shareSheet->shared.first().bytes.startsWith("%PDF"));
    // The user is told where it went: the folder opened, or its name when it did not.
    const QString opened = QStringLiteral("التقرير اتحفظ PDF والمجلد اتفتح، ومكان الملف اتنسخ.");
    // Waits for the exact text, since the snack of the CSV export may still be on screen and a
    // check for any text would be met by it.
    ASSERT_TRUE(waitUntil([&] { return shownSnackText(navigator) == opened; }))
        << shownSnackText(navigator).toStdString();
    EXPECT_EQ(SnackBar::current(navigator)->background(), QColor::fromRgb(AppColor::successGreen));
    // The snack stands above the floating "مصروف جديد", which stays in reach.
    {
        QWidget* add = findShown(navigator, "newExpenseButton");
        ASSERT_NE(add, nullptr);
        QWidget* window = navigator->window();
        // The button sits deeper in the widget tree, so its place is mapped to the window before
        // it is compared with that of the snack.
        const QRect addRect(add->mapTo(window, QPoint()), add->size());
        EXPECT_FALSE(SnackBar::current(navigator)->geometry().intersects(addRect));
    }
    saveScreenshot(*navigator->window(), QStringLiteral("expenses_pdf_saved"));
    // From here the fake reports that the folder was not opened, which leads to the message naming
    // the folder.
    fakes.shareSheet->shows = false;
    exportButton = findShown<QToolButton>(navigator, "expensesExportButton");
    ASSERT_NE(exportButton, nullptr);
    exportButton->menu()->findChild<QAction*>(QStringLiteral("exportPdf"))->trigger();
    // The first share is still in the list, so the count of two is what tells that the second
    // export arrived.
    ASSERT_TRUE(waitUntil([&] { return fakes.shareSheet->shared.size() == 2; }, 30000));
    // These words are missing from the earlier message, so an old snack still on screen does not
    // end the wait.
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(navigator).contains(QStringLiteral("في مجلد")); }));
    EXPECT_EQ(shownSnackText(navigator),
              QStringLiteral("التقرير اتحفظ PDF في مجلد «بيلومار-تقارير» في المستندات، ومكان "
                             "الملف اتنسخ."));
}

TEST_F(ExpensesScreenTest, APickedDayIsSavedAndShownPlainCancellingKeepsToday) {
    open();
    findShown<QPushButton>(navigator, "newExpenseButton")->click();
    auto* add = sheet<AddExpenseSheet>("addExpenseSheet");
    ASSERT_NE(add, nullptr);
    auto* dateButton = add->findChild<QPushButton*>(QStringLiteral("expenseDateButton"));
    // Looks the calendar up anew each time and gives null while no picker is open, so the same
    // call serves to wait for it to come and to go.
    const auto calendar = [&] {
        return host->window->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"));
    };
    dateButton->click();
    ASSERT_TRUE(waitUntil([&] { return calendar() != nullptr; }));
    EXPECT_EQ(calendar()->selectedDate(), QDate(2025, 4, 27));
    EXPECT_EQ(calendar()->minimumDate(), QDate(2020, 1, 1));
    // The last day offered is today, so an expense cannot be dated in the future from here.
    EXPECT_EQ(calendar()->maximumDate(), QDate(2025, 4, 27));
    QTest::mouseClick(findShown<QPushButton>(host->window.get(), "datePickerCancel"),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calendar() == nullptr; }));
    // Cancelling leaves the date of the sheet as it was.
    EXPECT_EQ(add->date(), day(2025, 4, 27));

    dateButton->click();
    ASSERT_TRUE(waitUntil([&] { return calendar() != nullptr; }));
    // The day the clock jumped: its first moment is 01:00 in Cairo.
    calendar()->setSelectedDate(QDate(2025, 4, 25));
    QTest::mouseClick(findShown<QPushButton>(host->window.get(), "datePickerOk"), Qt::LeftButton);
    // Compares the calendar day alone, so the wait holds whatever the first moment of that day is.
    ASSERT_TRUE(waitUntil([&] { return add->date().date() == QDate(2025, 4, 25); }));
    EXPECT_EQ(dateButton->text(), QStringLiteral("25 إبريل 2025"));
    typeAmount(add, QStringLiteral("40"));
    saveButton(add)->click();
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));
    // startOfDay gives the first moment that exists on that day, 01:00 in Cairo, where a fixed
    // 00:00 would name a time the clock skipped.
    EXPECT_EQ(stored().at(0).date, QDate(2025, 4, 25).startOfDay());
}

TEST_F(ExpensesScreenTest, ThePeriodSetElsewhereIsThePeriodShown) {
    // One row in March and one in April with different amounts, so the total alone tells which
    // month is on screen.
    expense(day(2025, 3, 10), 70000, QStringLiteral("إيجار"));
    expense(day(2025, 4, 10), 1000, QStringLiteral("رواتب"));
    open();
    EXPECT_EQ(labelText("expensesTotal"), formatMoney(1000));
    // The profit report picks March: the expenses screen follows, and back again.
    reportPeriodProvider(*scope).set(DateRange{day(2025, 3, 1), day(2025, 3, 31)});
    // The total changes with no call to the screen itself: it follows the provider it shares with
    // other screens.
    ASSERT_TRUE(waitUntil([&] { return labelText("expensesTotal") == formatMoney(70000); }));
    EXPECT_EQ(labelText("expensesPeriod"), QStringLiteral("من 1 مارس 2025 لـ 31 مارس 2025"));
    reportPeriodProvider(*scope).set(DateRange{day(2025, 4, 1), day(2025, 4, 27)});
    ASSERT_TRUE(waitUntil([&] { return labelText("expensesTotal") == formatMoney(1000); }));
    // A change of the data still reaches the period on screen.
    expense(day(2025, 4, 11), 500, QStringLiteral("رواتب"));
    // The row was written past the screen, so raising the revision is what makes it read again.
    // The new total is 1000 + 500 = 1500, still within April.
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] { return labelText("expensesTotal") == formatMoney(1500); }));
}
