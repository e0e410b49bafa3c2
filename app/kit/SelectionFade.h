#pragma once

// The fade between a control's two looks, not selected (0) and selected (1), over 200 ms; shared by
// the pills, chips and tabs that change look when picked.

#include <QColor>
#include <QObject>
#include <QPushButton>
#include <QRgb>

#include "kit/Theme.h"

class QVariantAnimation;

class SelectionFade : public QObject {
  public:
    static constexpr int durationMs = 200;

    // Repaints the target at every step.
    SelectionFade(bool selected, QWidget* target);

    bool isSelected() const { return selected_; }
    // How far the look is toward selected, 0 .. 1.
    double value() const;
    // Moves to the new look from wherever the look is now.
    void setSelected(bool selected);
    // For a control built anew: changes from the look it had to the one it has now.
    void animateFrom(bool wasSelected);
    // The colour between the two looks' colours at the current step.
    QColor mix(const QColor& unselected, const QColor& selected) const;
    QColor mix(QRgb unselected, QRgb selected) const {
        return mix(QColor::fromRgb(unselected), QColor::fromRgb(selected));
    }
    QVariantAnimation* animation() const { return animation_; }

  private:
    void run(double from, double to);

    bool selected_;
    QVariantAnimation* animation_;
};

// A rounded push button with two looks (fill, text colour, text style) that fades between them
// when it is selected or not; it carries the "selected" property.
class FadingPill : public QPushButton {
  public:
    struct Look {
        QRgb fill;
        QRgb text;
        TextStyle font;
    };

    FadingPill(const QString& text, Look unselected, Look selected, bool isSelected,
               QWidget* parent = nullptr);

    bool isSelected() const { return fade_->isSelected(); }
    void setSelected(bool selected);
    void animateFrom(bool wasSelected) { fade_->animateFrom(wasSelected); }
    SelectionFade* fade() const { return fade_; }
    // Corner radius; a negative radius makes the ends round.
    void setRadius(int radius) { radius_ = radius; }
    void setPadding(int horizontal, int vertical);
    // A height the application's button style sheet does not overrule.
    void setPillHeight(int height);
    QColor currentFill() const;
    QColor currentText() const;
    // The text style of the look it is moving to.
    const TextStyle& textStyle() const {
        return fade_->isSelected() ? selected_.font : unselected_.font;
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyFont();

    Look unselected_;
    Look selected_;
    SelectionFade* fade_;
    int radius_ = -1;
    int paddingX_ = 10;
    int paddingY_ = 8;
};
