// The kit's text fields on a right-to-left window: whatever the field holds (Arabic, digits, a
// code typed left to right, nothing but its hint), it stands at the right edge, the hint in the
// theme's hint face; the money field and the sale form's fields are made of them. And the small
// looks beside them: the busy circle and the date picker's arrows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "kit/Dialogs.h"
#include "kit/MoneyField.h"
#include "kit/ProgressCircle.h"
#include "kit/TextFields.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "testkit/Screenshot.h"
#include "testkit/WidgetFixture.h"
#include "testkit/Widgets.h"

namespace {

class TextFieldsTest : public WidgetFixture {};

constexpr int fieldWidth = 420;

// The ink of what the field shows (text or hint), as columns of a grab of the field inside its
// border: the field's white is the background.
InkColumns fieldInk(QWidget& field) {
    const QImage image = field.grab().toImage();
    // Clear of the border and of its rounded corners.
    const QRect inside = image.rect().adjusted(4, Radius::l + 2, -4, -(Radius::l + 2));
    return inkColumns(image, inside.topLeft(), inside);
}

struct PlacedField {
    const char* what;
    std::function<QWidget*()> make;  // a field with something short in it, or its hint alone
};

}  // namespace

// A short text or hint stands in the right half, its last ink near the right edge, in every kind
// of field: one line or several, read right to left or typed left to right, centred never.
TEST_F(TextFieldsTest, TextAndHintStandAtTheReadingStart) {
    const PlacedField cases[] = {
        {"an Arabic hint", [] { return makeTextField({.hint = QStringLiteral("اكتب الاسم")}); }},
        {"a digit hint", [] { return makeTextField({.hint = QStringLiteral("0")}); }},
        {"an Arabic hint over digits typed left to right",
         [] {
             return makeTextField({.hint = QStringLiteral("لو عايز تسجله"), .leftToRight = true});
         }},
        {"digits typed left to right",
         [] {
             return makeTextField({.text = QStringLiteral("29801011234567"), .leftToRight = true});
         }},
        {"Latin text", [] { return makeTextField({.text = QStringLiteral("Samsung A15")}); }},
        {"a note's hint",
         [] { return makeTextArea({.hint = QStringLiteral("اكتب ملاحظتك هنا")}); }},
        {"an Arabic note",
         [] { return makeTextArea({.text = QStringLiteral("هيدفع أول الشهر")}); }},
        {"a Latin note", [] { return makeTextArea({.text = QStringLiteral("ok")}); }},
        {"a money field's Arabic hint",
         [] {
             return new MoneyField(
                 {.hint = QStringLiteral("سيبها فاضية لو مفيش"), .compact = true});
         }},
    };
    for (const PlacedField& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* made = place(c.make());
        made->setFixedWidth(fieldWidth);
        runPostedEvents();
        auto* money = dynamic_cast<MoneyField*>(made);
        QWidget* field = money ? static_cast<QWidget*>(money->input()) : made;
        ASSERT_TRUE(waitUntil([&] { return field->width() == fieldWidth || money; }));
        const InkColumns ink = fieldInk(*field);
        ASSERT_GE(ink.first, 0);
        // (A money field's suffix "ج" stands at its left end.)
        if (!money) {
            EXPECT_GT(ink.first, field->width() / 2) << ink.first;
        }
        EXPECT_GT(ink.last, field->width() - 60) << ink.last << " of " << field->width();
        delete made;
    }
}

// The hint never takes a larger or bolder face than what is typed: the theme's hint face, cut
// down to a smaller field's; a big amount field keeps the theme's hint size.
TEST_F(TextFieldsTest, TheHintTakesTheThemesHintFace) {
    auto* money =
        place(new MoneyField({.hint = QStringLiteral("مبلغ ثابت — مثال: 1500"), .compact = true}));
    auto* input = dynamic_cast<TextField*>(money->input());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->hintFont().pixelSize(), appFont(TextToken::fieldHint).pixelSize());
    EXPECT_EQ(input->hintFont().weight(), QFont::Weight(TextToken::fieldHint.weight));
    EXPECT_LT(input->hintFont().pixelSize(), input->font().pixelSize());

    auto* small = dynamic_cast<TextField*>(place(makeTextField({.hint = QStringLiteral("ابحث")})));
    ASSERT_NE(small, nullptr);
    setFieldFont(small, TextStyle{15, 300});
    runPostedEvents();
    EXPECT_LE(small->hintFont().pixelSize(), small->font().pixelSize());
    EXPECT_LE(small->hintFont().weight(), small->font().weight());
    // Qt's own placeholder is not drawn under the kit's.
    EXPECT_EQ(small->palette().color(QPalette::PlaceholderText).alpha(), 0);
    EXPECT_EQ(small->placeholderText(), QStringLiteral("ابحث"));
}

// A widget at the field's end (a save mark) stands inside it at the left, and the text keeps
// clear of it.
TEST_F(TextFieldsTest, AnEndWidgetStandsInsideAtTheReadingEnd) {
    QLineEdit* field =
        place(makeTextField({.text = QStringLiteral("29801011234567"), .leftToRight = true}));
    field->setFixedWidth(fieldWidth);
    auto* mark = new QToolButton();
    mark->setFixedSize(24, 24);
    setFieldEndWidget(field, mark);
    runPostedEvents();
    EXPECT_EQ(mark->parentWidget(), field);
    EXPECT_LT(mark->geometry().right(), field->width() / 4);
    EXPECT_GT(field->textMargins().left(), mark->geometry().right() - 4);
    const InkColumns ink = fieldInk(*field);
    EXPECT_GT(ink.last, field->width() - 60);
}

// The busy circle turns in its ink while shown and stands still when hidden.
TEST_F(TextFieldsTest, TheBusyCircleTurnsWhileShown) {
    auto* circle = place(new ProgressCircle(QColor(Qt::white), IconSize::spinner));
    const int start = circle->angle();
    ASSERT_TRUE(waitUntil([&] { return circle->angle() != start; }));
    EXPECT_EQ(circle->size(), QSize(IconSize::spinner, IconSize::spinner));
    EXPECT_TRUE(circle->isTurning());
    circle->hide();
    EXPECT_FALSE(circle->isTurning());
}

TEST_F(TextFieldsTest, Gallery) {
    auto* column = new QWidget();
    auto* v = new QVBoxLayout(column);
    v->addWidget(makeTextField({.hint = QStringLiteral("اكتب الاسم أو رقم التليفون")}));
    v->addWidget(makeTextField({.hint = QStringLiteral("14 رقم"), .leftToRight = true}));
    v->addWidget(makeTextField({.text = QStringLiteral("29801011234567"), .leftToRight = true}));
    v->addWidget(new MoneyField({.label = QStringLiteral("زيادة على المقدم — العميل دفعها دلوقتي؟"),
                                 .hint = QStringLiteral("سيبها فاضية لو مفيش"),
                                 .compact = true}));
    v->addWidget(makeTextArea({.hint = QStringLiteral("اكتب ملاحظتك هنا")}));
    v->addWidget(makeTextArea({.text = QStringLiteral("هيدفع أول الشهر، كلّمه يوم 3")}));
    place(column);
    saveScreenshot(*window(), QStringLiteral("kit_text_fields"));
}

// The date picker's month arrows keep their white glyph on the navy bar when pressed: no light
// panel of Qt's own comes up under them.
TEST_F(TextFieldsTest, ThePickersMonthArrowStaysAGlyphWhenPressed) {
    auto* calendar = place(new DatePickerCalendar());
    calendar->setFixedSize(400, 360);
    runPostedEvents();
    for (const char* name : {"qt_calendar_nextmonth", "qt_calendar_prevmonth"}) {
        SCOPED_TRACE(name);
        auto* arrow = calendar->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(arrow, nullptr);
        QTest::mousePress(arrow, Qt::LeftButton);
        ASSERT_TRUE(arrow->isDown());
        const QImage shot = calendar->grab().toImage();
        const QRect at(arrow->mapTo(calendar, QPoint(0, 0)), arrow->size());
        const int light = pixelsLike(shot, QColor(Qt::white), 40, at);
        EXPECT_LT(light, at.width() * at.height() / 3)
            << light << " of " << at.width() * at.height();
        QTest::mouseRelease(arrow, Qt::LeftButton);
    }
    saveScreenshot(*calendar, QStringLiteral("kit_date_picker_arrows"));
}
