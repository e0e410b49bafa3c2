/*
 * Runs the guided tour over the home window and records that it was shown. TourLauncher decides
 * when it is due, creates a TourOverlay and waits for its result, then writes the flag and may
 * open the settings. In the overlay, showTourStep finds the step's control and sets index_ and
 * rect_, from which refreshCard, placeCard and paintEvent draw the card and the spotlight. The
 * shared State carries the result and the waiting coroutine, and its done flag makes the tour end
 * just once.
 */
#include "home/ui/GuidedTour.h"

#include "kit/Actions.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "home/ui/HomeCards.h"
#include "kit/ButtonPainter.h"
#include "kit/Icons.h"
#include "kit/RouteOpeners.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"

// The hole is subtracted from the dim area rather than painted over, so the control beneath shows
// through undimmed. Without a hole the whole area is dimmed and no frame is drawn.
void paintSpotlight(QPainter& p, const QRectF& area, const std::optional<QRectF>& hole) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    dim.addRect(area);
    if (hole) {
        QPainterPath cut;
        cut.addRoundedRect(*hole, 18, 18);
        dim = dim.subtracted(cut);
    }
    p.fillPath(dim, withOpacity(AppColor::black, 0.74));
    if (hole) {
        QPen pen(QColor::fromRgb(AppColor::tourAccent), 2.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(*hole, Radius::xlNudge, Radius::xlNudge);
    }
}

namespace {

// The Material Icons glyph drawn in place of a title's closing emoji.
char16_t tourTitleGlyph(TourTitleMark mark) {
    switch (mark) {
        case TourTitleMark::wavingHand:
            return Glyph::wavingHand;
        case TourTitleMark::celebration:
            break;
    }
    return Glyph::celebration;
}

// The step dots: the current one 18 wide in dark navy, the others 7 wide.
class StepDots : public QWidget {
  public:
    StepDots(int count, int current, QWidget* parent)
        : QWidget(parent), count_(count), current_(current) {
        setFixedHeight(Size::dot);
        const int others = count - 1;
        setMinimumWidth(Size::dotCurrent + others * (Size::dot + Size::dotGap));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Laid out from the reading start (the right in right to left).
        double x = width();
        for (int i = 0; i < count_; ++i) {
            const double w = i == current_ ? Size::dotCurrent : Size::dot;
            // A rectangle is given by its left edge, so the dot's width comes off before drawing
            // and the gap after it.
            x -= w;
            p.setBrush(QColor::fromRgb(i == current_ ? AppColor::darkNavy : AppColor::border));
            p.drawRoundedRect(QRectF(x, 0, w, Size::dot), Radius::s, Radius::s);
            x -= Size::dotGap;
        }
    }

  private:
    int count_;
    int current_;
};

}  // namespace

TourOverlay::TourOverlay(QWidget* window)
    : QWidget(window), window_(window), state_(std::make_shared<State>()) {
    setObjectName(QStringLiteral("tourOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // The overlay is placed by hand rather than by a layout, so it has to watch the window's
    // resizes to keep covering it.
    window->installEventFilter(this);

    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("tourCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    setBoxLook(card_, {.fill = rgb(AppColor::white), .radius = Radius::xxl}, LookReach::widgetOnly);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(Space::xxlNudge, Space::xl, Space::xxlNudge, Space::l);
    column->setSpacing(Space::m);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(Space::s);
    title_ = makeLabel(QString(), TextToken::heading, QColor::fromRgb(AppColor::darkNavy), card_,
                       {.name = "tourTitle"});
    titleRow->addWidget(title_);
    titleIcon_ = new IconLabel(Glyph::wavingHand, IconSize::xxl,
                               QColor::fromRgb(AppColor::warningAmber), card_);
    titleIcon_->setObjectName(QStringLiteral("tourTitleIcon"));
    titleRow->addWidget(titleIcon_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    text_ = makeLabel(QString(), TextToken::tourText, QColor::fromRgb(AppColor::muted), card_,
                      {.name = "tourText"});
    column->addWidget(text_);
    dots_ = new QWidget(card_);
    new QHBoxLayout(dots_);
    dots_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dots_);
    buttons_ = new QWidget(card_);
    new QHBoxLayout(buttons_);
    buttons_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buttons_);
    show();
    raise();
    // The first step waits for the next turn of the event loop; until then the card has no text or
    // buttons. The timer is bound to this object, so it does not fire once the overlay is
    // destroyed.
    QTimer::singleShot(0, this, [this] { showTourStep(0); });
}

// An overlay destroyed without close(), for instance along with its window, must still wake
// whoever awaits the result, or that coroutine would hang. The result then stays unset. The
// wake-up runs on a later turn, outside this destructor, and so has no context object.
TourOverlay::~TourOverlay() {
    if (!state_->done) {
        state_->done = true;
        if (auto w = std::exchange(state_->waiter, {})) QTimer::singleShot(0, [w] { w.resume(); });
    }
}

// The first call wins; later ones return at once. The result is stored before the waiter is woken,
// and the exchange empties the handle so that it is resumed once. Deletion is deferred because the
// call comes from a button's handler or from showTourStep, which are still running on this object.
void TourOverlay::close(std::optional<QString> result) {
    if (state_->done) return;
    state_->done = true;
    state_->result = std::move(result);
    hide();
    if (auto w = std::exchange(state_->waiter, {})) QTimer::singleShot(0, [w] { w.resume(); });
    deleteLater();
}

QCoro::Task<> TourOverlay::showTourStep(int index) {
    QPointer<TourOverlay> self(this);
    const auto& steps = tourSteps();
    int i = index;
    QWidget* target = nullptr;
    // A step whose control is not in the window is passed over: if the key of step 2 is not found
    // but that of step 3 is, step 3 shows. A step without a target ends the search at once, so the
    // closing step can be reached even when no control is found.
    for (; i < static_cast<int>(steps.size()); ++i) {
        if (!steps[i].target) break;
        target = window_ ? findTourTarget(window_, *steps[i].target) : nullptr;
        if (target) break;
    }
    if (i >= static_cast<int>(steps.size())) {
        close(std::nullopt);
        co_return;
    }
    std::optional<QRectF> rect;
    if (target) {
        // Bring it to 35 % of its scroll area's viewport.
        for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                // A scroll area without a content widget cannot be measured against, so the search
                // goes on to the next one outwards.
                if (!area->widget()) continue;
                const QPoint inContent = target->mapTo(area->widget(), QPoint(0, 0));
                // For a control at 900 in the content and a viewport 600 high this gives 900 - 210
                // = 690. The scroll bar limits the value to its range, so a control near the top
                // just leaves the area at its start.
                const int want =
                    inContent.y() - static_cast<int>(0.35 * area->viewport()->height());
                area->verticalScrollBar()->setValue(want);
                break;
            }
        }
        co_await waitMs(16);
        // The overlay may have been closed or destroyed during the wait. self is tested first,
        // since state_ can be read only while the object lives.
        if (!self || state_->done) co_return;
        // A control that is hidden or has no width gets no spotlight; its step still shows, with
        // the card placed as for a step without a target.
        if (target->isVisible() && target->width() > 0) {
            const QPoint topLeft = target->mapTo(window_, QPoint(0, 0));
            // The overlay covers the window from its origin, so window coordinates serve as its
            // own. The 7 on each side leave air around the control: 100 by 40 becomes 114 by 54.
            rect = QRectF(QPointF(topLeft), QSizeF(target->size())).adjusted(-7, -7, 7, 7);
        }
    }
    // Both are set after the wait, so a repaint in between still shows the former step whole. They
    // must be set before refreshCard, which reads them.
    index_ = i;
    rect_ = rect;
    refreshCard();
    update();
}

void TourOverlay::refreshCard() {
    const auto& steps = tourSteps();
    const TourStep& step = steps[index_];
    const TourTitleParts title = tourTitleParts(step.title);
    title_->setText(title.text);
    titleIcon_->setVisible(title.mark.has_value());
    if (title.mark) titleIcon_->setGlyph(tourTitleGlyph(*title.mark));
    text_->setText(step.text);
    // Taking the item out frees the layout's entry but not the dots widget, which the next line
    // deletes. On the first step there is no item, and deleting null does nothing.
    delete dots_->layout()->takeAt(0);
    for (QWidget* old : dots_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete old;
    dots_->layout()->addWidget(new StepDots(static_cast<int>(steps.size()), index_, dots_));
    auto* row = static_cast<QHBoxLayout*>(buttons_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        // The stretch between the buttons is an item without a widget; it gives null here, which
        // delete accepts.
        delete item->widget();
        delete item;
    }
    const bool last = index_ == static_cast<int>(steps.size()) - 1;
    if (!last) {
        auto* skip = new QPushButton(QStringLiteral("عدّي الجولة"), buttons_);
        skip->setObjectName(QStringLiteral("tourSkip"));
        skip->setProperty("variant", QStringLiteral("text"));
        setButtonLook(skip, ButtonVariant::inkOnly(rgb(AppColor::hint)));
        connect(skip, &QPushButton::clicked, this, [this] { close(std::nullopt); });
        row->addWidget(skip);
        row->addStretch(1);
        auto* next = new QPushButton(
            index_ == 0 ? QStringLiteral("يلا نبدأ") : QStringLiteral("التالي"), buttons_);
        next->setObjectName(QStringLiteral("tourNext"));
        next->setIcon(glyphIcon(Heading::forward, IconSize::s, QColor::fromRgb(AppColor::white)));
        next->setIconSize(QSize(IconSize::s, IconSize::s));
        setIconAfterText(next);
        next->setMinimumHeight(ControlHeight::dialogButton);
        // Counted from the step really shown, so steps that were passed over are not tried again.
        const int nextIndex = index_ + 1;
        connect(next, &QPushButton::clicked, this, [this, nextIndex] { showTourStep(nextIndex); });
        row->addWidget(next);
    } else {
        auto* start = new QPushButton(QStringLiteral("ابدأ الشغل"), buttons_);
        start->setObjectName(QStringLiteral("tourStartWork"));
        start->setProperty("variant", QStringLiteral("outlined"));
        start->setMinimumHeight(ControlHeight::dialogButton);
        // Starting work and skipping both close without a result, and the launcher marks the tour
        // as done for either.
        connect(start, &QPushButton::clicked, this, [this] { close(std::nullopt); });
        row->addWidget(start, 1);
        auto* settings = new QPushButton(QStringLiteral("اضبط حسابي دلوقتي"), buttons_);
        settings->setObjectName(QStringLiteral("tourOpenSettings"));
        settings->setMinimumHeight(ControlHeight::dialogButton);
        connect(settings, &QPushButton::clicked, this,
                [this] { close(QStringLiteral("settings")); });
        row->addWidget(settings, 2);
    }
    // Placed last, because the card's height depends on the texts, dots and buttons set above.
    placeCard();
    // The overlay takes the focus back at each step so that Enter reaches keyPressEvent.
    setFocus(Qt::OtherFocusReason);
}

// Enter takes the step's way on, as its button does: the next step, or on the last one the start
// of the work. The overlay holds the keys while it shows.
void TourOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // refreshCard creates just one of these two buttons for a step and deletes the old ones, so
    // the order of the names does not matter.
    for (const char* name : {"tourNext", "tourStartWork"}) {
        if (auto* button = card_->findChild<QPushButton*>(QString::fromLatin1(name))) {
            button->click();
            return;
        }
    }
}

void TourOverlay::placeCard() {
    const int w = width() - 36;
    // The card keeps 18 free on each side: a window 400 wide gives 364. The width does not fall
    // below 100.
    const int cardWidth = std::max(w, 100);
    // The wrapped texts take their height at the card's width: the card is as tall as that.
    // The step's new buttons and dots show now rather than on a later turn, so that the card's
    // height counts them.
    for (QWidget* w : card_->findChildren<QWidget*>()) {
        // Widgets shown or hidden on purpose are left alone; otherwise the title icon, hidden for
        // a title without an emoji, would come back.
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    }
    QLayout* layout = card_->layout();
    // Sizes cached from the previous step are dropped first, or the card would be measured for the
    // old text.
    layout->invalidate();
    layout->activate();
    const int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                              : layout->totalSizeHint().height();
    card_->setFixedSize(cardWidth, std::max(h, layout->totalMinimumSize().height()));
    // The position is worked out from the card's final height, which a card above its control
    // needs, so this follows the resize.
    card_->move(18, tourCardTop(height(), card_->height(), rect_));
}

void TourOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSpotlight(p, QRectF(rect()), rect_);
}

void TourOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();  // nothing under the tour can be used
}

void TourOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
}

bool TourOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        setGeometry(window_->rect());
        // Raised again so that no sibling widget covers the tour after a resize.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

// An invisible widget of no size that tries the tour once at start and again after each change of
// the data revision, since the conditions in runTour may be met only later. Each try runs on a
// later turn of the event loop, not inside the signal.
TourLauncher::TourLauncher(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("tourLauncher"));
    setFixedSize(0, 0);
    connect(&scope.dataRevision(), &ProviderBase::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { startTourIfDue(); }); });
    QTimer::singleShot(0, this, [this] { startTourIfDue(); });
}

QCoro::Task<> TourLauncher::startTourIfDue() {
    // busy_ covers a try still in progress, so a revision raised meanwhile does not start a second
    // one. shown_ is not reset here: once the overlay has appeared, this launcher does not offer
    // it again.
    if (shown_ || busy_ || !scope_) co_return;
    QPointer<TourLauncher> self(this);
    busy_ = true;
    try {
        co_await runTour();
    } catch (...) {
        // A failed read or write ends this run; the tour is offered again later.
    }
    // The launcher may have been destroyed while the tour was awaited, so its member is touched
    // only if it still exists.
    if (self) busy_ = false;
}

QCoro::Task<> TourLauncher::runTour() {
    QPointer<TourLauncher> self(this);
    const AppUser* user = currentUserProvider(*scope_).user();
    if (!user || user->role != UserRole::manager) co_return;
    auto future = loadSettingsMap(scope_->database());
    const SettingsMap map = co_await future;
    if (!self || !scope_) co_return;
    if (map.value(QStringLiteral("tour_done")) == QLatin1String("true")) co_return;
    // No tour until the settings have lookupSyncAsked set. shown_ is still false here, so a later
    // change of the data revision tries again.
    if (!parseSettings(map).lookupSyncAsked) co_return;
    // Set before the overlay exists, so that neither a failed write nor an overlay destroyed early
    // brings the tour back from this launcher.
    shown_ = true;
    auto* overlay = new TourOverlay(window());
    const std::optional<QString> result = co_await overlay->result();
    if (!self || !scope_) co_return;
    // The tour's own flag: no rights beyond the manager asked above, no hand-over question, and
    // no data revision (no screen reads the flag). A failed write shows the friendly error and
    // opens nothing; the tour is offered again on the next start.
    WriteAction action;
    action.scope = scope_;
    action.view = this;
    action.askHandOver = false;
    action.raisesDataRevision = false;
    const bool openSettingsAfter = result && *result == QLatin1String("settings");
    auto writing = runWriteAction(
        std::move(action),
        [database = &scope_->database()] {
            return writeSetting(*database, QStringLiteral("tour_done"), QStringLiteral("true"));
        },
        [self, openSettingsAfter] {
            // The launcher or its scope may be gone by the time the write ends, so both are
            // checked again.
            if (openSettingsAfter && self && self->scope_) openSettings(*self->scope_, self);
        });
    co_await std::move(writing);
}
