/*
 * Builds and paints the widgets that pages are composed of: shadowed cards, page bodies, pressable
 * and fading wrappers, wrapping labels, notices, a counting number and logos. A card's two shadow
 * layers are folded into one effect, which stretches a cached, already blurred picture to the
 * card's size at each paint. Wrappers hold one child and pass its size answers up to the
 * surrounding layout, while animations owned by the wrapper move the child by geometry, margins or
 * a scroll bar. Animations that can be interrupted restart from the value on show, so a change of
 * direction does not jump.
 */
#include "kit/SharedViews.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QBackingStore>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmapCache>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/StatusColors.h"
#include "shell/MoneyText.h"

// Gives a wide, soft layer and a tight one near the edge, in the same colour. applyShadows draws a
// single shadow from such a pair, so the second layer counts only through its alpha.
std::array<BoxShadow, 2> shadowFor(const QColor& color) {
    return {BoxShadow{withOpacity(color, 0.30), QPointF(0, 8), 20},
            BoxShadow{withOpacity(color, 0.14), QPointF(0, 2), 4}};
}

std::array<BoxShadow, 2> cardShadows() {
    return {BoxShadow{withOpacity(AppColor::cardShadow, 10 / 255.0), QPointF(0, 1), 2},
            BoxShadow{withOpacity(AppColor::cardShadow, 15 / 255.0), QPointF(0, 6), 18}};
}

namespace {

// One pass of a box blur of half-width r along the rows (or, transposed, the columns) of an
// alpha image: each value becomes the mean of the 2r + 1 values around it, zero outside.
void boxBlurPass(std::vector<int>& alpha, int width, int height, int r, bool columns) {
    // The image is one flat array, so the same loop serves both directions by changing its
    // strides. In an image 5 wide, a row pass steps 1 within a line and 5 between lines; a column
    // pass steps 5 within a line and 1 between lines.
    const int lines = columns ? width : height;
    const int length = columns ? height : width;
    const int step = columns ? width : 1;
    const int lineStep = columns ? 1 : width;
    // The result is written over the input, and the window still needs old values behind the
    // current place, so each line is copied out first.
    std::vector<int> line(static_cast<std::size_t>(length));
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        int* first = alpha.data() + l * lineStep;
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = first[i * step];
        int sum = 0;
        for (int i = 0; i < std::min(r, length); ++i) sum += line[static_cast<std::size_t>(i)];
        for (int i = 0; i < length; ++i) {
            if (i + r < length) sum += line[static_cast<std::size_t>(i + r)];
            if (i - r - 1 >= 0) sum -= line[static_cast<std::size_t>(i - r - 1)];
            // Half the span is added so that the division rounds to the nearest value. The divisor
            // stays the full span at the edges too, which is how places outside the image count as
            // zero.
            first[i * step] = (sum + span / 2) / span;
        }
    }
}

// The shadow of a small rounded rectangle (2 × radius + 2 square) in colour, blurred by three
// box passes each way (close to a Gaussian that fades out at blur), with blur of room around
// it: the nine-slice every size of the shape is drawn from. Made once per look.
QPixmap roundedShadowSlices(const QColor& color, double blur, double radius, int pad) {
    // The pad is left out of the key because the effect derives it from the blur. Anything else
    // that comes to influence the picture has to be added here, or two looks would share one
    // entry.
    const QString key =
        QStringLiteral("roundedShadow/%1/%2/%3").arg(color.rgba(), 0, 16).arg(blur).arg(radius);
    QPixmap cached;
    // The cache may drop entries when it is full; the picture is then simply made again by the
    // code below.
    if (QPixmapCache::find(key, &cached)) return cached;
    // The square must hold two full corners and a little straight edge between them. For radius 18
    // and pad 18 the core is 2 × 18 + 4 = 40 and the side 76; corners of 37 then leave a strip of
    // 2 in the middle to be stretched.
    const int core = 2 * static_cast<int>(std::ceil(radius)) + 4;
    const int side = core + 2 * pad;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, core, core), radius, radius);
    }
    // The shape has one even colour, so blurring its alpha alone is enough; the colour is put back
    // at the end.
    std::vector<int> alpha(static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha[static_cast<std::size_t>(y * side + x)] = qAlpha(shape.pixel(x, y));
    // Three passes of half-width r spread the edge by 3 × r. A blur of 18 gives r = 6 and a spread
    // of 18, which the pad of 18 just holds. At least 1 is used, so a very small blur still
    // softens the edge.
    const int r = std::max(1, static_cast<int>(std::lround(blur / 3)));
    // A box blur splits into rows and columns, so passes along each direction in turn give the
    // same spread as a square window at far less cost.
    for (bool columns : {false, true})
        for (int pass = 0; pass < 3; ++pass) boxBlurPass(alpha, side, side, r, columns);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // The blurred coverage is scaled by the colour's own alpha: full coverage of 255 with
            // a colour alpha of 20 gives 20. The image format holds premultiplied pixels, hence
            // the conversion on the next line.
            const int a = alpha[static_cast<std::size_t>(y * side + x)] * color.alpha() / 255;
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    cached = QPixmap::fromImage(out);
    QPixmapCache::insert(key, cached);
    return cached;
}

// A drop shadow under a rounded rectangle, drawn from the nine-slice of its look, with the
// widget's picture over it. Unlike a drop shadow made from the widget's picture, nothing is
// blurred again when the widget or a child inside it repaints.
// On screen the picture is made of the part of the widget that the paint covers (the part in
// view of a card taller than its scroll area, the row that changed), not of the whole widget: a
// picture of a card of forty months costs more than the rest of a turn. Drawn into anything
// else (a grab, the picture of a fading item around it), or where the painter turns, scales or
// moves it by part of a pixel, the whole picture is made, as Qt makes it.
class RoundedShadowEffect final : public QGraphicsEffect {
  public:
    // The effect is a child of the widget it decorates. The pad is the blur rounded up to whole
    // pixels, so a fractional blur is not cut at the edge.
    RoundedShadowEffect(const BoxShadow& shadow, double radius, QWidget* widget)
        : QGraphicsEffect(widget),
          widget_(widget),
          shadow_(shadow),
          radius_(radius),
          pad_(static_cast<int>(std::ceil(shadow.blur))) {}

  protected:
    // Qt repaints and clips by this rectangle, so it must cover both the widget and its shifted,
    // widened shadow. A 100 × 50 widget at the origin with offset (0, 6) and pad 18 gives the area
    // from (-18, -12) to (118, 74).
    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.united(rect.translated(shadow_.offset).adjusted(-pad_, -pad_, pad_, pad_));
    }

    void draw(QPainter* painter) override {
        const QTransform kept = painter->worldTransform();
        const qreal ratio = painter->device()->devicePixelRatio();
        // Comparing the painter's device with the window's backing store tells a paint to the
        // screen from one into a picture, where the clip says nothing about what is in view.
        QBackingStore* store = widget_ ? widget_->window()->backingStore() : nullptr;
        const bool onScreen = store && painter->device() == store->paintDevice();
        // The partial picture is placed by integers, so it is used only when the painter does no
        // more than move by whole pixels and the device ratio is whole. At a ratio of 1.5 the
        // other branch is taken.
        const bool wholePixels = onScreen && kept.type() <= QTransform::TxTranslate &&
                                 kept.dx() == std::round(kept.dx()) &&
                                 kept.dy() == std::round(kept.dy()) && ratio == std::round(ratio);
        // The widget's picture and where it goes, in the device's coordinates.
        // (None when the paint covers only the shadow beside it.)
        QPoint at;
        QPixmap picture;
        if (wholePixels) {
            // There is neither a picture nor a shadow to draw for a widget without area.
            if (widget_->rect().isEmpty()) return;
            const QPoint origin(static_cast<int>(kept.dx()), static_cast<int>(kept.dy()));
            const QRect part = paintedPart(painter, origin, static_cast<int>(ratio));
            if (!part.isEmpty()) {
                // The pixmap is sized in device pixels and told its ratio, so that rendering into
                // it and drawing it later both work in the widget's own units. A part of 100 × 40
                // at ratio 2 takes 200 × 80 pixels.
                picture = QPixmap(part.size() * static_cast<int>(ratio));
                picture.setDevicePixelRatio(ratio);
                picture.fill(Qt::transparent);
                // Rendering puts the region's top left at the pixmap's origin, which is why the
                // part's position is added back in the next line. The flag leaves out the window
                // background, so the corners outside the rounded fill stay transparent over the
                // shadow.
                widget_->render(&picture, QPoint(), QRegion(part), QWidget::DrawChildren);
                at = origin + part.topLeft();
            }
        } else {
            // Qt fills in the position along with the picture. No padding is asked for, because
            // the shadow is drawn separately and needs no room in the picture.
            picture = sourcePixmap(Qt::DeviceCoordinates, &at, NoPad);
            if (picture.isNull()) return;
        }
        // The widget's rectangle is mapped to device coordinates before the transform is reset;
        // from there on the shadow and the picture are both placed in those coordinates.
        const QRect shape = kept.mapRect(sourceBoundingRect()).toAlignedRect();
        painter->setWorldTransform(QTransform());
        // A fully transparent shadow skips the blur and the cache entry altogether.
        if (shadow_.color.alpha() > 0) {
            const QPixmap slices = roundedShadowSlices(shadow_.color, shadow_.blur, radius_, pad_);
            // This has to stay in step with the core size in roundedShadowSlices: the corner takes
            // in the pad, the rounding and one pixel of straight edge. A smaller value would let
            // the curved part be stretched with the sides.
            const int corner = pad_ + static_cast<int>(std::ceil(radius_)) + 1;
            const QMargins margins(corner, corner, corner, corner);
            const QRect target =
                shape.translated(shadow_.offset.toPoint()).adjusted(-pad_, -pad_, pad_, pad_);
            qDrawBorderPixmap(painter, target, margins, slices, slices.rect(), margins,
                              QTileRules(Qt::StretchTile));
        }
        // The picture goes over the shadow, so the card hides the part of the shadow that lies
        // beneath it.
        if (!picture.isNull()) painter->drawPixmap(at, picture);
        // The painter belongs to the caller, who goes on drawing with the transform it had set.
        painter->setWorldTransform(kept);
    }

  private:
    // The part of the widget (in its own coordinates) inside the clip Qt gave this paint, in
    // the device's pixels; the whole widget when there is none.
    QRect paintedPart(QPainter* painter, QPoint origin, int ratio) const {
        QRect part = widget_->rect();
        // The system clip is the region Qt limits this paint to, in device pixels and not in the
        // widget's coordinates, so it is converted before it is compared with the widget.
        const QRegion clip =
            painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
        if (clip.isEmpty()) return part;
        // Separate dirty areas are joined into their bounding rectangle. That may render more than
        // needed, but never less.
        const QRect pixels = clip.boundingRect();
        // Device pixels to the device's coordinates, outward.
        const QRect covered(
            QPoint(pixels.left() / ratio, pixels.top() / ratio),
            QPoint((pixels.right() + ratio) / ratio - 1, (pixels.bottom() + ratio) / ratio - 1));
        // The intersection is empty when the clip touches only the shadow outside the widget; draw
        // then makes no picture. For the rounding above, pixels 3 to 8 at ratio 2 become 1 to 4,
        // so half-covered units at both ends are kept.
        return part & covered.translated(-origin);
    }

    // A guarded pointer: it turns null if the widget goes first, and draw tests it before looking
    // for the window.
    QPointer<QWidget> widget_;
    BoxShadow shadow_;
    double radius_;
    int pad_;
};

}  // namespace

// The radius must be the one the widget paints its own corners with, or the shadow's outline would
// part from the card's. Setting the effect deletes one set earlier, as a widget holds a single
// effect.
void applyShadows(QWidget* widget, const std::array<BoxShadow, 2>& shadows, double radius) {
    const BoxShadow& big = shadows[0].blur >= shadows[1].blur ? shadows[0] : shadows[1];
    BoxShadow drawn = big;
    // The smaller shadow is folded into the larger one.
    const BoxShadow& small = &big == &shadows[0] ? shadows[1] : shadows[0];
    // Half the smaller layer's alpha is added, capped at the largest alpha there is. Alphas of 15
    // and 10 give 15 + 10 / 2 = 20. Offset and blur are those of the larger layer.
    drawn.color.setAlpha(std::min(255, big.color.alpha() + small.color.alpha() / 2));
    widget->setGraphicsEffect(new RoundedShadowEffect(drawn, radius, widget));
}

// Reads a number kept as a property on the top-level window. A window without that property yields
// 0 and so counts as having no keyboard, as does a null context.
bool isKeyboardVisible(const QWidget* context) {
    if (!context) return false;
    return context->window()->property("keyboardInset").toInt() > 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The row of a page body. A page that is the widget of a resizable scroll area gets its height
// from the area, on a later turn than the one in which its content grew (a field shown, a line
// that wraps once more): laid out at the height it had, the content would be squeezed for that
// turn, its tallest fields first, and everything under them would move up and back. Such a page
// lays its content out at once at the height the area is about to give it: the larger of the
// page's height and what its content needs at its width, as the area reckons it.
class PageBodyRow : public QHBoxLayout {
  public:
    using QHBoxLayout::QHBoxLayout;
    void setGeometry(const QRect& rect) override {
        QRect laid = rect;
        if (isPageOfResizableArea()) {
            // If the area last gave 600 and the content now needs 680 at this width, the row is
            // laid out 680 high at once. When the area then resizes the page to 680, the same
            // positions come out and nothing moves.
            int needed = totalMinimumSize().height();
            if (hasHeightForWidth()) needed = std::max(needed, totalHeightForWidth(rect.width()));
            laid.setHeight(std::max(rect.height(), needed));
        }
        QHBoxLayout::setGeometry(laid);
    }

  private:
    // The area puts its page inside a viewport, so the area is the page's grandparent. A missing
    // parent at either step, or an area that does not resize its page, leaves the row with the
    // plain layout behaviour.
    bool isPageOfResizableArea() const {
        QWidget* page = parentWidget();
        QWidget* viewport = page ? page->parentWidget() : nullptr;
        auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
        return area && area->widget() == page && area->widgetResizable();
    }
};

}  // namespace

PageBody::PageBody(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageBody"));
    auto* row = new PageBodyRow(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // With an equal spacer on each side, the width beyond the child's maximum is split evenly and
    // the child stands in the middle: a page 1000 wide with a limit of 760 leaves 120 on either
    // side.
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    if (child) {
        child->setParent(this);
        child->setMaximumWidth(maxWidth);
        // Expanding lets the child claim the width up to its maximum before the spacers get any.
        // Its vertical policy is kept as it was.
        child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
        row->addWidget(child, 0, Qt::AlignTop);
    }
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
}

// The same radius goes to the shadow and to the fill. The shadow depends on the shape alone, so
// setFill has only to repaint.
CardSurface::CardSurface(QColor fill, double radius, QWidget* parent)
    : QFrame(parent), fill_(fill), radius_(radius) {
    applyShadows(this, cardShadows(), radius);
}

void CardSurface::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

// The corners outside the rounded shape are left unpainted, so the shadow beneath shows through
// them.
void CardSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

// The layout makes the card the child's parent, so the child is deleted with the card. A null
// child leaves an empty card.
AppCard::AppCard(QWidget* child, QWidget* parent) : CardSurface(Qt::white, 18, parent) {
    setObjectName(QStringLiteral("appCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
}

// ---------------------------------------------------------------------------------------------

SectionCard::SectionCard(const Options& o, QWidget* child, QWidget* parent)
    : CardSurface(o.fill, 18, parent) {
    setObjectName(QStringLiteral("sectionCard"));
    QMargins pad = o.padding;
    // The tighter padding is chosen once, as the card is built. The parent is asked because the
    // card's window is found through it. A padding of 20 on the left becomes 14, and 20 on top
    // becomes 12.
    if (isKeyboardVisible(parent)) {
        pad = QMargins(std::lround(pad.left() * 0.72), std::lround(pad.top() * 0.6),
                       std::lround(pad.right() * 0.72), std::lround(pad.bottom() * 0.6));
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pad);
    column->setSpacing(0);

    const bool hasHeader = !o.title.isEmpty();
    // Folding needs a header to click on and an initial state given by the caller; a card with
    // only one of them does not fold.
    collapsible_ = hasHeader && o.initiallyExpanded.has_value();
    // A card that cannot fold starts expanded whatever was asked, since there would be no way to
    // open a body hidden from the start.
    expanded_ = o.initiallyExpanded.value_or(true) || !collapsible_;

    // Without a title, the header, gap and chevron are not made, which is why refresh tests the
    // last two before using them.
    if (hasHeader) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("sectionHeader"));
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (o.icon) {
            auto* box = new QLabel(header_);
            box->setFixedSize(38, 38);
            box->setAlignment(Qt::AlignCenter);
            box->setPixmap(glyphPixmap(*o.icon, 22, QColor::fromRgb(AppColor::darkNavy)));
            box->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;")
                                   .arg(QColor::fromRgb(AppColor::softBlueGrey).name()));
            row->addWidget(box);
            row->addSpacing(11);
        }
        auto* title = new WrapLabel(o.title, header_);
        title->setObjectName(QStringLiteral("sectionTitle"));
        // Plain text shows a title holding angle brackets or an ampersand as it was written,
        // instead of reading it as markup.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        styleText(title, 21, 800, QColor::fromRgb(AppColor::darkNavy));
        // The stretch gives the title all the spare width, which pushes the trailing widget and
        // the chevron to the row's end.
        row->addWidget(title, 1);
        if (o.trailing) row->addWidget(o.trailing);
        if (collapsible_) {
            chevron_ =
                new IconLabel(Glyph::expandLess, 28, QColor::fromRgb(AppColor::muted), header_);
            chevron_->setObjectName(QStringLiteral("sectionChevron"));
            row->addWidget(chevron_);
            header_->setCursor(Qt::PointingHandCursor);
            // The header is a plain widget without a click signal, so the card watches its events
            // in eventFilter.
            header_->installEventFilter(this);
        }
        column->addWidget(header_);
        // The gap is a widget and not layout spacing, so that it can be hidden together with the
        // body; a folded card then ends right below its header.
        gap_ = new QWidget(this);
        gap_->setFixedHeight(16);
        column->addWidget(gap_);
    }
    // Folding hides this wrapper and leaves the child's own visible state untouched.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("sectionBody"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    if (child) bodyLayout->addWidget(child);
    column->addWidget(body_);
    refresh();
}

void SectionCard::toggle() {
    if (!collapsible_) return;
    expanded_ = !expanded_;
    refresh();
}

// Brings everything that depends on expanded_ into line, both at the end of construction and after
// each toggle. The last call tells the surrounding layout that the card's size has changed.
void SectionCard::refresh() {
    body_->setVisible(expanded_);
    if (gap_) gap_->setVisible(expanded_);
    if (chevron_) chevron_->setGlyph(expanded_ ? Glyph::expandLess : Glyph::expandMore);
    updateGeometry();
}

bool SectionCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The release must fall inside the header, so a press that is dragged away before letting
        // go does not fold the card. A handled release goes no further.
        if (e->button() == Qt::LeftButton && header_->rect().contains(e->position().toPoint())) {
            toggle();
            return true;
        }
    }
    return CardSurface::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

PressCard::PressCard(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), child_(child), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("pressCard"));
    // The child is placed by placeChild and not by a layout, because a layout would set its
    // geometry back while it is shrunk.
    if (child_) child_->setParent(this);
    if (onTap_) setCursor(Qt::PointingHandCursor);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(110);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation_->setEasingCurve(curve);
    // Each step of the animation changes only the scale and moves the child. The card's own size
    // stays put, so its neighbours do not shift during a press.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toDouble();
        placeChild();
    });
}

// The child's own minimum size counts too: a layout's height for a width does not include it.
QSize PressCard::sizeHint() const {
    return child_ ? child_->sizeHint().expandedTo(child_->minimumSize()) : QSize();
}
QSize PressCard::minimumSizeHint() const {
    return child_ ? child_->minimumSizeHint().expandedTo(child_->minimumSize()) : QSize();
}
bool PressCard::hasHeightForWidth() const {
    return child_ && child_->hasHeightForWidth();
}
int PressCard::heightForWidth(int w) const {
    // The answer is worked out for the full width, not the scaled one, so a pressed card asks for
    // the same height. Without a child it is -1, Qt's sign for no such height.
    return child_ ? std::max(child_->heightForWidth(w), child_->minimumHeight()) : -1;
}

void PressCard::setPressed(bool pressed) {
    // A card without an action does not react to a press. A repeated state is ignored too, so a
    // leave followed by a release does not restart the animation.
    if (!onTap_ || pressed == pressed_) return;
    pressed_ = pressed;
    animation_->stop();
    // Starting from the present scale keeps a quick tap smooth: released at 0.985 on the way down,
    // the card grows from 0.985 back to 1.
    animation_->setStartValue(scale_);
    animation_->setEndValue(pressed ? 0.975 : 1.0);
    animation_->start();
}

void PressCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setPressed(true);
    // Accepting the press keeps it from going on to the widget behind the card, and does so for
    // the other buttons as well.
    event->accept();
}

void PressCard::mouseReleaseEvent(QMouseEvent* event) {
    // The state is read before setPressed clears it. The action needs both a press that began on
    // this card and a release inside it. It is called last, so nothing of the card is used after
    // an action that may replace the page.
    const bool wasPressed = pressed_;
    setPressed(false);
    if (wasPressed && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void PressCard::leaveEvent(QEvent*) {
    setPressed(false);
}

void PressCard::resizeEvent(QResizeEvent*) {
    placeChild();
}

void PressCard::placeChild() {
    if (!child_) return;
    const double w = width() * scale_, h = height() * scale_;
    // The child shrinks toward the middle: at 0.975, a card of 400 × 200 holds a child of 390 ×
    // 195, placed 5 from the left and 2.5 from the top before rounding to whole pixels.
    child_->setGeometry(QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect());
}

// ---------------------------------------------------------------------------------------------

FadeInItem::FadeInItem(int index, QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), duration_(durationFor(index)) {
    setObjectName(QStringLiteral("fadeInItem"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_) layout->addWidget(child_);
}

int FadeInItem::durationFor(int index) {
    // Later items take longer, so a list settles from the top down: 260 ms for index 0, 305 for 1,
    // and 620 from index 8 on. The clamp also turns a negative index into 0.
    return 260 + 45 * std::clamp(index, 0, 8);
}

void FadeInItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The fade belongs to the first showing only. The flag is set before the check for a rebuild
    // below, so an item that stood at once does not fade when it is hidden and shown later.
    if (started_ || !child_) return;
    started_ = true;
    // Built again in place of the same content (new data for a card already on screen), it
    // stands at once: a fade renders the whole item again at every step.
    if (isRebuiltInPlace(this)) return;
    // The fade is the item's own effect: a widget holds one effect, and the child's may be its
    // shadow, which it keeps.
    auto* effect = new QGraphicsOpacityEffect(this);
    // The item is made transparent before its first paint; otherwise it would flash at full
    // strength until the animation's first step.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(duration_);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        // The effect is looked up at each step instead of being kept, because setting another
        // effect on the item would delete it; the cast then gives null and the step is skipped.
        if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) e->setOpacity(t);
        // The top margin shrinks as the opacity grows, so the content rises into place: 14 at the
        // start, 7 at t = 0.5, 0 at the end.
        layout()->setContentsMargins(0, static_cast<int>(std::lround(14 * (1 - t))), 0, 0);
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        // Removing the effect ends the detour through an off-screen picture, which every later
        // repaint of the item would otherwise take.
        setGraphicsEffect(nullptr);
        layout()->setContentsMargins(0, 0, 0, 0);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------------------------

ScrollIntoViewOnFocus::ScrollIntoViewOnFocus(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    timer_ = new QTimer(this);
    // A single shot that starts again with each new entry of focus. The position is measured when
    // it fires, so layout changes made during the delay are taken into account.
    timer_->setSingleShot(true);
    timer_->setInterval(focusDelayMs);
    connect(timer_, &QTimer::timeout, this, &ScrollIntoViewOnFocus::scrollNow);
    // Focus goes to a widget inside the child, not to this wrapper, so the application's signal is
    // followed. Moving from one field to another within the wrapper does not scroll; only focus
    // that comes from outside does.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const bool wasInside = old && isAncestorOf(old);
        if (now && isAncestorOf(now) && !wasInside) timer_->start();
    });
}

void ScrollIntoViewOnFocus::scrollNow() {
    if (!isVisible()) return;
    QScrollArea* area = nullptr;
    // The nearest scroll area among the ancestors is the one moved; scroll areas further out stay
    // as they are.
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget()) return;
    QScrollBar* bar = area->verticalScrollBar();
    // A field the user already sees whole stays where he aimed at it; only one that the view
    // cuts or hides comes to the middle.
    const QRect shown(mapTo(area->viewport(), QPoint()), size());
    // A wrapper taller than the viewport cannot fit whole, so it goes on to be centred.
    if (area->viewport()->rect().contains(shown)) return;
    const int centre = mapTo(area->widget(), QPoint(0, height() / 2)).y();
    // Half the view's height above the centre puts the wrapper in the middle. With the centre at
    // 900 and a view 600 high, the target is 600. Near the ends of the page the clamp stops at the
    // bar's limits.
    const int target =
        std::clamp(centre - area->viewport()->height() / 2, bar->minimum(), bar->maximum());
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(scrollMs);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The bar belongs to the area, which may be deleted while the animation, a child of this
    // wrapper, is still running.
    QPointer<QScrollBar> guard = bar;
    connect(animation, &QVariantAnimation::valueChanged, this, [guard](const QVariant& v) {
        if (guard) guard->setValue(v.toInt());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------------------------

int WrapLabel::heightForWidth(int width) const {
    // Layouts ask for the same few widths again and again, and measuring wrapped text is slow, so
    // recent answers are kept. Text and wrapping are compared on each call, since changeEvent
    // clears the heights only for the kinds of change it lists.
    if (text() != knownText_ || wordWrap() != knownWrap_) {
        known_.fill({});
        knownText_ = text();
        knownWrap_ = wordWrap();
    }
    for (const Known& k : known_)
        if (k.width == width) return k.height;
    const int height = QLabel::heightForWidth(width);
    // The slots are filled in turn, so once all are taken a new width replaces the oldest one.
    known_[static_cast<std::size_t>(next_)] = {width, height};
    next_ = (next_ + 1) % static_cast<int>(known_.size());
    return height;
}

// Each of these changes can alter the height at an unchanged width, so the kept heights are
// dropped before the label handles the event. Other changes, such as the palette, leave them
// valid.
void WrapLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            known_.fill({});
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

LabelValueRow::LabelValueRow(const QString& label, const QString& value, QColor valueColor,
                             bool emphasised, std::optional<char16_t> icon, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("labelValueRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 9, 0, 9);
    row->setSpacing(0);
    if (icon) {
        row->addWidget(new IconLabel(*icon, 21, QColor::fromRgb(AppColor::hint), this), 0,
                       Qt::AlignTop);
        row->addSpacing(8);
    }
    label_ = new WrapLabel(label, this);
    label_->setObjectName(QStringLiteral("rowLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    styleText(label_, 18, 400, QColor::fromRgb(AppColor::muted));
    // The label takes the spare width and wraps within it, while the value has no stretch and is
    // not told to wrap. Both are aligned to the top, so a label of several lines keeps the value
    // beside its first.
    row->addWidget(label_, 1, Qt::AlignTop);
    row->addSpacing(12);
    value_ = new WrapLabel(value, this);
    value_->setObjectName(QStringLiteral("rowValue"));
    value_->setTextFormat(Qt::PlainText);
    // Trailing follows the layout direction: the right edge in a left-to-right row, the left edge
    // in a right-to-left one.
    value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    styleText(value_, emphasised ? 22 : 19, emphasised ? 800 : 700, valueColor);
    row->addWidget(value_, 0, Qt::AlignTop);
}

// ---------------------------------------------------------------------------------------------

char16_t installmentStatusGlyph(InstallmentStatus status) {
    // With no default case, the compiler can point out a status added to the enum without a glyph
    // here. The return after the switch covers a number outside the enum.
    switch (status) {
        case InstallmentStatus::paid:
            return Glyph::checkCircle;
        case InstallmentStatus::partial:
            return Glyph::timelapse;
        case InstallmentStatus::late:
            return Glyph::alarm;
        case InstallmentStatus::dueToday:
            return Glyph::today;
        case InstallmentStatus::upcoming:
            return Glyph::schedule;
        case InstallmentStatus::missed:
            return Glyph::cancel;
        case InstallmentStatus::writtenOff:
            return Glyph::moneyOff;
    }
    return Glyph::info;
}

InstallmentStatusChip::InstallmentStatusChip(InstallmentStatus status, const QString& label,
                                             QWidget* parent)
    : QWidget(parent),
      status_(status),
      text_(label.isEmpty() ? installmentStatusBadgeText(status) : label) {
    setObjectName(QStringLiteral("statusChip"));
    // The font is set on the widget because sizeHint and paintEvent both measure the text with it;
    // the two must agree or the text would not fit.
    setFont(appFont(17, 700));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InstallmentStatusChip::sizeHint() const {
    const QFontMetrics m(font());
    // Side padding, icon, gap, text and end padding in a row: text 60 wide gives 12 + 19 + 6 + 60
    // + 14 = 111. paintEvent places its parts by the same numbers, so they change together.
    return QSize(12 + 19 + 6 + m.horizontalAdvance(text_) + 14, std::max(32, m.height() + 10));
}

void InstallmentStatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = installmentStatusColor(status_);
    p.setPen(QPen(withOpacity(color, 0.22), 1));
    p.setBrush(installmentStatusSoftColor(status_));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFontMetrics m(font());
    // A painter does not mirror by itself, so the right-to-left order is worked out here. In a
    // chip 111 wide with text 60 wide, the icon stands at 80 and the text at 14, which leaves the
    // end padding of 14 at the left.
    const double iconX = rtl ? width() - 12 - 19 : 12;
    p.drawPixmap(QPointF(iconX, (height() - 19) / 2.0),
                 glyphPixmap(installmentStatusGlyph(status_), 19, color));
    p.setPen(color);
    p.setFont(font());
    const double textW = m.horizontalAdvance(text_);
    const double textX = rtl ? iconX - 6 - textW : iconX + 19 + 6;
    p.drawText(QRectF(textX, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignHCenter, text_);
}

// ---------------------------------------------------------------------------------------------

namespace {

// How far the ink of any word of the text reaches past the word's advance, on either side.
int inkReach(const QFontMetrics& metrics, const QString& text) {
    int reach = 0;
    // Lines break at spaces, so a word may end up at either end of a line; each is measured alone
    // and the largest reach is taken.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRect ink = metrics.tightBoundingRect(word);
        // Ink left of the origin has a negative left, and ink past the advance shows on the right.
        // Ink from -2 to 42 with an advance of 40 reaches 2 and 3, so 3 counts. Starting from 0
        // keeps the result from being negative.
        reach = std::max({reach, -ink.left(), ink.right() + 1 - metrics.horizontalAdvance(word)});
    }
    return reach;
}

}  // namespace

InfoBox::InfoBox(const QString& text, char16_t icon, QColor foreground, QColor background,
                 QWidget* parent)
    : QFrame(parent), foreground_(foreground), background_(background) {
    setObjectName(QStringLiteral("infoBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(11);
    row->addWidget(new IconLabel(icon, 25, foreground, this), 0, Qt::AlignTop);
    label_ = new WrapLabel(text, this);
    label_->setObjectName(QStringLiteral("infoBoxText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    styleText(label_, 18, 500, foreground);
    // A line is broken by the letters' advances, and a letter that ends a line can reach past
    // its advance (a final teh's tail at the left end of a right-to-left line), while the line as
    // shaped stands up to a few pixels wider than the widths its break was made by: the label
    // keeps that reach and a space's width of room on each side in its own font, so no line's
    // last letter is cut.
    label_->ensurePolished();
    // Measured after polishing, because a font given by a style sheet is applied at that point;
    // the metrics before it could be those of another font.
    const QFontMetrics metrics = label_->fontMetrics();
    const int room = inkReach(metrics, text) + metrics.horizontalAdvance(QLatin1Char(' '));
    label_->setContentsMargins(room, 0, room, 0);
    row->addWidget(label_, 1, Qt::AlignTop);
}

QString InfoBox::text() const {
    return label_->text();
}

void InfoBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(foreground_, 0.18), 1));
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

InfoBox* errorInfoBox(const QString& text, QWidget* parent) {
    return notice(text, NoticeKind::error, parent);
}

InfoBox* notice(const QString& text, NoticeKind kind, QWidget* parent, char16_t glyph) {
    struct Look {
        char16_t glyph;
        QRgb ink;
        QRgb fill;
    };
    // Info leaves the switch and shares the final return with any value outside the enum, so a
    // look is always found.
    const Look look = [kind]() -> Look {
        switch (kind) {
            case NoticeKind::error:
                return {Glyph::errorOutline, AppColor::errorRed, AppColor::paleRed};
            case NoticeKind::warning:
                return {Glyph::warning, AppColor::warningAmber, AppColor::paleAmber};
            case NoticeKind::success:
                return {Glyph::checkCircle, AppColor::successGreen, AppColor::paleGreen};
            case NoticeKind::info:
                break;
        }
        return {Glyph::info, AppColor::darkNavy, AppColor::softBlueGrey};
    }();
    // A glyph other than 0 replaces the kind's own, while the colours still follow the kind.
    return new InfoBox(text, glyph != 0 ? glyph : look.glyph, QColor::fromRgb(look.ink),
                       QColor::fromRgb(look.fill), parent);
}

// ---------------------------------------------------------------------------------------------

namespace {
class GradientCircle : public QWidget {
  public:
    GradientCircle(char16_t icon, QWidget* parent) : QWidget(parent), icon_(icon) {
        setFixedSize(108, 108);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor::fromRgb(AppColor::softBlueGrey));
        g.setColorAt(1, withOpacity(AppColor::softBlueGrey, 0.35));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
        // The glyph is centred by hand: (108 - 52) / 2 = 28. The fixed size, the glyph size and
        // this position depend on one another.
        p.drawPixmap(QPointF(28, 28), glyphPixmap(icon_, 52, QColor::fromRgb(AppColor::darkNavy)));
    }

  private:
    char16_t icon_;
};
}  // namespace

EmptyState::EmptyState(char16_t icon, const QString& title, const QString& message, QWidget* action,
                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(0);
    // This stretch and the equal one at the end keep the contents in the middle of whatever height
    // the view is given.
    column->addStretch(1);
    column->addWidget(new GradientCircle(icon, this), 0, Qt::AlignHCenter);
    column->addSpacing(22);
    auto* titleLabel = new WrapLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    styleText(titleLabel, 22, 800, QColor::fromRgb(AppColor::darkNavy));
    column->addWidget(titleLabel);
    // The gap is added together with the message, so a view without one has no empty space in its
    // place. The action below is treated the same way.
    if (!message.isEmpty()) {
        column->addSpacing(10);
        auto* messageLabel = new WrapLabel(message, this);
        messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setAlignment(Qt::AlignCenter);
        messageLabel->setWordWrap(true);
        styleText(messageLabel, 18, 400, QColor::fromRgb(AppColor::muted));
        column->addWidget(messageLabel);
    }
    if (action) {
        column->addSpacing(24);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

// ---------------------------------------------------------------------------------------------

AnimatedNumberText::AnimatedNumberText(std::int64_t piasters, double pixelSize, int weight,
                                       QColor color, int durationMs, QWidget* parent)
    : QLabel(parent), target_(piasters), shown_(static_cast<double>(piasters)) {
    setObjectName(QStringLiteral("animatedNumber"));
    setTextFormat(Qt::PlainText);
    styleText(this, pixelSize, weight, color);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { showNumber(v.toDouble()); });
    // The first value is shown as it is, without counting up; only later calls of setValue
    // animate.
    showNumber(shown_);
}

void AnimatedNumberText::setValue(std::int64_t piasters) {
    // Asking again for the value already aimed at leaves a running count undisturbed.
    if (piasters == target_) return;
    target_ = piasters;
    animation_->stop();
    // Counting goes on from the number on show: a count from 1000 to 2000 that is redirected at
    // 1500 continues from 1500.
    animation_->setStartValue(shown_);
    animation_->setEndValue(static_cast<double>(piasters));
    animation_->start();
}

bool AnimatedNumberText::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void AnimatedNumberText::showNumber(double piasters) {
    shown_ = piasters;
    // In-between values are fractions of a piaster. They are divided into whole units, 12345
    // becoming 123.45, and go through toPiasters again before being formatted as money.
    setText(formatMoney(toPiasters(piasters / 100.0)));
}

// ---------------------------------------------------------------------------------------------

QPainterPath BrandLogoPainter::markPath() {
    // Made once: the outline's unions and difference take longer than drawing it.
    static const QPainterPath path = makeMarkPath();
    return path;
}

QPainterPath BrandLogoPainter::makeMarkPath() {
    // The coordinates of this shape lie on a square of 24 units, which paint scales to the size
    // wanted. Changing that scale means changing the divisor there as well.
    const QPointF centre(12.05, 11.9);
    // The ring: a near circle with a pointed tail at the lower left, minus the inner outline.
    QPainterPath outer;
    outer.addEllipse(centre, 11.9, 11.9);
    QPainterPath outerTail;
    outerTail.moveTo(0.057, 24);
    outerTail.lineTo(1.6, 15.6);
    outerTail.lineTo(8.3, 22.9);
    outerTail.closeSubpath();
    outer = outer.united(outerTail);
    QPainterPath inner;
    inner.addEllipse(centre, 9.87, 9.87);
    QPainterPath innerTail;
    innerTail.moveTo(2.913, 21.175);
    innerTail.lineTo(3.9, 16.4);
    innerTail.lineTo(7.7, 20.4);
    innerTail.closeSubpath();
    inner = inner.united(innerTail);
    // Each outline is joined with its tail before the subtraction, so the ring stays hollow into
    // the tail instead of closing across it.
    QPainterPath ring = outer.subtracted(inner);

    // The handset: earpiece at the upper left, mouthpiece at the lower right, joined by a curve.
    QPainterPath handle;
    handle.moveTo(7.6, 8.1);
    handle.cubicTo(7.2, 11.6, 11.6, 16.6, 16.2, 16.4);
    // The curve is turned into an outline of its own, because paint fills the path without a pen
    // and a bare curve would have no thickness.
    QPainterPathStroker stroker;
    stroker.setWidth(2.6);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath handset = stroker.createStroke(handle);
    QPainterPath ear;
    ear.addRoundedRect(QRectF(6.0, 6.4, 3.4, 4.4), 1.4, 1.4);
    QPainterPath mouth;
    mouth.addRoundedRect(QRectF(14.1, 14.4, 4.0, 3.3), 1.4, 1.4);
    handset = handset.united(ear).united(mouth);
    // One joined path is filled in a single go, so a translucent colour does not come out darker
    // where the parts overlap.
    return ring.united(handset);
}

void BrandLogoPainter::paint(QPainter& painter, const QRectF& square) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // Only the width sets the scale, for both directions: a square of 48 gives a factor of 2. Save
    // and restore keep the move and the scale from reaching the caller's later drawing.
    const double k = square.width() / 24.0;
    painter.scale(k, k);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(markPath());
    painter.restore();
}

WhatsAppLogo::WhatsAppLogo(int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("whatsAppLogo"));
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so a button that holds the logo is pressed there
    // too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor WhatsAppLogo::effectiveColor() const {
    // The logo's own colour comes first, then the nearest ancestor with a usable iconColor
    // property, then the green. It is looked up at each paint, so a changed property shows at the
    // next repaint.
    if (color_) return *color_;
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        const QVariant v = w->property("iconColor");
        if (v.isValid() && v.canConvert<QColor>()) return v.value<QColor>();
    }
    return QColor::fromRgb(AppColor::whatsAppGreen);
}

void WhatsAppLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BrandLogoPainter{effectiveColor()}.paint(p, QRectF(0, 0, width(), width()));
}

// ---------------------------------------------------------------------------------------------

QPixmap logoPicture() {
    // Loaded at the first call and shared afterwards. A pixmap needs the application object, so
    // the first call must come after that is made. If loading fails the picture is null, which the
    // logo's paintEvent tests for.
    static const QPixmap picture(QStringLiteral(":/icon/logo_mark.png"));
    return picture;
}

AppLogo::AppLogo(int side, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appLogo"));
    setFixedSize(side, side);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer = QRectF(rect());
    // The corner radius grows with the side: a side of 100 gives 28. The picture, set in by 1, is
    // clipped with 27 so that its corners run parallel to the outline.
    const double radius = 0.28 * width();
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    QPainterPath clip;
    // For a side of 3 the radius is 0.84, and taking 1 away would make it negative; the lower
    // bound gives square corners instead.
    clip.addRoundedRect(inner, std::max(0.0, radius - 1), std::max(0.0, radius - 1));
    p.save();
    p.setClipPath(clip);
    const QPixmap picture = logoPicture();
    if (!picture.isNull()) {
        // The picture is scaled to fit whole and then centred: one of 200 × 100 in a space of 98 ×
        // 98 is drawn 98 × 49, with equal room above and below.
        const QSizeF fitted = QSizeF(picture.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        p.drawPixmap(
            QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
            picture, QRectF(picture.rect()));
    }
    // The clip must be lifted before the outline is drawn: the line covers the outermost pixel,
    // which lies wholly outside the clipped area.
    p.restore();
    p.setPen(QPen(withOpacity(Qt::white, 0.16), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
