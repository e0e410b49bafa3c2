/*
 * Drives the customer list, the grading screen, the grade card, the edit form and the note block
 * as a user would, and checks both the widgets and the stored rows. SetUp builds the shop, signs
 * in a manager and puts a navigator in a host window; a test then opens a screen or pushes a
 * widget and works on the page on top. Reads and saves finish later, so results are awaited with
 * waitUntil before they are checked. Rows changed behind the widgets' back are followed by
 * bumpDataRevision where an open or coming screen has to show them.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "customers/CustomerProviders.h"
#include "customers/CustomerWrites.h"
#include "customers/ui/CustomerEditForm.h"
#include "customers/ui/CustomerGradeCard.h"
#include "customers/ui/CustomerNoteBlock.h"
#include "customers/ui/CustomersScreen.h"
#include "data/QueryHelpers.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "sales/ui/CollectScreen.h"
#include "shell/MoneyText.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"

namespace {

class CustomerScreens : public HomeShopFixture {
  protected:
    // The blank page at the bottom gives openers a current widget to start from and leaves
    // something to return to after a pop. Tests that need fewer rights sign in again themselves.
    void SetUp() override {
        HomeShopFixture::SetUp();
        buildShop();
        signIn(UserRole::manager);
        host = std::make_unique<UiHost>();
        host->window->resize(720, 1100);
        navigator = fillWithNavigator(host->window.get());
        navigator->push(new QWidget);
    }

    // Asks the navigator on every call, so the answer changes after a push or a pop.
    QWidget* top() const { return navigator->currentWidget(); }

    // The opener starts from the page now on top. Posted events run before the new top is
    // returned, so callers get the page that has been opened.
    QWidget* open(ScreenOpener opener) {
        opener(*scope, navigator->currentWidget());
        runPostedEvents();
        return top();
    }

    // Null while the page on top shows no table; rowsWhenShown relies on that to keep waiting.
    QListView* table() { return findShown<QListView>(top(), "customersTable"); }

    // The names of the table's rows once it shows count of them.
    QStringList rowsWhenShown(int count) {
        QStringList names;
        // The wait's own result is dropped: on a time-out names is still empty, and the caller's
        // comparison fails. The wait is on the number of rows alone.
        waitUntil([&] {
            QListView* t = table();
            if (!t || t->model()->rowCount() != count) return false;
            names.clear();
            for (int r = 0; r < count; ++r) names << t->model()->index(r, 0).data().toString();
            return true;
        });
        return names;
    }

    // The table must already be on top and filled, so tests call rowsWhenShown first.
    QVariant cell(int row, int role) { return table()->model()->index(row, 0).data(role); }

    // Taps the option of the choice sheet now open.
    void choose(const QString& label) {
        // The sheet may open a little after the click. A failed assertion leaves choose but not
        // the calling test.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
        for (auto* tile : host->window->findChildren<TapSurface*>()) {
            if (tile->property("label").toString() == label) {
                tile->tap();
                runPostedEvents();
                // Leaves at once, because the tap can close the sheet and take the remaining tiles
                // in the loop with it.
                return;
            }
        }
        FAIL() << "no option " << label.toStdString();
    }

    // The name must be in the table: the first row found is taken without a check for none.
    std::int64_t customerNamed(const QString& name) {
        return run([name](Db& db) {
            return std::get<std::int64_t>(
                db.query(QStringLiteral("SELECT id FROM customers WHERE name = ?"), {name})
                    .front()
                    .at(0));
        });
    }

    Navigator* navigator = nullptr;
};

}  // namespace

TEST_F(CustomerScreens, ListShowsEveryCustomerWithHisMonthAndOpensCollectOrTheFile) {
    QWidget* screen = open(&openCustomers);
    ASSERT_EQ(screen->objectName(), QStringLiteral("customersScreen"));
    EXPECT_TRUE(waitUntil(
        [&] { return screen->focusWidget() == findShown(screen, "customerSearchField"); }));
    // This order fixes the row numbers used below: Mona with the phone is row 2, Hoda with the
    // washer row 3.
    const QStringList names = rowsWhenShown(4);
    EXPECT_EQ(names, (QStringList{QStringLiteral("أحمد سمير"), QStringLiteral("كريم فتحي"),
                                  QStringLiteral("منى عادل"), QStringLiteral("هدى ناصر")}));
    // The phone's May month is 36 days late on June 15.
    EXPECT_EQ(cell(2, CustomerListModel::amountTextRole).toString(), formatMoney(100000));
    // From May 10 to June 15 there are 21 days left in May and 15 in June, hence the 36.
    EXPECT_EQ(cell(2, CustomerListModel::dateTextRole).toString(), QStringLiteral("10 مايو"));
    EXPECT_FALSE(cell(2, CustomerListModel::statusTextRole).toString().isEmpty());
    EXPECT_EQ(cell(2, CustomerListModel::collectContractRole).toLongLong(), phone);
    // The washer's only month is paid: the contract is done.
    EXPECT_EQ(cell(3, CustomerListModel::amountTextRole).toString(), QStringLiteral("—"));
    EXPECT_EQ(cell(3, CustomerListModel::dateTextRole).toString(), QStringLiteral("مفيش عقود"));
    // An invalid variant, not a zero id, stands for a row with nothing to collect.
    EXPECT_FALSE(cell(3, CustomerListModel::collectContractRole).isValid());
    EXPECT_NE(findShown(screen, "collectHeaderCell"), nullptr);
    // The picture is taken after the animations, so that it does not catch a half-finished frame.
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("customers_list"));

    QListView* t = table();
    // visualRect is in viewport coordinates, which is why the clicks go to the viewport and not to
    // the view. The rectangle is used again after the pop, which brings the same list back.
    const QRect mona = t->visualRect(t->model()->index(2, 0));
    // The button's place depends on the layout direction, so the model's own collectRect works it
    // out from the row's rectangle.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      CustomerListModel::collectRect(mona, t->layoutDirection()).center());
    // The cast checks the kind of page; the contract chosen on it must be the one the row offered.
    auto* collect = dynamic_cast<CollectScreen*>(top());
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->chosenContract(), phone);
    navigator->pop();
    // The middle of the row lies outside the button, so the same row now leads to the file.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, mona.center());
    EXPECT_EQ(top()->objectName(), QStringLiteral("customerFileScreen"));
    EXPECT_EQ(top()->property("customerId").toLongLong(),
              customerNamed(QStringLiteral("منى عادل")));
    navigator->pop();
    // The washer's row has no button: its place opens the file.
    const QRect hoda = t->visualRect(t->model()->index(3, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      CustomerListModel::collectRect(hoda, t->layoutDirection()).center());
    EXPECT_EQ(top()->objectName(), QStringLiteral("customerFileScreen"));
    EXPECT_EQ(top()->property("customerId").toLongLong(),
              customerNamed(QStringLiteral("هدى ناصر")));
}

TEST_F(CustomerScreens, WithoutRecordPaymentsThereIsNoCollectColumn) {
    // Replaces the manager of SetUp with an employee whose permission mask is empty.
    signIn(UserRole::employee, 0);
    QWidget* screen = open(&openCustomers);
    // Called just to wait for the rows; the names are covered by the manager's test.
    rowsWhenShown(4);
    EXPECT_EQ(findShown(screen, "collectHeaderCell"), nullptr);
    QListView* t = table();
    const QRect mona = t->visualRect(t->model()->index(2, 0));
    // The same spot that opens the collect screen for a manager must count as a plain part of the
    // row here.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      CustomerListModel::collectRect(mona, t->layoutDirection()).center());
    EXPECT_EQ(top()->objectName(), QStringLiteral("customerFileScreen"));
    EXPECT_EQ(top()->property("customerId").toLongLong(),
              customerNamed(QStringLiteral("منى عادل")));
}

TEST_F(CustomerScreens, SearchNarrowsAndTheEmptyStatesSayWhy) {
    QWidget* screen = open(&openCustomers);
    rowsWhenShown(4);
    auto* field = findShown<QLineEdit>(screen, "customerSearchField");
    // Typed by keys this time; the later searches set the text directly, and the list has to
    // follow both ways.
    typeText(field, QStringLiteral("منى"));
    EXPECT_EQ(rowsWhenShown(1), QStringList{QStringLiteral("منى عادل")});
    field->setText(QStringLiteral("222 3333"));  // a part of the second phone
    EXPECT_EQ(rowsWhenShown(1), QStringList{QStringLiteral("منى عادل")});
    field->setText(QStringLiteral("مفيش حد كده"));
    // Asserted, because the next line uses the widget without a null check.
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "customersEmpty") != nullptr; }));
    const auto labels = findShown(screen, "customersEmpty")->findChildren<QLabel*>();
    QStringList texts;
    for (auto* l : labels) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("مفيش عميل بالاسم ده")));
    // The clear button is an action inside the line edit, so it is found as the field's child and
    // not among the shown widgets.
    auto* clear = field->findChild<QAction*>(QStringLiteral("clearSearchAction"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(rowsWhenShown(4).size(), 4);
    // The action shows while there is text to clear and hides again once the field is empty.
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(CustomerScreens, FilterAndSortComeFromTheirSheetsAndStay) {
    // The note goes on month 5, not on the month the row shows, so the filter has to look at the
    // later months as well.
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE installment_rows SET note = ? WHERE contract_id = ? AND "
                                  "number = 5"),
                   {QStringLiteral("هيدفع مع المرتب"), phone});
    });
    bumpDataRevision(*scope);
    QWidget* screen = open(&openCustomers);
    rowsWhenShown(4);
    findShown<QPushButton>(screen, "filterPill")->click();
    choose(QStringLiteral("عليهم ملاحظة"));
    EXPECT_EQ(rowsWhenShown(1), QStringList{QStringLiteral("منى عادل")});
    // The note is on a later month of the next month's contract: the note line shows it.
    EXPECT_EQ(cell(0, CustomerListModel::noteTextRole).toString(),
              QStringLiteral("هيدفع مع المرتب"));
    // A pill whose option differs from the default is highlighted and carries the option's name.
    EXPECT_TRUE(findShown<QPushButton>(screen, "filterPill")->property("highlighted").toBool());
    EXPECT_EQ(findShown<QPushButton>(screen, "filterPill")->text(), QStringLiteral("عليهم ملاحظة"));

    // The note filter is still on and Karim has no note, so nothing matches and the empty state
    // offers to clear the filter.
    typeText(findShown<QLineEdit>(screen, "customerSearchField"), QStringLiteral("كريم"));
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "clearFilterButton") != nullptr; }));
    findShown<QPushButton>(screen, "clearFilterButton")->click();
    // The button resets the filter and leaves the search text, so Karim alone is shown and not all
    // four.
    EXPECT_EQ(rowsWhenShown(1), QStringList{QStringLiteral("كريم فتحي")});
    EXPECT_EQ(customerListOptionsProvider(*scope).get().filter, NoteFilter::all);
    // Emptied before sorting, so that all four rows are there to be put in order.
    findShown<QLineEdit>(screen, "customerSearchField")->clear();

    findShown<QPushButton>(screen, "sortPill")->click();
    choose(QStringLiteral("الأبعد ميعادًا"));
    // Karim's July, Ahmed's July 10, Mona's May; Hoda without a next month last.
    const QStringList latest = rowsWhenShown(4);
    EXPECT_EQ(latest.last(), QStringLiteral("هدى ناصر"));
    EXPECT_EQ(latest[2], QStringLiteral("منى عادل"));
    EXPECT_TRUE(findShown<QPushButton>(screen, "sortPill")->property("highlighted").toBool());

    // The options stay for the next opening of the screen.
    navigator->pop();
    // A newly opened screen shows the order picked before, so the choice is held outside the
    // screen.
    QWidget* again = open(&openCustomers);
    rowsWhenShown(4);
    EXPECT_EQ(findShown<QPushButton>(again, "sortPill")->text(), QStringLiteral("الأبعد ميعادًا"));
}

// A failed read shows the friendly sentence in the error box, never the database's own text.
TEST_F(CustomerScreens, GradingScreenShowsTheFriendlyErrorOfAFailedRead) {
    // Renaming the table makes the queries that name it fail with a database error, which is the
    // failure wanted here.
    run([](Db& db) {
        db.execute(QStringLiteral("ALTER TABLE installment_rows RENAME TO installment_rows_gone"));
    });
    bumpDataRevision(*scope);
    QWidget* screen = open(&openCustomerScores);
    ASSERT_TRUE(waitUntil([&] { return findShown<InfoBox>(screen, "scoresError") != nullptr; }));
    EXPECT_EQ(findShown<InfoBox>(screen, "scoresError")->text(),
              QStringLiteral("حصلت مشكلة غير متوقعة. جرّب تاني، ولو اتكررت خد نسخة احتياطية "
                             "الأول."));
}

TEST_F(CustomerScreens, AfterTheSortOrFilterSheetTheKeysGoBackToTheSearch) {
    QWidget* screen = open(&openCustomers);
    rowsWhenShown(4);
    auto* search = findShown<QLineEdit>(screen, "customerSearchField");
    // The starting point has to be certain: the search holds the keys before a pill takes them.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == search; }));
    const struct {
        const char* pill;
        QString option;
    } sheets[] = {{"sortPill", QStringLiteral("الأبعد ميعادًا")},
                  {"filterPill", QStringLiteral("عليهم ملاحظة")}};
    for (const auto& sheet : sheets) {
        // Names the pill in a failure message, as both rounds run the same lines.
        SCOPED_TRACE(sheet.pill);
        // A click, as the user's: the pill takes the focus before its sheet opens.
        QTest::mouseClick(findShown<QPushButton>(screen, sheet.pill), Qt::LeftButton);
        choose(sheet.option);
        // The focus can be judged only once the sheet has gone.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(host->window.get()) == nullptr; }));
        runPostedEvents();
        ASSERT_EQ(QApplication::focusWidget(), search);
        // The keys go to whatever widget has the focus, not to the field by name, so the check
        // below shows where a user's typing would land.
        typeText(QApplication::focusWidget(), QStringLiteral("من"));
        EXPECT_EQ(search->text(), QStringLiteral("من"));
        search->clear();
    }
}

TEST_F(CustomerScreens, GradingScreenCountsFiltersAndSummarises) {
    // A customer without any sale: he is listed last and counted under the whole, but has no
    // grade.
    customer(QStringLiteral("زبون جديد"), QStringLiteral("0155"));
    bumpDataRevision(*scope);
    QWidget* screen = open(&openCustomerScores);
    ASSERT_TRUE(waitUntil([&] { return findShown<QListView>(screen, "scoresList") != nullptr; }));
    auto* list = findShown<QListView>(screen, "scoresList");
    EXPECT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(list->model()->index(4, 0).data().toString(), QStringLiteral("زبون جديد"));
    EXPECT_EQ(findShown<QPushButton>(screen, "gradeChip_all")->text(), QStringLiteral("الكل (5)"));
    int graded = 0;
    for (const char* name :
         {"gradeChip_danger", "gradeChip_risky", "gradeChip_good", "gradeChip_excellent"}) {
        const QString text = findShown<QPushButton>(screen, name)->text();
        // Takes the number between the brackets: a chip reading "الكل (5)" gives "5)" after the
        // bracket, then "5" without its last character.
        graded += text.section(QLatin1Char('('), 1).chopped(1).toInt();
    }
    EXPECT_EQ(graded, 4);  // the new customer is in no grade
    ASSERT_NE(findShown(screen, "gradeSummary"), nullptr);
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("customer_scores"));

    findShown<QPushButton>(screen, "gradeChip_excellent")->click();
    // The chip is looked up again on each try and checked for null, so the wait also holds if the
    // chips are replaced while the filter changes.
    ASSERT_TRUE(waitUntil([&] {
        return gradeFilterProvider(*scope).get() == CustomerGrade::excellent &&
               findShown<QPushButton>(screen, "gradeChip_excellent") &&
               findShown<QPushButton>(screen, "gradeChip_excellent")->property("selected").toBool();
    }));
    // A second press on the selected chip takes the filter off again, and the five rows return.
    findShown<QPushButton>(screen, "gradeChip_excellent")->click();
    EXPECT_TRUE(waitUntil([&] {
        auto* l = findShown<QListView>(screen, "scoresList");
        return !gradeFilterProvider(*scope).get() && l && l->model()->rowCount() == 5;
    }));

    // A row opens that customer's file.
    list = findShown<QListView>(screen, "scoresList");
    const QModelIndex last = list->model()->index(4, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
    EXPECT_EQ(top()->objectName(), QStringLiteral("customerFileScreen"));
    EXPECT_EQ(top()->property("customerId").toLongLong(),
              customerNamed(QStringLiteral("زبون جديد")));
}

// In a window narrower than the chips, they stand whole above the strip's thin bar, and the
// wheel moves them along.
TEST_F(CustomerScreens, TheGradeChipsStandWholeAboveTheirBarAndTheWheelMovesThem) {
    // Narrower than the 720 of SetUp, so that the chips do not fit.
    host->window->resize(420, 1024);
    QWidget* screen = open(&openCustomerScores);
    ASSERT_TRUE(waitUntil([&] { return findShown<QScrollArea>(screen, "gradeChips") != nullptr; }));
    runPostedEvents();
    auto* strip = findShown<QScrollArea>(screen, "gradeChips");
    QScrollBar* bar = strip->horizontalScrollBar();
    // A range above zero means the strip really has something to scroll; otherwise the checks
    // below would prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the chips fit the window: nothing to try";
    for (const char* name : {"gradeChip_all", "gradeChip_danger", "gradeChip_risky",
                             "gradeChip_good", "gradeChip_excellent"}) {
        auto* chip = strip->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(chip, nullptr) << name;
        // The chip's corner is mapped into the viewport, since its own position is relative to its
        // parent.
        const QRect inView(chip->mapTo(strip->viewport(), QPoint()), chip->size());
        EXPECT_GE(inView.top(), 0) << name;
        // QRect's bottom is top + height - 1, so a chip of height 30 at 0 ends at 29 and the last
        // visible line is height - 1.
        EXPECT_LE(inView.bottom(), strip->viewport()->height() - 1) << name;
    }
    saveScreenshot(*host->window, QStringLiteral("customer_scores_narrow_chips"));
    const int before = bar->value();
    const QPointF at = QRectF(strip->viewport()->rect()).center();
    // One notch of an ordinary wheel, 120 on the vertical axis. The strip has to turn it into a
    // sideways move.
    QWheelEvent down(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &down);
    // sendEvent delivers at once, so no wait is needed. The check is for a move in either
    // direction.
    EXPECT_NE(bar->value(), before);
}

TEST_F(CustomerScreens, GradeCardTakesNoSpaceWithoutContracts) {
    const auto fresh = customer(QStringLiteral("زبون جديد"), QStringLiteral("0155"));
    const auto mona = customerNamed(QStringLiteral("منى عادل"));
    // Made without a parent; the layout hands both cards to the page, which then owns them.
    auto* none = new CustomerGradeCard(*scope, fresh);
    auto* card = new CustomerGradeCard(*scope, mona);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(none);
    v->addWidget(card);
    v->addStretch(1);
    navigator->push(page);
    ASSERT_TRUE(waitUntil([&] { return card->score().has_value() && card->isVisible(); }));
    // Waits for the score first, so that the card is seen hidden because there are no contracts
    // and not because it is still loading.
    EXPECT_TRUE(waitUntil([&] { return none->score().has_value(); }));
    EXPECT_FALSE(none->isVisible());
    auto* reason = findShown<QLabel>(card, "gradeReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), scoreReason(*card->score()));
}

TEST_F(CustomerScreens, EditFormRefusesSavesTrimmedAndCloses) {
    const auto mona = customerNamed(QStringLiteral("منى عادل"));
    const auto karim = customerNamed(QStringLiteral("كريم فتحي"));
    // Gives Karim the national id that Mona's form will try to take. It is written to the table
    // without a bump, and the save still has to find it.
    run([karim](Db& db) {
        db.execute(QStringLiteral("UPDATE customers SET national_id = '29001011234567', "
                                  "guarantor_national_id = '111' WHERE id = ?"),
                   {karim});
    });
    // Kept as the base for the comparison at the end.
    const Customer before = run([mona](Db& db) { return *customerById(db, mona); });
    auto* form = new CustomerEditForm(*scope, before);
    navigator->push(form);
    runPostedEvents();
    auto* name = findShown<QLineEdit>(form, "editName");
    auto* id = findShown<QLineEdit>(form, "editNationalId");
    auto* phone2 = findShown<QLineEdit>(form, "editPhone2");
    EXPECT_EQ(phone2->text(), QStringLiteral("+20 111 222 3333"));  // the stored text as it is
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("customer_edit_form"));

    name->setText(QStringLiteral("   "));
    // A name of blanks counts as empty. The refusal comes at once, and no save is under way after
    // it.
    findShown<QPushButton>(form, "saveCustomerButton")->click();
    EXPECT_EQ(shownSnackText(form), QStringLiteral("لازم تكتب اسم العميل"));
    EXPECT_FALSE(form->isSaving());

    name->setText(QStringLiteral("  منى عادل حسن "));
    typeText(id, QStringLiteral("29001011234567"));
    EXPECT_EQ(id->text(), QStringLiteral("29001011234567"));
    findShown<QPushButton>(form, "saveCustomerButton")->click();
    // Here the refusal needs the database, so it arrives later; the form must have left its saving
    // state by then.
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(form).isEmpty() && !form->isSaving(); }));
    EXPECT_EQ(shownSnackText(form), QStringLiteral("الرقم القومي ده مسجّل بالفعل باسم كريم فتحي"));

    id->clear();
    typeText(id, QStringLiteral("2a٣۴9"));  // letters, Arabic-Indic and Persian digits dropped
    // Of the five characters typed, just the 2 and the 9 are plain digits.
    EXPECT_EQ(id->text(), QStringLiteral("29"));
    phone2->clear();
    findShown<QLineEdit>(form, "editPhone1")->clear();
    findShown<QLineEdit>(form, "editAddress")->setText(QStringLiteral("  شبرا  "));
    // The form may be deleted when it closes. The guarded pointer then turns null instead of
    // dangling, and the comparison below still holds.
    QPointer<QWidget> alive(form);
    findShown<QPushButton>(form, "saveCustomerButton")->click();
    ASSERT_TRUE(waitUntil([&] { return top() != alive.data(); }));
    // Looked up from the window, because the form that started the save is no longer on top.
    EXPECT_EQ(shownSnackText(host->window.get()), QStringLiteral("البيانات اتحفظت"));
    const Customer after = run([mona](Db& db) { return *customerById(db, mona); });
    // Starts from the old row, so a field the form changed without being asked would show up too.
    // An emptied first phone is stored as an empty text, an emptied second phone as none.
    Customer expected = before;
    expected.name = QStringLiteral("منى عادل حسن");
    expected.phone1 = QString();
    expected.phone2 = std::nullopt;
    expected.nationalId = QStringLiteral("29");
    expected.address = QStringLiteral("شبرا");
    EXPECT_EQ(after, expected);
}

TEST_F(CustomerScreens, EditFormAsksManageCustomersAgainAtThePressAndWritesNothingWithout) {
    // Opened by an employee who may manage customers; the manager takes the right away while
    // the form is open.
    const std::int64_t managing = std::int64_t{1} << static_cast<int>(Permission::manageCustomers);
    signIn(UserRole::employee, 1 | managing);
    const auto mona = customerNamed(QStringLiteral("منى عادل"));
    // The note is written before the row is read, so before already holds it and can be compared
    // after the refused save.
    Customer before = run([mona](Db& db) {
        db.execute(QStringLiteral("UPDATE customers SET notes = 'قديمة' WHERE id = ?"), {mona});
        return *customerById(db, mona);
    });
    auto* form = new CustomerEditForm(*scope, before);
    navigator->push(form);
    runPostedEvents();
    EXPECT_FALSE(findShown<QLineEdit>(form, "editNationalId")->isReadOnly());
    // Changes several fields, so that a partial write would be noticed as well.
    findShown<QLineEdit>(form, "editName")->setText(QStringLiteral("منى عادل حسن"));
    findShown<QLineEdit>(form, "editPhone1")->setText(QStringLiteral("0122"));
    findShown<QLineEdit>(form, "editJob")->setText(QStringLiteral("نجار"));
    // The form was built with the right and still looks editable; the press has to ask for the
    // right as it stands now.
    signIn(UserRole::employee, 1);  // payments only
    findShown<QPushButton>(form, "saveCustomerButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(form).isEmpty(); }));
    EXPECT_EQ(shownSnackText(form), QStringLiteral("إدارة العملاء مش من صلاحياتك."));
    EXPECT_EQ(top(), form);
    EXPECT_FALSE(form->isSaving());
    // The whole row is compared, so name, phone and job must all be as they were.
    EXPECT_EQ(run([mona](Db& db) { return *customerById(db, mona); }), before);
    // What the form shows a user without the right: the national id and the notes read-only.
    auto* shownWithout = new CustomerEditForm(*scope, before);
    navigator->push(shownWithout);
    runPostedEvents();
    EXPECT_TRUE(findShown<QLineEdit>(shownWithout, "editNationalId")->isReadOnly());
    EXPECT_TRUE(findShown<QLineEdit>(shownWithout, "editNotes")->isReadOnly());
}

TEST_F(CustomerScreens, NoteCardSavesClearsRevertsAndFollowsReloads) {
    const auto mona = customerNamed(QStringLiteral("منى عادل"));
    const Customer row = run([mona](Db& db) { return *customerById(db, mona); });
    // The block gets a copy of the row as it was; later changes have to reach it through the data
    // revision.
    auto* block = new CustomerNoteBlock(*scope, row);
    navigator->push(block);
    runPostedEvents();
    auto* field = findShown<QPlainTextEdit>(block, "noteField");
    ASSERT_NE(field, nullptr);
    // The save button stands for both buttons and is looked up anew on each call.
    auto buttonsShown = [&] { return findShown(block, "saveNoteButton") != nullptr; };
    // Blanks alone are no change against an empty note.
    typeText(field, QStringLiteral("   "));
    EXPECT_FALSE(buttonsShown());
    // Typed after the blanks already there, so the saved note below shows trimming at both ends.
    typeText(field, QStringLiteral("بتدفع أول الشهر  "));
    EXPECT_TRUE(buttonsShown());
    findShown<QPushButton>(block, "saveNoteButton")->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(block) == QStringLiteral("الملاحظة اتحفظت"); }));
    EXPECT_FALSE(buttonsShown());
    EXPECT_EQ(run([mona](Db& db) { return customerById(db, mona)->notes; }),
              QStringLiteral("بتدفع أول الشهر"));

    // Cancel brings back the last saved note, not the one the card opened with.
    typeText(field, QStringLiteral(" وزيادة"));
    findShown<QPushButton>(block, "cancelNoteButton")->click();
    // The block opened with no note, so going back to its opening state would leave the field
    // empty here.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("بتدفع أول الشهر"));
    EXPECT_FALSE(buttonsShown());

    // A change elsewhere comes in while nothing is typed; typed text survives the next one.
    run([mona](Db& db) { setCustomerNote(db, mona, QStringLiteral("من مكان تاني")); });
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] { return field->toPlainText() == QStringLiteral("من مكان تاني"); }));
    field->setPlainText(QStringLiteral("بكتب دلوقتي"));
    run([mona](Db& db) { setCustomerNote(db, mona, QStringLiteral("تالت")); });
    bumpDataRevision(*scope);
    // Waits on savedNote and not on the field: it shows that the reload has arrived, without which
    // an unchanged field would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return block->savedNote() == QStringLiteral("تالت"); }));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("بكتب دلوقتي"));

    // Saving an empty field removes the note: the stored value is none, not an empty text, and the
    // message differs from that of a save.
    field->clear();
    findShown<QPushButton>(block, "saveNoteButton")->click();
    ASSERT_TRUE(
        waitUntil([&] { return shownSnackText(block) == QStringLiteral("الملاحظة اتمسحت"); }));
    EXPECT_EQ(run([mona](Db& db) { return customerById(db, mona)->notes; }), std::nullopt);
}

TEST_F(CustomerScreens, NoteCardIsReadOnlyWithoutManageCustomers) {
    // The mask has a right in it, but not the one to manage customers.
    signIn(UserRole::employee, 1);
    const auto mona = customerNamed(QStringLiteral("منى عادل"));
    const auto karim = customerNamed(QStringLiteral("كريم فتحي"));
    // setCustomerNote takes no user, so the note can be put in place while the employee is signed
    // in. It must come before rowOf reads the row.
    run([karim](Db& db) { setCustomerNote(db, karim, QStringLiteral("ملاحظة قديمة")); });
    auto rowOf = [this](std::int64_t id) {
        return run([id](Db& db) { return *customerById(db, id); });
    };
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* empty = new CustomerNoteBlock(*scope, rowOf(mona));
    auto* shown = new CustomerNoteBlock(*scope, rowOf(karim));
    v->addWidget(empty);
    v->addWidget(shown);
    navigator->push(page);
    runPostedEvents();
    // With no note to read and no right to write one, the block hides itself.
    EXPECT_FALSE(empty->isVisible());
    // Searched on the whole page, so neither block may offer a field to type in.
    EXPECT_EQ(findShown<QPlainTextEdit>(page, "noteField"), nullptr);
    auto* text = findShown<QLabel>(shown, "noteText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("ملاحظة قديمة"));
}
