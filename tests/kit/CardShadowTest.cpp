#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "kit/SharedViews.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"

namespace {

// A row of a card that counts its paints.
class CountedRow : public QWidget {
  public:
    explicit CountedRow(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(40); }
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// What the window shows now, as its backing store holds it (not painted again for the read).
QImage shownPixels(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// A row inside a shadowed card taller than its scroll area repaints alone: the card's picture
// under its shadow is made of the part that repaints, not of every row down to the card's end
// (for the home's card of forty months, each row built or changed cost a paint of all forty).
TEST(CardShadow, ARowThatRepaintsPaintsNoOtherRowOfItsCard) {
    UiHost host;
    auto* area = new QScrollArea(host.window.get());
    area->setGeometry(20, 20, 400, 300);
    area->setWidgetResizable(true);
    auto* content = new QWidget();
    auto* rows = new QVBoxLayout(content);
    std::vector<CountedRow*> counted;
    for (int i = 0; i < 30; ++i) {
        counted.push_back(new CountedRow());
        rows->addWidget(counted.back());
    }
    auto* page = new QWidget();
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(24, 24, 24, 24);
    pageColumn->addWidget(new AppCard(content));
    area->setWidget(page);
    area->show();
    ASSERT_TRUE(waitUntil([&] { return counted.front()->paints > 0; }));
    runPostedEvents();
    ASSERT_TRUE(counted.front()->visibleRegion().isEmpty() == false);
    ASSERT_TRUE(counted.back()->visibleRegion().isEmpty());

    for (CountedRow* row : counted) row->paints = 0;
    counted[1]->repaint();
    EXPECT_GE(counted[1]->paints, 1);
    EXPECT_EQ(counted[3]->paints, 0);
    EXPECT_EQ(counted.back()->paints, 0);

    // Scrolled to its end, the rows that come on screen paint, those far above do not.
    for (CountedRow* row : counted) row->paints = 0;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return counted.back()->paints > 0; }));
    EXPECT_EQ(counted.front()->paints, 0);
}

// Whatever part of a shadowed card and of the room beside it repaints, the window shows the
// same pixels as the card's whole picture drawn under its shadow (as a grab draws it): the
// shadow too where only the room under the card repaints, the card's edge where the part cuts
// through it.
TEST(CardShadow, EveryPartThatRepaintsShowsThePixelsOfTheWholePicture) {
    UiHost host;
    host.window->resize(400, 400);
    auto* content = new QWidget();
    auto* rows = new QVBoxLayout(content);
    for (const char* text : {"أول سطر", "تاني سطر", "تالت سطر"})
        rows->addWidget(new QLabel(QString::fromUtf8(text)));
    auto* card = new AppCard(content, host.window.get());
    card->setGeometry(60, 60, 240, 160);
    card->show();
    host.window->repaint();
    runPostedEvents();
    const QImage whole = host.window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shownPixels(*host.window), whole);
    // The shadow shows under the card: darker than the window's fill below its edge.
    ASSERT_NE(whole.pixel(180, 226), whole.pixel(180, 390));

    struct Case {
        const char* name;
        QRect part;
    };
    const Case cases[] = {
        {"only the shadow under the card", QRect(40, 222, 300, 30)},
        {"across the card's bottom edge and corners", QRect(40, 200, 300, 40)},
        {"inside the card", QRect(120, 100, 80, 40)},
        {"one pixel of the card's corner", QRect(61, 61, 1, 1)},
        {"the card's whole edge band", QRect(50, 50, 260, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain cover over the part, then gone: only the part paints again.
        auto cover = std::make_unique<QWidget>(host.window.get());
        cover->setAutoFillBackground(true);
        QPalette magenta = cover->palette();
        magenta.setColor(QPalette::Window, Qt::magenta);
        cover->setPalette(magenta);
        cover->setGeometry(c.part);
        cover->show();
        ASSERT_TRUE(waitUntil([&] { return shownPixels(*host.window) != whole; }));
        cover->hide();
        EXPECT_TRUE(waitUntil([&] { return shownPixels(*host.window) == whole; }, 3000));
    }
}

}  // namespace
