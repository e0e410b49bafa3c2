// The kit's long list: rows swapped whole, the scroll position kept over the same leading rows,
// activation by click and Enter, the texts of a row, and the old rows let go at a swap.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "kit/LongList.h"
#include "testkit/UiHost.h"

namespace {

struct Fruit {
    std::int64_t id = 0;
    QString name;
    bool tall = false;
};

using Fruits = std::shared_ptr<const std::vector<Fruit>>;

// Builds a fresh vector on each call, so two lists share rows only by id, not by address. Names
// count from 0 whatever the first id is: with firstId 100, row 7 has id 107 and a name ending in
// 7. Every third row, starting with row 0, is tall.
Fruits fruitRows(int count, std::int64_t firstId = 0, const QString& prefix = QStringLiteral("ث")) {
    auto rows = std::make_shared<std::vector<Fruit>>();
    for (int i = 0; i < count; ++i)
        rows->push_back({firstId + i, prefix + QString::number(i), i % 3 == 0});
    return rows;
}

LongListLook<Fruit> fruitLook(bool varied) {
    LongListLook<Fruit> look;
    // The first text also answers the model's default data role, as the roles test below relies
    // on.
    look.texts = [](const Fruit& f) { return QStringList{f.name, QString::number(f.id)}; };
    look.paint = [](QPainter& p, const Fruit& f, const LongListCell& cell) {
        p.drawText(cell.rect, Qt::AlignCenter, f.name);
    };
    // The id tells whether a row is the same one after a swap; the scroll tests depend on it,
    // since the vectors differ.
    look.key = [](const Fruit& f) { return f.id; };
    // Sets either a height function or one fixed height, never both.
    if (varied)
        look.height = [](const Fruit& f) { return f.tall ? 70 : 40; };
    else
        look.rowHeight = 40;
    look.data = [](const Fruit& f, int role) -> QVariant {
        return role == Qt::UserRole ? QVariant(qlonglong(f.id)) : QVariant();
    };
    return look;
}

class LongListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.emplace();
        // varied() is virtual and is called from SetUp, when the whole object exists. In the
        // fixture's constructor the base version would run and the varied fixture would get fixed
        // heights.
        rows = new LongListRows<Fruit>(fruitLook(varied()));
        view = new LongListView(rows, QStringLiteral("fruitList"), host->window.get());
        auto* column = new QVBoxLayout(host->window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        // Records only whether a point was passed, which is how the tests tell a click from a key
        // press.
        view->setOnActivate([this](const LongListCell& cell, std::optional<QPoint> at) {
            activated.emplace_back(cell.index, at.has_value());
        });
        host->window->resize(400, 400);
    }
    virtual bool varied() const { return false; }
    void show(Fruits shown, LongListRows<Fruit>::Order order = nullptr) {
        rows->setRows(std::move(shown), std::move(order));
        // The view has no shown rows to report at first, so the tests wait here before they read
        // positions.
        ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->shownRows(); }));
    }
    int scrolled() const { return view->verticalScrollBar()->value(); }

    std::optional<UiHost> host;
    LongListRows<Fruit>* rows = nullptr;
    LongListView* view = nullptr;
    std::vector<std::pair<int, bool>> activated;  // the row, and whether a point came with it
};

TEST_F(LongListTest, ASwapKeepsTheScrollOverTheSameLeadingRowsOnly) {
    show(fruitRows(500));
    view->scrollToRow(200);
    // 15 is less than the row height of 40, so row 200 stays the first one shown but is partly
    // hidden. Going back only to the row's top would lose this offset.
    view->verticalScrollBar()->setValue(scrolled() + 15);  // part of the row above the top
    const int before = scrolled();
    ASSERT_EQ(view->shownRows()->first, 200);

    // The same first 300 rows, then others: the same place.
    auto longer = std::make_shared<std::vector<Fruit>>(*fruitRows(300));
    const Fruits others = fruitRows(400, 10000);
    // 300 known rows and 400 with ids from 10000 make 700. The rows in view, from 200 on, lie
    // within the part that did not change.
    longer->insert(longer->end(), others->begin(), others->end());
    rows->setRows(longer);
    EXPECT_EQ(scrolled(), before);
    EXPECT_EQ(view->shownRows()->first, 200);
    EXPECT_EQ(view->rowCount(), 700);

    // A row above the shown ones is gone: back to the top.
    auto shifted = std::make_shared<std::vector<Fruit>>(*longer);
    // Every row after the fifth moves up by one, so the leading rows no longer match up to the one
    // at the top of the view.
    shifted->erase(shifted->begin() + 5);
    rows->setRows(shifted);
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(view->shownRows()->first, 0);

    // Fewer rows than the first one shown: the top too.
    view->scrollToRow(600);
    rows->setRows(fruitRows(100));
    EXPECT_EQ(scrolled(), 0);
}

TEST_F(LongListTest, ClickAndEnterActivateTheirRow) {
    show(fruitRows(50));
    ASSERT_TRUE(clickListRow(view, 3));
    // Clicks near the row's corner instead of the helper's default place, to show that any part of
    // the row counts.
    ASSERT_TRUE(clickListRow(view, 0, view->rowRect(0).topLeft() + QPoint(5, 5)));
    EXPECT_EQ(activated, (std::vector<std::pair<int, bool>>{{3, true}, {0, true}}));

    // A press on one row and a release on another activates nothing.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->rowRect(5).center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->rowRect(7).center());
    // Still the two clicks from above.
    EXPECT_EQ(activated.size(), 2u);

    activated.clear();
    view->setFocus();
    // Return activates row 4, Down moves to row 5, and the keypad's Enter activates that one. Keys
    // carry no point, hence the false values.
    view->setCurrentIndex(rows->index(4, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(activated, (std::vector<std::pair<int, bool>>{{4, false}, {5, false}}));
}

TEST_F(LongListTest, ARowsTextsAndRolesAreRead) {
    // Positions in the row vector, in the order to show them. Three of the ten rows are listed, so
    // the view has three rows and its row 0 is the vector's row 7.
    auto order =
        std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{7, 2, 9});
    show(fruitRows(10, 100), order);
    ASSERT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->textsOf(0), (QStringList{QStringLiteral("ث7"), QStringLiteral("107")}));
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("ث2"));
    EXPECT_EQ(rows->index(2, 0).data(LongListModel::textsRole).toStringList(),
              (QStringList{QStringLiteral("ث9"), QStringLiteral("109")}));
    EXPECT_EQ(rows->index(2, 0).data(Qt::UserRole).toLongLong(), 109);
    // The vector has ten rows, but the order lists three, so row 3 does not exist for the view.
    EXPECT_FALSE(rows->index(3, 0).data().isValid());
    EXPECT_EQ(rows->rowAt(1).id, 102);
}

TEST_F(LongListTest, TheRowsSwappedOutAreLetGo) {
    Fruits first = fruitRows(1000);
    const std::weak_ptr<const std::vector<Fruit>> watched = first;
    // Moved in, so the test keeps no owner of its own and the weak pointer shows whether the list
    // still holds the rows.
    show(std::move(first));
    EXPECT_FALSE(watched.expired());  // the list holds them, and nothing else
    rows->setRows(fruitRows(3));
    // Checked right after the swap, with no events run in between: the old rows must go at once.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(view->rowCount(), 3);
}

TEST_F(LongListTest, OnlyTheRowsInViewArePaintedAndNoWidgetStandsForOne) {
    show(fruitRows(20000));
    EXPECT_TRUE(view->viewport()->findChildren<QWidget*>().isEmpty());
    const auto shown = *view->shownRows();
    EXPECT_EQ(shown.first, 0);
    // The row under the last pixel of the viewport. At a height of 400 that is 399 / 40 = 9;
    // without the minus one, an exact fit would wrongly count row 10.
    EXPECT_EQ(shown.second, (view->viewport()->height() - 1) / 40);
    view->scrollToRow(19999);
    EXPECT_EQ(view->shownRows()->second, 19999);
}

TEST_F(LongListTest, AFittedListIsAsTallAsItsRowsUpToItsBound) {
    // Set once, before there are rows; each swap below must then fit the height again.
    view->fitRowsUpTo(300);
    show(fruitRows(3));
    EXPECT_EQ(view->height(), 3 * 40 + 2 * view->frameWidth());
    rows->setRows(fruitRows(100));
    // 100 rows would need 4000, so the bound applies. It limits the rows alone, and the frame
    // comes on top.
    EXPECT_EQ(view->height(), 300 + 2 * view->frameWidth());
    rows->setRows(fruitRows(0));
    EXPECT_EQ(view->height(), 2 * view->frameWidth());
}

// Runs the same setup with the height function in place of the fixed height.
class LongListVariedTest : public LongListTest {
  protected:
    bool varied() const override { return true; }
};

TEST_F(LongListVariedTest, EachRowTakesItsOwnHeight) {
    show(fruitRows(30));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(view->rowRect(i).height(), i % 3 == 0 ? 70 : 40) << i;
    // QRect's bottom is the last pixel inside the rectangle, so the next row starts one below it
    // with no gap.
    EXPECT_EQ(view->rowRect(1).top(), view->rowRect(0).bottom() + 1);
    // Rows 0 to 19 hold seven tall and thirteen low ones, 7 * 70 + 13 * 40 = 1010, so this
    // position cannot be found by multiplying by one height.
    view->scrollToRow(20);
    const int before = view->verticalScrollBar()->value();
    EXPECT_GT(before, 0);
    rows->setRows(fruitRows(40));  // the same 30 first rows and more
    EXPECT_EQ(view->verticalScrollBar()->value(), before);
}

}  // namespace
