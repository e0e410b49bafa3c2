// The PIN sheets, driven through their pads and fields.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "kit/ModalRoute.h"
#include "kit/PinPad.h"
#include "security/ui/PinSheets.h"
#include "testkit/AwaitTask.h"
#include "testkit/Screenshot.h"
#include "testkit/UiHost.h"

namespace {

// Each test opens a sheet, which starts running when called and hands back a task. The test then
// drives the widgets by their object names and awaits the task last for the result. Awaiting it
// before the input is given would leave the sheet waiting for digits that nobody types.
class PinSheets : public ::testing::Test {
  protected:
    template <class T = QWidget>
    T* find(const char* name) {
        return findShown<T>(host.window.get(), name);
    }
    // The ASSERT leaves just this helper, so the calling test runs on after a missing pad. The
    // posted events are run so that titles and errors are up to date when the test reads them.
    void type(const char* pad, const QString& digits) {
        QWidget* target = find(pad);
        ASSERT_NE(target, nullptr) << pad;
        pressDigits(target, digits);
        runPostedEvents();
    }
    // A missing label reads as an empty text, so a check for an empty error passes both when the
    // label is gone and when it is blank. Checks for a given text fail in either case.
    QString text(const char* name) {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    UiHost host;
};

TEST_F(PinSheets, CurrentPinSheetReturnsAnyFourDigits) {
    auto sheet = showCurrentPinSheet(host.window.get());
    waitUntil([&] { return find("currentPinPad") != nullptr; });
    type("currentPinPad", QStringLiteral("9071"));
    // No user is involved: the sheet hands back what was typed and leaves checking it to the
    // caller.
    EXPECT_EQ(awaitTask(std::move(sheet)), std::optional<QString>(QStringLiteral("9071")));
}

TEST_F(PinSheets, NewPinSheetStartsOverOnAMismatch) {
    struct Case {
        bool employee;
        const char* firstTitle;
    };
    // Both sheets follow the same steps and differ in the first title. Each is awaited to its end
    // before the next opens, so a name finds the widgets of the current one.
    for (const Case c :
         {Case{false, "اكتب الرقم السري الجديد"}, Case{true, "اكتب رقم سري من 4 أرقام"}}) {
        auto sheet = c.employee ? showEmployeePinSheet(host.window.get())
                                : showNewPinSheet(host.window.get());
        waitUntil([&] { return find("newPinSheetTitle") != nullptr; });
        EXPECT_EQ(text("newPinSheetTitle"), QString::fromUtf8(c.firstTitle));
        type("newPinSheetPad", QStringLiteral("1234"));
        EXPECT_EQ(text("newPinSheetTitle"), QStringLiteral("اكتبه تاني للتأكيد"));
        // The mismatch throws away both entries and goes back to the first title. That is why 4321
        // has to be typed twice below; a sheet that kept 1234 would report another mismatch.
        type("newPinSheetPad", QStringLiteral("1235"));
        EXPECT_EQ(text("newPinSheetError"), QStringLiteral("الرقمين مش زي بعض"));
        EXPECT_EQ(text("newPinSheetTitle"), QString::fromUtf8(c.firstTitle));
        type("newPinSheetPad", QStringLiteral("4321"));
        type("newPinSheetPad", QStringLiteral("4321"));
        EXPECT_EQ(awaitTask(std::move(sheet)), std::optional<QString>(QStringLiteral("4321")));
    }
}

TEST_F(PinSheets, LockSetupTakesAPinTwiceThenAQuestionAndAnswer) {
    auto sheet = showLockSetupSheet(host.window.get(), false);
    waitUntil([&] { return find("lockSetupTitle") != nullptr; });
    EXPECT_EQ(text("lockSetupTitle"), QStringLiteral("اختار رقم سري من 4 أرقام"));
    type("lockSetupPad", QStringLiteral("1111"));
    EXPECT_EQ(text("lockSetupTitle"), QStringLiteral("اكتب نفس الرقم تاني"));
    type("lockSetupPad", QStringLiteral("2222"));
    EXPECT_EQ(text("lockSetupPinError"), QStringLiteral("الرقمين مش زي بعض. جرّب تاني."));
    EXPECT_EQ(text("lockSetupTitle"), QStringLiteral("اختار رقم سري من 4 أرقام"));
    // After the mismatch the first page is showing again, so 3333 is typed once as the new PIN and
    // once to confirm it.
    type("lockSetupPad", QStringLiteral("3333"));
    type("lockSetupPad", QStringLiteral("3333"));
    // The fields are looked up after the PIN is confirmed, when the question page is showing. The
    // refusals below keep that page, so the same pointers serve to the end.
    auto* question = find<QLineEdit>("lockQuestionField");
    auto* answer = find<QLineEdit>("lockAnswerField");
    auto* submit = find<QPushButton>("lockSetupSubmit");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(submit->text(), QStringLiteral("فعّل القفل"));
    saveScreenshot(*host.window, QStringLiteral("lock-setup-question"));

    struct Case {
        const char* question;
        const char* answer;
        const char* error;  // nullptr: accepted
    };
    // Lengths count after trimming. The question " اس " has two letters left and is refused, while
    // " سؤل " with three is accepted further down. The answer " ج " has one and is refused, while
    // " جج " with two is accepted. In each row the other field is good, so the error can be laid
    // to one field.
    const Case refused[] = {
        {" اس ", "جواب", "اكتب السؤال أو اختار واحد من اللي فوق"},
        {"سؤال", " ج ", "اكتب الإجابة — من غيرها مفيش استرجاع"},
    };
    for (const Case& c : refused) {
        question->setText(QString::fromUtf8(c.question));
        answer->setText(QString::fromUtf8(c.answer));
        QTest::mouseClick(submit, Qt::LeftButton);
        EXPECT_EQ(text("lockSetupRecoveryError"), QString::fromUtf8(c.error));
    }
    // A chip replaces what was typed.
    find<QPushButton>("questionChip")->click();
    // The chip found first carries this question; picking it also takes away the error left by the
    // last refusal.
    EXPECT_EQ(question->text(), QStringLiteral("اسم والدتك؟"));
    EXPECT_EQ(text("lockSetupRecoveryError"), QString());
    question->setText(QStringLiteral(" سؤل "));
    answer->setText(QStringLiteral(" جج "));
    QTest::mouseClick(submit, Qt::LeftButton);
    const auto result = awaitTask(std::move(sheet));
    ASSERT_TRUE(result);
    // The result holds the PIN that was confirmed, not the 1111 or 2222 typed before, and the two
    // texts come back trimmed.
    EXPECT_EQ(result->pin, QStringLiteral("3333"));
    EXPECT_EQ(result->question, QStringLiteral("سؤل"));
    EXPECT_EQ(result->answer, QStringLiteral("جج"));
}

TEST_F(PinSheets, QuestionOnlyOpensOnTheQuestionAndReturnsNoPin) {
    auto sheet = showLockSetupSheet(host.window.get(), true);
    waitUntil([&] { return find("lockSetupSubmit") != nullptr; });
    auto* submit = find<QPushButton>("lockSetupSubmit");
    ASSERT_NE(submit, nullptr);
    // The button wording differs from the full setup, where the lock is being turned on.
    EXPECT_EQ(submit->text(), QStringLiteral("احفظ السؤال"));
    find<QLineEdit>("lockQuestionField")->setText(QStringLiteral("أول محل؟"));
    find<QLineEdit>("lockAnswerField")->setText(QStringLiteral("الزمالك"));
    QTest::mouseClick(submit, Qt::LeftButton);
    const auto result = awaitTask(std::move(sheet));
    ASSERT_TRUE(result);
    // The result has the same type as in the full setup, so an empty pin is how a caller sees that
    // none was chosen.
    EXPECT_TRUE(result->pin.isEmpty());
}

// The keys of a pad: twelve places, eleven keys, each 72 high; the keys share each row equally.
void expectEvenKeys(QWidget* pad) {
    ASSERT_NE(pad, nullptr);
    EXPECT_GE(pad->width(), 320);
    // Three columns leave two gaps of 12. A pad 320 wide gives (320 - 24) / 3 = 98 after rounding
    // down, and the tolerance of 1 below takes up the pixels left over.
    const int share = (pad->width() - 2 * 12) / 3;
    for (const char* name : {"pinKey1", "pinKey2", "pinKey3", "pinKey4", "pinKey5", "pinKey6",
                             "pinKey7", "pinKey8", "pinKey9", "pinKey0", "pinKeyBackspace"}) {
        auto* key = pad->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(key, nullptr) << name;
        EXPECT_EQ(key->height(), 72) << name;
        EXPECT_NEAR(key->width(), share, 1) << name;
    }
}

TEST_F(PinSheets, EveryPadSharesItsRowsEquallyIn640WideSheet) {
    struct Case {
        const char* pad;
        std::function<QCoro::Task<void>()> open;
    };
    QWidget* w = host.window.get();
    // The sheets return different types, so each is wrapped in a task without a result to fit one
    // table. A coroutine lambda keeps its captures in the lambda object, not in the coroutine, so
    // this array must outlive the running tasks; it does, as each is awaited inside the loop.
    const Case cases[] = {
        {"currentPinPad", [w]() -> QCoro::Task<void> { co_await showCurrentPinSheet(w); }},
        {"newPinSheetPad", [w]() -> QCoro::Task<void> { co_await showNewPinSheet(w); }},
        {"lockSetupPad", [w]() -> QCoro::Task<void> { co_await showLockSetupSheet(w, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        auto sheet = c.open();
        ASSERT_TRUE(waitUntil([&] { return find(c.pad) != nullptr; }));
        // Runs the pending layout work, so that the widths measured below are the final ones.
        runPostedEvents();
        auto* route = ModalRoute::topOf(w);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->panel()->width(), 640);
        expectEvenKeys(find(c.pad));
        // Closing without a value ends the sheet, which lets the awaited task finish and clears
        // the window for the next case.
        route->close(std::nullopt);
        awaitTask(std::move(sheet));
    }
}

TEST_F(PinSheets, TheLockSetUpTitleAndDotsStayPutWhenTheMismatchShows) {
    auto sheet = showLockSetupSheet(host.window.get(), false);
    ASSERT_TRUE(waitUntil([&] { return find("lockSetupTitle") != nullptr; }));
    runPostedEvents();
    QWidget* title = find("lockSetupTitle");
    QWidget* dots = find("pinDots");
    QWidget* pad = find("lockSetupPad");
    // Positions are taken relative to the window, so a shift of a parent widget shows up as well
    // as a shift inside it.
    auto where = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)); };
    const QPoint titleAt = where(title), dotsAt = where(dots), padAt = where(pad);
    type("lockSetupPad", QStringLiteral("1111"));
    type("lockSetupPad", QStringLiteral("2222"));
    // An ASSERT, since without the error on screen the positions would agree and the checks below
    // would prove nothing.
    ASSERT_EQ(text("lockSetupPinError"), QStringLiteral("الرقمين مش زي بعض. جرّب تاني."));
    // The layout must have reacted to the error before the positions are read again, or a jump
    // would be missed.
    runPostedEvents();
    EXPECT_EQ(where(title), titleAt);
    EXPECT_EQ(where(dots), dotsAt);
    EXPECT_EQ(where(pad), padAt);
    expectEvenKeys(pad);
    // The screenshot should show the settled sheet and not a frame in the middle of an animation.
    waitForAnimations(host.window.get());
    saveScreenshot(*host.window, QStringLiteral("lock-setup-mismatch"));
    ModalRoute::topOf(host.window.get())->close(std::nullopt);
    EXPECT_EQ(awaitTask(std::move(sheet)), std::nullopt);
}

TEST_F(PinSheets, TheQuestionPageShowsChipsInARowOverTwoFieldsOfOneWidth) {
    auto sheet = showLockSetupSheet(host.window.get(), true);
    ASSERT_TRUE(waitUntil([&] { return find("lockQuestionField") != nullptr; }));
    runPostedEvents();
    auto* question = find<QLineEdit>("lockQuestionField");
    auto* answer = find<QLineEdit>("lockAnswerField");
    EXPECT_EQ(answer->width(), question->width());
    // Equal widths alone would let the fields be offset from each other. Global coordinates make
    // the left edges comparable even if the fields have different parents.
    EXPECT_EQ(answer->mapToGlobal(QPoint()).x(), question->mapToGlobal(QPoint()).x());
    // Chips: short rounded buttons sharing a line, not full-width rows of text.
    const QList<QPushButton*> chips =
        host.window->findChildren<QPushButton*>(QStringLiteral("questionChip"));
    ASSERT_EQ(chips.size(), 4);
    // Just the first two chips must share a line, so the others may wrap to the next.
    EXPECT_EQ(chips[0]->y(), chips[1]->y());
    for (QPushButton* chip : chips) {
        // The limit scales with the field: next to a field 600 wide, a chip must stay under 340.
        EXPECT_LT(chip->width(), question->width() / 2 + 40);
        EXPECT_GE(chip->height(), 40);
        EXPECT_LT(chip->height(), 56);
    }
    saveScreenshot(*host.window, QStringLiteral("lock-setup-question-chips"));
    ModalRoute::topOf(host.window.get())->close(std::nullopt);
    EXPECT_EQ(awaitTask(std::move(sheet)), std::nullopt);
}

TEST_F(PinSheets, DismissedSheetsReturnNothing) {
    auto sheet = showNewPinSheet(host.window.get());
    waitUntil([&] { return ModalRoute::topOf(host.window.get()) != nullptr; });
    auto* route = ModalRoute::topOf(host.window.get());
    ASSERT_NE(route, nullptr);
    // The click lands near the corner of the route, away from the panel, which dismisses the
    // sheet.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(awaitTask(std::move(sheet)), std::nullopt);
}

}  // namespace
