// Widget tests of the switch row: its title takes the row's room beside the switch.

#include <QLabel>

#include "kit/Icons.h"
#include "kit/Theme.h"
#include "security/Permissions.h"
#include "security/ui/SettingsSections.h"
#include "testkit/Screenshot.h"
#include "testkit/WidgetFixture.h"

namespace {

class SwitchRowTest : public WidgetFixture {
  protected:
    // A row of the width given, laid out in the window.
    SwitchRow* rowOf(const QString& title, const QString& subtitle, int width) {
        auto* holder = new QWidget;
        holder->setFixedWidth(width);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new SwitchRow(0, title, subtitle, false, nullptr);
        column->addWidget(row);
        column->addStretch(1);
        place(holder);
        return row;
    }

    static int lines(const QLabel* label) {
        return qRound(double(label->height()) / QFontMetrics(label->font()).lineSpacing());
    }
};

// Every short title the program gives a switch, with and without its mark: some end in letters
// whose ink passes their advance ("يعمل بيع جديد", "هسامحه في الغرامة"), which the wrap counts.
TEST_F(SwitchRowTest, ATitleThatFitsBesideTheSwitchStaysOnOneLine) {
    window()->resize(720, 700);
    QStringList titles{QStringLiteral("أحدد القسط الشهري بنفسي"),
                       QStringLiteral("اضم الكاش مع التقسيط"), QStringLiteral("هسامحه في الغرامة"),
                       QStringLiteral("هاخد الغرامة")};
    for (int i = 0; i < permissionKinds; ++i) titles << permissionLabel(static_cast<Permission>(i));
    for (const bool marked : {false, true})
        for (const QString& title : titles) {
            SCOPED_TRACE(marked);
            SwitchRow* row = rowOf(title, QStringLiteral("تحت العنوان"), 600);
            if (marked) row->setTitleMark(Glyph::warning, QColor::fromRgb(AppColor::warningAmber));
            runPostedEvents();
            QLabel* label = row->titleLabel();
            const int textWidth = QFontMetrics(label->font()).horizontalAdvance(title);
            ASSERT_LT(textWidth + row->toggle()->width() + 2 * Space::l, row->width())
                << title.toStdString();
            EXPECT_EQ(lines(label), 1) << title.toStdString() << " " << label->height();
            EXPECT_GE(label->width(), textWidth) << title.toStdString();
        }
    saveScreenshot(*window(), QStringLiteral("switch_rows_one_line"));
}

TEST_F(SwitchRowTest, ALongTitleWrapsOnlyAtTheRowsWidthWithItsMarkAfterIt) {
    const QString title = QStringLiteral(
        "يقدر يشوف المكسب وتكلفة الأجهزة ويطبع تقرير الأرباح ويبعته لأي حد من غير ما يسألك");
    SwitchRow* row = rowOf(title, QString(), 360);
    row->setTitleMark(Glyph::warning, QColor::fromRgb(AppColor::warningAmber));
    runPostedEvents();
    QLabel* label = row->titleLabel();
    // The title and its mark fill the room the switch leaves: no empty half beside short lines.
    const int room = row->width() - row->toggle()->width() - Space::m;
    const int used = label->width() + row->titleMark()->width() + Space::sNudge;
    EXPECT_GE(used, room - 2) << label->width();
    EXPECT_GE(lines(label), 2);
    // The mark stands right after the title, toward the reading end.
    const int labelLeft = label->mapTo(row, QPoint()).x();
    const int markRight = row->titleMark()->mapTo(row, QPoint()).x() + row->titleMark()->width();
    EXPECT_LE(labelLeft - markRight, Space::sNudge + 1);
    saveScreenshot(*window(), QStringLiteral("switch_row_long_title"));
}

}  // namespace
