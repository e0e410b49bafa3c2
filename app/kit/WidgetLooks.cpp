/*
 * Turns look structs into Qt style sheets and sets them on widgets. The ButtonVariant functions
 * only fill a ButtonLook; setButtonLook then writes its set parts as declarations through
 * buttonDeclarations, and setBoxLook does the same for a BoxLook. The remaining setters write a
 * fixed sheet for one kind of widget. Each setter replaces the widget's whole sheet, so two of
 * them on one widget do not add up: the last call wins.
 */
#include "kit/WidgetLooks.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

namespace {

QString pixels(int value) {
    return QString::number(value) + QStringLiteral("px");
}

// Style sheets name the vertical padding first, so the arguments swap: padding(16, 4) gives
// "padding: 4px 16px; ".
QString padding(int padX, int padY) {
    return QStringLiteral("padding: %1 %2; ").arg(pixels(padY), pixels(padX));
}

QString edge(double width, const QColor& color) {
    return QStringLiteral("border: %1px solid %2; ").arg(QString::number(width), cssColor(color));
}

QColor opaqueWhite() {
    return rgb(AppColor::white);
}

// Writes only the parts that are set, each ending in a space so that the pieces join. A later
// declaration of a property overrides an earlier one, so the order below matters for the font and
// the heights.
QString buttonDeclarations(const ButtonLook& look) {
    QString s;
    if (look.fill.isValid()) s += QStringLiteral("background: %1; ").arg(cssColor(look.fill));
    if (look.ink.isValid()) s += QStringLiteral("color: %1; ").arg(cssColor(look.ink));
    if (look.noEdge)
        s += QStringLiteral("border: none; ");
    else if (look.edge.isValid())
        s += edge(look.edgeWidth, look.edge);
    // 0 is a real radius here (square corners), so only a negative value counts as unset.
    if (look.radius >= 0) s += QStringLiteral("border-radius: %1; ").arg(pixels(look.radius));
    // padX switches both paddings on: with padX 12 and padY left at 0 the vertical padding becomes
    // 0 as well.
    if (look.padX >= 0) s += padding(look.padX, look.padY);
    if (look.font) s += cssFont(*look.font) + QLatin1Char(' ');
    // Comes after the font, so a weight given here wins over the one the font may carry.
    if (look.weight > 0) s += QStringLiteral("font-weight: %1; ").arg(look.weight);
    if (look.fixedHeight > 0)
        s += QStringLiteral("min-height: %1; max-height: %1; ").arg(pixels(look.fixedHeight));
    if (look.minHeight > 0) s += QStringLiteral("min-height: %1; ").arg(pixels(look.minHeight));
    if (look.textAtReadingStart) s += QStringLiteral("text-align: right; ");
    if (look.textCentred) s += QStringLiteral("text-align: center; ");
    if (look.underline) s += QStringLiteral("text-decoration: underline; ");
    return s;
}

}  // namespace

namespace ButtonVariant {

ButtonLook danger() {
    ButtonLook look;
    look.fill = rgb(AppColor::errorRed);
    look.ink = opaqueWhite();
    return look;
}

ButtonLook tintedAction(QRgb fill, const TextStyle& font) {
    ButtonLook look;
    look.fill = rgb(fill);
    look.ink = opaqueWhite();
    look.radius = Radius::control;
    look.padX = Space::xlNudge;
    look.font = font;
    look.disabledFill = rgb(AppColor::disabledFill);
    look.disabledInk = rgb(AppColor::disabledText);
    return look;
}

// The grey is picked here from busy, not by a disabled rule as in tintedAction, so the caller has
// to set the look again whenever busy changes.
ButtonLook save(bool busy) {
    ButtonLook look;
    look.fill = rgb(busy ? AppColor::disabledFill : AppColor::successGreen);
    look.ink = rgb(busy ? AppColor::disabledText : AppColor::white);
    look.radius = Radius::control;
    look.padX = Space::xlNudge;
    look.font = TextToken::tintedAction;
    return look;
}

ButtonLook floatingSave(bool busy) {
    ButtonLook look = save(busy);
    look.radius = Radius::xlNudge;
    look.padX = Space::xxl + Space::xxs;
    return look;
}

ButtonLook floatingAdd() {
    ButtonLook look;
    look.fill = rgb(AppColor::successGreen);
    look.ink = opaqueWhite();
    look.radius = Radius::xlNudge;
    look.padX = Space::xxlNudge;
    look.weight = 800;
    return look;
}

ButtonLook formSave(QRgb fill, bool available) {
    ButtonLook look;
    look.fill = rgb(available ? fill : AppColor::disabledFill);
    look.ink = rgb(available ? AppColor::white : AppColor::disabledText);
    look.radius = Radius::control;
    look.font = TextToken::darkLightButton;
    return look;
}

// Unlike in formSave, the text stays white on the grey fill. The look must be set again when
// available changes.
ButtonLook editorSave(bool available) {
    ButtonLook look;
    look.fill = rgb(available ? AppColor::successGreen : AppColor::disabledFill);
    look.ink = opaqueWhite();
    look.radius = Radius::control;
    look.weight = 800;
    return look;
}

ButtonLook quietOutlined() {
    ButtonLook look;
    // A transparent QColor is still valid, so it is written out and removes the theme's fill; an
    // invalid one would leave that fill in place.
    look.fill = QColor(Qt::transparent);
    look.ink = rgb(AppColor::nearBlackNavy);
    look.edge = rgb(AppColor::border);
    look.radius = Radius::control;
    look.padX = Space::xlNudge;
    look.font = TextToken::tintedAction;
    return look;
}

// Needs no rule for the pressed state: in Qt a widget's own sheet takes precedence over those of
// its parents and the application, even over their state rules.
ButtonLook steadyNavy() {
    ButtonLook look;
    look.fill = rgb(AppColor::darkNavy);
    look.ink = opaqueWhite();
    look.radius = Radius::control;
    return look;
}

ButtonLook darkSubmit() {
    ButtonLook look;
    look.fill = rgb(AppColor::successGreen);
    look.ink = opaqueWhite();
    look.radius = Radius::control;
    look.textCentred = true;
    look.disabledFill = rgb(AppColor::disabledFill);
    look.disabledInk = rgb(AppColor::disabledText);
    return look;
}

ButtonLook lightOnDark() {
    ButtonLook look;
    look.fill = opaqueWhite();
    look.ink = rgb(AppColor::darkNavy);
    look.radius = Radius::control;
    return look;
}

ButtonLook inkOnly(const QColor& ink) {
    ButtonLook look;
    look.ink = ink;
    return look;
}

ButtonLook photoViewerAction(bool destructive) {
    ButtonLook look;
    look.ink = destructive ? rgb(AppColor::errorOnDark) : opaqueWhite();
    look.edge = look.ink;
    look.fill =
        destructive ? withOpacity(AppColor::errorRed, 0.16) : withOpacity(AppColor::white, 0.08);
    look.radius = Radius::control;
    look.padX = Space::m;
    look.padY = Space::m;
    look.font = TextToken::strongTextButton;
    return look;
}

ButtonLook collectRow() {
    ButtonLook look;
    look.fill = rgb(AppColor::successGreen);
    look.ink = opaqueWhite();
    look.noEdge = true;
    look.radius = Radius::l;
    look.padX = Space::xlNudge;
    look.font = TextToken::collectButton;
    return look;
}

ButtonLook fieldPicker() {
    ButtonLook look;
    look.fill = opaqueWhite();
    look.edge = rgb(AppColor::border);
    look.radius = Radius::l;
    look.ink = rgb(AppColor::darkNavy);
    look.font = TextToken::fieldText;
    look.textAtReadingStart = true;
    look.padX = Space::lNudge;
    return look;
}

ButtonLook paymentConfirm(const QColor& fill, bool fadeWhenDisabled) {
    ButtonLook look;
    look.fill = fill;
    look.noEdge = true;
    look.radius = Radius::xl;
    // Without fading, the disabled fill repeats the normal one, so the background does not change
    // while disabled.
    look.disabledFill = fadeWhenDisabled ? withOpacity(fill, 0.45) : fill;
    return look;
}

ButtonLook optionPill(bool highlighted) {
    ButtonLook look;
    look.fill = rgb(highlighted ? AppColor::darkNavy : AppColor::white);
    look.ink = rgb(highlighted ? AppColor::white : AppColor::darkNavy);
    // When highlighted, the border takes the fill's colour instead of going away, so the pill
    // keeps its size in both states.
    look.edge = rgb(highlighted ? AppColor::darkNavy : AppColor::border);
    look.radius = ControlHeight::chip / 2;
    look.padX = Space::l;
    look.font = TextToken::pill;
    return look;
}

ButtonLook gradeChip(bool selected) {
    ButtonLook look;
    look.fill = rgb(selected ? AppColor::darkNavy : AppColor::chipIdle);
    look.ink = rgb(selected ? AppColor::white : AppColor::darkNavy);
    look.radius = ControlHeight::chipSmall / 2;
    look.padX = Space::lNudge;
    look.font = selected ? TextToken::chipSelected : TextToken::chip;
    return look;
}

ButtonLook methodChip(bool selected) {
    ButtonLook look;
    look.minHeight = ControlHeight::chip;
    look.radius = Radius::control;
    look.noEdge = true;
    look.padX = Space::l;
    look.font = selected ? TextToken::methodChipSelected : TextToken::methodChip;
    look.fill = rgb(selected ? AppColor::darkNavy : AppColor::softBlueGrey);
    look.ink = rgb(selected ? AppColor::white : AppColor::darkNavy);
    return look;
}

ButtonLook calendarChip(bool custom) {
    ButtonLook look;
    look.noEdge = true;
    // Half of the fixed height set below, which rounds the ends fully; change the two together.
    look.radius = ControlHeight::chip / 2;
    look.padX = Space::mNudge;
    look.fixedHeight = ControlHeight::chip;
    look.ink = opaqueWhite();
    look.fill = rgb(custom ? AppColor::darkNavy : AppColor::chipIdle);
    return look;
}

ButtonLook promiseHeld() {
    ButtonLook look;
    look.fill = rgb(AppColor::paleAmber);
    look.ink = rgb(AppColor::warningAmber);
    return look;
}

ButtonLook link(QRgb ink) {
    ButtonLook look;
    look.ink = rgb(ink);
    look.underline = true;
    look.noEdge = true;
    look.fill = QColor(Qt::transparent);
    look.textAtReadingStart = true;
    // 0 and not the unset -1: this writes a zero padding, which drops the theme's and lets the
    // text begin at the edge.
    look.padX = 0;
    return look;
}

ButtonLook roundIcon() {
    ButtonLook look;
    look.noEdge = true;
    look.radius = IconSize::smallButton / 2;
    look.fill = rgb(AppColor::softBlueGrey);
    return look;
}

ButtonLook bareIcon() {
    ButtonLook look;
    look.noEdge = true;
    look.fill = QColor(Qt::transparent);
    return look;
}

}  // namespace ButtonVariant

// The sheet names the button's type, which also matches subclasses. A button that is no tool
// button is taken for a push button, so the rule has no effect on other kinds such as a check box.
void setButtonLook(QAbstractButton* button, const ButtonLook& look) {
    const QString type = qobject_cast<QToolButton*>(button) ? QStringLiteral("QToolButton")
                                                            : QStringLiteral("QPushButton");
    QString sheet = QStringLiteral("%1 { %2}").arg(type, buttonDeclarations(look));
    if (look.disabledFill.isValid() || look.disabledInk.isValid()) {
        // The other parts stay unset in this second look, so the disabled rule holds colours
        // alone, and the corners, padding and font still come from the first rule.
        ButtonLook disabled;
        disabled.fill = look.disabledFill;
        disabled.ink = look.disabledInk;
        sheet += QStringLiteral(" %1:disabled { %2}").arg(type, buttonDeclarations(disabled));
    }
    button->setStyleSheet(sheet);
}

void setBoxLook(QWidget* widget, const BoxLook& look, LookReach reach) {
    QString s;
    if (look.fill.isValid() && look.fillTo.isValid())
        s += QStringLiteral(
                 "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); ")
                 .arg(cssColor(look.fill), cssColor(look.fillTo));
    else if (look.fill.isValid())
        s += QStringLiteral("background: %1; ").arg(cssColor(look.fill));
    if (look.ink.isValid()) s += QStringLiteral("color: %1; ").arg(cssColor(look.ink));
    // noEdge wins over both kinds of edge, and edgeOnTop does nothing without an edge colour.
    if (look.noEdge)
        s += QStringLiteral("border: none; ");
    else if (look.edge.isValid() && look.edgeOnTop)
        s += QStringLiteral("border-top: %1px solid %2; ")
                 .arg(QString::number(look.edgeWidth), cssColor(look.edge));
    else if (look.edge.isValid())
        s += edge(look.edgeWidth, look.edge);
    if (look.radius > 0) s += QStringLiteral("border-radius: %1; ").arg(pixels(look.radius));
    if (look.padding >= 0) s += QStringLiteral("padding: %1; ").arg(pixels(look.padding));
    // Comes after the all-round padding and replaces it: padding 8 with padX 12 and padY 0 ends as
    // 0 above and below and 12 at the sides.
    if (look.padX >= 0) s += padding(look.padX, look.padY);
    if (look.font) s += cssFont(*look.font);
    if (reach == LookReach::widgetOnly) {
        // The selector needs the name, so it must be set before this call and kept afterwards. A
        // descendant of the same name would match as well.
        Q_ASSERT(!widget->objectName().isEmpty());
        s = QStringLiteral("#%1 { %2 }").arg(widget->objectName(), s);
    }
    widget->setStyleSheet(s);
}

// Only the thickness is fixed; the length is left to the layout. The line is the frame's
// background, not a frame shape.
QFrame* makeDivider(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(Size::hairline);
    else
        line->setFixedWidth(Size::hairline);
    BoxLook look;
    look.fill = rgb(AppColor::border);
    setBoxLook(line, look);
    return line;
}

// Replaces the field's sheet, so a field that also has a box look must get its font through
// BoxLook::font. A field that is no plain text edit is treated as a line edit.
void setFieldFont(QWidget* field, const TextStyle& style) {
    const QString type = qobject_cast<QPlainTextEdit*>(field) ? QStringLiteral("QPlainTextEdit")
                                                              : QStringLiteral("QLineEdit");
    field->setStyleSheet(QStringLiteral("%1 { %2 }").arg(type, cssFont(style)));
}

void setTransparentScrollArea(QScrollArea* area) {
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

// The markers are filled by number: %1 white, %2 the border colour, %3 the bar's height, %4 the
// handle's corners, %5 its least width. The least width keeps the handle easy to grab in a long
// strip, and the zero-width add and sub lines remove the arrow buttons.
void setChipStripLook(QScrollArea* bar, QWidget* strip) {
    bar->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }"
                                      "QScrollBar:horizontal { height: %3; background: %1; }"
                                      "QScrollBar::handle:horizontal { background: %2; "
                                      "border-radius: %4; min-width: %5; }"
                                      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }")
                           .arg(cssColor(AppColor::white), cssColor(AppColor::border),
                                pixels(Size::handleHeight), pixels(Radius::xs),
                                pixels(ControlHeight::chip)));
    BoxLook look;
    look.fill = opaqueWhite();
    // The strip covers the bar's own background and so gets the white itself. The fill also
    // reaches the chips inside, unless their own sheets override it.
    setBoxLook(strip, look);
}

void setMenuLook(QMenu* menu) {
    // The family too: a menu is a window of its own, which the desktop gives its menu font.
    menu->setStyleSheet(QStringLiteral("QMenu { font-family: \"%4\"; }"
                                       "QMenu::item { min-height: %1; padding: 0 %2; %3 }")
                            .arg(pixels(ControlHeight::field), pixels(Space::xlNudge),
                                 cssFont(TextToken::menuItem), appFontFamily()));
}

// With InstantPopup a press opens the menu and the button's own action is not triggered. The arrow
// is removed by the menu-indicator rule in setIconButtonLook.
void setMenuButtonLook(QToolButton* button, const QColor& ink) {
    button->setPopupMode(QToolButton::InstantPopup);
    setIconButtonLook(button, ink);
}

// Reads the icon size and the minimum size, so set both before this call. ink colours only the
// tint here; the icon has to come in its own colour.
void setIconButtonLook(QToolButton* button, const QColor& ink) {
    button->setAutoRaise(true);
    QColor tint = ink;
    tint.setAlpha(iconButtonTintAlpha);
    // A round button of a finger's reach around the icon.
    const int side =
        std::max({button->iconSize().width(), button->iconSize().height(), button->minimumWidth(),
                  button->minimumHeight(), int(IconSize::smallButton)});
    // Making the minimum square keeps the tint round: if a minimum width of 56 is the largest
    // value, the button becomes 56 by 56 with a radius of 28. Another call finds the same side
    // again.
    button->setMinimumSize(side, side);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: %1; }"
                       "QToolButton:hover, QToolButton:pressed, QToolButton:open { background: "
                       "%2; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(pixels(side / 2), cssColor(tint)));
}
