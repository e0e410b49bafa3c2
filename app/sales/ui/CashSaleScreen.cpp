/*
 * Runs the cash sale form, from choosing a customer to recording the sale and opening the
 * customer's file. The typed text lives in members and not in the widgets, so the page can be
 * built again without losing it. Typing mostly goes through refresh, which recomputes the plan and
 * updates the warnings, profit banner and save button in place; a choice that changes which cards
 * are shown goes through restructure and buildData. On first opening, the cards below the
 * customer's are built in later turns, so refresh must cope with pieces that do not exist yet.
 * saveCashSale turns the same members into one SaleRequest.
 */
#include "sales/ui/CashSaleScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "data/AppDatabase.h"
#include "home/DataChanged.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/TurnQueue.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "sales/Replan.h"
#include "sales/ui/PaymentMethodPicker.h"
#include "sales/ui/SaleFormPieces.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

const QString kBlocked =
    QStringLiteral("البيع مقفول على حسابك. كلّم صاحب المحل لو محتاج الصلاحية دي.");

QWidget* stack(QList<QWidget*> items) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::m);
    for (QWidget* i : items) v->addWidget(i);
    return w;
}

}  // namespace

CashSaleScreen::CashSaleScreen(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(&scope), saleDate_(today()) {
    setObjectName(QStringLiteral("cashSaleScreen"));
    column()->setContentsMargins(0, 0, 0, 0);
    watch(&currentUserProvider(scope));
    rebuild();
}

// Unreadable or empty text counts as 0, which cashPlan answers with an error, and that error keeps
// the sale from being saved. The plan is computed afresh on each call, so it cannot lag behind the
// text.
PlanResult CashSaleScreen::plan() const {
    return cashPlan(parseMoneyInput(costText_).value_or(0),
                    parseMoneyInput(priceText_).value_or(0));
}

// A picked customer is enough by itself; a new one needs a name that is not just spaces. saving_
// and saved_ bar a second recording of the same sale, during the write and after it. Warnings are
// not looked at, so a sale at a loss can be saved.
bool CashSaleScreen::canSave() const {
    const bool customer = picked_ || (newCustomerMode_ && !customer_.name.trimmed().isEmpty());
    return !saving_ && !saved_ && customer && !deviceName_.trimmed().isEmpty() &&
           plan().errors.isEmpty();
}

bool CashSaleScreen::updateData() {
    // True while no restructuring is pending and the permission is still the one the page was
    // built with; buildData sets both again. An empty builtAllowed_ equals neither true nor false.
    return !restructure_ && builtAllowed_ == hasPermission(*scope_, Permission::createSales);
}

// The card has three shapes, tested in this order: the picked customer, the search, and the form
// for a new customer. A picked customer therefore wins even while newCustomerMode_ is on.
QWidget* CashSaleScreen::buildCustomerCard() {
    if (picked_)
        return pickedCustomerCard(QStringLiteral("العميل"), *picked_, [this] {
            picked_.reset();
            restructure();
        });
    if (!newCustomerMode_) {
        // The search gets the addresses of the screen's own members, and its changed callback
        // rebuilds the page, so that this method chooses the shape again from their new values.
        const CustomerSearchParts parts = customerSearchParts(
            *scope_, &searchText_,
            {.placeholder = QStringLiteral("أو دوّر على عميل قديم"),
             .texts = {QStringLiteral("مفيش عملاء بالاسم ده — اضغط «عميل جديد» فوق."), QString(),
                       QStringLiteral("لسه مسجلتش عملاء — اضغط «عميل جديد» فوق."), QString()},
             .newCustomerMode = &newCustomerMode_,
             .picked = &picked_,
             .changed = [this] { restructure(); }});
        return new SectionCard({QStringLiteral("مين العميل؟"), Glyph::person},
                               stack({parts.newCustomerTile, parts.search, parts.results}));
    }
    auto* back = flatTextButton(QStringLiteral("رجوع للبحث عن عميل قديم"),
                                QColor::fromRgb(AppColor::nearBlackNavy), true);
    back->setObjectName(QStringLiteral("backToSearch"));
    connect(back, &QPushButton::clicked, this, [this] {
        newCustomerMode_ = false;
        // Going back drops everything typed for the new customer, the note included, so the form
        // is blank when it is opened again.
        customer_ = {};
        restructure();
    });
    auto* name = labeledTextField({.label = QStringLiteral("اسم العميل"),
                                   .hint = QStringLiteral("الاسم بالكامل"),
                                   .text = customer_.name,
                                   .onChanged = [this](const QString& t) {
                                       // The name decides whether the sale can be saved, so each
                                       // change refreshes the button. The phone is optional and is
                                       // only stored.
                                       customer_.name = t;
                                       refresh();
                                   }});
    name->input()->setObjectName(QStringLiteral("customerName"));
    auto* phone =
        labeledTextField({.label = QStringLiteral("رقم التليفون (لو متاح)"),
                          .hint = QStringLiteral("01xxxxxxxxx"),
                          .text = customer_.phone,
                          .phone = true,
                          .onChanged = [this](const QString& t) { customer_.phone = t; }});
    phone->input()->setObjectName(QStringLiteral("customerPhone"));
    return new SectionCard({QStringLiteral("عميل جديد"), Glyph::personAdd},
                           stack({name, phone, back}));
}

void CashSaleScreen::buildData(QVBoxLayout* col) {
    // Parts still waiting from the previous build would insert into that build's layouts, so they
    // are cancelled before anything new is made.
    building_.cancel();
    // The build's number lets a turn that is already queued see that a newer build has replaced
    // it.
    const std::uint64_t build = ++builds_;
    restructure_ = false;
    // refresh tests these pointers. They are cleared because they refer to the previous build's
    // widgets, and a name typed before the later parts exist already calls refresh.
    warnings_ = banner_ = nullptr;
    bannerText_ = nullptr;
    save_ = nullptr;
    builtAllowed_ = hasPermission(*scope_, Permission::createSales);
    // Without the permission only the blocked page is built, and the pointers above stay null.
    // builtWhole_ is untouched, so a form first shown later still opens in turns.
    if (!*builtAllowed_) {
        col->addWidget(saleBlockedPage(QStringLiteral("بيع كاش"), kBlocked), 1);
        return;
    }
    col->addWidget(buildGradientAppBar(QStringLiteral("بيع كاش")));
    auto scrolling = buildScrollingColumn(Space::lNudge);
    paintOnlyWhatGrows(scrolling);
    QVBoxLayout* cards = scrolling.column;
    cards->addWidget(buildCustomerCard());
    cards->addStretch(1);
    col->addWidget(scrolling.scroll, 1);
    // The cards under the customer's, each put in before the closing stretch, and the banner
    // and the save button under the page.
    const auto put = [cards](QWidget* card) {
        // The last item is the stretch, so count() - 1 is the place just before it. With the
        // customer card and the stretch there, the count is 2 and the device card goes in at 1;
        // the next card goes in at 2.
        cards->insertWidget(cards->count() - 1, card);
        return card;
    };
    std::vector<std::function<QWidget*()>> parts = {
        [this, put] { return put(buildDeviceCard()); },
        [this, put] { return put(buildFiguresCard()); },
        [this, put] { return put(buildMethodPicker()); }};
    // The note belongs to the new customer's record, so the card is left out for an existing
    // customer.
    if (newCustomerMode_ && !picked_)
        parts.push_back([this, put] { return put(buildCustomerNoteCard()); });
    // This part comes last because it ends with a refresh, which fills in the warnings, banner and
    // button once all of them exist.
    parts.push_back([this, col] { return buildProfitAndSave(col); });
    buildParts(std::move(parts), build);
}

void CashSaleScreen::buildParts(std::vector<std::function<QWidget*()>> parts, std::uint64_t build) {
    if (builtWhole_) {
        // Built again after a choice: at once, so that the focus comes back to where it was.
        for (const auto& part : parts) part();
        return;
    }
    // Opening: the customer's card (and its list) in this turn, the rest from the next one.
    builtWhole_ = true;
    // The parts must outlive this call, since they run in later turns. Both callbacks share the
    // one list instead of copying it.
    auto shared = std::make_shared<const std::vector<std::function<QWidget*()>>>(std::move(parts));
    runInTurns(this, [this, shared, build] {
        // The cancel in buildData cannot stop a run that has not started yet. Without this check,
        // a rebuild before this turn would let the old parts insert into the previous page.
        if (build == builds_)  // not built again meanwhile
            building_.start(shared->size(), [shared](std::size_t i) { return (*shared)[i](); });
    });
}

// The field starts with the text in target and writes each change back to it, which is how typed
// text survives a rebuild. target must outlive the field, so callers pass members of the screen.
QWidget* CashSaleScreen::boundTextField(const QString& label, const QString& hint, QString* target,
                                        const char* name, bool multi) {
    auto* f = labeledTextField({.label = label,
                                .hint = hint,
                                .text = *target,
                                .multiLine = multi,
                                .onChanged = [this, target](const QString& t) {
                                    *target = t;
                                    refresh();
                                }});
    f->input()->setObjectName(QString::fromLatin1(name));
    return f;
}

QWidget* CashSaleScreen::buildDeviceCard() {
    return new SectionCard(
        {QStringLiteral("الجهاز"), Glyph::smartphone},
        stack(
            {boundTextField(QStringLiteral("اسم الجهاز"),
                            QStringLiteral("مثال: موبايل سامسونج A54"), &deviceName_, "deviceName"),
             boundTextField(QStringLiteral("السيريال (لو متاح)"), QStringLiteral("رقم الجهاز"),
                            &deviceSerial_, "deviceSerial")}));
}

QWidget* CashSaleScreen::buildFiguresCard() {
    const auto money = [this](const QString& label, const QString& hint, const QString& help,
                              QString* target, const char* name) {
        return boundMoneyField(label, hint, help, target, name, [this] { refresh(); });
    };
    // Left empty here; refresh puts the plan's warnings in it.
    warnings_ = new QWidget;
    new QVBoxLayout(warnings_);
    warnings_->layout()->setContentsMargins(0, 0, 0, 0);
    return new SectionCard(
        {QStringLiteral("الحساب"), Glyph::payments},
        stack({money(QStringLiteral("السعر الأصلي"), QStringLiteral("اللي انت دفعته في الجهاز"),
                     QStringLiteral("سعر الجملة — مبيظهرش للعميل"), &costText_, "costField"),
               money(QStringLiteral("السعر اللي هتبيع بيه"), QStringLiteral("اللي العميل هيدفعه"),
                     QString(), &priceText_, "priceField"),
               warnings_}));
}

QWidget* CashSaleScreen::buildMethodPicker() {
    auto* methods = new PaymentMethodPicker(method_, [this](PaymentMethod m) {
        method_ = m;
        // The whole page is rebuilt after a choice of method, and the fields get their text back
        // from the members.
        restructure();
    });
    methods->setObjectName(QStringLiteral("cashMethodPicker"));
    return methods;
}

QWidget* CashSaleScreen::buildCustomerNoteCard() {
    return new SectionCard({QStringLiteral("ملاحظة عن العميل"), Glyph::edit},
                           boundTextField(QStringLiteral("ملاحظة (اختياري)"),
                                          QStringLiteral("أي حاجة عايز تفتكرها عن العميل ده"),
                                          &customer_.note, "customerNote", true));
}

QWidget* CashSaleScreen::buildProfitAndSave(QVBoxLayout* col) {
    banner_ = new QWidget;
    banner_->setObjectName(QStringLiteral("cashProfitBanner"));
    banner_->setAttribute(Qt::WA_StyledBackground);
    // Its place under the page is kept while it is hidden: the page does not shrink under the
    // fields and the payment chips as the profit shows.
    QSizePolicy keepPlace = banner_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    banner_->setSizePolicy(keepPlace);
    auto* bh = new QHBoxLayout(banner_);
    bh->setContentsMargins(Space::l, Space::s, Space::l, Space::s);
    bannerText_ = makeLabel(QString(), TextToken::amount, QColor::fromRgb(AppColor::white), nullptr,
                            {.name = "cashProfitText", .wrap = false});
    bh->addWidget(bannerText_);
    col->addWidget(banner_);
    save_ = new SaveButton(QStringLiteral("تمام، سجّل البيعة"), Glyph::checkCircle,
                           AppColor::successGreen, [this] { saveCashSale(); });
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setContentsMargins(Space::l, Space::s, Space::l, Space::m);
    col->addWidget(save_);
    // A rebuilt page may start with figures already typed, so the new banner, button and warnings
    // are brought in line with them at once.
    refresh();
    return save_;
}

// Safe to call at any stage of building: each piece is updated only if it exists. It changes no
// typed text and adds or removes no card.
void CashSaleScreen::refresh() {
    const PlanResult p = plan();
    if (warnings_) {
        // The old notices go first, or each keystroke would add another copy.
        clearLayout(warnings_->layout());
        for (const QString& w : p.warnings)
            warnings_->layout()->addWidget(notice(w, NoticeKind::warning));
    }
    if (banner_) {
        // With one price missing, the difference would show as a large gain or loss, so the banner
        // waits for both.
        const bool show = p.cost > 0 && p.cashPrice > 0;
        banner_->setVisible(show);
        // A profit of exactly 0 takes the green look and the gain wording.
        const bool gain = p.profit >= 0;
        setBoxLook(banner_, {.fill = rgb(gain ? AppColor::successGreen : AppColor::errorRed)},
                   LookReach::widgetOnly);
        // The loss wording already carries the sign, so the figure is negated: a profit of -500 is
        // shown as a loss of 500.
        bannerText_->setText(gain ? QStringLiteral("مكسبك: ") + formatMoneyExact(p.profit)
                                  : QStringLiteral("الخسارة: ") + formatMoneyExact(-p.profit));
    }
    if (save_)
        save_->setState(canSave(), saving_,
                        saving_ ? QStringLiteral("بيحفظ...") : QStringLiteral("تمام، سجّل البيعة"));
}

QCoro::Task<> CashSaleScreen::saveCashSale() {
    // Checked again here and not left to the button's state, so that an incomplete form or a sale
    // already recorded goes no further.
    if (!canSave()) co_return;
    AppScope& scope = *scope_;
    WriteAction action;
    action.scope = &scope;
    action.view = this;
    action.rights = {{Permission::createSales, kBlocked}};
    // The action gets the addresses of the very flags canSave and refresh read, so its progress
    // shows on the button and blocks another save.
    action.busy = &saving_;
    action.committed = &saved_;
    action.showBusy = [this](bool) { refresh(); };
    action.busyWhileAsking = true;
    action.successText = QStringLiteral("تم تسجيل البيعة");
    // The plan is taken once, before the write starts, so typing during the save does not change
    // the recorded figures.
    const PlanResult p = plan();
    SaleRequest request;
    // With an id set, the sale goes to that customer and newCustomer is not inserted; without one,
    // the customer is inserted in the same transaction as the sale.
    if (picked_) request.customerId = picked_->id;
    request.newCustomer = {customer_.name, customer_.phone, QString(), QString(), customer_.note};
    request.deviceName = deviceName_;
    request.deviceSerial = deviceSerial_;
    // The day of the month of the sale: a sale on the 17th gives 17.
    request.dueDay = saleDate_.date().day();
    // The computed figures travel in request.plan; the input carries just the cost, margin type
    // and rounding unit, and its other fields keep their defaults.
    request.planInput.cost = p.cost;
    request.planInput.marginType = MarginType::percent;
    request.planInput.roundingUnit = 1000;
    request.plan = p;
    request.saleDate = saleDate_;
    request.options.saleKind = SaleKind::cash;
    request.options.method = method_;
    // The request is captured by value, so the write does not depend on the screen's fields or on
    // this function's locals.
    auto writing = runWriteAction(
        std::move(action),
        [&scope, request] {
            // The user is read when the write is made, not when the button is tapped, and an
            // absent user gives an empty name.
            const AppUser* me = currentUserProvider(scope).user();
            return recordSale(scope.database(), me ? me->name : QString(), request);
        },
        [this, &scope](const RecordedSale& sale) {
            // The id comes from the recorded sale because a new customer has none before the
            // write.
            replaceWithCustomerFile(scope, this, sale.customerId);
        });
    // Named first and awaited after, the same order SalesProviders.cpp keeps for its futures.
    co_await std::move(writing);
}
