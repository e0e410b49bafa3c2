/*
 * Lets the user tick the open months of a contract that were paid earlier, give each its paid day,
 * and record them in one write. Bundle data enters through buildData, which filters the open
 * months into openRows_, drops stale ticks and builds the page. From then on chosen_, a map from
 * installment number to paid day, is the shared state: the taps, the quick buttons and the day
 * picker change it, and refreshChoice redraws the rows, the total and the save button from it.
 * While saving_ is set these changes are refused, because the write reads some of its input from
 * the live screen.
 */
#include "sales/ui/EarlierPaymentsScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/PostPayment.h"
#include "home/DataChanged.h"
#include "kit/Dialogs.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ContractBundleProvider.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/PaymentMethodPicker.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Start of the day in local time, so that it can be compared with the date-only values it bounds.
QDateTime earliestPaymentDay() {
    return QDate(2015, 1, 1).startOfDay();
}

// A paid day inside the range every payment form takes: 1 January 2015 to today.
QDateTime paidDayInRange(const QDateTime& day) {
    // A month due next week is dated today, and one due in 2012 is dated 1 January 2015.
    // std::clamp needs its lower bound to be no later than its upper one, so this relies on a
    // clock that reads 2015 or later.
    const QDateTime today = todayOf(Platform::clock().now());
    return std::clamp(dateOnly(day), earliestPaymentDay(), today);
}

// What is still unpaid on the month, not its full amount: 500 due with 200 already paid gives 300.
// The result goes below zero when more was paid than due, which pastInstallmentsTotal guards
// against.
std::int64_t earlierAmountOf(const ScheduleRow& row) {
    return row.amountDue - row.amountPaid;
}

}  // namespace

// ---- One month ----

EarlierPaymentRow::EarlierPaymentRow(const ScheduleRow& row, std::function<void()> onTap,
                                     std::function<void()> onDateTap, QWidget* parent)
    : QFrame(parent), number_(row.number), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("earlierPaymentRow"));
    setProperty("number", qint64(row.number));
    setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(Space::lNudge, Space::m, Space::lNudge, Space::m);
    h->setSpacing(Space::m);
    box_ = new IconLabel(Glyph::checkBoxOutlineBlank, IconSize::xxxl,
                         QColor::fromRgb(AppColor::hint), this);
    h->addWidget(box_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::xs);
    texts->addWidget(makeLabel(QStringLiteral("القسط ") + QString::number(row.number),
                               TextToken::rowTitle, AppColor::darkNavy, this));
    due_ = makeLabel(QStringLiteral("استحقاق ") + formatDateArabic(row.dueDate), TextToken::caption,
                     AppColor::muted, this);
    due_->setObjectName(QStringLiteral("earlierDue"));
    texts->addWidget(due_);
    // A real button inside the card: it takes its own mouse events, so a tap on it opens the day
    // picker without also reaching mouseReleaseEvent and unticking the month. Its text stays empty
    // until setChosen is given a day.
    paidLine_ = new QPushButton(this);
    paidLine_->setObjectName(QStringLiteral("earlierPaidDate"));
    paidLine_->setFlat(true);
    paidLine_->setCursor(Qt::PointingHandCursor);
    paidLine_->setIcon(
        glyphIcon(Glyph::calendarMonth, IconSize::xs, QColor::fromRgb(AppColor::successGreen)));
    setButtonLook(paidLine_, ButtonVariant::link(AppColor::successGreen));
    // The callback is moved into the connection and may be empty, hence the test before the call.
    connect(paidLine_, &QPushButton::clicked, this, [onDateTap = std::move(onDateTap)] {
        if (onDateTap) onDateTap();
    });
    texts->addWidget(paidLine_, 0, Qt::AlignLeading);
    h->addLayout(texts, 1);
    amount_ =
        makeLabel(formatMoney(earlierAmountOf(row)), TextToken::amount, AppColor::darkNavy, this);
    amount_->setObjectName(QStringLiteral("earlierAmount"));
    h->addWidget(amount_);
    // Brings the new row into its unticked state; without this call the due line and the paid line
    // would both show.
    setChosen(std::nullopt);
}

// The one place where a row's look changes. A day means ticked and no day means unticked, so the
// tick and the date cannot disagree. The row does not decide this itself: a tap goes to the
// screen, which changes chosen_ and calls back here through refreshChoice.
void EarlierPaymentRow::setChosen(const OptDateTime& paidAt) {
    chosen_ = paidAt.has_value();
    setProperty("chosen", chosen_);
    box_->setGlyph(chosen_ ? Glyph::checkBox : Glyph::checkBoxOutlineBlank);
    box_->setColor(QColor::fromRgb(chosen_ ? AppColor::successGreen : AppColor::hint));
    // The two lines take turns in the same column: the due day while unticked, the paid day while
    // ticked.
    due_->setVisible(!chosen_);
    paidLine_->setVisible(chosen_);
    // An unticked row keeps its last paid text, which is hidden and is written again at the next
    // tick.
    if (paidAt) paidLine_->setText(QStringLiteral("اتدفع ") + formatDateArabic(*paidAt));
    styleText(amount_, TextToken::amount,
              QColor::fromRgb(chosen_ ? AppColor::successGreen : AppColor::darkNavy));
    setBoxLook(this,
               {.fill = rgb(chosen_ ? AppColor::paleGreen : AppColor::white),
                .edge = rgb(chosen_ ? AppColor::successGreen : AppColor::border),
                .edgeWidth = chosen_ ? 1.6 : 1,
                .radius = Radius::control},
               LookReach::widgetOnly);
}

void EarlierPaymentRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the card counts, so dragging off the card before letting go
    // cancels the tap. The callback runs before the base handler and therefore must not destroy
    // this row; togglePastInstallment only restyles the existing rows.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
    QFrame::mouseReleaseEvent(event);
}

// ---- The screen ----

EarlierPaymentsScreen::EarlierPaymentsScreen(AppScope& scope, std::int64_t contractId,
                                             QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      bundle_(contractBundleProvider(scope, contractId)) {
    setObjectName(QStringLiteral("earlierPaymentsScreen"));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    // Watching and the first build happen here and not in a base constructor, because virtual
    // calls reach the overrides of this class only once its own constructor is running.
    watch(bundle_.get());
    rebuild();
}

ViewState EarlierPaymentsScreen::state() {
    return stateKeepingData(bundle_->state());
}

void EarlierPaymentsScreen::addAppBar(QVBoxLayout* column) {
    column->addWidget(buildGradientAppBar(QStringLiteral("أقساط اتدفعت قبل كده")));
}

void EarlierPaymentsScreen::buildLoading(QVBoxLayout* column) {
    addAppBar(column);
    QWidget* spinner = makeSpinner(this);
    spinner->setObjectName(QStringLiteral("earlierLoading"));
    column->addWidget(spinner, 1, Qt::AlignCenter);
}

void EarlierPaymentsScreen::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    addAppBar(column);
    column->addWidget(contractErrorBody(failure, "earlierError"), 1);
}

// Returns true when the page can stay as it is. Whole rows are compared, so a changed amount or
// due day on an open month also leads to false, while a change to closed months alone does not.
// openRows_ is left untouched here; buildData renews it. The bundle is dereferenced unchecked, so
// a value must be present.
bool EarlierPaymentsScreen::updateData() {
    // A reload that leaves the open months as they were keeps the page (and its scroll).
    Schedule open;
    for (const ScheduleRow& r : bundle_->currentValue()->rows)
        if (isRowOpen(r)) open.push_back(r);
    return open == openRows_;
}

void EarlierPaymentsScreen::buildData(QVBoxLayout* column) {
    // Comes first, since everything below, including the choice between the empty page and the
    // list, is built from the renewed openRows_.
    keepOpenRows(*bundle_->currentValue());
    // These point at widgets of the previous page, so they are dropped before a new page is made.
    // A null save_ also tells refreshChoice that there is no total or save button to update, which
    // is how the empty page below leaves things.
    rows_.clear();
    totalBar_ = nullptr;
    save_ = nullptr;

    addAppBar(column);
    if (openRows_.empty()) {
        auto* empty = new EmptyState(Glyph::checkCircle, QStringLiteral("كل الأقساط مقفولة"),
                                     QStringLiteral("مفيش أقساط مفتوحة تتسجّل."));
        empty->setObjectName(QStringLiteral("earlierEmpty"));
        column->addWidget(empty, 1);
        return;
    }

    ScrollingColumn list = buildScrollingColumn(Space::m);
    InfoBox* info = notice(
        QStringLiteral("علّم على الأقساط اللي العميل دفعها قبل ما تسجّل العقد هنا. كل قسط تاريخه "
                       "بيتحط بموعد استحقاقه — غيّره لو دفع في يوم تاني."),
        NoticeKind::info);
    info->setObjectName(QStringLiteral("earlierInfo"));
    list.column->addWidget(info);
    list.column->addWidget(buildQuickCount());
    for (const ScheduleRow& r : openRows_) {
        // The callbacks take the number by value: a reference to r would dangle once openRows_ is
        // refilled.
        const std::int64_t n = r.number;
        // The task returned by the day picker can be dropped, because a QCoro task starts at once
        // and runs on without its handle.
        auto* row = new EarlierPaymentRow(
            r, [this, n] { togglePastInstallment(n); }, [this, n] { pickPastInstallmentDate(n); });
        rows_.push_back(row);
        list.column->addWidget(row);
    }
    methodHolder_ = new QWidget;
    auto* mh = new QVBoxLayout(methodHolder_);
    mh->setContentsMargins(0, 0, 0, 0);
    // Fills the holder through its layout, so that layout has to be set first.
    refreshMethod();
    list.column->addWidget(methodHolder_);
    list.column->addStretch(1);
    column->addWidget(list.scroll, 1);
    // Added beside the scroll area and not inside it, so the total and the save button stay in
    // view on a long list.
    column->addWidget(new PageBody(buildTotalAndSave()));
    // Has to follow the creation of the rows, the total bar and the save button. It puts the ticks
    // and days held in chosen_ back on the new widgets, so a rebuild does not lose the user's
    // choice.
    refreshChoice();
}

// Keeps chosen_ a subset of openRows_, which the total and the save count on. With months 3, 4 and
// 5 ticked, a reload in which 4 is closed leaves 3 and 5 with the days already set for them.
void EarlierPaymentsScreen::keepOpenRows(const ContractBundle& b) {
    openRows_.clear();
    for (const ScheduleRow& r : b.rows)
        if (isRowOpen(r)) openRows_.push_back(r);
    // A month no longer open leaves the choice.
    for (auto it = chosen_.begin(); it != chosen_.end();) {
        const bool open = std::any_of(openRows_.begin(), openRows_.end(),
                                      [&](const ScheduleRow& r) { return r.number == it.key(); });
        // erase returns the iterator after the removed entry; advancing the erased one would be
        // invalid.
        it = open ? std::next(it) : chosen_.erase(it);
    }
}

QWidget* EarlierPaymentsScreen::buildQuickCount() {
    // The quick count: the first twelve open months.
    SectionColumn quick =
        sectionColumn(QStringLiteral("العميل دفع كام قسط؟"), Glyph::payments, "earlierQuickCount");
    quick.column->addWidget(makeLabel(QStringLiteral("دوس على آخر قسط دفعه — هنعلّم على اللي "
                                                     "قبله كلهم."),
                                      TextToken::detail, AppColor::muted));
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, Space::s, Space::s);
    // Five open months give five buttons and twenty give twelve; later months can still be ticked
    // on their own rows.
    const std::size_t quickCount = std::min<std::size_t>(openRows_.size(), 12);
    for (std::size_t i = 0; i < quickCount; ++i) {
        // The button carries the installment number, not its position: with months 1 to 3 closed,
        // the first button reads 4.
        const std::int64_t n = openRows_[i].number;
        auto* button = new QPushButton(QString::number(n), buttons);
        button->setObjectName(QStringLiteral("earlierQuickButton"));
        button->setProperty("number", qint64(n));
        button->setMinimumSize(ControlHeight::wizard, ControlHeight::field);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, n] { markPaidUpTo(n); });
        flow->addWidget(button);
    }
    quick.column->addWidget(buttons);
    return quick.card;
}

// Fixed at the bottom: the total of the chosen months and the save.
QWidget* EarlierPaymentsScreen::buildTotalAndSave() {
    auto* bottom = new QWidget;
    auto* bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(Space::l, Space::s, Space::l, Space::l);
    bv->setSpacing(Space::s);
    totalBar_ = new QFrame(bottom);
    totalBar_->setObjectName(QStringLiteral("earlierTotalBar"));
    setBoxLook(totalBar_, {.fill = rgb(AppColor::successGreen), .radius = Radius::l},
               LookReach::widgetOnly);
    auto* th = new QHBoxLayout(totalBar_);
    th->setContentsMargins(Space::l, Space::mNudge, Space::l, Space::mNudge);
    totalCount_ = makeLabel(QString(), TextToken::rowTitle, AppColor::white, totalBar_);
    totalCount_->setObjectName(QStringLiteral("earlierTotalCount"));
    totalAmount_ = makeLabel(QString(), TextToken::figureAmount, AppColor::white, totalBar_);
    totalAmount_->setObjectName(QStringLiteral("earlierTotalAmount"));
    th->addWidget(totalCount_);
    th->addWidget(totalAmount_, 1);
    bv->addWidget(totalBar_);
    // Made without text, like the two labels above it; refreshChoice writes all three from the
    // current choice.
    save_ = filledButton(QString(), AppColor::successGreen, Glyph::check, bottom);
    save_->setObjectName(QStringLiteral("earlierSave"));
    connect(save_, &QPushButton::clicked, this, [this] { recordPastInstallments(); });
    bv->addWidget(save_);
    return bottom;
}

// Redraws everything that depends on chosen_ and saving_. Each change to either must be followed
// by this call, since the widgets hold no choice of their own.
void EarlierPaymentsScreen::refreshChoice() {
    for (EarlierPaymentRow* row : rows_) {
        const auto it = chosen_.constFind(row->number());
        // A month missing from the map is passed as an empty day, which unticks its row.
        row->setChosen(it == chosen_.cend() ? OptDateTime() : OptDateTime(*it));
    }
    if (!save_) return;
    const int count = static_cast<int>(chosen_.size());
    totalBar_->setVisible(count > 0);
    totalCount_->setText(countText(count) + QStringLiteral(" قسط — "));
    totalAmount_->setText(formatMoneyExact(pastInstallmentsTotal()));
    // The button has three texts: busy while saving, a prompt when nothing is ticked, and
    // otherwise the number of months to be recorded. It can be pressed only in the last case.
    save_->setText(saving_ ? QStringLiteral("بيسجّل...")
                   : count == 0
                       ? QStringLiteral("علّم على الأقساط اللي اتدفعت")
                       : QStringLiteral("سجّل ") + countText(count) + QStringLiteral(" قسط"));
    save_->setIcon(
        saving_ ? QIcon() : glyphIcon(Glyph::check, IconSize::l, QColor::fromRgb(AppColor::white)));
    save_->setEnabled(count > 0 && !saving_);
}

void EarlierPaymentsScreen::refreshMethod() {
    // The picker keeps no state of its own: it is made again with the new choice.
    clearLayout(methodHolder_->layout());
    auto* picker = new PaymentMethodPicker(method_, [this](PaymentMethod m) {
        // The write reads method_ from the screen and not from a copy, so a tap during a save must
        // not change it.
        if (saving_) return;
        method_ = m;
        refreshMethod();
    });
    picker->setObjectName(QStringLiteral("earlierMethod"));
    methodHolder_->layout()->addWidget(picker);
}

// Replaces the whole choice instead of adding to it, so days set by hand earlier return to the due
// days. With 3, 4 and 6 open, pressing 4 ticks 3 and 4 and unticks 6.
void EarlierPaymentsScreen::markPaidUpTo(std::int64_t number) {
    if (saving_) return;
    chosen_.clear();
    for (const ScheduleRow& r : openRows_) {
        // Stopping at the first higher number relies on openRows_ being in ascending order of
        // number.
        if (r.number > number) break;
        chosen_.insert(r.number, paidDayInRange(r.dueDate));
    }
    refreshChoice();
}

void EarlierPaymentsScreen::togglePastInstallment(std::int64_t number) {
    if (saving_) return;
    // remove returns how many entries it took out, so 0 means the month was not ticked and has to
    // be added. Ticking a month again starts from its due day, not from a day picked before.
    if (chosen_.remove(number) == 0) {
        const auto row =
            std::find_if(openRows_.begin(), openRows_.end(),
                         [number](const ScheduleRow& r) { return r.number == number; });
        // A number that is not among the open months is ignored, so it never enters the choice.
        if (row == openRows_.end()) return;
        chosen_.insert(number, paidDayInRange(row->dueDate));
    }
    refreshChoice();
}

// Only changes the day of a month already ticked; it does not tick one. Inserting under an
// existing key replaces its value, and the day is brought into range whoever calls this.
void EarlierPaymentsScreen::setPastInstallmentDate(std::int64_t number, const QDateTime& paidAt) {
    if (saving_ || !chosen_.contains(number)) return;
    chosen_.insert(number, paidDayInRange(paidAt));
    refreshChoice();
}

QCoro::Task<void> EarlierPaymentsScreen::pickPastInstallmentDate(std::int64_t number) {
    if (saving_ || !chosen_.contains(number)) co_return;
    // The screen can be destroyed while the picker is open, so the coroutine keeps a pointer that
    // turns null in that case and tests it before using any member.
    QPointer<EarlierPaymentsScreen> self(this);
    const QDateTime today = todayOf(Platform::clock().now());
    auto picking = pickDate(this, earliestPaymentDay(), QStringLiteral("القسط اتدفع إمتى؟"),
                            paidDayInRange(chosen_.value(number)), today);
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (!picked || !self) co_return;
    // Goes through the setter because a save may have started, or the month may have left the
    // choice, while the picker was open; the setter checks both again.
    setPastInstallmentDate(number, *picked);
}

std::int64_t EarlierPaymentsScreen::pastInstallmentsTotal() const {
    std::int64_t total = 0;
    for (const ScheduleRow& r : openRows_)
        if (chosen_.contains(r.number)) total += std::max<std::int64_t>(0, earlierAmountOf(r));
    return total;
}

QCoro::Task<void> EarlierPaymentsScreen::recordPastInstallments() {
    if (chosen_.isEmpty()) co_return;
    // QMap keeps its keys ascending: the months go in by number.
    std::vector<PastInstallment> months;
    for (auto it = chosen_.cbegin(); it != chosen_.cend(); ++it)
        months.push_back({it.key(), it.value()});
    const int count = static_cast<int>(months.size());
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.rights = {{Permission::recordPayments, QStringLiteral("تسجيل الدفع مش من صلاحياتك.")}};
    // Nothing in this class assigns saving_; it changes through this pointer, and the guards in
    // the other methods read it.
    action.busy = &saving_;
    action.committed = &saved_;
    // The argument is ignored because refreshChoice reads saving_ itself.
    action.showBusy = [this](bool) { refreshChoice(); };
    action.successText = QStringLiteral("اتسجّل ") + countText(count) + QStringLiteral(" قسط");
    auto writing = runWriteAction(
        std::move(action),
        [this, months] {
            // The leading :: is needed: without it the name would find this member function
            // instead of the free function that writes to the database.
            return ::recordPastInstallments(scope_.database(), openRows_, months, method_,
                                            logUserName(scope_), contractId_);
        },
        [this] {
            if (Navigator* nav = Navigator::of(this)) nav->pop();
        });
    co_await std::move(writing);
}
