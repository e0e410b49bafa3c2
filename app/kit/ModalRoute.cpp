#include "kit/ModalRoute.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/PinPad.h"
#include "kit/Theme.h"

namespace {

// A widget the user types into: a text field, a spin box or the PIN pad.
bool takesTyping(const QWidget* w) {
    return w->testAttribute(Qt::WA_InputMethodEnabled) || dynamic_cast<const PinPad*>(w);
}

constexpr char typingHomeProperty[] = "typingHome";
constexpr char pinnedRowProperty[] = "pinnedBelowScroll";

bool canTakeFocus(const QWidget* w, const QWidget* within) {
    return w && w->isEnabled() && w->isVisibleTo(within) && w->window() == within->window();
}

// The first widget shown under root, in the order they were made, that the user types into (a
// PIN pad or a typing home only, when asked); null when there is none. Widgets inside skip (a route
// being closed) and inside other routes over root are passed over.
enum class Typing { any, pad, home };

QWidget* firstTypingWidget(QWidget* root, const QWidget* skip = nullptr,
                           Typing kind = Typing::any) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!takesTyping(w)) continue;
        if (kind == Typing::pad && !dynamic_cast<const PinPad*>(w)) continue;
        if (kind == Typing::home && !w->property(typingHomeProperty).toBool()) continue;
        if (!canTakeFocus(w, root)) continue;
        if (skip && (w == skip || skip->isAncestorOf(w))) continue;
        if (ModalRoute* route = ModalRoute::of(w); route && route != ModalRoute::of(root)) continue;
        return w;
    }
    return nullptr;
}

// The surface of a dialog (all corners rounded 24) or a sheet (top corners rounded 26).
class PanelSurface : public QWidget {
  public:
    PanelSurface(ModalRoute::Kind kind, QColor color, QWidget* parent)
        : QWidget(parent), kind_(kind), color_(color) {
        setAttribute(Qt::WA_StyledBackground, false);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        const QRectF r = rect();
        if (kind_ == ModalRoute::Kind::dialog) {
            p.drawRoundedRect(r, 24, 24);
        } else {
            QPainterPath path;
            const double rad = 26;
            path.moveTo(r.left(), r.bottom() + 1);
            path.lineTo(r.left(), r.top() + rad);
            path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
            path.lineTo(r.right() - rad, r.top());
            path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
            path.lineTo(r.right(), r.bottom() + 1);
            path.closeSubpath();
            p.drawPath(path);
        }
    }

  private:
    ModalRoute::Kind kind_;
    QColor color_;
};

// The panel's content in a scroll area that asks for the content's whole height: the panel rises
// to fit it and, when the window is too low for it, scrolls it instead of squeezing its rows
// over one another.
class PanelScroll : public QScrollArea {
  public:
    explicit PanelScroll(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("modalScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel paints the surface; the scroll area and its page stay clear.
        viewport()->setAutoFillBackground(false);
    }
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override {
        return widget() ? QSize(widget()->minimumSizeHint().width(), 0) : QSize();
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int w) const override {
        if (!widget()) return -1;
        const int h = widget()->heightForWidth(w);
        return std::max(h, widget()->minimumSizeHint().height());
    }
};

// The row of the content that stays in view under its scrolling part, or null.
QWidget* pinnedRowOf(const QWidget* content) {
    for (QWidget* w : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property(pinnedRowProperty).toBool()) return w;
    return nullptr;
}

// The one other widget of a content laid out as its part and its pinned row one under the other,
// or null when the content is laid out otherwise.
QWidget* partAbove(const QWidget* content, const QWidget* pinned) {
    auto* own = qobject_cast<QBoxLayout*>(content->layout());
    if (!own || own->count() != 2) return nullptr;
    QWidget* first = own->itemAt(0)->widget();
    QWidget* second = own->itemAt(1)->widget();
    if (second != pinned || !first) return nullptr;
    return first;
}

// Whether a sheet's content lays out its own edges: a layout with margins of its own, or a list
// that scrolls inside it (its rows reach the sheet's sides). Any other content, such as a
// provider-backed view, whose column has no margins, takes the sheet's inset.
bool laysOutOwnEdges(const QWidget* content) {
    if (const QLayout* layout = content->layout(); layout && !layout->contentsMargins().isNull())
        return true;
    return content->findChild<QAbstractScrollArea*>() != nullptr;
}

}  // namespace

ModalRoute::ModalRoute(QWidget* host, Kind kind, QWidget* content, QColor panelColor)
    : QWidget(host ? host->window() : nullptr), kind_(kind), state_(std::make_shared<State>()) {
    setObjectName(kind == Kind::dialog ? QStringLiteral("modalDialog")
                                       : QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    window_ = parentWidget();
    previousFocus_ = QApplication::focusWidget();

    panel_ = new PanelSurface(kind, panelColor, this);
    panel_->setObjectName(kind == Kind::dialog ? QStringLiteral("dialogPanel")
                                               : QStringLiteral("sheetPanel"));
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) holdContent(content, layout);

    if (window_) {
        window_->installEventFilter(this);
        setGeometry(window_->rect());
    }
    // The panel follows its content: a sheet whose rows grow or change rises to fit them.
    panel_->installEventFilter(this);
    layoutPanel();
    show();
    raise();
    if (content) takeFirstFocus(content);
}

void ModalRoute::holdContent(QWidget* content, QVBoxLayout* layout) {
    // The panel's scrolling part: the whole content, or, when the content keeps a row in view
    // (a dialog's buttons), the part above that row, inside the content.
    QWidget* pinned = pinnedRowOf(content);
    QWidget* scrolled = pinned ? partAbove(content, pinned) : nullptr;
    if (!scrolled) {
        scrolled = content;
        pinned = nullptr;
    }
    QWidget* holder = pinned ? content : panel_;
    auto* scroll = new PanelScroll(holder);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("scrollContent"));  // clear, as the theme has it
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The inset of a sheet whose content leaves its edges to it: nothing touches the sides, and
    // the title clears the rounded corners.
    if (kind_ == Kind::bottomSheet && !pinned && !laysOutOwnEdges(content))
        column->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    if (pinned) {
        auto* own = static_cast<QBoxLayout*>(content->layout());
        const int at = own->indexOf(scrolled);
        own->removeWidget(scrolled);
        column->addWidget(scrolled);
        own->insertWidget(at, scroll, 1);
        layout->addWidget(content);
    } else {
        column->addWidget(content);
        layout->addWidget(scroll);
    }
    scroll->setWidget(page);
    scroll_ = scroll;
    // The scroll area keeps its page's changes to itself: the route follows them here.
    page->installEventFilter(this);
}

void ModalRoute::takeFirstFocus(QWidget* content) {
    QWidget* target = content->focusProxy() ? content->focusProxy() : content;
    if (!target->hasFocus()) setFocus();
    // The first field of a sheet (or its PIN pad) takes the typing at once.
    if (QWidget* typing = firstTypingWidget(content)) typing->setFocus(Qt::OtherFocusReason);
}

ModalRoute::~ModalRoute() {
    if (!state_->done) {
        state_->done = true;
        state_->answer.reset();
        if (auto h = state_->waiter) {
            state_->waiter = {};
            QTimer::singleShot(0, qApp, [h] { h.resume(); });
        }
    }
}

void ModalRoute::close(std::optional<QVariant> answer) {
    if (state_->done) return;
    state_->done = true;
    state_->answer = std::move(answer);
    // The focus moves before the route hides: hiding a focused widget would hand the focus to
    // the next field in Tab order with its whole text selected.
    returnFocus();
    hide();
    // Out of the window at once, so nothing finds a closed route; deleted on a later turn.
    if (window_) window_->removeEventFilter(this);
    setParent(nullptr);
    deleteLater();
    if (auto h = state_->waiter) {
        state_->waiter = {};
        QTimer::singleShot(0, qApp, [h] { h.resume(); });
    }
}

void ModalRoute::returnFocus() {
    // What is left on screen: the route beneath this one, or the window.
    QWidget* scope = window_;
    if (window_) {
        for (QObject* child : window_->children()) {
            auto* route = qobject_cast<ModalRoute*>(child);
            if (route && route != this && !route->isClosed()) scope = route;
        }
    }
    if (!scope) return;
    QWidget* previous = previousFocus_;
    const bool previousUsable = previous && !isAncestorOf(previous) &&
                                (previous == scope || scope->isAncestorOf(previous)) &&
                                canTakeFocus(previous, scope);
    // Where the user types next: the field he typed in before, else the screen's typing home
    // (its search field), else the PIN pad left on screen, else the control he used; never a
    // field he did not choose.
    QWidget* target = nullptr;
    if (previousUsable && takesTyping(previous))
        target = previous;
    else if (QWidget* home = firstTypingWidget(scope, this, Typing::home))
        target = home;
    else if (QWidget* pad = firstTypingWidget(scope, this, Typing::pad))
        target = pad;
    else if (previousUsable)
        target = previous;
    else
        target = scope;
    target->setFocus(Qt::OtherFocusReason);
}

void pinBelowScroll(QWidget* row) {
    if (row) row->setProperty(pinnedRowProperty, true);
}

void markTypingHome(QWidget* field) {
    if (field) field->setProperty(typingHomeProperty, true);
}

ModalRoute* ModalRoute::of(const QWidget* inside) {
    for (const QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<ModalRoute*>(const_cast<QWidget*>(w))) return route;
    }
    return nullptr;
}

ModalRoute* ModalRoute::topOf(const QWidget* anyInWindow) {
    if (!anyInWindow) return nullptr;
    const QWidget* window = anyInWindow->window();
    ModalRoute* top = nullptr;
    for (QObject* child : window->children()) {
        auto* route = qobject_cast<ModalRoute*>(child);
        if (route && !route->isClosed()) top = route;  // later children lie above
    }
    return top;
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        setGeometry(window_->rect());
        layoutPanel();
    } else if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
        layoutPanel();
    } else if (watched != window_ && event->type() == QEvent::LayoutRequest) {
        // The page the panel's scroll area holds: the panel follows its content.
        if (scroll_) scroll_->updateGeometry();
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalRoute::layoutPanel() {
    const QRect area = rect();
    const QSize hint = panel_->sizeHint();
    // The height the content needs at the panel's width: wrapped texts ask for more lines at
    // the narrower width of their size hint, which would only leave gaps between the rows.
    const auto needed = [this, &hint](int w) {
        const int hfw = panel_->heightForWidth(w);
        return hfw > 0 ? hfw : hint.height();
    };
    const bool dialog = kind_ == Kind::dialog;
    const int w = dialog ? std::min({area.width() - 48, 560, std::max(hint.width(), 420)})
                         : std::min(area.width(), 640);
    const int room = dialog ? area.height() - 48 : static_cast<int>(area.height() * 0.9);
    const int whole = needed(w);
    // The height above is that of the content at the panel's whole width. A scroll bar left
    // from a lower window (or an earlier, shorter layout) would take part of that width, wrap
    // the texts into more lines than measured and cut the content's end: the bar shows only
    // while the content is taller than the room.
    if (scroll_)
        scroll_->setVerticalScrollBarPolicy(whole <= room ? Qt::ScrollBarAlwaysOff
                                                          : Qt::ScrollBarAsNeeded);
    const int h = std::max(0, std::min(room, whole));
    if (dialog)
        panel_->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2,
                            w, h);
    else
        panel_->setGeometry(area.x() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h);
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint()) && dismissible_)
        close(std::nullopt);
    event->accept();
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        if (dismissible_) close(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void popWithTrue(QWidget* inside) {
    popWithValue(inside, QVariant(true));
}
void popWithFalse(QWidget* inside) {
    popWithValue(inside, QVariant(false));
}

void popWithoutResult(QWidget* inside) {
    if (auto* route = ModalRoute::of(inside)) route->close(std::nullopt);
}

void popWithValue(QWidget* inside, const QVariant& value) {
    if (auto* route = ModalRoute::of(inside)) route->close(value);
}
