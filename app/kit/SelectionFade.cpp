/*
 * Drives the change of look between a control's unselected and selected states and paints a pill
 * button from it. SelectionFade keeps two things apart: the selected state, which setSelected()
 * flips at once, and the animated value, which follows over the duration. Each value change asks
 * the target to repaint, and the pill's paint code then reads the current mix of colours.
 * FadingPill keeps no selected flag of its own but asks its fade.
 */
#include "kit/SelectionFade.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

SelectionFade::SelectionFade(bool selected, QWidget* target)
    : QObject(target), selected_(selected), animation_(new QVariantAnimation(this)) {
    animation_->setDuration(durationMs);
    const double at = selected ? 1.0 : 0.0;
    // Start and end are the same, so value() reads a resting 0 or 1 until the first run.
    animation_->setStartValue(at);
    animation_->setEndValue(at);
    animation_->setCurrentTime(0);
    if (target)
        connect(animation_, &QVariantAnimation::valueChanged, target,
                [target] { target->update(); });
}

double SelectionFade::value() const {
    return animation_->currentValue().toDouble();
}

void SelectionFade::run(double from, double to) {
    animation_->stop();
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

// A repeated call returns early and does not restart the fade. value() is read before run()
// replaces the start: deselected at 0.4 on the way up, the fade goes from 0.4 down to 0 without a
// jump.
void SelectionFade::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    run(value(), selected ? 1.0 : 0.0);
}

// Leaves selected_ as it is and replays only the value, for instance 0 to 1 on a pill built
// selected in place of an unselected one.
void SelectionFade::animateFrom(bool wasSelected) {
    if (wasSelected == selected_) return;
    run(wasSelected ? 1.0 : 0.0, selected_ ? 1.0 : 0.0);
}

QColor SelectionFade::mix(const QColor& unselected, const QColor& selected) const {
    return mixColors(unselected, selected, value());
}

FadingPill::FadingPill(const QString& text, Look unselected, Look selected, bool isSelected,
                       QWidget* parent)
    : QPushButton(text, parent),
      unselected_(unselected),
      selected_(selected),
      fade_(new SelectionFade(isSelected, this)) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setProperty("selected", isSelected);
    applyFont();
}

void FadingPill::setSelected(bool selected) {
    if (selected == fade_->isSelected()) return;
    // The fade changes first, because applyFont() takes the font from the look the fade now
    // reports.
    fade_->setSelected(selected);
    setProperty("selected", selected);
    applyFont();
}

void FadingPill::applyFont() {
    // The application's style sheet may set a button font on polish; the pill paints with its
    // own look's font, and keeps the widget's font the same for whoever reads it.
    setFont(appFont(textStyle()));
    updateGeometry();
    update();
}

void FadingPill::setPadding(int horizontal, int vertical) {
    paddingX_ = horizontal;
    paddingY_ = vertical;
    updateGeometry();
}

void FadingPill::setPillHeight(int height) {
    setStyleSheet(
        QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; }").arg(height));
    setFixedHeight(height);
}

QColor FadingPill::currentFill() const {
    return fade_->mix(unselected_.fill, selected_.fill);
}

QColor FadingPill::currentText() const {
    return fade_->mix(unselected_.text, selected_.text);
}

QSize FadingPill::sizeHint() const {
    // Sized for the heavier of the two looks, so a change of look never moves its neighbours.
    const QFontMetrics a(appFont(unselected_.font));
    const QFontMetrics b(appFont(selected_.font));
    const int width = std::max(a.horizontalAdvance(text()), b.horizontalAdvance(text()));
    const int height = std::max(a.height(), b.height());
    // Texts 60 and 66 wide with a padding of 10 give a width of 86 in both states.
    return QSize(width + 2 * paddingX_, height + 2 * paddingY_);
}

void FadingPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const double radius = radius_ < 0 ? box.height() / 2 : radius_;
    p.setPen(Qt::NoPen);
    p.setBrush(currentFill());
    p.drawRoundedRect(box, radius, radius);
    p.setFont(appFont(textStyle()));
    p.setPen(currentText());
    p.drawText(rect().adjusted(paddingX_, 0, -paddingX_, 0), Qt::AlignCenter, text());
}
