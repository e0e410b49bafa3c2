#include "kit/ProviderView.h"

#include <QApplication>
#include <QHash>
#include <QLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/Actions.h"
#include "kit/ScrollHold.h"
#include "kit/TurnQueue.h"
#include "shell/Providers.h"

void clearLayout(QLayout* layout, std::vector<QPointer<QWidget>>* setAside) {
    if (!layout) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A focused widget that hides hands the focus to the next field in Tab order with
            // its whole text selected, where a keystroke would replace it; the focus stays on
            // the widget that holds the layout instead.
            QWidget* focused = QApplication::focusWidget();
            if (focused && (focused == w || w->isAncestorOf(focused)) && layout->parentWidget())
                layout->parentWidget()->setFocus(Qt::OtherFocusReason);
            w->hide();
            if (setAside && deletableInTurn(w)) {
                setAside->emplace_back(w);
            } else {
                w->setParent(nullptr);
                w->deleteLater();
            }
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner, setAside);
        }
        delete item;
    }
}

namespace {

// Brings a vertical scroll bar back to an offset while the new content is laid out: at each
// change of its range, to the offset or as near as the range lets it. It ends once the offset is
// reached, at the user's first wheel turn, press or key (he has his own place now), or when it
// is deleted (the next rebuild).
class ScrollHold : public QObject {
  public:
    ScrollHold(QScrollBar* bar, int offset) : QObject(bar), bar_(bar), offset_(offset) {
        connect(bar, &QScrollBar::rangeChanged, this, [this] { apply(); });
        connect(bar, &QScrollBar::actionTriggered, this, [this] { end(); });
        qApp->installEventFilter(this);
        apply();
    }

    // The place the hold brings the bar back to, while it still does.
    std::optional<int> heldOffset() const {
        return done_ ? std::nullopt : std::optional<int>(offset_);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Wheel:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::TouchBegin:
                end();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void apply() {
        if (done_) return;
        bar_->setValue(std::min(offset_, bar_->maximum()));
        if (bar_->value() == offset_) end();
    }
    void end() {
        if (done_) return;
        done_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QScrollBar* bar_;
    int offset_;
    bool done_ = false;
};

// The scroll areas of widget pages inside the view (item views keep the place of their rows
// themselves, by the rows above it), in creation order, each with its place among those of its
// object name.
std::vector<std::pair<QAbstractScrollArea*, int>> innerScrollAreas(QWidget* view) {
    std::vector<std::pair<QAbstractScrollArea*, int>> areas;
    QHash<QString, int> seen;
    for (QScrollArea* area : view->findChildren<QScrollArea*>())
        areas.emplace_back(area, seen[area->objectName()]++);
    return areas;
}

// Focuses its field once, on the field's first show, unless the field was built again in place.
class FirstShowFocus : public QObject {
  public:
    explicit FirstShowFocus(QWidget* field) : QObject(field), field_(field) {
        field->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_ || event->type() != QEvent::Show) return false;
        field_->removeEventFilter(this);
        if (!isRebuiltInPlace(field_)) {
            QPointer<QWidget> field = field_;
            // On the next turn, once the page that shows it has taken its own focus.
            QTimer::singleShot(0, field_, [field] {
                if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
            });
        }
        deleteLater();
        return false;
    }

  private:
    QWidget* field_;
};

// The first widget at or under root that takes the focus on a click or Tab, or null.
QWidget* firstFocusable(QWidget* root) {
    if (root->focusPolicy() != Qt::NoFocus && root->isEnabled()) return root;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(root)) return w;
    return nullptr;
}

class FocusOnHide : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* hidden = static_cast<QWidget*>(watched);
        // Sent before Qt moves the focus away from a hidden widget: the parent takes it first.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || hidden->isWindow() || hidden->isVisible()) return false;
        if (focused != hidden && !hidden->isAncestorOf(focused)) return false;
        QWidget* parent = hidden->parentWidget();
        if (parent && parent->isVisible()) parent->setFocus(Qt::OtherFocusReason);
        return false;
    }
};

}  // namespace

QObject* holdScrollAt(QAbstractScrollArea* area, int offset) {
    return new ScrollHold(area->verticalScrollBar(), offset);
}

int readerScrollPlace(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    // The newest hold still at work: until the content is tall enough, the bar stands short of
    // the place it is bringing the reader back to.
    const QObjectList& children = bar->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (const auto* hold = dynamic_cast<const ScrollHold*>(*it))
            if (const std::optional<int> offset = hold->heldOffset()) return *offset;
    return bar->value();
}

void keepFocusWhenHidden(QApplication& application) {
    static QPointer<FocusOnHide> installed;
    if (installed && installed->parent() == &application) return;
    installed = new FocusOnHide(&application);
    application.installEventFilter(installed);
}

void setEnabledKeepingFocus(QWidget* widget, bool enabled) {
    if (!widget) return;
    // The window's focus widget, as Qt's own check reads it (the window may be inactive).
    QWidget* focused = widget->window()->focusWidget();
    if (!enabled && focused && (focused == widget || widget->isAncestorOf(focused)))
        if (QWidget* parent = widget->parentWidget(); parent && parent->isVisible())
            parent->setFocus(Qt::OtherFocusReason);
    widget->setEnabled(enabled);
}

void focusWhenFirstShown(QWidget* field) {
    if (field) new FirstShowFocus(field);
}

bool isRebuiltInPlace(const QWidget* widget) {
    if (!widget || widget->objectName().isEmpty()) return false;
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* view = dynamic_cast<const ProviderView*>(w);
            view && view->replacedNames_.contains(widget->objectName()))
            return true;
    return false;
}

QWidget* makeSpinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("spinner"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 6);
    return bar;
}

ProviderView::ProviderView(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void ProviderView::watch(ProviderBase* provider) {
    if (!provider) return;
    watched_.emplace_back(provider);
    if (onScreen_) reading_.emplace_back(provider);
    connect(provider, &ProviderBase::changed, this,
            [this, provider] { providerChanged(provider); });
}

void ProviderView::unwatch(ProviderBase* provider) {
    if (!provider) return;
    disconnect(provider, &ProviderBase::changed, this, nullptr);
    std::erase_if(watched_, [provider](const QPointer<ProviderBase>& p) { return p == provider; });
    std::erase_if(reading_,
                  [provider](const ProviderReader& r) { return r.provider() == provider; });
}

void ProviderView::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) return;
    onScreen_ = onScreen;
    reading_.clear();
    if (!onScreen) return;
    for (const QPointer<ProviderBase>& provider : watched_)
        if (provider) reading_.emplace_back(provider.data());
}

bool ProviderView::event(QEvent* event) {
    if (event->type() == QEvent::Show)
        setOnScreen(true);
    else if (event->type() == QEvent::Hide)
        setOnScreen(false);
    return QWidget::event(event);
}

void ProviderView::providerChanged(const ProviderBase* provider) {
    // A computation that has only begun brings nothing the view does not show yet: its answer
    // announces itself again. Hidden, the view only notes it (a page that shows before a queued
    // turn came, as one does when the form over it saves and closes, is not built for it).
    if (!provider->settling()) {
        behind_ = true;
    } else if (QWidget* hidden = hiddenAncestor()) {
        markStale(hidden);
        return;
    }
    queueRebuild();
}

void ProviderView::scheduleRebuild() {
    behind_ = true;
    queueRebuild();
}

bool ProviderView::answerOnItsWay() const {
    return std::any_of(watched_.begin(), watched_.end(),
                       [](const QPointer<ProviderBase>& p) { return p && p->settling(); });
}

void ProviderView::queueRebuild() {
    if (pending_) return;
    pending_ = true;
    // Through the turn queue: one change can rebuild many views at once.
    runInTurns(this, [this] {
        pending_ = false;
        if (QWidget* hidden = hiddenAncestor()) {
            markStale(hidden);
            return;
        }
        rebuild();
    });
}

void ProviderView::markStale(QWidget* hidden) {
    // Not on screen: rebuilt when the page that hides it is shown again.
    stale_ = true;
    if (hidden != watchedAncestor_) {
        if (watchedAncestor_) watchedAncestor_->removeEventFilter(this);
        watchedAncestor_ = hidden;
        hidden->installEventFilter(this);
    }
}

QWidget* ProviderView::hiddenAncestor() const {
    // The view itself first when it is a page of a stack (a screen that is a view is the
    // navigator's page, which the page over it hides); a view that hides itself while it has
    // nothing to show is built still.
    const QWidget* from =
        qobject_cast<const QStackedWidget*>(parentWidget()) ? this : parentWidget();
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden())
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

QAbstractScrollArea* ProviderView::enclosingScrollArea() const {
    for (QWidget* w = parentWidget(); w && w->parentWidget(); w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w->parentWidget()))
            if (area->viewport() == w) return area;
    }
    return nullptr;
}

void ProviderView::rememberFocus() {
    // A loading slot in between keeps what the data slot before it had.
    if (shown_ == ViewState::Slot::loading) return;
    replacedNames_.clear();
    for (const QWidget* w : findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) replacedNames_.insert(w->objectName());
    focusPlace_.reset();
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return;
    for (QWidget* w = focused; w && w != this; w = w->parentWidget()) {
        if (w->objectName().isEmpty()) continue;
        const QList<QWidget*> same = findChildren<QWidget*>(w->objectName());
        focusPlace_ =
            ScrollPlace{w->objectName(), static_cast<int>(same.indexOf(w)), w == focused ? 0 : 1};
        return;
    }
}

void ProviderView::restoreFocus() {
    if (!focusPlace_) return;
    const ScrollPlace place = *std::exchange(focusPlace_, std::nullopt);
    const QList<QWidget*> same = findChildren<QWidget*>(place.name);
    if (place.nth < 0 || place.nth >= same.size()) return;
    QWidget* target = same.at(place.nth);
    if (place.offset == 1) target = firstFocusable(target);
    if (target && target->isEnabled() && target->isVisible() &&
        target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::OtherFocusReason);
}

void ProviderView::rememberScroll() {
    scrollPlaces_.clear();
    for (const auto& [area, nth] : innerScrollAreas(this))
        scrollPlaces_.push_back({area->objectName(), nth, readerScrollPlace(area)});
    outerScroll_.reset();
    if (QAbstractScrollArea* outer = enclosingScrollArea()) outerScroll_ = readerScrollPlace(outer);
}

void ProviderView::restoreScroll() {
    for (const auto& [area, nth] : innerScrollAreas(this)) {
        for (const ScrollPlace& place : scrollPlaces_) {
            if (place.name != area->objectName() || place.nth != nth) continue;
            if (place.offset > 0) scrollHolds_.emplace_back(holdScrollAt(area, place.offset));
            break;
        }
    }
    if (QAbstractScrollArea* outer = enclosingScrollArea(); outer && outerScroll_)
        scrollHolds_.emplace_back(holdScrollAt(outer, *outerScroll_));
    scrollPlaces_.clear();
    outerScroll_.reset();
}

bool ProviderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedAncestor_ && event->type() == QEvent::Show) {
        watchedAncestor_->removeEventFilter(this);
        watchedAncestor_ = nullptr;
        // What changed while it was hidden is only a computation that began: the view shows
        // the data it has, and is built again once, when the answer comes. (Built now, a page
        // of many parts was built twice over, and the answer waited behind the first build.)
        if (stale_ && !behind_ && answerOnItsWay())
            stale_ = false;
        else if (stale_)
            scheduleRebuild();
    }
    return QWidget::eventFilter(watched, event);
}

void ProviderView::rebuild() {
    for (const QPointer<ProviderBase>& provider : watched_)
        if (!provider) return;
    stale_ = false;
    behind_ = false;
    if (watchedAncestor_) {
        watchedAncestor_->removeEventFilter(this);
        watchedAncestor_ = nullptr;
    }
    const ViewState now = state();
    if (now.slot == ViewState::Slot::data && shown_ == ViewState::Slot::data && updateData()) {
        afterRebuild();
        return;
    }
    notePlaces(now.slot);
    // The old content is read by the new one's build (a list stands where the one it replaces
    // stood), then deleted before anything looks for the new content by name.
    std::vector<QPointer<QWidget>> replaced;
    clearLayout(column_, &replaced);
    shown_ = now.slot;
    buildSlot(now);
    for (const QPointer<QWidget>& w : replaced) delete w.data();
    // The new slot shows at once rather than on a later turn of the event loop, so the view
    // never stands empty for a frame.
    for (int i = 0; i < column_->count(); ++i) {
        QWidget* w = column_->itemAt(i)->widget();
        if (w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    }
    settleSizes();
    if (now.slot == ViewState::Slot::data) restoreScroll();
    if (now.slot != ViewState::Slot::loading) restoreFocus();
    afterRebuild();
}

void ProviderView::notePlaces(ViewState::Slot next) {
    // A hold not yet reached belongs to the content that goes now.
    for (const QPointer<QObject>& hold : scrollHolds_) delete hold.data();
    scrollHolds_.clear();
    // The place is noted when the data slot leaves and kept through a loading slot; a new page
    // has none to keep.
    if (std::exchange(newPage_, false)) {
        scrollPlaces_.clear();
        outerScroll_.reset();
        focusPlace_.reset();
        replacedNames_.clear();
    } else {
        if (shown_ == ViewState::Slot::data) rememberScroll();
        rememberFocus();
    }
    if (next == ViewState::Slot::error || next == ViewState::Slot::empty) {
        scrollPlaces_.clear();
        outerScroll_.reset();
    }
}

void ProviderView::buildSlot(const ViewState& now) {
    switch (now.slot) {
        case ViewState::Slot::loading:
            buildLoading(column_);
            break;
        case ViewState::Slot::error:
            buildError(column_, now.failure);
            break;
        case ViewState::Slot::empty:
            buildEmpty(column_);
            break;
        case ViewState::Slot::data:
            buildData(column_);
            break;
    }
}

void ProviderView::settleSizes() {
    // A layout keeps the sizes its widgets asked for until each tells it that they changed, which
    // a new widget does a turn of the event loop after its own content came in, one level a
    // turn: the new content stood shrunk to its first parts (a card to its title) for a few
    // frames, and everything under it jumped up and back. Every new widget tells its layout now,
    // the deepest first, so the next layout pass sees the whole content at once.
    const QList<QWidget*> inside = findChildren<QWidget*>();
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) (*it)->updateGeometry();
    updateGeometry();
    // And the layouts above lay it out now, up to the window: no frame shows the old sizes.
    for (QWidget* w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (QLayout* l = w->layout()) l->activate();
}

void ProviderView::buildLoading(QVBoxLayout* column) {
    column->addWidget(makeSpinner(this), 0, Qt::AlignCenter);
}

void ProviderView::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    column->addWidget(buildFriendlyErrorBox(failure, this));
}

void ProviderView::buildEmpty(QVBoxLayout*) {}
