/*
 * Tests the sale screens from the rules beneath them up to what is stored: which wizard step may
 * be left, the texts of the summary and the calculator, then the installment wizard, the cash
 * sale, the interest sheet and the calculator driven through their widgets. The widget tests share
 * a fixture that pushes a screen on a navigator, types and taps by object name, and waits for the
 * result. After a sale they let the screen give way to the customer's file and read the contract,
 * its months, payments and audit entry back from the database. Amounts typed are pounds; amounts
 * compared are piasters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "data/QueryHelpers.h"
#include "engine/CustomPlanState.h"
#include "engine/ui/CustomPlanSection.h"
#include "kit/ButtonPainter.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "sales/RecordSale.h"
#include "sales/Replan.h"
#include "sales/ui/CashSaleScreen.h"
#include "sales/ui/InstallmentSaleWizard.h"
#include "sales/ui/InterestSheet.h"
#include "sales/ui/PaymentMethodPicker.h"
#include "sales/ui/QuickCalculatorScreen.h"
#include "sales/ui/SaleFormPieces.h"
#include "security/ui/SettingsSections.h"
#include "shell/MoneyText.h"
#include "testkit/FakeDelivery.h"
#include "testkit/FakeUrlOpener.h"
#include "testkit/HomeShop.h"
#include "testkit/ModalChecks.h"
#include "testkit/Screenshot.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"
#include "testkit/Widgets.h"

namespace {

// ---- Rules under the screens ----

TEST(WizardCanGoNext, EachStepAsksForItsOwnFacts) {
    // Each row sets just the facts that matter to it and leaves the rest at their defaults, so
    // adding a fact to WizardStepFacts keeps the rows valid as long as its default is harmless.
    struct Case {
        const char* name;
        int step;
        WizardStepFacts facts;
        bool next;
    };
    PlanResult ok;
    const Case cases[] = {
        {"nobody yet", 0, {}, false},
        {"a picked customer", 0, {.customerPicked = true}, true},
        {"new form, spaces for a name", 0, {.newCustomerMode = true, .customerName = "   "}, false},
        {"new form, a name without a phone",
         0,
         {.newCustomerMode = true, .customerName = QStringLiteral("منى")},
         true},
        {"a name typed but the form is closed", 0, {.customerName = QStringLiteral("منى")}, false},
        {"no device", 1, {.deviceName = " "}, false},
        {"device and a sound plan", 1, {.deviceName = QStringLiteral("موبايل")}, true},
        {"plan with errors",
         1,
         {.deviceName = QStringLiteral("موبايل"), .planHasErrors = true},
         false},
        {"custom plan on but invalid",
         1,
         {.deviceName = QStringLiteral("موبايل"), .customPlanOn = true},
         false},
        {"custom plan on and valid",
         1,
         {.deviceName = QStringLiteral("موبايل"), .customPlanOn = true, .customPlanValid = true},
         true},
        {"review", 2, {}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(wizardCanGoNext(c.step, c.facts), c.next) << c.name;
}

TEST(WizardSummary, TheMonthlyLineSaysWhatTheScheduleHolds) {
    // Builds a plan from a bare schedule and derives the count and both end amounts from it, so
    // the fields cannot disagree with the list.
    const auto planOf = [](std::vector<std::int64_t> schedule) {
        PlanResult p;
        p.downPayment = 200000;
        p.months = static_cast<std::int64_t>(schedule.size());
        p.firstInstallment = schedule.empty() ? 0 : schedule.front();
        p.lastInstallment = schedule.empty() ? 0 : schedule.back();
        // Moved last, since the lines above still read the schedule's size, front and back.
        p.schedule = std::move(schedule);
        return p;
    };
    // Each case shares this opening; the part after it has three forms. Equal months give the
    // amount and the count, a smaller last month is named apart, and other uneven plans give their
    // total, as 50000 and 60000 become 110000 over 2 months.
    const QString head = QStringLiteral("سارة هياخد تلاجة\nدفع مقدم ") + formatMoney(200000) +
                         QStringLiteral("\nوهيدفع ");
    const std::pair<std::vector<std::int64_t>, QString> cases[] = {
        {std::vector<std::int64_t>(10, 100000),
         formatMoney(100000) + QStringLiteral(" كل شهر لمدة 10 شهر")},
        {{100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 18000},
         formatMoney(100000) + QStringLiteral(" كل شهر لمدة 9 شهر، والقسط الأخير ") +
             formatMoney(18000)},
        {{50000, 60000}, formatMoney(110000) + QStringLiteral(" على 2 شهر")},
        {{200000, 100000, 100000, 100000}, formatMoney(500000) + QStringLiteral(" على 4 شهر")},
        {{100000}, formatMoney(100000) + QStringLiteral(" كل شهر لمدة 1 شهر")},
    };
    for (const auto& [schedule, monthly] : cases)
        EXPECT_EQ(
            wizardSummaryText(QStringLiteral("سارة"), QStringLiteral("تلاجة"), planOf(schedule)),
            head + monthly)
            << schedule.size();
}

TEST(CustomPlanCard, DifferenceButtonFillsTheExactPiasters) {
    PlanResult plan;
    // The total must not be whole pounds: the month texts drop the piasters, and the difference
    // button has nothing to do otherwise.
    plan.totalDeferred = 100050;  // 1,000.50 pounds
    plan.schedule = {50025, 50025};
    plan.months = 2;
    CustomPlanState s;
    s.enabled = true;
    chooseCustomPlanMode(s, CustomPlanMode::perMonth, plan);
    EXPECT_EQ(s.monthTexts, (QStringList{"500", "500"}));  // whole pounds leave 50 piasters out
    // The texts say 500 + 500 pounds, which is 100000 piasters against a total of 100050, so 50
    // are not yet spread.
    EXPECT_EQ(perMonthDifference(s, plan), 50);
    EXPECT_EQ(perMonthDifferenceText(50),
              QStringLiteral("لسه فاضل ") + formatMoney(50) + QStringLiteral(" متوزعوش"));
    ASSERT_TRUE(putDifferenceOnLastMonth(s, plan));
    EXPECT_EQ(s.monthTexts.back(), QStringLiteral("500.50"));
    EXPECT_EQ(perMonthDifference(s, plan), 0);
    // With the difference gone the amounts match the total exactly, and the custom plan can be
    // computed.
    EXPECT_TRUE(computeCustomPlan(customPlanInputs(s), plan, 1000).has_value());
    // Switching away and back refills every month from the computed schedule.
    s.monthTexts[0] = "1";
    chooseCustomPlanMode(s, CustomPlanMode::fixed, plan);
    chooseCustomPlanMode(s, CustomPlanMode::perMonth, plan);
    EXPECT_EQ(s.monthTexts, (QStringList{"500", "500"}));
}

TEST(CustomPlanCard, SwitchTextsFollowThePlan) {
    PlanResult none;
    // A plan with no figures yet asks the user to enter them and shows no amount of zero.
    EXPECT_EQ(customPlanSwitchSubtitle(none, 0), QStringLiteral("اكتب الأرقام الأول"));
    PlanResult p;
    p.firstInstallment = 100000;
    p.months = 10;
    EXPECT_EQ(
        customPlanSwitchSubtitle(p, 0),
        QStringLiteral("المحسوب دلوقتي ") + formatMoney(100000) + QStringLiteral(" على 10 شهر"));
    // The second argument is the number of months already kept: the 10 remaining ones then run
    // from month 3 to month 12.
    EXPECT_EQ(customPlanSwitchSubtitle(p, 2),
              QStringLiteral("المحسوب دلوقتي ") + formatMoney(100000) +
                  QStringLiteral(" على 10 شهور فاضلة (من الشهر 3 لـ 12)"));
}

TEST(CalculatorTexts, ShareTextHasFiveOrSevenLines) {
    CalculatorInputs in;
    in.priceText = "12000";
    PlanResult even = computePlan(calculatorPlanInput(in));
    EXPECT_EQ(calculatorShareText(even, day(2024, 6, 15)).split(u'\n').size(), 5);
    in.downText = "1000";
    in.rateText = "7";
    PlanResult uneven = computePlan(calculatorPlanInput(in));
    // Asserted first, because the two extra lines belong to an uneven plan; an even one would make
    // the count of seven meaningless.
    ASSERT_TRUE(lastDiffersFromFirst(uneven));
    const QStringList lines = calculatorShareText(uneven, day(2024, 6, 15)).split(u'\n');
    EXPECT_EQ(lines.size(), 7);
    // The first installment is due one month after the 15 June passed in.
    EXPECT_EQ(lines[5], QStringLiteral("أول قسط: 15 يوليو 2024"));
    EXPECT_EQ(calculatorMonthOptions(48), (QList<int>{3, 6, 9, 12, 18, 24, 36, 48}));
}

TEST(CalculatorTexts, ASuggestionSaysTheChangeOfTheDownPaymentAndAnUnevenLastMonth) {
    struct Case {
        std::int64_t typed, suggested, first, last;
        QString detail;
    };
    // The detail gives the distance from what was typed and its direction: 150000 against 100000
    // says to add 50000, 90000 says to take off 10000. The last row also names the final
    // installment, as 125000 differs from 120000.
    const Case cases[] = {
        {100000, 150000, 120000, 120000,
         QStringLiteral("بمقدم ") + formatMoney(150000) + QStringLiteral(" — زوّد المقدم ") +
             formatMoney(50000)},
        {100000, 90000, 130000, 130000,
         QStringLiteral("بمقدم ") + formatMoney(90000) + QStringLiteral(" — قلّل المقدم ") +
             formatMoney(10000)},
        {100000, 110000, 120000, 125000,
         QStringLiteral("بمقدم ") + formatMoney(110000) + QStringLiteral(" — زوّد المقدم ") +
             formatMoney(10000) + QStringLiteral("، والقسط الأخير ") + formatMoney(125000)},
    };
    for (const Case& c : cases) {
        RoundingSuggestion s;
        s.downPayment = c.suggested;
        s.firstInstallment = c.first;
        s.lastInstallment = c.last;
        const CalculatorSuggestionText text = calculatorSuggestionText(s, c.typed);
        EXPECT_EQ(text.title, QStringLiteral("القسط يبقى ") + formatMoney(c.first));
        EXPECT_EQ(text.detail, c.detail);
    }
}

TEST(CalculatorTexts, TheResultCardShowsChosenMonthsAndTheLastInstallmentOnlyWhenTheyDiffer) {
    CalculatorInputs in;
    in.priceText = "12000";
    const PlanResult even = computePlan(calculatorPlanInput(in));
    // Passing the plan's own month count as the chosen one means the two agree, so the card has no
    // need to mention the choice.
    const CalculatorCardText plain = calculatorCardText(even, even.months);
    EXPECT_EQ(plain.months, QStringLiteral("لمدة 12 شهر"));
    EXPECT_FALSE(plain.showsChosen);
    EXPECT_FALSE(plain.showsLast);
    in.downText = "1000";
    in.rateText = "7";
    const PlanResult uneven = computePlan(calculatorPlanInput(in));
    // The plan runs 12 months while 18 were chosen. That mismatch is what a custom installment
    // causes, and the card then names the count it replaced.
    const CalculatorCardText custom = calculatorCardText(uneven, 18);
    EXPECT_TRUE(custom.showsChosen);
    EXPECT_EQ(custom.chosen, QStringLiteral("بدل 18 شهر — القسط المخصص"));
    EXPECT_TRUE(custom.showsLast);
    EXPECT_EQ(custom.last, QStringLiteral("والأخير ") + formatMoney(uneven.lastInstallment));
}

// ---- The screens ----

class SaleScreensTest : public HomeShopFixture {
  protected:
    // The fault hook is static and so outlives each screen and test. It is cleared here and again
    // in TearDown, so a test that ends early cannot make another one's sale fail.
    void SetUp() override {
        HomeShopFixture::SetUp();
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        InstallmentSaleWizard::followUpFault = nullptr;
    }
    void TearDown() override {
        InstallmentSaleWizard::followUpFault = nullptr;
        // The screens and the views they put aside go while the scope still lives.
        host.reset();
        // Runs the deletions that the closing window has posted, before the base class takes down
        // the scope they may still use.
        runPostedEvents();
        HomeShopFixture::TearDown();
    }
    // Pushes a new screen and waits for one of four names: the cash sale's save button, the
    // wizard's next button, the calculator's price field, or the page shown to a user who may not
    // sell. Another kind of screen would need its own name in this list. On a timeout the test is
    // marked failed, but the screen is still returned.
    template <class W>
    W* open() {
        auto* w = new W(*scope);
        navigator->push(w);
        EXPECT_TRUE(waitUntil([&] {
            return findShown(w, "saveButton") || findShown(w, "wizardNext") ||
                   findShown(w, "calcPrice") || findShown(w, "saleBlockedPage");
        }));
        return w;
    }
    QWidget* win() { return host->window.get(); }
    // The named widget once the screen shows it (null after the wait), by its C++ type.
    template <class W = QWidget>
    W* shown(QWidget* root, const char* name) {
        // The outcome of the wait is not looked at: the lookup after it decides, and gives null if
        // the widget never came or has another type.
        waitUntil([&] { return dynamic_cast<W*>(findShown(root, name)) != nullptr; });
        return dynamic_cast<W*>(findShown(root, name));
    }
    // Accepts the name of a plain text field or of a money field, whose inner input is then used.
    // It does not empty the field first, so a test that replaces a text clears or selects it
    // beforehand.
    void type(QWidget* root, const char* name, const QString& text) {
        auto* field = findShown<QLineEdit>(root, name);
        if (!field) {
            auto* money = findShown<MoneyField>(root, name);
            ASSERT_NE(money, nullptr) << name;
            field = money->input();
        }
        ASSERT_NE(field, nullptr) << name;
        // The field takes the keyboard focus before the keys are sent, as it would from a user's
        // click.
        field->setFocus();
        typeText(field, text);
    }
    // Waits for the widget, then taps it in the way its kind allows: its own tap, a button click,
    // or a press and release sent by hand to a card. Other kinds of widget fail the test, so a
    // renamed or replaced widget is noticed.
    void tap(QWidget* root, const char* name) {
        QWidget* w = shown(root, name);
        ASSERT_NE(w, nullptr) << name;
        // Widget classes without their own meta-object are told apart by their C++ type.
        if (auto* t = dynamic_cast<TapSurface*>(w)) return t->tap();
        if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->click();
        ASSERT_NE(dynamic_cast<PressCard*>(w), nullptr) << name;
        // Straight to the card, as its own press and release.
        const QPointF at = QRectF(w->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The release event carries no held button, as a real release does; a card that looks
            // at the held buttons would otherwise see the mouse still down.
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            // event() is protected in QWidget but public in QObject. The call is virtual, so going
            // through the base still reaches the card's own handler.
            static_cast<QObject*>(w)->event(&e);
        }
    }
    // Taps the row of the open choice sheet whose label starts with the text.
    bool tapChoiceRow(const QString& start) {
        // Searches the whole window, because the sheet is not a child of the screen that opened
        // it. It returns false while the row is not there yet, which lets callers repeat it inside
        // waitUntil until the sheet is up.
        for (auto* row : win()->findChildren<TapSurface*>())
            if (row->property("label").toString().startsWith(start) && row->isVisibleTo(win())) {
                QTest::mouseClick(row, Qt::LeftButton);
                return true;
            }
        return false;
    }
    // The screen's list of customers once it shows rows.
    LongListView* pickRows(QWidget* root) {
        // A list that is shown but still empty does not end the wait, since the customers arrive
        // after the screen does. After a timeout the list may be returned empty, or null.
        waitUntil([&] {
            auto* rows = findShown<LongListView>(root, "customerPickRows");
            return rows && rows->rowCount() > 0;
        });
        return findShown<LongListView>(root, "customerPickRows");
    }
    // Picks the first customer of the screen's search list.
    void pickFirstCustomer(QWidget* root) {
        ASSERT_TRUE(clickListRow(pickRows(root), 0));
        // The change button takes the place of the list once the choice is made, so its appearance
        // means the customer was accepted.
        ASSERT_TRUE(waitUntil([&] { return findShown(root, "changeCustomer"); }));
    }
    // Taps the shown choice tile of the label.
    bool tapTile(const QString& label) {
        // ChoiceTile has no meta-object of its own: told apart by its C++ type.
        for (auto* w : win()->findChildren<QWidget*>())
            if (auto* tile = dynamic_cast<ChoiceTile*>(w);
                tile && tile->label() == label && tile->isVisibleTo(win())) {
                // Clicks the middle of the tile itself, so the tile's own mouse handling is tested
                // and not just its slot.
                QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
                return true;
            }
        return false;
    }
    bool shownLabelStartingWith(const QString& start) {
        for (auto* label : win()->findChildren<QLabel*>())
            if (label->text().startsWith(start) && label->isVisibleTo(win())) return true;
        return false;
    }
    // Looked up on each use and not kept, because a step change may build the button anew.
    SaveButton* next(QWidget* root) { return findShown<SaveButton>(root, "wizardNext"); }
    // Moves on one step and returns once the new step has its own button. It cannot be used on the
    // review, where the same button saves the sale and the step number does not rise; the tests
    // click that one directly.
    void pressNext(InstallmentSaleWizard* w) {
        const int before = w->step();
        ASSERT_TRUE(next(w)->isButtonEnabled());
        next(w)->click();
        ASSERT_TRUE(waitUntil([&] { return w->step() == before + 1 && next(w); }));
    }
    // After a sale: the send offer is answered (no, unless sendToCustomer), then the screen must
    // give way to the customer's file.
    bool leftForCustomerFile() {
        // The waiting condition also acts: whenever a poll finds the send offer, it answers it.
        // The offer comes up at an unknown moment between the save and the customer's file, so it
        // cannot be answered in a fixed place.
        return waitUntil([&] {
            if (QWidget* offer = findShown(win(), "sendOfferDialog")) {
                if (sendToCustomer) saveScreenshot(*win(), QStringLiteral("sale_send_offer"));
                // Remembered so that a test can tell an offer that was answered from one that
                // never came.
                offered = true;
                if (sendToCustomer)
                    tap(offer, "sendOfferYes");
                else
                    tap(offer, "sendOfferNo");
            }
            return navigator->topPage() &&
                   navigator->topPage()->objectName() == QLatin1String("customerFileScreen");
        });
    }
    // Take the place of the clipboard and of showing saved files, and record what was sent to them
    // for the tests to read.
    DeliveryFakes fakes;
    // Must be set before leftForCustomerFile is called, which reads it when the offer appears.
    bool sendToCustomer = false;
    bool offered = false;
    Navigator* navigator = nullptr;
};

TEST_F(SaleScreensTest, WizardTakesTheSaleDefaultsOnce) {
    signIn(UserRole::manager);
    setting("default_months", "12");
    setting("rounding_unit", "500");
    setting("default_interest", "15");
    setting("default_margin_amount", "150050");
    auto* w = open<InstallmentSaleWizard>();
    // The settings arrive after the screen is built, so the fields are read once the wizard says
    // it has taken them.
    ASSERT_TRUE(waitUntil([&] { return w->defaultsApplied(); }));
    EXPECT_EQ(w->months(), 12);
    EXPECT_EQ(w->roundingUnit(), 500);
    EXPECT_EQ(w->interestValue(), 15.0);
    // The margin of 1500.50 pounds is shown as 1500: the field's default is whole pounds.
    EXPECT_EQ(w->marginText(), QStringLiteral("1500"));
    EXPECT_EQ(w->planInput().interestMode, InterestMode::totalPercent);
    setting("default_months", "6");
    setting("default_interest", "30");
    // Waits until the new settings have really loaded. Without it the unchanged months below could
    // just mean that the change had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return loadedSettings(*scope).defaultMonths == 6; }));
    runPostedEvents();
    EXPECT_EQ(w->months(), 12);
    EXPECT_EQ(w->interestValue(), 15.0);
}

TEST_F(SaleScreensTest, WizardPickersLeaveNoCaretInTheDeviceName) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    auto* w = open<InstallmentSaleWizard>();
    // The customer step opens with the keys in its search.
    auto* search = shown<QLineEdit>(w, "customerSearch");
    ASSERT_NE(search, nullptr);
    // The wizard puts the keys there by itself; the test has clicked nothing so far.
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == search; }));
    pickFirstCustomer(w);
    pressNext(w);
    // The device step opens with the keys in the device name.
    ASSERT_TRUE(
        waitUntil([&] { return QApplication::focusWidget() == findShown(w, "deviceName"); }));
    type(w, "deviceName", QStringLiteral("موبايل"));
    // Each entry pairs the tile that opens a picker with the way to answer that picker, so both go
    // through the same checks of focus and scrolling.
    const auto choices = std::vector<std::pair<const char*, std::function<void()>>>{
        {"monthsTile",
         [&] { ASSERT_TRUE(waitUntil([&] { return tapChoiceRow(QStringLiteral("10 شهر")); })); }},
        {"saleDateField",
         [&] {
             ASSERT_TRUE(waitUntil([&] { return findShown(win(), "datePickerOk") != nullptr; }));
             QTest::mouseClick(findShown<QPushButton>(win(), "datePickerOk"), Qt::LeftButton);
         }},
    };
    for (const auto& [opener, answer] : choices) {
        SCOPED_TRACE(opener);
        // The reader's place in the step, kept through the rebuild.
        auto* scroll = shown<QScrollArea>(w, "wizardScroll");
        ASSERT_NE(scroll, nullptr);
        // A page that barely scrolls would hide a lost position, so the range must be over 100
        // before its middle is used.
        ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 100; }));
        const int place = scroll->verticalScrollBar()->maximum() / 2;
        scroll->verticalScrollBar()->setValue(place);
        // A guarded pointer goes null when the tile is deleted. The check below needs that, as the
        // focus must sit on a new tile of the same name and not on the old one.
        QPointer<TapSurface> surface = shown<TapSurface>(w, opener);
        ASSERT_NE(surface, nullptr);
        QTest::mouseClick(surface.data(), Qt::LeftButton, {}, surface->rect().center());
        answer();
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()) == nullptr; }));
        // The page is built again; the keys stay on the tile the user tapped.
        ASSERT_TRUE(waitUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            return !surface && focused && focused->objectName() == QLatin1String(opener);
        })) << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("<none>"));
        EXPECT_TRUE(waitUntil([&] {
            auto* now = findShown<QScrollArea>(w, "wizardScroll");
            return now && now->verticalScrollBar()->value() == place;
        }));
        // A letter typed now must go to the focused tile. Had the rebuild handed the keys to the
        // device name, its text would have gained an "a".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        EXPECT_EQ(findShown<QLineEdit>(w, "deviceName")->text(), QStringLiteral("موبايل"));
    }
    EXPECT_EQ(w->months(), 10);
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("sale_wizard_after_date_picker"));
}

// The screen opens all the same and puts a closed page in place of its steps. Such a user
// therefore never gets the button that moves the sale on.
TEST_F(SaleScreensTest, WizardIsClosedToAUserWhoMayNotSell) {
    signIn(UserRole::employee, 1);  // record payments only
    auto* w = open<InstallmentSaleWizard>();
    EXPECT_NE(findShown(w, "saleBlockedPage"), nullptr);
    EXPECT_EQ(findShown(w, "wizardNext"), nullptr);
}

// A custom plan of nine months of 1,000 and a last one of 180: the review's summary says so,
// and never 1,000 over ten months.
TEST_F(SaleScreensTest, TheReviewSummarySaysALastMonthThatDiffers) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    auto* w = open<InstallmentSaleWizard>();
    pickFirstCustomer(w);
    pressNext(w);
    type(w, "deviceName", QStringLiteral("تلاجة شارب"));
    // The price is 10,000 + 2,000, and 4,350 down leaves 7,650. With a fifth of it added as
    // interest that is 9,180, which at 1,000 a month makes nine full months and a last one of 180.
    type(w, "costField", QStringLiteral("10000"));
    type(w, "marginField", QStringLiteral("2000"));
    type(w, "downField", QStringLiteral("4350"));
    auto* custom = shown<SwitchRow>(w, "customPlanSwitch");
    ASSERT_NE(custom, nullptr);
    custom->toggle()->click();
    auto* amount = shown<MoneyField>(w, "customPlanFixedAmount");
    ASSERT_NE(amount, nullptr);
    // Selected first, so that the typed amount replaces whatever the field was filled with.
    amount->input()->selectAll();
    amount->input()->setFocus();
    typeText(amount->input(), QStringLiteral("1000"));
    const std::vector<std::int64_t> agreed = {100000, 100000, 100000, 100000, 100000,
                                              100000, 100000, 100000, 100000, 18000};
    // The plan follows the typing with a delay, so it is compared inside a wait; on failure the
    // total and the month count tell which part went wrong.
    ASSERT_TRUE(waitUntil([&] { return w->plan().schedule == agreed; }))
        << w->plan().totalDeferred << " " << w->plan().schedule.size();
    ASSERT_TRUE(waitUntil([&] { return next(w) && next(w)->isButtonEnabled(); }));
    pressNext(w);
    auto* summary = shown<QLabel>(w, "reviewSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(),
              QStringLiteral("سارة حسن هياخد تلاجة شارب\nدفع مقدم ") + formatMoney(435000) +
                  QStringLiteral("\nوهيدفع ") + formatMoney(100000) +
                  QStringLiteral(" كل شهر لمدة 9 شهر، والقسط الأخير ") + formatMoney(18000));
    saveScreenshot(*win(), QStringLiteral("sale_wizard_review_last_differs"));
}

// A step the user goes on (or back) to opens at its top, wherever the step before was scrolled.
TEST_F(SaleScreensTest, EveryWizardStepOpensAtItsTop) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    // A low window makes the steps taller than their page, without which there would be nothing to
    // scroll.
    win()->resize(720, 760);
    auto* w = open<InstallmentSaleWizard>();
    pickFirstCustomer(w);
    pressNext(w);
    type(w, "deviceName", QStringLiteral("موبايل سامسونج A55"));
    type(w, "costField", QStringLiteral("10000"));
    type(w, "downField", QStringLiteral("2000"));
    QPointer<QScrollArea> device = shown<QScrollArea>(w, "wizardScroll");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(waitUntil([&] { return device->verticalScrollBar()->maximum() > 100; }));
    // Left at the very bottom, so a position carried over into the next step cannot pass for its
    // top.
    device->verticalScrollBar()->setValue(device->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return next(w) && next(w)->isButtonEnabled(); }));
    // The step that opens next, once its content is laid out, and where it stands.
    const auto stepScroll = [&](QPointer<QScrollArea>& before) -> QScrollArea* {
        QScrollArea* now = nullptr;
        waitUntil([&] {
            // While the old step's scroll area is alive the answer stays null, so its position is
            // never taken for the new step's. A range above 0 means the new content has been laid
            // out.
            now = before ? nullptr : findShown<QScrollArea>(w, "wizardScroll");
            return now && now->verticalScrollBar()->maximum() > 0;
        });
        // Lets late scroll changes happen before the position is read; one that comes after the
        // layout would otherwise be missed.
        runPostedEvents();
        return now;
    };
    pressNext(w);
    QPointer<QScrollArea> review = stepScroll(device);
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->verticalScrollBar()->value(), 0);
    // A scroll value of 0 is not enough by itself: the summary at the top must really be in view.
    EXPECT_TRUE(findShown(w, "reviewSummary")->visibleRegion().boundingRect().height() > 0);
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("sale_wizard_review_opens_at_its_top"));
    // Scrolled down and back: the device step opens at its top too.
    review->verticalScrollBar()->setValue(review->verticalScrollBar()->maximum());
    tap(w, "wizardBack");
    ASSERT_TRUE(waitUntil([&] { return w->step() == 1; }));
    QPointer<QScrollArea> again = stepScroll(review);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->verticalScrollBar()->value(), 0);
    EXPECT_EQ(findShown<QLineEdit>(w, "deviceName")->text(), QStringLiteral("موبايل سامسونج A55"));
}

// The sale price line shows once the cost and the margin are typed, in a place kept for it: the
// down payment under it does not move.
TEST_F(SaleScreensTest, TheSalePriceLineMovesNothingUnderItWhenItShows) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    auto* w = open<InstallmentSaleWizard>();
    pickFirstCustomer(w);
    pressNext(w);
    type(w, "costField", QStringLiteral("10000"));
    auto* down = findShown<MoneyField>(w, "downField");
    ASSERT_NE(down, nullptr);
    runPostedEvents();
    // Looked up with findChild, since findShown would not return a label that is still hidden.
    auto* price = w->findChild<QLabel*>(QStringLiteral("salePriceBox"));
    ASSERT_NE(price, nullptr);
    EXPECT_FALSE(price->isVisible());
    // Measured in the window and not in the parent, so a shift of a surrounding box counts as a
    // move too.
    const QPoint before = down->mapTo(win(), QPoint(0, 0));
    type(w, "marginField", QStringLiteral("1500"));
    ASSERT_TRUE(waitUntil([&] { return price->isVisible(); }));
    runPostedEvents();
    EXPECT_EQ(down->mapTo(win(), QPoint(0, 0)), before);
    // The line's lower edge stands above the field's upper edge, so the two do not overlap.
    EXPECT_LT(price->mapTo(win(), QPoint(0, price->height())).y(), before.y());
    saveScreenshot(*win(), QStringLiteral("sale_wizard_price_line"));
}

// The app bar's back arrow closes the wizard at once while nothing is typed, and asks first once
// a sale is under way: "كمّل البيعة" keeps it where it was.
TEST_F(SaleScreensTest, TheAppBarsBackAsksBeforeATypedSaleIsThrownAway) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    // Gives the wizard a page to go back to.
    navigator->push(new QWidget());
    // Guarded, because leaving the wizard may delete it while the test still compares against it.
    QPointer<InstallmentSaleWizard> untouched = open<InstallmentSaleWizard>();
    auto* back = shown<QToolButton>(untouched, "appBarBack");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_TRUE(waitUntil([&] { return navigator->topPage() != untouched.data(); }));
    EXPECT_EQ(ModalRoute::topOf(win()), nullptr);

    const auto contracts = [this] {
        return run([](Db& db) { return rowCount(db, QStringLiteral("contracts")); });
    };
    // Counted before the sale is begun, to show at the end that leaving it stored no contract.
    const std::int64_t before = contracts();
    QPointer<InstallmentSaleWizard> w = open<InstallmentSaleWizard>();
    pickFirstCustomer(w);
    pressNext(w);
    type(w, "deviceName", QStringLiteral("موبايل"));
    type(w, "costField", QStringLiteral("10000"));
    ASSERT_TRUE(waitUntil([&] { return next(w) && next(w)->isButtonEnabled(); }));
    pressNext(w);
    shown<QToolButton>(w, "appBarBack")->click();
    ASSERT_TRUE(waitUntil([&] { return findShown(win(), "confirmNo") != nullptr; }));
    EXPECT_TRUE(routeButtonsStandWhole(win()));
    saveScreenshot(*win(), QStringLiteral("sale_wizard_leave_question"));
    QTest::mouseClick(findShown<QPushButton>(win(), "confirmNo"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()) == nullptr; }));
    runPostedEvents();
    ASSERT_TRUE(w);
    EXPECT_EQ(navigator->topPage(), w.data());
    // Still on the review: declining keeps the step as well as the page.
    EXPECT_EQ(w->step(), 2);
    shown<QToolButton>(w, "appBarBack")->click();
    ASSERT_TRUE(waitUntil([&] { return findShown(win(), "confirmYes") != nullptr; }));
    QTest::mouseClick(findShown<QPushButton>(win(), "confirmYes"), Qt::LeftButton);
    // Either outcome counts as left: the wizard is already deleted, or another page is on top
    // while its deletion is still to come.
    EXPECT_TRUE(waitUntil([&] { return !w || navigator->topPage() != w.data(); }));
    EXPECT_EQ(contracts(), before);
}

// A phone on 10 months with a down payment and a first due date two months on, sold through the
// widgets; what is stored is what the review showed.
TEST_F(SaleScreensTest, APhoneSoldThroughTheWidgetsIsStoredAsReviewed) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    auto* w = open<InstallmentSaleWizard>();
    // No customer is picked yet, so the first step cannot be left; the same check on the next step
    // waits for a device name.
    EXPECT_FALSE(next(w)->isButtonEnabled());
    pickFirstCustomer(w);
    saveScreenshot(*win(), QStringLiteral("sale_wizard_customer"));
    pressNext(w);

    EXPECT_FALSE(next(w)->isButtonEnabled());
    type(w, "deviceName", QStringLiteral("موبايل سامسونج A55"));
    type(w, "costField", QStringLiteral("10000"));
    type(w, "marginField", QStringLiteral("2000"));
    type(w, "downField", QStringLiteral("2000"));
    tap(w, "monthsTile");
    ASSERT_TRUE(waitUntil([&] { return tapChoiceRow(QStringLiteral("10 شهر")); }));
    ASSERT_TRUE(waitUntil([&] { return w->months() == 10 && findShown(w, "firstDueTile"); }));
    // The shop's day is 15 June 2024, so "after two months" has to give 15 August. The tile is
    // waited for first, because choosing the months builds the step again.
    tap(w, "firstDueTile");
    ASSERT_TRUE(waitUntil([&] { return tapChoiceRow(QStringLiteral("بعد شهرين")); }));
    ASSERT_TRUE(
        waitUntil([&] { return w->firstDue() == day(2024, 8, 15) && findShown(w, "deviceName"); }));
    ASSERT_TRUE(waitUntil([&] { return next(w) && next(w)->isButtonEnabled(); }));
    waitForAnimations(win());
    // The serial is typed left to right; its hint still stands at the right, in the hint face.
    auto* serial = findShown<QLineEdit>(w, "deviceSerial");
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(serial->text().isEmpty());
    {
        const QImage shot = serial->grab().toImage();
        // Shrunk on each side to leave the frame and its rounded corners out, so that the ink
        // found belongs to the hint alone.
        const QRect inside = shot.rect().adjusted(4, Radius::l + 2, -4, -(Radius::l + 2));
        const InkColumns hint = inkColumns(shot, inside.topLeft(), inside);
        // The hint must begin in the right half of the field and end within 40 pixels of its right
        // edge.
        EXPECT_GT(hint.first, serial->width() / 2) << hint.first;
        EXPECT_GT(hint.last, serial->width() - 40) << hint.last << " of " << serial->width();
    }
    saveScreenshot(*win(), QStringLiteral("sale_wizard_device"));
    // The tiles' chevrons, as drawn, lead on toward the reading end.
    for (const char* tile : {"monthsTile", "interestTile", "firstDueTile"}) {
        QWidget* box = shown(w, tile);
        ASSERT_NE(box, nullptr) << tile;
        // Each tile has exactly one arrow that leads forward. Counting them catches a tile without
        // one, for which the loop would check nothing and pass.
        int chevrons = 0;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // IconLabel has no meta-object of its own: told apart by its C++ type.
            auto* chevron = dynamic_cast<IconLabel*>(label);
            if (!chevron || chevron->heading() != Heading::forward) continue;
            EXPECT_TRUE(drawnChevronPointsLeft(chevron->grab().toImage(), chevron->rect(),
                                               chevron->color()))
                << tile;
            ++chevrons;
        }
        EXPECT_EQ(chevrons, 1) << tile;
    }
    pressNext(w);

    // Copied while the review is open: the wizard goes away after the save, and the stored
    // contract is compared with these.
    const PlanResult reviewed = w->plan();
    const Schedule review = w->reviewSchedule();
    ASSERT_EQ(review.size(), 10u);
    EXPECT_EQ(review.front().dueDate, day(2024, 8, 15));
    auto* first = shown<LabelValueRow>(w, "reviewRow1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->labelView()->text(), QStringLiteral("قسط 1 — 15 أغسطس 2024"));
    EXPECT_EQ(first->valueView()->text(), formatMoney(review.front().amountDue));
    EXPECT_NE(findShown(w, "reviewMore"), nullptr);
    // The summary stands inside its card's padding: the name's first letter is whole.
    {
        auto* summary = shown<QLabel>(w, "reviewSummary");
        ASSERT_NE(summary, nullptr);
        const QWidget* card = summary->parentWidget();  // the card around it, a few levels up
        while (card && card->objectName() != QLatin1String("appCard") &&
               card->objectName() != QLatin1String("sectionCard"))
            card = card->parentWidget();
        ASSERT_NE(card, nullptr);
        // Moved into the card's coordinates so that it can be held against the padding. A QRect's
        // right and bottom are its last pixels inside, hence the "- 1" in the checks.
        const QRect r(summary->mapTo(card, QPoint()), summary->size());
        EXPECT_GE(r.left(), Space::l);
        EXPECT_LE(r.right(), card->width() - 1 - Space::l);
        EXPECT_GE(r.top(), Space::l);
        EXPECT_LE(r.bottom(), card->height() - 1 - Space::l);
        auto* scroll = w->findChild<QScrollArea*>();
        if (scroll) scroll->verticalScrollBar()->setValue(0);
        runPostedEvents();
    }
    // The back button's arrow is drawn in its label's ink, not dark on the dark button.
    {
        auto* back = shown<QPushButton>(w, "wizardBack");
        ASSERT_NE(back, nullptr);
        const QImage image = back->grab().toImage();
        const ButtonLabelRects parts = buttonLabelRects(*back);
        // The ink is lighter than the dark button, so the brightest grey in an area, from 0 to
        // 255, is taken as its ink. Icon and text may differ by 40, which leaves room for softened
        // edges but not for a dark icon.
        const auto brightest = [&](const QRect& area) {
            int best = 0;
            // Cut to the picture, since reading a pixel outside it is not valid.
            const QRect inside = area & image.rect();
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best;
        };
        ASSERT_FALSE(parts.icon.isEmpty());
        EXPECT_NEAR(brightest(parts.icon), brightest(parts.text), 40);
    }
    saveScreenshot(*win(), QStringLiteral("sale_wizard_review"));
    // On the review the same button saves the sale.
    next(w)->click();
    // Set before the wait that answers the offer, so this sale is the one that takes the "yes"
    // path.
    sendToCustomer = true;
    ASSERT_TRUE(leftForCustomerFile());
    // The offer was taken: the new contract's sheet saved as pictures, the welcome text copied.
    EXPECT_TRUE(offered);
    ASSERT_TRUE(waitUntil([&] { return !fakes.revealer->revealed.isEmpty(); }));
    EXPECT_TRUE(fakes.clipboard->text().startsWith(QStringLiteral("تم تسجيل عملية التقسيط")))
        << fakes.clipboard->text();

    // All of it is read in one database task, starting from the newest contract, which is the one
    // just sold.
    const auto [contract, rows, payments, log, customer] = run([](Db& db) {
        const std::int64_t id = intScalar(db, "SELECT max(id) FROM contracts");
        const Contract c = *contractById(db, id);
        return std::tuple(c, installmentsOfContract(db, id), paymentsOf(db, id), auditEntries(db),
                          *customerById(db, c.customerId));
    });
    EXPECT_EQ(navigator->topPage()->property("customerId").toLongLong(), customer.id);
    EXPECT_EQ(customer.name, QStringLiteral("سارة حسن"));
    EXPECT_EQ(customer.phone1, QStringLiteral("01012345678"));
    EXPECT_EQ(contract.deviceName, QStringLiteral("موبايل سامسونج A55"));
    EXPECT_EQ(contract.cashPrice, reviewed.cashPrice);
    // The 2,000 pounds typed are stored as 200000 piasters.
    EXPECT_EQ(contract.downPayment, 200000);
    EXPECT_EQ(contract.months, 10);
    EXPECT_EQ(contract.installmentAmount, reviewed.firstInstallment);
    EXPECT_EQ(contract.totalDeferred, reviewed.totalDeferred);
    // The day of the month comes from the first due date, 15 August.
    EXPECT_EQ(contract.dueDay, 15);
    ASSERT_EQ(rows.size(), review.size());
    // Compared row by row with the review, so a date or an amount worked out again in another way
    // while saving would show here.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].dueDate, review[i].dueDate) << i;
        EXPECT_EQ(rows[i].amountDue, review[i].amountDue) << i;
    }
    // The down payment is recorded as a payment of its own kind on the day of the sale; no
    // installment has been paid.
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].amount, 200000);
    EXPECT_EQ(payments[0].kind, PaymentKind::downPayment);
    EXPECT_EQ(payments[0].paidAt, day(2024, 6, 15));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().action, QStringLiteral("contract"));
    // The audit text gives the total in whole pounds, as the down payment plus what is owed with
    // interest, divided by 100.
    EXPECT_EQ(log.back().details,
              QStringLiteral("عقد جديد: موبايل سامسونج A55 — إجمالي %1 ج على 10 شهر")
                  .arg((reviewed.downPayment + reviewed.totalDeferred) / 100));
}

TEST_F(SaleScreensTest, ASaleOnTheLastOfJanuaryFallsDueOnFebruarysLastDay) {
    // 2024 is a leap year and February has no 31st, so a month after this day is 29 February.
    clock->set(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    signIn(UserRole::manager);
    const auto customerId = customer(QStringLiteral("علي"), QStringLiteral("0100"));
    bumpDataRevision(*scope);
    auto* w = open<InstallmentSaleWizard>();
    ASSERT_TRUE(clickListRow(pickRows(w), 0));
    ASSERT_TRUE(waitUntil([&] { return findShown(w, "pickedCustomerCard"); }));
    pressNext(w);
    type(w, "deviceName", QStringLiteral("تلاجة"));
    type(w, "costField", QStringLiteral("6000"));
    pressNext(w);
    const Schedule review = w->reviewSchedule();
    ASSERT_EQ(review.size(), 8u);
    EXPECT_EQ(review[0].dueDate, day(2024, 2, 29));
    // March follows the first due date's 29th and does not return to the 31st of the sale, and the
    // contract stores 29 as its due day to match.
    EXPECT_EQ(review[1].dueDate, day(2024, 3, 29));
    next(w)->click();
    ASSERT_TRUE(leftForCustomerFile());
    const auto [contract, rows] = run([](Db& db) {
        const std::int64_t id = intScalar(db, "SELECT max(id) FROM contracts");
        return std::pair(*contractById(db, id), installmentsOfContract(db, id));
    });
    EXPECT_EQ(contract.customerId, customerId);
    EXPECT_EQ(contract.dueDay, 29);
    ASSERT_EQ(rows.size(), review.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].dueDate, review[i].dueDate);
        EXPECT_EQ(rows[i].amountDue, review[i].amountDue);
    }
}

TEST_F(SaleScreensTest, AFailureAfterTheCommitNeverArmsTheSaveAgain) {
    signIn(UserRole::manager);
    // Makes the work that follows the stored sale throw. The contract is already in the database
    // by then, so the screen must not offer to save it again.
    InstallmentSaleWizard::followUpFault = [] { throw std::runtime_error("images failed"); };
    customer(QStringLiteral("حسام"), QString());
    auto* w = open<InstallmentSaleWizard>();
    pickFirstCustomer(w);
    pressNext(w);
    type(w, "deviceName", QStringLiteral("شاشة"));
    type(w, "costField", QStringLiteral("5000"));
    pressNext(w);
    QPointer<InstallmentSaleWizard> wizard(w);
    next(w)->click();
    ASSERT_TRUE(leftForCustomerFile());
    // Once the wizard is deleted, no button is left that could store the same sale twice.
    EXPECT_TRUE(waitUntil([&] { return wizard.isNull(); }));
    EXPECT_NE(shownSnackText(win()), QStringLiteral("تم حفظ البيع بنجاح"));  // the failure shown
    // One contract and one customer: the failure neither undid the sale nor repeated it.
    EXPECT_EQ(run([](Db& db) { return intScalar(db, "SELECT count(*) FROM contracts"); }), 1);
    EXPECT_EQ(run([](Db& db) { return intScalar(db, "SELECT count(*) FROM customers"); }), 1);
}

// The right to sell is asked again when the save is pressed, before the screen has caught up
// with a change of the signed-in user; and a sale to a new customer whose follow-up fails still
// makes one customer and one contract.
TEST_F(SaleScreensTest, TheSaveAsksAgainForTheRightToSell) {
    signIn(UserRole::employee);
    customer(QStringLiteral("حسام"), QString());
    auto* w = open<InstallmentSaleWizard>();
    pickFirstCustomer(w);
    pressNext(w);
    type(w, "deviceName", QStringLiteral("شاشة"));
    type(w, "costField", QStringLiteral("5000"));
    pressNext(w);
    signIn(UserRole::employee, allRightsBut({Permission::createSales}));
    next(w)->click();  // the same turn: the screen still shows its save
    // Read without waiting, as the right is checked in the press itself before any database work
    // is begun.
    EXPECT_EQ(shownSnackText(win()), QStringLiteral("البيع الجديد مقفول على حسابك. كلّم صاحب "
                                                    "المحل لو محتاج الصلاحية دي."));
    runPostedEvents();
    EXPECT_EQ(run([](Db& db) { return intScalar(db, "SELECT count(*) FROM contracts"); }), 0);
}

TEST_F(SaleScreensTest, AFailedFollowUpAfterANewCustomersSaleMakesOneOfEach) {
    signIn(UserRole::manager);
    // Here the customer is created together with the sale, so a repeated save would double the
    // customer as well as the contract.
    InstallmentSaleWizard::followUpFault = [] { throw std::runtime_error("images failed"); };
    auto* w = open<InstallmentSaleWizard>();
    ASSERT_TRUE(waitUntil([&] { return findShown(w, "newCustomerTile") != nullptr; }));
    tap(w, "newCustomerTile");
    ASSERT_TRUE(waitUntil([&] { return findShown(w, "customerName") != nullptr; }));
    type(w, "customerName", QStringLiteral("عميل جديد"));
    type(w, "customerPhone", QStringLiteral("01098765432"));
    pressNext(w);
    type(w, "deviceName", QStringLiteral("غسالة"));
    type(w, "costField", QStringLiteral("8000"));
    pressNext(w);
    next(w)->click();
    // The press lands on the button as it stands during the save. The counts of one below hold
    // just because it is ignored.
    next(w)->click();  // a second press while it saves
    ASSERT_TRUE(leftForCustomerFile());
    EXPECT_EQ(run([](Db& db) { return intScalar(db, "SELECT count(*) FROM contracts"); }), 1);
    EXPECT_EQ(run([](Db& db) { return intScalar(db, "SELECT count(*) FROM customers"); }), 1);
}

TEST_F(SaleScreensTest, EarlierPaymentsAreAskedOnlyOfAUserWhoRecordsPayments) {
    customer(QStringLiteral("قديم"), QString());
    // The first value has the single bit for making sales; 255 sets the lowest eight bits and so
    // includes recording payments.
    for (const std::int64_t permissions :
         {std::int64_t{1 << int(Permission::createSales)}, std::int64_t{255}}) {
        signIn(UserRole::employee, permissions);
        auto* w = open<InstallmentSaleWizard>();
        pickFirstCustomer(w);
        pressNext(w);
        type(w, "deviceName", QStringLiteral("غسالة"));
        type(w, "costField", QStringLiteral("3000"));
        // Three months back: the calendar answers as if the day had been tapped.
        tap(w, "saleDateField");
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()); }));
        // Closes the calendar's route with a date as its result, which is what choosing a day
        // would hand back to the wizard.
        ModalRoute::topOf(win())->close(QVariant(day(2024, 3, 10)));
        ASSERT_TRUE(waitUntil([&] { return findShown(w, "saleDateNote"); }));
        pressNext(w);
        next(w)->click();
        const bool asks = permissions == 255;
        if (asks) {
            // "أيوة، أسجّلها" opens the earlier payments of the new contract; the sale goes on to
            // the customer's file once they are closed.
            ASSERT_TRUE(waitUntil([&] { return findShown(win(), "confirmDialog"); }));
            // From 10 March to the shop's 15 June three whole months have passed, and the question
            // names that number.
            EXPECT_NE(findShown<QLabel>(win(), "dialogMessage")->text().indexOf("بقاله 3 شهر"), -1);
            tap(win(), "confirmYes");
            ASSERT_TRUE(waitUntil([&] {
                return navigator->topPage()->property("screenName").toString() ==
                       QLatin1String("earlier_payments");
            }));
            // The page opened must belong to the contract just stored and not to an older one of
            // the same customer.
            const qlonglong newest =
                run([](Db& db) { return intScalar(db, "SELECT max(id) FROM contracts"); });
            EXPECT_EQ(navigator->topPage()->property("contractId").toLongLong(), newest);
            navigator->pop();
        }
        ASSERT_TRUE(leftForCustomerFile());
        if (!asks) {
            // Checked once the customer's file is open, when the sale has run its course and a
            // question would have come up already.
            EXPECT_EQ(findShown(win(), "confirmDialog"), nullptr);
        }
        // Returns to the first page so that the second user starts from the same place.
        navigator->popToFirst();
    }
}

// Both sale screens list every customer on an empty search, by name, each with his phone or
// "من غير تليفون".
TEST_F(SaleScreensTest, TheCustomerListShowsEachNameWithItsPhone) {
    signIn(UserRole::manager);
    customer(QStringLiteral("سارة حسن"), QStringLiteral("01012345678"));
    customer(QStringLiteral("يوسف"), QString());
    customer(QStringLiteral("منى عادل"), QStringLiteral("0100 123 4567"));
    // In order of name, although the rows were inserted in another order. The phone is shown as it
    // was typed, spaces included.
    const QList<QStringList> expected{{QStringLiteral("سارة حسن"), QStringLiteral("01012345678")},
                                      {QStringLiteral("منى عادل"), QStringLiteral("0100 123 4567")},
                                      {QStringLiteral("يوسف"), QStringLiteral("من غير تليفون")}};
    for (const bool cash : {false, true}) {
        // The casts give both sides of the choice one type, which the conditional operator needs.
        QWidget* screen = cash ? static_cast<QWidget*>(open<CashSaleScreen>())
                               : static_cast<QWidget*>(open<InstallmentSaleWizard>());
        LongListView* rows = pickRows(screen);
        ASSERT_NE(rows, nullptr);
        QList<QStringList> texts;
        for (int i = 0; i < rows->rowCount(); ++i) texts << rows->textsOf(i);
        EXPECT_EQ(texts, expected);
        // The phone stands at the right under the name, as the name does: its last ink is near
        // the list's right edge in the lower half of the first row.
        const QRect first = rows->visualRect(rows->model()->index(0, 0));
        const QImage shot = rows->viewport()->grab().toImage();
        const QRect phoneLine(first.left(), first.center().y() + 2, first.width(),
                              first.height() / 2 - 4);
        const InkColumns phone = inkColumns(shot, phoneLine.topLeft(), phoneLine);
        ASSERT_GE(phone.first, 0);
        // The ink must start in the right half, so a phone number drawn from the left edge fails
        // even if some stray mark stands at the right.
        EXPECT_GT(phone.first, first.width() / 2) << phone.first;
        EXPECT_GT(phone.last, first.right() - 40) << phone.last << " of " << first.right();
        // Three rows fit: the list is as tall as they are and does not scroll.
        EXPECT_EQ(rows->verticalScrollBar()->maximum(), 0);
        saveScreenshot(*win(), cash ? QStringLiteral("cash_sale_customer_list_few")
                                    : QStringLiteral("sale_wizard_customer_list_few"));
        navigator->pop();
        runPostedEvents();
    }
}

// On a shop of 20,000 customers the empty search of both sale screens lists every one of them,
// painted by the long list rather than built a widget each; a row far down is picked, and a
// search narrows the list.
TEST_F(SaleScreensTest, EveryCustomerOfABigShopIsListedWithoutAWidgetEach) {
    signIn(UserRole::manager);
    constexpr int many = 20000;
    // Twenty thousand inserts take more than the usual bound of a wait under the sanitizers
    // on a loaded machine: the wait is for the insert's end, with a bound to match its size.
    auto filled = scope->database().run([&](Db& db) {
        // One transaction for all the rows, as twenty thousand separate commits would take far
        // longer.
        db.transaction([&] {
            for (int i = 0; i < many; ++i) {
                CustomersCompanion c;
                // Padded with zeros to five digits, so sorting by name gives the order of the
                // numbers and row i holds customer i. Without the padding "10" would sort before
                // "2".
                c.name = QStringLiteral("عميل %1").arg(i, 5, 10, QLatin1Char('0'));
                // Even numbers get a phone and odd ones do not, so the first two rows cover both
                // kinds of line.
                if (i % 2 == 0) c.phone1 = QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0'));
                db.insert(schema::customers(), columnValues(c));
            }
        });
    });
    awaitFuture(filled, 120000);
    bumpDataRevision(*scope);
    for (const bool cash : {false, true}) {
        SCOPED_TRACE(cash ? "cash sale" : "installment sale");
        QWidget* screen = cash ? static_cast<QWidget*>(open<CashSaleScreen>())
                               : static_cast<QWidget*>(open<InstallmentSaleWizard>());
        LongListView* rows = pickRows(screen);
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->rowCount(), many);
        // The whole screen holds far fewer widgets than the list has rows.
        EXPECT_LT(screen->findChildren<QWidget*>().size(), 500);
        EXPECT_EQ(rows->textsOf(0),
                  (QStringList{QStringLiteral("عميل 00000"), QStringLiteral("01000000000")}));
        EXPECT_EQ(rows->textsOf(1),
                  (QStringList{QStringLiteral("عميل 00001"), QStringLiteral("من غير تليفون")}));
        // Inside the page the list is a few rows tall and scrolls within itself.
        EXPECT_LT(rows->height(), 800);
        if (!cash) saveScreenshot(*win(), QStringLiteral("sale_wizard_customer_list"));
        // The last row lies far outside the first view: the list must scroll to it and still map
        // the click to the right customer.
        rows->scrollToRow(many - 1);
        ASSERT_TRUE(rows->shownRows());
        EXPECT_EQ(rows->shownRows()->second, many - 1);
        ASSERT_TRUE(clickListRow(rows, many - 1));
        ASSERT_TRUE(waitUntil([&] { return findShown(screen, "pickedCustomerCard"); }));
        QStringList card;
        for (auto* l : findShown(screen, "pickedCustomerCard")->findChildren<QLabel*>())
            card << l->text();
        EXPECT_TRUE(card.contains(QStringLiteral("عميل 19999"))) << card.join(u'|').toStdString();

        tap(screen, "changeCustomer");
        ASSERT_TRUE(waitUntil([&] { return findShown<QLineEdit>(screen, "customerSearch"); }));
        type(screen, "customerSearch", QStringLiteral("عميل 1999"));
        EXPECT_TRUE(waitUntil([&] {
            auto* found = findShown<LongListView>(screen, "customerPickRows");
            // The text matches the customers 19990 to 19999. Number 01999 does not match, because
            // its padding zero stands between the word and the digits.
            return found && found->rowCount() == 10;
        }));
        navigator->pop();
        runPostedEvents();
    }
}

TEST_F(SaleScreensTest, ACashSaleIsCompletedWithTheWholePrice) {
    signIn(UserRole::manager);
    customer(QStringLiteral("يوسف"), QString());
    auto* s = open<CashSaleScreen>();
    pickFirstCustomer(s);
    type(s, "deviceName", QStringLiteral("لابتوب"));
    type(s, "costField", QStringLiteral("10000"));
    auto* save = findShown<SaveButton>(s, "saveButton");
    EXPECT_FALSE(save->isButtonEnabled());  // no price yet, and no message about it
    type(s, "priceField", QStringLiteral("9000"));
    // 9,000 against a cost of 10,000 is a loss of 1,000 pounds. The text names it as a loss and
    // shows the amount without a minus sign.
    EXPECT_EQ(findShown<QLabel>(s, "cashProfitText")->text(),
              QStringLiteral("الخسارة: ") + formatMoneyExact(100000));
    auto* price = findShown<MoneyField>(s, "priceField")->input();
    // Cleared first, since typing would add to the 9000 already there.
    price->clear();
    typeText(price, QStringLiteral("12000"));
    EXPECT_EQ(findShown<QLabel>(s, "cashProfitText")->text(),
              QStringLiteral("مكسبك: ") + formatMoneyExact(200000));
    auto* picker = findShown<PaymentMethodPicker>(s, "cashMethodPicker");
    ASSERT_NE(picker, nullptr);
    picker->chips()[1]->click();  // wallet
    // Choosing a method may build the form again, so the profit line is waited for before the
    // picture and the save.
    ASSERT_TRUE(waitUntil([&] { return findShown(s, "cashProfitText"); }));
    saveScreenshot(*win(), QStringLiteral("cash_sale"));
    findShown<SaveButton>(s, "saveButton")->click();
    ASSERT_TRUE(leftForCustomerFile());
    EXPECT_EQ(shownSnackText(win()), QStringLiteral("تم تسجيل البيعة"));
    const auto [contract, rows, payments, log] = run([](Db& db) {
        const std::int64_t id = intScalar(db, "SELECT max(id) FROM contracts");
        return std::tuple(*contractById(db, id), installmentsOfContract(db, id), paymentsOf(db, id),
                          auditEntries(db));
    });
    EXPECT_EQ(contract.saleKind, SaleKind::cash);
    EXPECT_EQ(contract.status, ContractStatusKind::completed);
    // The margin is the price less the cost, 12,000 - 10,000 pounds, and not something the user
    // typed.
    EXPECT_EQ(contract.margin, 200000);
    EXPECT_EQ(contract.cashPrice, 1200000);
    // The whole price counts as the down payment, so the contract has no months and no
    // installments and is complete from the start.
    EXPECT_EQ(contract.downPayment, 1200000);
    EXPECT_EQ(contract.months, 0);
    // The installment fields of a cash contract still hold values; these two are what such a sale
    // stores when the request names no others.
    EXPECT_EQ(contract.roundingUnit, 1000);
    EXPECT_EQ(contract.marginType, MarginType::percent);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].amount, 1200000);
    EXPECT_EQ(payments[0].method, PaymentMethod::wallet);
    EXPECT_EQ(log.back().details, QStringLiteral("بيعة كاش: لابتوب — 12000 ج"));
}

// The profit shows under the page in a place kept for it: the page keeps its height, so the
// fields and the payment chips stay where they were, and its text stands off the window's edge.
TEST_F(SaleScreensTest, TheCashProfitBarCoversNothingAndKeepsOffTheEdge) {
    signIn(UserRole::manager);
    customer(QStringLiteral("يوسف"), QString());
    // The lowest window matters most: there the page has the least room, and a bar that took its
    // space only when shown would push the fields.
    for (const int height : {1024, 760, 600}) {
        SCOPED_TRACE(height);
        win()->resize(720, height);
        auto* s = open<CashSaleScreen>();
        pickFirstCustomer(s);
        type(s, "deviceName", QStringLiteral("لابتوب"));
        type(s, "costField", QStringLiteral("10000"));
        auto* picker = findShown<PaymentMethodPicker>(s, "cashMethodPicker");
        ASSERT_NE(picker, nullptr);
        // Climbs from the picker to the scroll area around it, as that area's visible part is what
        // the bar must not cover.
        auto* scroll = picker->parentWidget();
        while (scroll && !qobject_cast<QScrollArea*>(scroll)) scroll = scroll->parentWidget();
        ASSERT_NE(scroll, nullptr);
        QWidget* viewport = static_cast<QScrollArea*>(scroll)->viewport();
        runPostedEvents();
        // Worked out on each call, so the same expression gives the page's lower edge before and
        // after the profit appears.
        const auto foot = [&] { return viewport->mapTo(win(), QPoint(0, viewport->height())).y(); };
        // Measured while the price is still empty, so the profit bar has nothing to show yet.
        const int footBefore = foot();
        const QPoint chipsBefore = picker->mapTo(win(), QPoint(0, 0));
        type(s, "priceField", QStringLiteral("12000"));
        auto* text = findShown<QLabel>(s, "cashProfitText");
        ASSERT_NE(text, nullptr);
        runPostedEvents();
        EXPECT_EQ(foot(), footBefore);
        EXPECT_EQ(picker->mapTo(win(), QPoint(0, 0)), chipsBefore);
        auto* banner = findShown(s, "cashProfitBanner");
        ASSERT_NE(banner, nullptr);
        // The bar begins at or below the page's lower edge, so it lies over none of the fields.
        EXPECT_GE(banner->mapTo(win(), QPoint(0, 0)).y(), foot());
        const QRect inWindow(text->mapTo(win(), QPoint(0, 0)), text->size());
        EXPECT_GE(win()->width() - 1 - inWindow.right(), Space::l);
        EXPECT_GE(inWindow.left(), Space::l);
        if (height == 600) saveScreenshot(*win(), QStringLiteral("cash_sale_profit_bar_small"));
        navigator->pop();
        runPostedEvents();
    }
}

// A sale that fails leaves no new customer behind, on either screen's path.
TEST_F(SaleScreensTest, AFailedSaleLeavesNoNewCustomer) {
    SaleRequest request;
    request.newCustomer.name = QStringLiteral("مؤقت");
    request.deviceName = QStringLiteral("جهاز");
    request.dueDay = 40;  // refused by the sale
    // The plan itself is valid, which leaves the due day as the reason for the refusal.
    request.plan = cashPlan(100000, 120000);
    request.saleDate = day(2024, 6, 15);
    request.options.saleKind = SaleKind::cash;
    // The customer belongs to the same write as the sale: when the sale is refused, no customer
    // row may remain.
    EXPECT_ANY_THROW(run([&](Db& db) { return recordSale(db, "", request); }));
    EXPECT_EQ(run([](Db& db) { return rowCount(db, "customers"); }), 0);
    // The same request with a possible day goes through, which shows that the day alone caused the
    // failure and that the failed try left nothing in the way.
    request.dueDay = 15;
    const RecordedSale sale = run([&](Db& db) { return recordSale(db, "", request); });
    EXPECT_EQ(run([](Db& db) { return rowCount(db, "customers"); }), 1);
    EXPECT_GT(sale.contractId, 0);
}

TEST_F(SaleScreensTest, InterestSheetKeepsAFixedAmountAndConvertsRates) {
    // The task is kept and not awaited yet, so the test can work on the open sheet; awaitTask
    // collects the answer once the sheet is closed.
    auto pending = showInterestSheet(win(), InterestMode::fixedAmount, 12, 150050);
    auto* field = shown<QLineEdit>(win(), "interestValue");
    ASSERT_NE(field, nullptr);
    // A fixed amount is held in piasters and shown in pounds. Closing the sheet untouched must
    // give back exactly 150050, without losing the 50.
    EXPECT_EQ(field->text(), QStringLiteral("1500.50"));
    saveScreenshot(*win(), QStringLiteral("interest_sheet_fixed"));
    tap(win(), "interestDone");
    const auto kept = awaitTask(std::move(pending));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mode, InterestMode::fixedAmount);
    EXPECT_EQ(kept->value, 150050.0);

    auto rates = showInterestSheet(win(), InterestMode::totalPercent, 12, 20);
    ASSERT_NE(shown<QLineEdit>(win(), "interestValue"), nullptr);
    ASSERT_TRUE(tapTile(QStringLiteral("نسبة كل شهر")));
    // 20 percent over 12 months is 1.6667 a month once rounded to four decimals.
    ASSERT_TRUE(waitUntil([&] {
        auto* f = findShown<QLineEdit>(win(), "interestValue");
        return f && f->text() == QStringLiteral("1.6667");
    }));
    ASSERT_TRUE(waitUntil(
        [&] { return shownLabelStartingWith(QStringLiteral("يعني 20.0004% على المبلغ كله")); }));
    saveScreenshot(*win(), QStringLiteral("interest_sheet_monthly"));
    ASSERT_TRUE(tapTile(QStringLiteral("نسبة على كل المبلغ")));
    ASSERT_TRUE(waitUntil([&] {
        // Switching back multiplies the rounded monthly figure, 1.6667 x 12 = 20.0004. The sheet
        // works from what it shows and does not recall the 20 it was opened with.
        return findShown<QLineEdit>(win(), "interestValue")->text() == QStringLiteral("20.0004");
    }));
    tap(win(), "interestDone");
    const auto back = awaitTask(std::move(rates));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mode, InterestMode::totalPercent);
    EXPECT_DOUBLE_EQ(back->value, 20.0004);
}

// Digits typed in the other scripts are taken as the Western digits of the same value, in the
// sale screens' phone fields and in the interest sheet's value.
TEST_F(SaleScreensTest, DigitFieldsTakeArabicIndicAndPersianDigits) {
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {"Arabic-Indic", QStringLiteral("٠١٠١٢٣"), QStringLiteral("010123")},
        {"Persian", QStringLiteral("۰۱۱۴۵"), QStringLiteral("01145")},
        {"mixed with other characters", QStringLiteral("٠١٠ ۱۲-3x"), QStringLiteral("010123")},
    };
    // The field keeps digits alone and turns each into its Western form; in the last case the
    // space, the dash and the letter are dropped.
    for (const Case& c : cases) {
        SaleTextField::Options options;
        options.label = QStringLiteral("رقم التليفون");
        options.phone = true;
        auto* phone = wizardTextField(options);
        phone->show();
        auto* line = static_cast<QLineEdit*>(phone->input());
        line->setFocus();
        typeText(line, c.typed);
        EXPECT_EQ(phone->text(), c.kept) << c.name;
        delete phone;
    }
    auto pending = showInterestSheet(win(), InterestMode::totalPercent, 12, 0);
    auto* field = shown<QLineEdit>(win(), "interestValue");
    ASSERT_NE(field, nullptr);
    field->clear();
    field->setFocus();
    // Eastern digits with a Western decimal point: the value needs the point kept, which a phone
    // field would drop.
    typeText(field, QStringLiteral("١٢.٥٥"));
    EXPECT_EQ(field->text(), QStringLiteral("12.55"));
    tap(win(), "interestDone");
    const auto choice = awaitTask(std::move(pending));
    ASSERT_TRUE(choice);
    EXPECT_DOUBLE_EQ(choice->value, 12.55);
}

TEST_F(SaleScreensTest, CalculatorQuotesTwelveMonthsAtTwentyPercent) {
    auto* c = open<QuickCalculatorScreen>();
    ASSERT_TRUE(waitUntil([&] { return c->defaultsApplied(); }));
    EXPECT_NE(shown(c, "calcEmpty"), nullptr);
    type(c, "calcPrice", QStringLiteral("12000"));
    // Checked right after typing, without a wait: the calculator works out its plan as the text
    // changes.
    ASSERT_TRUE(c->showsResults());
    const PlanResult p = c->plan();
    // 12,000 pounds with no down payment are financed whole. 20 percent adds 2,400, and 14,400
    // over twelve months is 1,200 each, with nothing left for an uneven last month.
    EXPECT_EQ(p.financed, 1200000);
    EXPECT_EQ(p.interestAmount, 240000);
    EXPECT_EQ(p.totalDeferred, 1440000);
    EXPECT_EQ(p.schedule, std::vector<std::int64_t>(12, 120000));
    EXPECT_EQ(p.totalPaid, 1440000);
    EXPECT_EQ(shown<LabelValueRow>(c, "calcBreakdownTotal")->valueView()->text(),
              formatMoney(1440000));
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("calculator"));
    tap(c, "calcCopy");
    ASSERT_EQ(fakes.clipboard->texts.size(), 1);
    const QString copied = fakes.clipboard->text();
    // Five lines, as the months are equal; an uneven plan would add two.
    EXPECT_EQ(copied.split(u'\n').size(), 5);
    EXPECT_EQ(shownSnackText(win()), QStringLiteral("الأرقام اتنسخت"));
    // The same text goes out as the message of a chat link without a number.
    auto opener = std::make_shared<FakeUrlOpener>();
    Platform::setUrlOpener(opener);
    tap(c, "calcShare");
    ASSERT_EQ(opener->opened.size(), 1);
    // The text is percent-encoded, since its line breaks, spaces and Arabic letters would not
    // survive in a link as they are.
    EXPECT_EQ(opener->opened.front().toEncoded(),
              QByteArrayLiteral("https://wa.me/?text=") + QUrl::toPercentEncoding(copied));

    // A down payment equal to the price leaves nothing to finance. That is not an error, so the
    // calculator says it is covered and takes the result card away.
    type(c, "calcDown", QStringLiteral("12000"));
    EXPECT_FALSE(c->showsResults());
    EXPECT_NE(shown(c, "calcCovered"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !findShown(c, "calcResultCard"); }));
    auto* down = findShown<MoneyField>(c, "calcDown")->input();
    down->clear();
    // Above the price it is an error instead, with a message of its own, and there are still no
    // results.
    typeText(down, QStringLiteral("13000"));
    EXPECT_FALSE(c->showsResults());
    auto* error = shown<InfoBox>(c, "calcError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("المقدم أكبر من سعر الجهاز"));

    // Eastern digits typed are shown Western, as every figure around them.
    down->clear();
    typeText(down, QStringLiteral("٢٠٠٠"));
    EXPECT_EQ(down->text(), QStringLiteral("2000"));
    // A valid down payment brings the results back after the error: 12,000 - 2,000 leaves 10,000
    // pounds to finance.
    ASSERT_TRUE(waitUntil([&] { return c->showsResults(); }));
    EXPECT_EQ(c->plan().financed, 1000000);
}

TEST_F(SaleScreensTest, CalculatorWantedInstallmentBelowTheFinancedAmountWarns) {
    auto* c = open<QuickCalculatorScreen>();
    ASSERT_TRUE(waitUntil([&] { return c->defaultsApplied(); }));
    type(c, "calcPrice", QStringLiteral("10000"));
    tap(c, "calcOtherMonths");
    ASSERT_TRUE(waitUntil([&] { return tapChoiceRow(QStringLiteral("10 شهر")); }));
    ASSERT_TRUE(waitUntil([&] { return c->inputs().months == 10; }));
    tap(c, "calcWantedToggle");
    ASSERT_TRUE(waitUntil([&] { return findShown(c, "calcWanted"); }));
    // 10,000 pounds over 10 months is 1,000 a month before any interest, so 900 can never pay the
    // price off. The notice names that 1,000 as the least possible.
    type(c, "calcWanted", QStringLiteral("900"));
    auto* notice = shown<InfoBox>(c, "calcNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(),
              QStringLiteral("القسط ده أقل من اللازم — حتى من غير أي نسبة القسط هيبقى ") +
                  formatMoney(100000) + QStringLiteral(" على الأقل."));
}

}  // namespace
