/*
 * Finds the contract a payment belongs to and then hands over to that contract's payment page.
 * While nothing is typed the picker shows today's due months; typed text, after a short pause,
 * replaces them with the customers found, whose tiles load their files and offer the contracts
 * that still owe money. Whichever list it comes from, a pick returns as a contract id through one
 * callback to the screen, which sets chosen_ and rebuilds. The screen itself keeps the typed text
 * and the searched text, so a picker built again later starts where the old one stopped.
 */
#include "sales/ui/CollectScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "customers/CustomerProviders.h"
#include "kit/Actions.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "sales/SalesProviders.h"
#include "sales/ui/CollectPaymentPage.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/DueListScreen.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// The error box of a list that failed to load, with the page's padding.
void addPickerError(QVBoxLayout* column, const std::exception_ptr& failure, const char* name,
                    QWidget* parent) {
    QWidget* box = buildFriendlyErrorBox(failure, parent);
    box->setObjectName(QString::fromLatin1(name));
    column->addWidget(box);
    // The stretch takes the height left over, which keeps the box at the top instead of centring
    // it.
    column->addStretch(1);
}

// One line of a pick tile: badge, title, subtitle and the chevron toward the reading end.
class PickLine : public TapSurface {
  public:
    // The late flag swaps navy and grey for the two reds. An empty onTap makes a line that only
    // informs: it gets the arrow cursor and no chevron.
    PickLine(const QString& title, const QString& subtitle, bool late, std::function<void()> onTap,
             QWidget* parent)
        : TapSurface(std::move(onTap), parent) {
        // Test the member, not the parameter: onTap was moved into the base class above and can no
        // longer be relied on.
        setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setMinimumHeight(ControlHeight::primary);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::l, Space::s, Space::l, Space::s);
        row->setSpacing(Space::lNudge);
        row->addWidget(glyphBadge(
            Glyph::person, 46, IconSize::xxxl,
            QColor::fromRgb(late ? AppColor::errorRed : AppColor::darkNavy),
            QColor::fromRgb(late ? AppColor::paleRed : AppColor::softBlueGrey), 23, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Space::xxs);
        QLabel* t = makeLabel(title, TextToken::rowTitle, AppColor::darkNavy, this);
        t->setObjectName(QStringLiteral("pickTitle"));
        texts->addWidget(t);
        if (!subtitle.isEmpty()) {
            QLabel* s = makeLabel(subtitle, TextToken::caption,
                                  late ? AppColor::errorRed : AppColor::muted, this);
            s->setObjectName(QStringLiteral("pickSubtitle"));
            texts->addWidget(s);
        }
        // The texts take the spare width, which pushes the chevron to the far end of the line.
        row->addLayout(texts, 1);
        if (onTap_)
            row->addWidget(new IconLabel(Heading::forward, IconSize::l,
                                         QColor::fromRgb(AppColor::hint), this));
    }
};

QWidget* thinSeparator(QWidget* parent) {
    QWidget* line = makeDivider(parent);
    line->setObjectName(QStringLiteral("pickSeparator"));
    return line;
}

}  // namespace

// ---- CustomerPickTile ----

CustomerPickTile::CustomerPickTile(AppScope& scope, const Customer& customer, Pick pick,
                                   QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      customer_(customer),
      pick_(std::move(pick)),
      file_(customerFileProvider(scope, customer.id)) {
    setObjectName(QStringLiteral("customerPickTile"));
    setProperty("customerId", static_cast<qlonglong>(customer.id));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    // file_ is set in the initializer list, so state() already has a provider to read when rebuild
    // runs here.
    watch(file_.get());
    rebuild();
}

// While the file is read again the lines already shown stay, rather than dropping back to the bare
// name.
ViewState CustomerPickTile::state() {
    return stateKeepingData(file_->state());
}

// Shared by the loading and the error state. The empty callback makes the name untappable, since
// no contract id is known yet to hand to pick_.
void CustomerPickTile::addNameOnly(QVBoxLayout* column) {
    auto* line = new PickLine(customer_.name, QString(), false, {}, this);
    line->setObjectName(QStringLiteral("pickNameOnly"));
    column->addWidget(line);
}

void CustomerPickTile::buildLoading(QVBoxLayout* column) {
    addNameOnly(column);
}

void CustomerPickTile::buildError(QVBoxLayout* column, const std::exception_ptr&) {
    addNameOnly(column);
}

// The value is dereferenced without a test, so this may run only when state() reports data. A
// customer whose contracts have 0, 500 and 200 remaining gets two lines, for the 500 and the 200;
// with 0 and 0 he gets the single line at the end.
void CustomerPickTile::buildData(QVBoxLayout* column) {
    const CustomerFileData& file = *file_->state().valueOrNull();
    bool any = false;
    for (const ContractBundle& b : file.bundles) {
        if (b.stats.remaining <= 0) continue;
        any = true;
        // The id is copied because the click handler outlives the loop, and b only refers into the
        // provider's data, which a reload may replace.
        const std::int64_t id = b.contract.id;
        // The line turns red from an overdue amount of 1; an amount of 0 leaves it navy even
        // though money remains. The handler holds its own copy of pick_.
        auto* line = new PickLine(
            customer_.name,
            b.contract.deviceName + QStringLiteral(" — باقي ") + formatMoney(b.stats.remaining),
            b.stats.overdueAmount >= 1, [pick = pick_, id] { pick(id); }, this);
        line->setObjectName(QStringLiteral("pickContract"));
        line->setProperty("contractId", static_cast<qlonglong>(id));
        column->addWidget(line);
    }
    if (any) return;
    const qlonglong customerId = customer_.id;
    // The QPointer becomes null if the scope is destroyed first, and a tap then does nothing.
    QPointer<AppScope> scope(&scope_);
    auto* line = new PickLine(
        customer_.name, QStringLiteral("مفيش عليه أقساط"), false,
        [this, scope, customerId] {
            if (scope) openCustomerFile(*scope, this, customerId);
        },
        this);
    line->setObjectName(QStringLiteral("pickNothingDue"));
    column->addWidget(line);
}

// ---- TodayDueView ----

TodayDueView::TodayDueView(AppScope& scope, Pick pick, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      pick_(std::move(pick)),
      rows_(todayDueRowsProvider(scope)) {
    setObjectName(QStringLiteral("todayDueView"));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    watch(rows_.get());
    rebuild();
}

// Null before the first list is built, and again once that list is deleted without a new one, as
// when the months run out.
DueRowsList* TodayDueView::list() const {
    return list_;
}

ViewState TodayDueView::state() {
    const AsyncValue<SharedDueRows>& rows = rows_->state();
    // Read again after a write (a payment, back on top): the months stay until the new ones come.
    const ViewState s = stateKeepingData(rows);
    // A loaded but empty list counts as empty, not as data, so buildEmpty runs and buildData can
    // count on at least one row. The value is itself a pointer to the rows, hence the double
    // dereference.
    if (s.slot == ViewState::Slot::data && (*rows.valueOrNull())->empty())
        return ViewState::empty();
    return s;
}

void TodayDueView::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    addPickerError(column, failure, "todayDueError", this);
}

void TodayDueView::buildEmpty(QVBoxLayout* column) {
    auto* empty = new EmptyState(
        Glyph::taskAlt, QStringLiteral("مفيش حد عليه قسط النهاردة"),
        QStringLiteral("لو حد عايز يدفع قسط قبل ميعاده، دوّر عليه بالاسم فوق."), nullptr, this);
    empty->setObjectName(QStringLiteral("todayDueEmpty"));
    column->addWidget(empty);
    column->addStretch(1);
}

void TodayDueView::buildData(QVBoxLayout* column) {
    auto* list = new DueRowsList(
        today(), [pick = pick_](const DueRow& row) { pick(row.contract.id); },
        QStringLiteral("todayDueList"), this);
    // The rows go in before the position is restored, because a position means something only
    // against rows that are there.
    list->setRows(*rows_->state().valueOrNull());
    // Where the list it replaces stood, when the rows begin the same way.
    if (list_) list->restorePosition(list_->position());
    // Until this line list_ still names the previous list, whose position was read just above;
    // assigning it any earlier would lose that position.
    list_ = list;
    column->addWidget(list, 1);
}

// ---- CustomerSearchView ----

CustomerSearchView::CustomerSearchView(AppScope& scope, const QString& text, Pick pick,
                                       QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      text_(text),
      pick_(std::move(pick)),
      results_(customerSearchProvider(scope).watch(text)) {
    // The text is fixed for the life of the view. A new search gets a new view from showResults
    // instead of changing this one.
    setObjectName(QStringLiteral("customerSearchView"));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    watch(results_.get());
    rebuild();
}

ViewState CustomerSearchView::state() {
    const AsyncValue<FoundCustomers>& found = results_->state();
    const ViewState s = stateKeepingData(found);
    // No customers found becomes the empty state with its hint, so buildData starts from at least
    // one customer.
    if (s.slot == ViewState::Slot::data && (*found.valueOrNull())->empty())
        return ViewState::empty();
    return s;
}

void CustomerSearchView::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    addPickerError(column, failure, "customerSearchError", this);
}

void CustomerSearchView::buildEmpty(QVBoxLayout* column) {
    auto* empty =
        new EmptyState(Glyph::search, QStringLiteral("مفيش عميل بالاسم ده"),
                       QStringLiteral("جرّب تكتب جزء من الاسم أو رقم التليفون."), nullptr, this);
    empty->setObjectName(QStringLiteral("customerSearchEmpty"));
    column->addWidget(empty);
    column->addStretch(1);
}

void CustomerSearchView::buildData(QVBoxLayout* column) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("customerSearchList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below hands its ownership to the scroll area.
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // At most 50 customers, each a tile that loads his file: a search has text.
    const std::vector<Customer>& found = **results_->state().valueOrNull();
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Separators stand only between tiles: three customers get two of them, a single customer
        // none.
        if (i > 0) v->addWidget(thinSeparator(content));
        v->addWidget(new CustomerPickTile(scope_, found[i], pick_, content));
    }
    // The resizable content fills the viewport, so without this stretch a few tiles would spread
    // over the whole height.
    v->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

// ---- CollectScreen ----

CollectScreen::CollectScreen(AppScope& scope, std::optional<std::int64_t> contractId,
                             QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      openedWithContract_(contractId.has_value()),
      chosen_(contractId),
      debounce_(new QTimer(this)) {
    setObjectName(QStringLiteral("collectScreen"));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    // A single shot gives one search per pause in typing, since onSearchEdited restarts the timer
    // at every edit that leaves some text.
    debounce_->setSingleShot(true);
    debounce_->setInterval(debounceMs);
    connect(debounce_, &QTimer::timeout, this, [this] {
        searchText_ = fieldText_;
        showResults();
    });
    // The right to record payments hangs on the current user, so a change of user has to reach
    // updateData.
    watch(&currentUserProvider(scope));
    rebuild();
}

// Null while the picker or the blocked page is showing.
CollectPaymentPage* CollectScreen::paymentPage() const {
    return page_;
}

void CollectScreen::chooseContract(std::int64_t contractId) {
    chosen_ = contractId;
    // A search still waiting for its pause must not change searchText_ after the picker has given
    // way to the payment page.
    debounce_->stop();
    rebuild();
}

// Does nothing when the screen was opened for a given contract, as there was no picker to go back
// to. Otherwise the field and the results are built again from fieldText_ and searchText_.
void CollectScreen::backToPicker() {
    if (openedWithContract_) return;
    chosen_.reset();
    rebuild();
}

// True when the standing page still matches the user's right and the chosen contract, so a change
// of user that leaves both alone does not throw away a payment being typed. Before the first build
// builtAllowed_ is empty, which equals neither true nor false, and the answer is false.
bool CollectScreen::updateData() {
    return builtAllowed_ == hasPermission(scope_, Permission::recordPayments) &&
           builtChosen_ == chosen_;
}

void CollectScreen::buildData(QVBoxLayout* column) {
    const bool allowed = hasPermission(scope_, Permission::recordPayments);
    builtAllowed_ = allowed;
    builtChosen_ = chosen_;
    // These name widgets of the previous build. Clearing them first makes showResults return early
    // unless a picker is built again below.
    page_ = nullptr;
    field_ = nullptr;
    results_ = nullptr;
    // The right is tested before the contract, so opening the screen with a contract does not get
    // round it. chosen_ is left alone, and the payment page appears if the right is granted later.
    if (!allowed) {
        auto* blocked = new CollectBlockedPage(
            Glyph::lock, QStringLiteral("مش من صلاحياتك"),
            QStringLiteral("تسجيل الأقساط مقفول على حسابك. كلّم صاحب المحل لو محتاج الصلاحية دي."),
            this);
        blocked->setObjectName(QStringLiteral("collectBlockedPage"));
        column->addWidget(blocked, 1);
        return;
    }
    if (chosen_) {
        // Left empty when the screen was opened with a contract, so the payment page gets no
        // callback for changing the customer.
        std::function<void()> change;
        if (!openedWithContract_) change = [this] { backToPicker(); };
        page_ = new CollectPaymentPage(scope_, *chosen_, change, this);
        column->addWidget(page_, 1);
        return;
    }
    column->addWidget(buildPicker(), 1);
}

QWidget* CollectScreen::buildPicker() {
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("customerPicker"));
    auto* outer = new QVBoxLayout(picker);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("مين اللي دفع؟")));
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* fieldBox = new QWidget(inner);
    auto* fieldLayout = new QVBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    field_ = makeTextField(
        {.hint = QStringLiteral("اكتب الاسم أو رقم التليفون"), .name = "collectSearchField"},
        fieldBox);
    field_->addAction(glyphIcon(Glyph::search, IconSize::xl, QColor::fromRgb(AppColor::muted)),
                      QLineEdit::LeadingPosition);
    field_->setMinimumHeight(ControlHeight::search);
    setFieldFont(field_, TextToken::searchField);
    // Filling the field by code does not emit textEdited, only typing does, so bringing back the
    // old text starts no search.
    field_->setText(fieldText_);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) { onSearchEdited(t); });
    markTypingHome(field_);
    fieldLayout->addWidget(field_);
    v->addWidget(fieldBox);
    // Only the contents of this holder are replaced between searches; the field above it stays the
    // same widget and keeps its focus and cursor.
    results_ = new QWidget(inner);
    results_->setObjectName(QStringLiteral("pickerResults"));
    auto* r = new QVBoxLayout(results_.data());
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(0);
    v->addWidget(results_, 1);
    // At most 760 wide, centred, filling the height so that the list scrolls within it.
    inner->setMaximumWidth(Size::columnMaxWidth);
    // The 1 : 1000 : 1 stretches give a narrow window almost entirely to the column. Once the
    // column reaches its maximum, the rest is split evenly: a 1000 wide window leaves 120 on
    // either side of 760.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    centred->addWidget(inner, 1000);
    centred->addStretch(1);
    outer->addLayout(centred, 1);
    showResults();
    // Focus waits for the next turn of the event loop, when buildData has put the picker into the
    // page. The captured QPointer covers a field deleted in between.
    QTimer::singleShot(0, field_, [f = field_] {
        if (f) f->setFocus(Qt::OtherFocusReason);
    });
    return picker;
}

// With keys 100 ms apart, three letters make one search, 300 ms after the last. Emptying the field
// skips the pause, and spaces alone count as empty.
void CollectScreen::onSearchEdited(const QString& text) {
    fieldText_ = text;
    debounce_->stop();
    if (text.trimmed().isEmpty()) {
        // Today's list is rebuilt only if a search had replaced it; typing a space into an empty
        // field leaves it and its position alone.
        if (!searchText_.isEmpty()) {
            searchText_.clear();
            showResults();
        }
        return;
    }
    debounce_->start();
}

void CollectScreen::showResults() {
    if (!results_) return;
    // The cast holds because buildPicker gives this holder a QVBoxLayout; changing that layout's
    // type means changing this line too.
    auto* r = static_cast<QVBoxLayout*>(results_->layout());
    clearLayout(r);
    const auto pick = [this](std::int64_t contractId) {
        // A pick arrives from a tile of the list that the switch deletes: switch afterwards.
        QTimer::singleShot(0, this, [this, contractId] { chooseContract(contractId); });
    };
    if (searchText_.trimmed().isEmpty()) {
        auto* view = new TodayDueView(scope_, pick, results_);
        r->addWidget(view, 1);
    } else {
        auto* view = new CustomerSearchView(scope_, searchText_, pick, results_);
        r->addWidget(view, 1);
    }
}
