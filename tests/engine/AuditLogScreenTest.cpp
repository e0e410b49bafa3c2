#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <future>

#include "engine/AuditLog.h"
#include "engine/AuditLogEntries.h"
#include "engine/UndoPayment.h"
#include "engine/ui/AuditLogScreen.h"
#include "home/HomeProviders.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "testkit/HomeShop.h"
#include "testkit/ModalChecks.h"
#include "testkit/Screenshot.h"
#include "testkit/SqlHelpers.h"
#include "testkit/Widgets.h"

namespace {

AuditLogData entry(const QString& action, OptInt paymentId = std::nullopt,
                   OptText snapshot = QStringLiteral("{}"), OptInt undoOf = std::nullopt,
                   std::int64_t id = 5) {
    AuditLogData e;
    e.id = id;
    e.action = action;
    e.paymentId = paymentId;
    e.snapshot = snapshot;
    e.undoOf = undoOf;
    return e;
}

TEST(CanUndoEntry, WhichEntriesOfferTheUndo) {
    struct Case {
        AuditLogData e;
        bool can;
    } cases[] = {
        {entry(QStringLiteral("payment"), 3), true},
        {entry(QStringLiteral("payment")), false},                             // no payment id
        {entry(QStringLiteral("settle"), std::nullopt, std::nullopt), false},  // no snapshot
        {entry(QStringLiteral("contract")), false},
        {entry(QStringLiteral("undo_payment"), 3, QStringLiteral("{}"), 4), false},
        {entry(QStringLiteral("restore_contract")), false},
        {entry(QStringLiteral("reschedule"), std::nullopt, QStringLiteral("{}"), 2), false},
    };
    for (const Case& c : cases) EXPECT_EQ(canUndoEntry(c.e, {}), c.can) << c.e.action.toStdString();
    for (const char* a : {"settle", "repossess", "reschedule", "sale_date", "due_day", "write_off",
                          "edit_terms", "edit_item", "delete_contract", "delete_customer"})
        EXPECT_TRUE(canUndoEntry(entry(QString::fromLatin1(a)), {})) << a;
    EXPECT_FALSE(canUndoEntry(entry(QStringLiteral("settle")), {5}));  // already undone
}

TEST(AuditEntryTexts, SubtitleAndEffect) {
    AuditLogData e = entry(QStringLiteral("payment"));
    e.at = QDateTime(QDate(2024, 6, 15), QTime(9, 5));
    EXPECT_EQ(auditEntrySubtitle(e), QStringLiteral("15 يونيو 2024 • 09:05"));
    e.userName = QStringLiteral("سعيد");
    e.contractId = 7;
    EXPECT_EQ(auditEntrySubtitle(e), QStringLiteral("سعيد • 15 يونيو 2024 • 09:05 • عقد 7"));
    // The log's entries carry their moments in UTC: the row shows the local day and time.
    e.at = QDateTime(QDate(2024, 6, 15), QTime(0, 30)).toUTC();
    EXPECT_EQ(auditEntrySubtitle(e), QStringLiteral("سعيد • 15 يونيو 2024 • 00:30 • عقد 7"));
    EXPECT_EQ(undoEffectText(QStringLiteral("contract")),
              QStringLiteral("العقد هيرجع زي ما كان قبل العملية دي."));
    EXPECT_EQ(auditEntryLook(QStringLiteral("undo_settle")).glyph, IconGlyph(Heading::undo));
    EXPECT_EQ(auditEntryLook(QStringLiteral("undo_settle")).color, 0xffb3261eu);
}

class OperationsLogScreenTest : public HomeShopFixture {
  protected:
    void open() {
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        navigator->push(new QWidget());
        screen = static_cast<OperationsLogScreen*>(createOperationsLogScreen(*scope));
        navigator->push(screen);
        waitUntil([this] { return loaded(); });
        runPostedEvents();  // the screen rebuilds on the next turn
    }
    bool loaded() {
        const auto& s = operationsLogProvider(*scope).state();
        return !s.isLoading() && (s.hasValue() || s.hasError());
    }
    using Row = OperationsLogRows::Row;
    using End = OperationsLogRows::End;
    OperationsLogRows* list() {
        return screen->findChild<OperationsLogRows*>(QStringLiteral("operationsLogRows"));
    }
    std::vector<Row> rows() { return list() ? list()->rows() : std::vector<Row>{}; }
    const Row* rowOf(std::int64_t id) { return list() ? list()->rowOf(id) : nullptr; }
    bool offersUndo(std::int64_t id) {
        const Row* row = rowOf(id);
        return row && row->end == End::undo;
    }
    bool shownUndone(std::int64_t id) {
        const Row* row = rowOf(id);
        return row && row->end == End::undone;
    }
    // Clicks the row's undo button and answers the dialog.
    void undo(std::int64_t id, bool yes) {
        ASSERT_TRUE(offersUndo(id)) << id;
        const QRect button = list()->undoRect(id);
        ASSERT_FALSE(button.isEmpty()) << id;
        QTest::mouseClick(list(), Qt::LeftButton, {}, button.center());
        ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()); }));
        ModalRoute* route = ModalRoute::topOf(host->window.get());
        const auto texts = route->findChildren<QLabel*>(QStringLiteral("undoConfirmText"));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0]->text().endsWith(
            QStringLiteral("\n\nالعملية دي بتتسجل في سجل العمليات باسمك.")));
        const QPointer<SnackBar> snackBefore = SnackBar::current(host->window.get());
        if (yes) {
            route->findChild<QPushButton*>(QStringLiteral("undoConfirmYes"))->click();
        } else {
            for (auto* b : route->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("لأ")) b->click();
        }
        ASSERT_TRUE(waitUntil([this] { return !ModalRoute::topOf(host->window.get()); }));
        if (yes) {
            // Every undo ends with its snack bar; a done one reloads the log first.
            waitUntil([&] {
                SnackBar* now = SnackBar::current(host->window.get());
                return now && now != snackBefore.data() && !screen->busyEntryId() && loaded();
            });
        }
        runPostedEvents();  // the screen rebuilds on the next turn
    }
    std::int64_t collectedToday() { return read(homeIncomeFiguresProvider(*scope)).collected; }

    Navigator* navigator = nullptr;
    OperationsLogScreen* screen = nullptr;
};

TEST_F(OperationsLogScreenTest, EmptyLogShowsTheEmptyState) {
    signIn(UserRole::manager);
    open();
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("operationsLogEmpty")), nullptr);
    EXPECT_TRUE(rows().empty());
}

TEST_F(OperationsLogScreenTest, EveryOperationOfTheShopIsUndoneAndTheFiguresFollow) {
    buildShop();
    signIn(UserRole::manager);
    const std::int64_t before = collectedToday();
    EXPECT_EQ(before, 425000);
    open();
    waitForAnimations(host->window.get());
    saveScreenshot(*host->window, QStringLiteral("operations_log"));
    const auto log = read(operationsLogProvider(*scope));
    // Newest first; the sales show no button, every payment does.
    ASSERT_EQ(log.size(), rows().size());
    for (std::size_t i = 1; i < log.size(); ++i) EXPECT_GT(log[i - 1].id, log[i].id);
    std::vector<AuditLogData> undoable;
    for (const auto& e : log) {
        EXPECT_EQ(offersUndo(e.id), canUndoEntry(e, {})) << e.id;
        if (canUndoEntry(e, {})) undoable.push_back(e);
    }
    ASSERT_FALSE(undoable.empty());

    // "لأ" changes nothing.
    undo(undoable.front().id, false);
    EXPECT_EQ(read(operationsLogProvider(*scope)).size(), log.size());

    // Newest first, each one through the screen.
    for (const AuditLogData& e : undoable) {
        undo(e.id, true);
        ASSERT_NE(rowOf(e.id), nullptr);
        EXPECT_TRUE(shownUndone(e.id)) << e.id;
        if (e.contractId == washer) {
            // The washer's month was paid with a late fee, which has no log entry of its own:
            // it goes with the payment, and the month's late fee paid is back to nothing.
            const auto [feesLeft, feePaid] = run([this](Db& db) {
                return std::pair(
                    intScalar(db,
                              QStringLiteral("SELECT COUNT(*) FROM payments WHERE contract_id = ?"),
                              {washer}),
                    intScalar(db,
                              QStringLiteral("SELECT SUM(late_fee_paid) FROM installment_rows "
                                             "WHERE contract_id = ?"),
                              {washer}));
            });
            EXPECT_EQ(feesLeft, 0);
            EXPECT_EQ(feePaid, 0);
        }
        EXPECT_TRUE(list()->undoRect(e.id).isEmpty());
        ASSERT_NE(SnackBar::current(host->window.get()), nullptr);
        EXPECT_EQ(SnackBar::current(host->window.get())->text(),
                  QStringLiteral("اتراجعنا عن العملية — كل حاجة رجعت زي ما كانت"));
    }
    // The undo entries stand on top, with the undo look and no button.
    const auto after = read(operationsLogProvider(*scope));
    EXPECT_EQ(after.size(), log.size() + undoable.size());
    for (std::size_t i = 0; i < undoable.size(); ++i) {
        EXPECT_TRUE(after[i].action.startsWith(QLatin1String("undo_")));
        EXPECT_FALSE(offersUndo(after[i].id));
    }
    saveScreenshot(*host->window, QStringLiteral("operations_log_after_undo"));

    // The home's figures follow: no payment of today is left, and the months are open again.
    EXPECT_EQ(collectedToday(), 0);
    const HomeIncomeFigures f = read(homeIncomeFiguresProvider(*scope));
    // Every month due before today is open again: the fridge's five, the phone's three, the
    // TV's and the washer's June; the washer is active again.
    EXPECT_EQ(f.overdueCount, 5 + 3 + 1 + 1);
    EXPECT_EQ(f.activeContracts, 4);
    EXPECT_EQ(read(*dueListProvider(*scope))->size(), static_cast<std::size_t>(f.overdueCount));
}

TEST_F(OperationsLogScreenTest, WithoutEditContractsNoUndoButShownUndone) {
    buildShop();
    signIn(UserRole::manager);
    open();
    const auto log = read(operationsLogProvider(*scope));
    const auto tvPayment = std::find_if(log.begin(), log.end(), [this](const AuditLogData& e) {
        return e.contractId == tv && e.action == QLatin1String("payment");
    });
    ASSERT_NE(tvPayment, log.end());
    undo(tvPayment->id, true);
    signIn(UserRole::employee, 1);
    const auto noUndoLeft = [this] {
        const auto all = rows();
        return !all.empty() && std::none_of(all.begin(), all.end(),
                                            [](const Row& r) { return r.end == End::undo; });
    };
    EXPECT_TRUE(waitUntil(noUndoLeft));
    EXPECT_TRUE(shownUndone(tvPayment->id));
}

TEST_F(OperationsLogScreenTest, TheUndoDialogShowsItsButtonsWholeInAWindowOfAnySize) {
    buildShop();
    signIn(UserRole::manager);
    open();
    const auto log = read(operationsLogProvider(*scope));
    const auto tvPayment = std::find_if(log.begin(), log.end(), [this](const AuditLogData& e) {
        return e.contractId == tv && e.action == QLatin1String("payment");
    });
    ASSERT_NE(tvPayment, log.end());
    ASSERT_TRUE(offersUndo(tvPayment->id));
    QTest::mouseClick(list(), Qt::LeftButton, {}, list()->undoRect(tvPayment->id).center());
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()); }));
    QWidget* window = host->window.get();
    runPostedEvents();
    EXPECT_TRUE(routeButtonsStandWhole(window));
    EXPECT_FALSE(routeScrolls(window));
    saveScreenshot(*window, QStringLiteral("operations_log_undo_dialog"));
    // A low window scrolls the text and keeps the buttons in view.
    window->resize(400, 440);
    runPostedEvents();
    EXPECT_TRUE(routeScrolls(window));
    EXPECT_TRUE(routeButtonsStandWhole(window));
    saveScreenshot(*window, QStringLiteral("operations_log_undo_dialog_small_window"));
    window->resize(720, 1024);
    runPostedEvents();
    EXPECT_FALSE(routeScrolls(window));
    EXPECT_TRUE(routeButtonsStandWhole(window));
    popWithFalse(ModalRoute::topOf(window)->panel());
}

TEST_F(OperationsLogScreenTest, TheRightIsAskedAgainWhenTheUndoIsConfirmed) {
    // The list was drawn for a user who may undo; by the "yes" another one without the right
    // is signed in: nothing is undone and a red snack bar says why.
    buildShop();
    signIn(UserRole::manager);
    open();
    const auto log = read(operationsLogProvider(*scope));
    const auto tvPayment = std::find_if(log.begin(), log.end(), [this](const AuditLogData& e) {
        return e.contractId == tv && e.action == QLatin1String("payment");
    });
    ASSERT_NE(tvPayment, log.end());
    ASSERT_TRUE(offersUndo(tvPayment->id));
    QTest::mouseClick(list(), Qt::LeftButton, {}, list()->undoRect(tvPayment->id).center());
    ASSERT_TRUE(waitUntil([this] { return ModalRoute::topOf(host->window.get()); }));
    signIn(UserRole::employee, 1);  // recordPayments only
    ModalRoute::topOf(host->window.get())
        ->findChild<QPushButton*>(QStringLiteral("undoConfirmYes"))
        ->click();
    ASSERT_TRUE(waitUntil([this] {
        return shownSnackText(host->window.get()) == QStringLiteral("تعديل العقود مش من صلاحياتك.");
    }));
    EXPECT_EQ(SnackBar::current(host->window.get())->background(),
              QColor::fromRgb(AppColor::errorRed));
    EXPECT_FALSE(screen->busyEntryId());
    EXPECT_EQ(run([](Db& db) { return rowCount(db, QStringLiteral("audit_log")); }),
              static_cast<std::int64_t>(log.size()));
}

TEST_F(OperationsLogScreenTest, OnlyTheNewestTwoHundredAndTheirTitles) {
    run([](Db& db) {
        for (int i = 0; i < 201; ++i)
            writeAuditEntry(db, QStringLiteral("note_%1").arg(i),
                            i == 200 ? QString() : QStringLiteral("عملية %1").arg(i), QString());
    });
    signIn(UserRole::manager);
    open();
    EXPECT_EQ(rows().size(), 200);
    // The newest has no details: its action key is its title; no user, no contract.
    const Row newest = rows().front();
    EXPECT_EQ(newest.title, QStringLiteral("note_200"));
    EXPECT_FALSE(newest.subtitle.contains(QStringLiteral("عقد")));
    EXPECT_EQ(rowOf(1), nullptr);  // the oldest is left out
    // One widget paints the rows: no widgets per row to create, style and lay out.
    EXPECT_LT(screen->findChildren<QWidget*>().size(), 40);
}

TEST_F(OperationsLogScreenTest, TheSpinnerShowsUntilTheLogIsRead) {
    buildShop();
    signIn(UserRole::manager);
    host = std::make_unique<UiHost>();
    host->window->resize(720, 1000);
    navigator = fillWithNavigator(host->window.get());
    navigator->push(new QWidget());
    // The worker waits on a gate, so the log cannot be read before the spinner is looked at.
    auto gate = std::make_shared<std::promise<void>>();
    auto held =
        scope->database().run([opened = gate->get_future().share()](Db&) { opened.wait(); });
    screen = static_cast<OperationsLogScreen*>(createOperationsLogScreen(*scope));
    navigator->push(screen);
    runPostedEvents();
    EXPECT_FALSE(loaded());
    QWidget* spinner = screen->findChild<QWidget*>(QStringLiteral("operationsLogLoading"));
    EXPECT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner && spinner->isVisibleTo(screen));
    gate->set_value();
    ASSERT_TRUE(waitUntil([this] { return list() != nullptr; }));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("operationsLogLoading")), nullptr);
}

TEST_F(OperationsLogScreenTest, RowsReadFromTheRightTheUndoAtTheLeft) {
    buildShop();
    signIn(UserRole::manager);
    open();
    host->window->resize(720, 1000);
    runPostedEvents();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->layoutDirection(), Qt::RightToLeft);
    const auto all = rows();
    const auto payment =
        std::find_if(all.begin(), all.end(), [](const Row& r) { return r.end == End::undo; });
    ASSERT_NE(payment, all.end());
    const QRect undoButton = list()->undoRect(payment->entry.id);
    EXPECT_LT(undoButton.right(), list()->width() / 3);
    // Every row is as tall as its texts need at the width, and the rows fill the list.
    EXPECT_EQ(list()->height(), list()->heightForWidth(list()->width()));
    EXPECT_GE(list()->height(), static_cast<int>(all.size()) * 60);
}

}  // namespace
