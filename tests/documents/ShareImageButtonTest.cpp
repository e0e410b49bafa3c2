/*
 * Clicks a share button and checks what a fake share sheet receives and what message the window
 * shows. A test hands the button a callback that builds the view to be pictured, then reads the
 * results as soon as click() returns, so the button has to finish its work within the click.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "documents/ui/ShareImageButton.h"
#include "testkit/FakeDelivery.h"
#include "testkit/QtPrinters.h"
#include "testkit/WidgetFixture.h"

namespace {

// A card of two lines, as a screen would hand over.
QWidget* card() {
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->addWidget(new QLabel(QStringLiteral("عقد تلاجة")));
    column->addWidget(new QLabel(QStringLiteral("الباقي 3,000 ج")));
    return view;
}

class ShareImageButtonTest : public WidgetFixture {
  protected:
    ShareImageButton* button(ShareImageButton::ViewBuilder builder) {
        return place(new ShareImageButton(QStringLiteral("ابعت صورة"),
                                          QStringLiteral("بيلومار-وصلات"),
                                          QStringLiteral("عقد/أحمد"), std::move(builder)));
    }
    DeliveryFakes fakes;
};

}  // namespace

TEST_F(ShareImageButtonTest, HandsOnAPictureOfTheViewAtItsFullWidth) {
    ShareImageButton* share = button(&card);
    EXPECT_EQ(share->text(), QStringLiteral("ابعت صورة"));
    share->click();
    ASSERT_EQ(fakes.shareSheet->shared.size(), 1);
    const FakeShareSheet::Shared& shared = fakes.shareSheet->shared.front();
    EXPECT_EQ(shared.folderName, QStringLiteral("بيلومار-وصلات"));
    // The slash in the given name "عقد/أحمد" is dropped, since it would read as a folder
    // separator, and .png is added.
    EXPECT_EQ(shared.fileName, QStringLiteral("عقدأحمد.png"));
    // Bytes that are not a PNG decode to a null image of width 0, which the width check rejects.
    const QImage picture = QImage::fromData(shared.bytes, "PNG");
    EXPECT_EQ(picture.width(), 1080);
    EXPECT_GT(picture.height(), 10);
    EXPECT_TRUE(share->isEnabled());
    EXPECT_FALSE(share->isPreparing());
}

TEST_F(ShareImageButtonTest, NoPictureOrAFailedShareIsSaidInRed) {
    button([] { return nullptr; })->click();
    EXPECT_EQ(shownSnackText(window()), QStringLiteral("مقدرناش نعمل الصورة — جرّب تاني"));
    EXPECT_TRUE(fakes.shareSheet->shared.isEmpty());

    fakes.shareSheet->throws = true;
    // The button must come back enabled after a failed share, so that the user can try again.
    ShareImageButton* share = button(&card);
    share->click();
    EXPECT_TRUE(shownSnackText(window()).startsWith(QStringLiteral("حصلت مشكلة في المشاركة: ")));
    EXPECT_TRUE(share->isEnabled());
}
