/*
 * Shows one customer's file as an app bar, four tabs (summary, goods, schedule, payments) and a
 * floating button for taking an installment. The screen watches the customer's file, the current
 * user and the settings. Fresh data either build the frame in buildData or, when the frame already
 * stands, go through updateData, and both end in fillTab. There the selected tab is turned into a
 * list of small parts that share one snapshot of the data, and building_ runs them over a few
 * event loop turns. What has to survive a refill (the note block, the photos, the last balance and
 * progress shown, the revealed profit, the scroll place) is kept in members of the screen, because
 * the cards themselves are thrown away. Dialogs are coroutines, so the code after a wait cannot
 * assume that the screen or its data are still the same.
 */
#include "customers/ui/CustomerFileScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/CustomerPhotos.h"
#include "customers/CustomerProviders.h"
#include "customers/ui/ContractCard.h"
#include "customers/ui/CustomerEditForm.h"
#include "customers/ui/CustomerFileLists.h"
#include "customers/ui/CustomerGradeCard.h"
#include "customers/ui/CustomerNoteBlock.h"
#include "customers/ui/CustomerPhotoViews.h"
#include "documents/PaymentReceipt.h"
#include "engine/EnumLabels.h"
#include "engine/ScheduleRow.h"
#include "home/DataChanged.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/ScrollHold.h"
#include "kit/SelectionFade.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ui/ContractSheets.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/InstallmentActionsSheet.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "security/ui/ProfitLockGate.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Space between the floating button and the bottom edge of the screen; placeCollectButton takes it
// off the screen's height together with the button's own height.
constexpr int collectBottomGap = Space::xl;

// Adds one label and value line to a card's column. The object name is what finds the row again,
// and the row is returned for callers that want to adjust it further.
LabelValueRow* fileRow(QVBoxLayout* column, const char* name, const QString& label,
                       const QString& value, bool emphasised = false,
                       QRgb color = AppColor::darkNavy) {
    auto* row = new LabelValueRow(label, value, QColor::fromRgb(color), emphasised);
    row->setObjectName(QString::fromLatin1(name));
    // Names and addresses are free text. Without this, Qt's automatic format detection could read
    // a value containing tags as markup instead of showing it as it was typed.
    row->valueView()->setTextFormat(Qt::PlainText);
    row->valueView()->setWordWrap(true);
    column->addWidget(row);
    return row;
}

// A white card around a column the caller fills.
struct FileCard {
    CardSurface* card;
    QVBoxLayout* column;
};
// Makes the card without a parent; it gets one when it is put into a layout or wrapped for
// pressing. Callers pass a fill only when the colour carries a meaning, as the overdue balance and
// the revealed profit do.
FileCard fileCard(const char* name, QColor fill = QColor::fromRgb(AppColor::white)) {
    auto* card = new CardSurface(fill);
    card->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Space::xlNudge, Space::l, Space::xlNudge, Space::l);
    column->setSpacing(Space::s);
    return {card, column};
}

// A missing value and one made of spaces both come out empty, so callers need a single isEmpty
// test to decide whether a row is worth showing.
QString trimmedOrEmpty(const OptText& text) {
    return text.value_or(QString()).trimmed();
}

// The tab buttons: the selected one filled dark with white bold text, the others light.
const FadingPill::Look idleFileTabLook{AppColor::softBlueGrey, AppColor::muted, TextToken::fileTab};
const FadingPill::Look pickedFileTabLook{AppColor::darkNavy, AppColor::white,
                                         TextToken::fileTabSelected};

// The position is the tab's number: buildData names button i with entry i and refreshTabs finds it
// again the same way. The order must therefore match the labels in buildData and the cases in
// fillTab, so that entry 2, for example, is the schedule everywhere.
const char* const tabNames[] = {"summaryTabButton", "goodsTabButton", "scheduleTabButton",
                                "paymentsTabButton"};

}  // namespace

CustomerFileScreen::CustomerFileScreen(AppScope& scope, std::int64_t customerId, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      customerId_(customerId),
      file_(customerFileProvider(scope, customerId)) {
    setObjectName(QStringLiteral("customerFileScreen"));
    // std::int64_t is long on some platforms and long long on others; the cast gives the property
    // one QVariant type on each of them.
    setProperty("customerId", static_cast<qlonglong>(customerId));
    // The button is a child of the screen itself and sits in no layout, because it floats over the
    // scrolling tab. It has to exist before rebuild() below, since afterRebuild uses collect_
    // without a null check.
    collect_ =
        filledButton(QStringLiteral("استلم قسط"), AppColor::successGreen, Glyph::payments, this);
    collect_->setObjectName(QStringLiteral("collectFab"));
    markFloatingButton(collect_);
    collect_->setMinimumWidth(Size::wideButton);
    collect_->hide();
    // Data, right and choice are worked out again at the click instead of being captured here. The
    // file or the user may have changed since the button was shown, and the contract to collect on
    // comes from the current bundles.
    connect(collect_, &QPushButton::clicked, this, [this] {
        const CustomerFileData* d = data();
        if (!d || !hasPermission(scope_, Permission::recordPayments)) return;
        const CollectChoice choice = collectChoiceOf(d->bundles);
        if (!choice.shown) return;
        openCollect(scope_, this, choice.contractId);
    });
    watch(file_.get());
    // The user's rights decide which cards and actions are offered, and the settings decide
    // whether contract cards are told that publishing is on, so the screen follows both as well as
    // the file.
    watch(&currentUserProvider(scope));
    watch(&settingsProvider(scope));
    rebuild();
}

CustomerFileScreen::~CustomerFileScreen() = default;

// Null while the provider has no file to give. The pointer leads into the provider's state, which
// a reload can replace, so read it again after a wait and copy whatever has to last longer.
const CustomerFileData* CustomerFileScreen::data() const {
    return file_->state().valueOrNull();
}

ViewState CustomerFileScreen::state() {
    return stateKeepingData(file_->state());
}

// With a null d the bar carries a general title and no edit button, which is how the loading and
// error pages use it. It is inserted at index 0 instead of appended, because updateData calls this
// when the body is already in the column.
void CustomerFileScreen::addAppBar(QVBoxLayout* column, const CustomerFileData* d) {
    QList<QWidget*> actions;
    if (d && hasPermission(scope_, Permission::manageCustomers)) {
        QToolButton* edit = appBarIconButton(Glyph::edit, QStringLiteral("editCustomerButton"),
                                             QStringLiteral("تعديل البيانات"));
        // The form receives the customer as the file stands at the click, not as it was when the
        // bar was made.
        connect(edit, &QToolButton::clicked, this, [this] {
            if (const CustomerFileData* now = data())
                openPage(this, new CustomerEditForm(scope_, now->customer));
        });
        actions << edit;
    }
    appBar_ = buildGradientAppBar(d ? d->customer.name : QStringLiteral("ملف العميل"), actions);
    appBar_->setObjectName(QStringLiteral("customerFileAppBar"));
    column->insertWidget(0, appBar_);
}

void CustomerFileScreen::buildLoading(QVBoxLayout* column) {
    // Parts still queued from an earlier fill insert their cards through tabColumn_, and the
    // loading page has no tab for them. The error page cancels them for the same reason.
    building_.cancel();
    addAppBar(column, nullptr);
    column->addStretch(1);
}

void CustomerFileScreen::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    building_.cancel();
    addAppBar(column, nullptr);
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, Space::l, 0, 0);
    QWidget* box = buildFriendlyErrorBox(failure);
    box->setObjectName(QStringLiteral("customerFileError"));
    v->addWidget(box);
    v->addStretch(1);
    column->addWidget(new PageBody(holder), 1);
}

// Builds the whole frame: bar, tab buttons and scrolling column. tabs_, scroll_ and tabColumn_
// must be set before the last two calls, which return early or skip their work when these are
// null.
void CustomerFileScreen::buildData(QVBoxLayout* column) {
    addAppBar(column, data());
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    tabs_ = new QWidget;
    tabs_->setObjectName(QStringLiteral("customerFileTabs"));
    auto* row = new QHBoxLayout(tabs_);
    row->setContentsMargins(Space::l, Space::m, Space::l, Space::xs);
    row->setSpacing(Space::s);
    const QString labels[] = {QStringLiteral("الملخص"), QStringLiteral("السلع"),
                              QStringLiteral("الأقساط"), QStringLiteral("الدفعات")};
    // The index serves as label position, name position and tab number at once, and the click
    // hands that same index to selectTab.
    for (int i = 0; i < 4; ++i) {
        auto* tab =
            new FadingPill(labels[i], idleFileTabLook, pickedFileTabLook, i == selectedTab_);
        tab->setObjectName(QString::fromLatin1(tabNames[i]));
        tab->setRadius(12);
        tab->setPadding(4, 10);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(tab, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(tab, 1);
    }
    v->addWidget(new PageBody(tabs_));
    const ScrollingColumn list = buildScrollingColumn(Space::m, Size::columnMaxWidth);
    scroll_ = list.scroll;
    scroll_->setObjectName(QStringLiteral("customerFileList"));
    tabColumn_ = list.column;
    paintOnlyWhatGrows(list);
    v->addWidget(scroll_, 1);
    column->addWidget(body, 1);
    refreshTabs();
    fillTab();
}

// Returns false when there is no tab column or scroll area to refresh, in which case nothing has
// been touched. Otherwise the bar is replaced, the tab refilled in place and true returned.
bool CustomerFileScreen::updateData() {
    // The page keeps its frame: the app bar is made again (the name or the rights may have
    // changed), the tab's content is filled again where it was scrolled to.
    if (!tabColumn_ || !scroll_) return false;
    QVBoxLayout* column = this->column();
    if (appBar_) {
        // The old bar leaves the layout and is hidden at once so that two bars never show
        // together. Its deletion waits for the event loop, because a handler of one of its buttons
        // could still be on the call stack.
        column->removeWidget(appBar_);
        appBar_->hide();
        appBar_->deleteLater();
    }
    addAppBar(column, data());
    // Qt shows a widget added to an already visible layout only on a later turn of the event loop;
    // showing it here avoids a moment without a bar.
    appBar_->show();
    // Back where it was once the tab is whole again (the place read before the first of
    // several reloads that come while it is built, or the one a hold is still bringing the
    // list back to: until the new content is tall enough the bar stands short of it).
    if (!scrollBack_) scrollBack_ = readerScrollPlace(scroll_);
    fillTab();
    return true;
}

// Decides whether the floating button is offered: there must be data, the right to record payments
// and a contract to collect on.
void CustomerFileScreen::afterRebuild() {
    const CustomerFileData* d = data();
    // Having data is not enough. The slot is checked too, so that the button does not stand over a
    // loading or error page while an earlier file is still held.
    const bool show = d && hasPermission(scope_, Permission::recordPayments) &&
                      collectChoiceOf(d->bundles).shown && state().slot == ViewState::Slot::data;
    collect_->setVisible(show);
    if (show) {
        // Widgets created by the rebuild are newer siblings and would lie on top of the button, so
        // it is brought to the front each time it is shown.
        collect_->raise();
        placeCollectButton();
    }
}

// No layout looks after the floating button, so a change of the screen's size has to place it
// again by hand.
void CustomerFileScreen::resizeEvent(QResizeEvent* event) {
    ProviderView::resizeEvent(event);
    placeCollectButton();
}

// Centres the button near the bottom. Its height is at least 52 and its width is the hint's,
// limited to the screen's width less 32. On a screen 800 wide, a hint of 300 gives w = 300 and x =
// (800 - 300) / 2 = 250. The max with 0 keeps the limit from going negative on a screen narrower
// than 32.
void CustomerFileScreen::placeCollectButton() {
    const QSize hint = collect_->sizeHint().expandedTo(QSize(collect_->minimumWidth(), 52));
    const int w = std::min(hint.width(), std::max(0, width() - 32));
    collect_->setGeometry((width() - w) / 2, height() - hint.height() - collectBottomGap, w,
                          hint.height());
}

// Numbers outside the tabs are ignored, and so is a press on the tab already shown: it neither
// refills the tab nor moves the reader's place.
void CustomerFileScreen::selectTab(int tab) {
    if (tab < summaryTab || tab > paymentsTab || tab == selectedTab_) return;
    selectedTab_ = tab;
    // A remembered place belongs to the tab being left. It must be dropped before fillTab, or the
    // end of the new build would scroll the new tab to the old tab's position.
    scrollBack_.reset();
    refreshTabs();
    fillTab();
    if (scroll_) scroll_->verticalScrollBar()->setValue(0);
}

// Finds the buttons by name under tabs_ instead of keeping pointers to them. Before the first data
// there is no tab row, and the call does nothing.
void CustomerFileScreen::refreshTabs() {
    if (!tabs_) return;
    for (int i = 0; i < 4; ++i)
        if (auto* tab = tabs_->findChild<FadingPill*>(QString::fromLatin1(tabNames[i])))
            tab->setSelected(i == selectedTab_);
}

// Parks the note block and the photos under the screen, hidden. Changing the parent makes the old
// layout drop them, so this must run before clearLayout in fillTab; the summary's parts put them
// back with addToTab and show them again.
void CustomerFileScreen::keepLongLived() {
    for (QWidget* kept : {static_cast<QWidget*>(note_.data()), static_cast<QWidget*>(photos_)}) {
        if (!kept) continue;
        kept->hide();
        kept->setParent(this);  // out of the column, so that clearing it leaves them alone
    }
}

// Replaces the content of the selected tab. The order matters: stop the old build, drop its scroll
// hold, rescue the long-lived widgets, clear the column, lay down the closing items, then start
// the new parts. Without data or a column it leaves everything as it was.
void CustomerFileScreen::fillTab() {
    const CustomerFileData* now = data();
    if (!tabColumn_ || !now) return;
    // A copy: the tab is built over a few turns, and the provider may take new data meanwhile
    // (the tab is then filled again).
    const auto d = std::make_shared<const CustomerFileData>(*now);
    // Parts of an unfinished build hold the older snapshot. Left running, they would add their
    // cards to the fresh column beside the new ones.
    building_.cancel();
    delete scrollHold_.data();  // the place belongs to the content that goes
    // Showing a child of a shown widget lays its parent out at once, so filling a shown column
    // card by card would lay the whole tab out once per card. The column is hidden while the
    // first cards are built and shown once after them, which lays it out once; the cards of
    // the later turns come into the shown column.
    QWidget* content = tabColumn_->parentWidget();
    // During the first build the page is usually not on the screen yet, so there is nothing to
    // hide. The answer is kept so that the end of this method shows again only what was hidden
    // here.
    const bool contentShown = content && content->isVisible();
    if (contentShown) content->hide();
    keepLongLived();
    clearLayout(tabColumn_);
    // Room under the last line, so that the floating button never hides it.
    tabColumn_->addSpacing(Space::underFileActions);
    // With the spacing above, this makes the two closing items that addToTab counts on. Both must
    // be in the column before the first part runs.
    tabColumn_->addStretch(1);
    // Shared, because the parts are run after this method has returned; the builder's lambda keeps
    // the list, and through its parts the snapshot, alive.
    auto parts = std::make_shared<std::vector<TabPart>>();
    switch (selectedTab_) {
        case summaryTab:
            fillSummary(*parts, d);
            break;
        case goodsTab:
            fillGoods(*parts, d);
            break;
        case scheduleTab:
            fillSchedule(*parts, d);
            break;
        default:
            fillPayments(*parts, d);
            break;
    }
    // The finishing step takes the remembered place and clears it in one go, so the next reload
    // reads the reader's position afresh. A build cancelled before its end never gets there and
    // leaves scrollBack_ set, so the build that replaces it still knows where to return.
    building_.start(
        parts->size(), [parts](std::size_t i) { return (*parts)[i](); },
        [this] {
            // Held there until the tab's last cards are laid out (a turn or more away).
            if (const std::optional<int> at = std::exchange(scrollBack_, std::nullopt);
                at && scroll_)
                scrollHold_ = holdScrollAt(scroll_, *at);
        });
    if (contentShown) content->show();
}

// Inserts in front of the two closing items, so cards appear in the order in which their parts
// run. An empty tab has a count of 2 and the first card goes to index 0; with three cards the
// count is 5 and the next goes to index 3.
QWidget* CustomerFileScreen::addToTab(QWidget* widget) {
    // Before the room and the stretch that close the tab.
    tabColumn_->insertWidget(tabColumn_->count() - 2, widget);
    return widget;
}

// The section is shared between parts that run in different turns. Its column exists only once the
// part that makes the card has run, so that part must come first in the list.
QWidget* CustomerFileScreen::addToSection(const std::shared_ptr<SectionColumn>& section,
                                          QWidget* widget) {
    section->column->addWidget(widget);
    return widget;
}

// ---- the summary ----

void CustomerFileScreen::fillSummary(std::vector<TabPart>& parts, const FileSnapshot& d) {
    // The order of these parts is the order of the cards on the page. Each one makes its widget
    // only when it is run, so a cancelled build never creates the rest.
    parts.push_back([this, d] { return addToTab(balanceCard(*d)); });
    parts.push_back([this] { return addToTab(new CustomerGradeCard(scope_, customerId_)); });
    parts.push_back([this, d] { return addToTab(personalCard(d->customer)); });
    parts.push_back([this, d] {
        const Customer& c = d->customer;
        // The photos are made again only when the national number or one of the two image paths
        // differs from those last shown. After an edit of the phone number alone, the existing
        // widget goes back into the column.
        const bool photosChanged = !photos_ || photosCustomer_.nationalId != c.nationalId ||
                                   photosCustomer_.idFrontPath != c.idFrontPath ||
                                   photosCustomer_.idBackPath != c.idBackPath;
        if (photosChanged) {
            // fillTab has already moved the old widget out of the column, so it can simply be left
            // for the event loop to delete while the new one takes its place.
            if (photos_) photos_->deleteLater();
            photos_ = new IdCardPhotosStatus(scope_, c);
            photosCustomer_ = c;
        }
        addToTab(photos_)->show();  // kept across reloads hidden, out of the column
        return photos_;
    });
    // The right is read while the parts are listed. Without it the card is not made at all, so not
    // even the closed version appears.
    if (hasPermission(scope_, Permission::viewProfit))
        parts.push_back([this, d] { return addToTab(profitCard(*d)); });
    addContractsCard(parts, d);
    parts.push_back([this, d] {
        // One note block serves the screen across refills: a reload hands it the new customer
        // instead of making another.
        if (note_)
            note_->setCustomer(d->customer);
        else
            note_ = new CustomerNoteBlock(scope_, d->customer);
        addToTab(note_)->show();
        return static_cast<QWidget*>(note_.data());
    });
    // Deletion is offered only for a customer without contracts, which is also what the card's
    // text and the confirmation tell the user.
    if (d->bundles.empty() && hasPermission(scope_, Permission::manageCustomers))
        parts.push_back([this] { return addToTab(deleteCard()); });
}

// Amounts below 1 count as nothing: a remainder of 0.4 gives the title saying that nothing is owed
// and no figure. With 1200 remaining and 300 overdue, the card turns pale red, shows 1200 and adds
// the line for the 300.
QWidget* CustomerFileScreen::balanceCard(const CustomerFileData& d) {
    const bool late = d.overdueTotal >= 1;
    FileCard card =
        fileCard("balanceCard", QColor::fromRgb(late ? AppColor::paleRed : AppColor::softBlueGrey));
    const QRgb accent = late ? AppColor::errorRed : AppColor::darkNavy;
    if (d.remainingTotal < 1) {
        card.column->addWidget(makeLabel(QStringLiteral("مفيش عليه حاجة"), TextToken::balanceTitle,
                                         accent, nullptr, {.name = "balanceTitle"}));
        // Remembered on this path too, so that if a debt appears later, its figure starts from the
        // balance last shown.
        shownBalance_ = d.remainingTotal;
        return card.card;
    }
    card.column->addWidget(makeLabel(QStringLiteral("باقي عليه"), TextToken::balanceTitle, accent,
                                     nullptr, {.name = "balanceTitle"}));
    // Starts at the balance shown before and is then set to the new one. If 1200 was shown and the
    // reload brings 1000, the text is made with 1200 and told to go to 1000. On the first showing
    // both are the same, so there is no change to animate.
    auto* amount = new AnimatedNumberText(
        shownBalance_.value_or(d.remainingTotal), TextToken::balanceAmount.size,
        TextToken::balanceAmount.weight, QColor::fromRgb(accent), 550);
    amount->setObjectName(QStringLiteral("balanceAmount"));
    amount->setValue(d.remainingTotal);
    shownBalance_ = d.remainingTotal;
    card.column->addWidget(amount);
    if (d.overdueTotal > 0)
        card.column->addWidget(makeLabel(
            QStringLiteral("منهم ") + formatMoney(d.overdueTotal) + QStringLiteral(" متأخر"),
            TextToken::detailStrong, AppColor::errorRed, nullptr, {.name = "balanceOverdue"}));
    return card.card;
}

// The name and the date since when they are a customer are always there; the rows between them
// depend on what was filled in.
QWidget* CustomerFileScreen::personalCard(const Customer& c) {
    SectionColumn s =
        sectionColumn(QStringLiteral("بيانات العميل"), Glyph::person, "customerDataCard");
    fileRow(s.column, "nameRow", QStringLiteral("الاسم"), c.name, true);
    // Each row only when its value is not blank; numbers read left to right.
    const auto optional = [&](const char* name, const QString& label, const OptText& value,
                              bool number) {
        const QString text = trimmedOrEmpty(value);
        if (!text.isEmpty()) fileRow(s.column, name, label, number ? isolateLtr(text) : text);
    };
    optional("phone1Row", QStringLiteral("التليفون"), c.phone1, true);
    optional("phone2Row", QStringLiteral("تليفون تاني"), c.phone2, true);
    optional("nationalIdRow", QStringLiteral("الرقم القومي"), c.nationalId, true);
    optional("addressRow", QStringLiteral("العنوان"), c.address, false);
    optional("guarantorRow", QStringLiteral("الضامن"), c.guarantorName, false);
    optional("guarantorPhoneRow", QStringLiteral("تليفون الضامن"), c.guarantorPhone, true);
    optional("guarantorIdRow", QStringLiteral("الرقم القومي للضامن"), c.guarantorNationalId, true);
    fileRow(s.column, "customerSinceRow", QStringLiteral("عميل من"), formatDateArabic(c.createdAt));
    return s.card;
}

// While closed, the card holds only an invitation to press it, and no figure is put into a widget.
// A press goes to toggleProfit, which refills the tab, so the open and the closed card are two
// separate builds.
QWidget* CustomerFileScreen::profitCard(const CustomerFileData& d) {
    FileCard card =
        fileCard("profitCard",
                 QColor::fromRgb(profitRevealed_ ? AppColor::profitVioletSoft : AppColor::white));
    auto* head = new QHBoxLayout;
    head->setSpacing(Space::mNudge);
    const QRgb accent = profitRevealed_ ? AppColor::profitViolet : AppColor::muted;
    head->addWidget(new IconLabel(profitRevealed_ ? Glyph::visibility : Glyph::visibilityOff,
                                  IconSize::xl, QColor::fromRgb(accent)));
    head->addWidget(
        makeLabel(profitRevealed_ ? QStringLiteral("مكسبك من العميل ده")
                                  : QStringLiteral("اضغط عشان تشوف مكسبك من العميل ده"),
                  TextToken::itemTitle, profitRevealed_ ? AppColor::profitViolet : AppColor::muted,
                  nullptr, {.name = "profitTitle"}),
        1);
    card.column->addLayout(head);
    if (profitRevealed_) {
        card.column->addWidget(makeDivider());
        fileRow(card.column, "fullProfitRow", QStringLiteral("المكسب الكامل لما يخلص"),
                formatMoney(d.fullProfit), true);
        // The split is shown only when both shares are above zero. A full profit of 500 with a
        // markup of 200 gives rows of 200 and 300; a markup of 0 or 500 would leave one row at
        // zero, so both are left out.
        if (d.markupTotal > 0 && d.markupTotal < d.fullProfit) {
            fileRow(card.column, "markupRow", QStringLiteral("· منه فوق سعر الجملة"),
                    formatMoney(d.markupTotal));
            fileRow(card.column, "interestRow", QStringLiteral("· منه فايدة التقسيط"),
                    formatMoney(d.fullProfit - d.markupTotal));
        }
        fileRow(card.column, "collectedProfitRow", QStringLiteral("اللي كسبته لحد دلوقتي"),
                formatMoney(d.collectedProfit));
        fileRow(card.column, "receivedRow", QStringLiteral("اللي دفعه لحد دلوقتي"),
                formatMoney(d.receivedTotal));
    }
    // The closure may be called when the screen is already gone, and the guarded pointer then
    // makes the press do nothing. The returned task is dropped on purpose: a QCoro task starts at
    // once and runs on without its handle.
    QPointer<CustomerFileScreen> self(this);
    auto* tap = new PressCard(card.card, [self] {
        if (self) self->toggleProfit();
    });
    tap->setObjectName(QStringLiteral("profitCardTap"));
    return tap;
}

// Closing needs no permission and happens at once. Opening passes the right and then the lock, and
// both ways end in a refill that draws the card in its new state.
QCoro::Task<void> CustomerFileScreen::toggleProfit() {
    QPointer<CustomerFileScreen> self(this);
    if (profitRevealed_) {
        profitRevealed_ = false;
        fillTab();
        co_return;
    }
    // The figures are the shop's profit: the right is asked again and the lock passed first.
    if (!hasPermission(scope_, Permission::viewProfit)) co_return;
    const bool open = co_await confirmPinIfProfitLocked(QPointer<QWidget>(this), scope_);
    // The screen may have been destroyed during the wait, so self is tested before the member is
    // read. Two presses can also wait at the same time; the one that finishes second finds the
    // profit revealed and stops, sparing another refill.
    if (!open || !self || profitRevealed_) co_return;
    profitRevealed_ = true;
    fillTab();
}

// The card of the contracts, then a contract card a part.
void CustomerFileScreen::addContractsCard(std::vector<TabPart>& parts, const FileSnapshot& d) {
    // Empty for now: the first part below fills it with the card, and the contract parts that
    // follow add to its column through addToSection.
    const auto s = std::make_shared<SectionColumn>();
    parts.push_back([this, d, s] {
        *s = sectionColumn(QStringLiteral("العقود (") + countText(std::int64_t(d->bundles.size())) +
                               QStringLiteral(")"),
                           Glyph::receiptLong, "contractsCard");
        if (d->bundles.empty())
            s->column->addWidget(makeLabel(QStringLiteral("مفيش عقود لسه"), TextToken::detail,
                                           AppColor::muted, nullptr, {.name = "noContractsText"}));
        return addToTab(s->card);
    });
    const AppSettings* settings = settingsProvider(scope_).currentValue();
    // Settings that have not arrived yet count as publishing switched off.
    const bool publishing = settings && settings->lookupSyncEnabled;
    for (std::size_t i = 0; i < d->bundles.size(); ++i)
        parts.push_back([this, d, s, i, publishing] {
            const ContractBundle& b = d->bundles[i];
            // The bar of a contract not shown before starts at 0. For one already shown, it starts
            // from the value stored at the last fill, so a reload does not run the bar up from
            // empty again.
            const auto kept = shownProgress_.find(b.contract.id);
            auto* card = new ContractCard(scope_, b, publishing,
                                          kept == shownProgress_.end() ? 0.0 : kept->second);
            shownProgress_[b.contract.id] = card->progressBar()->value();
            return addToSection(s, card);
        });
}

QWidget* CustomerFileScreen::deleteCard() {
    SectionColumn s =
        sectionColumn(QStringLiteral("حذف العميل"), Glyph::personRemove, "deleteCustomerCard");
    s.column->addWidget(makeLabel(
        QStringLiteral("مالوش أي عقود، فحذفه مش هيمس أي فلوس ولا أي تقرير — بياناته وصوره بس هما "
                       "اللي بيروحوا. والعملية بتتسجل في سجل العمليات وتقدر تتراجع عنها من هناك."),
        TextToken::caption, AppColor::muted, nullptr, {.name = "deleteCustomerText"}));
    QPointer<CustomerFileScreen> self(this);
    auto* action = new CardMenuAction(
        Glyph::deleteForever, QStringLiteral("احذف العميل نهائيًا"),
        [self] {
            if (self) self->confirmDeleteCustomer();
        },
        QColor::fromRgb(AppColor::errorRed));
    action->setObjectName(QStringLiteral("deleteCustomerAction"));
    // A reload can refill the tab while the deletion is running; the new button must then come up
    // disabled like the one it replaces.
    action->setEnabled(!deleting_);
    s.column->addWidget(action);
    return s.card;
}

// Asks, deletes the customer with the photos, then leaves the page. The question, the right, the
// busy state and the success message are all handed to runWriteAction, so this method only
// describes the steps.
QCoro::Task<void> CustomerFileScreen::confirmDeleteCustomer() {
    const CustomerFileData* d = data();
    if (!d) co_return;
    // Copied, because the name is still needed in the success message, when the data behind d may
    // have been replaced.
    const QString name = d->customer.name;
    const WarningConfirm ask{
        "confirmDeleteCustomer",
        Glyph::deleteForever,
        QStringLiteral("تحذف العميل؟"),
        QStringLiteral("«") + name +
            QStringLiteral("» هيتشال من قايمة العملاء نهائيًا ببياناته وصوره.\n\nمالوش أي "
                           "عقود فمفيش فلوس ولا تقرير هيتأثروا. العملية بتتسجل في سجل "
                           "العمليات باسمك وتقدر تتراجع عنها من هناك."),
        QStringLiteral("لأ"),
        QStringLiteral("أيوة احذف")};
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.confirm = [this, ask] { return confirmWithWarningIcon(this, ask); };
    action.rights = {
        {Permission::manageCustomers, QStringLiteral("إدارة العملاء مش من صلاحياتك.")}};
    action.busy = &deleting_;
    action.committed = &deleted_;
    // The button is looked up by name on each call instead of being captured, since a refill
    // during the write may have put another one in its place, or none if the tab has changed.
    action.showBusy = [this](bool on) {
        if (auto* button = findChild<QWidget*>(QStringLiteral("deleteCustomerAction")))
            button->setEnabled(!on);
    };
    action.successText = QStringLiteral("«") + name + QStringLiteral("» اتحذف");
    auto writing = runWriteAction(
        std::move(action),
        [this] {
            return deleteCustomerWithPhotos(scope_.database(), logUserName(scope_), customerId_);
        },
        [this] {
            // Leaves only if this page is still the one in front; otherwise pop would close a page
            // opened over it.
            if (Navigator* nav = Navigator::of(this); nav && nav->currentWidget() == this)
                nav->pop();
        });
    co_await std::move(writing);
}

// ---- the goods ----

void CustomerFileScreen::fillGoods(std::vector<TabPart>& parts, const FileSnapshot& d) {
    // Without contracts the tab consists of this one placeholder, and the return keeps the loop
    // below out of it.
    if (d->bundles.empty()) {
        parts.push_back([this] {
            auto* empty = new EmptyState(Glyph::storefront, QStringLiteral("مفيش سلع مسجّلة"),
                                         QStringLiteral("أول ما تبيعله حاجة هتظهر هنا."));
            empty->setObjectName(QStringLiteral("goodsEmpty"));
            return addToTab(empty);
        });
        return;
    }
    for (std::size_t i = 0; i < d->bundles.size(); ++i)
        parts.push_back([this, d, i] { return addToTab(itemCard(d->bundles[i])); });
}

QWidget* CustomerFileScreen::itemCard(const ContractBundle& b) {
    const Contract& c = b.contract;
    FileCard card = fileCard("itemCard");
    card.card->setProperty("contractId", static_cast<qlonglong>(c.id));
    auto* head = new QHBoxLayout;
    head->addWidget(makeLabel(c.deviceName, TextToken::rowTitle, AppColor::darkNavy, nullptr,
                              {.name = "itemName"}),
                    1);
    // Aligned to the top so that the chip stays level with the first line when a long device name
    // makes the row taller.
    head->addWidget(contractStatusChip(b.stats), 0, Qt::AlignTop);
    head->addWidget(new IconLabel(Heading::forward, IconSize::l, QColor::fromRgb(AppColor::muted)));
    card.column->addLayout(head);
    fileRow(card.column, "itemPriceRow", QStringLiteral("سعر الجهاز"),
            formatMoneyExact(c.cashPrice));
    // A cash sale has no installments, so the row with their number and amount would have nothing
    // to say.
    if (c.saleKind != SaleKind::cash)
        fileRow(card.column, "itemMonthsRow", countText(c.months) + QStringLiteral(" أقساط"),
                QStringLiteral("القسط ") + formatMoneyExact(c.installmentAmount));
    // Less than 1 left counts as paid off, the same limit as on the balance card: 0.5 gives the
    // green line, 1 still shows as remaining.
    if (b.stats.remaining < 1)
        fileRow(card.column, "itemRemainingRow", QStringLiteral("خلص عليه"), QStringLiteral("مفيش"),
                true, AppColor::successGreen);
    else
        fileRow(card.column, "itemRemainingRow", QStringLiteral("الباقي"),
                formatMoneyExact(b.stats.remaining), true);
    if (QWidget* note = itemNoteLine(scope_, c)) card.column->addWidget(note);
    QPointer<CustomerFileScreen> self(this);
    // c refers into the snapshot, which may be released once the build is over, while the card can
    // be pressed long after that. The closure therefore takes its own id and title.
    const std::int64_t id = c.id;
    const QString title = c.deviceName;
    auto* tap = new PressCard(card.card, [self, id, title] {
        if (self) openContract(self->scope_, self, id, title);
    });
    tap->setObjectName(QStringLiteral("itemCardTap"));
    return tap;
}

// ---- the schedule ----

void CustomerFileScreen::fillSchedule(std::vector<TabPart>& parts, const FileSnapshot& d) {
    if (d->bundles.empty()) {
        parts.push_back([this] {
            auto* empty =
                new EmptyState(Glyph::calendarMonth, QStringLiteral("مفيش عقود للعميل ده"));
            empty->setObjectName(QStringLiteral("scheduleEmpty"));
            return addToTab(empty);
        });
        return;
    }
    // Read once for the whole tab. The sections are built over several turns, and this way they
    // agree on the day and the rights even if midnight passes in between.
    const QDateTime today = dateOnly(Platform::clock().now());
    const bool mayCollect = hasPermission(scope_, Permission::recordPayments);
    const bool mayEdit = hasPermission(scope_, Permission::editContracts);
    QPointer<CustomerFileScreen> self(this);
    // A contract's section, with the list of its months, then its hint and actions.
    for (std::size_t i = 0; i < d->bundles.size(); ++i)
        parts.push_back([this, d, i, today, mayCollect, mayEdit, self] {
            const ContractBundle& b = d->bundles[i];
            SectionColumn s =
                sectionColumn(b.contract.deviceName, Glyph::calendarMonth, "scheduleSection");
            s.card->setProperty("contractId", static_cast<qlonglong>(b.contract.id));
            const std::int64_t id = b.contract.id;
            // The list reports only the month's number. openMonth looks the month up again, so the
            // sheet does not work from the data the list was painted with.
            s.column->addWidget(
                fileMonthsList(b, today, mayCollect, mayEdit, [self, id](std::int64_t number) {
                    if (self) self->openMonth(id, number);
                }));
            if (mayCollect) addScheduleActions(s, b, self);
            return addToTab(s.card);
        });
}

// Under a contract's months: the hint, and while something is left the earlier payments and
// the change of the due day.
void CustomerFileScreen::addScheduleActions(const SectionColumn& s, const ContractBundle& b,
                                            const QPointer<CustomerFileScreen>& self) {
    s.column->addWidget(makeLabel(QStringLiteral("دوس على أي قسط تعدّله أو تكتب عليه ملاحظة."),
                                  TextToken::caption, AppColor::muted, nullptr,
                                  {.name = "scheduleHint"}));
    // A contract that is paid off keeps the hint but has no earlier payments to enter and no due
    // day left to move.
    if (b.stats.remaining < 1) return;
    const std::int64_t id = b.contract.id;
    s.column->addWidget(makeDivider());
    auto* earlier =
        new CardMenuAction(Glyph::history, QStringLiteral("سجّل أقساط اتدفعت قبل كده"), [self, id] {
            if (self) openEarlierPayments(self->scope_, self, id);
        });
    earlier->setObjectName(QStringLiteral("earlierPaymentsAction"));
    s.column->addWidget(earlier);
    // The closure needs a whole bundle of its own, since b belongs to the snapshot and may be gone
    // by the time of the press.
    const ContractBundle bundle = b;
    auto* dueDay = new CardMenuAction(Glyph::event,
                                      QStringLiteral("غيّر موعد السداد (دلوقتي يوم ") +
                                          QString::number(b.contract.dueDay) + QStringLiteral(")"),
                                      [self, bundle] {
                                          if (self) askDueDayChange(self->scope_, self, bundle);
                                      });
    dueDay->setObjectName(QStringLiteral("dueDayAction"));
    s.column->addWidget(dueDay);
}

// Searches the current file for the contract by id and then for the month by number. If a reload
// has removed either, the loops run out and the click has no effect.
QCoro::Task<void> CustomerFileScreen::openMonth(std::int64_t contractId, std::int64_t rowNumber) {
    const CustomerFileData* d = data();
    if (!d) co_return;
    for (const ContractBundle& b : d->bundles) {
        if (b.contract.id != contractId) continue;
        for (const ScheduleRow& r : b.rows) {
            if (r.number != rowNumber) continue;
            // The rights are those of this moment, not the ones the list was drawn with, and they
            // decide again whether the month opens at all.
            const bool mayCollect = hasPermission(scope_, Permission::recordPayments);
            const bool mayEdit = hasPermission(scope_, Permission::editContracts);
            if (!monthOpensSheet(b, r, mayCollect, mayEdit)) co_return;
            // Copies: the file may reload while the sheet is open.
            const ContractBundle bundle = b;
            const ScheduleRow row = r;
            co_await openInstallmentActionsSheet(scope_, this, mayCollect, mayEdit, bundle, row);
            // The loops must not go on after the wait: a reload during it may have replaced the
            // bundles and rows they run over.
            co_return;
        }
    }
}

// ---- the payments ----

void CustomerFileScreen::fillPayments(std::vector<TabPart>& parts, const FileSnapshot& d) {
    // The lines are worked out while the parts are listed, because whether there are any decides
    // between the placeholder and the card. The right to edit contracts is an input to them, and
    // they are shared so that they last until the part runs.
    auto lines = std::make_shared<const std::vector<FilePaymentLine>>(
        filePaymentLines(d->bundles, hasPermission(scope_, Permission::editContracts)));
    if (lines->empty()) {
        parts.push_back([this] {
            auto* empty = new EmptyState(Glyph::payments, QStringLiteral("مفيش دفعات مسجّلة"),
                                         QStringLiteral("أول ما تستلم فلوس من العميل هتظهر هنا."));
            empty->setObjectName(QStringLiteral("paymentsEmpty"));
            return addToTab(empty);
        });
        return;
    }
    // The card and its list of lines.
    parts.push_back([this, lines] {
        FileCard card = fileCard("paymentsCard");
        card.column->setSpacing(0);
        QPointer<CustomerFileScreen> self(this);
        card.column->addWidget(filePaymentsList(*lines, [self](const Payment& payment) {
            if (self) self->confirmUndoPayment(payment);
        }));
        return addToTab(card.card);
    });
}

// The payment is taken by value because a coroutine keeps only the reference of a reference
// parameter, and the line it came from may be gone by the time the question is answered.
QCoro::Task<void> CustomerFileScreen::confirmUndoPayment(Payment payment) {
    QPointer<CustomerFileScreen> self(this);
    const WarningConfirm ask{
        "confirmUndoPayment",
        Heading::undo,
        QStringLiteral("تتراجع عن الدفعة؟"),
        QStringLiteral("دفعة ") + formatMoney(payment.amount) +
            QStringLiteral(" هتتشال وجدول الأقساط هيرجع زي ما كان قبلها بالظبط.\n\n"
                           "العملية دي بتتسجل في سجل العمليات باسمك."),
        QStringLiteral("لأ"),
        QStringLiteral("أيوة اتراجع")};
    const bool yes = co_await confirmWithWarningIcon(this, ask);
    // Nothing of the screen may be touched before this test: the user can close the page while the
    // question is open, and both scope_ and this are used below.
    if (!yes || !self) co_return;
    // The rights and the write gate are asked again at the moment of the undo.
    co_await undoPaymentNow(scope_, this, payment);
}
