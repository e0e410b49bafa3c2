/*
 * Draws either an arc that a timer turns or, once a fraction is set, a still arc as long as that
 * share. The timer runs only while the widget is shown and has no fraction, a rule setFraction,
 * showEvent and hideEvent keep between them.
 */
#include "kit/ProgressCircle.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "kit/Theme.h"

namespace {

// Twelve steps of 80 ms make a full turn in about 960 ms.
constexpr int turnStepDegrees = 30;
constexpr int turnIntervalMs = 80;

}  // namespace

ProgressCircle::Look ProgressCircle::thinRing() {
    return {.stroke = 2.5, .inset = 2, .arcStart = 0, .arcSpan = 270, .track = false};
}

ProgressCircle::ProgressCircle(const QColor& ink, int diameter, QWidget* parent, Look look)
    : QWidget(parent), ink_(ink), diameter_(diameter), look_(look), turn_(new QTimer(this)) {
    setObjectName(QStringLiteral("progressCircle"));
    // Clicks pass through to the widget beneath, such as the button the circle stands in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    turn_->setInterval(turnIntervalMs);
    connect(turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + turnStepDegrees) % 360;
        update();
    });
}

bool ProgressCircle::isTurning() const {
    return turn_->isActive();
}

QSize ProgressCircle::sizeHint() const {
    return {diameter_, diameter_};
}

void ProgressCircle::setFraction(std::optional<double> share) {
    // Clamped before the comparison, so 1.2 followed by 1.5 counts as no change.
    if (share) share = std::clamp(*share, 0.0, 1.0);
    if (share == fraction_) return;
    fraction_ = share;
    if (fraction_)
        turn_->stop();
    else if (isVisible())
        turn_->start();
    update();
}

void ProgressCircle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!fraction_) turn_->start();
}

void ProgressCircle::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void ProgressCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A diameter of 36 gives a pen of 4 and an inset of 2. The pen is centred on the ring's line,
    // so half its width as inset keeps the stroke inside the widget.
    const qreal stroke = look_.stroke > 0 ? look_.stroke : std::max<qreal>(2.0, diameter_ / 9.0);
    const qreal inset = look_.inset >= 0 ? look_.inset : stroke / 2;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (look_.track) {
        p.setPen(QPen(withOpacity(ink_, 0.3), stroke));
        p.drawEllipse(ring);
    }
    // A fraction of 0.25 spans -1440 sixteenths, a quarter turn clockwise from the top. Without
    // one, angle_ is subtracted: the default start of 90 becomes 60 after one step, which is also
    // clockwise.
    p.setPen(QPen(ink_, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock.
    if (fraction_)
        p.drawArc(ring, 90 * 16, -int(*fraction_ * 360 * 16));
    else
        p.drawArc(ring, (look_.arcStart - angle_) * 16, look_.arcSpan * 16);
}

QWidget* smallProgressRing(int side, const QColor& color, QWidget* parent) {
    auto* ring = new ProgressCircle(color, side, parent, ProgressCircle::thinRing());
    ring->setObjectName(QStringLiteral("progressRing"));
    return ring;
}
