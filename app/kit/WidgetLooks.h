#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "kit/Theme.h"

class QAbstractButton;
class QFrame;
class QMenu;
class QScrollArea;
class QToolButton;
class QWidget;

// The looks a screen gives a widget beyond the theme's style sheet. Screens never write a style
// sheet: they pick a button variant, a box look or one of the named widget looks below, and
// the kit writes the sheet.

// ---- Buttons ----
// A push or tool button's look on top of the theme's button rules; an unset part keeps the
// theme's. Screens take one of the variants of ButtonVariant, never a look of their own.
struct ButtonLook {
    QColor fill{};  // background; invalid: the theme's
    QColor ink{};   // text colour; invalid: the theme's
    QColor edge{};  // border colour; invalid: the theme's border
    double edgeWidth = 1;
    bool noEdge = false;              // no border at all
    int radius = -1;                  // corner radius; -1: the theme's
    int padX = -1;                    // horizontal padding; -1: the theme's
    int padY = 0;                     // vertical padding, with padX
    std::optional<TextStyle> font{};  // font size and weight
    int weight = 0;                   // the font weight alone (0: not set)
    int fixedHeight = 0;              // min-height and max-height together (0: not set)
    int minHeight = 0;                // min-height (0: not set)
    bool textAtReadingStart = false;  // the text at the right edge, not centred
    bool textCentred = false;
    bool underline = false;
    QColor disabledFill{};  // the look while disabled; invalid: the same as enabled
    QColor disabledInk{};
};

// The looks of buttons, by the role the button plays. The theme's own three (filled by
// default, "outlined" and "text" through the variant property) need none of these.
namespace ButtonVariant {
// The red confirm button of a dialog that deletes or undoes.
ButtonLook danger();
// A coloured action of a contract page or sheet, in the given fill and text token.
ButtonLook tintedAction(QRgb fill, const TextStyle& font);
// A save button in green, grey while its write runs.
ButtonLook save(bool busy);
// A form's floating save button, grey while its write runs.
ButtonLook floatingSave(bool busy);
// A list's floating add button.
ButtonLook floatingAdd();
// The full-width save button of a sale form: its fill, grey while it cannot save.
ButtonLook formSave(QRgb fill, bool available);
// The green save button of the employee editor, grey while it cannot save.
ButtonLook editorSave(bool available);
// The quiet companion of a save button: a thin border, no fill.
ButtonLook quietOutlined();
// A filled button in the theme's navy that keeps its colour when pressed.
ButtonLook steadyNavy();
// The submit button of a dark start-up page: green, grey while disabled.
ButtonLook darkSubmit();
// The white button of a dark page.
ButtonLook lightOnDark();
// A text button's ink alone (on a dark page, or a quiet "skip").
ButtonLook inkOnly(const QColor& ink);
// The outlined buttons of the photo viewer, on its dark background.
ButtonLook photoViewerAction(bool destructive);
// The "collect" button of a due row.
ButtonLook collectRow();
// A button that shows a field's value and opens its picker (a date, a choice).
ButtonLook fieldPicker();
// The confirm button of a payment, in the colour of its tone; faded while disabled (but
// not while its write runs).
ButtonLook paymentConfirm(const QColor& fill, bool fadeWhenDisabled);
// An option pill over a list (the customers list's order and filter).
ButtonLook optionPill(bool highlighted);
// A filter chip of the grading list.
ButtonLook gradeChip(bool selected);
// A payment method's chip.
ButtonLook methodChip(bool selected);
// The calendar chip beside the home's period chips.
ButtonLook calendarChip(bool custom);
// The promise line of a month's sheet while a promise is held.
ButtonLook promiseHeld();
// An underlined link-like line.
ButtonLook link(QRgb ink);
// A round icon button on a tile, on a soft fill.
ButtonLook roundIcon();
// An icon button with no fill and no border.
ButtonLook bareIcon();
}  // namespace ButtonVariant

void setButtonLook(QAbstractButton* button, const ButtonLook& look);

// ---- Boxes ----
// A box's fill, edge, corners and padding (and the font of a field drawn as a box).
struct BoxLook {
    QColor fill{};    // background; invalid: none
    QColor fillTo{};  // with fill: a gradient from the reading start to the end
    QColor ink{};     // text (and a frame line's) colour; invalid: not set
    QColor edge{};    // border colour; invalid: no border set
    double edgeWidth = 1;
    bool noEdge = false;     // "no border" (a text inside a bordered box)
    bool edgeOnTop = false;  // the edge along the top side alone (a bar at a page's foot)
    int radius = 0;          // 0: square corners
    int padding = -1;        // padding on every side; -1: not set
    int padX = -1;           // horizontal padding with padY; -1: not set
    int padY = 0;
    std::optional<TextStyle> font{};
};

// Whom a box look reaches: the widget and every widget inside it (fields, labels), as a
// style sheet without a selector does; or the widget alone, found by its object name.
enum class LookReach { withChildren, widgetOnly };
void setBoxLook(QWidget* widget, const BoxLook& look, LookReach reach = LookReach::withChildren);

// A divider: a line of the border colour, one pixel thick.
QFrame* makeDivider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

// ---- Named widget looks ----
// The font of what is typed in a text field (a line edit or a plain text edit).
void setFieldFont(QWidget* field, const TextStyle& style);
// A scroll area that lets its parent's background show through.
void setTransparentScrollArea(QScrollArea* area);
// A horizontal strip of chips on white, with a thin scroll bar under it for the mouse.
void setChipStripLook(QScrollArea* bar, QWidget* strip);
// A drop-down menu with rows of a finger's height.
void setMenuLook(QMenu* menu);
// An icon button drawn as its icon alone in the colour ink, the one look of every icon button
// on a coloured bar: under the pointer, while pressed and while its menu is open, a faint round
// tint of ink stands behind it, so the icon reads on any background in every state (the
// style's own hover panel is white, and a white icon on it was a blank square, which stayed
// after a menu or a page it opened had closed, since the pointer never left the button).
void setIconButtonLook(QToolButton* button, const QColor& ink);
// A tool button that opens its menu at a tap, in the icon button's look (without Qt's arrow).
void setMenuButtonLook(QToolButton* button, const QColor& ink);
