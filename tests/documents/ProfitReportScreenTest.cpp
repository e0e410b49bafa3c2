/*
 * Drives the profit report screen in a test window over a test database and checks its figures,
 * chart, period, exports and access rules. A test writes sales, payments and expenses through the
 * fixture, opens the report through its gate, waits for the cards and then finds widgets by object
 * name. The clock stands still at 14 March 2025, on which the periods and expected figures depend.
 * Amounts are in piasters, 100 to the pound. Loading and saving finish later than the call that
 * starts them, so the checks wait on conditions.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/DateTimeValues.h"
#include "data/FieldValues.h"
#include "documents/Expenses.h"
#include "documents/ProfitReport.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ProfitReportScreen.h"
#include "kit/Dialogs.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/Permissions.h"
#include "security/PinLockout.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "security/ui/ProfitLockGate.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/MoneyText.h"
#include "testkit/Dates.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/PdfReaders.h"
#include "testkit/ScopeFixture.h"
#include "testkit/Screenshot.h"
#include "testkit/ShopRows.h"
#include "testkit/UiHost.h"
#include "testkit/UserRows.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

// The mask is converted to the signed integer that signIn takes.
std::int64_t allRights() {
    return static_cast<std::int64_t>(allPermissions().mask());
}

// Leaves out a single right, so that a refusal can be traced to it.
std::int64_t rightsWithout(Permission p) {
    return static_cast<std::int64_t>(withoutPermission(allPermissions(), p).mask());
}

// Today is Friday 2025-03-14 10:00; the period on screen starts as 1 .. 14 March.
class ProfitReportScreenTest : public ScopeFixture {
  protected:
    // The clock is set before any report is opened, because the period first shown is worked out
    // from today.
    void SetUp() override {
        Platform::setClock(clock);
        signIn(allRights());
    }
    // The order matters: the screens in the window work on the scope, so the window goes first and
    // the scope after it. Events posted by either are then run before the base fixture cleans up.
    void TearDown() override {
        host.reset();
        scope.reset();
        runPostedEvents();
        ScopeFixture::TearDown();
    }
    // May be called again in the middle of a test to change the user's rights under an open
    // screen.
    void signIn(std::int64_t permissions, UserRole role = UserRole::manager) {
        signInTestUser(*scope, role, permissions);
    }

    // Writes a sale settled in full at once: the down payment equals the value and nothing is
    // deferred. With its payment recorded, value − cost is gain already in hand, for example
    // 1500000 − 1000000 = 500000. The tests follow each call with a payment of the same amount.
    std::int64_t contract(std::int64_t value, std::int64_t cost, const QDateTime& sold,
                          SaleKind kind) {
        return run([=](Db& db) {
            auto c = testContractCompanion(insertTestCustomer(db), 1, value, sold);
            c.downPayment = value;
            c.totalDeferred = std::int64_t{0};
            c.cost = cost;
            c.saleKind = kind;
            return insertTestContract(db, c);
        });
    }
    // Records the money as a down payment, matching what contract() puts on the sale, with one
    // moment for both the payment and its creation.
    void payment(std::int64_t contractId, std::int64_t amount, const QDateTime& at) {
        run([=](Db& db) {
            db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, "
                                      "method, created_at) VALUES (?, ?, ?, ?, 0, ?)"),
                       {contractId, amount, unixSecondsOf(at), toSqlValue(PaymentKind::downPayment),
                        unixSecondsOf(at)});
        });
    }
    void expense(const QDateTime& at, std::int64_t amount) {
        run([=](Db& db) {
            insertExpense(db, expenseCompanion(at, amount, QStringLiteral("إيجار"), {}));
        });
    }
    // An installment sale and a cash sale this month, paid at the counter; a smaller gain
    // in each of the months before, one month of loss.
    void bothKinds() {
        // March gains 1500000 − 1000000 = 500000 on the installment sale and 800000 − 650000 =
        // 150000 on the cash sale, 650000 together.
        const auto i = contract(1500000, 1000000, day(2025, 3, 2), SaleKind::installment);
        payment(i, 1500000, day(2025, 3, 2));
        const auto c = contract(800000, 650000, day(2025, 3, 5), SaleKind::cash);
        payment(c, 800000, day(2025, 3, 5));
        // February is left out on purpose of the chart test, which expects an empty bar there;
        // December gets only the expense below.
        const std::pair<QDate, std::int64_t> months[] = {{QDate(2024, 10, 12), 300000},
                                                         {QDate(2024, 11, 12), 450000},
                                                         {QDate(2025, 1, 12), 200000}};
        for (const auto& [d, gain] : months) {
            // Sold at four times the gain and bought at three times, so exactly the gain is left:
            // 1200000 − 900000 = 300000 for October.
            const auto m = contract(gain * 4, gain * 3, d.startOfDay(), SaleKind::installment);
            payment(m, gain * 4, d.startOfDay());
        }
        expense(day(2024, 12, 3), 250000);  // December: a loss
    }

    // Enters through openProfit, so the gate's checks apply, and returns once the net card is
    // shown. The chart and the comparison are loaded separately; a test that needs them waits for
    // them as well. Tests in which the report must not appear at once call openProfit themselves.
    void open() {
        host.emplace();
        navigator = fillWithNavigator(host->window.get());
        openProfit(*scope, navigator);
        ASSERT_TRUE(waitUntil([&] { return findShown(navigator, "profitNetCard") != nullptr; }));
    }
    // A label that isn't shown gives an empty string, so the comparison fails instead of the test
    // crashing.
    QString labelText(const char* name) {
        auto* label = findShown<QLabel>(navigator, name);
        return label ? label->text() : QString();
    }
    ProfitReportView* view() { return findShown<ProfitReportView>(navigator, "profitReportView"); }
    bool shown(const char* name) { return findShown(navigator, name) != nullptr; }
    // The preset tiles share one object name and are told apart by their label. A missing tile is
    // reported as a failure here, since otherwise only a later check would fail, with a less clear
    // cause.
    void clickPreset(const QString& label) {
        for (ChoiceTile* t : navigator->findChildren<ChoiceTile*>(QStringLiteral("profitPreset")))
            if (t->isVisible() && t->label() == label) {
                QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
                return;
            }
        ADD_FAILURE() << "no tile " << label.toStdString();
    }
    // Collects from the presets and the tile for another period together, so comparing with a
    // one-entry list also proves that no second tile is selected.
    QStringList selectedTiles() {
        QStringList out;
        for (const char* name : {"profitPreset", "profitOtherPeriod"})
            for (ChoiceTile* t : navigator->findChildren<ChoiceTile*>(QString::fromLatin1(name)))
                if (t->isVisible() && t->isSelected()) out << t->label();
        return out;
    }

    // Midnight plus 36000 seconds, which is 10:00.
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(day(2025, 3, 14).addSecs(10 * 3600));
    // The exports end in these fakes, whose lists of revealed paths, shared files and print jobs
    // the tests read.
    DeliveryFakes fakes;
    // Optional, so that a test can write its rows and set rights before any window exists, and so
    // that TearDown can destroy the window early.
    std::optional<UiHost> host;
    Navigator* navigator = nullptr;
};

}  // namespace

TEST_F(ProfitReportScreenTest, BothKindsShowTheirCardsAndTheChart) {
    bothKinds();
    open();
    // The previous period must have loaded before the comparison line is checked for absence;
    // otherwise the check would pass only because the figures were still on their way.
    ASSERT_TRUE(waitUntil([&] {
        return shown("profitChartCard") && previousPeriodProfitProvider(*scope).state().hasData();
    }));
    // Installment 5000 and cash 1500 pounds of profit in hand, no expenses this month.
    EXPECT_EQ(labelText("profitNetTitle"), QStringLiteral("صافي مكسبك الفترة دي"));
    auto* net = findShown<AnimatedNumberText>(navigator, "profitNet");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->value(), 650000);
    EXPECT_TRUE(shown("profitMergeSwitch"));
    EXPECT_TRUE(shown("profitInstallmentCard"));
    EXPECT_TRUE(shown("profitCashCard"));
    // Both sales are fully paid, so the profit if all customers pay equals the profit in hand.
    EXPECT_EQ(labelText("profitIfAllPay"), formatMoney(650000));
    EXPECT_EQ(labelText("profitInHand"), formatMoney(650000));
    // 15 .. 28 February had nothing: no line; the selected tile is this month.
    EXPECT_FALSE(shown("profitComparison"));
    EXPECT_EQ(selectedTiles(), QStringList{QStringLiteral("الشهر ده")});
    EXPECT_EQ(labelText("profitPeriodText"), QStringLiteral("من 1 مارس 2025 لـ 14 مارس 2025"));

    // The chart: October .. March, December hanging below the zero line, the best month
    // (March) and the current one (the same) with their amounts.
    auto* chart = findShown<MonthNetChart>(navigator, "profitMonthChart");
    ASSERT_NE(chart, nullptr);
    // Room below the zero line is needed only for a loss, here December's.
    EXPECT_GT(chart->zeroLineAboveBottom(), 0);
    // QRect::bottom() is the last pixel row inside the rectangle, so the zero line is one below
    // it. Bars are numbered from the oldest month: 0 is October, 2 December, 5 March.
    const int zeroY = chart->barRect(5).bottom() + 1;
    EXPECT_EQ(chart->barRect(2).top(), zeroY);  // December hangs from the zero line
    EXPECT_TRUE(chart->barRect(4).isEmpty());   // February: nothing
    EXPECT_TRUE(chart->showsAmount(5));
    // October is neither the best month nor the current one, so it gets no amount, and neither
    // does the loss of December.
    EXPECT_FALSE(chart->showsAmount(0));
    EXPECT_FALSE(chart->showsAmount(2));
    // March with 650000 against November with 450000.
    EXPECT_GT(chart->barRect(5).height(), chart->barRect(1).height());
    const QRect december = chart->barRect(2);
    // The amounts of bars without a label are reached by clicking them; the tip gives the month
    // and the signed amount.
    QTest::mouseClick(chart, Qt::LeftButton, {}, december.center());
    EXPECT_EQ(chart->lastTip(), QStringLiteral("ديسمبر: ") + formatMoney(-250000));
    host->window->resize(800, 2200);
    saveScreenshot(*host->window, QStringLiteral("profit-both-kinds"));

    // The merge switch hides the two cards and changes no figure; it is stored.
    auto* merge = findShown<SwitchRow>(navigator, "profitMergeSwitch");
    merge->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !shown("profitInstallmentCard"); }));
    EXPECT_FALSE(shown("profitCashCard"));
    EXPECT_EQ(findShown<AnimatedNumberText>(navigator, "profitNet")->value(), 650000);
    EXPECT_TRUE(read(settingsProvider(*scope)).mergeProfitKinds);
    // The switch is looked up again, so the test doesn't depend on the screen keeping the same
    // widget after the setting changed.
    findShown<SwitchRow>(navigator, "profitMergeSwitch")->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return shown("profitInstallmentCard"); }));
    EXPECT_FALSE(read(settingsProvider(*scope)).mergeProfitKinds);
}

// The merge switch saves as every setting does: a save that fails says so in red, and the
// switch and the cards show the stored value again.
TEST_F(ProfitReportScreenTest, AMergeSwitchThatCannotBeSavedSaysSoAndShowsTheStoredValue) {
    bothKinds();
    open();
    ASSERT_TRUE(waitUntil([&] { return shown("profitInstallmentCard"); }));
    // Both statements are blocked because a setting may be saved by either one. The triggers come
    // after the report has opened, so only the save meets them; RAISE(ABORT) makes the statement
    // fail and undoes its changes.
    run([](Db& db) {
        for (const char* when : {"INSERT", "UPDATE"})
            db.execute(QStringLiteral("CREATE TRIGGER no_setting_%1 BEFORE %1 ON app_settings "
                                      "BEGIN SELECT RAISE(ABORT, 'read only'); END")
                           .arg(QString::fromLatin1(when)));
    });
    findShown<SwitchRow>(navigator, "profitMergeSwitch")->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(navigator) != nullptr; }));
    EXPECT_EQ(SnackBar::current(navigator)->background(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_FALSE(shownSnackText(navigator).isEmpty());
    EXPECT_FALSE(read(settingsProvider(*scope)).mergeProfitKinds);
    // The click has already moved the switch, so the test waits for it to come back. It is looked
    // up anew on each try, in case the screen was rebuilt meanwhile.
    ASSERT_TRUE(waitUntil([&] {
        auto* merge = findShown<SwitchRow>(navigator, "profitMergeSwitch");
        return merge && !merge->toggle()->isChecked() && shown("profitInstallmentCard");
    }));
    EXPECT_TRUE(shown("profitCashCard"));
}

// The report's right taken away while it is shown: the merge switch pressed before the screen
// follows is refused with the report's sentence, and the setting stays as it was.
TEST_F(ProfitReportScreenTest, TheMergeSwitchAsksTheRightAgainAtThePress) {
    bothKinds();
    open();
    ASSERT_TRUE(waitUntil([&] { return shown("profitInstallmentCard"); }));
    auto* merge = findShown<SwitchRow>(navigator, "profitMergeSwitch");
    ASSERT_NE(merge, nullptr);
    // No events are run between this change and the click, so the switch is still on screen
    // although the right is gone.
    signIn(0, UserRole::employee);
    merge->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return shownSnackText(navigator) == profitRightRefusal(); }));
    EXPECT_EQ(SnackBar::current(navigator)->background(), QColor::fromRgb(AppColor::errorRed));
    run([](Db&) {});  // a write sent at the press would have run by now
    EXPECT_FALSE(read(settingsProvider(*scope)).mergeProfitKinds);
    // Reads the table itself: not even a row saying false may have been written, which the
    // provider's value alone couldn't show.
    EXPECT_FALSE(awaitFuture(loadSettingsMap(scope->database()))
                     .contains(QStringLiteral("merge_profit_kinds")));
}

TEST_F(ProfitReportScreenTest, OneKindOnlyHidesTheSwitchAndALossSaysSo) {
    // The gain of 20000 less the expense of 50000 leaves a loss of 30000.
    const auto i = contract(100000, 80000, day(2025, 3, 2), SaleKind::installment);
    payment(i, 100000, day(2025, 3, 2));
    expense(day(2025, 3, 3), 50000);
    // 20 .. 28 February: a net of 100 pounds.
    const auto before = contract(40000, 30000, day(2025, 2, 20), SaleKind::installment);
    payment(before, 40000, day(2025, 2, 20));
    open();
    ASSERT_TRUE(waitUntil([&] { return shown("profitComparison"); }));
    // Without a cash sale there is nothing to merge or to split, so neither the switch nor the
    // card of one kind appears.
    EXPECT_FALSE(shown("profitMergeSwitch"));
    EXPECT_FALSE(shown("profitInstallmentCard"));
    EXPECT_EQ(labelText("profitNetTitle"), QStringLiteral("خسارة الفترة دي"));
    EXPECT_EQ(findShown<AnimatedNumberText>(navigator, "profitNet")->value(), -30000);
    // From 10000 in the period before to −30000 now is a fall of 40000, and 40000 / 10000 = 400%.
    // The percentage is measured against the earlier net, so it can exceed 100.
    EXPECT_EQ(labelText("profitComparisonText"), QStringLiteral("أقل من الفترة اللي فاتت بـ ") +
                                                     formatMoney(40000) +
                                                     QStringLiteral(" (400٪)"));
    // Taller than the window: the page scrolls, its cards keep their heights.
    auto* details = findShown<QWidget>(navigator, "profitDetails");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return details->height() >= details->minimumSizeHint().height(); }));
    saveScreenshot(*host->window, QStringLiteral("profit-loss"));
}

TEST_F(ProfitReportScreenTest, PresetsSetTheSharedPeriodAndTheFiguresFollow) {
    const auto i = contract(100000, 80000, day(2025, 2, 10), SaleKind::installment);
    payment(i, 100000, day(2025, 2, 10));
    open();
    // The only sale is in February, so this month starts at 0 and the later 20000 can only come
    // from the change of period.
    EXPECT_EQ(findShown<AnimatedNumberText>(navigator, "profitNet")->value(), 0);
    clickPreset(QStringLiteral("الشهر اللي فات"));
    // The range is read from the shared provider and not from the screen, and names the first and
    // last day of February.
    EXPECT_EQ(reportPeriodProvider(*scope).get(), (DateRange{day(2025, 2, 1), day(2025, 2, 28)}));
    ASSERT_TRUE(waitUntil([&] {
        auto* net = findShown<AnimatedNumberText>(navigator, "profitNet");
        return net && net->value() == 20000;
    }));
    EXPECT_EQ(selectedTiles(), QStringList{QStringLiteral("الشهر اللي فات")});
    // A range of no preset selects the other choice.
    reportPeriodProvider(*scope).set({day(2025, 2, 3), day(2025, 2, 11)});
    ASSERT_TRUE(
        waitUntil([&] { return selectedTiles() == QStringList{QStringLiteral("فترة تانية…")}; }));
}

TEST_F(ProfitReportScreenTest, ThePickedRangeBecomesThePeriodAndCancellingKeepsIt) {
    open();
    const DateRange before = reportPeriodProvider(*scope).get();
    auto* other = findShown<ChoiceTile>(navigator, "profitOtherPeriod");
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    ModalRoute* route = nullptr;
    // The condition also stores the route it finds, which the following lines use.
    ASSERT_TRUE(waitUntil([&] { return (route = ModalRoute::topOf(host->window.get())); }));
    auto* calendar = route->findChild<DatePickerCalendar*>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    // The calendar opens with the current period marked and ends at today by the fake clock, so no
    // future day can be picked.
    EXPECT_EQ(calendar->markedFirst(), QDate(2025, 3, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 3, 14));
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    route->findChild<QPushButton*>(QStringLiteral("datePickerCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(host->window.get()) == nullptr; }));
    EXPECT_EQ(reportPeriodProvider(*scope).get(), before);

    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    ASSERT_TRUE(waitUntil([&] { return (route = ModalRoute::topOf(host->window.get())); }));
    // The second dialog is a new one, so its calendar has to be found again; the earlier pointer
    // belonged to the dialog that was cancelled.
    calendar = route->findChild<DatePickerCalendar*>(QStringLiteral("datePickerCalendar"));
    // Two taps, the later day first.
    emit calendar->clicked(QDate(2025, 3, 9));
    emit calendar->clicked(QDate(2025, 3, 4));
    // The days are put in order whichever was tapped first: 9 then 4 March gives 4 to 9.
    EXPECT_EQ(calendar->markedFirst(), QDate(2025, 3, 4));
    EXPECT_EQ(calendar->markedLast(), QDate(2025, 3, 9));
    route->findChild<QPushButton*>(QStringLiteral("datePickerOk"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return reportPeriodProvider(*scope).get() == DateRange{day(2025, 3, 4), day(2025, 3, 9)};
    }));
}

TEST_F(ProfitReportScreenTest, TheExportsWriteTheShownFigures) {
    bothKinds();
    expense(day(2025, 3, 6), 700000);  // the net of sales goes below 0
    open();
    auto* button = findShown<QToolButton>(navigator, "profitExportButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("اطبع أو صدّر"));
    QStringList texts;
    // The comparison covers the order of the entries as well as their wording.
    for (QAction* a : button->menu()->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("اطبع التقرير"), QStringLiteral("ابعته PDF"),
                                  QStringLiteral("ملف إكسل (CSV)")}));

    button->menu()->findChild<QAction*>(QStringLiteral("exportCsv"))->trigger();
    // The file name carries both ends of the period, so exports of different periods get different
    // names.
    const QString path = folders.documents() + QLatin1Char('/') + reportsFolderName() +
                         QStringLiteral("/تقرير-الأرباح-2025-03-01-2025-03-14.csv");
    // The reveal serves as the sign that the export is done; only then is the file opened.
    ASSERT_TRUE(waitUntil([&] { return !fakes.revealer->revealed.isEmpty(); }));
    EXPECT_EQ(fakes.revealer->revealed, QStringList{path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The columns are installment, cash and total, in pounds: 5000 − 7000 = −2000, 1500, and −500
    // together. The whole expense falls on the installment column. The row is checked with its
    // CRLF ending.
    EXPECT_TRUE(
        text.contains(QStringLiteral("صافي البيع بعد المصاريف والمشطوب,-2000,1500,-500\r\n")))
        << text.toStdString();
    EXPECT_EQ(shownSnackText(navigator),
              QStringLiteral("الملف اتحفظ والمجلد اتفتح — دوس عليه مرتين يفتح بإكسل."));

    button->menu()->findChild<QAction*>(QStringLiteral("exportPdf"))->trigger();
    // The PDF gets a longer limit than the default wait, as laying it out takes more work than the
    // CSV.
    ASSERT_TRUE(waitUntil([&] { return !fakes.shareSheet->shared.isEmpty(); }, 30000));
    EXPECT_EQ(fakes.shareSheet->shared.first().fileName, QStringLiteral("تقرير-الأرباح.pdf"));
    const QString pdf = pdfText(fakes.shareSheet->shared.first().bytes);
    // The last of these texts is the notice that the report is not to be printed for a customer.
    for (const QString& piece :
         {QStringLiteral("تقرير الأرباح"), QStringLiteral("التقسيط مقابل الكاش"),
          QStringLiteral("متتطبعش لعميل")})
        EXPECT_TRUE(pdf.contains(piece)) << piece.toStdString() << "\n" << pdf.toStdString();
    savePdfImages(fakes.shareSheet->shared.first().bytes, QStringLiteral("profit-report-pdf"));

    button->menu()->findChild<QAction*>(QStringLiteral("exportPrint"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !fakes.printer->jobs.isEmpty(); }, 30000));
    // The print job has the document's name without the .pdf ending that the shared file carries.
    EXPECT_EQ(fakes.printer->jobs.first().name, QStringLiteral("تقرير-الأرباح"));
}

TEST_F(ProfitReportScreenTest, BehindTheProfitLockNothingIsBuiltOrReadBeforeThePin) {
    bothKinds();
    // The lock compares against a real user's PIN, so a stored user with a known one replaces the
    // user signed in by SetUp.
    const std::int64_t id = insertUserRow(scope->database(), QStringLiteral("المدير"),
                                          UserRole::manager, QStringLiteral("2468"), 0);
    currentUserProvider(*scope).setValue(
        SignedInUser{*run([id](Db& db) { return findUserById(db, id); })});
    storeSettingAndRaise(*scope, QStringLiteral("profit_lock"), QStringLiteral("true"));
    host.emplace();
    navigator = fillWithNavigator(host->window.get());
    // Called directly because open() waits for the net card, which can't appear before the PIN is
    // entered.
    openProfit(*scope, navigator);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
    // Gives a screen that was built or loaded behind the PIN dialog the chance to show up before
    // its absence is checked.
    runPostedEvents();
    // The PIN is asked: the report is not there yet, and none of its figures is being read.
    EXPECT_EQ(navigator->findChild<QWidget*>(QStringLiteral("profitReportScreen")), nullptr);
    EXPECT_EQ(navigator->findChild<QWidget*>(QStringLiteral("profitReportView")), nullptr);
    // The three providers hold the report's figures, the comparison and the chart; one that hasn't
    // started has read nothing.
    EXPECT_FALSE(profitReportProvider(*scope).started());
    EXPECT_FALSE(previousPeriodProfitProvider(*scope).started());
    EXPECT_FALSE(monthlyNetProvider(*scope).started());

    QWidget* pad =
        ModalRoute::topOf(host->window.get())->findChild<QWidget*>(QStringLiteral("currentPinPad"));
    ASSERT_NE(pad, nullptr);
    pressDigits(pad, QStringLiteral("2468"));
    ASSERT_TRUE(waitUntil([&] { return findShown(navigator, "profitNetCard") != nullptr; }));
    // The same provider has started after the PIN, which shows that the checks above looked at the
    // one the report uses.
    EXPECT_TRUE(profitReportProvider(*scope).started());
}

TEST_F(ProfitReportScreenTest, WithoutTheRightNothingIsReadOrExported) {
    bothKinds();
    signIn(rightsWithout(Permission::viewProfit), UserRole::employee);
    // The gate refuses and closes.
    host.emplace();
    navigator = fillWithNavigator(host->window.get());
    openProfit(*scope, navigator);
    // Waits for the refusal itself, so that the missing card below means refused and not merely
    // still loading.
    ASSERT_TRUE(waitUntil(
        [&] { return shownSnackText(navigator) == QStringLiteral("الأرباح مش من صلاحياتك."); }));
    EXPECT_EQ(findShown(navigator, "profitNetCard"), nullptr);

    // The screen itself, reached some other way, shows the refusal and exports nothing.
    auto* screen = new ProfitReportScreen(*scope);
    navigator->push(screen);
    ASSERT_TRUE(waitUntil([&] { return shown("profitRefused"); }));
    EXPECT_FALSE(shown("profitNetCard"));
    EXPECT_FALSE(profitReportProvider(*scope).started());
    EXPECT_FALSE(previousPeriodProfitProvider(*scope).started());
    EXPECT_FALSE(monthlyNetProvider(*scope).started());
    // The export is a coroutine; waiting for its end makes the empty list mean that nothing was
    // exported, not that it was still running.
    QCoro::waitFor(screen->view()->exportProfitCsv());
    EXPECT_TRUE(fakes.revealer->revealed.isEmpty());

    // A right taken away while the screen is open: the export asks again at the press.
    signIn(allRights(), UserRole::employee);
    ASSERT_TRUE(waitUntil([&] { return shown("profitNetCard"); }));
    // The export is called with no wait for the screen to follow, so it must ask for the right
    // itself.
    signIn(rightsWithout(Permission::viewProfit), UserRole::employee);
    QCoro::waitFor(screen->view()->exportProfitCsv());
    EXPECT_TRUE(fakes.revealer->revealed.isEmpty());
}

// Closed, the report's figures are computed no more after a write: they only go stale, and the
// report opened again shows the figures of the write.
TEST_F(ProfitReportScreenTest, ClosedItComputesNothingAfterAWriteAndOpenedAgainShowsItsFigures) {
    bothKinds();
    host.emplace();
    navigator = fillWithNavigator(host->window.get());
    // A page below the report, so that pop() has something to return to.
    navigator->push(new QLabel(QStringLiteral("home")));
    // Wants the data of the other two providers as well as the net, so that no first load is still
    // under way when the report is closed.
    const auto netShown = [&](std::int64_t piasters) {
        auto* net = findShown<AnimatedNumberText>(navigator, "profitNet");
        return net && net->value() == piasters &&
               previousPeriodProfitProvider(*scope).state().hasData() &&
               monthlyNetProvider(*scope).state().hasData();
    };
    openProfit(*scope, navigator);
    ASSERT_TRUE(waitUntil([&] { return netShown(650000); }));
    navigator->pop();
    // Lets the closed page finish going away, so that it no longer counts as a viewer of the
    // figures when the write comes.
    runPostedEvents();

    const auto i = contract(1000000, 800000, day(2025, 3, 10), SaleKind::installment);
    payment(i, 1000000, day(2025, 3, 10));
    // The helpers write rows straight into the database, so the change has to be announced by
    // hand.
    bumpDataRevision(*scope);
    run([](Db&) {});  // what the write set going on the worker has run
    runPostedEvents();
    // A second round, because results from the worker come back as posted events, and handling
    // those may send more work to it.
    run([](Db&) {});
    runPostedEvents();
    // Stale shows that the write reached the provider, and data still held shows that the old
    // result was neither dropped nor replaced; one computed anew would no longer be stale.
    const auto untouched = [](auto& provider) {
        return provider.isStale() && provider.heldState().hasData();
    };
    EXPECT_TRUE(untouched(profitReportProvider(*scope)));
    EXPECT_TRUE(untouched(previousPeriodProfitProvider(*scope)));
    EXPECT_TRUE(untouched(monthlyNetProvider(*scope)));

    openProfit(*scope, navigator);
    // The earlier 650000 plus the new sale's 1000000 − 800000 = 200000.
    EXPECT_TRUE(waitUntil([&] { return netShown(850000); }));
}
