#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "kit/DarkPage.h"
#include "kit/ProgressCircle.h"
#include "kit/Theme.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"

namespace {

// The circle drawn as it stands, on a transparent square.
QImage drawn(QWidget& circle) {
    QImage image(circle.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    circle.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The alpha of the pen's middle on the ring at the angle (degrees anticlockwise from three
// o'clock) of a circle of the side whose pen runs `inset` inside its edge.
int alphaAt(const QImage& image, double degrees, double inset) {
    const double radius = image.width() / 2.0 - inset;
    const double a = degrees * M_PI / 180;
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const QPoint at = (centre + QPointF(radius * std::cos(a), -radius * std::sin(a))).toPoint();
    return qAlpha(image.pixel(std::clamp(at.x(), 0, image.width() - 1),
                              std::clamp(at.y(), 0, image.height() - 1)));
}

// The small ring the screens make with smallProgressRing is the kit's one turning circle, in
// its thin look: three quarters of a ring with no faint ring under the rest, where the busy
// circle of a button keeps its short arc on a faint ring.
TEST(SmallProgressRing, IsTheTurningCircleInItsThinLook) {
    UiHost host;
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        double inset;
        bool gapShowsTrack;  // the ring's part the arc leaves, at half past four
    };
    const Case cases[] = {
        {"small ring",
         [](QWidget* parent) { return smallProgressRing(IconSize::xxl, Qt::white, parent); }, 2,
         false},
        {"busy circle",
         [](QWidget* parent) { return new ProgressCircle(Qt::white, IconSize::xxl, parent); },
         IconSize::xxl / 18.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_unique<QWidget>();
        QWidget* made = c.make(holder.get());
        auto* circle = dynamic_cast<ProgressCircle*>(made);
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->size(), QSize(IconSize::xxl, IconSize::xxl));
        // Not yet shown: it stands at its first place.
        ASSERT_EQ(circle->angle(), 0);
        const QImage image = drawn(*circle);
        // The small ring's arc runs from three o'clock anticlockwise to six; the busy circle's
        // from twelve clockwise to a little past three.
        const double inked = c.gapShowsTrack ? 60 : 135;
        EXPECT_GT(alphaAt(image, inked, c.inset), 200);
        const int gap = alphaAt(image, -45, c.inset);
        if (c.gapShowsTrack) {
            EXPECT_GT(gap, 30);
            EXPECT_LT(gap, 140);
        } else {
            EXPECT_EQ(gap, 0);
        }
    }
}

// The ring turns while it is shown and stands still while hidden, as the busy circle does.
TEST(SmallProgressRing, TurnsOnlyWhileShown) {
    UiHost host;
    QWidget* made =
        smallProgressRing(IconSize::m, QColor::fromRgb(AppColor::white), host.window.get());
    auto* ring = dynamic_cast<ProgressCircle*>(made);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->objectName(), QStringLiteral("progressRing"));
    EXPECT_EQ(ring->ink(), QColor::fromRgb(AppColor::white));
    ring->show();
    const int start = ring->angle();
    ASSERT_TRUE(waitUntil([&] { return ring->angle() != start; }));
    EXPECT_TRUE(ring->isTurning());
    ring->hide();
    EXPECT_FALSE(ring->isTurning());
    ring->show();
    EXPECT_TRUE(ring->isTurning());
}

}  // namespace
