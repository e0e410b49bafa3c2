/*
 * Checks the customer file at three levels: contract cards fed with bundles made in memory, the
 * pure functions that choose the collect target, the order of payments and the months that open,
 * and the whole screen over stored sales and payments. Tests that change data behind an open
 * screen call bumpDataRevision and then wait with waitUntil, because the screen reloads and builds
 * its cards over several event loop turns. Balances are compared with SQL sums over the stored
 * rows. Sheets and questions are reached through ModalRoute::topOf, so one has to be closed before
 * the next step looks for its own.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <functional>

#include "backup/HandoverRole.h"
#include "customers/CustomerFileData.h"
#include "customers/CustomerProviders.h"
#include "customers/CustomerWrites.h"
#include "customers/ui/ContractCard.h"
#include "customers/ui/CustomerFileLists.h"
#include "customers/ui/CustomerFileScreen.h"
#include "customers/ui/CustomerNoteBlock.h"
#include "customers/ui/NationalIdQuickField.h"
#include "data/DateTimeValues.h"
#include "data/FieldValues.h"
#include "data/QueryHelpers.h"
#include "engine/ContractStats.h"
#include "kit/GradientAppBar.h"
#include "kit/LongList.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SelectionFade.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "shell/MoneyText.h"
#include "testkit/HomeShop.h"
#include "testkit/ScheduleRows.h"
#include "testkit/Screenshot.h"
#include "testkit/Widgets.h"

namespace {

// A row that is not shown gives an empty string, so comparing it with real text fails cleanly
// instead of dereferencing null.
QString valueOf(const QWidget* root, const char* rowName) {
    auto* row = findShown<LabelValueRow>(root, rowName);
    return row ? row->valueView()->text() : QString();
}

// dynamic_cast passes a null pointer through, so a missing bar and a bar of another type both end
// as an empty title.
QString appBarTitle(const QWidget* screen) {
    auto* bar = dynamic_cast<GradientAppBar*>(findShown(screen, "customerFileAppBar"));
    return bar ? bar->title() : QString();
}

// The rows of the long lists of that name the screen shows.
int shownRows(const QWidget* screen, const char* listName) {
    int rows = 0;
    // Several lists can carry the same name, so their rows are added up: the two sales of the shop
    // fixture give 6 + 5 = 11 months. isVisibleTo leaves out lists that are hidden inside the
    // screen, without depending on whether the window itself is on display.
    for (auto* list : screen->findChildren<LongListView*>(QString::fromLatin1(listName)))
        if (list->isVisibleTo(screen)) rows += list->rowCount();
    return rows;
}

// Empty stands for "label not shown" as well as for a blank label; the card table relies on this,
// expecting an empty left count on a card that is paid in full.
QString textOf(const QWidget* root, const char* labelName) {
    auto* label = findShown<QLabel>(root, labelName);
    return label ? label->text() : QString();
}

// ---- the contract card, from bundles made in memory ----

class ContractCardTest : public HomeShopFixture {
  protected:
    // The page gets its layout here because show() adds cards through page->layout(), which is
    // null on a plain QWidget. It is pushed on a navigator in the host window, the window in which
    // the sheets opened by a card are later looked for.
    void SetUp() override {
        HomeShopFixture::SetUp();
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        page = new QWidget;
        new QVBoxLayout(page);
        navigator->push(page);
    }

    // Adding the card to the layout makes page its parent, so it lives until page goes or the test
    // deletes it. A child added to a parent that is already visible needs its own show(), and the
    // posted events then let the layout settle before the test reads texts and sizes.
    ContractCard* show(const ContractBundle& bundle, bool publishing) {
        auto* card = new ContractCard(*scope, bundle, publishing);
        page->layout()->addWidget(card);
        card->show();
        runPostedEvents();
        return card;
    }

    Navigator* navigator = nullptr;
    QWidget* page = nullptr;
};

// Builds a bundle whose figures agree with each other: the deferred total is the sum of the rows
// and the stats come from the same rows. Three months of 100000 give 300000 deferred and, with the
// down payment of 200000, a contract total of 500000. The id 41 is part of the object name by
// which tests find the note line.
ContractBundle cardBundle(SaleKind kind, Schedule schedule, OptText code = std::nullopt,
                          OptText notes = std::nullopt) {
    ContractBundle b;
    b.contract.id = 41;
    b.contract.deviceName = QStringLiteral("تلاجة توشيبا");
    b.contract.saleKind = kind;
    b.contract.saleDate = day(2024, 1, 20);
    b.contract.downPayment = 200000;
    b.contract.installmentAmount = 100000;
    b.contract.lookupCode = code;
    b.contract.notes = notes;
    // The sum has to be taken before the schedule is moved into the bundle, which leaves the
    // parameter without dependable contents.
    for (const ScheduleRow& r : schedule) b.contract.totalDeferred += r.amountDue;
    b.rows = std::move(schedule);
    // The fixed day decides what is late whatever the clock says: an open month due on 10 June has
    // passed by then, one due on 10 July has not.
    b.stats = computeContractStats(b.rows, day(2024, 6, 15));
    return b;
}

Schedule paidUp() {
    return {rows::paidMonth(1, day(2024, 2, 10), 100000),
            rows::paidMonth(2, day(2024, 3, 10), 100000),
            rows::paidMonth(3, day(2024, 4, 10), 100000)};
}

// One month paid, one written off, two open (the first of them late).
Schedule withWrittenOff() {
    Schedule s{rows::paidMonth(1, day(2024, 4, 10), 100000),
               rows::month(2, day(2024, 5, 10), 100000), rows::month(3, day(2024, 6, 10), 100000),
               rows::month(4, day(2024, 7, 10), 100000)};
    // The whole of month 2 is written off without being paid. The card must still count it as
    // left, so one month of four gives a progress of 0.25 and 3 months left, not 2.
    s[1].writtenOff = 100000;
    return s;
}

// One line of the card table. It is filled by position, and several neighbouring fields are bools,
// so a field inserted or swapped here can shift expectations without a compile error; change the
// struct and the table together.
struct CardCase {
    const char* name;
    // A function rather than a ready bundle, so each case builds its data inside the loop, after
    // its user has signed in.
    std::function<ContractBundle()> bundle;
    bool publishing;
    std::int64_t rights;
    // What the card shows.
    QString chip;
    QString saleKind;
    bool codeShown;
    // In the table the link needs both a code on show and publishing turned on; with publishing
    // off the code stays and only the link goes.
    bool linkShown;
    bool installmentTerms;  // the down payment and monthly rows, not "المدفوع"
    // The closed share of the months, such as 1 of 4 = 0.25. A contract with no rows counts as
    // complete, 1.0, so there is no division of zero by zero to show.
    double progress;
    bool paidInFull;
    QString leftCount;     // empty when paid in full
    // These two need something left to pay as well as the right to edit contracts, whereas the
    // delete action below stays on a contract that is paid in full.
    bool contractActions;  // reschedule and settlement
    bool deleteAction;
    bool noteLine;
    // The pencil marks a note that can be tapped, so the same value is checked against
    // isTappable().
    bool notePencil;
};

TEST_F(ContractCardTest, EdgeCasesOfTheCard) {
    const std::int64_t all = 255;
    const std::int64_t noEdit = allRightsBut({Permission::editContracts});
    const std::vector<CardCase> cases = {
        {"paid-up installment",
         [] { return cardBundle(SaleKind::installment, paidUp(), QStringLiteral("K7Q2M")); }, true,
         all, QStringLiteral("خلص"), QStringLiteral("تقسيط"), true, true, true, 1.0, true,
         QString(), false, true, false, false},
        {"cash sale with a stored code",
         [] {
             // The one row is paid, so the card is finished. The stored code has to stay hidden
             // because the sale is in cash, although publishing is on.
             return cardBundle(SaleKind::cash, {rows::paidMonth(1, day(2024, 1, 20), 500000)},
                               QStringLiteral("CASH1"));
         },
         true, all, QStringLiteral("خلص"), QStringLiteral("كاش"), false, false, false, 1.0, true,
         QString(), false, true, false, false},
        {"lookup publishing off",
         [] {
             // The months start on 10 July, after the 15 June used for the stats, so none is late
             // and the chip shows a running contract.
             return cardBundle(SaleKind::installment, rows::openMonths(3, 100000, day(2024, 7, 10)),
                               QStringLiteral("K7Q2M"));
         },
         false, all, QStringLiteral("جارٍ"), QStringLiteral("تقسيط"), true, false, true, 0.0, false,
         QStringLiteral("باقي 3 قسط"), true, true, false, false},
        {"no schedule rows", [] { return cardBundle(SaleKind::installment, {}); }, true, all,
         QStringLiteral("خلص"), QStringLiteral("تقسيط"), false, false, true, 1.0, true, QString(),
         false, true, false, false},
        {"written-off month counts as left",
         [] { return cardBundle(SaleKind::installment, withWrittenOff()); }, true, all,
         installmentStatusBadgeText(InstallmentStatus::late), QStringLiteral("تقسيط"), false, false,
         true, 0.25, false, QStringLiteral("باقي 3 قسط"), true, true, false, false},
        {"notes of spaces only",
         [] {
             // Spaces and a line break trim to nothing, which must count as no note rather than as
             // an empty note line.
             return cardBundle(SaleKind::installment, rows::openMonths(2, 100000, day(2024, 7, 10)),
                               std::nullopt, QStringLiteral("   \n "));
         },
         true, all, QStringLiteral("جارٍ"), QStringLiteral("تقسيط"), false, false, true, 0.0, false,
         QStringLiteral("باقي 2 قسط"), true, true, false, false},
        {"a note for a user who edits contracts",
         [] {
             // The note has spaces around it on purpose: the check in the loop expects it trimmed,
             // so it matches the same text as the next case.
             return cardBundle(SaleKind::installment, rows::openMonths(2, 100000, day(2024, 7, 10)),
                               std::nullopt, QStringLiteral("  الضمان سنة  "));
         },
         true, all, QStringLiteral("جارٍ"), QStringLiteral("تقسيط"), false, false, true, 0.0, false,
         QStringLiteral("باقي 2 قسط"), true, true, true, true},
        {"a user without editContracts",
         [] {
             // Without the right the note stays readable but loses its pencil and its tap, and all
             // three contract actions go, the delete included.
             return cardBundle(SaleKind::installment, rows::openMonths(2, 100000, day(2024, 7, 10)),
                               std::nullopt, QStringLiteral("الضمان سنة"));
         },
         true, noEdit, QStringLiteral("جارٍ"), QStringLiteral("تقسيط"), false, false, true, 0.0,
         false, QStringLiteral("باقي 2 قسط"), false, false, true, false},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Signed in before the card is made, so its first build already sees the rights of the
        // case.
        signIn(UserRole::employee, c.rights);
        const ContractBundle b = c.bundle();
        ContractCard* card = show(b, c.publishing);
        auto* chip = findShown<InstallmentStatusChip>(card, "contractStatusChip");
        // A failed ASSERT leaves the whole test, not just this round, so a missing chip also skips
        // the cases after it.
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->text(), c.chip);
        EXPECT_EQ(valueOf(card, "saleKindRow"), c.saleKind);
        EXPECT_EQ(valueOf(card, "contractTotalRow"),
                  formatMoney(b.contract.downPayment + b.contract.totalDeferred));
        EXPECT_EQ(findShown(card, "lookupCodeLine") != nullptr, c.codeShown);
        EXPECT_EQ(findShown(card, "lookupLinkLine") != nullptr, c.linkShown);
        EXPECT_EQ(findShown(card, "downPaymentRow") != nullptr, c.installmentTerms);
        EXPECT_EQ(findShown(card, "monthlyRow") != nullptr, c.installmentTerms);
        EXPECT_EQ(findShown(card, "cashPaidRow") != nullptr, !c.installmentTerms);
        // value() is read here, not shownValue(), which can still be on its way there while the
        // bar grows.
        EXPECT_DOUBLE_EQ(card->progressBar()->value(), c.progress);
        EXPECT_EQ(card->progressBar()->isDone(), c.paidInFull);
        EXPECT_EQ(findShown(card, "paidInFullText") != nullptr, c.paidInFull);
        EXPECT_EQ(textOf(card, "leftCountText"), c.leftCount);
        EXPECT_EQ(textOf(card, "paidCountText"),
                  QStringLiteral("دفع ") + QString::number(b.stats.closedCount) +
                      QStringLiteral(" من ") + QString::number(b.stats.rowCount) +
                      QStringLiteral(" قسط"));
        EXPECT_EQ(textOf(card, "paidAmountText"), formatMoney(b.stats.totalPaid));
        if (!c.paidInFull) {
            EXPECT_EQ(textOf(card, "leftAmountText"), formatMoney(totalRemaining(b.rows)));
        }
        EXPECT_EQ(findShown(card, "rescheduleAction") != nullptr, c.contractActions);
        EXPECT_EQ(findShown(card, "settlementAction") != nullptr, c.contractActions);
        EXPECT_EQ(findShown(card, "deleteContractAction") != nullptr, c.deleteAction);
        // The end of the name is the contract id given by cardBundle, so changing that id there
        // breaks this lookup.
        auto* note = findShown<TapSurface>(card, "item-note-line-41");
        EXPECT_EQ(note != nullptr, c.noteLine);
        if (note) {
            EXPECT_EQ(textOf(note, "itemNoteText"), QStringLiteral("الضمان سنة"));
            EXPECT_EQ(findShown(note, "itemNotePencil") != nullptr, c.notePencil);
            EXPECT_EQ(note->isTappable(), c.notePencil);
        }
        // The three statement buttons are expected in every case, whatever the kind of sale, the
        // progress or the rights.
        for (const char* paper :
             {"statementImagesButton", "statementPrintButton", "statementPdfButton"})
            EXPECT_NE(findShown(card, paper), nullptr) << paper;
        // Deleting the card takes it out of the page's layout, so the next case starts on an empty
        // page instead of below the cards of earlier ones.
        delete card;
    }
}

TEST_F(ContractCardTest, TheBarGrowsFromWhereItStoodAndTheNoteLineOpensTheSheet) {
    signIn(UserRole::manager);
    Schedule half = rows::openMonths(2, 100000, day(2024, 7, 10));
    // Replacing the first of two months by a paid one makes the goal 1 of 2 = 0.5, which lies
    // above the 0.25 the bar is told to start from.
    half[0] = rows::paidMonth(1, day(2024, 7, 10), 100000);
    ContractBundle b =
        cardBundle(SaleKind::installment, half, std::nullopt, QStringLiteral("الضمان سنة"));
    // Built directly because show() takes no starting progress and runs posted events, while the
    // checks below want the bar as it is right after it appears.
    auto* card = new ContractCard(*scope, b, true, 0.25);
    page->layout()->addWidget(card);
    // The stretch takes the spare height of the page, so the card keeps its own height in the
    // screenshot.
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    card->show();
    ContractProgressBar* bar = card->progressBar();
    // No event is processed between show() and this line, so the growth cannot have finished yet.
    // The shown value is only bounded from below, since it may already have left its start.
    EXPECT_TRUE(bar->isAnimating());
    EXPECT_GE(bar->shownValue(), 0.25);
    ASSERT_TRUE(waitUntil([&] { return !bar->isAnimating(); }));
    EXPECT_DOUBLE_EQ(bar->shownValue(), 0.5);
    waitForAnimations(host->window.get());
    saveScreenshot(*card, QStringLiteral("customer_file_contract_card"));

    auto* note = findShown<TapSurface>(card, "item-note-line-41");
    ASSERT_NE(note, nullptr);
    note->tap();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(host->window.get()) != nullptr; }));
    EXPECT_NE(
        ModalRoute::topOf(host->window.get())->findChild<QWidget*>(QStringLiteral("itemNoteSheet")),
        nullptr);
    // Closing with no result dismisses the sheet without an answer. The wait after it makes sure
    // the route is really gone before the test ends.
    ModalRoute::topOf(host->window.get())->close(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(host->window.get()) == nullptr; }));
}

TEST_F(ContractCardTest, ALongNoteIsCutAfterFourLines) {
    signIn(UserRole::manager);
    QString longNote;
    for (int i = 1; i <= 40; ++i) longNote += QStringLiteral("الضمان سنة من يوم البيع ");
    ContractCard* card =
        show(cardBundle(SaleKind::installment, rows::openMonths(2, 100000), std::nullopt, longNote),
             true);
    auto* text = findShown<QLabel>(card, "itemNoteText");
    ASSERT_NE(text, nullptr);
    // The cut depends on the width the label gets from its layout, so the ellipsis can arrive some
    // turns after the card is shown.
    ASSERT_TRUE(waitUntil([&] { return text->text().endsWith(QChar(0x2026)); }));
    // The loop leaves a space at the end of the note. Comparing with the trimmed length means that
    // dropping this space alone does not pass as a cut.
    EXPECT_LT(text->text().size(), longNote.trimmed().size());
    const int line = text->fontMetrics().lineSpacing();
    // Four lines, the label's margins and 2 pixels of slack. With a line spacing of 20 and no
    // margins the limit is 82, so a fifth line, at 100, would fail.
    EXPECT_LE(text->height(),
              line * 4 + text->contentsMargins().top() + text->contentsMargins().bottom() + 2);
    // A short note stays whole.
    ContractCard* shortOne = show(cardBundle(SaleKind::installment, rows::openMonths(2, 100000),
                                             std::nullopt, QStringLiteral("الضمان سنة")),
                                  true);
    // Searched inside the second card, because the page still holds the long one, whose label has
    // the same name.
    EXPECT_EQ(findShown<QLabel>(shortOne, "itemNoteText")->text(), QStringLiteral("الضمان سنة"));
}

// ---- the pure choices of the file ----

ContractBundle withPayments(std::int64_t id, std::int64_t remaining,
                            std::vector<Payment> payments) {
    // Fills just what the pure functions under test are given: remaining is set by hand and not
    // worked out from rows, so it need not agree with the payments. The device name carries the
    // id, which lets a test tell which contract a line came from.
    ContractBundle b;
    b.contract.id = id;
    b.contract.deviceName = QStringLiteral("جهاز ") + QString::number(id);
    b.stats.remaining = remaining;
    b.payments = std::move(payments);
    return b;
}

// The amount follows from the id, so payment 5 is 5000 and no two ids share an amount. The month
// stays empty for a down payment, which belongs to no installment.
Payment pay(std::int64_t id, PaymentKind kind, const QDateTime& at, OptInt month = std::nullopt) {
    Payment p;
    p.id = id;
    p.kind = kind;
    p.paidAt = at;
    p.amount = 1000 * id;
    p.installmentNumber = month;
    return p;
}

TEST(CustomerFileChoices, TheCollectButtonByWhatRemains) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> remaining;
        // The first value says whether there is anything to collect. The second names a contract
        // only if exactly one has money left; with two it stays empty and the user picks.
        CollectChoice expected;
    };
    const std::vector<Case> cases = {
        {"no contract", {}, {false, std::nullopt}},
        {"all paid up", {0, 0}, {false, std::nullopt}},
        {"one of two has money left", {0, 5000}, {true, 2}},
        {"two have money left: the picker", {300, 5000}, {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ContractBundle> bundles;
        // Ids start at 1 while the vector starts at 0, so the money at index 1 in {0, 5000}
        // belongs to contract 2, the id the table expects.
        for (std::size_t i = 0; i < c.remaining.size(); ++i)
            bundles.push_back(withPayments(std::int64_t(i) + 1, c.remaining[i], {}));
        EXPECT_EQ(collectChoiceOf(bundles), c.expected);
    }
}

TEST(CustomerFileChoices, PaymentsNewestFirstWithTheUndoOnEachContractsNewestNonDownPayment) {
    const std::vector<ContractBundle> bundles = {
        withPayments(1, 100,
                     {pay(5, PaymentKind::lateFee, day(2024, 5, 12), 2),
                      pay(4, PaymentKind::installment, day(2024, 5, 12), 2),
                      pay(1, PaymentKind::downPayment, day(2024, 1, 20))}),
        withPayments(2, 100,
                     {pay(6, PaymentKind::installment, day(2024, 6, 1), 1),
                      pay(2, PaymentKind::downPayment, day(2024, 3, 5))}),
        withPayments(3, 0, {pay(3, PaymentKind::downPayment, day(2024, 4, 1))}),
    };
    // The flag says whether the user may undo at all; the last line of the test passes false and
    // expects no line to offer it.
    const std::vector<FilePaymentLine> lines = filePaymentLines(bundles, true);
    std::vector<std::int64_t> order;
    std::vector<std::int64_t> undoable;
    for (const FilePaymentLine& l : lines) {
        order.push_back(l.payment.id);
        if (l.undoable) undoable.push_back(l.payment.id);
    }
    // Same-day payments keep no defined order among themselves.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.front(), 6);
    EXPECT_TRUE((order[1] == 5 && order[2] == 4) || (order[1] == 4 && order[2] == 5));
    // After the three newest come the down payments, mixed across contracts by date: 3 of 1 April,
    // 2 of 5 March, 1 of 20 January.
    EXPECT_EQ(std::vector<std::int64_t>(order.begin() + 3, order.end()),
              (std::vector<std::int64_t>{3, 2, 1}));
    // The lines yield 6 before 5. Sorting turns the check into one of which payments can be
    // undone, since their order was checked above.
    std::sort(undoable.begin(), undoable.end());
    // The late fee is the newest of its contract; a contract with only its down payment has none.
    EXPECT_EQ(undoable, (std::vector<std::int64_t>{5, 6}));
    // The first line is payment 6, which belongs to contract 2, so the device name has to travel
    // with the payment when the contracts are mixed.
    EXPECT_EQ(lines[0].deviceName, QStringLiteral("جهاز 2"));
    for (const FilePaymentLine& l : filePaymentLines(bundles, false)) EXPECT_FALSE(l.undoable);
}

TEST(CustomerFileChoices, WhichMonthsOpenTheirSheet) {
    ContractBundle b = withPayments(1, 100,
                                    {pay(7, PaymentKind::lateFee, day(2024, 6, 2), 3),
                                     pay(6, PaymentKind::installment, day(2024, 6, 1), 2),
                                     pay(4, PaymentKind::installment, day(2024, 5, 1), 1)});
    b.rows = rows::openMonths(3, 100);
    struct Case {
        bool collect, edit;
        std::vector<bool> opens;  // months 1..3
    };
    // Each line gives collect, edit and then months 1 to 3. Collecting opens every month. Editing
    // alone opens just month 2: payment 7 is newer but is a late fee on month 3, so payment 6, the
    // newest installment payment, decides. With neither right nothing opens.
    for (const Case& c : std::vector<Case>{{true, false, {true, true, true}},
                                           {false, true, {false, true, false}},
                                           {false, false, {false, false, false}}}) {
        SCOPED_TRACE(testing::Message() << "collect " << c.collect << " edit " << c.edit);
        for (std::size_t i = 0; i < b.rows.size(); ++i)
            EXPECT_EQ(monthOpensSheet(b, b.rows[i], c.collect, c.edit), c.opens[i]) << i + 1;
    }
}

// ---- the screen on a shop ----

class CustomerFile : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        // The handover role is cached outside the fixture, and one test below sets it to
        // notHolder. Resetting it both here and in TearDown keeps that answer from leaking into
        // another test.
        resetHandoverRoleCache();
        signIn(UserRole::manager);
        sameh = customer(QStringLiteral("سامح جلال"), QStringLiteral("01011112222"));
        // The fridge: months of 2000 due Feb..Jul 10, February and March paid; April to June
        // are late on June 15.
        fridge = sale(sameh, QStringLiteral("تلاجة"), 1400000, 200000, 6, day(2024, 1, 20));
        collect(fridge, 200000, QDateTime(QDate(2024, 2, 10), QTime(11, 0)));
        collect(fridge, 200000, QDateTime(QDate(2024, 3, 12), QTime(11, 0)));
        // The phone: months of 1000 due Apr..Aug 10, April paid with a late fee and part of
        // May.
        phone = sale(sameh, QStringLiteral("موبايل"), 600000, 100000, 5, day(2024, 3, 5));
        // The 5000 is the late fee, passed apart from the 100000 that closes April. The next
        // payment covers 40000 of May's 100000, so 60000 of May stays open.
        collect(phone, 100000, QDateTime(QDate(2024, 4, 14), QTime(18, 0)), 5000);
        collect(phone, 40000, QDateTime(QDate(2024, 5, 11), QTime(18, 0)));
        // The rows above were written straight to the database, so the providers have to be told
        // that their data is out of date.
        bumpDataRevision(*scope);
        host = std::make_unique<UiHost>();
        // A fixed size keeps the layout and the scroll range the same from run to run; the scroll
        // test needs the summary to be taller than the window.
        host->window->resize(720, 1280);
        navigator = fillWithNavigator(host->window.get());
        // An empty page lies under the file. open() needs a current widget to start from, and the
        // delete test needs a page to return to.
        navigator->push(new QWidget);
    }
    void TearDown() override {
        resetHandoverRoleCache();
        HomeShopFixture::TearDown();
    }

    // Opens the file the way the program does and returns once its tabs are on show, or null if
    // another page came up. The outcome of the wait is not checked, so a customer whose file has
    // no tabs would come back after the full wait; the test for a missing customer therefore opens
    // the page itself.
    CustomerFileScreen* open(std::int64_t id) {
        openCustomerFile(*scope, navigator->currentWidget(), id);
        auto* screen = dynamic_cast<CustomerFileScreen*>(navigator->currentWidget());
        if (!screen) return nullptr;
        waitUntil([&] { return findShown(screen, "customerFileTabs") != nullptr; });
        runPostedEvents();  // the tab's later cards, built on the next turns
        return screen;
    }
    QWidget* win() { return host->window.get(); }
    // An ASSERT in a void helper leaves only the helper: the test goes on after a missing button,
    // still with a failure recorded.
    void tab(CustomerFileScreen* screen, const char* name) {
        auto* button = findShown<QPushButton>(screen, name);
        ASSERT_NE(button, nullptr);
        button->click();
        runPostedEvents();
    }
    // Waits for a sheet or question and returns the topmost one. It gives null if none opened in
    // time, so callers assert on the result before using it.
    ModalRoute* dialog() {
        waitUntil([&] { return ModalRoute::topOf(win()) != nullptr; });
        return ModalRoute::topOf(win());
    }
    // Answers the open question. With yes it clicks the named button; without, it closes the route
    // with no result, and the name is not used.
    void answer(const char* yesName, bool yes) {
        ModalRoute* route = dialog();
        ASSERT_NE(route, nullptr);
        if (yes) {
            auto* b = route->findChild<QPushButton*>(QString::fromLatin1(yesName));
            ASSERT_NE(b, nullptr);
            b->click();
        } else {
            route->close(std::nullopt);
        }
        // Waits for this route to go, not for an empty stack, because a yes may at once open the
        // next question, as the write gate does after the undo.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()) != route; }));
    }
    // Takes the first column of the first row as an integer, so the query must return a row and
    // may not return NULL, on which std::get throws. That is why the sums below use COALESCE: SUM
    // over no rows is NULL.
    std::int64_t count(const QString& sql, const std::vector<SqlValue>& values = {}) {
        return run(
            [=](Db& db) { return std::get<std::int64_t>(db.query(sql, values).front().at(0)); });
    }
    // Figures worked out from the stored rows, not from the program's sums.
    std::int64_t remainingOf(std::int64_t contract) {
        // What is left on the rows, not below zero. For the phone this is 60000 of May plus three
        // whole months, 360000.
        return std::max<std::int64_t>(
            0, count(QStringLiteral("SELECT COALESCE(SUM(amount_due - amount_paid), 0) FROM "
                                    "installment_rows WHERE contract_id = ?"),
                     {contract}));
    }
    // Counts what reached the installments, so neither the down payment nor a late fee is part of
    // it: 400000 for the fridge and 140000 for the phone.
    std::int64_t paidOnRows(std::int64_t contract) {
        return count(QStringLiteral("SELECT COALESCE(SUM(amount_paid), 0) FROM installment_rows "
                                    "WHERE contract_id = ?"),
                     {contract});
    }
    // Only the open part of a late month counts, and a month due on the 15th itself is not late
    // yet. The fridge has April to June, 600000; the phone has the 60000 left of May and all of
    // June, 160000.
    std::int64_t overdueOf(std::int64_t contract) {
        return count(QStringLiteral("SELECT COALESCE(SUM(amount_due - amount_paid), 0) FROM "
                                    "installment_rows WHERE contract_id = ? AND settled = 0 AND "
                                    "amount_paid < amount_due AND due_date < ?"),
                     {contract, unixSecondsOf(day(2024, 6, 15))});
    }
    // Reads the payments rather than the rows, so a payment of the down payment kind counts too.
    // Late fees are left out, such as the 5000 on the phone.
    std::int64_t receivedOf(std::int64_t contract) {
        return count(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE "
                                    "contract_id = ? AND kind != ?"),
                     {contract, toSqlValue(PaymentKind::lateFee)});
    }

    std::int64_t sameh = 0, fridge = 0, phone = 0;
    Navigator* navigator = nullptr;
};

// The bar's pencil stays a readable icon under the pointer, while pressed and after the edit
// page it opened is closed with the pointer still over it: the style's white hover panel made
// the white pencil a blank square.
TEST_F(CustomerFile, TheBarsPencilReadsUnderThePointerPressedAndAfterTheEditPage) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    // Looked up anew on each use, since the bar may be rebuilt while the edit page covers it and a
    // kept pointer could dangle.
    const auto pencil = [&] { return findShown<QToolButton>(screen, "editCustomerButton"); };
    ASSERT_NE(pencil(), nullptr);
    const double atRest = iconContrast(*pencil());
    EXPECT_GT(atRest, 3.0);
    QTest::mouseMove(pencil());
    // Qt marks the widget as under the mouse when the enter event is handled, which can be after
    // mouseMove returns. Measuring earlier could grab the look at rest.
    ASSERT_TRUE(waitUntil([&] { return pencil()->underMouse(); }));
    EXPECT_GT(iconContrast(*pencil()), 3.0) << "under the pointer";
    saveScreenshot(*findShown(screen, "customerFileAppBar"),
                   QStringLiteral("customer_file_pencil_under_pointer"));
    QTest::mousePress(pencil(), Qt::LeftButton);
    ASSERT_TRUE(pencil()->isDown());
    EXPECT_GT(iconContrast(*pencil()), 3.0) << "pressed";
    saveScreenshot(*findShown(screen, "customerFileAppBar"),
                   QStringLiteral("customer_file_pencil_pressed"));
    // The release completes the click, and that opens the edit page. The pressed look therefore
    // has to be measured before this line.
    QTest::mouseRelease(pencil(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return findShown(navigator, "customerEditForm") != nullptr; }));
    navigator->pop();
    // Both conditions are needed: the file must be the current page again and its pencil must be
    // on show before it is measured.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentWidget() == screen && pencil(); }));
    runPostedEvents();
    // The pointer never moved: it stands over the pencil again.
    QTest::mouseMove(pencil());
    EXPECT_GT(iconContrast(*pencil()), 3.0) << "back from the edit page";
    saveScreenshot(*findShown(screen, "customerFileAppBar"),
                   QStringLiteral("customer_file_pencil_after_edit"));
}

TEST_F(CustomerFile, EveryFigureOfTheFileIsTheSumOfItsRows) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    // With the sales of SetUp this is 800000 + 360000 = 1160000 left, of which 600000 + 160000 =
    // 760000 is late.
    const std::int64_t remaining = remainingOf(fridge) + remainingOf(phone);
    const std::int64_t overdue = overdueOf(fridge) + overdueOf(phone);
    // Guards the fixture: with nothing late, the check of the overdue line below would no longer
    // prove anything about late money.
    ASSERT_GT(overdue, 0);
    EXPECT_EQ(appBarTitle(screen), QStringLiteral("سامح جلال"));
    EXPECT_EQ(textOf(screen, "balanceTitle"), QStringLiteral("باقي عليه"));
    auto* balance = findShown<AnimatedNumberText>(screen, "balanceAmount");
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->value(), remaining);
    EXPECT_EQ(balance->text(), formatMoney(remaining));
    EXPECT_EQ(textOf(screen, "balanceOverdue"),
              QStringLiteral("منهم ") + formatMoney(overdue) + QStringLiteral(" متأخر"));
    // Each card's paid and left figures are its own rows'.
    for (std::int64_t id : {fridge, phone}) {
        SCOPED_TRACE(id);
        ContractCard* card = nullptr;
        // Both cards have the same object name, so the right one is picked by its contract id.
        for (auto* w : screen->findChildren<QWidget*>(QStringLiteral("contractCard")))
            if (auto* c = dynamic_cast<ContractCard*>(w); c && c->contractId() == id) card = c;
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(textOf(card, "paidAmountText"), formatMoney(paidOnRows(id)));
        EXPECT_EQ(textOf(card, "leftAmountText"), formatMoney(remainingOf(id)));
    }
    // findChildren also returns hidden widgets, so a leftover or doubled card would raise this
    // count even if nobody could see it.
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("contractCard")).size(), 2);

    // The profit: revealed at once for a user without a PIN.
    auto* profit = findShown<PressCard>(screen, "profitCardTap");
    ASSERT_NE(profit, nullptr);
    // Called on the screen itself; the tappable card is only checked for being there.
    screen->toggleProfit();
    ASSERT_TRUE(waitUntil([&] { return screen->isProfitRevealed(); }));
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "receivedRow") != nullptr; }));
    EXPECT_EQ(valueOf(screen, "receivedRow"), formatMoney(receivedOf(fridge) + receivedOf(phone)));
    // The two profit figures are compared with the provider's data, not with SQL, so this proves
    // that the rows show those values and not that the profit is computed rightly.
    const CustomerFileData d = read(*customerFileProvider(*scope, sameh));
    EXPECT_EQ(valueOf(screen, "fullProfitRow"), formatMoney(d.fullProfit));
    EXPECT_EQ(valueOf(screen, "collectedProfitRow"), formatMoney(d.collectedProfit));
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("customer_file_summary"));

    tab(screen, "goodsTabButton");
    std::vector<QString> goods;
    // Rows hidden inside the screen are skipped. The comparison below also fixes the order, the
    // fridge before the phone.
    for (auto* row : screen->findChildren<LabelValueRow*>(QStringLiteral("itemRemainingRow")))
        if (row->isVisibleTo(screen)) goods.push_back(row->valueView()->text());
    EXPECT_EQ(goods, (std::vector<QString>{formatMoneyExact(remainingOf(fridge)),
                                           formatMoneyExact(remainingOf(phone))}));
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("customer_file_goods"));

    tab(screen, "scheduleTabButton");
    EXPECT_EQ(shownRows(screen, "scheduleMonths"),
              count(QStringLiteral("SELECT COUNT(*) FROM installment_rows WHERE "
                                   "contract_id IN (?, ?)"),
                    {fridge, phone}));
    // Shown by its card's layout, a turn after the tab's last part is built.
    EXPECT_TRUE(waitUntil([&] { return findShown(screen, "scheduleHint") != nullptr; }));
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("customer_file_schedule"));
    // Scrolled to its end, the last month stands whole above the floating button.
    {
        auto* list = findShown<QScrollArea>(screen, "customerFileList");
        ASSERT_NE(list, nullptr);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        runPostedEvents();
        LongListView* last = nullptr;
        // The loop keeps the last visible list, since each pass overwrites the one before; its
        // final row is the one that could end up under the button.
        for (auto* l : screen->findChildren<LongListView*>(QStringLiteral("scheduleMonths")))
            if (l->isVisibleTo(screen)) last = l;
        auto* fab = findShown(screen, "collectFab");
        ASSERT_NE(last, nullptr);
        ASSERT_NE(fab, nullptr);
        ASSERT_GT(last->rowCount(), 0);
        const QRect lastRow = last->rowRect(last->rowCount() - 1);
        // The row's rectangle is relative to the list's viewport and the button's to its own
        // parent. Both are mapped to the window first, as otherwise the overlap test would compare
        // unrelated coordinates.
        const QRect lastRect(last->viewport()->mapTo(win(), lastRow.topLeft()), lastRow.size());
        const QRect fabRect(fab->mapTo(win(), QPoint()), fab->size());
        EXPECT_FALSE(lastRect.intersects(fabRect));
        saveScreenshot(*win(), QStringLiteral("customer_file_schedule_end"));
    }

    tab(screen, "paymentsTabButton");
    EXPECT_EQ(shownRows(screen, "paymentLines"),
              count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id IN "
                                   "(?, ?)"),
                    {fridge, phone}));
    waitForAnimations(win());
    saveScreenshot(*win(), QStringLiteral("customer_file_payments"));
    EXPECT_EQ(screen->selectedTab(), CustomerFileScreen::paymentsTab);
}

TEST_F(CustomerFile, AReloadKeepsTheTabTheNoteBeingTypedAndMovesTheFigures) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    auto* field = findShown<QPlainTextEdit>(screen, "noteField");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Typed but not saved, so the text exists only in the field and a reload that fills the field
    // from the stored note would lose it.
    typeText(field, QStringLiteral("بيدفع أول الشهر"));
    const std::int64_t before = remainingOf(fridge) + remainingOf(phone);
    // This is exactly what was left of the phone's May, so the balance must drop from 1160000 to
    // 1100000.
    collect(phone, 60000, QDateTime(QDate(2024, 6, 15), QTime(11, 0)));
    bumpDataRevision(*scope);
    // The reload may build the summary again, so the label is found anew for every look, and the
    // null check covers a moment without one.
    auto balance = [&] { return findShown<AnimatedNumberText>(screen, "balanceAmount"); };
    ASSERT_TRUE(waitUntil([&] { return balance() && balance()->value() == before - 60000; }));
    // Looked at as soon as the new value is there, before the count towards it can run out; a
    // balance that jumped to its new figure would fail here.
    EXPECT_TRUE(balance()->isAnimating());
    runPostedEvents();  // the rest of the summary, built on the next turns
    EXPECT_EQ(findShown<QPlainTextEdit>(screen, "noteField")->toPlainText(),
              QStringLiteral("بيدفع أول الشهر"));

    tab(screen, "paymentsTabButton");
    // This second payment arrives while the payments tab is open, to show that the reload
    // refreshes that tab instead of going back to the summary.
    collect(phone, 10000, QDateTime(QDate(2024, 6, 15), QTime(11, 30)));
    bumpDataRevision(*scope);
    const std::int64_t stored =
        count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id IN (?, ?)"),
              {fridge, phone});
    ASSERT_TRUE(waitUntil([&] { return shownRows(screen, "paymentLines") == stored; }));
    EXPECT_EQ(screen->selectedTab(), CustomerFileScreen::paymentsTab);
    // By now the unsaved note has been through two reloads and a change of tab, with its field off
    // the page in between.
    tab(screen, "summaryTabButton");
    EXPECT_EQ(findShown<QPlainTextEdit>(screen, "noteField")->toPlainText(),
              QStringLiteral("بيدفع أول الشهر"));
}

TEST_F(CustomerFile, SavingTheNoteKeepsTheSummaryWhereItWasRead) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    auto* list = findShown<QScrollArea>(screen, "customerFileList");
    ASSERT_NE(list, nullptr);
    // The user reads the summary once it is whole (its cards come a few a turn).
    ASSERT_TRUE(waitUntil(
        [&] { return !screen->isBuildingTab() && list->verticalScrollBar()->maximum() > 200; }));
    // Half way down leaves room on both sides, so a jump to the top and a jump to the end both
    // show up as a different value.
    const int place = list->verticalScrollBar()->maximum() / 2;
    list->verticalScrollBar()->setValue(place);
    auto* field = findShown<QPlainTextEdit>(screen, "noteField");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    typeText(field, QStringLiteral("بيدفع أول الشهر"));
    // The field's own scroll into view, when it comes (a moment after the focus), is over
    // before the user scrolls back to his place: on a loaded machine it came after, and moved
    // the page away from the place the note was saved at.
    ASSERT_TRUE(waitUntil([&] {
        // Reports false while a timer of one of the focus scroll helpers is running. Only direct
        // children are asked, so timers belonging to widgets deeper down do not hold up the wait.
        for (const QWidget* widget : screen->findChildren<QWidget*>())
            if (dynamic_cast<const ScrollIntoViewOnFocus*>(widget))
                for (const QTimer* timer :
                     widget->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
                    if (timer->isActive()) return false;
        return true;
    }));
    // The scroll those timers start may itself be animated, so it is waited out before the place
    // is set again.
    ASSERT_TRUE(waitForAnimations(screen));
    list->verticalScrollBar()->setValue(place);
    QPushButton* save = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (save = findShown<QPushButton>(screen, "saveNoteButton")); }));
    // A click, as the user's: the button takes the focus, and hides once the note is saved.
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // Read from the database and not from the screen, so the wait ends only when the note is
        // really stored.
        return run([this](Db& db) { return customerById(db, sameh)->notes; }) ==
               std::optional<QString>(QStringLiteral("بيدفع أول الشهر"));
    }));
    // The saved note reloads the file: the tab is filled again, at the same place.
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "saveNoteButton") == nullptr; }));
    runPostedEvents();
    EXPECT_TRUE(waitUntil([&] {
        // Found again on each try, because filling the tab anew may replace the list or its range
        // for a moment.
        auto* now = findShown<QScrollArea>(screen, "customerFileList");
        return now && now->verticalScrollBar()->value() == place;
    })) << findShown<QScrollArea>(screen, "customerFileList")->verticalScrollBar()->value()
        << " of " << place;
}

TEST_F(CustomerFile, TheFloatingButtonLeadsToCollectOnlyWithTheRight) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->collectButton()->isVisible(); }));
    EXPECT_EQ(screen->collectButton()->text(), QStringLiteral("استلم قسط"));
    screen->collectButton()->click();
    runPostedEvents();
    // The page is recognised by its screenName property, so the test does not depend on the class
    // of the collect page.
    EXPECT_EQ(navigator->currentWidget()->property("screenName").toString(),
              QStringLiteral("collect"));
    navigator->pop();
    // The user changes while the file stays open underneath, so the button has to react to the new
    // rights without the file being opened again.
    signIn(UserRole::employee, allRightsBut({Permission::recordPayments}));
    ASSERT_TRUE(waitUntil([&] { return !screen->collectButton()->isVisible(); }));
    // Nor does the schedule offer the months or the earlier payments.
    tab(screen, "scheduleTabButton");
    EXPECT_EQ(findShown(screen, "scheduleHint"), nullptr);
    EXPECT_EQ(findShown(screen, "earlierPaymentsAction"), nullptr);
}

TEST_F(CustomerFile, ACustomerWithoutContractsHasEmptyTabsAndCanBeDeleted) {
    const std::int64_t alone = customer(QStringLiteral("وليد حسن"), QStringLiteral("01200000000"));
    CustomerFileScreen* screen = open(alone);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(textOf(screen, "balanceTitle"), QStringLiteral("مفيش عليه حاجة"));
    // With nothing owed the amount is left out altogether; a formatted zero would fail here.
    EXPECT_EQ(findShown(screen, "balanceAmount"), nullptr);
    EXPECT_EQ(findShown<SectionCard>(screen, "contractsCard") != nullptr, true);
    EXPECT_NE(findShown(screen, "noContractsText"), nullptr);
    EXPECT_FALSE(screen->collectButton()->isVisible());
    ASSERT_NE(findShown(screen, "deleteCustomerCard"), nullptr);
    for (const char* t : {"goodsTabButton", "scheduleTabButton", "paymentsTabButton"}) {
        tab(screen, t);
        // Only widgets on show are found, and one tab is open at a time, so any of the three names
        // means that the open tab shows its empty text.
        EXPECT_TRUE(findShown(screen, "goodsEmpty") || findShown(screen, "scheduleEmpty") ||
                    findShown(screen, "paymentsEmpty"))
            << t;
    }
    tab(screen, "summaryTabButton");

    // "لأ" keeps him; "أيوة احذف" deletes him, closes the page and says so.
    screen->confirmDeleteCustomer();
    answer("confirmDeleteCustomerYes", false);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?"), {alone}), 1);
    // Closing the page may destroy the screen. The QPointer then turns null instead of dangling,
    // and the wait below still ends, because the page underneath is the current one.
    QPointer<CustomerFileScreen> guard(screen);
    screen->confirmDeleteCustomer();
    ModalRoute* route = dialog();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("confirmDeleteCustomerText"))->text(),
              QStringLiteral("«وليد حسن» هيتشال من قايمة العملاء نهائيًا ببياناته وصوره.\n\n"
                             "مالوش أي عقود فمفيش فلوس ولا تقرير هيتأثروا. العملية بتتسجل في سجل "
                             "العمليات باسمك وتقدر تتراجع عنها من هناك."));
    answer("confirmDeleteCustomerYes", true);
    ASSERT_TRUE(waitUntil([&] { return navigator->currentWidget() != guard.data(); }));
    // Looked for in the window, since the message has to outlive the page that caused it.
    EXPECT_EQ(shownSnackText(win()), QStringLiteral("«وليد حسن» اتحذف"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?"), {alone}), 0);
}

// A tab is built over a few turns; another tab chosen before it is whole leaves none of the
// first one's cards behind, and each contract has its one card.
TEST_F(CustomerFile, ATabLeftHalfBuiltLeavesNothingBehind) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    for (int round = 0; round < 2; ++round) {
        // Two choices in a row with no event turn between them, so the parts of the schedule that
        // were put off are still pending when the second tab takes over.
        screen->selectTab(CustomerFileScreen::scheduleTab);
        screen->selectTab(round == 0 ? CustomerFileScreen::summaryTab
                                     : CustomerFileScreen::goodsTab);
        runPostedEvents();
        // Hidden widgets are found too, so the schedule's sections have to be destroyed and not
        // just taken out of sight.
        EXPECT_TRUE(screen->findChildren<QWidget*>(QStringLiteral("scheduleSection")).isEmpty());
        EXPECT_TRUE(screen->findChildren<QWidget*>(QStringLiteral("scheduleMonths")).isEmpty());
        std::vector<std::int64_t> ids;
        for (auto* w : screen->findChildren<QWidget*>(
                 QString::fromLatin1(round == 0 ? "contractCard" : "itemCard")))
            if (w->isVisibleTo(screen)) ids.push_back(w->property("contractId").toLongLong());
        // The fridge was sold first and has the lower id, so the sorted list must be exactly these
        // two; a card built twice would add a third entry.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::int64_t>{fridge, phone})) << round;
    }
}

// A tap on a tab fades the two tabs' looks into each other over 200 ms: half way each is the
// even mix of dark and light, at the end they have traded looks and the text weights.
TEST_F(CustomerFile, ChangingTabFadesTheTwoTabsOver200Ms) {
    const std::int64_t alone = customer(QStringLiteral("وليد حسن"), QStringLiteral("01200000000"));
    CustomerFileScreen* screen = open(alone);
    ASSERT_NE(screen, nullptr);
    auto* summary = findShown<FadingPill>(screen, "summaryTabButton");
    auto* goods = findShown<FadingPill>(screen, "goodsTabButton");
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(goods, nullptr);
    const QColor dark = QColor::fromRgb(AppColor::darkNavy);
    const QColor light = QColor::fromRgb(AppColor::softBlueGrey);
    const QColor white = QColor::fromRgb(AppColor::white);
    const QColor muted = QColor::fromRgb(AppColor::muted);
    EXPECT_EQ(summary->currentFill(), dark);
    EXPECT_EQ(goods->currentFill(), light);

    tab(screen, "goodsTabButton");
    // The selected mark and the text weights change at once with the click; just the colours take
    // the 200 ms.
    EXPECT_TRUE(goods->property("selected").toBool());
    EXPECT_FALSE(summary->property("selected").toBool());
    EXPECT_EQ(goods->textStyle().weight, TextToken::fileTabSelected.weight);
    EXPECT_EQ(summary->textStyle().weight, TextToken::fileTab.weight);

    struct Step {
        int ms;
        double towardGoods;
    };
    for (const Step step : {Step{0, 0.0}, Step{100, 0.5}, Step{200, 1.0}}) {
        for (FadingPill* pill : {summary, goods}) {
            QVariantAnimation* a = pill->fade()->animation();
            ASSERT_EQ(a->duration(), 200);
            // The animation is stopped and moved by hand, so the colours at 0, 100 and 200 ms do
            // not depend on how fast the machine runs. Both pills are set before either is
            // compared.
            a->pause();
            a->setCurrentTime(step.ms);
        }
        const double t = step.towardGoods;
        // Compared by name, which has 8 bits per channel, so finer rounding differences inside
        // QColor do not matter.
        EXPECT_EQ(goods->currentFill().name(), mixColors(light, dark, t).name()) << step.ms;
        EXPECT_EQ(goods->currentText().name(), mixColors(muted, white, t).name()) << step.ms;
        EXPECT_EQ(summary->currentFill().name(), mixColors(dark, light, t).name()) << step.ms;
        EXPECT_EQ(summary->currentText().name(), mixColors(white, muted, t).name()) << step.ms;
    }
    EXPECT_EQ(goods->currentFill(), dark);
    EXPECT_EQ(summary->currentFill(), light);
    // Shows that the half way colour differs from the end colour; if they were equal, the check at
    // 100 ms could not tell a fade from a jump.
    EXPECT_NE(mixColors(light, dark, 0.5).name(), dark.name());
}

TEST_F(CustomerFile, AMissingCustomerShowsTheFriendlyErrorUnderTheFileTitle) {
    CustomerFileScreen* screen = nullptr;
    openCustomerFile(*scope, navigator->currentWidget(), 9999);
    screen = dynamic_cast<CustomerFileScreen*>(navigator->currentWidget());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "customerFileError") != nullptr; }));
    // No customer was loaded to take a name from, so the bar falls back to the general title of
    // the file.
    EXPECT_EQ(appBarTitle(screen), QStringLiteral("ملف العميل"));
    bool saysIt = false;
    // The error view may hold several labels, so it is enough that one of them has exactly this
    // text.
    for (auto* l : findShown(screen, "customerFileError")->findChildren<QLabel*>())
        saysIt = saysIt || l->text() == QStringLiteral("العميل مش موجود");
    EXPECT_TRUE(saysIt);
    EXPECT_FALSE(screen->collectButton()->isVisible());
}

TEST_F(CustomerFile, PersonalDataShowsOnlyTheValuesThere) {
    run([this](Db& db) {
        db.execute(QStringLiteral("UPDATE customers SET phone2 = ?, address = ?, guarantor_name = "
                                  "?, national_id = ?, job = ?, notes = ? WHERE id = ?"),
                   {QStringLiteral("  "), QStringLiteral("المنصورة، شارع الجيش"),
                    QStringLiteral("حسن جلال"), QStringLiteral("29001011234567"),
                    QStringLiteral("نجار"), QStringLiteral("ملاحظة"), sameh});
        return 0;
    });
    bumpDataRevision(*scope);
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    auto* card = findShown(screen, "customerDataCard");
    ASSERT_NE(card, nullptr);
    QStringList shown;
    // Collects by the "Row" ending instead of asking for known names, so an extra row fails the
    // test too. The list is compared in the order of the card's children, which fixes the order of
    // the rows as well.
    for (auto* row : card->findChildren<QWidget*>())
        if (row->objectName().endsWith(QStringLiteral("Row")) && row->isVisibleTo(card))
            shown << row->objectName();
    // A blank second phone, the job and the notes are not among them.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("nameRow"), QStringLiteral("phone1Row"),
                           QStringLiteral("nationalIdRow"), QStringLiteral("addressRow"),
                           QStringLiteral("guarantorRow"), QStringLiteral("customerSinceRow")}));
    EXPECT_EQ(valueOf(card, "addressRow"), QStringLiteral("المنصورة، شارع الجيش"));
}

TEST_F(CustomerFile, TheCardsActionsOpenTheirSheetsForTheContract) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    // The file may build its cards anew while a sheet covers it, so the card is found again
    // for every step rather than kept.
    const auto phoneCard = [this, screen]() -> ContractCard* {
        for (auto* w : screen->findChildren<QWidget*>(QStringLiteral("contractCard")))
            if (auto* c = dynamic_cast<ContractCard*>(w); c && c->contractId() == phone) return c;
        return nullptr;
    };
    ASSERT_NE(phoneCard(), nullptr);
    struct Case {
        const char* action;
        const char* sheet;
    };
    for (const Case& c :
         {Case{"rescheduleAction", "rescheduleSheet"}, Case{"settlementAction", "settlementSheet"},
          Case{"deleteContractAction", "deleteContractSheet"}}) {
        SCOPED_TRACE(c.action);
        ContractCard* card = phoneCard();
        ASSERT_NE(card, nullptr);
        auto* action = findShown<TapSurface>(card, c.action);
        ASSERT_NE(action, nullptr);
        // The sheet is then closed without a result, so each round starts from the same contract
        // and an empty modal stack.
        action->tap();
        ModalRoute* route = dialog();
        ASSERT_NE(route, nullptr);
        EXPECT_NE(route->findChild<QWidget*>(QString::fromLatin1(c.sheet)), nullptr);
        route->close(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()) == nullptr; }));
    }
    ContractCard* card = phoneCard();
    ASSERT_NE(card, nullptr);
    // The rest of this one contract, 360000, and not the 1160000 the customer owes in all.
    EXPECT_EQ(card->rest(), remainingOf(phone));
}

TEST_F(CustomerFile, AMonthOfTheScheduleOpensItsSheet) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    tab(screen, "scheduleTabButton");
    // Either sale will do here, as both have a third month; the manager signed in by SetUp may
    // collect, so any month opens.
    auto* months = findShown<LongListView>(screen, "scheduleMonths");
    ASSERT_NE(months, nullptr);
    // Found by the month number stored in the row and not by its position. Staying at -1 means
    // that the month is missing, which the assert catches before the row is used.
    int third = -1;
    for (int row = 0; row < months->rowCount(); ++row)
        if (months->rows()->index(row).data(fileMonthNumberRole).toLongLong() == 3) third = row;
    ASSERT_GE(third, 0);
    EXPECT_EQ(months->textsOf(third).value(0), QStringLiteral("قسط رقم 3"));
    ASSERT_TRUE(clickListRow(months, third));
    ModalRoute* route = dialog();
    ASSERT_NE(route, nullptr);
    EXPECT_NE(route->findChild<QWidget*>(QStringLiteral("installmentActionsSheet")), nullptr);
    route->close(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()) == nullptr; }));
}

// ---- the rulings ----

TEST_F(CustomerFile, TheProfitCardNeedsViewProfitAndPassesTheProfitLock) {
    signIn(UserRole::employee, allRightsBut({Permission::viewProfit}));
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(findShown(screen, "profitCardTap"), nullptr);
    // There is no card to tap, so the method is called directly: it has to refuse by itself and
    // not rely on the card being hidden.
    screen->toggleProfit();
    runPostedEvents();
    EXPECT_FALSE(screen->isProfitRevealed());

    // A user with a PIN under the profit lock: a dismissed PIN question keeps the figures hidden.
    AppUser locked;
    locked.id = 2;
    locked.name = QStringLiteral("مدير");
    locked.role = UserRole::manager;
    // The hash and salt only have to be there for the user to count as having a PIN; the question
    // is closed unanswered, so nothing is compared with them.
    locked.pinHash = QStringLiteral("hash");
    locked.pinSalt = QStringLiteral("salt");
    // Set through the provider, because signIn takes a role and rights but no PIN. The open file
    // has to notice the new user and bring back its profit card.
    currentUserProvider(*scope).setValue(SignedInUser{locked});
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "profitCardTap") != nullptr; }));
    screen->toggleProfit();
    ModalRoute* pin = dialog();
    ASSERT_NE(pin, nullptr);
    EXPECT_FALSE(screen->isProfitRevealed());
    // The question is dismissed and its events are run before the second look, so a reveal that
    // came late would still be caught.
    pin->close(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(win()) == nullptr; }));
    runPostedEvents();
    EXPECT_FALSE(screen->isProfitRevealed());
    EXPECT_EQ(findShown(screen, "receivedRow"), nullptr);
}

// The note card and the national id read from the right: the note's hint and what is typed in
// it, the id's digits; the id's save mark stands inside its field, at the field's left end.
TEST_F(CustomerFile, TheNoteAndTheNationalIdStandAtTheReadingStart) {
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    QPlainTextEdit* note = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (note = findShown<QPlainTextEdit>(screen, "noteField")); }));
    // Finds the columns that hold ink in a picture of the widget, leaving out 2 pixels on each
    // side so that a border is not taken for text.
    const auto inkOf = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        const QRect inside = image.rect().adjusted(2, 2, -2, -2);
        return inkColumns(image, inside.topLeft(), inside);
    };
    // The text must begin right of the middle and end within 40 pixels of the right edge. At a
    // width of 400 that means a first column past 200 and a last one past 360.
    const auto standsRight = [](const InkColumns& ink, int width) {
        return ink.first > width / 2 && ink.last > width - 40;
    };
    // Each look is waited for: on a busy machine the card is laid out again a turn or more
    // after it shows, and the text moves with it.
    const auto noteStandsRight = [&] {
        return standsRight(inkOf(note->viewport()), note->viewport()->width());
    };
    ASSERT_TRUE(note->toPlainText().isEmpty());
    note->ensureCursorVisible();
    EXPECT_TRUE(waitUntil(noteStandsRight))
        << inkOf(note->viewport()).first << ".." << inkOf(note->viewport()).last;
    note->setFocus();
    typeText(note, QStringLiteral("بيدفع أول الشهر"));
    EXPECT_TRUE(waitUntil(noteStandsRight))
        << inkOf(note->viewport()).first << ".." << inkOf(note->viewport()).last;

    auto* id = findShown<QLineEdit>(screen, "nationalIdEdit");
    ASSERT_NE(id, nullptr);
    id->setFocus();
    // Selecting everything makes the typing replace an id that may already be in the field instead
    // of adding to it.
    id->selectAll();
    typeText(id, QStringLiteral("29801011234567"));
    auto* save = findShown<QToolButton>(screen, "nationalIdSave");
    ASSERT_NE(save, nullptr);
    // The save mark is a child of the field itself, which is why its place is measured in the
    // field's coordinates below.
    EXPECT_TRUE(id->isAncestorOf(save));
    // Once the field is laid out again around its save tick (a turn or more on a busy machine).
    EXPECT_TRUE(waitUntil([&] {
        // Maps the mark's right edge, so the whole mark has to fit into the left quarter: below
        // 100 in a field 400 wide.
        return save->mapTo(id, QPoint(save->width(), 0)).x() < id->width() / 4;
    })) << save->mapTo(id, QPoint(save->width(), 0)).x()
        << " of " << id->width();
    // Declared outside the wait so that a failure can report the last measurement.
    InkColumns digits;
    EXPECT_TRUE(waitUntil([&] {
        // Leaves out the left quarter, where the save mark would count as ink, and 6 pixels of
        // border on the other sides. For a width of 400 the strip runs from 100 to 394, and the
        // digits must begin past 133 and end past 360.
        const QRect text(id->width() / 4, 6, id->width() * 3 / 4 - 6, id->height() - 12);
        digits = inkColumns(id->grab().toImage(), text.topLeft(), text);
        return digits.first > id->width() / 3 && digits.last > id->width() - 40;
    })) << digits.first
        << ".." << digits.last << " of " << id->width();
    auto* list = findShown<QScrollArea>(screen, "customerFileList");
    ASSERT_NE(list, nullptr);
    // The vertical margin of 300 brings the surroundings of the field into view with it, so the
    // screenshot shows more than the bare field.
    list->ensureWidgetVisible(id, 0, 300);
    runPostedEvents();
    saveScreenshot(*screen->window(), QStringLiteral("customer_national_id"));
    list->ensureWidgetVisible(note, 0, 400);
    runPostedEvents();
    saveScreenshot(*screen->window(), QStringLiteral("customer_note_card"));
}

TEST_F(CustomerFile, WithoutManageCustomersTheIdPhotosAndNoteOnlyShow) {
    run([this](Db& db) {
        setCustomerNote(db, sameh, QStringLiteral("بيتأخر في الشتا"));
        return 0;
    });
    bumpDataRevision(*scope);
    signIn(UserRole::employee, allRightsBut({Permission::manageCustomers}));
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(findShown(screen, "editCustomerButton"), nullptr);
    EXPECT_EQ(findShown(screen, "noteField"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return findShown(screen, "noteText") != nullptr; }));
    EXPECT_EQ(textOf(screen, "noteText"), QStringLiteral("بيتأخر في الشتا"));
    auto* id = findShown<QLineEdit>(screen, "nationalIdEdit");
    // Either form is accepted, no field at all or one that cannot be edited; what matters is that
    // the id cannot be typed over.
    EXPECT_TRUE(!id || id->isReadOnly());
    EXPECT_EQ(findShown(screen, "nationalIdSave"), nullptr);
    EXPECT_EQ(findShown(screen, "extraPhotoAddTile"), nullptr);
    EXPECT_EQ(findShown(screen, "deleteCustomerCard"), nullptr);
}

TEST_F(CustomerFile, UndoFromTheFileAsksAgainForTheRightAndTheWriteGate) {
    const std::int64_t paymentsBefore =
        count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id = ?"), {phone});
    CustomerFileScreen* screen = open(sameh);
    ASSERT_NE(screen, nullptr);
    tab(screen, "paymentsTabButton");
    auto* lines = findShown<LongListView>(screen, "paymentLines");
    ASSERT_NE(lines, nullptr);
    std::vector<int> undoable;
    for (int row = 0; row < lines->rowCount(); ++row)
        if (lines->rows()->index(row).data(filePaymentUndoRole).toBool()) undoable.push_back(row);
    EXPECT_EQ(undoable.size(), 2u);  // the newest non-down payment of each contract
    saveScreenshot(*win(), QStringLiteral("customer_file_payments_undo"));
    // The second bundle is the phone and its payments come newest first, so this is the 40000 of
    // 11 May. The counts in this test are for the phone as well.
    const Payment newest = read(*customerFileProvider(*scope, sameh)).bundles[1].payments.front();
    ASSERT_FALSE(undoable.empty());

    // A click on the line beside its undo asks nothing; on the undo it asks about that payment.
    const int first = undoable.front();
    // Without a position the click lands on the line outside its undo. The undo is an area painted
    // in the row and not a button, so the place of the click decides.
    ASSERT_TRUE(clickListRow(lines, first));
    runPostedEvents();
    EXPECT_EQ(ModalRoute::topOf(win()), nullptr);
    const QRect undoRect = filePaymentUndoRect(lines, first);
    ASSERT_FALSE(undoRect.isEmpty());
    // Its name shows over it, as the button's did.
    QHelpEvent hover(QEvent::ToolTip, undoRect.center(),
                     lines->viewport()->mapToGlobal(undoRect.center()));
    // The help event is sent straight to the viewport, which spares the test the delay of a real
    // hover.
    QCoreApplication::sendEvent(lines->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("تراجع عن الدفعة دي"));
    ASSERT_TRUE(clickListRow(lines, first, undoRect.center()));
    {
        ModalRoute* asked = dialog();
        ASSERT_NE(asked, nullptr);
        // The id comes from the clicked row and the amount from the database, so the question is
        // tied to this very line and not to whichever payment is newest.
        const qint64 id = lines->rows()->index(first).data(filePaymentIdRole).toLongLong();
        const std::int64_t amount =
            count(QStringLiteral("SELECT amount FROM payments WHERE id = ?"), {std::int64_t(id)});
        EXPECT_EQ(asked->findChild<QLabel*>(QStringLiteral("confirmUndoPaymentText"))->text(),
                  QStringLiteral("دفعة ") + formatMoney(amount) +
                      QStringLiteral(" هتتشال وجدول الأقساط هيرجع زي ما كان قبلها بالظبط.\n\n"
                                     "العملية دي بتتسجل في سجل العمليات باسمك."));
    }
    answer("confirmUndoPaymentYes", false);

    // The right is taken away while the confirmation is open: nothing is undone.
    screen->confirmUndoPayment(newest);
    ModalRoute* route = dialog();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("confirmUndoPaymentText"))->text(),
              QStringLiteral("دفعة ") + formatMoney(newest.amount) +
                  QStringLiteral(" هتتشال وجدول الأقساط هيرجع زي ما كان قبلها بالظبط.\n\n"
                                 "العملية دي بتتسجل في سجل العمليات باسمك."));
    // The question is already open when the rights change. The right therefore has to be asked for
    // again after the yes, not just when the question was put.
    signIn(UserRole::employee, allRightsBut({Permission::editContracts}));
    answer("confirmUndoPaymentYes", true);
    // The message marks the end of the attempt, so the payments are counted only after the refusal
    // has been given.
    ASSERT_TRUE(waitUntil([&] { return !shownSnackText(win()).isEmpty(); }));
    EXPECT_EQ(shownSnackText(win()), QStringLiteral("تعديل العقود مش من صلاحياتك."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id = ?"), {phone}),
              paymentsBefore);

    // On a computer that gave the work away the gate asks; "إلغاء" undoes nothing.
    signIn(UserRole::manager);
    // The manager has the right again, so the handover role is now the one thing that can stop the
    // undo.
    writeHandoverRole(HandoffRole::notHolder);
    screen->confirmUndoPayment(newest);
    answer("confirmUndoPaymentYes", true);
    // answer() returned once the confirmation was gone, so the route found here is the gate and
    // not the question before it.
    ModalRoute* gate = dialog();
    ASSERT_NE(gate, nullptr);
    bool asked = false;
    for (auto* l : gate->findChildren<QLabel*>())
        asked = asked || l->text() == QStringLiteral("الشغل مع الجهاز التاني");
    EXPECT_TRUE(asked);
    answer("confirmYes", false);
    // Lets work already posted run before counting, so an undo that started in spite of the
    // refusal would be seen.
    runPostedEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id = ?"), {phone}),
              paymentsBefore);

    // "سجّل برضه" lets it through.
    screen->confirmUndoPayment(newest);
    answer("confirmUndoPaymentYes", true);
    answer("confirmYes", true);
    ASSERT_TRUE(waitUntil([&] {
        // Exactly one payment fewer: the undo takes away this payment and no other of the phone.
        return count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id = ?"),
                     {phone}) == paymentsBefore - 1;
    }));
    // Waits for the exact text, because a message from an earlier step may still be on show.
    ASSERT_TRUE(waitUntil([&] {
        return shownSnackText(win()) == QStringLiteral("اتراجعنا عن الدفعة والجدول رجع زي ما كان");
    }));
}

}  // namespace
