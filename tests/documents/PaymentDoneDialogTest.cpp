/*
 * Opens the payment dialog on a test window and checks its notes, its three receipt buttons and
 * the ways it closes. The fixture passes three held actions to showPaymentDoneDialog and keeps the
 * returned task, so a test decides when a receipt action ends and can look at the dialog while it
 * runs. Widgets are found by object name among those shown, so a dialog must be gone before the
 * next one opens. A held action must have been started by a click before finish() is called on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroFuture>
#include <QGlyphRun>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "documents/ui/PaymentDoneDialog.h"
#include "kit/ModalRoute.h"
#include "kit/SharedViews.h"
#include "testkit/QtPrinters.h"
#include "testkit/Screenshot.h"
#include "testkit/Wait.h"
#include "testkit/WidgetFixture.h"

namespace {

// A receipt action that counts its runs and ends when the test says.
struct HeldAction {
    int runs = 0;
    // Null until the first run. Each run replaces it, because a finished promise cannot be waited
    // on a second time.
    std::shared_ptr<QPromise<void>> promise;
    std::function<QCoro::Task<>()> action() {
        // The closure points at this HeldAction, which must outlive it. A coroutine lambda reads
        // its captures from the closure object, so they are used before the co_await and not after
        // it, when the closure may be gone.
        return [this]() -> QCoro::Task<> {
            ++runs;
            promise = std::make_shared<QPromise<void>>();
            promise->start();
            // The local future lives in the coroutine frame and keeps the shared state alive while
            // the coroutine is suspended.
            auto future = promise->future();
            co_await future;
        };
    }
    // Needs a run to have started, since promise is null before that. Running the posted events
    // lets the waiting coroutine resume before the test goes on.
    void finish() {
        promise->finish();
        runPostedEvents();
    }
};

class PaymentDoneDialogTest : public WidgetFixture {
  protected:
    // The three actions go in the order print, image, PDF, so saving belongs to the image button
    // and sharing to the PDF button. Returns null when no such dialog is shown, which callers
    // assert before using it.
    PaymentDoneDialog* open(PaymentDoneSummary summary) {
        task_ = showPaymentDoneDialog(window(), std::move(summary),
                                      {printing.action(), saving.action(), sharing.action()});
        runPostedEvents();
        return findShown<PaymentDoneDialog>(window(), "paymentDoneDialog");
    }
    QPushButton* button(const char* name) { return findShown<QPushButton>(window(), name); }

    // Declared before task_ so that they are destroyed after it: the actions handed to the dialog
    // point into these objects.
    HeldAction printing, saving, sharing;
    QCoro::Task<> task_;
};

// Amounts are in piasters: 150050 reads as 1,500.50 and 300000 as 3,000. Tests copy this summary
// and change just the fields they are about.
const PaymentDoneSummary ahmed{QStringLiteral("أحمد علي"), 150050, 300000, 0, std::nullopt, {}};

}  // namespace

TEST_F(PaymentDoneDialogTest, SaysWhatWasCollectedAndWhatIsLeft) {
    struct Case {
        std::int64_t remaining, difference;
        PaymentDoneSummary::Surplus surplus;
        const char* shown;   // the object name of the note that must show
        const char* hidden;  // and of one that must not
        const char* text;
    };
    // The sign of the difference picks the short or the over note, and its size is shown without a
    // sign: -2500 reads as 25 short. In the split surplus, 100000 and 150000 add up to the
    // difference of 250000, and the second part is the 1,500 named in the text. With nothing
    // remaining, the finished note takes the place of the remaining one.
    const Case cases[] = {
        {300000, 0, {}, "remainingNote", "paymentShortNote", "باقي عليه 3,000\u00a0ج"},
        {300000,
         -2500,
         {},
         "paymentShortNote",
         "paymentOverNote",
         "دفع ناقص 25\u00a0ج — اتضافت على آخر قسط."},
        {300000,
         2500,
         {},
         "paymentOverNote",
         "paymentShortNote",
         "دفع زيادة 25\u00a0ج — اتخصمت من آخر قسط."},
        {300000,
         250000,
         {250000, 0, 0},
         "paymentOverNote",
         "paymentShortNote",
         "دفع زيادة 2,500\u00a0ج — سدّت الأقساط المستحقة عليه، الأقدم الأول."},
        {300000,
         250000,
         {100000, 150000, 2},
         "paymentOverNote",
         "paymentShortNote",
         "دفع زيادة 2,500\u00a0ج — سدّت الأقساط المستحقة عليه، والباقي 1,500\u00a0ج اتخصم من "
         "آخر الأقساط."},
        {0, 0, {}, "contractFinishedNote", "remainingNote", "العقد خلص بالكامل 🎉"},
    };
    for (const Case& c : cases) {
        PaymentDoneSummary summary = ahmed;
        summary.remaining = c.remaining;
        summary.difference = c.difference;
        summary.surplus = c.surplus;
        PaymentDoneDialog* dialog = open(summary);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(findShown<QLabel>(dialog, "paymentDoneTitle")->text(),
                  QStringLiteral("تمام، اتسجل"));
        EXPECT_EQ(findShown<QLabel>(dialog, "paymentDoneLine")->text(),
                  QStringLiteral("استلمت 1,500.50\u00a0ج من أحمد علي"));
        auto* note = findShown<InfoBox>(dialog, c.shown);
        ASSERT_NE(note, nullptr) << c.text;
        EXPECT_EQ(note->text(), QString::fromUtf8(c.text));
        // The lookup finds shown widgets, so null here means the other note is absent or hidden.
        EXPECT_EQ(findShown<InfoBox>(dialog, c.hidden), nullptr) << c.text;
        button("paymentDoneClose")->click();
        // Closing may need further turns of the event loop. Without this wait the next round could
        // find the old dialog under the same name.
        ASSERT_TRUE(waitUntil(
            [&] { return !findShown<PaymentDoneDialog>(window(), "paymentDoneDialog"); }));
    }
}

// A short last month whose remainder was then spread over new months says so, not that the
// shortfall went onto the last month.
TEST_F(PaymentDoneDialogTest, AShortfallSpreadOverNewMonthsSaysOverHowMany) {
    struct Case {
        std::int64_t months;
        const char* text;
    };
    // The month count follows Arabic grammar: one and two are words without a figure, 3 takes the
    // plural noun and 12 the singular one.
    const Case cases[] = {
        {1, "دفع ناقص 1,500 ج — الباقي 1,500 ج اتأجّل لشهر جديد."},
        {2, "دفع ناقص 1,500 ج — الباقي 1,500 ج اتقسّم على شهرين جداد."},
        {3, "دفع ناقص 1,500 ج — الباقي 1,500 ج اتقسّم على 3 شهور جديدة."},
        {12, "دفع ناقص 1,500 ج — الباقي 1,500 ج اتقسّم على 12 شهر جديد."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.months);
        PaymentDoneSummary summary = ahmed;
        summary.remaining = 150000;
        summary.difference = -150000;
        // The spread amount equals the whole shortfall, 150000 piasters, which is why both figures
        // in the text read 1,500.
        summary.rescheduled = PaymentDoneSummary::Reschedule{150000, c.months};
        PaymentDoneDialog* dialog = open(summary);
        ASSERT_NE(dialog, nullptr);
        auto* note = findShown<InfoBox>(dialog, "paymentShortNote");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(note->text().contains(QStringLiteral("آخر قسط")));
        if (c.months == 3) saveScreenshot(*window(), QStringLiteral("payment_done_rescheduled"));
        button("paymentDoneClose")->click();
        ASSERT_TRUE(waitUntil(
            [&] { return !findShown<PaymentDoneDialog>(window(), "paymentDoneDialog"); }));
    }
}

// Presses the buttons one after another and checks through the run counters that each one reaches
// its own action and no other.
TEST_F(PaymentDoneDialogTest, EachButtonRunsItsOwnActionOneAtATime) {
    open(ahmed);
    QPushButton* print = button("receiptPrintButton");
    QPushButton* image = button("receiptImageButton");
    QPushButton* pdf = button("receiptPdfButton");
    QPushButton* done = button("paymentDoneClose");
    ASSERT_TRUE(print && image && pdf && done);

    image->click();
    image->click();  // a second press while it runs starts nothing
    EXPECT_EQ(saving.runs, 1);
    // The closing button is locked too, so the dialog cannot be left through it while an action
    // runs.
    for (QPushButton* b : {print, image, pdf, done}) EXPECT_FALSE(b->isEnabled());
    auto* dialog = findShown<PaymentDoneDialog>(window(), "paymentDoneDialog");
    EXPECT_EQ(dialog->running(), std::optional<int>(PaymentDoneDialog::image));
    saveScreenshot(*window(), QStringLiteral("payment_done_dialog_saving_image"));
    saving.finish();
    EXPECT_TRUE(waitUntil([&] { return done->isEnabled(); }));
    EXPECT_EQ(dialog->running(), std::nullopt);

    // This sequence relies on finish() running the posted events, which unlocks the buttons again.
    // A click on a button that is still disabled does nothing, and sharing.finish() would then
    // find no promise.
    print->click();
    printing.finish();
    pdf->click();
    sharing.finish();
    EXPECT_EQ(printing.runs, 1);
    EXPECT_EQ(sharing.runs, 1);
    EXPECT_EQ(saving.runs, 1);
    EXPECT_TRUE(waitUntil([&] { return done->isEnabled(); }));
    saveScreenshot(*window(), QStringLiteral("payment_done_dialog"));
    done->click();
    EXPECT_TRUE(
        waitUntil([&] { return !findShown<PaymentDoneDialog>(window(), "paymentDoneDialog"); }));
}

TEST_F(PaymentDoneDialogTest, AnActionStillRunningAfterADismissalFinishesQuietly) {
    open(ahmed);
    button("receiptPdfButton")->click();
    // Closes the route directly, because the dialog's own closing button is disabled while the
    // action runs.
    ModalRoute::topOf(window())->close(std::nullopt);
    ASSERT_TRUE(
        waitUntil([&] { return !findShown<PaymentDoneDialog>(window(), "paymentDoneDialog"); }));
    // The action resumes after its dialog has left the window, so whatever follows it must cope
    // with the dialog being gone.
    sharing.finish();
    EXPECT_EQ(sharing.runs, 1);
}

namespace {

// The empty columns between a receipt button's icon (its ink nearest the reading start, at the
// right) and its label's ink next to it.
int iconToLabelGap(QPushButton* button) {
    const QImage image = button->grab().toImage();
    // The inset keeps the button's border and the pixels around it out of the scan, and its top
    // left corner serves as the background sample.
    const QRect inside = image.rect().adjusted(6, 6, -6, -6);
    const QRgb background = image.pixel(inside.topLeft());
    // One flag per pixel column, set as soon as a pixel in it differs from the background; the
    // inner loop then stops early.
    std::vector<bool> inked(image.width(), false);
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom() && !inked[x]; ++y)
            inked[x] = image.pixel(x, y) != background;
    int x = inside.right();
    while (x > inside.left() && !inked[x]) --x;  // the icon's right edge
    while (x > inside.left() && inked[x]) --x;   // across the icon
    // Counts blank columns leftwards from the icon to the first inked one: eight blank columns
    // give 8. If nothing is inked, the scans above have already reached the left edge and the
    // result is 0.
    int gap = 0;
    while (x > inside.left() && !inked[x]) {
        --x;
        ++gap;
    }
    return gap;
}

}  // namespace

// Every receipt button holds its label right beside its icon, the Latin "PDF" as the Arabic ones.
TEST_F(PaymentDoneDialogTest, EachLabelStandsBesideItsIcon) {
    PaymentDoneDialog* dialog = open(ahmed);
    ASSERT_NE(dialog, nullptr);
    runPostedEvents();
    const int image = iconToLabelGap(button("receiptImageButton"));
    const int pdf = iconToLabelGap(button("receiptPdfButton"));
    // Also catches a grab without ink, for which the gap is 0 and the comparison below would prove
    // nothing.
    EXPECT_GT(image, 0);
    EXPECT_NEAR(pdf, image, 4) << "PDF " << pdf << ", picture " << image;
    saveScreenshot(*window(), QStringLiteral("payment_done_receipt_buttons"));
    button("paymentDoneClose")->click();
}

// The finished contract's "🎉" is drawn from a font that has it, never as the empty box of a
// missing glyph; and the dialog takes the keys, so Enter presses "تمام".
TEST_F(PaymentDoneDialogTest, TheFinishedNoteDrawsItsEmojiAndEnterPressesDone) {
    PaymentDoneSummary finished = ahmed;
    finished.remaining = 0;
    PaymentDoneDialog* dialog = open(finished);
    ASSERT_NE(dialog, nullptr);
    auto* note = findShown<InfoBox>(dialog, "contractFinishedNote");
    ASSERT_NE(note, nullptr);
    QLabel* text = nullptr;
    // The box holds several child widgets, so the label is picked by its text, to test the emoji
    // with the very font the note is drawn in.
    for (QLabel* l : note->findChildren<QLabel*>())
        if (l->text() == note->text()) text = l;
    ASSERT_NE(text, nullptr);
    // A text layout applies the same font fallback as drawing does, so its glyph runs name the
    // fonts really used. Glyph index 0 is a font's missing glyph.
    QTextLayout layout(QStringLiteral("🎉"), text->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs)
        for (const quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
    saveScreenshot(*window(), QStringLiteral("payment_done_dialog_finished"));

    // Focus may arrive some events after the dialog opens, and keyClick needs a widget that is not
    // null.
    ASSERT_TRUE(
        waitUntil([&] { return QApplication::focusWidget() == button("paymentDoneClose"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([&] { return !findShown<PaymentDoneDialog>(window(), "paymentDoneDialog"); }));
    // The task returned by showPaymentDoneDialog must end as well, not just the widget disappear,
    // or its caller would wait forever.
    EXPECT_TRUE(waitUntil([&] { return task_.isReady(); }));
}
