/*
 * Runs a new installment sale in three steps: the customer, the device with its terms, and a
 * review that saves. Typed text and picked values live in members, and the plan is computed again
 * from them whenever it is needed. Typing goes through refreshFigures(), which updates the widgets
 * in place, while picks and step changes go through restructure(), which has buildData() make the
 * page again. The settings must have arrived once before the form shows, because they supply the
 * defaults. Saving takes a snapshot of the members into a request, writes it, asks the follow-up
 * questions and then replaces the screen with the customer's file.
 */
#include "sales/ui/InstallmentSaleWizard.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "data/AppDatabase.h"
#include "engine/Calendar.h"
#include "engine/ui/CustomPlanSection.h"
#include "home/DataChanged.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/MonthsPicker.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "sales/MonthChoices.h"
#include "sales/MonthsBetween.h"
#include "sales/ui/InterestSheet.h"
#include "sales/ui/SaleFormPieces.h"
#include "sales/ui/SendOffer.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/FriendlyError.h"
#include "shell/MoneyText.h"

namespace {

// Title of the page shown when the account may not create sales; the steps take theirs from
// stepTitle().
const QString kAppBarTitle = QStringLiteral("بيع جديد");

// The default case is the review, step 2: goTo() clamps what it is given to 0..2.
QString stepTitle(int step) {
    switch (step) {
        case 0:
            return QStringLiteral("مين العميل؟");
        case 1:
            return QStringLiteral("الجهاز والحساب");
        default:
            return QStringLiteral("مراجعة أخيرة");
    }
}

// The plan's warnings and then its errors, each in its own box.
void fillPlanNotes(QWidget* box, const PlanResult& plan) {
    // The old boxes go first: refreshFigures() calls this on each typed change, and without the
    // clearing the same warnings would pile up.
    clearLayout(box->layout());
    for (const QString& w : plan.warnings) box->layout()->addWidget(notice(w, NoticeKind::warning));
    for (const QString& e : plan.errors) box->layout()->addWidget(notice(e, NoticeKind::error));
}

// Puts the widgets in a column without margins, top to bottom in list order. The layout makes the
// returned widget their parent, so they are deleted with it.
QWidget* stackOf(QList<QWidget*> items, int spacing = Space::lNudge) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget* i : items) v->addWidget(i);
    return w;
}

}  // namespace

// The sale date starts as today. The two watched providers cover what the screen depends on from
// outside: the settings that give the defaults and the signed-in user.
InstallmentSaleWizard::InstallmentSaleWizard(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(&scope), saleDate_(today()) {
    setObjectName(QStringLiteral("installmentSaleWizard"));
    column()->setContentsMargins(0, 0, 0, 0);
    watch(&settingsProvider(scope));
    watch(&currentUserProvider(scope));
    rebuild();
}

// Cost, margin and down payment go in as the text the user typed, so nothing parsed has to be kept
// in step with the fields.
PlanInput InstallmentSaleWizard::planInput() const {
    return wizardPlanInput(costText_, marginText_, downText_, months_, interestMode_,
                           interestValue_, roundingUnit_);
}

// The plan from the typed figures alone, before any custom plan. It is the base that customPlan()
// works on and what the custom plan card is given.
PlanResult InstallmentSaleWizard::plainPlan() const {
    return computePlan(planInput());
}

// An empty result while the custom plan is switched on means it can't be used as entered:
// canGoNext() reports it as not valid and saveInstallmentSale() stops.
std::optional<CustomPlanResult> InstallmentSaleWizard::customPlan() const {
    return computeCustomPlan(customPlanInputs(customPlan_), plainPlan(), roundingUnit_);
}

// The plan that the review shows and the save stores. It is computed afresh on each call, so there
// is no cached copy to invalidate when a field changes.
PlanResult InstallmentSaleWizard::plan() const {
    return withCustomPlan(plainPlan(), customPlan());
}

// The date the user picked, or the default worked out from the sale date while firstDueOverride_
// is empty.
QDateTime InstallmentSaleWizard::firstDue() const {
    return wizardFirstDue(saleDate_, firstDueOverride_);
}

// Takes the day of the month from firstDue(), the same source as the request's dueDay in
// saveInstallmentSale(), so the reviewed dates and the stored day start from one value.
Schedule InstallmentSaleWizard::reviewSchedule() const {
    return buildSaleSchedule(firstDue().date().day(), firstDueOverride_, plan(), saleDate_);
}

// Gathers the facts of all steps and lets wizardCanGoNext() judge the current one.
// refreshFigures() uses the answer to enable the button and the button's handler asks again on the
// click.
bool InstallmentSaleWizard::canGoNext() const {
    WizardStepFacts f;
    f.customerPicked = picked_.has_value();
    f.newCustomerMode = newCustomerMode_;
    f.customerName = customer_.name;
    f.deviceName = deviceName_;
    f.planHasErrors = !plan().errors.isEmpty();
    f.customPlanOn = customPlan_.enabled;
    f.customPlanValid = customPlan().has_value();
    return wizardCanGoNext(step_, f);
}

// Loading or error is reported only until the defaults have been applied. After that the form
// stays up even if the settings load again or fail, so a half-typed sale isn't replaced by an
// error page.
ViewState InstallmentSaleWizard::state() {
    const auto& settings = settingsProvider(*scope_).state();
    if (settings.hasValue()) applySaleDefaults();
    if (!defaultsApplied_) {
        if (settings.hasError()) return ViewState::error(settings.error());
        return ViewState::loading();
    }
    return ViewState::data();
}

// Copies the shop's defaults into the form once. The guard keeps a later settings value from
// overwriting months, interest or margin the user has changed since. Call it only when the
// settings hold a value, since that value is dereferenced unchecked.
void InstallmentSaleWizard::applySaleDefaults() {
    if (defaultsApplied_) return;
    const AppSettings& s = *settingsProvider(*scope_).state().value();
    defaultsApplied_ = true;
    roundingUnit_ = s.roundingUnit;
    months_ = s.defaultMonths;
    interestValue_ = s.defaultInterest;
    // A default margin of 0 leaves the field empty, so its hint shows instead of a typed zero.
    if (s.defaultMarginAmount > 0) marginText_ = wholePounds(s.defaultMarginAmount);
}

// True keeps the widgets as built; false calls for a new build, either because restructure() asked
// for one or because the right to create sales has changed since the last build. An empty
// builtAllowed_ equals neither true nor false, so it also leads to a build.
bool InstallmentSaleWizard::updateData() {
    // Typed text lives in the fields: a new settings value or a refreshed user rebuilds only
    // when what the screen may show has changed.
    state();
    return !restructure_ && builtAllowed_ == hasPermission(*scope_, Permission::createSales);
}

// Builds the whole page for the current step. The order matters: the pending step is taken first,
// the pointers to the old page's widgets are cleared, the new widgets are made, and the figures
// are filled in last.
void InstallmentSaleWizard::buildData(QVBoxLayout* col) {
    restructure_ = false;
    // The exchange empties goingTo_ while reading it, which lets goTo() accept the next click.
    if (goingTo_) step_ = *std::exchange(goingTo_, std::nullopt);
    // These widgets exist on the device step alone. refreshFigures() tests the pointers, so on the
    // other steps they must be null rather than point at widgets of the replaced page.
    priceBox_ = financedNote_ = interestLine_ = nullptr;
    notes_ = nullptr;
    barAmount_ = barMonths_ = barNotes_ = nullptr;
    customSection_ = nullptr;
    // Remembered so that updateData() can tell when a change of user or rights makes the built
    // page wrong.
    builtAllowed_ = hasPermission(*scope_, Permission::createSales);
    if (!*builtAllowed_) {
        col->addWidget(
            saleBlockedPage(kAppBarTitle, QStringLiteral("البيع الجديد مقفول على حسابك. كلّم صاحب "
                                                         "المحل لو محتاج الصلاحية دي.")),
            1);
        return;
    }
    GradientAppBar* appBar = buildGradientAppBar(stepTitle(step_));
    appBar->setBackAction([this] { leaveAsking(); });
    col->addWidget(appBar);
    // The step indicator gives its height to the form while the on-screen keyboard is open.
    if (!isKeyboardVisible(this)) col->addWidget(new WizardStepIndicator(step_, 3));
    auto scrolling = buildScrollingColumn(Space::lNudge);
    scrolling.scroll->setObjectName(QStringLiteral("wizardScroll"));
    QWidget* content = step_ == 0   ? buildCustomerStep()
                       : step_ == 1 ? buildDeviceStep()
                                    : buildReviewStep();
    scrolling.column->addWidget(content);
    scrolling.column->addStretch(1);
    col->addWidget(scrolling.scroll, 1);
    // Added outside the scroll area, so the installment stays in view while the long device form
    // scrolls.
    if (step_ == 1) col->addWidget(buildSummaryBar());
    col->addWidget(buildButtonBar());
    // Has to follow buildButtonBar(): the labels are created empty and the Next button has no
    // state until this call sets them.
    refreshFigures();
}

// Decides whether leaving needs a question. Being past the first step or having picked a customer
// is enough; otherwise text counts only in the new customer form, and spaces alone don't count.
// Text typed in the search box isn't considered.
bool InstallmentSaleWizard::hasTypedSale() const {
    if (step_ > 0 || picked_) return true;
    const bool customerTyped = !customer_.name.trimmed().isEmpty() ||
                               !customer_.phone.trimmed().isEmpty() ||
                               !customer_.guarantorName.trimmed().isEmpty() ||
                               !customer_.guarantorPhone.trimmed().isEmpty();
    return newCustomerMode_ && customerTyped;
}

// Leaves at once when there is nothing to lose and asks first otherwise. While a save runs, or
// once the sale is stored, the request is ignored, because saveInstallmentSale() then decides
// where the screen goes.
QCoro::Task<> InstallmentSaleWizard::leaveAsking() {
    if (saving_ || saved_) co_return;
    // The screen may be deleted while the dialog is open; the guarded pointer turns null then, and
    // the code after the wait checks it before touching a member.
    QPointer<InstallmentSaleWizard> self(this);
    if (hasTypedSale()) {
        auto asking = confirmDialog(this, QStringLiteral("تسيب البيعة دي؟"),
                                    QStringLiteral("اللي كتبته في البيعة هيضيع ومش هيتسجل حاجة."),
                                    QStringLiteral("كمّل البيعة"), QStringLiteral("أيوة، اخرج"));
        const bool leave = co_await std::move(asking);
        // The saving flags are tested again because they may have changed during the wait.
        if (!self || !leave || self->saving_ || self->saved_) co_return;
    }
    if (Navigator* navigator = Navigator::of(self)) navigator->pop();
}

void InstallmentSaleWizard::goTo(int step) {
    // The step's buttons belong to the page being replaced: it is rebuilt on the next turn,
    // never inside the clicked signal of its own button, and a second click meanwhile is
    // ignored.
    if (goingTo_) return;
    // step_ itself doesn't move here; buildData() takes the new value. Until then canGoNext() and
    // the button handlers still work with the step on screen.
    goingTo_ = std::clamp(step, 0, 2);
    // Another step opens at its top; a rebuild of the same step keeps the reader's place.
    if (*goingTo_ != step_) openNextAsNewPage();
    restructure();
}

// Shows one of three faces: the picked customer, the search, or the new customer form. A picked
// customer wins over newCustomerMode_, as it does in the review and in the save.
QWidget* InstallmentSaleWizard::buildCustomerStep() {
    if (picked_)
        return pickedCustomerCard(QStringLiteral("العميل المختار"), *picked_, [this] {
            // Forgetting the pick brings back whichever of the other two faces newCustomerMode_
            // selects.
            picked_.reset();
            restructure();
        });
    if (!newCustomerMode_) {
        // The search pieces get pointers to the wizard's own members, so what is typed or chosen
        // there lands in searchText_, newCustomerMode_ and picked_ directly. The changed callback
        // then has the page built again with the face that fits.
        const CustomerSearchParts parts = customerSearchParts(
            *scope_, &searchText_,
            {.placeholder = QStringLiteral("اكتب الاسم أو رقم التليفون"),
             .searchIcon = true,
             .texts = {QStringLiteral("مفيش عملاء بالاسم ده"),
                       QStringLiteral("جرّب اسم تاني، أو اضغط «عميل جديد» فوق."),
                       QStringLiteral("لسه مسجلتش عملاء"),
                       QStringLiteral("أول عميل بيتسجل مع أول بيعة — اضغط «عميل جديد» فوق.")},
             .newCustomerMode = &newCustomerMode_,
             .picked = &picked_,
             .changed = [this] { restructure(); }});
        return stackOf({parts.newCustomerTile,
                        makeLabel(QStringLiteral("أو اختار عميل قديم"), TextToken::heading,
                                  AppColor::darkNavy),
                        parts.search, parts.results});
    }
    return buildNewCustomerForm();
}

// A new customer: the name and phone, the optional guarantor and the way back to the search.
QWidget* InstallmentSaleWizard::buildNewCustomerForm() {
    auto* info =
        notice(QStringLiteral("اكتب اسم العميل ورقم تليفونه على الأقل."), NoticeKind::info);
    // The fields write straight into customer_, so stepping forward and back shows them again with
    // the text already typed.
    const auto field = [this](const QString& label, const QString& hint, QString* text, bool phone,
                              bool autofocus, const char* name) {
        return boundField(
            {.label = label, .hint = hint, .text = *text, .phone = phone, .autofocus = autofocus},
            text, name);
    };
    auto* back = flatTextButton(QStringLiteral("رجوع للبحث عن عميل قديم"),
                                QColor::fromRgb(AppColor::nearBlackNavy), true);
    back->setObjectName(QStringLiteral("backToSearch"));
    // The half-typed customer is dropped whole, guarantor and note included. Otherwise it would
    // come back on the next visit to the form and still travel in the sale's request.
    connect(back, &QPushButton::clicked, this, [this] {
        newCustomerMode_ = false;
        customer_ = {};
        restructure();
    });
    return stackOf(
        {info,
         field(QStringLiteral("اسم العميل"), QStringLiteral("الاسم بالكامل"), &customer_.name,
               false, true, "customerName"),
         field(QStringLiteral("رقم التليفون"), QStringLiteral("01xxxxxxxxx"), &customer_.phone,
               true, false, "customerPhone"),
         makeLabel(QStringLiteral("الضامن (اختياري)"), TextToken::heading, AppColor::darkNavy),
         makeLabel(QStringLiteral("لو فيه حد ضامن العميل، سجّله دلوقتي وهو واقف قدامك."),
                   TextToken::detail, AppColor::muted),
         field(QStringLiteral("اسم الضامن"), QStringLiteral("الاسم بالكامل"),
               &customer_.guarantorName, false, false, "guarantorName"),
         field(QStringLiteral("تليفون الضامن"), QStringLiteral("01xxxxxxxxx"),
               &customer_.guarantorPhone, true, false, "guarantorPhone"),
         back});
}

// A field tied to a member: it opens with the text in the options, and each change is written to
// the target and followed by refreshFigures(). The page isn't rebuilt, so the field keeps its
// focus and cursor. The target is held as a raw pointer and must outlive the field, which is why
// members of the wizard are passed.
QWidget* InstallmentSaleWizard::boundField(SaleTextField::Options options, QString* target,
                                           const char* name) {
    options.onChanged = [this, target](const QString& t) {
        *target = t;
        refreshFigures();
    };
    auto* f = wizardTextField(std::move(options));
    f->input()->setObjectName(QString::fromLatin1(name));
    return f;
}

// Builds the form for the device, its prices and the terms. The fields are tied to members, while
// the tiles show values fixed at build time, so their pickers end in restructure().
QWidget* InstallmentSaleWizard::buildDeviceStep() {
    const auto text = [this](const QString& label, const QString& hint, QString* target,
                             bool autofocus, bool ltr, bool multi, const char* name) {
        return boundField({.label = label,
                           .hint = hint,
                           .text = *target,
                           .autofocus = autofocus,
                           .leftToRight = ltr,
                           .multiLine = multi},
                          target, name);
    };
    const auto money = [this](const QString& label, const QString& hint, const QString& help,
                              QString* target, const char* name) {
        return boundMoneyField(label, hint, help, target, name, [this] { refreshFigures(); });
    };
    // Must come before the list below, which places priceBox_, financedNote_, interestLine_,
    // customSection_ and notes_; buildData() has just set these to null.
    buildFigureLines();
    // With no override the text says "next month" before the date, which tells the user that this
    // is the default and not a date they picked.
    const QString dueText = firstDueOverride_
                                ? formatDateArabic(*firstDueOverride_)
                                : QStringLiteral("الشهر الجاي — ") + formatDateArabic(firstDue());
    QList<QWidget*> items{
        text(QStringLiteral("الجهاز إيه؟"), QStringLiteral("مثال: سامسونج A55"), &deviceName_, true,
             false, false, "deviceName"),
        money(QStringLiteral("اشتريته بكام من محل الجملة؟"), QStringLiteral("0"),
              QStringLiteral("السعر ده سر — مبيظهرش في أي ورقة بتديها للعميل"), &costText_,
              "costField"),
        money(QStringLiteral("عايز تكسب كام في الجهاز ده؟"),
              QStringLiteral("مبلغ ثابت — مثال: 1500"), QString(), &marginText_, "marginField"),
        priceBox_,
        money(QStringLiteral("المقدم اللي دفعه العميل كام؟"), QStringLiteral("0"), QString(),
              &downText_, "downField"),
        financedNote_,
        buildTermsTiles(),
        interestLine_,
        customSection_,
        text(QStringLiteral("السيريال / IMEI (اختياري)"), QStringLiteral("لو عايز تسجله"),
             &deviceSerial_, false, true, false, "deviceSerial"),
        saleDateField(saleDate_, today(), [this] { pickSaleDate(); }),
        choiceValueTile(
            QStringLiteral("أول قسط امتى؟"), dueText, [this] { pickFirstDue(); },
            QStringLiteral("firstDueTile")),
        notes_};
    // The note is part of customer_, the new customer's data, so it isn't offered when an existing
    // customer was picked.
    if (newCustomerMode_ && !picked_)
        items << text(QStringLiteral("ملاحظة (اختياري)"),
                      QStringLiteral("أي حاجة عايز تفتكرها عن العميل ده"), &customer_.note, false,
                      false, true, "customerNote");
    return stackOf(items);
}

// The lines the figures fill as they change: the sale price, what is financed, the interest,
// the custom plan card and the plan's notes.
void InstallmentSaleWizard::buildFigureLines() {
    // Created without text; refreshFigures() writes it and decides whether it is visible.
    priceBox_ = makeLabel(QString(), TextToken::rowTitle, AppColor::darkNavy, nullptr,
                          {.name = "salePriceBox"});
    setBoxLook(
        priceBox_,
        {.fill = rgb(AppColor::softBlueGrey), .radius = Radius::l, .padding = Space::mNudge});
    // Hidden until there is a cost and a margin, its place kept: the fields under it stay where
    // they are as the user types the margin.
    QSizePolicy keepPlace = priceBox_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    priceBox_->setSizePolicy(keepPlace);
    financedNote_ = makeLabel(QString(), TextToken::caption, AppColor::muted, nullptr,
                              {.name = "financedNote"});
    interestLine_ = makeLabel(QString(), TextToken::detailStrong, AppColor::darkNavy, nullptr,
                              {.name = "interestLine"});
    // Given the plain plan, since the custom plan is computed on top of it. A change inside the
    // card needs only new figures, not a new page.
    customSection_ = new CustomPlanSection(customPlan_, plainPlan(), roundingUnit_,
                                           [this] { refreshFigures(); });
    notes_ = new QWidget;
    // fillPlanNotes() adds its boxes through this widget's layout, so the layout has to exist
    // before the first refresh.
    auto* notesColumn = new QVBoxLayout(notes_);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(Space::s);
}

// The months and interest choices side by side.
QWidget* InstallmentSaleWizard::buildTermsTiles() {
    // Both texts are written at build time and refreshFigures() doesn't touch them, so a change of
    // months or interest needs a rebuild to show.
    auto* tiles = new QWidget;
    auto* h = new QHBoxLayout(tiles);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Space::m);
    h->addWidget(choiceValueTile(
        QStringLiteral("على كام شهر؟"), countText(months_) + QStringLiteral(" شهر"),
        [this] { pickMonths(); }, QStringLiteral("monthsTile")));
    h->addWidget(choiceValueTile(
        QStringLiteral("فايدة التقسيط"), interestChoiceText(interestMode_, interestValue_),
        [this] { pickInterest(); }, QStringLiteral("interestTile")));
    return tiles;
}

// Makes the bar with its amount at 0 and its labels empty. The three bar pointers are set together
// here, so refreshFigures() tests just barAmount_ before using them all.
QWidget* InstallmentSaleWizard::buildSummaryBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("installmentSummaryBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setBoxLook(bar, {.fill = rgb(AppColor::darkNavy), .fillTo = rgb(AppColor::nearBlackNavy)},
               LookReach::widgetOnly);
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(Space::xlNudge, Space::mNudge, Space::xlNudge, Space::mNudge);
    auto* h = new QHBoxLayout;
    // Read once per build: a smaller amount leaves more room for the form while the keyboard is
    // open.
    const bool small = isKeyboardVisible(this);
    h->addWidget(makeLabel(QStringLiteral("القسط"), TextToken::detail, AppColor::white));
    const TextStyle& amountStyle = small ? TextToken::saleBarAmountSmall : TextToken::saleBarAmount;
    barAmount_ = new AnimatedNumberText(0, amountStyle.size, amountStyle.weight,
                                        QColor::fromRgb(AppColor::white), 380);
    barAmount_->setObjectName(QStringLiteral("summaryAmount"));
    h->addWidget(barAmount_);
    barMonths_ = makeLabel(QString(), TextToken::detailStrong, AppColor::white, nullptr,
                           {.name = "summaryMonths"});
    h->addWidget(barMonths_);
    h->addStretch(1);
    v->addLayout(h);
    barNotes_ = makeLabel(QString(), TextToken::caption, AppColor::white, nullptr,
                          {.name = "summaryNotes"});
    v->addWidget(barNotes_);
    return bar;
}

// Builds Back and Next for the current step; on the review, Next becomes the save button.
QWidget* InstallmentSaleWizard::buildButtonBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("wizardButtonBar"));
    setFootBarLook(bar);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(Space::l, Space::mNudge, Space::l, Space::mNudge);
    h->setSpacing(Space::m);
    // The first step has no Back button, and refreshFigures() would otherwise reach the one from
    // the replaced page.
    back_ = nullptr;
    if (step_ > 0) {
        // A plain button is dark with white text: its arrow is white too.
        back_ = new QPushButton(
            glyphIcon(Heading::backArrow, IconSize::l, QColor::fromRgb(AppColor::white)),
            QStringLiteral("رجوع"));
        back_->setObjectName(QStringLiteral("wizardBack"));
        back_->setMinimumHeight(ControlHeight::wizard);
        connect(back_, &QPushButton::clicked, this, [this] {
            if (!saving_) goTo(step_ - 1);
        });
        h->addWidget(back_);
    }
    const bool last = step_ == 2;
    // One button serves both uses, and its handler looks at step_ when clicked: before the review
    // it moves on if canGoNext() still agrees, on the review it starts the save. The save's task
    // isn't awaited here; it runs on by itself and reports through saving_ and saved_.
    next_ = new SaveButton(last ? QStringLiteral("تمام، احفظ البيع") : QStringLiteral("التالي"),
                           last ? IconGlyph(Glyph::checkCircle) : IconGlyph(Heading::forwardArrow),
                           last ? AppColor::successGreen : AppColor::darkNavy, [this] {
                               if (step_ < 2) {
                                   if (canGoNext()) goTo(step_ + 1);
                               } else {
                                   saveInstallmentSale();
                               }
                           });
    next_->setObjectName(QStringLiteral("wizardNext"));
    h->addWidget(next_, 1);
    return bar;
}

// Recomputes the plan and pushes it into whatever widgets the current step has, without
// rebuilding, so typing isn't interrupted. It also sets the buttons' state, which is why the save
// uses it to show that it is busy.
void InstallmentSaleWizard::refreshFigures() {
    const PlanResult plain = plainPlan();
    const PlanResult p = withCustomPlan(plain, customPlan());
    if (priceBox_) {
        // An empty or unreadable margin counts as 0, so the price stays hidden until both a cost
        // and a margin above zero are there.
        const bool show = p.cost > 0 && parseMoneyInput(marginText_).value_or(0) > 0;
        priceBox_->setVisible(show);
        priceBox_->setText(QStringLiteral("يعني هتبيعه للعميل بـ ") + formatMoney(p.cashPrice));
    }
    // With nothing left to finance, the line explains that the down payment comes off the price
    // before interest, instead of showing a zero or negative remainder.
    if (financedNote_)
        financedNote_->setText(
            p.financed < 1 ? QStringLiteral("المقدم بيتخصم من السعر ومش بتتحسب عليه أي نسبة")
                           : QStringLiteral("الباقي عليه قبل النسبة: ") + formatMoney(p.financed));
    if (interestLine_) {
        interestLine_->setVisible(p.interestAmount > 0);
        interestLine_->setText(QStringLiteral("الفايدة دي = ") + formatMoney(p.interestAmount) +
                               QStringLiteral(" على الباقي"));
    }
    // Takes the plain plan and not the merged one, which would already contain the card's own
    // changes.
    if (customSection_) customSection_->setPlan(plain);
    if (notes_) fillPlanNotes(notes_, p);
    if (barAmount_) {
        static_cast<AnimatedNumberText*>(barAmount_)->setValue(p.firstInstallment);
        barMonths_->setText(QStringLiteral("× ") + countText(p.months) + QStringLiteral(" شهر"));
        QStringList notes;
        // The last installment is mentioned only if it differs from the first: a schedule of 500,
        // 500, 450 adds the note, three times 500 doesn't.
        if (!p.schedule.empty() && p.schedule.back() != p.schedule.front())
            notes << QStringLiteral("الأخير ") + formatMoney(p.lastInstallment);
        // A custom plan can end with a different number of months than the tile says. With 12
        // chosen and 10 in the plan, the bar shows 10 and this note adds "instead of 12".
        if (p.months != months_)
            notes << QStringLiteral("بدل ") + countText(months_) +
                         QStringLiteral(" شهر — القسط المخصص");
        barNotes_->setText(notes.join(QStringLiteral(" • ")));
        barNotes_->setVisible(!notes.isEmpty());
    }
    // saved_ keeps the button off after the sale is stored, while the follow-up questions are
    // still open; enabling it again would allow the same sale to be saved twice.
    if (next_) {
        const bool last = step_ == 2;
        next_->setState(canGoNext() && !saving_ && !saved_, saving_,
                        last ? QStringLiteral("تمام، احفظ البيع") : QStringLiteral("التالي"));
    }
    if (back_) back_->setEnabled(!saving_ && !saved_);
}

// Writes the figures as fixed text, since nothing on this step edits the plan and coming back to
// it builds it again from the members.
QWidget* InstallmentSaleWizard::buildReviewStep() {
    const PlanResult p = plan();
    const QString name = picked_ ? picked_->name : customer_.name.trimmed();
    auto* summary =
        makeLabel(wizardSummaryText(name, deviceName_.trimmed(), p), TextToken::darkTitle,
                  AppColor::darkNavy, nullptr, {.name = "reviewSummary"});
    auto* details =
        stackOf({new LabelValueRow(QStringLiteral("سعر البيع للعميل"), formatMoney(p.cashPrice)),
                 new LabelValueRow(QStringLiteral("المقدم"),
                                   minusSign() + u' ' + formatMoney(p.downPayment)),
                 makeDivider(),
                 new LabelValueRow(QStringLiteral("الباقي قبل النسبة"), formatMoney(p.financed)),
                 new LabelValueRow(interestLabel(interestMode_, interestValue_),
                                   QStringLiteral("+ ") + formatMoney(p.interestAmount)),
                 makeDivider(),
                 new LabelValueRow(QStringLiteral("إجمالي الأقساط"), formatMoney(p.totalDeferred),
                                   QColor::fromRgb(AppColor::darkNavy), true),
                 new LabelValueRow(QStringLiteral("العميل هيدفع إجمالي"), formatMoney(p.totalPaid),
                                   QColor::fromRgb(AppColor::nearBlackNavy), true)},
                8);
    auto* profitText =
        makeLabel(showProfit_ ? QStringLiteral("مكسبك من العقد ده: ") + formatMoney(p.profit)
                              : QStringLiteral("اضغط عشان تشوف مكسبك"),
                  TextToken::rowTitle, AppColor::darkNavy, nullptr, {.name = "reviewProfit"});
    // The profit starts out as the member says and each tap flips it. Being a member, showProfit_
    // survives the rebuild that redraws the card.
    auto* profit = new TapSurface([this] {
        showProfit_ = !showProfit_;
        restructure();
    });
    profit->setObjectName(QStringLiteral("reviewProfitCard"));
    auto* ph = new QHBoxLayout(profit);
    ph->addWidget(new IconLabel(showProfit_ ? Glyph::visibility : Glyph::visibilityOff, IconSize::l,
                                QColor::fromRgb(AppColor::darkNavy)));
    ph->addWidget(profitText, 1);
    profit->setAttribute(Qt::WA_StyledBackground);
    setBoxLook(profit, {.fill = rgb(showProfit_ ? AppColor::softBlueGrey : AppColor::white),
                        .radius = Radius::control});
    const Schedule rows = reviewSchedule();
    auto* schedule = new QWidget;
    auto* sv = new QVBoxLayout(schedule);
    sv->setContentsMargins(0, 0, 0, 0);
    // At most four rows are listed and the rest are summed up in one line: 12 installments give 4
    // rows and "8 more" with the last due date, while 4 or fewer give no such line.
    for (std::size_t i = 0; i < rows.size() && i < 4; ++i) {
        auto* row = new LabelValueRow(QStringLiteral("قسط ") + QString::number(rows[i].number) +
                                          QStringLiteral(" — ") + formatDateArabic(rows[i].dueDate),
                                      formatMoney(rows[i].amountDue));
        row->setObjectName(QStringLiteral("reviewRow%1").arg(i + 1));
        sv->addWidget(row);
    }
    // The test also protects the unsigned subtraction below, which would wrap around with fewer
    // than four rows.
    if (rows.size() > 4)
        sv->addWidget(
            makeLabel(QStringLiteral("وكمان ") + countText(std::int64_t(rows.size() - 4)) +
                          QStringLiteral(" أقساط لحد ") + formatDateArabic(rows.back().dueDate),
                      TextToken::caption, AppColor::muted, nullptr, {.name = "reviewMore"}));
    return stackOf(
        {new SectionCard({}, summary),
         new SectionCard({QStringLiteral("تفاصيل الحساب"), Glyph::receiptLong}, details), profit,
         new SectionCard({QStringLiteral("مواعيد الأقساط"), Glyph::calendarMonth}, schedule)});
}

// Closing the picker without a choice gives an empty result and changes nothing. The new count
// shows through a rebuild because the tile's text is fixed.
QCoro::Task<> InstallmentSaleWizard::pickMonths() {
    QPointer<InstallmentSaleWizard> self(this);
    const auto n = co_await showMonthsPicker(this, int(months_));
    if (!self || !n) co_return;
    months_ = *n;
    restructure();
}

// Mode and value are taken together from the sheet's result, so the value isn't read under the
// wrong mode.
QCoro::Task<> InstallmentSaleWizard::pickInterest() {
    QPointer<InstallmentSaleWizard> self(this);
    const auto c = co_await showInterestSheet(this, interestMode_, months_, interestValue_);
    if (!self || !c) co_return;
    interestMode_ = c->mode;
    interestValue_ = c->value;
    restructure();
}

// Offers dates from the start of 2015 up to today, so a contract made earlier can be entered but
// not one in the future.
QCoro::Task<> InstallmentSaleWizard::pickSaleDate() {
    QPointer<InstallmentSaleWizard> self(this);
    const auto d = co_await pickDate(this, QDateTime(QDate(2015, 1, 1), QTime(0, 0)),
                                     QStringLiteral("العقد ده اتعمل إمتى؟"), saleDate_, today());
    if (!self || !d) co_return;
    saleDate_ = dateOnly(*d);
    // The first installment must fall after the sale. With an override of 10 March, moving the
    // sale to 10 March or later drops it and the default applies again; a sale on 9 March keeps
    // it.
    if (firstDueOverride_ && !(*firstDueOverride_ > saleDate_)) firstDueOverride_.reset();
    restructure();
}

// Offers the same day one to six months after the sale, plus a free date. The choice becomes an
// override unless it equals the default.
QCoro::Task<> InstallmentSaleWizard::pickFirstDue() {
    QPointer<InstallmentSaleWizard> self(this);
    QList<QDateTime> dates;
    for (int k = 1; k <= 6; ++k) dates << addMonths(saleDate_, k);
    // Keeps the current date among the choices so that it can be shown as selected. For a sale on
    // 5 January the presets run from 5 February to 5 July; a current date of 20 February is added,
    // and the sort puts it second.
    if (!dates.contains(firstDue())) dates << firstDue();
    std::sort(dates.begin(), dates.end());
    QList<QVariant> options;
    for (const QDateTime& d : dates) options << QVariant(d);
    // The sale date is copied so that the label callback doesn't reach into the wizard while the
    // dialog is open.
    const QDateTime sale = saleDate_;
    const auto label = [sale](const QVariant& v) {
        return firstDuePresetLabel(v.toDateTime(), sale);
    };
    const QDateTime current = firstDue();
    // Lets the user pick a date from the day after the sale up to 24 months later. An empty answer
    // means no date was picked. The wizard is checked first because it may have gone while the
    // dialog was open.
    const auto customDate = [this, self, sale, current]() -> QCoro::Task<std::optional<QVariant>> {
        if (!self) co_return std::nullopt;
        auto picking = pickDate(this, sale.addDays(1), QStringLiteral("أول قسط هيستحق امتى؟"),
                                current, addMonths(sale, 24));
        const auto d = co_await std::move(picking);
        if (!d) co_return std::nullopt;
        co_return QVariant(dateOnly(*d));
    };
    // The dialog's task in a statement of its own: GCC 12 can destroy the temporaries of a
    // co_await expression twice, and these carry QPointers to this screen.
    auto asking = showChoiceDialog(this, QStringLiteral("أول قسط امتى؟"), QVariant(current),
                                   options, label, customDate, QStringLiteral("تاريخ معيّن..."));
    const auto chosen = co_await std::move(asking);
    if (!self || !chosen) co_return;
    const QDateTime d = dateOnly(chosen->toDateTime());
    // Picking the default date stores no override, so the first due date keeps following the sale
    // date if that is changed later. Any other date is held fixed.
    if (d == addMonths(saleDate_, 1))
        firstDueOverride_.reset();
    else
        firstDueOverride_ = d;
    restructure();
}

// Asks whether installments were already paid on an old contract and, if so, opens the screen for
// them. The task ends only when that screen has gone, so the caller's next question doesn't appear
// on top of it.
QCoro::Task<> InstallmentSaleWizard::askEarlierPayments(std::int64_t contractId,
                                                        std::int64_t monthsAgo) {
    QPointer<InstallmentSaleWizard> self(this);
    const bool yes = co_await confirmDialog(
        this, QStringLiteral("العقد ده قديم — اتدفع منه أقساط؟"),
        QStringLiteral("تاريخ البيع بقاله ") + countText(monthsAgo) +
            QStringLiteral(" شهر. لو العميل دفع أقساط قبل ما تسجّل العقد هنا، سجّلها دلوقتي عشان "
                           "حسابه يبقى مظبوط ومايظهرش إنه متأخر."),
        QStringLiteral("مدفعش حاجة"), QStringLiteral("أيوة، أسجّلها"));
    if (!yes || !self) co_return;
    openEarlierPayments(*scope_, this, contractId);
    // Both pointers are guarded because the navigator and the opened page may be deleted during
    // the wait below, which ends in either case.
    QPointer<Navigator> navigator(Navigator::of(this));
    QPointer<QWidget> shown(navigator ? navigator->topPage() : nullptr);
    // The page on top is taken as the opened one. If it is this wizard, or a page that contains
    // it, waiting for it to leave would hold up the save's remaining steps.
    if (!shown || shown == this || shown->isAncestorOf(this)) co_return;  // nothing opened
    // Until the screen leaves the stack (it is deleted only on a later turn).
    while (shown && navigator && navigator->indexOf(shown) >= 0) co_await waitMs(100);
}

// Stores the sale and then leaves for the customer's file. Everything before the write is read
// from the form in one go; what follows the commit can report errors but doesn't undo the sale.
QCoro::Task<> InstallmentSaleWizard::saveInstallmentSale() {
    if (step_ != 2) co_return;
    // Checked again here although the button was enabled by the same rule: a custom plan that is
    // on but gives no result must not reach the request.
    if (customPlan_.enabled && !customPlan()) co_return;
    QPointer<InstallmentSaleWizard> self(this);
    // A reference of its own, because the scope is used after waits during which the wizard may
    // have been deleted.
    AppScope& scope = *scope_;
    WriteAction action;
    action.scope = &scope;
    action.view = this;
    action.rights = {
        {Permission::createSales, QStringLiteral("البيع الجديد مقفول على حسابك. كلّم صاحب المحل لو "
                                                 "محتاج الصلاحية دي.")}};
    // The action works on the wizard's own flag, which also blocks Back and leaving while the save
    // runs.
    action.busy = &saving_;
    // The sale is stored: from here on nothing may arm the save again.
    action.committed = &saved_;
    action.showBusy = [this](bool) { refreshFigures(); };
    action.busyWhileAsking = true;
    action.successText = QStringLiteral("تم حفظ البيع بنجاح");
    // The request is a snapshot: the write below uses this copy, so later changes to the form
    // can't alter what is stored.
    SaleRequest request;
    // The id is set for a picked customer alone; without it the request carries just the typed
    // data in newCustomer.
    if (picked_) request.customerId = picked_->id;
    request.newCustomer = customer_;
    request.deviceName = deviceName_;
    request.deviceSerial = deviceSerial_;
    request.dueDay = firstDue().date().day();
    request.planInput = planInput();
    request.plan = plan();
    request.saleDate = saleDate_;
    request.options.firstDue = firstDueOverride_;
    const std::int64_t planMonths = request.plan.months;
    // The callback holds the request by value and the scope by reference, not the wizard. The
    // user's name is read when the write runs, and is empty if nobody is signed in.
    auto writing = runWriteAction(std::move(action), [&scope, request] {
        const AppUser* me = currentUserProvider(scope).user();
        return recordSale(scope.database(), me ? me->name : QString(), request);
    });
    const auto outcome = co_await std::move(writing);
    // Without a commit the screen stays as it is, with the form intact. The stored sale's ids may
    // be read only past this point.
    if (!outcome.committedHere()) co_return;
    const RecordedSale sale = *outcome.value;
    // A follow-up that fails is reported on its own; the stored sale stays and the screen
    // still leaves.
    QString followUpError;
    try {
        // Called only if one is set. When it throws, the error is shown and both questions below
        // are skipped, but the screen still moves on.
        if (followUpFault) followUpFault();
    } catch (...) {
        followUpError = friendlyError(std::current_exception());
    }
    if (!followUpError.isEmpty()) {
        showErrorSnack(this, followUpError);
    } else {
        try {
            // Asked only for a sale dated back by at least one month, with a plan that has months,
            // and by a user who may record payments. A sale dated today gives 0 and goes straight
            // to the offer to send it.
            const std::int64_t monthsAgo = monthsBetween(saleDate_, today());
            if (monthsAgo > 0 && planMonths > 0 && hasPermission(scope, Permission::recordPayments))
                co_await askEarlierPayments(sale.contractId, monthsAgo);
            if (self) co_await offerSendToCustomer(scope, this, sale.contractId);
        } catch (...) {
            followUpError = friendlyError(std::current_exception());
        }
        // The text is kept from the handler and shown here, after checking that the wizard which
        // hosts the message still exists.
        if (self && !followUpError.isEmpty()) showErrorSnack(this, followUpError);
    }
    if (!self) co_return;
    // The wizard is replaced and not left underneath, so going back from the customer's file
    // doesn't return to a sale that is already stored.
    replaceWithCustomerFile(scope, this, sale.customerId);
}
