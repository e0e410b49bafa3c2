// The contract's sheets and handlers on a small shop: settlement, repossession, deletion, the
// due day and the undo of the last payment, each through its widgets; and the interest sheet.
#include <QCoroTask>
#include <QTest>
#include <QToolButton>

#include "ContractScreensFixture.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "sales/ContractDeletion.h"
#include "sales/ui/ContractSheets.h"
#include "sales/ui/InterestSheet.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDelivery.h"
#include "testkit/PdfReaders.h"

namespace {

// Runs the contract's dialogs the way a page does: a handler is a coroutine that opens a sheet and
// finishes only when the sheet is answered. A test starts the handler, keeps its task in a local
// variable, finds the sheet with waitForRoute, works its widgets, and spins the event loop until a
// captured flag shows that the handler has returned. Only then are the snack and the stored
// contract read. The flag and the other captured locals have to outlive the coroutine. The tests
// of deletion figures and interest texts further down call plain functions and need no window.
class ContractSheetsTest : public ContractScreensFixture {
  public:
    Contract contract(std::int64_t id) {
        return run([id](Db& db) { return *contractById(db, id); });
    }
    std::optional<Contract> maybeContract(std::int64_t id) {
        return run([id](Db& db) { return contractById(db, id); });
    }
    // The page the handlers run from.
    QWidget* screen() { return navigator->topPage(); }
};

}  // namespace

TEST_F(ContractSheetsTest, SettlementShowsTheDiscountAndClosesTheContract) {
    bool closed = false;
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto taskBody = [&]() -> QCoro::Task<void> {
        // The answer is stored in a local that the test polls. The last argument is what remains
        // on the contract in piasters, here 4000 ج, and the sheet measures the typed amount
        // against it.
        closed = co_await openSettlementSheet(*scope, screen(), phone, 400000);
    };
    auto task = taskBody();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    // The sheet is found by object name and cast without a check, so this name must belong to a
    // SettlementSheet and to nothing else.
    auto* sheet = static_cast<SettlementSheet*>(
        route->findChild<QWidget*>(QStringLiteral("settlementSheet")));
    ASSERT_NE(sheet, nullptr);
    // Looks the box up on every call, so a wait that uses it sees the current text even if the box
    // was replaced. With no box shown it gives an empty string, which matches none of the expected
    // texts.
    const auto status = [&] {
        auto* box = findShown<InfoBox>(sheet, "settlementStatus");
        return box ? box->text() : QString();
    };
    auto* button = findShown<QPushButton>(sheet, "settleButton");
    EXPECT_EQ(status(), QStringLiteral("اكتب المبلغ اللي هيدفعه، والخصم هيتحسب لوحده."));
    EXPECT_FALSE(button->isEnabled());
    // 4500 ج is more than the 4000 ج left, so the sheet must name the limit and keep the button
    // off.
    typeMoney(sheet, "settlementAmount", QStringLiteral("4500"));
    EXPECT_TRUE(waitUntil([&] {
        return status() == QStringLiteral("المبلغ أكبر من الباقي (") + formatMoney(400000) +
                               QStringLiteral(")");
    })) << status().toStdString();
    EXPECT_FALSE(button->isEnabled());
    // No interest in this contract: the one quick amount is the whole remainder.
    EXPECT_EQ(sheet->findChildren<ChoiceTile*>(QStringLiteral("settlementPreset")).size(), 1);
    // 4000 − 3500 leaves a discount of 500 ج, which is 50000 piasters. The same figure must turn
    // up in the status, in the snack and in the contract's writeOff.
    typeMoney(sheet, "settlementAmount", QStringLiteral("3500"));
    EXPECT_TRUE(waitUntil([&] {
        return status() == QStringLiteral("الخصم: ") + formatMoney(50000) +
                               QStringLiteral(" — هيتسجل على العقد وهيتخصم من أرباح الشهر.");
    })) << status().toStdString();
    // Asserted, because a click on a disabled button does nothing and the test would then fail
    // later, while waiting for the confirmation.
    ASSERT_TRUE(button->isEnabled());
    button->click();
    answer("confirmYes");
    // The flag turns true only after the confirmation has been answered and the handler has
    // returned, so the contract can be read from here on.
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("العقد اتقفل بخصم ") + formatMoney(50000));
    const Contract c = contract(phone);
    EXPECT_EQ(c.status, ContractStatusKind::completed);
    EXPECT_EQ(c.writeOff, 50000);
}

TEST_F(ContractSheetsTest, RepossessionWritesOffWhatRemains) {
    bool closed = false;
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto taskBody = [&]() -> QCoro::Task<void> {
        closed = co_await openSettlementSheet(*scope, screen(), phone, 400000);
    };
    auto task = taskBody();
    ModalRoute* route = waitForRoute();
    auto* sheet = static_cast<SettlementSheet*>(
        route->findChild<QWidget*>(QStringLiteral("settlementSheet")));
    // The same sheet serves both ways of closing. The mode is set directly on it, and the new
    // button is awaited because the parts may change on a later turn.
    sheet->setMode(SettlementSheet::Mode::repossession);
    ASSERT_TRUE(waitUntil([&] { return findShown(sheet, "repossessButton") != nullptr; }));
    ASSERT_NE(findShown(sheet, "repossessionNote"), nullptr);
    // The spaces around the text must not reach the contract. The stored note is the day of the
    // repossession, a dash and the trimmed text.
    findShown<QLineEdit>(sheet, "repossessionNote")->setText(QStringLiteral("  رجع سليم "));
    findShown<QPushButton>(sheet, "repossessButton")->click();
    answer("confirmYes");
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("العقد اتقفل والخسارة اتسجلت"));
    const Contract c = contract(phone);
    EXPECT_EQ(c.status, ContractStatusKind::defaulted);
    // Nothing more is paid in this mode, so the whole 4000 ج counts as loss, unlike the
    // settlement, which writes off only the difference.
    EXPECT_EQ(c.writeOff, 400000);
    EXPECT_EQ(c.notes, OptText(QStringLiteral("اتسحب الجهاز يوم 2024/6/15 — رجع سليم")));
}

TEST_F(ContractSheetsTest, DeletionNeedsTheRightAndAConfirmation) {
    // Without the right to delete, the sheet still opens and shows the impact, but a notice stands
    // where the button would be.
    signIn(UserRole::employee, 1);  // recordPayments only
    bool deleted = false;
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto firstBody = [&]() -> QCoro::Task<void> {
        deleted = co_await openDeleteContractSheet(*scope, screen(), phone);
    };
    auto first = firstBody();
    ModalRoute* route = waitForRoute();
    ASSERT_TRUE(waitUntil([&] { return findShown(route, "deleteImpactCard") != nullptr; }));
    EXPECT_NE(findShown(route, "deleteNotAllowed"), nullptr);
    EXPECT_EQ(findShown(route, "deleteContractButton"), nullptr);
    dismissRoute();
    // The first sheet must be gone before the second is opened, because waitForRoute takes
    // whatever route is on top and could hand back the old one.
    ASSERT_TRUE(waitUntil([&] { return !ModalRoute::topOf(window()); }));
    EXPECT_FALSE(deleted);

    signIn(UserRole::manager);
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto secondBody = [&]() -> QCoro::Task<void> {
        deleted = co_await openDeleteContractSheet(*scope, screen(), phone);
    };
    auto second = secondBody();
    route = waitForRoute();
    // The button appears only once the sheet has loaded its figures and knows the user's rights,
    // so it also stands for the impact card being ready.
    ASSERT_TRUE(waitUntil([&] { return findShown(route, "deleteContractButton") != nullptr; }));
    // Phone: 2000 ج came in against a cost of 6000 ج.
    EXPECT_TRUE(findShown<InfoBox>(route, "deleteImpactCard")
                    ->text()
                    .startsWith(QStringLiteral("خسارتك لو حذفته: ")));
    findShown<QPushButton>(route, "deleteContractButton")->click();
    // Deleting takes two steps: the sheet's own button, then the confirmation that opens over it.
    answer("confirmDeleteContractButton");
    ASSERT_TRUE(waitUntil([&] { return deleted; }));
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("العقد اتحذف نهائيًا"));
    // Read through maybeContract, because contract() dereferences the result and needs a row that
    // exists.
    EXPECT_FALSE(maybeContract(phone));
}

// The parts of a sheet one under the other: its direct children that it shows, in their order.
QList<QWidget*> shownParts(QWidget* sheet) {
    QList<QWidget*> parts;
    QLayout* column = sheet->layout();
    // A sheet without a layout gives an empty list. Spacers and nested layouts have no widget and
    // are skipped, and isVisibleTo leaves out hidden children without depending on whether the
    // window itself is shown.
    for (int i = 0; column && i < column->count(); ++i)
        if (QWidget* w = column->itemAt(i)->widget(); w && w->isVisibleTo(sheet)) parts << w;
    return parts;
}

// The name does three jobs: it becomes the suffix of the test's name, so it may hold only letters,
// digits and underscores; it names the screenshot; and a name starting with "Repossession"
// switches the settlement sheet to that mode.
struct ContractSheetCase {
    const char* name;
    const char* sheet;
    int windowHeight;
};

// Adds the table of sheets and window heights to the fixture, so one layout test runs for each of
// them.
class ContractSheetLayout : public ContractSheetsTest,
                            public ::testing::WithParamInterface<ContractSheetCase> {};

TEST_P(ContractSheetLayout, ItsPartsStandWholeInsideTheSheetsInset) {
    const ContractSheetCase c = GetParam();
    window()->resize(720, c.windowHeight);
    runPostedEvents();
    const QString which = QString::fromLatin1(c.sheet);
    // This lambda is not a coroutine itself: it only picks a handler and returns its task. That is
    // why it can be called on the spot and thrown away, unlike the named lambdas elsewhere that
    // have to stay alive.
    auto showing = [&]() -> QCoro::Task<bool> {
        if (which == QLatin1String("deleteContractSheet"))
            return openDeleteContractSheet(*scope, screen(), fridge);
        return openSettlementSheet(*scope, screen(), fridge, 600000);
    }();
    ModalRoute* route = waitForRoute();
    ASSERT_NE(route, nullptr);
    auto* sheet = route->findChild<QWidget*>(which);
    ASSERT_NE(sheet, nullptr);
    // Each sheet has its own last button to wait for. The parts are measured only after it shows,
    // since loading could still add to them.
    const char* ready =
        which == QLatin1String("deleteContractSheet") ? "deleteContractButton" : "settleButton";
    ASSERT_TRUE(waitUntil([&] { return findShown(sheet, ready) != nullptr; }));
    if (QString::fromLatin1(c.name).startsWith(QLatin1String("Repossession"))) {
        static_cast<SettlementSheet*>(sheet)->setMode(SettlementSheet::Mode::repossession);
        ASSERT_TRUE(waitUntil([&] { return findShown(sheet, "repossessButton") != nullptr; }));
    }
    runPostedEvents();
    waitForAnimations(window());
    QWidget* panel = route->panel();
    // On a busy machine the sheet may take a few turns to settle its cards' heights.
    const auto settled = [&] {
        const QList<QWidget*> shown = shownParts(sheet);
        for (int i = 0; i < shown.size(); ++i) {
            const QWidget* w = shown[i];
            // A part with wrapped text needs more height the narrower it is, so it is asked for
            // its height at its present width. Other parts answer with their minimum size hint.
            const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                      : w->minimumSizeHint().height();
            if (w->height() < needed) return false;
            if (i > 0 && w->mapTo(panel, QPoint()).y() <
                             shown[i - 1]->mapTo(panel, QPoint()).y() + shown[i - 1]->height())
                return false;
        }
        return shown.size() >= 4;
    };
    // The result is deliberately not checked here. If the layout never settles, the loop below
    // fails with the number of the part and the measure that is wrong.
    waitUntil(settled);
    const QList<QWidget*> parts = shownParts(sheet);
    ASSERT_GE(parts.size(), 4);
    for (int i = 0; i < parts.size(); ++i) {
        const QWidget* w = parts[i];
        // Positions are taken in the panel's coordinates, so they can be compared with its edges
        // and with one another.
        const QRect r(w->mapTo(panel, QPoint()), w->size());
        // Nothing touches the sheet's sides or its rounded top.
        EXPECT_GE(r.left(), Space::l) << i;
        // QRect::right() is the last pixel inside the rectangle, hence the −1. In a panel 400 wide
        // with an inset of 16, the largest value allowed is 383.
        EXPECT_LE(r.right(), panel->width() - 1 - Space::l) << i;
        // Only the first part has to keep the inset from the top. The later ones are held by the
        // check against the part above them.
        EXPECT_GE(r.top(), i == 0 ? Space::l : 0) << i;
        // Each card keeps the height its rows need and stands under the one before.
        const int needed =
            w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
        EXPECT_GE(w->height(), needed) << i;
        if (i > 0) {
            const QWidget* above = parts[i - 1];
            EXPECT_GE(r.top(), above->mapTo(panel, QPoint()).y() + above->height()) << i;
        }
    }
    // In the short window the panel has to stop at the window's height, however much its content
    // would like.
    EXPECT_LE(panel->height(), window()->height());
    snap(QStringLiteral("contract_sheet_") + QString::fromLatin1(c.name));
    dismissRoute();
    // A dismissed sheet must answer false, which means nothing was settled or deleted. The task is
    // moved into awaitTask, so showing cannot be used after this.
    EXPECT_FALSE(awaitTask(std::move(showing)));
}

// The deletion sheet runs at three heights, since a window with room to spare and one that is too
// short strain the layout in opposite ways. The lambda at the end gives the runs readable names
// instead of numbers.
INSTANTIATE_TEST_SUITE_P(
    Sheets, ContractSheetLayout,
    ::testing::Values(ContractSheetCase{"Settlement", "settlementSheet", 1024},
                      ContractSheetCase{"Repossession", "settlementSheet", 1024},
                      ContractSheetCase{"Deletion", "deleteContractSheet", 1024},
                      ContractSheetCase{"DeletionTallWindow", "deleteContractSheet", 1800},
                      ContractSheetCase{"DeletionShortWindow", "deleteContractSheet", 640}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContractSheetsTest, DueDayChangeMovesTheOpenMonthsOrSaysThereAreNone) {
    const auto change = [&](std::int64_t id, int tileDay) {
        // The bundle is read anew for each change, so the handler starts from the due day that the
        // previous call stored.
        const ContractBundle b = readProvider(*contractBundleProvider(*scope, id));
        bool done = false;
        // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
        auto taskBody = [&]() -> QCoro::Task<void> {
            co_await askDueDayChange(*scope, screen(), b);
            done = true;
        };
        auto task = taskBody();
        ModalRoute* route = waitForRoute();
        // The tiles share one object name and are told apart by their day property. If no tile has
        // the day asked for, nothing is clicked and the wait below fails.
        for (auto* tile : route->findChildren<ChoiceTile*>(QStringLiteral("dueDayTile")))
            if (tile->property("day").toInt() == tileDay)
                QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        EXPECT_TRUE(waitUntil([&] { return done; }));
    };
    const QStringList before = auditActions();
    change(phone, 10);  // the current day: nothing
    // Choosing the day already set has to end the handler quietly, with no log entry and no snack.
    EXPECT_EQ(auditActions(), before);
    EXPECT_EQ(shownSnackText(window()), QString());
    change(phone, 20);
    // Four installments move, not five: the paid month of April keeps its date.
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("موعد السداد بقى يوم 20 — اتغيّر 4 قسط"));
    EXPECT_EQ(contract(phone).dueDay, 20);
    change(washer, 5);  // every month paid
    // The washer has no open month left, so the handler reports that instead of a number of moved
    // installments.
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("مفيش أقساط مفتوحة تتغيّر"));
}

TEST_F(ContractSheetsTest, UndoOfTheLastPaymentPutsTheScheduleBack) {
    const ContractBundle b = readProvider(*contractBundleProvider(*scope, phone));
    // The newest payment stands first in the bundle. The check makes sure that the installment is
    // what gets undone, and not the down payment.
    ASSERT_EQ(b.payments.front().kind, PaymentKind::installment);
    bool done = false;
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto taskBody = [&]() -> QCoro::Task<void> {
        co_await confirmUndoLastPayment(*scope, screen(), b.payments.front());
        done = true;
    };
    auto task = taskBody();
    answer("confirmYes");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("اتراجعنا عن الدفعة والجدول رجع زي ما كان"));
    // Read again, because b still holds the state before the undo. The closed months go from 1 to
    // 0, and of the two payments only the down payment is left.
    const ContractBundle after = readProvider(*contractBundleProvider(*scope, phone));
    EXPECT_EQ(after.stats.closedCount, 0);
    EXPECT_EQ(after.payments.size(), 1u);
}

TEST(ContractDeletion, ImpactHeadlineByWhatCameIn) {
    // Late fees count as income: 900 + 100 against a cost of 1000 is neither gain nor loss.
    const struct {
        std::int64_t cost, collected, lateFees;
        bool loss;
        QString headline;
    } cases[] = {
        {100000, 60000, 0, true, QStringLiteral("خسارتك لو حذفته: ") + formatMoney(40000)},
        {100000, 90000, 10000, false,
         QStringLiteral("لا مكسب ولا خسارة — اللي دخل بالظبط قد التكلفة")},
        {100000, 120000, 5000, false, QStringLiteral("كسبت منه قبل الحذف: ") + formatMoney(25000)},
    };
    for (const auto& c : cases) {
        ContractMoneySummary s;
        s.cost = c.cost;
        s.cashPrice = c.cost;
        s.downPayment = c.collected;
        s.collected = c.collected;
        s.lateFeesCollected = c.lateFees;
        const DeletionImpact impact = deletionImpact(s);
        EXPECT_EQ(impact.loss, c.loss) << c.collected;
        // The impact text may run over several lines, so section takes only the part before the
        // first line break.
        EXPECT_EQ(impact.text.section(u'\n', 0, 0), c.headline) << c.collected;
    }
}

TEST(InterestChoice, PresetsPerMode) {
    // Joins value and label of each preset into one line, so a single comparison covers the
    // values, the wording and the order.
    const auto labelsOf = [](InterestMode mode) {
        QStringList labels;
        for (const InterestPreset& p : interestPresets(mode))
            labels << QString::number(p.value) + QStringLiteral("=") + p.label;
        return labels.join(QStringLiteral(" "));
    };
    const struct {
        InterestMode mode;
        QString want;
    } cases[] = {
        {InterestMode::totalPercent, QStringLiteral("0=بدون 10=10% 15=15% 20=20% 25=25% 30=30%")},
        {InterestMode::monthlyPercent, QStringLiteral("0=بدون 1=1% 2=2% 3=3% 4=4% 5=5%")},
        {InterestMode::fixedAmount, QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(labelsOf(c.mode), c.want) << int(c.mode);
}

TEST(InterestChoice, SwitchingModesAndReadingTheField) {
    // 20% in all over 12 months is 20 / 12 = 1.6667% a month, rounded to four decimals.
    EXPECT_EQ(switchedInterestText(InterestMode::totalPercent, InterestMode::monthlyPercent,
                                   QStringLiteral("20"), 12),
              QStringLiteral("1.6667"));
    // The way back multiplies the rounded text: 1.6667 × 12 = 20.0004. Switching there and back is
    // therefore not exact, and the field shows that.
    EXPECT_EQ(switchedInterestText(InterestMode::monthlyPercent, InterestMode::totalPercent,
                                   QStringLiteral("1.6667"), 12),
              QStringLiteral("20.0004"));
    // A percentage cannot be turned into an amount without knowing the price, and this call has no
    // price to go by. Switching to or from a fixed amount therefore empties the field.
    EXPECT_EQ(switchedInterestText(InterestMode::totalPercent, InterestMode::fixedAmount,
                                   QStringLiteral("20"), 12),
              QString());
    EXPECT_EQ(switchedInterestText(InterestMode::fixedAmount, InterestMode::monthlyPercent,
                                   QStringLiteral("1500"), 12),
              QString());
    // A fixed interest is shown exactly and read back to the same piasters.
    EXPECT_EQ(interestFieldText(InterestMode::fixedAmount, 150050), QStringLiteral("1500.50"));
    EXPECT_EQ(interestChoiceOf(InterestMode::fixedAmount,
                               interestFieldText(InterestMode::fixedAmount, 150050))
                  .value,
              150050);
    // The field is typed in pounds and the choice holds piasters, so 1500 becomes 150000.
    // Percentages are taken as they stand, without that factor.
    EXPECT_EQ(interestChoiceOf(InterestMode::fixedAmount, QStringLiteral("1500")).value, 150000);
    // An empty field reads as zero and, on the next line but one, a zero is shown as an empty
    // field, so the two directions agree.
    EXPECT_EQ(interestChoiceOf(InterestMode::fixedAmount, QString()).value, 0);
    EXPECT_EQ(interestFieldText(InterestMode::fixedAmount, 0), QString());
    // Arabic-Indic and Persian digits read as their Western values.
    EXPECT_EQ(interestChoiceOf(InterestMode::totalPercent, QStringLiteral("١٥")).value, 15);
    EXPECT_EQ(interestChoiceOf(InterestMode::fixedAmount, QStringLiteral("۱۲۰۰")).value, 120000);
    // A negative percentage is read as no interest, not as a discount.
    EXPECT_EQ(interestChoiceOf(InterestMode::monthlyPercent, QStringLiteral("-2")).value, 0);
    // Whole percentages lose the decimal point, while 2.5 keeps its one decimal.
    EXPECT_EQ(interestFieldText(InterestMode::totalPercent, 20.0), QStringLiteral("20"));
    EXPECT_EQ(interestFieldText(InterestMode::totalPercent, 2.5), QStringLiteral("2.5"));
    // Months 0 count as one month but the line names the count given.
    EXPECT_EQ(monthlyInterestExplanation(QStringLiteral("2"), 0),
              QStringLiteral("يعني 2% على المبلغ كله لمدة 0 شهر"));
    EXPECT_EQ(monthlyInterestExplanation(QStringLiteral("0"), 12), QString());
}

TEST_F(ContractSheetsTest, InterestSheetAnswersTheChoice) {
    std::optional<InterestChoice> choice;
    bool done = false;
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto taskBody = [&]() -> QCoro::Task<void> {
        // Opens with a total of 20% over 12 months, the starting point for the conversion checked
        // after the switch of mode.
        choice = co_await showInterestSheet(screen(), InterestMode::totalPercent, 12, 20.0);
        done = true;
    };
    auto task = taskBody();
    ModalRoute* route = waitForRoute();
    auto* sheet =
        static_cast<InterestSheet*>(route->findChild<QWidget*>(QStringLiteral("interestSheet")));
    ASSERT_NE(sheet, nullptr);
    sheet->switchMode(InterestMode::monthlyPercent);
    EXPECT_EQ(sheet->text(), QStringLiteral("1.6667"));
    // The preset tiles share an object name, so the one wanted is found by its label. Its value
    // replaces the converted 1.6667 in the field.
    for (auto* tile : sheet->findChildren<ChoiceTile*>(QStringLiteral("interestPreset")))
        if (tile->label() == QStringLiteral("3%"))
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(sheet->text(), QStringLiteral("3"));
    answer("interestDone");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The answer is optional, so it is asserted before it is dereferenced. It must carry the mode
    // switched to and not the one the sheet was opened with.
    ASSERT_TRUE(choice);
    EXPECT_EQ(*choice, (InterestChoice{InterestMode::monthlyPercent, 3}));
}

TEST_F(ContractSheetsTest, DocumentsSheetHandsOnTheStatementAndTheLastReceipt) {
    // Stands in for the share sheet and the printer and records what reaches them, so it has to
    // exist before a document is chosen.
    DeliveryFakes fakes;
    signIn(UserRole::employee, 0);  // papers are for every user
    auto* page = openContractPage(phone);
    // Opens the documents sheet anew for each choice. An assertion that fails in here leaves only
    // the lambda, and the wait after the call then fails as well.
    const auto choose = [&](const char* action) {
        auto* button = findShown<QToolButton>(page, "contractDocumentsButton");
        ASSERT_NE(button, nullptr);
        button->click();
        ModalRoute* route = waitForRoute();
        ASSERT_NE(route, nullptr);
        auto* item = findShown<TapSurface>(route, action);
        ASSERT_NE(item, nullptr) << action;
        item->tap();
    };
    choose("statementPdfAction");
    ASSERT_TRUE(waitUntil([&] { return fakes.shareSheet->shared.size() == 1; }));
    // A PDF starts with this signature, so the check tells a real document from an empty or broken
    // one without reading its text.
    EXPECT_EQ(fakes.shareSheet->shared.front().bytes.left(5), QByteArray("%PDF-"));
    choose("receiptPrintAction");
    ASSERT_TRUE(waitUntil([&] { return fakes.printer->jobs.size() == 1; }));
    // The printed document is told apart by the receipt's title in its text, since the signature
    // alone would fit the statement too.
    EXPECT_TRUE(
        pdfText(fakes.printer->jobs.front().bytes).contains(QStringLiteral("إيصال استلام")));
}

TEST_F(ContractSheetsTest, ItemNoteSheetClearingTheNoteStillSaysSaved) {
    // Gives the contract a note first, so that clearing it is a real change. The handler gets the
    // contract freshly read from the database.
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE contracts SET notes = 'خدش' WHERE id = ?"), {phone});
    });
    bool saved = false;
    // The coroutine keeps a pointer to its lambda, so the lambda must outlive it.
    auto taskBody = [&]() -> QCoro::Task<void> {
        saved = co_await openItemNoteSheet(*scope, screen(), contract(phone));
    };
    auto task = taskBody();
    ModalRoute* route = waitForRoute();
    auto* save = findShown<QPushButton>(route, "itemNoteSheetSave");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());  // nothing changed yet
    // Spaces alone differ from the stored note, so the save is allowed, but they count as an empty
    // note and are stored as no value.
    findShown<QPlainTextEdit>(route, "itemNoteSheetField")->setPlainText(QStringLiteral("   "));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(waitUntil([&] { return saved; }));
    // This sheet reports every save with the same words, while the note block on the contract page
    // has a message of its own for clearing.
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("الملاحظة اتحفظت"));
    EXPECT_EQ(contract(phone).notes, std::nullopt);
}
