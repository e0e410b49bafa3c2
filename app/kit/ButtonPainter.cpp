/*
 * Replaces the painting of push buttons that have both an icon and a text. The event filter
 * catches the paint event, optionOf() describes the button to the style, labelRects() places the
 * icon and the text as one group, and paintButton() draws the bevel, the group and the focus
 * frame. buttonLabelRects() gives callers the same geometry, as it goes through the same two
 * functions.
 */
#include "kit/ButtonPainter.h"

#include <QEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {

constexpr int iconTextGap = 8;
constexpr int minIconTextGap = 4;
constexpr const char* iconAfterTextProperty = "iconAfterText";

bool paintedHere(const QPushButton* button) {
    return button && !button->icon().isNull() && !button->text().isEmpty();
}

// QPushButton's own initStyleOption() is protected, so the option is filled in from outside. What
// is left out here, such as the pressed or checked state, the style cannot draw.
QStyleOptionButton optionOf(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.features = QStyleOptionButton::None;
    if (button.isFlat()) option.features |= QStyleOptionButton::Flat;
    if (button.menu()) option.features |= QStyleOptionButton::HasMenu;
    if (button.autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (button.isDown()) option.state |= QStyle::State_Sunken;
    if (button.isChecked()) option.state |= QStyle::State_On;
    if (!button.isFlat() && !button.isDown()) option.state |= QStyle::State_Raised;
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

// An icon may come out smaller than the size asked for; centring by the real size keeps the group
// from looking shifted.
QSize shownIconSize(const QPushButton& button) {
    return button.icon().actualSize(button.iconSize());
}

ButtonLabelRects labelRects(const QPushButton& button, const QStyleOptionButton& option) {
    const QRect area =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QSize iconSize = shownIconSize(button);
    // Example with a 20 wide icon and a 60 wide text. In an area of 100 the spare 20 is clamped to
    // a gap of 8, and the group of 88 starts 6 from the left. In an area of 80 nothing is spare,
    // so the gap is 4 and the text is cut to 56.
    const int naturalText = button.fontMetrics().horizontalAdvance(button.text());
    // The gap shrinks to the 4 that the button's size hint allows before the text is cut.
    const int gap =
        std::clamp(area.width() - iconSize.width() - naturalText, minIconTextGap, iconTextGap);
    const int roomForText = std::max(0, area.width() - iconSize.width() - gap);
    const int textWidth = std::min(roomForText, naturalText);
    const int groupLeft = area.left() + (area.width() - (iconSize.width() + gap + textWidth)) / 2;
    // A button that never had the property set gives false here, so its icon comes first.
    const bool iconFirst = !button.property(iconAfterTextProperty).toBool();
    // The leading item stands on the left in left to right, on the right in right to left.
    const bool iconOnLeft = iconFirst == (button.layoutDirection() == Qt::LeftToRight);
    ButtonLabelRects rects{
        QRect(QPoint(0, area.top() + (area.height() - iconSize.height()) / 2), iconSize),
        QRect(0, area.top(), textWidth, area.height())};
    if (iconOnLeft) {
        rects.icon.moveLeft(groupLeft);
        rects.text.moveLeft(groupLeft + iconSize.width() + gap);
    } else {
        rects.text.moveLeft(groupLeft);
        rects.icon.moveLeft(groupLeft + textWidth + gap);
    }
    return rects;
}

void paintButton(QPushButton& button) {
    const QStyleOptionButton option = optionOf(button);
    QStylePainter painter(&button);
    // Only the bevel is drawn by the style; the full button control would add the style's own
    // label under this one.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const ButtonLabelRects rects = labelRects(button, option);
    const bool enabled = button.isEnabled();
    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state = button.isChecked() ? QIcon::On : QIcon::Off;
    // Drawn at the screen's pixel ratio so that the icon stays sharp on scaled displays, and in
    // the mode and state that match the button.
    painter.drawPixmap(
        rects.icon.topLeft(),
        button.icon().pixmap(rects.icon.size(), button.devicePixelRatio(), mode, state));
    painter.setFont(button.font());
    painter.setPen(button.palette().color(enabled ? QPalette::Active : QPalette::Disabled,
                                          QPalette::ButtonText));
    // Cut only a text that is wider than its room (the measure of the shaped text and of the
    // elision differ by a pixel now and then).
    const QFontMetrics metrics = button.fontMetrics();
    const bool fits = metrics.horizontalAdvance(button.text()) <= rects.text.width();
    const QString text = fits ? button.text()
                              : metrics.elidedText(button.text(), Qt::ElideRight,
                                                   rects.text.width(), Qt::TextShowMnemonic);
    // A text that fits is drawn unclipped, so a pixel of difference in measuring cannot shave a
    // glyph. The & of a mnemonic is hidden.
    painter.drawText(
        rects.text,
        Qt::AlignCenter | Qt::TextSingleLine | Qt::TextHideMnemonic | (fits ? Qt::TextDontClip : 0),
        text);
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard focus shows as the style draws it on every other button.
        QStyleOptionFocusRect focus;
        // Copies only the part common to all style options, such as state and palette; the rect
        // that comes with it is then replaced by the focus rect.
        focus.QStyleOption::operator=(option);
        focus.rect =
            button.style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, &button);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace

void setIconAfterText(QPushButton* button, bool after) {
    button->setProperty(iconAfterTextProperty, after);
    // Setting a dynamic property does not repaint the button by itself.
    button->update();
}

ButtonLabelRects buttonLabelRects(const QPushButton& button) {
    return labelRects(button, optionOf(button));
}

bool ButtonPainter::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first because the filter sees every kind of event of the objects it
    // watches. Returning false leaves the event to the button's normal handling.
    if (event->type() != QEvent::Paint) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!paintedHere(button)) return false;
    paintButton(*button);
    // Stops the event here; otherwise the button's own painting would run over this one.
    return true;
}
