// The PIN entry, its dots and the keypad with its keyboard digits.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "kit/PinPad.h"
#include "security/PinEntry.h"
#include "testkit/UiHost.h"

namespace {

// Joins a real PinPad to a real PinEntry as an owner would. The callbacks count changes and
// haptics and collect completed PINs, so a test can check how often something was reported as well
// as the final digits.
class PinPadTest : public ::testing::Test {
  protected:
    UiHost host;
    PinEntry entry;
    QStringList completed;
    int changes = 0;
    int haptics = 0;
    PinPad* pad = nullptr;

    void SetUp() override {
        entry.onChanged = [this] { ++changes; };
        entry.onComplete = [this](const QString& pin) { completed << pin; };
        entry.haptic = [this] { ++haptics; };
        // The pad just reports keys; the digits and the limit of four live in the entry.
        pad = new PinPad([this](const QString& d) { entry.addDigit(d); },
                         [this] { entry.removeLastDigit(); });
        // The layout makes the window the parent of the pad, so the window deletes it and the
        // fixture must not.
        auto* layout = new QVBoxLayout(host.window.get());
        layout->addWidget(pad);
        pad->show();
        runPostedEvents();
    }

    QPushButton* key(const QString& name) { return pad->findChild<QPushButton*>(name); }

    // Sends the event straight to the pad, so these tests do not depend on which widget has the
    // focus. sendEvent returns after the event is handled, and the entry can be checked on the
    // next line.
    void press(int key, const QString& text, bool autoRepeat = false) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
        QCoreApplication::sendEvent(pad, &e);
    }
};

TEST_F(PinPadTest, KeysAreLaidOutLeftToRightInFourRows) {
    EXPECT_EQ(pad->layoutDirection(), Qt::LeftToRight);
    ASSERT_NE(key(QStringLiteral("pinKey1")), nullptr);
    const int x1 = key(QStringLiteral("pinKey1"))->x(), x3 = key(QStringLiteral("pinKey3"))->x();
    EXPECT_LT(x1, x3);  // "1" at the left even in a right-to-left window
    EXPECT_LT(key(QStringLiteral("pinKey1"))->y(), key(QStringLiteral("pinKey4"))->y());
    // The zero sits under the 8 in the middle column, with backspace to its right.
    EXPECT_EQ(key(QStringLiteral("pinKey0"))->x(), key(QStringLiteral("pinKey8"))->x());
    EXPECT_GT(key(QStringLiteral("pinKeyBackspace"))->x(), key(QStringLiteral("pinKey0"))->x());
    EXPECT_EQ(key(QStringLiteral("pinKey5"))->height(), 72);
}

// Five clicks give four changes, one completion and one haptic: the fifth digit is dropped without
// a report.
TEST_F(PinPadTest, TappedKeysFillTheEntryAndAFifthDigitChangesNothing) {
    for (const char* d : {"1", "2", "3", "4", "5"})
        QTest::mouseClick(key(QStringLiteral("pinKey") + QLatin1String(d)), Qt::LeftButton);
    EXPECT_EQ(entry.text(), QStringLiteral("1234"));
    EXPECT_EQ(completed, QStringList{QStringLiteral("1234")});
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(haptics, 1);
    // A full entry can still be corrected, so 1234 becomes 123.
    QTest::mouseClick(key(QStringLiteral("pinKeyBackspace")), Qt::LeftButton);
    EXPECT_EQ(entry.text(), QStringLiteral("123"));
}

struct KeyCase {
    const char* name;
    QString typed;
    QString entered;
};

class PinPadKeyboard : public PinPadTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PinPadKeyboard, TakesLatinAndArabicIndicDigitsOnly) {
    // The key code says nothing here, so the typed text alone must decide what is entered.
    press(Qt::Key_unknown, GetParam().typed);
    EXPECT_EQ(entry.text(), GetParam().entered);
}

// The Persian three looks like the Arabic-Indic one but is another code point, and it is refused.
// An event carrying "12" is refused as a whole and not cut to its first digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinPadKeyboard,
    ::testing::Values(KeyCase{"Latin", QStringLiteral("7"), QStringLiteral("7")},
                      KeyCase{"ArabicIndicThree", QStringLiteral("٣"), QStringLiteral("3")},
                      KeyCase{"ArabicIndicZero", QStringLiteral("٠"), QStringLiteral("0")},
                      KeyCase{"ArabicIndicNine", QStringLiteral("٩"), QStringLiteral("9")},
                      KeyCase{"PersianThree", QStringLiteral("۳"), QString()},
                      KeyCase{"Letter", QStringLiteral("a"), QString()},
                      KeyCase{"Empty", QString(), QString()},
                      KeyCase{"TwoDigits", QStringLiteral("12"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PinPadTest, KeyRepeatEntersOneDigitPerEventUntilFour) {
    press(Qt::Key_5, QStringLiteral("5"));
    // One press and six repeats make seven events. The first four fill the entry, and the last
    // three must neither add digits nor complete it a second time.
    for (int i = 0; i < 6; ++i) press(Qt::Key_5, QStringLiteral("5"), true);
    EXPECT_EQ(entry.text(), QStringLiteral("5555"));
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(PinPadTest, BackspaceAndDeleteRemoveTheLastDigitAndAnEmptyEntryStaysEmpty) {
    press(Qt::Key_Backspace, QString());
    // Removing from an empty entry must not report a change, or the owner would redraw for
    // nothing.
    EXPECT_EQ(changes, 0);
    press(Qt::Key_1, QStringLiteral("1"));
    press(Qt::Key_2, QStringLiteral("2"));
    // Delete acts like backspace here, taking the last digit: 12 becomes 1.
    press(Qt::Key_Delete, QString());
    EXPECT_EQ(entry.text(), QStringLiteral("1"));
    press(Qt::Key_Backspace, QString());
    EXPECT_EQ(entry.text(), QString());
    // Key-up events enter nothing.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    QCoreApplication::sendEvent(pad, &up);
    EXPECT_EQ(entry.text(), QString());
}

TEST_F(PinPadTest, ACompleteEntryKeepsItsDigitsUntilTheOwnerEmptiesIt) {
    for (const char* d : {"9", "8", "7", "6"}) press(Qt::Key_unknown, QString::fromLatin1(d));
    press(Qt::Key_unknown, QStringLiteral("1"));
    EXPECT_EQ(entry.text(), QStringLiteral("9876"));
    // Completion does not empty the entry, so an owner that wants another attempt must call
    // clearEntry() first; until then further digits are dropped, like the 1 above.
    entry.clearEntry();
    EXPECT_EQ(entry.text(), QString());
    press(Qt::Key_unknown, QStringLiteral("1"));
    EXPECT_EQ(entry.text(), QStringLiteral("1"));
}

TEST_F(PinPadTest, TheKeypadTakesFocusAfterItIsShown) {
    // The focus may arrive some turns of the event loop after show(), so the test waits for it and
    // then checks.
    waitUntil([&] { return pad->hasFocus(); });
    EXPECT_TRUE(pad->hasFocus());
}

TEST(PinDots, SizesAndColoursFollowTheCountAndTheError) {
    PinDots dots(2, false);
    // With a count of 2, dots 0 and 1 are filled and larger, while dots 2 and 3 stay at 16.
    EXPECT_EQ(dots.dotSize(0), 20);
    EXPECT_EQ(dots.dotSize(1), 20);
    EXPECT_EQ(dots.dotSize(2), 16);
    EXPECT_EQ(dots.dotColor(0), QColor(Qt::white));
    // QColor keeps alpha as an integer, so a quarter comes back slightly off and needs a
    // tolerance.
    EXPECT_NEAR(dots.dotColor(3).alphaF(), 0.25, 0.01);
    dots.setState(2, true);
    // The error colours all four dots, filled or not, while the sizes go on following the count.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dots.dotColor(i), QColor(0xb3, 0x26, 0x1e)) << i;
    EXPECT_EQ(dots.dotSize(1), 20);
    EXPECT_EQ(dots.layoutDirection(), Qt::LeftToRight);
}

}  // namespace
