/*
 * Builds the controls the program's pages share and sets how the mouse wheel treats them. Tappable
 * pieces mostly derive from TapSurface, which turns a click or a key into one callback and leaves
 * pressed_ for the subclass to paint from. The card-like tiles first build a body widget in a free
 * function and hand it with the callback to PressCard. Two event filters handle the wheel: one
 * moves a single strip sideways, the other watches the whole application and remembers which
 * widget the user chose.
 */
#include "kit/SharedControls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <optional>

#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "platform/Platform.h"

namespace {
QColor navy() {
    return QColor::fromRgb(AppColor::darkNavy);
}

QColor white(double opacity = 1.0) {
    return withOpacity(AppColor::white, opacity);
}

// The format is fixed to plain text, so a name or caption holding angle brackets shows as typed
// instead of being read as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new WrapLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A surface painted with a fill, an optional border and a corner radius; with a gradient, the
// gradient's stops run diagonally from the top right to the bottom left instead of the fill.
class Surface : public QWidget {
  public:
    Surface(QColor fill, QColor border, double borderWidth, double radius, QWidget* parent)
        : QWidget(parent),
          fill_(fill),
          border_(border),
          borderWidth_(borderWidth),
          radius_(radius) {}
    // Left unset, the surface paints fill_. Builders set it right after construction; setting it
    // does not itself ask for a repaint.
    std::optional<QGradientStops> gradient;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the box shrinks by half the border: with 1.8 it moves
        // in 0.9 on each side and the whole stroke stays inside the widget.
        const double inset = borderWidth_ / 2;
        const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // No border has to mean Qt::NoPen: a QPen of width 0 is a hairline in Qt, not an absent
        // line.
        p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
        if (gradient) {
            QLinearGradient g(rect().topRight(), rect().bottomLeft());
            g.setStops(*gradient);
            p.setBrush(g);
        } else {
            p.setBrush(fill_);
        }
        p.drawRoundedRect(r, radius_, radius_);
    }

  private:
    QColor fill_, border_;
    double borderWidth_, radius_;
};
}  // namespace

// ---------------------------------------------------------------------------------------------

void paintRoundedFill(QWidget& widget, const QColor& color, qreal radius) {
    // Opens its own painter on the widget, so call it from that widget's paintEvent and not while
    // another painter is active there.
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(widget.rect()), radius, radius);
}

QWidget* diagonalGradientBox(const QColor& from, const QColor& to, qreal radius, QWidget* parent) {
    // The fill handed over here is not painted, since the gradient set next takes its place: from
    // at the top right, to at the bottom left.
    auto* box = new Surface(from, Qt::transparent, 0, radius, parent);
    box->gradient = QGradientStops{{0, from}, {1, to}};
    return box;
}

namespace {

// A page's scroll area, whose viewport may stop short of its foot.
class PageScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    // setViewportMargins() is protected in Qt, which is why the scroll area needs a subclass to
    // offer it.
    void setRoomUnder(int room) { setViewportMargins(0, 0, 0, room); }
};

}  // namespace

// Callers add their rows to the returned column. The scroll area owns the PageBody set on it, and
// being resizable it fits that body to the viewport instead of leaving it at its size hint.
ScrollingColumn buildScrollingColumn(int spacing, int maxWidth, QWidget* parent) {
    auto* scroll = new PageScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(spacing);
    scroll->setWidget(new PageBody(list, maxWidth));
    return {scroll, column};
}

void keepRoomUnderFloatingButton(const ScrollingColumn& list, int room) {
    // Only a scroll area made by buildScrollingColumn() has this setting; with another kind the
    // cast gives null and the call does nothing.
    if (auto* page = dynamic_cast<PageScrollArea*>(list.scroll)) page->setRoomUnder(room);
}

// With this attribute Qt repaints only the newly uncovered part on a resize: a list growing from
// 2000 to 2100 pixels repaints the lower 100. It must not be set on a widget whose own painting
// depends on its size, such as a centred text or a border.
void paintOnlyWhatGrows(const ScrollingColumn& list) {
    // Both paint nothing of their own: their children are repainted when they move or resize.
    list.scroll->widget()->setAttribute(Qt::WA_StaticContents);
    list.column->parentWidget()->setAttribute(Qt::WA_StaticContents);
}

// A radius of half the side makes a circle (46 and 23), a smaller one a rounded square (46 and
// 13). The style sheet paints the fill, the pixmap the glyph on top.
QLabel* glyphBadge(char16_t glyph, int side, int glyphSize, const QColor& glyphColor,
                   const QColor& fill, int radius, QWidget* parent) {
    auto* badge = new QLabel(parent);
    badge->setFixedSize(side, side);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(glyphPixmap(glyph, glyphSize, glyphColor));
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(fill)).arg(radius));
    return badge;
}

QLabel* glyphBadge(const IconGlyph& icon, int side, int glyphSize, const QColor& glyphColor,
                   const QColor& fill, int radius, QWidget* parent) {
    QLabel* badge = glyphBadge(icon.glyph, side, glyphSize, glyphColor, fill, radius, parent);
    // Replaces the pixmap made from the bare character with one made for the reading direction.
    // The badge has to exist first, as the direction comes from it and its parent; it is read
    // once, so a later change of direction does not redraw the glyph.
    badge->setPixmap(glyphPixmap(icon, glyphSize, glyphColor, badge->layoutDirection()));
    return badge;
}

QPushButton* flatTextButton(const QString& text, const QColor& color, bool bold, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1;%2 }")
            .arg(cssColor(color), bold ? QStringLiteral(" font-weight: 700;") : QString()));
    return button;
}

namespace {

// Turns upright wheel movement over a strip into horizontal scrolling. It is a child of the strip
// it points to, so it needs no separate clean-up.
class SidewaysWheel : public QObject {
  public:
    explicit SidewaysWheel(QAbstractScrollArea* strip) : QObject(strip), strip_(strip) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A sideways turn (a touchpad) Qt handles itself; an upright one moves the strip along.
        if (delta.y() == 0 || std::abs(delta.x()) >= std::abs(delta.y())) return false;
        QScrollBar* bar = strip_->horizontalScrollBar();
        // With nothing to scroll sideways the turn is passed on instead of being handled here.
        if (bar->maximum() <= bar->minimum()) return false;
        // One notch of a common wheel is 120 units of angle. With a single step of 20 and 3 lines
        // per notch the step is 60: a notch down (-120) adds 60 to the bar, half a notch adds 30.
        // setValue() keeps the result inside the bar's range.
        const int step = bar->singleStep() * QApplication::wheelScrollLines();
        bar->setValue(bar->value() - delta.y() * step / 120);
        return true;
    }

  private:
    QAbstractScrollArea* strip_;
};

}  // namespace

void scrollSidewaysWithWheel(QAbstractScrollArea* strip) {
    // The filter goes on the viewport, as that is the widget under the pointer that gets the wheel
    // events, not the scroll area around it.
    strip->viewport()->installEventFilter(new SidewaysWheel(strip));
}

namespace {

// A control whose value the wheel turns. Scroll bars are left alone: they are the page's own.
bool wheelTurnsValue(const QWidget* w) {
    // Has to come before the slider test below: a QScrollBar is a QAbstractSlider too and would
    // count as a value control.
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w);
}

// The control whose value a wheel over w would turn: w itself, or the control w is a part of
// (a spin box's or an editable drop-down's text), or null.
QWidget* valueControlAt(QWidget* w) {
    // The climb tests each widget before its boundary, and ends at a window or a scroll area. So a
    // wheel over a drop-down's open list finds the list's scroll area first and gets null: the
    // list scrolls, and the drop-down it belongs to is not taken for the target.
    for (; w; w = w->parentWidget()) {
        if (wheelTurnsValue(w)) return w;
        if (w->isWindow() || qobject_cast<QAbstractScrollArea*>(w)) return nullptr;
    }
    return nullptr;
}

// The user chose the focus: a click, Tab or a shortcut. The program's own moves of the focus
// (a rebuilt view handing it on, a page that opens) choose nothing.
bool userChoseFocus(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Filters the events of the whole application so that the wheel changes a value only in the
// control the user chose. Focus changes and clicks update chosen_, polishing adjusts focus
// policies, and the wheel case decides by chosen_. Only the wheel case can return true; the others
// just observe and let the event go on.
class FocusedWheelOnly : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                noteFocus(watched, static_cast<QFocusEvent*>(event)->reason());
                return false;
            case QEvent::MouseButtonPress:
                noteClick(watched);
                return false;
            case QEvent::Polish:
                takeNoFocusFromTheWheel(watched);
                return false;
            case QEvent::Wheel:
                return keepForTheChosen(watched, static_cast<QWheelEvent*>(event));
            default:
                return false;
        }
    }

  private:
    void noteFocus(QObject* watched, Qt::FocusReason reason) {
        auto* w = qobject_cast<QWidget*>(watched);
        // An application filter also sees events of objects that are no widgets, such as native
        // windows; those are skipped.
        if (!w) return;
        if (userChoseFocus(reason)) {
            chosen_ = w;
            return;
        }
        // Into a drop-down's open list or a menu and back, or to another window and back, the
        // focus comes back to the widget that had it: the user's choice stays as it was.
        const bool andBack = reason == Qt::ActiveWindowFocusReason ||
                             reason == Qt::PopupFocusReason ||
                             w->window()->windowType() == Qt::Popup;
        // A focus move made by the program forgets the choice: a rebuilt form that puts the focus
        // on its first spin box does not let a passing wheel change that number.
        if (!andBack) chosen_ = nullptr;
    }

    // A click on a control the program had put the focus on chooses it too (Qt gives the focus
    // before the press, so a control that had it hears of no new focus).
    void noteClick(QObject* watched) {
        QWidget* control = valueControlAt(qobject_cast<QWidget*>(watched));
        // Without the focus test, a press on a control that takes no focus would mark whichever
        // unrelated widget holds the focus as chosen.
        if (control && control->hasFocus()) chosen_ = QApplication::focusWidget();
    }

    // Runs at polish, after the control's constructor has set its policy. Qt::WheelFocus contains
    // the Tab and click bits of StrongFocus as well, so the whole mask is compared; a test for
    // non-zero would match nearly every control. Tab and click go on giving the focus afterwards.
    static void takeNoFocusFromTheWheel(QObject* watched) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !wheelTurnsValue(w)) return;
        // Qt's drop-downs and spin boxes take the focus from the wheel, and so the value.
        if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }

    // Returns false when the event should go on as usual, either because no value control is under
    // the pointer or because it is the chosen one. Otherwise it returns true, after offering the
    // turn to the scroll areas around the control from the inside out.
    bool keepForTheChosen(QObject* watched, QWheelEvent* wheel) {
        QWidget* control = valueControlAt(qobject_cast<QWidget*>(watched));
        if (!control) return false;
        // The control the user chose turns its value (its text part passes the wheel up to it).
        if (control->hasFocus() && chosen_ && chosen_ == QApplication::focusWidget()) return false;
        // Not this control's turn: the page it stands in scrolls instead, or the one around
        // that page once this one is at its end.
        for (QWidget* up = control->parentWidget(); up;
             up = up->isWindow() ? nullptr : up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            // An area counts only if the control lies in its viewport, that is, in what it
            // scrolls; a control placed elsewhere on the area would not move with it.
            if (!area || !area->viewport()->isAncestorOf(control)) continue;
            // The new event needs the pointer's position in the viewport's coordinates; the angle,
            // buttons, phase and device are copied unchanged, so the page scrolls as if the wheel
            // had been turned over it directly.
            const QPointF at = area->viewport()->mapFromGlobal(wheel->globalPosition());
            QWheelEvent onPage(at, wheel->globalPosition(), wheel->pixelDelta(),
                               wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source(),
                               wheel->pointingDevice());
            // This event passes through the same filter again, but does not loop: from a viewport
            // valueControlAt() climbs to its scroll area, gives null, and the event is let
            // through.
            QCoreApplication::sendEvent(area->viewport(), &onPage);
            if (onPage.isAccepted()) break;
        }
        // Swallowed even if no area took the turn, so that on a page that cannot scroll the
        // control's value still stays as it was.
        wheel->accept();
        return true;
    }

    // Becomes null when the widget is deleted, so a rebuilt page leaves no dangling choice and a
    // new widget at the same address is not mistaken for the old one.
    QPointer<QWidget> chosen_;
};

}  // namespace

// A second call for the same application does nothing. The filter is the application's child, so
// it goes with it, the pointer turns null, and a later application gets a filter of its own.
// Controls polished before this call keep their wheel focus, so call it before any page is shown.
void wheelChangesOnlyFocusedValues(QApplication& application) {
    static QPointer<FocusedWheelOnly> rule;
    if (rule && rule->parent() == &application) return;
    rule = new FocusedWheelOnly(&application);
    application.installEventFilter(rule);
}

TapSurface::TapSurface(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        // A tap takes the focus, as a button's click does: the user's attention is on the
        // control, and a sheet it opens gives the focus back to it, never to a field the user
        // had left.
        setFocusPolicy(Qt::StrongFocus);
    }
}

// Sets the cursor and focus policy both ways, because an empty callback turns a tappable surface
// back into a plain one that takes no focus.
void TapSurface::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
}

// The check is needed here too, since the key handler calls this without one.
void TapSurface::tap() {
    if (isTappable()) onTap_();
}

void TapSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isTappable()) {
        pressed_ = true;
        update();
    }
    // Accepted whatever the button and even without a callback, so a press on the surface does not
    // also press the card or page beneath it.
    event->accept();
}

void TapSurface::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed look is cleared before the callback runs, and the callback comes last, so no
    // member is used here after it. A release outside the surface cancels the tap.
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && rect().contains(event->position().toPoint())) tap();
}

void TapSurface::keyPressEvent(QKeyEvent* event) {
    // These keys end here even when there is nothing to tap; any other goes to QWidget, which lets
    // the parent have it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapSurface::leaveEvent(QEvent*) {
    // Once the pointer has left, a later release finds pressed_ false and makes no tap.
    pressed_ = false;
    update();
}

// ---------------------------------------------------------------------------------------------

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The share of its full size at which the text fits: a text 150 wide in a label of 100 gives 0.67.
// Text that fits, or an empty one, gives 1, so text is only ever shrunk.
double FittedLabel::fittedScale() const {
    const int needed = fontMetrics().horizontalAdvance(text());
    return needed <= width() || needed == 0 ? 1.0 : static_cast<double>(width()) / needed;
}

void FittedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double k = fittedScale();
    QFont f = font();
    // Works on the pixel size, so the label's font must be set in pixels. The product is cut to a
    // whole number, never rounded up past the width: 16 at 0.67 becomes 10. Below 6 pixels it
    // stops shrinking, and a longer text no longer fits whole.
    if (k < 1.0) f.setPixelSize(std::max(6, static_cast<int>(f.pixelSize() * k)));
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // Ignored lets a layout make the label narrower than its text; without it the text's full
    // width would be asked for and there would be little to elide.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(QLabel::text(), Qt::ElideRight,
                                    std::max(0, contentsRect().width()));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // As a QLabel does: a leading alignment stands on the right in right to left.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // The alignment is already turned for the reading direction, and AlignAbsolute keeps the
    // painter from mirroring it a second time.
    p.drawText(contentsRect(), static_cast<int>(align | Qt::AlignAbsolute) | Qt::TextSingleLine,
               shownText());
}

// ---------------------------------------------------------------------------------------------

namespace {
// Made without a parent, because it is built before the card that receives it exists. The radius
// 14 is given to both surface and shadows and has to stay the same in both; the two stretches keep
// icon and label together in the middle.
QWidget* choiceTileBody(const QString& label, bool selected, int minWidth,
                        std::optional<char16_t> icon) {
    const QColor border = selected ? navy() : QColor::fromRgb(AppColor::border);
    auto* body = new Surface(selected ? navy() : white(), border, 1.8, 14, nullptr);
    body->setMinimumSize(minWidth, 58);
    applyShadows(body, selected ? shadowFor(navy()) : cardShadows(), 14);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    row->addStretch(1);
    if (icon) {
        row->addWidget(
            new IconLabel(*icon, 22, selected ? white() : QColor::fromRgb(AppColor::muted), body));
    }
    auto* text = plainLabel(label, body, "choiceTileLabel");
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    styleText(text, TextToken::choiceTile, selected ? white() : navy());
    row->addWidget(text);
    row->addStretch(1);
    return body;
}
}  // namespace

// The colours are worked out once from selected while the body is built; the member and the
// property only record that state for others to read.
ChoiceTile::ChoiceTile(const QString& label, bool selected, std::function<void()> onTap,
                       int minWidth, std::optional<char16_t> icon, QWidget* parent)
    : PressCard(choiceTileBody(label, selected, minWidth, icon), std::move(onTap), parent),
      selected_(selected),
      label_(label) {
    setObjectName(QStringLiteral("choiceTile"));
    setProperty("selected", selected);
}

SegmentedChoice::SegmentedChoice(const QString& title, const QList<Option>& options,
                                 const QVariant& current,
                                 std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("segmentedChoice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        auto* t = plainLabel(title, this, "segmentedTitle");
        styleText(t, TextToken::fieldLabel, navy());
        column->addWidget(t);
        column->addSpacing(10);
    }
    auto* box = new QWidget(this);
    auto* flow = new FlowLayout(box, 10, 10);
    for (const Option& option : options) {
        const QVariant value = option.second;
        // A tap only reports the option's value through onChanged; nothing here moves the selected
        // look to another tile. Options with equal values would all look selected, and a current
        // value that matches none leaves every tile unselected. The value is captured by copy, as
        // the list of options need not outlive the constructor.
        auto* tile = new ChoiceTile(
            option.first, value == current,
            [onChanged, value] {
                if (onChanged) onChanged(value);
            },
            68, std::nullopt, box);
        flow->addWidget(tile);
        tiles_.append(tile);
    }
    column->addWidget(box);
}

// ---------------------------------------------------------------------------------------------

namespace {
// shown is the colour painted, given the one the caller asked for. They differ on a disabled tile,
// which is painted paler and gets no shadow; an enabled one casts a shadow in the given colour.
QWidget* actionTileBody(const IconGlyph& icon, const QString& title, const QString& subtitle,
                        QColor shown, bool enabled, QColor given) {
    auto* body = new Surface(shown, Qt::transparent, 0, 18, nullptr);
    // Runs from slightly lighter at the top right (4% towards white) to darker at the bottom left
    // (16% towards black).
    body->gradient = QGradientStops{{0, mixColors(shown, white(), 0.04)},
                                    {1, mixColors(shown, QColor::fromRgb(AppColor::black), 0.16)}};
    body->setMinimumHeight(72);
    if (enabled) applyShadows(body, shadowFor(given), 18);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(0);
    // Reading order (right to left): the icon square, the texts, the arrow circle.
    row->addWidget(glyphBadge(icon, 46, 26, white(), white(41 / 255.0), 13, body));
    row->addSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* t = plainLabel(title, body, "actionTileTitle");
    t->setWordWrap(true);
    styleText(t, TextToken::actionTileTitle, white());
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = plainLabel(subtitle, body, "actionTileSubtitle");
        s->setWordWrap(true);
        styleText(s, TextToken::actionTileSubtitle, white(0.82));
        texts->addWidget(s);
    }
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(glyphBadge(Heading::forward, 32, 24, white(0.9), white(33 / 255.0), 16, body));
    return body;
}
}  // namespace

// Without a callback the tile is mixed 62% towards the border colour and disabled. onTap is copied
// to the base and not moved, because the base is initialised first and both shown_ and
// setEnabled() still test it afterwards.
ActionTile::ActionTile(const IconGlyph& icon, const QString& title, const QString& subtitle,
                       QColor color, std::function<void()> onTap, QWidget* parent)
    : PressCard(
          actionTileBody(icon, title, subtitle,
                         onTap ? color : mixColors(color, QColor::fromRgb(AppColor::border), 0.62),
                         static_cast<bool>(onTap), color),
          onTap, parent),
      shown_(onTap ? color : mixColors(color, QColor::fromRgb(AppColor::border), 0.62)) {
    setObjectName(QStringLiteral("actionTile"));
    setEnabled(static_cast<bool>(onTap));
}

// ---------------------------------------------------------------------------------------------

TintedActionButton::TintedActionButton(QWidget* icon, const QString& label, QColor color,
                                       std::function<void()> onTap, QWidget* parent)
    : TapSurface(std::move(onTap), parent), color_(color) {
    setObjectName(QStringLiteral("tintedActionButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(7);
    row->addStretch(1);
    // The icon may be null, and the label then stands alone in the middle; a given one is taken
    // over by the button through the layout.
    if (icon) row->addWidget(icon);
    label_ = new FittedLabel(label, this);
    label_->setObjectName(QStringLiteral("tintedActionLabel"));
    styleText(label_, TextToken::tintedAction, color);
    label_->setMinimumWidth(0);
    row->addWidget(label_, 0);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The width does not depend on the label, only the height comes from the layout. Buttons side by
// side thus share a row evenly, and a long label shrinks in its FittedLabel instead of pushing its
// neighbours.
QSize TintedActionButton::sizeHint() const {
    return QSize(80, QWidget::sizeHint().height());
}
QSize TintedActionButton::minimumSizeHint() const {
    return QSize(40, QWidget::minimumSizeHint().height());
}

void TintedActionButton::paintEvent(QPaintEvent*) {
    paintRoundedFill(*this, withOpacity(color_, pressed_ ? 0.18 : 0.10));
}

IconCaptionButton::IconCaptionButton(char16_t icon, const QString& caption,
                                     std::function<void()> onTap, QWidget* parent)
    : TapSurface(std::move(onTap), parent) {
    setObjectName(QStringLiteral("iconCaptionButton"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 10, 4, 10);
    column->setSpacing(5);
    column->addWidget(new IconLabel(icon, 24, navy(), this), 0, Qt::AlignHCenter);
    auto* text = plainLabel(caption, this, "iconCaption");
    text->setAlignment(Qt::AlignCenter);
    styleText(text, TextToken::iconCaption, navy());
    text->setMinimumWidth(0);
    column->addWidget(text);
}

void IconCaptionButton::paintEvent(QPaintEvent*) {
    // At rest nothing is painted, so whatever lies behind the button shows through.
    if (pressed_) paintRoundedFill(*this, withOpacity(AppColor::darkNavy, 0.08));
}

CardMenuAction::CardMenuAction(const IconGlyph& icon, const QString& label,
                               std::function<void()> onTap, QColor color, QWidget* parent)
    : TapSurface(std::move(onTap), parent) {
    setObjectName(QStringLiteral("cardMenuAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 11, 4, 11);
    row->setSpacing(8);
    auto* slot = new QWidget(this);
    // The slot has a fixed size, so the labels of actions stacked in a menu start at the same
    // place whatever their icons measure.
    slot->setFixedSize(28, 28);
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(new IconLabel(icon, 24, color, slot), 0, Qt::AlignCenter);
    row->addWidget(slot);
    auto* text = plainLabel(label, this, "cardMenuLabel");
    text->setWordWrap(true);
    styleText(text, TextToken::cardMenuAction, color);
    row->addWidget(text, 1);
}

void CardMenuAction::paintEvent(QPaintEvent*) {
    if (pressed_) paintRoundedFill(*this, withOpacity(AppColor::darkNavy, 0.08));
}

PhotoCornerButton::PhotoCornerButton(std::function<void()> onTap, QWidget* parent)
    : TapSurface(std::move(onTap), parent) {
    setObjectName(QStringLiteral("photoCornerButton"));
    setFixedSize(34, 34);
}

void PhotoCornerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(AppColor::black, (pressed_ ? 180 : 140) / 255.0));
    p.drawEllipse(rect());
    // Centres the 20 pixel cross in the 34 pixel button: (34 - 20) / 2 = 7. Changing either size
    // means changing this offset.
    p.drawPixmap(QPointF(7, 7), glyphPixmap(Glyph::close, 20, white()));
}

PhotoSlotPlaceholder::PhotoSlotPlaceholder(const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("photoSlotPlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(glyphBadge(Glyph::addAPhoto, 46, 24, navy(),
                                 QColor::fromRgb(AppColor::softBlueGrey), 23, this),
                      0, Qt::AlignHCenter);
    auto* text = plainLabel(caption, this, "photoSlotCaption");
    text->setAlignment(Qt::AlignCenter);
    styleText(text, TextToken::photoCaption, navy());
    column->addWidget(text);
    column->addStretch(1);
}

// ---------------------------------------------------------------------------------------------

LookupCodeLine::LookupCodeLine(const QString& code, QWidget* parent)
    : LookupCodeLine(Glyph::confirmationNumber, code, code, QStringLiteral("الكود اتنسخ"), true,
                     parent) {
    setObjectName(QStringLiteral("lookupCodeLine"));
}

LookupCodeLine::LookupCodeLine(char16_t glyph, const QString& shown, const QString& copied,
                               const QString& doneMessage, bool leftToRight, QWidget* parent)
    : TapSurface(nullptr, parent), copied_(copied) {
    // The base gets no callback because this one needs the object itself. It is assigned straight
    // to onTap_, past setOnTap(), so the cursor has to be set by hand below.
    onTap_ = [this, doneMessage] {
        // Copies the stored text and not the label's, which may carry invisible direction marks
        // that would break a pasted code.
        Platform::clipboard().setText(copied_);
        // The copy is synchronous here; the snack bar shows only while the chip is on screen.
        QPointer<LookupCodeLine> self = this;
        if (self && self->isVisible()) {
            SnackBar::show(self, doneMessage, QColor::fromRgb(AppColor::successGreen),
                           SnackDuration::copied);
        }
    };
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(0);
    row->addWidget(new IconLabel(glyph, 18, navy(), this));
    row->addSpacing(6);
    auto* text = plainLabel(shown, this, "lookupLineText");
    if (leftToRight) {
        text->setLayoutDirection(Qt::LeftToRight);
        // Always written left to right: a left-to-right embedding around the code.
        text->setText(QChar(u'\u202A') + shown + QChar(u'\u202C'));
        styleText(text, TextToken::lookupCode, navy());
    } else {
        styleText(text, TextToken::lookupLink, navy());
    }
    row->addWidget(text);
    row->addSpacing(8);
    row->addWidget(new IconLabel(Glyph::contentCopy, 16, navy(), this));
}

void LookupCodeLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pressed_ ? mixColors(QColor::fromRgb(AppColor::softBlueGrey), navy(), 0.08)
                        : QColor::fromRgb(AppColor::softBlueGrey));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// Shows a fixed caption in place of the link, which is long and goes only to the clipboard.
LookupLinkLine::LookupLinkLine(const QString& link, QWidget* parent)
    : LookupCodeLine(Glyph::link, QStringLiteral("لينك الاستعلام"), link,
                     QStringLiteral("اللينك اتنسخ — ابعته للعميل يفتح استعلامه على طول"), false,
                     parent) {
    setObjectName(QStringLiteral("lookupLinkLine"));
}

// ---------------------------------------------------------------------------------------------

StartupErrorPage::StartupErrorPage(const QString& message, QWidget* parent)
    : StartupErrorPage(message, WayOn{}, parent) {}

// An empty onRetry becomes an empty WayOn, so the page shows the message without a button that
// would do nothing.
StartupErrorPage::StartupErrorPage(const QString& message, std::function<void()> onRetry,
                                   QWidget* parent)
    : StartupErrorPage(message,
                       onRetry ? WayOn{QStringLiteral("جرّب تاني"),
                                       QStringLiteral("startupRetryButton"), std::move(onRetry)}
                               : WayOn{},
                       parent) {}

StartupErrorPage::StartupErrorPage(const QString& message, WayOn wayOn, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("startupErrorPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    auto* box = errorInfoBox(message, this);
    box->setObjectName(QStringLiteral("startupErrorBox"));
    column->addWidget(box);
    if (wayOn.press) {
        column->addSpacing(16);
        auto* button = new QPushButton(wayOn.text, this);
        button->setObjectName(wayOn.objectName);
        button->setProperty("variant", QStringLiteral("outlined"));  // white on the navy page
        button->setMinimumSize(200, 48);
        // The callback is moved into the connection, so wayOn.press is empty from here on; the
        // test above has to come before it.
        connect(button, &QPushButton::clicked, this, std::move(wayOn.press));
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

void StartupErrorPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), navy());
}

namespace {
// Only the manager role gets the accent colour, its own glyph and its own caption; any other role
// falls to the employee's look. The avatar is a circle, as its radius 27 is half its side of 54.
QWidget* userTileBody(const QString& name, UserRole role) {
    auto* body = new Surface(white(0.08), white(0.16), 1, 18, nullptr);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(0);
    const bool manager = role == UserRole::manager;
    const QColor accent = QColor::fromRgb(AppColor::tourAccent);
    QLabel* avatar = glyphBadge(manager ? Glyph::adminPanel : Glyph::person, 54, 28,
                                manager ? accent : white(0.7),
                                manager ? withOpacity(accent, 0.18) : white(0.10), 27, body);
    avatar->setObjectName(QStringLiteral("userAvatar"));
    // Carries the role on the avatar itself, for whoever inspects the finished tile.
    avatar->setProperty("manager", manager);
    row->addWidget(avatar);
    row->addSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* n = plainLabel(name, body, "userName");
    styleText(n, TextToken::userTileName, white());
    texts->addWidget(n);
    auto* r =
        plainLabel(manager ? QStringLiteral("مدير") : QStringLiteral("موظف"), body, "userRole");
    styleText(r, TextToken::userTileRole, white(0.6));
    texts->addWidget(r);
    row->addLayout(texts, 1);
    row->addWidget(new IconLabel(Heading::forward, 30, white(0.5), body));
    return body;
}
}  // namespace

UserPickTile::UserPickTile(const QString& name, UserRole role, std::function<void()> onTap,
                           QWidget* parent)
    : PressCard(userTileBody(name, role), std::move(onTap), parent) {
    setObjectName(QStringLiteral("userPickTile"));
}

DarkOptionCard::DarkOptionCard(char16_t icon, const QString& title, const QString& text,
                               std::function<void()> onTap, Variant variant, QWidget* parent)
    : TapSurface(std::move(onTap), parent) {
    setObjectName(QStringLiteral("darkOptionCard"));
    const bool welcome = variant == Variant::welcomeChoice;
    // The badge's side is twice this radius, so it stays a circle in both variants: 56 across on
    // the welcome card, 52 on the other.
    const int radius = welcome ? 28 : 26;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, welcome ? 20 : 18, 18, welcome ? 20 : 18);
    row->setSpacing(0);
    const QColor accent = QColor::fromRgb(AppColor::tourAccent);
    row->addWidget(glyphBadge(icon, 2 * radius, welcome ? 30 : 28, accent,
                              withOpacity(accent, 46 / 255.0), radius, this));
    row->addSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* t = plainLabel(title, this, "darkOptionTitle");
    t->setWordWrap(true);
    styleText(t, welcome ? TextToken::welcomeOptionTitle : TextToken::darkOptionTitle, white());
    texts->addWidget(t);
    auto* s = plainLabel(text, this, "darkOptionText");
    s->setWordWrap(true);
    styleText(s, welcome ? TextToken::welcomeOptionText : TextToken::darkOptionText, white(0.65));
    texts->addWidget(s);
    row->addLayout(texts, 1);
    row->addWidget(new IconLabel(Heading::forward, 30, white(0.5), this));
}

void DarkOptionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(white(0.16), 1));
    p.setBrush(white(pressed_ ? 0.14 : 0.08));
    // Half of the 1 pixel border is taken off each side so the stroke falls inside the widget and
    // is not clipped at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}
