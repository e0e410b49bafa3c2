// Widget tests of the shared kit: the money field, section card, busy guard, dialogs, sheets,
// snack bars, the provider-backed view, navigator and the copy chips.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "kit/Actions.h"
#include "kit/BatchedBuild.h"
#include "kit/BottomSheet.h"
#include "kit/ButtonPainter.h"
#include "kit/Dialogs.h"
#include "kit/ExportMenu.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/ProviderView.h"
#include "kit/RouteTable.h"
#include "kit/SelectionFade.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/StatusColors.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/TurnQueue.h"
#include "kit/WidgetLooks.h"
#include "platform/Platform.h"
#include "shell/FriendlyError.h"
#include "shell/MoneyText.h"
#include "shell/Providers.h"
#include "shell/RecordBoundField.h"
#include "shell/ui/AppRoot.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"
#include "testkit/WidgetFixture.h"
#include "testkit/Widgets.h"

namespace {

class UiKitTest : public WidgetFixture {
  protected:
    void SetUp() override { Platform::setClipboard(clipboard); }
    void TearDown() override { Platform::setClipboard(std::make_shared<SystemClipboard>()); }
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};

// ---- MoneyField -------------------------------------------------------------------------------

struct TypingCase {
    const char* name;
    QString typed;
    QString expected;
};

class MoneyFieldTyping : public UiKitTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(MoneyFieldTyping, KeepsOnlyDigitsPointAndComma) {
    QStringList changes;
    auto* field = place(new MoneyField({.onChanged = [&](const QString& t) { changes << t; }}));
    field->input()->setFocus();
    typeText(field->input(), GetParam().typed);
    EXPECT_EQ(field->text(), GetParam().expected);
    if (!GetParam().expected.isEmpty()) {
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last(), GetParam().expected);
    } else {
        EXPECT_TRUE(changes.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyFieldTyping,
    ::testing::Values(TypingCase{"Western", QStringLiteral("1250.5"), QStringLiteral("1250.5")},
                      TypingCase{"Letters", QStringLiteral("a1b2"), QStringLiteral("12")},
                      TypingCase{"Minus", QStringLiteral("-5"), QStringLiteral("5")},
                      TypingCase{"OnlyLetters", QStringLiteral("abc-"), QString()},
                      TypingCase{"ArabicIndic", QStringLiteral("١٢٣"), QStringLiteral("123")},
                      TypingCase{"Persian", QStringLiteral("۴۵"), QStringLiteral("45")},
                      TypingCase{"MixedScripts", QStringLiteral("١2۳"), QStringLiteral("123")},
                      TypingCase{"Comma", QStringLiteral("1,500"), QStringLiteral("1,500")},
                      TypingCase{"ThirteenthRefused", QStringLiteral("1234567890123"),
                                 QStringLiteral("123456789012")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiKitTest, MoneyFieldPasteKeepsDigitsAndCutsToTwelve) {
    auto* field = place(new MoneyField({}));
    field->input()->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("١٢٬٥٠٠ ج"));
    field->input()->paste();
    EXPECT_EQ(field->text(), QStringLiteral("12500"));
    EXPECT_EQ(parseMoneyInput(field->text()), std::optional<std::int64_t>(1250000));

    field->input()->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("12345678901234567"));
    field->input()->paste();
    EXPECT_EQ(field->text(), QStringLiteral("123456789012"));
}

TEST_F(UiKitTest, MoneyFieldTypingIntoAFullFieldChangesNothingEvenInTheMiddle) {
    int changes = 0;
    auto* field = place(new MoneyField({.onChanged = [&](const QString&) { ++changes; }}));
    field->input()->setFocus();
    typeText(field->input(), QStringLiteral("123456789012"));
    changes = 0;
    field->input()->setCursorPosition(3);
    typeText(field->input(), QStringLiteral("9"));
    EXPECT_EQ(field->text(), QStringLiteral("123456789012"));
    EXPECT_EQ(changes, 0);
}

TEST_F(UiKitTest, QuickAmountChipShowsAndInsertsTheExactAmount) {
    QStringList changes;
    auto* field = place(new MoneyField({.quickAmounts = {150050, 100000, -2500},
                                        .onChanged = [&](const QString& t) { changes << t; }}));
    ASSERT_EQ(field->chips().size(), 3u);
    EXPECT_EQ(field->chips()[0]->label(), QStringLiteral("1,500.50"));
    EXPECT_EQ(field->chips()[1]->label(), QStringLiteral("1,000"));
    QTest::mouseClick(field->chips()[0], Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("1500.50"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QStringLiteral("1500.50"));
    // What the chip put in reads back as the very amount: no residue.
    EXPECT_EQ(parseMoneyInput(field->text()), std::optional<std::int64_t>(150050));
    QTest::mouseClick(field->chips()[1], Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("1000"));
}

TEST_F(UiKitTest, MoneyFieldShowsItsErrorAndHint) {
    auto* field = place(
        new MoneyField({.label = QStringLiteral("المبلغ"), .errorText = QStringLiteral("غلط")}));
    EXPECT_EQ(field->input()->placeholderText(), QStringLiteral("0"));
    EXPECT_TRUE(field->input()->property("hasError").toBool());
    auto* error = field->findChild<QLabel*>(QStringLiteral("moneyError"));
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isHidden());
    field->setErrorText(QString());
    EXPECT_TRUE(error->isHidden());
    EXPECT_FALSE(field->input()->property("hasError").toBool());
}

TEST_F(UiKitTest, AFocusedMoneyFieldScrollsIntoTheMiddle) {
    auto* area = place(new QScrollArea());
    area->setFixedHeight(400);
    area->setWidgetResizable(true);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    auto* spacer = new QWidget();
    spacer->setFixedHeight(1500);
    layout->addWidget(spacer);
    auto* field = new MoneyField({});
    layout->addWidget(field);
    layout->addSpacing(800);
    area->setWidget(content);
    runPostedEvents();
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    field->input()->setFocus();
    const auto middle = [&] {
        return field->mapTo(content, QPoint(0, field->height() / 2)).y() -
               area->viewport()->height() / 2;
    };
    // The scroll starts after the focus delay and runs for its time.
    waitUntil([&] { return std::abs(area->verticalScrollBar()->value() - middle()) <= 2; });
    EXPECT_NEAR(area->verticalScrollBar()->value(), middle(), 2);
}

TEST_F(UiKitTest, AFocusedMoneyFieldAlreadyInViewStaysWhereItIs) {
    auto* area = place(new QScrollArea());
    area->setFixedHeight(500);
    area->setWidgetResizable(true);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    auto* above = new QWidget();
    above->setFixedHeight(280);
    layout->addWidget(above);
    auto* field = new MoneyField({.label = QStringLiteral("غرامة التأخير")});
    layout->addWidget(field);
    layout->addSpacing(1500);
    area->setWidget(content);
    runPostedEvents();
    // Scrolled a little, with the field whole in the lower half of the view.
    area->verticalScrollBar()->setValue(40);
    const QRect shown(field->mapTo(area->viewport(), QPoint()), field->size());
    ASSERT_TRUE(area->viewport()->rect().contains(shown));
    ASSERT_GT(shown.center().y(), area->viewport()->height() / 2 + 20);
    field->input()->setFocus();
    auto* delay = field->findChild<QTimer*>();
    ASSERT_NE(delay, nullptr);
    ASSERT_TRUE(delay->isActive());
    // The delay runs out and any scroll it starts is over: the page stands as it stood.
    ASSERT_TRUE(waitUntil([&] { return !delay->isActive(); }));
    ASSERT_TRUE(waitForAnimations(area));
    EXPECT_EQ(area->verticalScrollBar()->value(), 40);
}

// The focus ring is wider than the plain edge: a field that took its width from the box would
// grow as it takes the focus and push everything under it down (the wizard's down-payment field
// moved under the pointer as the focus left the field above it).
TEST_F(UiKitTest, FieldsKeepTheirSizeAsTheyTakeAndLeaveTheFocus) {
    auto* money = place(new MoneyField({.label = QStringLiteral("المقدم"), .compact = true}));
    auto* wide = place(new MoneyField({.label = QStringLiteral("المبلغ")}));
    auto* text = place(makeTextField({.hint = QStringLiteral("اسم العميل")}));
    auto* below = place(makeLabel(QStringLiteral("تحتهم"), TextToken::caption, AppColor::muted));
    window()->activateWindow();
    (void)QTest::qWaitForWindowActive(window(), 1000);
    const QList<QLineEdit*> fields{money->input(), wide->input(), text};
    QList<QSize> plain;
    for (QLineEdit* f : fields) plain << f->sizeHint();
    const int belowTop = below->y();
    for (int i = 0; i < fields.size(); ++i) {
        fields[i]->setFocus();
        ASSERT_TRUE(waitUntil([&] { return fields[i]->hasFocus(); })) << i;
        EXPECT_EQ(fields[i]->sizeHint(), plain[i]) << i;
        window()->layout()->invalidate();
        runPostedEvents();
        EXPECT_EQ(below->y(), belowTop) << i;
    }
}

// ---- SectionCard ------------------------------------------------------------------------------

TEST_F(UiKitTest, SectionCardWithoutTitleNeverCollapses) {
    auto* card =
        place(new SectionCard({.initiallyExpanded = false}, new QLabel(QStringLiteral("محتوى"))));
    EXPECT_EQ(card->header(), nullptr);
    EXPECT_FALSE(card->isCollapsible());
    EXPECT_TRUE(card->isExpanded());
    EXPECT_TRUE(card->body()->isVisible());
}

TEST_F(UiKitTest, SectionCardCollapsesOnHeaderTap) {
    auto* card =
        place(new SectionCard({.title = QStringLiteral("بيانات"), .initiallyExpanded = false},
                              new QLabel(QStringLiteral("محتوى"))));
    ASSERT_NE(card->header(), nullptr);
    EXPECT_TRUE(card->isCollapsible());
    EXPECT_FALSE(card->isExpanded());
    EXPECT_FALSE(card->body()->isVisible());
    auto* chevron = card->findChild<IconLabel*>(QStringLiteral("sectionChevron"));
    ASSERT_NE(chevron, nullptr);
    EXPECT_EQ(chevron->glyph(), Glyph::expandMore);
    QTest::mouseClick(card->header(), Qt::LeftButton);
    EXPECT_TRUE(card->isExpanded());
    EXPECT_TRUE(card->body()->isVisible());
    EXPECT_EQ(chevron->glyph(), Glyph::expandLess);
    QTest::mouseClick(card->header(), Qt::LeftButton);
    EXPECT_FALSE(card->isExpanded());
}

TEST_F(UiKitTest, SectionCardWithTitleButNoFlagDoesNotReactToTaps) {
    auto* card = place(
        new SectionCard({.title = QStringLiteral("بيانات")}, new QLabel(QStringLiteral("x"))));
    EXPECT_FALSE(card->isCollapsible());
    QTest::mouseClick(card->header(), Qt::LeftButton);
    EXPECT_TRUE(card->isExpanded());
    EXPECT_EQ(card->findChild<IconLabel*>(QStringLiteral("sectionChevron")), nullptr);
}

TEST_F(UiKitTest, PressCardWithoutActionNeverShrinks) {
    int taps = 0;
    auto* inert = place(new PressCard(new QLabel(QStringLiteral("x"))));
    auto* live = place(new PressCard(new QLabel(QStringLiteral("y")), [&] { ++taps; }));
    QTest::mousePress(inert, Qt::LeftButton);
    EXPECT_FALSE(inert->isPressed());
    QTest::mousePress(live, Qt::LeftButton);
    EXPECT_TRUE(live->isPressed());
    QTest::mouseRelease(live, Qt::LeftButton);
    EXPECT_FALSE(live->isPressed());
    EXPECT_EQ(taps, 1);
}

TEST_F(UiKitTest, FadeInDurationStopsGrowingAtTheNinthItem) {
    EXPECT_EQ(FadeInItem::durationFor(0), 260);
    EXPECT_EQ(FadeInItem::durationFor(8), 620);
    EXPECT_EQ(FadeInItem::durationFor(9), 620);
}

TEST_F(UiKitTest, AnimatedNumberKeepsAnUnchangedValueStill) {
    auto* number = place(new AnimatedNumberText(150000, 22, 800, Qt::black, 40));
    EXPECT_EQ(number->text(), formatMoney(150000));
    number->setValue(150000);
    EXPECT_FALSE(number->isAnimating());
    number->setValue(250000);
    EXPECT_TRUE(number->isAnimating());
    waitUntil([&] { return !number->isAnimating(); });
    EXPECT_EQ(number->text(), formatMoney(250000));
}

// ---- WrapLabel --------------------------------------------------------------------------------

// The heights a wrapping label remembers are those of its current text, wrapping, margins and
// font: a change of any is measured again, and each answer equals a plain label's.
TEST_F(UiKitTest, WrapLabelRemembersHeightsOnlyForItsTextAndFont) {
    auto* remembering = place(new WrapLabel(QStringLiteral("سطر واحد")));
    QLabel plain(QStringLiteral("سطر واحد"));
    for (QLabel* l : {static_cast<QLabel*>(remembering), &plain}) {
        l->setWordWrap(true);
        l->setFont(appFont(TextToken::caption));
    }
    const auto same = [&](int width) {
        EXPECT_EQ(remembering->heightForWidth(width), plain.heightForWidth(width)) << width;
        return remembering->heightForWidth(width);
    };
    const int oneLine = same(120);
    const QString longer = QStringLiteral("نص طويل بيلف على كذا سطر لما العرض يبقى ضيق كده");
    remembering->setText(longer);
    plain.setText(longer);
    const int wrapped = same(120);
    EXPECT_GT(wrapped, oneLine);
    for (const int width : {60, 120, 240, 480, 960, 120}) same(width);
    // Wrapping switched off and on again, and new margins, are measured again too.
    for (QLabel* l : {static_cast<QLabel*>(remembering), &plain}) l->setWordWrap(false);
    EXPECT_LT(same(120), wrapped);
    for (QLabel* l : {static_cast<QLabel*>(remembering), &plain}) l->setWordWrap(true);
    EXPECT_EQ(same(120), wrapped);
    for (QLabel* l : {static_cast<QLabel*>(remembering), &plain}) l->setContentsMargins(0, 9, 0, 9);
    EXPECT_EQ(same(120), wrapped + 18);
    for (QLabel* l : {static_cast<QLabel*>(remembering), &plain}) l->setContentsMargins(0, 0, 0, 0);
    remembering->setFont(appFont(TextToken::balanceAmount));
    plain.setFont(appFont(TextToken::balanceAmount));
    EXPECT_GT(same(120), wrapped);
}

// ---- TurnQueue and BatchedBuild --------------------------------------------------------------

namespace {

// Holds the thread for a while, as a costly rebuild would.
void busyFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
    }
}

}  // namespace

// Queued work runs in the order queued, over several turns once a turn's share is spent, and not
// at all for an owner that is gone.
TEST_F(UiKitTest, TurnQueueSpreadsWorkOverTurnsInOrder) {
    std::vector<int> ran;
    QObject owner;
    auto* gone = new QObject;
    for (int i = 0; i < 6; ++i) {
        if (i == 3) runInTurns(gone, [&ran] { ran.push_back(-1); });
        runInTurns(&owner, [&ran, i] {
            busyFor(static_cast<int>(turnBudgetMs) / 2 + 1);
            ran.push_back(i);
        });
    }
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_LT(ran.size(), 6u) << "one turn ran all the work";
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 6; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A batched build makes its first items at once and the rest on later turns, then says it is
// done once; started again or cancelled half way, the old list builds nothing more.
TEST_F(UiKitTest, BatchedBuildBuildsInSlicesAndDropsAnOldList) {
    QObject owner;
    BatchedBuild build(&owner);
    std::vector<std::size_t> built;
    int done = 0;
    const auto slow = [&built](std::size_t i) -> QWidget* {
        busyFor(static_cast<int>(turnBudgetMs) / 2 + 1);
        built.push_back(i);
        return nullptr;
    };
    build.start(8, slow, [&done] { ++done; });
    EXPECT_GE(built.size(), 1u);
    EXPECT_LT(built.size(), 8u);
    EXPECT_TRUE(build.running());
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_EQ(built, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(build.running());

    // Started again before the first list is built: only the second list goes on.
    built.clear();
    std::vector<std::size_t> second;
    build.start(8, slow, [&done] { done += 10; });
    const std::size_t firstBuilt = built.size();
    build.start(
        3,
        [&second](std::size_t i) -> QWidget* {
            second.push_back(i);
            return nullptr;
        },
        [&done] { done += 100; });
    EXPECT_TRUE(waitUntil([&] { return done == 101; }));
    spinEventLoop(40);
    EXPECT_EQ(built.size(), firstBuilt);
    EXPECT_EQ(second, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(done, 101);

    built.clear();
    build.start(8, slow, [&done] { ++done; });
    build.cancel();
    spinEventLoop(40);
    EXPECT_LT(built.size(), 8u);
    EXPECT_EQ(done, 101);
    EXPECT_FALSE(build.running());

    // No items: done at once.
    build.start(0, slow, [&done] { ++done; });
    EXPECT_EQ(done, 102);
}

// An item built into a shown parent is shown in the slice that builds it (its first layout is
// counted there, not left to a later turn), unless it was hidden on purpose.
TEST_F(UiKitTest, BatchedBuildShowsEachItemInItsOwnSlice) {
    QWidget parent;
    auto* column = new QVBoxLayout(&parent);
    parent.show();
    BatchedBuild build(&parent);
    std::vector<QWidget*> items;
    bool lastShownWhenDone = false;
    build.start(
        3,
        [&](std::size_t i) -> QWidget* {
            auto* w = new QWidget;
            column->addWidget(w);
            if (i == 1) w->hide();
            items.push_back(w);
            return w;
        },
        // In the same call as the last item's build: no turn of the event loop in between.
        [&] { lastShownWhenDone = items.back()->isVisible(); });
    ASSERT_TRUE(waitUntil([&] { return items.size() == 3; }));
    EXPECT_TRUE(lastShownWhenDone);
    EXPECT_TRUE(items[0]->isVisible());
    EXPECT_TRUE(items[1]->isHidden());
}

// ---- SelectionFade ----------------------------------------------------------------------------

// A fade turned back half way starts back from the look on screen, not from the far end; a
// control built anew fades from the look it had before; no change of look runs no fade.
TEST_F(UiKitTest, SelectionFadeStartsFromTheLookOnScreen) {
    auto* owner = place(new QWidget);
    SelectionFade fade(false, owner);
    QVariantAnimation* a = fade.animation();
    EXPECT_EQ(fade.value(), 0.0);
    fade.setSelected(true);
    a->pause();
    a->setCurrentTime(100);
    EXPECT_DOUBLE_EQ(fade.value(), 0.5);
    fade.setSelected(false);
    a->pause();
    a->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(fade.value(), 0.5);
    a->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(fade.value(), 0.0);

    struct Case {
        bool was;
        bool now;
        double start;
        bool runs;
    };
    for (const Case c : {Case{false, true, 0.0, true}, Case{true, false, 1.0, true},
                         Case{true, true, 1.0, false}, Case{false, false, 0.0, false}}) {
        SelectionFade rebuilt(c.now, owner);
        rebuilt.animateFrom(c.was);
        EXPECT_EQ(rebuilt.animation()->state() == QAbstractAnimation::Running, c.runs) << c.was;
        rebuilt.animation()->pause();
        rebuilt.animation()->setCurrentTime(0);
        EXPECT_DOUBLE_EQ(rebuilt.value(), c.start) << c.was << c.now;
        const QColor off = QColor::fromRgb(AppColor::chipIdle);
        const QColor on = QColor::fromRgb(AppColor::darkNavy);
        rebuilt.animation()->setCurrentTime(200);
        EXPECT_EQ(rebuilt.mix(off, on), c.now ? on : off) << c.was << c.now;
    }
}

// ---- runBusy ----------------------------------------------------------------------------------

QCoro::Task<> waitThenMaybeFail(bool fail) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (fail) throw std::runtime_error("failed");
}

TEST_F(UiKitTest, RunBusyIgnoresASecondActionAndClearsTheMarkOnFailure) {
    QObject owner;
    BusyMark mark;
    int redraws = 0;
    mark.changed = [&] { ++redraws; };
    bool secondRan = false;
    auto first = runBusy(&owner, &mark, 0, [] { return waitThenMaybeFail(true); });
    EXPECT_EQ(mark.running, std::optional<int>(0));
    awaitTask(runBusy(&owner, &mark, 1, [&]() -> QCoro::Task<> {
        secondRan = true;
        co_return;
    }));
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(mark.running, std::optional<int>(0));
    EXPECT_THROW(awaitTask(std::move(first)), std::runtime_error);
    EXPECT_FALSE(mark.running.has_value());
    EXPECT_EQ(redraws, 2);
    awaitTask(runBusy(&owner, &mark, 1, [&]() -> QCoro::Task<> {
        secondRan = true;
        co_return;
    }));
    EXPECT_TRUE(secondRan);
    EXPECT_FALSE(mark.running.has_value());
}

TEST_F(UiKitTest, RunBusyLeavesTheMarkOfAViewThatIsGone) {
    auto owner = std::make_unique<QObject>();
    BusyMark mark;
    auto task = runBusy(owner.get(), &mark, 2, [] { return waitThenMaybeFail(false); });
    owner.reset();
    awaitTask(std::move(task));
    EXPECT_EQ(mark.running, std::optional<int>(2));
}

// ---- dialogs and sheets -----------------------------------------------------------------------

TEST_F(UiKitTest, ConfirmationIsYesOnlyByItsAffirmativeButton) {
    auto yes = confirmDialog(window(), QStringLiteral("تأكيد"), QStringLiteral("متأكد؟"),
                             QStringLiteral("إلغاء"), QStringLiteral("سجّل برضه"));
    auto* button = find<QPushButton>("confirmYes");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(awaitTask(std::move(yes)));

    auto no = confirmDialog(window(), QStringLiteral("تأكيد"), QString(), QStringLiteral("لأ"),
                            QStringLiteral("أيوة"));
    runPostedEvents();
    QTest::mouseClick(find<QPushButton>("confirmNo"), Qt::LeftButton);
    EXPECT_FALSE(awaitTask(std::move(no)));
}

TEST_F(UiKitTest, DismissedDialogsAndSheetsAnswerNothing) {
    auto outside = confirmDialog(window(), QStringLiteral("t"), QStringLiteral("m"),
                                 QStringLiteral("لأ"), QStringLiteral("أيوة"));
    auto* route = ModalRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));  // on the scrim
    EXPECT_FALSE(awaitTask(std::move(outside)));

    auto* content = new QLabel(QStringLiteral("ورقة"));
    auto sheet = showBottomSheet<int>(window(), content);
    route = ModalRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->kind(), ModalRoute::Kind::bottomSheet);
    EXPECT_LE(route->panel()->width(), 640);
    EXPECT_EQ(route->panel()->geometry().bottom(), window()->rect().bottom());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(route, &escape);
    EXPECT_EQ(awaitTask(std::move(sheet)), std::nullopt);

    auto answered = showBottomSheet<int>(window(), new QLabel(QStringLiteral("x")));
    popWithValue(ModalRoute::topOf(window())->panel(), 42);
    EXPECT_EQ(awaitTask(std::move(answered)), std::optional<int>(42));
}

// The rectangles of the widgets in the coordinates of root.
QList<QRect> rectsIn(const QWidget* root, const QList<QWidget*>& widgets) {
    QList<QRect> rects;
    for (const QWidget* w : widgets) rects << QRect(w->mapTo(root, QPoint()), w->size());
    return rects;
}

// Whether each widget stands whole below the one before it: none is squeezed under the height
// its text needs, none overlaps the next.
::testing::AssertionResult standWholeOneUnderTheOther(const QWidget* root,
                                                      const QList<QWidget*>& widgets) {
    const QList<QRect> rects = rectsIn(root, widgets);
    for (int i = 0; i < widgets.size(); ++i) {
        const QWidget* w = widgets[i];
        const int needed =
            w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
        if (w->height() < needed)
            return ::testing::AssertionFailure()
                   << "row " << i << " is " << w->height() << " high for " << needed;
        if (i > 0 && rects[i].top() < rects[i - 1].bottom())
            return ::testing::AssertionFailure() << "row " << i << " overlaps the one above";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(UiKitTest, ASheetInsetsContentThatLeavesItsEdgesAndScrollsWhatTheWindowCannotHold) {
    window()->resize(720, 560);
    runPostedEvents();
    // A provider-backed sheet's column has no margins of its own.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::m);
    auto* title = makeLabel(QStringLiteral("حذف العقد نهائيًا"), TextToken::sheetHeading,
                            AppColor::errorRed, content, {.name = "sheetTitle"});
    column->addWidget(title);
    QList<QWidget*> rows{title};
    for (int i = 0; i < 12; ++i) {
        auto* card = errorInfoBox(QStringLiteral("الحذف مالوش رجوع: العقد وأقساطه ودفعاته "
                                                 "بيتشالوا من كل الشاشات والتقارير، والباقي مش "
                                                 "هيتطالب بيه حد تاني. ") +
                                      QString::number(i),
                                  content);
        column->addWidget(card);
        rows << card;
    }
    auto sheet = showBottomSheet<int>(window(), content);
    ModalRoute* route = ModalRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    runPostedEvents();
    QWidget* panel = route->panel();
    // Held to the window: the rest scrolls, nothing is squeezed or laid over the next row.
    EXPECT_LE(panel->height(), window()->height());
    auto* scroll = route->findChild<QScrollArea*>(QStringLiteral("modalScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(standWholeOneUnderTheOther(panel, rows));
    // The sheet's inset on every side: the title's first letter clears the edge and the corner.
    for (const QRect& r : rectsIn(panel, rows)) {
        EXPECT_GE(r.left(), Space::l);
        EXPECT_LE(r.right(), panel->width() - 1 - Space::l);
    }
    EXPECT_GE(rectsIn(panel, {title}).front().top(), Space::l);
    saveScreenshot(*window(), QStringLiteral("kit_sheet_inset_scrolling"));

    // A taller window shows it all, still one row under the other.
    window()->resize(720, 1400);
    runPostedEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(standWholeOneUnderTheOther(panel, rows));
    popWithValue(panel, 1);
    EXPECT_EQ(awaitTask(std::move(sheet)), std::optional<int>(1));
}

// A line is broken by the letters' advances; the last letter of a right-to-left line can reach
// past its advance on the left (the final teh of "الشاشات" lost its tail at the box's width in
// the deletion sheet). At every width the box's text stands clear of its label's edges.
TEST_F(UiKitTest, AnInfoBoxCutsNoLetterAtTheEndsOfItsLines) {
    const QString text = QStringLiteral(
        "الحذف مالوش رجوع: العقد وأقساطه ودفعاته بيتشالوا من كل الشاشات والتقارير. لو العميل وقف "
        "دفع أو الجهاز رجع، الأصح «تسوية» مش حذف — عشان الأثر يفضل في تاريخه.");
    auto* holder = place(new QWidget);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = errorInfoBox(text, holder);
    column->addWidget(box);
    column->addStretch(1);
    auto* label = box->findChild<QLabel*>(QStringLiteral("infoBoxText"));
    ASSERT_NE(label, nullptr);
    for (int width = 560; width <= 624; width += 4) {
        holder->setFixedWidth(width);
        runPostedEvents();
        const QImage shot = box->grab().toImage();
        const QRect lines(label->mapTo(box, QPoint()), label->size());
        const InkColumns ink = inkColumns(shot, QPoint(Space::xs, box->height() / 2), lines);
        ASSERT_GE(ink.first, 0) << width;
        EXPECT_GT(ink.first, lines.left()) << width;
        EXPECT_LT(ink.last, lines.right()) << width;
        if (width == 592) saveScreenshot(*box, QStringLiteral("kit_info_box_line_ends"));
    }
}

TEST_F(UiKitTest, AContentWithItsOwnEdgesKeepsThemAndAGrowingSheetRises) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, Space::xxl, 0, Space::m);  // a list whose rows span the sheet
    auto* row = makeLabel(QStringLiteral("صف"), TextToken::choice, AppColor::darkNavy, content);
    column->addWidget(row);
    auto sheet = showBottomSheet<int>(window(), content);
    ModalRoute* route = ModalRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    runPostedEvents();
    EXPECT_EQ(row->mapTo(route->panel(), QPoint()).x(), 0);
    const int before = route->panel()->height();
    for (int i = 0; i < 5; ++i)
        column->addWidget(
            makeLabel(QStringLiteral("صف تاني"), TextToken::choice, AppColor::darkNavy, content));
    EXPECT_TRUE(waitUntil([&] { return route->panel()->height() > before; }));
    popWithValue(route->panel(), 1);
    EXPECT_EQ(awaitTask(std::move(sheet)), std::optional<int>(1));
}

TEST_F(UiKitTest, ADialogWithALongTextKeepsItsIconWholeAndScrolls) {
    window()->resize(720, 520);
    runPostedEvents();
    QString text;
    for (int i = 0; i < 14; ++i)
        text +=
            QStringLiteral("الدفعة هتتشال والجدول يرجع زي ما كان قبلها، والعملية بتتسجل باسمك. ");
    auto asking = confirmWithWarningIcon(
        window(), {"longUndo", Heading::undo, QStringLiteral("تتراجع عن العملية دي؟"), text,
                   QStringLiteral("لأ"), QStringLiteral("أيوة اتراجع")});
    ModalRoute* route = ModalRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    runPostedEvents();
    IconLabel* icon = nullptr;  // not a QObject class of its own: found by its C++ type
    for (QLabel* label : route->findChildren<QLabel*>())
        if (!icon) icon = dynamic_cast<IconLabel*>(label);
    auto* message = route->findChild<QLabel*>(QStringLiteral("longUndoText"));
    auto* title = route->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(icon->height(), 44);
    EXPECT_TRUE(standWholeOneUnderTheOther(route->panel(), {title, icon, message}));
    auto* scroll = route->findChild<QScrollArea*>(QStringLiteral("modalScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The icon stands whole inside the visible part of the dialog.
    const QRect shown(QPoint(), scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(QRect(icon->mapTo(scroll->viewport(), QPoint()), icon->size())));
    saveScreenshot(*window(), QStringLiteral("kit_dialog_long_text"));
    popWithFalse(route->panel());
    EXPECT_FALSE(awaitTask(std::move(asking)));
}

TEST_F(UiKitTest, ARouteWhoseWindowGoesAwayAnswersNothing) {
    auto* other = new QWidget();
    other->show();
    auto pending = showBottomSheet<int>(other, new QLabel(QStringLiteral("x")));
    delete other;
    EXPECT_EQ(awaitTask(std::move(pending)), std::nullopt);
}

struct MonthCountCase {
    const char* name;
    QString typed;
    bool cancel;
    std::optional<int> expected;
};

class PickMonthCount : public UiKitTest, public ::testing::WithParamInterface<MonthCountCase> {};

TEST_P(PickMonthCount, HoldsTheCountToOneToEightyFour) {
    auto pending = pickMonthCount(window(), 12);
    auto* field = find<QLineEdit>("monthCountField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    field->clear();
    typeText(field, GetParam().typed);
    if (GetParam().cancel)
        QTest::mouseClick(find<QPushButton>("monthCountCancel"), Qt::LeftButton);
    else
        QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(awaitTask(std::move(pending)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickMonthCount,
    ::testing::Values(MonthCountCase{"Zero", QStringLiteral("0"), false, std::nullopt},
                      MonthCountCase{"Seven", QStringLiteral("7"), false, 7},
                      MonthCountCase{"EightyFour", QStringLiteral("84"), false, 84},
                      MonthCountCase{"EightyFive", QStringLiteral("85"), false, 84},
                      MonthCountCase{"Empty", QString(), false, std::nullopt},
                      MonthCountCase{"LettersIgnored", QStringLiteral("a9"), false, 9},
                      MonthCountCase{"Cancel", QStringLiteral("5"), true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiKitTest, PickDateOpensOnTheDayAndAnswersMidnight) {
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime initial(QDate(2026, 3, 10), QTime(15, 45));
    const QDateTime last(QDate(2026, 12, 31), QTime(0, 0));
    auto pending = pickDate(window(), first, QStringLiteral("اختار اليوم"), initial, last,
                            {QStringLiteral("تمام"), QStringLiteral("إلغاء")});
    auto* calendar = window()->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
    EXPECT_EQ(calendar->minimumDate(), first.date());
    QTest::mouseClick(find<QPushButton>("datePickerOk"), Qt::LeftButton);
    const auto picked = awaitTask(std::move(pending));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->date(), QDate(2026, 3, 10));
    EXPECT_EQ(picked->time(), QTime(0, 0));

    auto cancelled = pickDate(window(), first, QStringLiteral("x"), initial, last);
    QTest::mouseClick(find<QPushButton>("datePickerCancel"), Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(cancelled)), std::nullopt);
}

TEST_F(UiKitTest, DatePickerSpeaksWesternDigitsAndTheEgyptianWeekend) {
    window()->resize(720, 900);
    window()->show();
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    auto pending = pickDate(window(), first, QStringLiteral("اختار اليوم"), day,
                            QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    auto* calendar = window()->findChild<DatePickerCalendar*>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    const QColor weekend = QColor::fromRgb(AppColor::errorRed);
    for (Qt::DayOfWeek d : {Qt::Friday, Qt::Saturday})
        EXPECT_EQ(calendar->weekdayTextFormat(d).foreground().color(), weekend) << d;
    for (Qt::DayOfWeek d : {Qt::Sunday, Qt::Monday, Qt::Thursday})
        EXPECT_NE(calendar->weekdayTextFormat(d).foreground().color(), weekend) << d;
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Saturday);
    EXPECT_EQ(DatePickerCalendar::dayText(QDate(2026, 3, 10)), QStringLiteral("10"));
    auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->text(), QStringLiteral("2026"));
    calendar->setCurrentPage(2026, 11);
    EXPECT_EQ(year->text(), QStringLiteral("2026"));
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        auto* arrow = calendar->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(arrow, nullptr);
        EXPECT_FALSE(arrow->icon().isNull()) << name;
    }
    calendar->setCurrentPage(2026, 3);
    waitForAnimations(window());
    saveScreenshot(*window(), QStringLiteral("kit_date_picker"));
    QTest::mouseClick(find<QPushButton>("datePickerCancel"), Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(pending)), std::nullopt);
}

// A range across months and years in a few taps: the year from its menu (Western digits, no
// editor of Qt's own), a day, the month arrows, another day. The arrows turn the page only (they
// used to move the selected day and count as a tap, so the second day gave a range of one day).
TEST_F(UiKitTest, ARangeAcrossMonthsAndYearsIsPickedInAFewTaps) {
    window()->resize(720, 900);
    window()->show();
    auto pending = pickDateRange(window(), QDate(2020, 1, 1), QStringLiteral("اختار الفترة"),
                                 QDate(2026, 3, 1), QDate(2026, 3, 10), QDate(2026, 12, 31));
    auto* calendar = window()->findChild<DatePickerCalendar*>(QStringLiteral("datePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    waitForAnimations(window());
    auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    ASSERT_NE(year, nullptr);
    // The year's menu: every year of the range, in Western digits; 2024 is chosen.
    QStringList offered;
    QTimer::singleShot(0, window(), [&] {
        QMenu* menu = nullptr;
        if (!waitUntil([&] {
                menu = window()->findChild<QMenu*>(QStringLiteral("datePickerYears"));
                if (!menu) menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            }))
            return;
        for (QAction* a : menu->actions()) offered << a->text();
        menu->setActiveAction(menu->findChild<QAction*>(QStringLiteral("year_2024")));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(year, Qt::LeftButton);
    EXPECT_EQ(offered, (QStringList{"2020", "2021", "2022", "2023", "2024", "2025", "2026"}));
    EXPECT_EQ(calendar->yearShown(), 2024);
    EXPECT_EQ(year->text(), QStringLiteral("2024"));
    for (QSpinBox* editor : calendar->findChildren<QSpinBox*>())
        EXPECT_FALSE(editor->isVisible()) << editor->objectName().toStdString();
    calendar->setCurrentPage(2024, 11);
    const auto tap = [&](QDate day) {
        calendar->grab();  // the cells are drawn where a tap finds them
        const QPoint at = calendar->dayCellCentre(day);
        ASSERT_GE(at.x(), 0) << day.toString(Qt::ISODate).toStdString();
        QTest::mouseClick(calendar->dayGrid(), Qt::LeftButton, {}, at);
    };
    tap(QDate(2024, 11, 20));
    for (const char* name : {"qt_calendar_nextmonth", "qt_calendar_nextmonth"})
        QTest::mouseClick(calendar->findChild<QToolButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    EXPECT_EQ(calendar->monthShown(), 1);
    EXPECT_EQ(calendar->yearShown(), 2025);
    EXPECT_EQ(year->text(), QStringLiteral("2025"));
    tap(QDate(2025, 1, 5));
    EXPECT_EQ(calendar->markedFirst(), QDate(2024, 11, 20));
    EXPECT_EQ(calendar->markedLast(), QDate(2025, 1, 5));
    saveScreenshot(*window(), QStringLiteral("kit_date_range_across_years"));
    QTest::mouseClick(find<QPushButton>("datePickerOk"), Qt::LeftButton);
    const auto picked = awaitTask(std::move(pending));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->first, QDate(2024, 11, 20));
    EXPECT_EQ(picked->second, QDate(2025, 1, 5));
}

// A drop-down's open list (the Drive interval's, for one) marks its current item with a soft
// fill under the navy text: the fields' navy selection made it a dark bar without words.
TEST_F(UiKitTest, ADropDownsCurrentItemReadsInItsOpenList) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("kitCombo"));
    for (const char* text : {"مقفول", "مع كل تغيير", "كل يوم", "كل أسبوع", "كل شهر"})
        box->addItem(QString::fromUtf8(text));
    box->setCurrentIndex(2);
    column->addWidget(box);
    column->addStretch(1);
    place(holder);
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    runPostedEvents();
    const QRect current = list->visualRect(list->model()->index(2, 0));
    ASSERT_FALSE(current.isEmpty());
    const QImage shot = list->viewport()->grab(current).toImage();
    const int all = shot.width() * shot.height();
    // The current row: mostly its soft fill, and navy ink where its words stand.
    const int soft = pixelsLike(shot, QColor::fromRgb(AppColor::softBlueGrey), 12, shot.rect());
    const int navy = pixelsLike(shot, QColor::fromRgb(AppColor::darkNavy), 60, shot.rect());
    EXPECT_GT(soft, all / 2) << soft << " of " << all;
    EXPECT_GT(navy, 0);
    EXPECT_LT(navy, all / 4) << navy << " of " << all;
    saveScreenshot(*list->window(), QStringLiteral("kit_drop_down_open"));
    box->hidePopup();
}

// ---- snack bars -------------------------------------------------------------------------------

TEST_F(UiKitTest, SnackBarsTakeTheirColoursAndDurations) {
    struct Case {
        SnackBar* (*show)(QWidget*, const QString&);
        QRgb colour;
    };
    for (const Case& c :
         {Case{showSuccessSnack, AppColor::successGreen}, Case{showErrorSnack, AppColor::errorRed},
          Case{showInfoSnack, AppColor::darkNavy}}) {
        SnackBar* bar = c.show(window(), QStringLiteral("تم"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->background(), QColor::fromRgb(c.colour));
        EXPECT_EQ(bar->duration(), std::chrono::milliseconds(4000));
        auto* timer = bar->findChild<QTimer*>(QStringLiteral("snackBarTimer"));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), 4000);
        EXPECT_EQ(SnackBar::current(window()), bar);  // the newest replaces the one shown
        EXPECT_EQ(bar->geometry().left(), 16);
        EXPECT_EQ(bar->geometry().bottom(), window()->height() - 17);
    }
    SnackBar* shortOne =
        SnackBar::show(window(), QStringLiteral("x"), Qt::black, std::chrono::milliseconds(15));
    QPointer<SnackBar> guard = shortOne;
    waitUntil([&] { return guard.isNull(); });
    EXPECT_TRUE(guard.isNull());
}

TEST_F(UiKitTest, ASnackBarStandsAboveTheBarOfButtonsAtTheFoot) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("pageFootBar"));
    setFootBarLook(bar);
    auto* row = new QHBoxLayout(bar);
    row->addWidget(new QPushButton(QStringLiteral("التالي")));
    bar->setMinimumHeight(ControlHeight::wizard + 2 * Space::mNudge);
    column->addWidget(bar);
    place(page);
    window()->layout()->setContentsMargins(0, 0, 0, 0);
    runPostedEvents();
    const QRect barRect(bar->mapTo(window(), QPoint()), bar->size());
    ASSERT_EQ(barRect.bottom(), window()->height() - 1);
    SnackBar* snack = showSuccessSnack(window(), QStringLiteral("اتحفظت"));
    ASSERT_NE(snack, nullptr);
    EXPECT_LT(snack->geometry().bottom(), barRect.top());
    saveScreenshot(*window(), QStringLiteral("kit_snack_above_foot_bar"));
    // Without the bar it stands at the window's foot again.
    bar->hide();
    snack = showInfoSnack(window(), QStringLiteral("تمام"));
    EXPECT_EQ(snack->geometry().bottom(), window()->height() - 1 - 16);
}

TEST_F(UiKitTest, ASnackBarStandsAboveAFloatingButtonAndNeverCoversIt) {
    auto* page = place(new QWidget);
    window()->layout()->setContentsMargins(0, 0, 0, 0);
    page->setMinimumHeight(600);
    auto* add = new QPushButton(QStringLiteral("مصروف جديد"), page);
    add->setObjectName(QStringLiteral("floatingAdd"));
    add->setMinimumHeight(ControlHeight::large);
    markFloatingButton(add);
    add->adjustSize();
    add->move(Space::xl, page->height() - add->height() - Space::xl);
    add->show();
    runPostedEvents();
    const QRect addRect(add->mapTo(window(), QPoint()), add->size());
    SnackBar* snack = showSuccessSnack(window(), QStringLiteral("اتحفظ الملف في التقارير"));
    ASSERT_NE(snack, nullptr);
    EXPECT_FALSE(snack->geometry().intersects(addRect));
    EXPECT_LT(snack->geometry().bottom(), addRect.top());
    saveScreenshot(*window(), QStringLiteral("kit_snack_above_floating_button"));
    // A button that stands higher up is no floating button at the foot: the snack keeps its place.
    add->move(Space::xl, Space::xl);
    snack = showInfoSnack(window(), QStringLiteral("تمام"));
    EXPECT_EQ(snack->geometry().bottom(), window()->height() - 1 - 16);
}

TEST_F(UiKitTest, LookupChipsCopyAndTellForTwoSeconds) {
    auto* code = place(new LookupCodeLine(QStringLiteral("AB12-CD34")));
    QTest::mouseClick(code, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral("AB12-CD34"));
    SnackBar* bar = SnackBar::current(window());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("الكود اتنسخ"));
    EXPECT_EQ(bar->background(), QColor::fromRgb(AppColor::successGreen));
    EXPECT_EQ(bar->duration(), SnackDuration::copied);

    auto* link = place(new LookupLinkLine(QStringLiteral("https://example.test/l/1")));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral("https://example.test/l/1"));
    EXPECT_EQ(SnackBar::current(window())->text(),
              QStringLiteral("اللينك اتنسخ — ابعته للعميل يفتح استعلامه على طول"));
}

TEST_F(UiKitTest, CopyLinkButtonShowsTheTickThenClearsIt) {
    CopyLinkButton::copiedMs = 20;
    auto* button = place(new CopyLinkButton(QStringLiteral("https://example.test/x")));
    EXPECT_EQ(button->button()->toolTip(), QStringLiteral("انسخ اللينك"));
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral("https://example.test/x"));
    EXPECT_TRUE(button->isCopied());
    waitUntil([&] { return !button->isCopied(); });
    EXPECT_FALSE(button->isCopied());
    CopyLinkButton::copiedMs = 2000;
}

// ---- provider-backed view --------------------------------------------------------------------

// A view of the given providers that counts its rebuilds and shows the slot the test sets.
class CountingView : public ProviderView {
  public:
    explicit CountingView(std::vector<ProviderBase*> providers) {
        for (ProviderBase* p : providers) watch(p);
        rebuild();
    }
    int builds = 0;
    ViewState next = ViewState::data();

  protected:
    ViewState state() override { return next; }
    void buildData(QVBoxLayout* column) override {
        auto* label = new QLabel(QStringLiteral("data"));
        label->setObjectName(QStringLiteral("viewData"));
        column->addWidget(label);
    }
    void buildEmpty(QVBoxLayout* column) override {
        auto* label = new QLabel(QStringLiteral("empty"));
        label->setObjectName(QStringLiteral("viewEmpty"));
        column->addWidget(label);
    }
    void afterRebuild() override { ++builds; }
};

// A view whose data slot is a card that fades in.
class FadingView : public ProviderView {
  public:
    explicit FadingView(ProviderBase* provider) {
        watch(provider);
        rebuild();
    }

  protected:
    void buildData(QVBoxLayout* column) override {
        column->addWidget(new FadeInItem(0, new AppCard(new QLabel(QStringLiteral("بطاقة")))));
    }
};

// A card fades in when its view first shows it, keeping its own shadow through the fade and
// after it; built again in its place with new data, it stands at once (a fade renders the whole
// item again at every step).
TEST_F(UiKitTest, AFadeInItemKeepsItsCardsShadowAndBuiltAgainInPlaceStandsAtOnce) {
    StateProvider<int> data(0);
    // The view's shown item (its fade is set at the show, before any turn of the event loop).
    const auto shownItem = [](QWidget* view) -> QWidget* {
        for (QWidget* item : view->findChildren<QWidget*>(QStringLiteral("fadeInItem")))
            if (item->isVisible()) return item;
        return nullptr;
    };
    const auto cardOf = [](QWidget* item) {
        return item->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    };
    const auto fading = [](QWidget* item) {
        return qobject_cast<QGraphicsOpacityEffect*>(item->graphicsEffect()) != nullptr;
    };
    // The card's shadow is its own effect, not a fade.
    const auto shadowed = [](QWidget* card) {
        return card->graphicsEffect() &&
               !qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    };
    auto* view = place(new FadingView(&data));
    QWidget* first = shownItem(view);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(fading(first));
    EXPECT_TRUE(shadowed(cardOf(first)));
    ASSERT_TRUE(waitUntil([&] { return !fading(first); }));
    EXPECT_TRUE(shadowed(cardOf(first)));
    data.set(1);
    ASSERT_TRUE(waitUntil([&] { return shownItem(view) && shownItem(view) != first; }));
    EXPECT_FALSE(fading(shownItem(view)));
    EXPECT_TRUE(shadowed(cardOf(shownItem(view))));
}

TEST_F(UiKitTest, ProvidersChangingInOneTurnRebuildTheViewOnce) {
    StateProvider<int> a(0), b(0), c(0);
    auto* view = place(new CountingView({&a, &b, &c}));
    ASSERT_EQ(view->builds, 1);
    a.set(1);
    b.set(1);
    c.set(1);
    a.set(2);
    EXPECT_EQ(view->builds, 1);  // never inside the provider's signal
    runPostedEvents();
    EXPECT_EQ(view->builds, 2);
    runPostedEvents();
    EXPECT_EQ(view->builds, 2);
    // The next turn's change is heard again.
    b.set(2);
    runPostedEvents();
    EXPECT_EQ(view->builds, 3);
}

// A view whose state is its provider's: a rebuild reads the provider.
class ReadingView : public CountingView {
  public:
    explicit ReadingView(FutureProvider<int>* provider)
        : CountingView({provider}), provider_(provider) {}

  protected:
    ViewState state() override { return stateKeepingData(provider_->state()); }

  private:
    FutureProvider<int>* provider_;
};

// The view as a page: the navigator's page itself (a screen that is a view), or inside one.
template <class View>
View* pushAsPage(Navigator* nav, View* view, bool viewIsPage) {
    if (viewIsPage) {
        nav->push(view);
    } else {
        auto* page = new QWidget();
        (new QVBoxLayout(page))->addWidget(view);
        nav->push(page);
    }
    return view;
}

TEST_F(UiKitTest, AViewUnderAnotherPageRebuildsWhenShownAgain) {
    for (const bool viewIsPage : {false, true}) {
        SCOPED_TRACE(viewIsPage ? "the view is the page" : "the view is inside the page");
        StateProvider<int> a(0), b(0);
        auto* nav = place(new Navigator());
        auto* view = pushAsPage(nav, new CountingView({&a, &b}), viewIsPage);
        runPostedEvents();
        ASSERT_EQ(view->builds, 1);
        EXPECT_FALSE(view->isStale());

        nav->push(new QLabel(QStringLiteral("above")));
        a.set(1);
        runPostedEvents();
        b.set(1);
        runPostedEvents();
        EXPECT_EQ(view->builds, 1);  // nothing built while hidden
        EXPECT_TRUE(view->isStale());

        nav->pop();
        runPostedEvents();
        EXPECT_EQ(view->builds, 2);  // once, for both changes
        EXPECT_FALSE(view->isStale());

        // Shown again without a change in between: nothing to rebuild.
        nav->push(new QLabel(QStringLiteral("above")));
        runPostedEvents();
        nav->pop();
        runPostedEvents();
        EXPECT_EQ(view->builds, 2);
        delete nav;
    }
}

// A view reads its providers while it is shown: a page under another one, or one closed, leaves
// them stale, and they compute when it is shown again.
TEST_F(UiKitTest, AViewReadsItsProvidersOnlyWhileShown) {
    for (const bool viewIsPage : {false, true}) {
        SCOPED_TRACE(viewIsPage ? "the view is the page" : "the view is inside the page");
        StateProvider<int> revision(0);
        int computed = 0;
        FutureProvider<int> figures([&]() -> QCoro::Task<int> { co_return ++computed; },
                                    {&revision});
        auto* nav = place(new Navigator());
        nav->push(new QLabel(QStringLiteral("first")));
        auto* view = pushAsPage(nav, new ReadingView(&figures), viewIsPage);
        figures.state();
        runPostedEvents();
        ASSERT_EQ(computed, 1);
        EXPECT_EQ(figures.readers(), 1);

        revision.set(1);  // read: computed at once
        EXPECT_EQ(computed, 2);

        nav->push(new QLabel(QStringLiteral("above")));
        EXPECT_EQ(figures.readers(), 0);
        revision.set(2);
        revision.set(3);
        runPostedEvents();
        EXPECT_EQ(computed, 2);  // nothing computed under the other page
        EXPECT_TRUE(figures.isStale());

        nav->pop();
        EXPECT_EQ(figures.readers(), 1);
        runPostedEvents();
        EXPECT_EQ(computed, 3);  // once, for both changes
        EXPECT_EQ(*figures.heldState().valueOrNull(), 3);
        EXPECT_FALSE(view->isStale());

        nav->pop();  // the page closed
        runPostedEvents();
        EXPECT_EQ(figures.readers(), 0);
        revision.set(4);
        runPostedEvents();
        EXPECT_EQ(computed, 3);
        delete nav;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A page under another one whose provider only began to compute again (the screen over it reads
// the same provider, and saved) shows what it has when it comes back, and is built again once,
// when the answer comes. Built at once as well, a page of many parts was built twice over, and
// the answer waited behind the first build. An answer that came while it was hidden is built as
// soon as it shows.
TEST_F(UiKitTest, AViewShownAgainWhileItsProviderComputesIsBuiltWhenTheAnswerComes) {
    StateProvider<int> revision(0);
    std::vector<std::shared_ptr<QPromise<int>>> asked;
    FutureProvider<int> figures(
        [&]() -> QCoro::Task<int> {
            auto promise = std::make_shared<QPromise<int>>();
            promise->start();
            asked.push_back(promise);
            QFuture<int> answer = promise->future();
            co_return co_await answer;
        },
        {&revision});
    const auto answer = [&](int value) {
        asked.back()->addResult(value);
        asked.back()->finish();
        return waitUntil([&] {
            const int* held = figures.heldState().valueOrNull();
            return !figures.heldState().isLoading() && held && *held == value;
        });
    };
    auto* nav = place(new Navigator());
    auto* page = new QWidget();
    auto* view = new CountingView({&figures});
    (new QVBoxLayout(page))->addWidget(view);
    nav->push(page);
    figures.state();
    ASSERT_TRUE(answer(1));
    runPostedEvents();

    // Only a computation that began while hidden: nothing built when shown, once at the answer;
    // also when the form closes in the same turn as its save raised the revision.
    std::optional<ProviderReader> form;
    int value = 1;
    int before = view->builds;
    for (const bool turnBetween : {true, false}) {
        SCOPED_TRACE(turnBetween ? "a turn between the save and the close" : "in one turn");
        form.emplace(&figures);
        nav->push(new QLabel(QStringLiteral("above")));
        runPostedEvents();
        const std::size_t computations = asked.size();
        revision.set(value);
        ASSERT_EQ(asked.size(), computations + 1);
        if (turnBetween) runPostedEvents();
        EXPECT_TRUE(view->isStale());
        before = view->builds;
        form.reset();
        nav->pop();
        runPostedEvents();
        EXPECT_EQ(view->builds, before);
        EXPECT_FALSE(view->isStale());
        EXPECT_EQ(asked.size(), computations + 1);  // the computation under way goes on
        ASSERT_TRUE(answer(++value));
        runPostedEvents();
        EXPECT_EQ(view->builds, before + 1);
    }

    // The answer came while hidden: built when shown.
    form.emplace(&figures);
    nav->push(new QLabel(QStringLiteral("above")));
    revision.set(++value);
    ASSERT_TRUE(answer(++value));
    runPostedEvents();
    before = view->builds;
    form.reset();
    nav->pop();
    runPostedEvents();
    EXPECT_EQ(view->builds, before + 1);
    EXPECT_FALSE(view->isStale());
}

TEST_F(UiKitTest, EachStateFillsItsOneSlot) {
    StateProvider<int> a(0);
    auto* view = place(new CountingView({&a}));
    const auto failure = std::make_exception_ptr(StateError(QStringLiteral("قفل")));
    struct Case {
        const char* name;
        ViewState state;
        const char* shown;
    } cases[] = {
        {"loading", ViewState::loading(), "spinner"},
        {"error", ViewState::error(failure), "friendlyErrorBox"},
        {"empty", ViewState::empty(), "viewEmpty"},
        {"data", ViewState::data(), "viewData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->next = c.state;
        view->rebuild();
        // Only the slot's own content is left in the view.
        ASSERT_EQ(view->column()->count(), 1);
        QWidget* shown = view->column()->itemAt(0)->widget();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), QString::fromLatin1(c.shown));
        EXPECT_EQ(view->findChildren<QWidget*>(QString::fromLatin1(c.shown)).size(), 1);
        for (const Case& other : cases) {
            if (&other == &c) continue;
            EXPECT_EQ(view->findChild<QWidget*>(QString::fromLatin1(other.shown)), nullptr)
                << other.name;
        }
    }
    view->next = ViewState::error(failure);
    view->rebuild();
    auto* box = view->findChild<InfoBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), friendlyError(failure));
}

// A view that notes, as each rebuild ends, what became of the content it replaced.
class ReplacingView : public CountingView {
  public:
    using CountingView::CountingView;
    QPointer<QWidget> old;
    bool oldAliveAtRebuild = false;
    bool oldInTheViewAtRebuild = false;

  protected:
    void afterRebuild() override {
        CountingView::afterRebuild();
        oldAliveAtRebuild = !old.isNull();
        oldInTheViewAtRebuild = old && isAncestorOf(old);
    }
};

// A rebuild on a queued turn deletes the content it replaces at once: taken out of the window to
// be deleted later, every widget in it resolves its style and the window's focus chain again,
// which for a card of forty months held the window longer than building it. Where the old
// content may still be running (outside a queued turn, or the turn's own owner is inside it), it
// leaves the view at once and is deleted later.
TEST_F(UiKitTest, ARebuildDeletesTheOldContentAtOnceOnlyWhereNothingOfItRuns) {
    StateProvider<int> data(0);
    auto* view = place(new ReplacingView({&data}));
    const auto shownLabel = [view] {
        return view->findChild<QWidget*>(QStringLiteral("viewData"));
    };

    // A change heard on a queued turn.
    view->old = shownLabel();
    ASSERT_NE(view->old, nullptr);
    data.set(1);
    runPostedEvents();
    ASSERT_EQ(view->builds, 2);
    EXPECT_FALSE(view->oldAliveAtRebuild);

    // Rebuilt from outside a queued turn (a handler, a test): deleted later.
    view->old = shownLabel();
    view->rebuild();
    EXPECT_TRUE(view->oldAliveAtRebuild);
    EXPECT_FALSE(view->oldInTheViewAtRebuild);
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("viewData")).size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->old.isNull());

    // A queued turn owned by a widget of the old content rebuilds the view itself.
    view->old = shownLabel();
    runInTurns(view->old, [view] { view->rebuild(); });
    runPostedEvents();
    ASSERT_EQ(view->builds, 4);
    EXPECT_TRUE(view->oldAliveAtRebuild);
    EXPECT_FALSE(view->oldInTheViewAtRebuild);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->old.isNull());
}

TEST_F(UiKitTest, AViewWhoseProviderIsGoneBuildsNoMore) {
    StateProvider<int> kept(0);
    auto gone = std::make_unique<StateProvider<int>>(0);
    auto* view = place(new CountingView({&kept, gone.get()}));
    ASSERT_EQ(view->builds, 1);
    gone.reset();
    kept.set(1);
    runPostedEvents();
    view->rebuild();
    EXPECT_EQ(view->builds, 1);
}

// A view whose data slot is a tall scrolling column of numbered rows.
class ScrollingView : public ProviderView {
  public:
    explicit ScrollingView(ProviderBase* provider) {
        watch(provider);
        rebuild();
    }
    int rows = 40;
    bool loading = false;

  protected:
    ViewState state() override { return loading ? ViewState::loading() : ViewState::data(); }
    void buildData(QVBoxLayout* column) override {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("viewScroll"));
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        for (int i = 0; i < rows; ++i) {
            auto* row = new QPushButton(QString::number(i));
            row->setObjectName(QStringLiteral("row%1").arg(i));
            row->setFixedHeight(60);
            v->addWidget(row);
        }
        scroll->setWidget(body);
        column->addWidget(scroll);
    }
};

QScrollArea* settledScroll(QWidget* root, const char* name, QScrollArea* old = nullptr) {
    QScrollArea* area = nullptr;
    waitUntil([&] {
        area = root->findChild<QScrollArea*>(QString::fromLatin1(name));
        return area && area != old && area->verticalScrollBar()->maximum() > 0;
    });
    return area;
}

// A turn of the wheel over a drop-down, a spin box or a slider the user has not chosen scrolls
// the page and leaves the value, also when the program has put the focus on it (a rebuilt view
// handing the focus on); once the user has chosen the control (a click, Tab), the wheel turns
// its value.
TEST_F(UiKitTest, TheWheelTurnsOnlyTheValueOfTheControlTheUserChose) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* tall = [] {
        auto* w = new QWidget;
        w->setFixedHeight(900);
        return w;
    }();
    column->addWidget(tall);
    auto* choice = new QComboBox;
    choice->addItems(
        {QStringLiteral("بعد كل عملية"), QStringLiteral("كل يوم"), QStringLiteral("كل أسبوع")});
    column->addWidget(choice);
    auto* count = new QSpinBox;
    count->setRange(0, 100);
    count->setValue(50);
    column->addWidget(count);
    auto* level = new QSlider(Qt::Horizontal);
    level->setRange(0, 100);
    level->setValue(50);
    column->addWidget(level);
    auto* after = new QWidget;
    after->setFixedHeight(900);
    column->addWidget(after);
    scroll->setWidget(page);
    place(scroll);
    const QList<QWidget*> controls{choice, count, level};
    const auto values = [&] {
        return QList<int>{choice->currentIndex(), count->value(), level->value()};
    };
    const QList<int> before = values();
    for (QWidget* control : controls) {
        // Qt's own drop-downs and spin boxes would take the focus from the wheel.
        EXPECT_NE(control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
        for (const bool focusedByTheProgram : {false, true}) {
            SCOPED_TRACE(std::string(control->metaObject()->className()) +
                         (focusedByTheProgram ? " focused by the program" : " without focus"));
            window()->setFocus();
            if (focusedByTheProgram) control->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(control->hasFocus(), focusedByTheProgram);
            scroll->verticalScrollBar()->setValue(0);
            scroll->ensureWidgetVisible(control);
            const int at = scroll->verticalScrollBar()->value();
            turnWheelOver(control);
            EXPECT_GT(scroll->verticalScrollBar()->value(), at);
            EXPECT_EQ(control->hasFocus(), focusedByTheProgram);
            EXPECT_EQ(values(), before);
        }
    }
    // Chosen by Tab or a click, each takes the wheel and the page stays.
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        scroll->ensureWidgetVisible(control);
        if (control == choice) {
            control->setFocus(Qt::TabFocusReason);
        } else {
            window()->setFocus();
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
        }
        ASSERT_TRUE(waitUntil([&] { return control->hasFocus(); }));
        const int at = scroll->verticalScrollBar()->value();
        const QList<int> was = values();
        turnWheelOver(control);
        EXPECT_NE(values(), was);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
    }
}

TEST_F(UiKitTest, ARebuiltViewKeepsItsScrollPlace) {
    StateProvider<int> a(0);
    auto* view = place(new ScrollingView(&a));
    QScrollArea* first = settledScroll(view, "viewScroll");
    ASSERT_NE(first, nullptr);
    first->verticalScrollBar()->setValue(900);
    view->findChild<QPushButton*>(QStringLiteral("row20"))->setFocus();

    a.set(1);  // a rebuild with the same content
    QScrollArea* second = settledScroll(view, "viewScroll", first);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(waitUntil([&] { return second->verticalScrollBar()->value() == 900; }))
        << second->verticalScrollBar()->value();
    // The focus stays inside the view, never in a field further down.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget() == view ||
                view->isAncestorOf(QApplication::focusWidget()));

    // Through a loading slot, the place of the last data comes back.
    view->loading = true;
    a.set(2);
    waitUntil([&] { return view->findChild<QWidget*>(QStringLiteral("spinner")) != nullptr; });
    view->loading = false;
    a.set(3);
    QScrollArea* third = settledScroll(view, "viewScroll", second);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(waitUntil([&] { return third->verticalScrollBar()->value() == 900; }));

    // Once the user scrolls, a rebuild brings back the user's place.
    third->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    a.set(4);
    QScrollArea* fourth = settledScroll(view, "viewScroll", third);
    ASSERT_NE(fourth, nullptr);
    runPostedEvents();
    EXPECT_EQ(fourth->verticalScrollBar()->value(), 0);

    // Shorter content stops at its end.
    fourth->verticalScrollBar()->setValue(fourth->verticalScrollBar()->maximum());
    view->rows = 20;
    a.set(5);
    QScrollArea* fifth = settledScroll(view, "viewScroll", fourth);
    ASSERT_NE(fifth, nullptr);
    runPostedEvents();
    EXPECT_EQ(fifth->verticalScrollBar()->value(), fifth->verticalScrollBar()->maximum());
}

TEST_F(UiKitTest, AViewInAScrollAreaKeepsThePlaceThroughALoadingSlot) {
    StateProvider<int> a(0);
    auto* outer = place(new QScrollArea());
    outer->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    auto* top = new QLabel(QStringLiteral("top"));
    top->setFixedHeight(300);
    v->addWidget(top);
    auto* view = new ScrollingView(&a);
    // Rows laid straight in the outer column: the view's own scroll area grows to its content.
    view->rows = 30;
    v->addWidget(view);
    outer->setWidget(body);
    view->setMinimumHeight(1800);
    waitUntil([&] { return outer->verticalScrollBar()->maximum() > 1000; });
    outer->verticalScrollBar()->setValue(1000);
    view->loading = true;
    a.set(1);
    waitUntil([&] { return view->findChild<QWidget*>(QStringLiteral("spinner")) != nullptr; });
    view->setMinimumHeight(0);
    waitUntil([&] { return outer->verticalScrollBar()->maximum() < 1000; });
    view->loading = false;
    view->setMinimumHeight(1800);
    a.set(2);
    EXPECT_TRUE(waitUntil([&] { return outer->verticalScrollBar()->value() == 1000; }))
        << outer->verticalScrollBar()->value();
}

TEST(ViewStates, OfOneOrSeveralAsyncValues) {
    using S = ViewState::Slot;
    const auto e = std::make_exception_ptr(StateError(QStringLiteral("e")));
    const AsyncValue<int> data = AsyncValue<int>::data(7);
    const AsyncValue<int> first = AsyncValue<int>::loading();
    const AsyncValue<int> again = AsyncValue<int>::loading(7);
    const AsyncValue<int> failed = AsyncValue<int>::error(e, 7);
    const AsyncValue<int> failedFirst = AsyncValue<int>::error(e);
    // stateOfAll shows data only while it is fresh; stateKeepingData keeps the data it had.
    struct Case {
        const char* name;
        ViewState all, keeping;
        S expectedAll, expectedKeeping;
    } cases[] = {
        {"data", stateOfAll(data), stateKeepingData(data), S::data, S::data},
        {"first load", stateOfAll(first), stateKeepingData(first), S::loading, S::loading},
        {"loading again", stateOfAll(again), stateKeepingData(again), S::loading, S::data},
        {"failed after data", stateOfAll(failed), stateKeepingData(failed), S::error, S::error},
        {"failed at once", stateOfAll(failedFirst), stateKeepingData(failedFirst), S::error,
         S::error},
        {"data and loading again", stateOfAll(data, again), stateKeepingData(data, again),
         S::loading, S::data},
        {"data and first load", stateOfAll(data, first), stateKeepingData(data, first), S::loading,
         S::loading},
        {"loading and failed", stateOfAll(first, failed), stateKeepingData(first, failed), S::error,
         S::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.all.slot, c.expectedAll);
        EXPECT_EQ(c.keeping.slot, c.expectedKeeping);
        EXPECT_EQ(c.all.failure == e, c.expectedAll == S::error);
        EXPECT_EQ(c.keeping.failure == e, c.expectedKeeping == S::error);
    }
}

// ---- navigator and root -----------------------------------------------------------------------

TEST_F(UiKitTest, NavigatorPushPopReplaceAndPopToFirst) {
    auto* nav = place(new Navigator());
    auto* first = new QLabel(QStringLiteral("1"));
    nav->push(first);
    EXPECT_FALSE(nav->pop());  // the first page stays
    QPointer<QWidget> second = new QLabel(QStringLiteral("2"));
    nav->push(second);
    QPointer<QWidget> third = new QLabel(QStringLiteral("3"));
    nav->replace(third);
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_EQ(nav->topPage(), third.data());
    runPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());  // no way back to a replaced page
    nav->push(new QLabel(QStringLiteral("4")));
    nav->push(new QLabel(QStringLiteral("5")));
    nav->popToFirst();
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(nav->topPage(), first);
    EXPECT_EQ(Navigator::of(first), nav);
}

// A page closed by name goes with every page above it, wherever it stands; the first page and a
// page the stack does not hold are never closed. The page of any widget inside it is found.
TEST_F(UiKitTest, NavigatorClosesAPageWithThePagesAboveIt) {
    auto* nav = place(new Navigator());
    auto* first = new QLabel(QStringLiteral("1"));
    nav->push(first);
    auto* second = new QWidget();
    auto* inside = new QLabel(QStringLiteral("2"), new QWidget(second));
    nav->push(second);
    nav->push(new QLabel(QStringLiteral("3")));
    EXPECT_EQ(nav->pageHolding(inside), second);
    EXPECT_EQ(nav->pageHolding(first), first);
    QLabel stray(QStringLiteral("x"));
    EXPECT_EQ(nav->pageHolding(&stray), nullptr);
    EXPECT_FALSE(nav->closePage(&stray));
    EXPECT_FALSE(nav->closePage(nullptr));
    EXPECT_FALSE(nav->closePage(first));
    EXPECT_EQ(nav->depth(), 3);
    EXPECT_TRUE(nav->closePage(second));
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(nav->topPage(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(UiKitTest, PlaceholderPagesTakeTheirOptions) {
    auto* nav = place(new Navigator());
    nav->push(new QLabel(QStringLiteral("first")));
    struct Case {
        const char* name;
        PlaceholderOptions options;
        const char* pageName;
        bool namesScreen;
        bool logo;
        int actions;
    } cases[] = {
        {"plain", {}, "plannedScreen_restore", true, false, 0},
        {"named and bare",
         {QStringLiteral("restoreScreen"), true, false, {}},
         "restoreScreen",
         false,
         false,
         0},
        {"first page with a button",
         {QStringLiteral("lookupScreen"), true, true, {new QToolButton()}},
         "lookupScreen",
         false,
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* page =
            createPlaceholderPage(QStringLiteral("restore"), QStringLiteral("العنوان"), c.options);
        nav->push(page);
        EXPECT_EQ(page->objectName(), QString::fromLatin1(c.pageName));
        EXPECT_EQ(page->property("screenName").toString(), QStringLiteral("restore"));
        auto* bar = page->findChild<GradientAppBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->title(), QStringLiteral("العنوان"));
        EXPECT_EQ(bar->hasLogo(), c.logo);
        int actions = 0;
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (button != bar->backButton()) ++actions;
        EXPECT_EQ(actions, c.actions);
        auto* name = page->findChild<QLabel*>(QStringLiteral("plannedScreenName"));
        EXPECT_EQ(name != nullptr, c.namesScreen);
        if (name) {
            EXPECT_EQ(name->text(), QStringLiteral("العنوان"));
        }
        nav->pop();
    }
}

// Every icon button on an app bar, the bar's own back button and a screen's plain tool button
// among them, and the calendar's month arrows on its navy bar: the icon reads on what stands
// behind it under the pointer, pressed, and after a page pushed over it is popped with the
// pointer still there (Qt's hover panel is white, and a white icon on it was a blank square).
TEST_F(UiKitTest, EveryIconButtonOnAColouredBarReadsUnderThePointerAndPressed) {
    auto* nav = place(new Navigator());
    nav->push(new QWidget);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* plain = new QToolButton;  // as a screen made its own
    plain->setObjectName(QStringLiteral("plainAction"));
    plain->setAutoRaise(true);
    plain->setIconSize(QSize(IconSize::xxl, IconSize::xxl));
    plain->setIcon(glyphIcon(Glyph::edit, IconSize::xxl, Qt::white));
    QToolButton* made = appBarIconButton(Glyph::settings, QStringLiteral("madeAction"),
                                         QStringLiteral("الإعدادات"));
    QToolButton* menu =
        exportMenuButton(QStringLiteral("menuAction"), QStringLiteral("menuActionMenu"),
                         QStringLiteral("صدّر"), Qt::white, [](Output) {});
    GradientAppBar* bar = buildGradientAppBar(QStringLiteral("العنوان"), {plain, made, menu});
    column->addWidget(bar);
    column->addStretch(1);
    nav->push(page);
    runPostedEvents();
    ASSERT_TRUE(bar->backButton()->isVisible());
    auto* calendar = place(new DatePickerCalendar());
    runPostedEvents();
    QList<QToolButton*> buttons{bar->backButton(), plain, made, menu};
    for (const char* arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"})
        buttons << calendar->findChild<QToolButton*>(QString::fromLatin1(arrow));
    for (QToolButton* button : buttons) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_GT(iconContrast(*button), 3.0) << "at rest";
        QTest::mouseMove(button);
        ASSERT_TRUE(waitUntil([&] { return button->underMouse(); }));
        EXPECT_GT(iconContrast(*button), 3.0) << "under the pointer";
        if (button == menu) continue;  // a press opens its menu, which waits for a choice
        button->setDown(true);
        EXPECT_GT(iconContrast(*button), 3.0) << "pressed";
        button->setDown(false);
        if (bar->isAncestorOf(button)) {
            nav->push(new QWidget);
            runPostedEvents();
            nav->pop();
            runPostedEvents();
            ASSERT_TRUE(button->isVisible());
            QTest::mouseMove(button);
            EXPECT_GT(iconContrast(*button), 3.0) << "after a page over it";
        }
    }
    QTest::mouseMove(plain);
    saveScreenshot(*bar, QStringLiteral("app_bar_icon_button_under_pointer"));
}

TEST_F(UiKitTest, AppRootGivesItsNavigatorToTheKeyAndRunsRightToLeft) {
    auto* root = place(new AppRoot());
    EXPECT_EQ(appNavigatorKey().navigator(), root->navigator());
    EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("بيلومار"));
    QWidget* page = createPlaceholderPage(QStringLiteral("home"), QStringLiteral("x"));
    root->navigator()->push(page);
    EXPECT_EQ(root->navigator()->topPage()->property("screenName").toString(),
              QStringLiteral("home"));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Tajawal"));
}

TEST(HostWindow, IsCentredOnTheWorkAreaAndHeldToIt) {
    // A 1080 x 1536 window on a work area 1040 high: full height from the work area's top.
    EXPECT_EQ(centredOnWorkArea(QRect(15, 15, 1080, 1536), QRect(0, 0, 1920, 1040)),
              QRect(420, 0, 1080, 1040));
    EXPECT_EQ(centredOnWorkArea(QRect(10, 10, 720, 1024), QRect(0, 40, 1920, 1160)),
              QRect(600, 108, 720, 1024));
}

TEST(TextScale, IsHeldToOneToOnePointThree) {
    struct Case {
        double system, expected;
    };
    for (const Case& c : {Case{0.8, 1.0}, Case{1.0, 1.0}, Case{1.2, 1.2}, Case{1.3, 1.3},
                          Case{2.0, 1.3}, Case{std::numeric_limits<double>::quiet_NaN(), 1.0},
                          Case{std::numeric_limits<double>::infinity(), 1.0}}) {
        EXPECT_DOUBLE_EQ(clampTextScale(c.system), c.expected) << c.system;
    }
}

TEST(Theme, FontsLoadFromTheProgramsResources) {
    ASSERT_TRUE(loadAppFonts());
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Tajawal")));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
    EXPECT_TRUE(QFontMetrics(iconFont(24)).inFont(QChar(Glyph::checkCircle)));
}

// ---- record-bound fields ----------------------------------------------------------------------

TEST(RecordBoundField, NotesFollowTheRecordOnlyWhileUntouched) {
    // Untouched: the field takes the new note.
    FollowedNote n =
        followRecordNote(QStringLiteral("قديم "), QStringLiteral("قديم"), QStringLiteral("جديد"));
    EXPECT_EQ(n.fieldText, QStringLiteral("جديد"));
    EXPECT_EQ(n.lastGiven, QStringLiteral("جديد"));
    // Being edited: the typed text stays, but the new value is remembered.
    n = followRecordNote(QStringLiteral("بكتب"), QStringLiteral("قديم"), QStringLiteral("جديد"));
    EXPECT_EQ(n.fieldText, QStringLiteral("بكتب"));
    EXPECT_EQ(n.lastGiven, QStringLiteral("جديد"));
    // A missing value is the empty text.
    n = followRecordNote(QStringLiteral("قديم"), QStringLiteral("قديم"), std::nullopt);
    EXPECT_EQ(n.fieldText, QString());
}

TEST(RecordBoundField, NationalIdFollowsWhenTheFieldHoldsTheOldValue) {
    EXPECT_EQ(followNationalId(QStringLiteral("123"), QStringLiteral("123"), QStringLiteral("456")),
              QStringLiteral("456"));
    EXPECT_EQ(followNationalId(QStringLiteral("999"), QStringLiteral("123"), QStringLiteral("456")),
              QStringLiteral("999"));
    EXPECT_EQ(followNationalId(QString(), std::nullopt, QStringLiteral("456")),
              QStringLiteral("456"));
}

// ---- push buttons with an icon ---------------------------------------------------------------

struct IconButtonCase {
    const char* name;
    Qt::LayoutDirection direction;
    bool iconAfterText;
    bool iconOnRight;
};

class IconButtonLayout : public UiKitTest, public ::testing::WithParamInterface<IconButtonCase> {};

TEST_P(IconButtonLayout, IconAndTextStandTogetherInTheMiddle) {
    auto* button = new QPushButton(glyphIcon(Glyph::checkCircle, 20, QColor(Qt::white)),
                                   QStringLiteral("شغّل الاستعلام لعملائي"));
    button->setObjectName(QStringLiteral("wideIconButton"));
    button->setIconSize(QSize(20, 20));
    button->setLayoutDirection(GetParam().direction);
    setIconAfterText(button, GetParam().iconAfterText);
    window()->resize(640, 200);
    place(button);
    ASSERT_GE(button->width(), 600);
    const ButtonLabelRects rects = buttonLabelRects(*button);
    EXPECT_EQ(rects.icon.center().x() > rects.text.center().x(), GetParam().iconOnRight);
    EXPECT_FALSE(rects.icon.intersects(rects.text));

    // What is painted: one group of ink, as far from the left edge as from the right, the icon
    // at its named end.
    const QImage shot = button->grab().toImage();
    const QPoint fill(shot.width() / 2, 4);
    const QRect inside = shot.rect().adjusted(20, 0, -20, 0);  // past the rounded corners
    const InkColumns ink = inkColumns(shot, fill, inside);
    ASSERT_GE(ink.last, 0);
    EXPECT_NEAR(ink.first, shot.width() - 1 - ink.last, 4);
    const InkColumns iconInk =
        inkColumns(shot, fill, QRect(0, rects.icon.top(), shot.width(), rects.icon.height()));
    if (GetParam().iconOnRight)
        EXPECT_GE(iconInk.last, rects.icon.left());
    else
        EXPECT_LE(iconInk.first, rects.icon.right());
    // The whole text is there beside the icon: as wide as the text itself, nothing cut.
    const int textInk = ink.last - ink.first + 1 - rects.icon.width();
    EXPECT_GE(textInk, button->fontMetrics().horizontalAdvance(button->text()) - 2);
    if (GetParam().direction == Qt::RightToLeft && !GetParam().iconAfterText)
        saveScreenshot(*window(), QStringLiteral("kit_wide_icon_button"));
}

// ---- The label factory and the looks ----------------------------------------------------------

TEST_F(UiKitTest, AFactoryLabelShowsOutsideTextAsWrittenWrapsAndStartsAtTheReadingStart) {
    auto* holder = new QWidget;
    holder->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(holder);
    const QString typed = QStringLiteral("<b>منى</b> & شركاه");
    QLabel* label = makeLabel(typed, TextToken::rowTitle, rgb(AppColor::muted), holder,
                              {.name = "factoryLabel"});
    column->addWidget(label);
    place(holder);
    EXPECT_EQ(label->objectName(), QStringLiteral("factoryLabel"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->text(), typed);
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 17);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), rgb(AppColor::muted));
    // Leading: the right edge while the screen reads right to left, the left one otherwise.
    EXPECT_TRUE(QStyle::visualAlignment(label->layoutDirection(), label->alignment()) &
                Qt::AlignRight);
    holder->setLayoutDirection(Qt::LeftToRight);
    EXPECT_TRUE(QStyle::visualAlignment(label->layoutDirection(), label->alignment()) &
                Qt::AlignLeft);
    QLabel* oneLine = makeLabel(QStringLiteral("٣ من ١٢"), TextToken::caption, rgb(AppColor::muted),
                                holder, {.wrap = false});
    EXPECT_FALSE(oneLine->wordWrap());
}

TEST_F(UiKitTest, AButtonVariantPaintsItsFillAndItsDisabledLook) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* button = new QPushButton(QStringLiteral("احذف"));
    setButtonLook(button, ButtonVariant::tintedAction(AppColor::errorRed, TextToken::rowTitle));
    column->addWidget(button);
    place(holder);
    const auto fillOf = [button] {
        const QImage shot = button->grab().toImage();
        return shot.pixelColor(shot.width() / 2, 3).rgb();
    };
    EXPECT_EQ(fillOf(), rgb(AppColor::errorRed).rgb());
    button->setEnabled(false);
    EXPECT_EQ(fillOf(), rgb(AppColor::disabledFill).rgb());
    // A look set again replaces the last one whole: nothing of the red stays behind.
    button->setEnabled(true);
    setButtonLook(button, ButtonVariant::save(false));
    EXPECT_EQ(fillOf(), rgb(AppColor::successGreen).rgb());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconButtonLayout,
    ::testing::Values(IconButtonCase{"RightToLeft", Qt::RightToLeft, false, true},
                      IconButtonCase{"RightToLeftArrowAfter", Qt::RightToLeft, true, false},
                      IconButtonCase{"LeftToRight", Qt::LeftToRight, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Headings: the glyphs that point along the reading ----------------------------------------

// Where a glyph's picture points, from its ink. A chevron or a paper plane points to the side
// where its middle row reaches further out than the row a quarter down (its tip); an arrow, to
// the side where its head stands: the column a quarter in from that side holds more ink than
// the one a quarter in from the other (the shaft alone).
enum class Shape { chevron, arrow };

bool pointsLeft(const QImage& picture, Shape shape = Shape::chevron) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const auto inked = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y)) ink |= QRect(x, y, 1, 1);
    if (shape == Shape::arrow) {
        const auto inkIn = [&](int x) {
            int n = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y) n += inked(x, y);
            return n;
        };
        return inkIn(ink.left() + ink.width() / 4) > inkIn(ink.right() - ink.width() / 4);
    }
    const auto firstInk = [&](int y) {
        for (int x = ink.left(); x <= ink.right(); ++x)
            if (inked(x, y)) return x;
        return ink.right();
    };
    return firstInk(ink.center().y()) < firstInk(ink.top() + ink.height() / 4);
}

struct HeadingCase {
    const char* name;
    Heading heading;
    bool leftInRightToLeft;  // where its point stands when the layout reads right to left
    Shape shape = Shape::chevron;
};

class HeadingDirection : public UiKitTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(HeadingDirection, PointsAlongTheReadingOnEveryPath) {
    const HeadingCase c = GetParam();
    const QColor ink(Qt::black);
    // Forward points toward the reading end, back toward its start; left to right the other way.
    EXPECT_EQ(pointsLeft(glyphPixmap(c.heading, 48, ink, Qt::RightToLeft).toImage(), c.shape),
              c.leftInRightToLeft);
    EXPECT_EQ(pointsLeft(glyphPixmap(c.heading, 48, ink, Qt::LeftToRight).toImage(), c.shape),
              !c.leftInRightToLeft);
    // A label, a button's icon and a painter all draw the same picture.
    auto* holder = new QWidget;
    holder->setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(holder);
    auto* label = new IconLabel(c.heading, 48, ink);
    row->addWidget(label);
    place(holder);
    const QImage drawn = glyphPixmap(c.heading, 48, ink).toImage();
    EXPECT_EQ(label->pixmap().toImage(), drawn);
    EXPECT_EQ(glyphIcon(c.heading, 48, ink).pixmap(QSize(48, 48), 2.0).toImage(), drawn);
    EXPECT_EQ(glyphPixmap(IconGlyph(c.heading), 48, ink).toImage(), drawn);
    // A label follows its layout's direction when it changes.
    holder->setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(pointsLeft(label->pixmap().toImage(), c.shape), !c.leftInRightToLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingDirection,
    ::testing::Values(HeadingCase{"Forward", Heading::forward, true},
                      HeadingCase{"Back", Heading::back, false},
                      HeadingCase{"ForwardArrow", Heading::forwardArrow, true, Shape::arrow},
                      HeadingCase{"BackArrow", Heading::backArrow, false, Shape::arrow},
                      HeadingCase{"Send", Heading::send, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The undo keeps the font's own curl, its head at the left, in both directions: mirrored for a
// right-to-left layout it is the picture of redo, and users read it so. The whole curl stands
// inside its square, clear of the edges.
TEST_F(UiKitTest, UndoIsOneUnmirroredWholePictureWhereverItIsDrawn) {
    const QColor red = QColor::fromRgb(AppColor::errorRed);
    const QImage leftToRight = glyphPixmap(Heading::undo, 44, red, Qt::LeftToRight).toImage();
    const QImage rightToLeft = glyphPixmap(Heading::undo, 44, red).toImage();
    EXPECT_EQ(rightToLeft, leftToRight);
    EXPECT_TRUE(pointsLeft(rightToLeft, Shape::arrow));
    // The operations log's look, a warning dialog's mark and a button's icon: the same curl.
    EXPECT_EQ(glyphPixmap(auditEntryLook(QStringLiteral("undo_payment")).glyph, 44, red).toImage(),
              rightToLeft);
    EXPECT_EQ(IconLabel(IconGlyph(Heading::undo), 44, red).pixmap().toImage(), rightToLeft);
    EXPECT_EQ(glyphIcon(Heading::undo, 44, red).pixmap(QSize(44, 44), 2.0).toImage(), rightToLeft);
    // Whole: no ink on the square's edges, and the curl about its middle.
    const QImage image = rightToLeft.convertToFormat(QImage::Format_ARGB32);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 32) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.left(), 0);
    EXPECT_GT(ink.top(), 0);
    EXPECT_LT(ink.right(), image.width() - 1);
    EXPECT_LT(ink.bottom(), image.height() - 1);
    EXPECT_LE(std::abs(ink.center().y() - image.height() / 2), image.height() / 10)
        << ink.top() << " .. " << ink.bottom() << " of " << image.height();
    auto* big = new QLabel;
    big->setPixmap(glyphPixmap(Heading::undo, 176, red));
    place(big);
    saveScreenshot(*big, QStringLiteral("kit_undo_glyph"));
}

}  // namespace
