// The months picker, the schedule tile, the amount cards, the payment-method picker and the
// gradient app bar, through their widgets.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/GradientAppBar.h"
#include "kit/MonthsPicker.h"
#include "kit/Navigator.h"
#include "sales/MonthChoices.h"
#include "sales/ui/AmountChoiceCard.h"
#include "sales/ui/InstallmentTile.h"
#include "sales/ui/PaymentMethodPicker.h"
#include "sales/ui/SendOffer.h"
#include "shell/MoneyText.h"
#include "testkit/AwaitTask.h"
#include "testkit/Dates.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"
#include "testkit/WidgetFixture.h"

namespace {

// Finds the rows of an open choice sheet by object name and by their "label" property, so the
// tests need no pointers from the picker itself.
class SalesViewsTest : public WidgetFixture {
  protected:
    // The marked row has an object name of its own. Without the second name a sheet of 36 with a
    // marked row would count 35.
    QList<QWidget*> rows() {
        QList<QWidget*> out;
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if (w->objectName() == QLatin1String("choiceRow") ||
                w->objectName() == QLatin1String("choiceRowCurrent"))
                out << w;
        }
        return out;
    }
    // Compares the whole label: "12 شهر" does not find the row labelled "12 شهر (سنة)". Gives null
    // when no row matches.
    QWidget* rowLabelled(const QString& label) {
        for (QWidget* w : rows())
            if (w->property("label").toString() == label) return w;
        return nullptr;
    }
};

// ---- months picker ----------------------------------------------------------------------------

TEST(MonthCountLabel, NamesWholeYears) {
    // Only multiples of 12 get the years in brackets. 12 and 24 have words of their own, and from
    // 36 on the number is the count divided by 12, so 84 gives 7. 13 and 18 stay plain.
    const std::pair<int, const char*> cases[] = {{1, "1 شهر"},
                                                 {13, "13 شهر"},
                                                 {12, "12 شهر (سنة)"},
                                                 {24, "24 شهر (سنتين)"},
                                                 {36, "36 شهر (3 سنين)"},
                                                 {60, "60 شهر (5 سنين)"},
                                                 {84, "84 شهر (7 سنين)"},
                                                 {18, "18 شهر"}};
    for (const auto& [n, label] : cases)
        EXPECT_EQ(monthCountLabel(n), QString::fromUtf8(label)) << n;
}

TEST(MonthOptions, OfferThirtySixOrEightyFour) {
    // 36 is the last count served by the short list; 37 already needs the long one, which ends at
    // 84.
    EXPECT_EQ(monthOptions(12).size(), 36);
    EXPECT_EQ(monthOptions(36).size(), 36);
    EXPECT_EQ(monthOptions(37).size(), 84);
    EXPECT_EQ(monthOptions(48).size(), 84);
    // The argument is the place of a row counted from 0, so 12 months is 11. The picker test below
    // expects the same 448 on the scroll bar. Rows near the top and -1, for no row, both give 0
    // and not a negative offset.
    EXPECT_EQ(choiceSheetOffset(11), 448);
    EXPECT_EQ(choiceSheetOffset(1), 0);
    EXPECT_EQ(choiceSheetOffset(-1), 0);
}

TEST(FirstDuePresetLabel, NamesThePresetPlace) {
    // A sale on the 31st tests the short months: one month later is 28 February and three months
    // later is 30 April. Both must still be recognised as presets although the day of the month
    // differs. 10 February is no whole number of months after the sale, so its label lacks the
    // "after" wording.
    const QDateTime sale(QDate(2026, 1, 31), QTime(0, 0));
    EXPECT_TRUE(firstDuePresetLabel(QDateTime(QDate(2026, 2, 28), QTime(0, 0)), sale)
                    .startsWith(QStringLiteral("بعد شهر — ")));
    EXPECT_TRUE(firstDuePresetLabel(QDateTime(QDate(2026, 4, 30), QTime(0, 0)), sale)
                    .startsWith(QStringLiteral("بعد 3 شهور — ")));
    EXPECT_FALSE(firstDuePresetLabel(QDateTime(QDate(2026, 2, 10), QTime(0, 0)), sale)
                     .contains(QStringLiteral("بعد")));
}

TEST_F(SalesViewsTest, MonthsPickerMarksTheCurrentCountAndScrollsToIt) {
    // The picker answers through a pending task, so the test can work on the open sheet and
    // collect the result at the end.
    auto pending = showMonthsPicker(window(), 12);
    // The scroll position may be set only after the sheet is laid out, so the test waits for it.
    // The list is looked up on each pass because it may not exist yet.
    waitUntil([&] {
        auto* list = window()->findChild<QScrollArea*>(QStringLiteral("choiceSheetList"));
        return list && list->verticalScrollBar()->value() == 448;
    });
    EXPECT_EQ(rows().size(), 36);
    QWidget* current = window()->findChild<QWidget*>(QStringLiteral("choiceRowCurrent"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->property("label").toString(), QStringLiteral("12 شهر (سنة)"));
    auto* list = window()->findChild<QScrollArea*>(QStringLiteral("choiceSheetList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->verticalScrollBar()->value(), 448);
    QTest::mouseClick(rowLabelled(QStringLiteral("12 شهر (سنة)")),
                      Qt::LeftButton);  // the current one too
    EXPECT_EQ(awaitTask(std::move(pending)), std::optional<int>(12));
}

TEST_F(SalesViewsTest, MonthsPickerOffersEightyFourAboveThirtySixAndNothingMarkedWhenAbsent) {
    // 90 is above 36, which selects the long list, but it is also above 84, so no row equals it.
    // Nothing is marked and the list stays at its top.
    auto pending = showMonthsPicker(window(), 90);
    runPostedEvents();
    EXPECT_EQ(rows().size(), 84);
    EXPECT_EQ(window()->findChild<QWidget*>(QStringLiteral("choiceRowCurrent")), nullptr);
    EXPECT_EQ(window()
                  ->findChild<QScrollArea*>(QStringLiteral("choiceSheetList"))
                  ->verticalScrollBar()
                  ->value(),
              0);
    // A row for 48 exists only in the long list, so this tap also shows that the extra rows can be
    // chosen.
    QTest::mouseClick(rowLabelled(QStringLiteral("48 شهر (4 سنين)")), Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(pending)), std::optional<int>(48));
}

TEST_F(SalesViewsTest, MonthsPickerFreeEntryClosesOnlyWithACount) {
    auto pending = showMonthsPicker(window(), 8);
    runPostedEvents();
    // The same surface is tapped twice below; that works because the sheet holding it stays open
    // after the first entry.
    auto* free = window()->findChild<TapSurface*>(QStringLiteral("choiceFreeEntry"));
    ASSERT_NE(free, nullptr);

    // A typed 0 gives no count: the sheet stays open.
    free->tap();
    auto* field = window()->findChild<QLineEdit*>(QStringLiteral("monthCountField"));
    ASSERT_NE(field, nullptr);
    // The entry starts with the count the picker was opened with.
    EXPECT_EQ(field->text(), QStringLiteral("8"));
    field->setText(QStringLiteral("0"));
    QTest::keyClick(field, Qt::Key_Return);
    // Once the field is gone the typed 0 has been dealt with. Looking at the sheet earlier would
    // prove nothing, as it is open in any case until then.
    waitUntil([&] { return !window()->findChild<QLineEdit*>(QStringLiteral("monthCountField")); });
    spinEventLoop(10);  // and the sheet must stay open
    EXPECT_NE(window()->findChild<QWidget*>(QStringLiteral("choiceSheet")), nullptr);

    // 90 gives 84 and closes the sheet with it.
    free->tap();
    // The field has to be looked up again: the one from the first entry went away when that entry
    // closed.
    field = window()->findChild<QLineEdit*>(QStringLiteral("monthCountField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("90"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(awaitTask(std::move(pending)), std::optional<int>(84));
}

TEST_F(SalesViewsTest, MonthsPickerDismissedAnswersNothing) {
    auto pending = showMonthsPicker(window(), 8);
    // The click goes to the route itself, near its top left corner and outside the sheet. The
    // answer is an empty optional, which a caller can tell from any chosen count.
    auto* route = ModalRoute::topOf(window());
    ASSERT_NE(route, nullptr);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(awaitTask(std::move(pending)), std::nullopt);
}

// ---- installment tile -------------------------------------------------------------------------

ScheduleRow tileMonth(std::int64_t due, std::int64_t paid, const QDateTime& dueDate) {
    // Amounts are in hundredths, as 12345 reads 123.45 further down. The original amount equals
    // the amount due, so a tile shows no moved difference unless a test changes one of them. The
    // fixed number 3 is the one seen in the expected titles.
    ScheduleRow row;
    row.number = 3;
    row.dueDate = dueDate;
    row.amountDue = due;
    row.originalAmount = due;
    row.amountPaid = paid;
    return row;
}

TEST_F(SalesViewsTest, PartlyPaidMonthShowsWhatIsLeftAndWhatWasPaid) {
    const QDateTime today = day(2026, 5, 10);
    // 100000 due less 30000 paid leaves 70000. The month falls due a day after today, so it is
    // partial and not late.
    auto* tile = place(new InstallmentTile(tileMonth(100000, 30000, day(2026, 5, 11)), today));
    EXPECT_EQ(tile->status(), InstallmentStatus::partial);
    EXPECT_EQ(tile->textOf("tileTitle"), QStringLiteral("قسط رقم 3"));
    EXPECT_EQ(tile->textOf("tileAmount"), formatMoney(70000));
    EXPECT_EQ(tile->textOf("tilePaid"), QStringLiteral("دفع ") + formatMoney(30000));
    // The same payment on a month due yesterday: being late outranks being partly paid.
    auto* late = new InstallmentTile(tileMonth(100000, 30000, day(2026, 5, 9)), today);
    EXPECT_EQ(late->status(), InstallmentStatus::late);
    // This tile was not handed to place(), so the test has to delete it itself.
    delete late;
}

TEST_F(SalesViewsTest, CoveredWrittenOffAndMovedDifferenceLines) {
    const QDateTime today = day(2026, 5, 10);
    // Nothing is due on this month, so it counts as paid although its date has passed and no money
    // came in for it. The amount is replaced by the word for covered.
    auto* covered = place(new InstallmentTile(tileMonth(0, 0, day(2026, 4, 1)), today));
    EXPECT_EQ(covered->status(), InstallmentStatus::paid);
    EXPECT_EQ(covered->textOf("tileAmount"), QStringLiteral("اتغطّى"));
    EXPECT_EQ(covered->textOf("tileSubtitle"), QStringLiteral("قسط 3 — اتغطّى من دفعة زيادة"));

    // Unpaid, overdue and missed, yet the write-off decides the status. It takes up the whole
    // 100000, so the tile shows 0 left and names the loss in the subtitle.
    ScheduleRow lost = tileMonth(100000, 0, day(2026, 3, 1));
    lost.writtenOff = 100000;
    lost.settled = true;
    lost.missed = true;
    auto* off = place(new InstallmentTile(lost, today));
    EXPECT_EQ(off->status(), InstallmentStatus::writtenOff);
    EXPECT_EQ(off->textOf("tileAmount"), formatMoney(0));
    EXPECT_EQ(off->textOf("tileSubtitle"),
              QStringLiteral("قسط 3 — اتشطب كخسارة ") + formatMoney(100000));

    // The difference is the original amount less the amount due: 100000 - 90000 = 10000 short,
    // which the text says was added to the last month.
    ScheduleRow shortRow = tileMonth(90000, 90000, day(2026, 3, 1));
    shortRow.originalAmount = 100000;
    auto* shortTile = place(new InstallmentTile(shortRow, today));
    EXPECT_EQ(shortTile->textOf("tileMoved"),
              QStringLiteral("ناقص ") + formatMoney(10000) + QStringLiteral(" اتضاف على آخر قسط"));
    // The opposite sign: 110000 due against 100000 originally is 10000 over, taken off the last
    // month.
    ScheduleRow over = tileMonth(110000, 110000, day(2026, 3, 1));
    over.originalAmount = 100000;
    auto* overTile = place(new InstallmentTile(over, today));
    EXPECT_EQ(overTile->textOf("tileMoved"),
              QStringLiteral("زيادة ") + formatMoney(10000) + QStringLiteral(" اتخصمت من آخر قسط"));
}

TEST_F(SalesViewsTest, PaidLateSubtitleCountsTheDays) {
    // Lateness counts calendar days, not hours: from 1 March to 18:30 on 4 March is 3 days, and
    // the evening hour does not round it up to 4.
    ScheduleRow row = tileMonth(50000, 50000, day(2026, 3, 1));
    row.paidAt = QDateTime(QDate(2026, 3, 4), QTime(18, 30));
    auto* tile = place(new InstallmentTile(row, day(2026, 5, 10)));
    EXPECT_TRUE(tile->textOf("tileSubtitle").endsWith(QStringLiteral(" • متأخر 3 يوم")));
    // Paid at 09:00 on the due day, which is after the due moment at midnight but still on time.
    row.paidAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    auto* onTime = place(new InstallmentTile(row, day(2026, 5, 10)));
    EXPECT_FALSE(onTime->textOf("tileSubtitle").contains(QStringLiteral("متأخر")));
}

TEST_F(SalesViewsTest, NotePromiseAndActionsShowOnlyWhenTheyApply) {
    ScheduleRow row = tileMonth(50000, 0, day(2026, 5, 20));
    row.note = QStringLiteral("   ");
    // The promise was for yesterday while the month itself is due in ten days, so the red colour
    // below comes from the broken promise and not from the due date.
    row.promisedAt = day(2026, 5, 9);
    int taps = 0, calls = 0, chats = 0, edits = 0;
    // The given title takes the place of the default one with the month's number.
    auto* tile = place(new InstallmentTile(row, day(2026, 5, 10),
                                           {.onTap = [&] { ++taps; },
                                            .title = QStringLiteral("أحمد"),
                                            .onCall = [&] { ++calls; },
                                            .onWhatsApp = [&] { ++chats; },
                                            .onEdit = [&] { ++edits; }}));
    EXPECT_EQ(tile->textOf("tileTitle"), QStringLiteral("أحمد"));
    EXPECT_TRUE(tile->textOf("tileNote").isEmpty());  // spaces only: no note
    auto* promise = tile->findChild<QLabel*>(QStringLiteral("tilePromise"));
    ASSERT_NE(promise, nullptr);
    EXPECT_EQ(promise->palette().color(QPalette::WindowText), QColor::fromRgb(AppColor::errorRed));
    QTest::mouseClick(tile->findChild<QWidget*>(QStringLiteral("tileCall")), Qt::LeftButton);
    QTest::mouseClick(tile->findChild<QWidget*>(QStringLiteral("tileWhatsApp")), Qt::LeftButton);
    auto* edit = tile->findChild<QToolButton*>(QStringLiteral("tileEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toolTip(), QStringLiteral("عدّل القسط"));
    QTest::mouseClick(edit, Qt::LeftButton);
    // This click lands on the tile itself. The counts are read after all four clicks, so a button
    // that also passed its click on to the tile would push taps above 1.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 20));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chats, 1);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(taps, 1);

    // A promise on a closed month is not shown.
    ScheduleRow closed = tileMonth(50000, 50000, day(2026, 5, 20));
    closed.promisedAt = day(2026, 5, 9);
    // Built without actions, so there is no call button either: a button needs its callback.
    auto* plain = place(new InstallmentTile(closed, day(2026, 5, 10)));
    EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("tilePromise")), nullptr);
    EXPECT_EQ(plain->findChild<QWidget*>(QStringLiteral("tileCall")), nullptr);
}

TEST_F(SalesViewsTest, ALongTitleIsCutWithAnEllipsis) {
    const QString name = QString(QStringLiteral("اسم طويل جدا ")).repeated(12);
    auto* tile = place(new InstallmentTile(tileMonth(50000, 0, day(2026, 5, 20)), day(2026, 5, 10),
                                           {.title = name}));
    // The label keeps the whole name and cuts only what it draws, so the two texts are checked
    // apart. The cut text ends in the single ellipsis character U+2026, not in three dots.
    auto* title = tile->findChild<ElidedLabel*>(QStringLiteral("tileTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fullText(), name);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(title->width(), tile->width());
}

// ---- amount cards, payment methods, app bar ---------------------------------------------------

TEST_F(SalesViewsTest, AmountChoiceCardShowsWholePoundsAndHandsTheExactAmount) {
    // Starts at -1 so that a card which hands over nothing cannot pass.
    std::int64_t got = -1;
    auto* card = place(new AmountChoiceCard(QStringLiteral("الباقي كله"), 12345,
                                            QColor::fromRgb(AppColor::successGreen),
                                            [&](std::int64_t a) { got = a; }));
    EXPECT_EQ(card->amountText(), formatMoney(12345));
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(got, 12345);
    // The last two digits survive the trip: the callback gets the stored amount, not a value read
    // back from the card's text.
    EXPECT_EQ(plainAmountText(got), QStringLiteral("123.45"));
    auto* negative = place(new AmountChoiceCard(QStringLiteral("x"), -5000, Qt::red, {}));
    EXPECT_TRUE(negative->amountText().startsWith(QLatin1Char('-')));
}

TEST_F(SalesViewsTest, PaymentMethodPickerListsTheFiveMethodsAndReportsTheTap) {
    // Collects each report in order, so a missing or doubled one shows up in the final comparison.
    QList<PaymentMethod> chosen;
    auto* picker = place(
        new PaymentMethodPicker(PaymentMethod::wallet, [&](PaymentMethod m) { chosen << m; }));
    const QStringList labels = {QStringLiteral("كاش"), QStringLiteral("محفظة"),
                                QStringLiteral("انستاباي"), QStringLiteral("بنك"),
                                QStringLiteral("غير كده")};
    // Stops the test here on a wrong count, because the loop below indexes five chips.
    ASSERT_EQ(picker->chips().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(picker->chips()[i]->text(), labels[i]);
        // The wallet stands second, so chip 1 is the one checked and the other four are not.
        EXPECT_EQ(picker->chips()[i]->isChecked(), i == 1);
    }
    // A tap on the chip already selected is reported as well; the list therefore holds wallet
    // first and then bank, which is chip 3.
    QTest::mouseClick(picker->chips()[1], Qt::LeftButton);  // the selected one again
    QTest::mouseClick(picker->chips()[3], Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<PaymentMethod>{PaymentMethod::wallet, PaymentMethod::bank}));
}

TEST_F(SalesViewsTest, AppBarCutsLongTitlesAndShowsBackOnlyWithoutTheLogo) {
    auto* nav = place(new Navigator());
    // A first page lies under the bars, so there is somewhere to go back to when the back button
    // is checked.
    nav->push(new QLabel(QStringLiteral("أول")));
    const QString longTitle = QString(QStringLiteral("عنوان طويل جدا ")).repeated(10);
    auto* plain = buildGradientAppBar(longTitle);
    nav->push(plain);
    // The bar gets its size when pending layout events run, and both the cut of the title and the
    // visibility of the button depend on that.
    runPostedEvents();
    EXPECT_EQ(plain->height(), 73);
    EXPECT_TRUE(plain->shownTitle().endsWith(QChar(0x2026)));
    ASSERT_NE(plain->backButton(), nullptr);
    EXPECT_TRUE(plain->backButton()->isVisible());
    // The third argument asks for the logo. Pages still lie beneath this one, so the missing back
    // button is due to the logo and not to an empty stack.
    auto* logo = buildGradientAppBar(longTitle, {}, true);
    nav->push(logo);
    runPostedEvents();
    EXPECT_TRUE(logo->hasLogo());
    EXPECT_EQ(logo->backButton(), nullptr);
    EXPECT_TRUE(logo->shownTitle().endsWith(QChar(0x2026)));
    QTest::mouseClick(plain->backButton(), Qt::LeftButton);
}

}  // namespace

// The link in the send dialog wraps, but never inside the contract's code: a line may end only
// before or after the code; the copy button still copies the link as it is.
TEST_F(SalesViewsTest, TheSendDialogsLinkNeverBreaksInsideTheCode) {
    // The hyphens matter: a line may normally break after one, which is what would split the code.
    const QString code = QStringLiteral("ZR-4WKY-M2V-SNM");
    const QString link = QStringLiteral("https://pellomar.example/v#c=") + code;
    auto* box = place(new SendOfferCodeBox(code, link));
    // Narrow enough to press the link into wrapping.
    box->setFixedWidth(300);
    runPostedEvents();
    auto* label = box->findChild<QLabel*>(QStringLiteral("sendOfferLink"));
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    QString plain = shown;
    // U+2060 is the word joiner, an invisible character that forbids a line break where it stands.
    // With the joiners taken out the shown text must equal the link exactly.
    plain.remove(QChar(0x2060));
    EXPECT_EQ(plain, link);
    // Where the code stands in the shown text, and every place a line may break there.
    const qsizetype start = shown.indexOf(QStringLiteral("ZR"));
    ASSERT_GE(start, 0);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    // The code ends the text, so every position after its start and before the end lies inside it.
    // A break right at the start or at the very end is allowed. The finder returns -1 when no
    // boundary is left.
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary())
        EXPECT_FALSE(at > start && at < shown.size()) << "a line may break at " << at;
    saveScreenshot(*window(), QStringLiteral("send_offer_link_box"));
}
