/*
 * Works out an installment plan while the user types and shows it as a breakdown, share buttons
 * and a dark summary card. The inputs live in in_, and the field callbacks store their text there
 * before calling refresh(), which computes the plan again and redraws the results. The months and
 * interest blocks change shape with the mode, so rebuildInterest() replaces them separately,
 * usually on a later turn of the event loop. In wanted mode the calculation runs backwards: the
 * installment is typed, and the interest that leads to it is written into in_. Settings supply the
 * rounding unit and the first rate once.
 */
#include "sales/ui/QuickCalculatorScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "customers/PhoneContact.h"
#include "engine/Calendar.h"
#include "engine/ui/CustomPlanSection.h"
#include "kit/Actions.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/MonthsPicker.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "platform/Platform.h"
#include "sales/InterestChoice.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int64_t roundHalfAway(double x) {
    return static_cast<std::int64_t>(std::llround(x));
}

// An empty box with a column without margins, that a part of the screen fills and refills.
QWidget* emptyColumnBox() {
    auto* box = new QWidget;
    new QVBoxLayout(box);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    return box;
}

}  // namespace

QuickCalculatorScreen::QuickCalculatorScreen(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(&scope) {
    setObjectName(QStringLiteral("quickCalculator"));
    column()->setContentsMargins(0, 0, 0, 0);
    // The settings are watched because state() has no data to offer until their first value has
    // arrived.
    watch(&settingsProvider(scope));
    rebuild();
}

// Computed afresh from in_ at each call, so there is no stored plan to keep in step with the
// inputs.
PlanResult QuickCalculatorScreen::plainPlan() const {
    return computePlan(calculatorPlanInput(in_));
}

// The custom months are laid over the plain plan, so they follow changes of price, down payment or
// interest. refresh() takes an empty result to mean that no custom plan applies.
std::optional<CustomPlanResult> QuickCalculatorScreen::customPlan() const {
    return computeCustomPlan(customPlanInputs(customPlan_), plainPlan(), in_.roundingUnit);
}

PlanResult QuickCalculatorScreen::plan() const {
    return withCustomPlan(plainPlan(), customPlan());
}

// Decides between the results and the placeholder. A price that cannot be parsed counts as 0 and
// fails the first test, as an empty field does.
bool QuickCalculatorScreen::showsResults() const {
    const PlanResult p = plan();
    // Only a plan without errors has figures worth quoting.
    return parseMoneyInput(in_.priceText).value_or(0) >= 1 && in_.months >= 1 &&
           !p.schedule.empty() && p.errors.isEmpty();
}

// Has a side effect: the first settings value is copied into in_ here. From then on the screen
// reports data, even if the settings provider later fails or reloads; an error or a loading state
// can show only before that.
ViewState QuickCalculatorScreen::state() {
    const auto& s = settingsProvider(*scope_).state();
    if (s.hasValue()) applyCalculatorDefaults();
    if (!defaultsApplied_) return s.hasError() ? ViewState::error(s.error()) : ViewState::loading();
    return ViewState::data();
}

bool QuickCalculatorScreen::updateData() {
    // Called for its side effect of taking the defaults; the returned state is not used.
    state();
    return true;  // later settings never reach an open calculator
}

// Runs once, so that a later settings value cannot overwrite what the user has typed. The settings
// value is dereferenced without a test, so callers must check hasValue() first, as state() does.
void QuickCalculatorScreen::applyCalculatorDefaults() {
    if (defaultsApplied_) return;
    const AppSettings& s = *settingsProvider(*scope_).state().value();
    defaultsApplied_ = true;
    in_.roundingUnit = s.roundingUnit;
    in_.rateText = wholeOrPlainText(s.defaultInterest);
}

// Turns the wanted installment into interest and stores it in the text that the current mode
// reads, so the plan is then computed as if the user had typed it. Without a wanted amount, a
// price or a solution, the earlier interest text stays as it was.
void QuickCalculatorScreen::applyImpliedRate() {
    const std::int64_t w = parseMoneyInput(wantedText_).value_or(0);
    const std::int64_t price = parseMoneyInput(in_.priceText).value_or(0);
    const std::int64_t down = parseMoneyInput(in_.downText).value_or(0);
    if (w <= 0 || price <= 0) return;
    const auto r = impliedInterestRate(price, down, in_.months, w);
    if (!r) return;
    switch (in_.interestMode) {
        case InterestMode::fixedAmount:
            // The rate is applied to what is left after the down payment, held between 0 and the
            // price. Dividing by 100 gives whole pounds, the unit of this field: 25% of 8000
            // pounds is stored as 2000.
            in_.fixedText = QString::number(
                percentOfAmount(std::clamp<std::int64_t>(price - down, 0, price), *r) / 100);
            break;
        case InterestMode::monthlyPercent:
            // The implied rate covers the whole term, so the monthly mode gets its share: 25% over
            // 10 months is 2.5 a month. Below one month the rate is used undivided, which avoids
            // dividing by zero.
            in_.rateText = decimalText(in_.months < 1 ? *r : *r / double(in_.months));
            break;
        case InterestMode::totalPercent:
            in_.rateText = decimalText(*r);
            break;
    }
}

// Price, down payment, months and mode all affect the implied interest, so their callbacks come
// through here. Outside wanted mode it does nothing, because the interest text then belongs to the
// user.
void QuickCalculatorScreen::refreshImpliedRate() {
    if (wantedMode_) applyImpliedRate();
}

void QuickCalculatorScreen::buildData(QVBoxLayout* col) {
    col->addWidget(buildGradientAppBar(QStringLiteral("الحاسبة السريعة")));
    auto scrolling = buildScrollingColumn(Space::lNudge);
    scrolling.column->addWidget(notice(
        QStringLiteral("حساب سريع للرد على عميل — مش بيتحفظ ولا بيعمل عقد."), NoticeKind::info));
    scrolling.column->addWidget(buildNumbersCard());
    // Changes in the custom section come back through refresh(), which reads customPlan_ again.
    customSection_ =
        new CustomPlanSection(customPlan_, plainPlan(), in_.roundingUnit, [this] { refresh(); });
    scrolling.column->addWidget(customSection_);
    results_ = emptyColumnBox();
    results_->layout()->setSpacing(Space::lNudge);
    scrolling.column->addWidget(results_);
    scrolling.column->addSpacing(Space::xxl);
    scrolling.column->addStretch(1);
    col->addWidget(scrolling.scroll, 1);
    // Added beside the scroll area and not inside it, so the card stays in view while the page
    // scrolls.
    col->addWidget(buildResultCard());
    // Both calls depend on the widgets made above: rebuildInterest() fills the boxes from
    // buildNumbersCard(), and refresh() writes to the custom section, the results box and the
    // card.
    rebuildInterest();
    refresh();
}

QWidget* QuickCalculatorScreen::buildNumbersCard() {
    auto* numbers = new QWidget;
    auto* nv = new QVBoxLayout(numbers);
    nv->setContentsMargins(0, 0, 0, 0);
    nv->setSpacing(Space::m);
    // The callback stores the text first, then updates the implied interest, then redraws, since
    // each later step reads what the earlier one wrote.
    auto* price = new MoneyField({.label = QStringLiteral("سعر الجهاز للعميل"),
                                  .onChanged =
                                      [this](const QString& t) {
                                          in_.priceText = t;
                                          refreshImpliedRate();
                                          refresh();
                                      },
                                  .autofocus = true});
    price->setObjectName(QStringLiteral("calcPrice"));
    price->setText(in_.priceText);
    nv->addWidget(price);
    QWidget* downHolder = emptyColumnBox();
    nv->addWidget(downHolder);
    // Runs once now and again when the price field loses focus or Enter is pressed. The whole down
    // payment field is replaced, and its text is restored from in_.downText.
    auto buildDown = [this, downHolder] { rebuildDownField(downHolder); };
    buildDown();
    // The quick amounts follow the price once the typing pauses at a rebuild of the screen.
    connect(price->input(), &QLineEdit::editingFinished, this, buildDown);
    monthsBox_ = emptyColumnBox();
    nv->addWidget(monthsBox_);
    interestBox_ = emptyColumnBox();
    nv->addWidget(interestBox_);
    return new SectionCard({QStringLiteral("الأرقام"), Glyph::calculate}, numbers);
}

// The down payment field, with quick amounts of a tenth, a fifth, three tenths and a half of
// the price.
void QuickCalculatorScreen::rebuildDownField(QWidget* holder) {
    clearLayout(holder->layout());
    const std::int64_t p = parseMoneyInput(in_.priceText).value_or(0);
    std::vector<std::int64_t> quick;
    // Without a price there are no quick amounts. A product that ends in a half rounds up: half of
    // 12345 is 6172.5, offered as 6173.
    if (p > 0)
        for (double f : {0.1, 0.2, 0.3, 0.5}) quick.push_back(roundHalfAway(double(p) * f));
    down_ = new MoneyField({.label = QStringLiteral("المقدم"),
                            .helpText = QStringLiteral("سيبه فاضي لو مفيش مقدم"),
                            .quickAmounts = quick,
                            .onChanged = [this](const QString& t) {
                                in_.downText = t;
                                refreshImpliedRate();
                                refresh();
                            }});
    down_->setObjectName(QStringLiteral("calcDown"));
    down_->setText(in_.downText);
    holder->layout()->addWidget(down_);
}

// The dark card under the page: the monthly installment with its months, the chosen months and
// the last installment, and the total the customer pays.
QWidget* QuickCalculatorScreen::buildResultCard() {
    resultCard_ = new QWidget;
    resultCard_->setObjectName(QStringLiteral("calcResultCard"));
    resultCard_->setAttribute(Qt::WA_StyledBackground);
    setBoxLook(resultCard_,
               {.fill = rgb(AppColor::darkNavy), .fillTo = rgb(AppColor::nearBlackNavy)},
               LookReach::widgetOnly);
    auto* ch = new QHBoxLayout(resultCard_);
    // Read once, while the card is being built: tighter padding if the on-screen keyboard is
    // showing at that moment.
    const int pad = isKeyboardVisible(this) ? 8 : 14;
    ch->setContentsMargins(Space::xlNudge, pad, Space::xlNudge, pad);
    auto* start = new QVBoxLayout;
    start->addWidget(makeLabel(QStringLiteral("القسط الشهري"), TextToken::detail,
                               QColor::fromRgb(AppColor::white)));
    // Starts at 0, as the total does; refreshResultCard() supplies the real figures once there is
    // a plan to show.
    cardAmount_ =
        new AnimatedNumberText(0, TextToken::calcAmount.size, TextToken::calcAmount.weight,
                               QColor::fromRgb(AppColor::white), 320);
    cardAmount_->setObjectName(QStringLiteral("calcInstallment"));
    start->addWidget(cardAmount_);
    cardMonths_ = makeLabel(QString(), TextToken::detailStrong,
                            QColor::fromRgb(AppColor::tourAccent), nullptr, {.name = "calcMonths"});
    cardChosen_ = makeLabel(QString(), TextToken::caption, QColor::fromRgb(AppColor::white),
                            nullptr, {.name = "calcChosenMonths"});
    cardLast_ = makeLabel(QString(), TextToken::caption, QColor::fromRgb(AppColor::white), nullptr,
                          {.name = "calcLast"});
    start->addWidget(cardMonths_);
    start->addWidget(cardChosen_);
    start->addWidget(cardLast_);
    ch->addLayout(start, 1);
    auto* end = new QVBoxLayout;
    end->addWidget(makeLabel(QStringLiteral("هيدفع إجمالي"), TextToken::detail,
                             QColor::fromRgb(AppColor::white)));
    cardTotal_ = new AnimatedNumberText(0, TextToken::calcTotal.size, TextToken::calcTotal.weight,
                                        QColor::fromRgb(AppColor::white), 320);
    cardTotal_->setObjectName(QStringLiteral("calcTotal"));
    end->addWidget(cardTotal_);
    ch->addLayout(end);
    return resultCard_;
}

// For callbacks of widgets inside the months and interest blocks; they change in_ first and the
// later rebuild reads it. With this screen as the context object, Qt drops the queued call if the
// screen is destroyed before it runs.
void QuickCalculatorScreen::rebuildInterestSoon() {
    // The tapped tile belongs to the block being replaced: rebuild on the next turn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildInterest();
            refresh();
        },
        Qt::QueuedConnection);
}

// Rebuilds the months choice and the interest block from in_ and wantedMode_. Wanted mode takes
// precedence over the interest mode, which then only decides how the implied interest is
// expressed.
void QuickCalculatorScreen::rebuildInterest() {
    rebuildMonthsChoice();
    clearLayout(interestBox_->layout());
    // The widgets behind these pointers have just been cleared away. They are set again only by
    // the branch that needs them, and refresh() and refreshNotice() take null to mean that the
    // current mode has no such widget.
    rateField_ = nullptr;
    fixedField_ = nullptr;
    noticeBox_ = nullptr;
    addInterestModes();
    if (wantedMode_)
        addWantedInterest();
    else if (in_.interestMode == InterestMode::fixedAmount)
        addFixedInterest();
    else
        addPercentInterest();
}

void QuickCalculatorScreen::rebuildMonthsChoice() {
    clearLayout(monthsBox_->layout());
    QList<SegmentedChoice::Option> months;
    // The offered months depend on the current number, so a term chosen in the picker can change
    // this list; that is why the choice is built again along with the interest.
    for (int m : calculatorMonthOptions(in_.months))
        months << SegmentedChoice::Option{QString::number(m), m};
    auto* choice = new SegmentedChoice(QStringLiteral("على كام شهر؟"), months, int(in_.months),
                                       [this](const QVariant& v) {
                                           in_.months = v.toInt();
                                           refreshImpliedRate();
                                           rebuildInterestSoon();
                                       });
    choice->setObjectName(QStringLiteral("calcMonthsChoice"));
    monthsBox_->layout()->addWidget(choice);
    auto* other = flatTextButton(QStringLiteral("مدة تانية — اختارها أو اكتبها"),
                                 QColor::fromRgb(AppColor::nearBlackNavy), true);
    other->setObjectName(QStringLiteral("calcOtherMonths"));
    connect(other, &QPushButton::clicked, this, [this]() -> QCoro::Task<> {
        // The screen may be closed while the picker is open. This guard lives in the coroutine and
        // becomes null in that case, so it is tested before any member is touched. An empty answer
        // leaves the months unchanged.
        QPointer<QuickCalculatorScreen> self(this);
        const auto n =
            co_await showMonthsPicker(this, int(in_.months), QStringLiteral("على كام شهر؟"));
        if (!self || !n) co_return;
        in_.months = *n;
        refreshImpliedRate();
        rebuildInterest();
        refresh();
    });
    monthsBox_->layout()->addWidget(other);
}

void QuickCalculatorScreen::addInterestModes() {
    interestBox_->layout()->addWidget(makeLabel(QStringLiteral("الفايدة"), TextToken::fieldLabel,
                                                QColor::fromRgb(AppColor::darkNavy)));
    auto* modes = new QWidget;
    new FlowLayout(modes);
    const QList<QPair<QString, InterestMode>> modeList{
        {QStringLiteral("نسبة على كل المبلغ"), InterestMode::totalPercent},
        {QStringLiteral("نسبة كل شهر"), InterestMode::monthlyPercent},
        {QStringLiteral("مبلغ محدد"), InterestMode::fixedAmount}};
    int i = 0;
    for (const auto& [label, m] : modeList) {
        const InterestMode mode = m;
        // Both percentage modes read rateText, while the fixed amount has its own text, so a typed
        // amount is still there after a visit to a percentage mode. In wanted mode the implied
        // interest is first expressed again in the new mode.
        auto* tile = new ChoiceTile(label, mode == in_.interestMode, [this, mode] {
            in_.interestMode = mode;
            refreshImpliedRate();
            rebuildInterestSoon();
        });
        // Numbered in list order: calcMode0 is the percentage on the whole amount, calcMode1 the
        // monthly one and calcMode2 the fixed amount.
        tile->setObjectName(QStringLiteral("calcMode%1").arg(i++));
        modes->layout()->addWidget(tile);
    }
    interestBox_->layout()->addWidget(modes);
    auto* flip = flatTextButton(wantedMode_ ? QStringLiteral("أكتب الفايدة بنفسك")
                                            : QStringLiteral("العميل عايز قسط معيّن؟"),
                                QColor::fromRgb(AppColor::nearBlackNavy), true);
    flip->setObjectName(QStringLiteral("calcWantedToggle"));
    // The wanted amount is dropped in both directions, but the interest it led to stays in in_.
    // Going back to typing therefore starts from the implied rate or amount, and entering wanted
    // mode keeps the typed one until an installment is given.
    connect(flip, &QPushButton::clicked, this, [this] {
        wantedMode_ = !wantedMode_;
        wantedText_.clear();
        rebuildInterestSoon();
    });
    interestBox_->layout()->addWidget(flip);
}

// Makes an empty place at the end of the interest block. refreshNotice() fills it, so the message
// can change with the typing while the fields around it stay.
void QuickCalculatorScreen::addNoticeBox() {
    noticeBox_ = new QWidget;
    new QVBoxLayout(noticeBox_);
    noticeBox_->layout()->setContentsMargins(0, 0, 0, 0);
    interestBox_->layout()->addWidget(noticeBox_);
}

// This mode has no rate or fixed amount field, so the interest found is reported through the
// notice. The callback calls applyImpliedRate() directly, since the field exists only in wanted
// mode.
void QuickCalculatorScreen::addWantedInterest() {
    auto* wanted = new MoneyField(
        {.hint = QStringLiteral("القسط اللي العميل عايزه"), .onChanged = [this](const QString& t) {
             wantedText_ = t;
             applyImpliedRate();
             refresh();
         }});
    wanted->setObjectName(QStringLiteral("calcWanted"));
    interestBox_->layout()->addWidget(wanted);
    addNoticeBox();
}

void QuickCalculatorScreen::addFixedInterest() {
    fixedField_ =
        new MoneyField({.hint = QStringLiteral("الفايدة بالجنيه — بتتضاف على الباقي زي ما هي"),
                        .onChanged = [this](const QString& t) {
                            in_.fixedText = t;
                            refresh();
                        }});
    fixedField_->setObjectName(QStringLiteral("calcFixed"));
    fixedField_->setText(in_.fixedText);
    interestBox_->layout()->addWidget(fixedField_);
}

// Serves both percentage modes, with presets that depend on which one is active. A preset tap
// writes the rate and rebuilds the block, which moves the highlight and fills the field from
// in_.rateText.
void QuickCalculatorScreen::addPercentInterest() {
    auto* presets = new QWidget;
    presets->setObjectName(QStringLiteral("calcPresets"));
    new FlowLayout(presets);
    for (const InterestPreset& preset : interestPresets(in_.interestMode)) {
        const int n = preset.value;
        auto* chip = new ChoiceTile(preset.label, typedInterest(in_.rateText) == n, [this, n] {
            in_.rateText = QString::number(n);
            rebuildInterestSoon();
        });
        chip->setObjectName(QStringLiteral("calcPreset%1").arg(n));
        presets->layout()->addWidget(chip);
    }
    interestBox_->layout()->addWidget(presets);
    rateField_ = makeTextField({.text = in_.rateText,
                                .hint = QStringLiteral("0"),
                                .name = "calcRate",
                                .leftToRight = true});
    rateField_->setFont(appFont(TextToken::numberFieldText));
    rateField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Listens to textEdited, which Qt sends for the user's edits and not for setText(), so neither
    // the correction below nor the one in refresh() comes back here. Only digits and the point are
    // kept: "12a.5" becomes "12.5" in the field and in the plan.
    connect(rateField_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        QString kept;
        for (QChar c : normalizeDigits(typed))
            if ((c >= u'0' && c <= u'9') || c == u'.') kept += c;
        if (kept != typed) rateField_->setText(kept);
        in_.rateText = kept;
        refresh();
    });
    auto* rateRow = new QWidget;
    auto* rh = new QHBoxLayout(rateRow);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->addWidget(rateField_, 1);
    rh->addWidget(
        makeLabel(QStringLiteral("%"), TextToken::fieldSuffix, QColor::fromRgb(AppColor::muted)));
    interestBox_->layout()->addWidget(rateRow);
    // The monthly mode needs room for the line that gives the rate over the whole term; the
    // percentage on the whole amount already is that rate.
    if (in_.interestMode == InterestMode::monthlyPercent) addNoticeBox();
}

// Picks the message for wanted mode: a prompt while the installment or price is missing, the
// reason when no interest fits, or the interest found with the installment it really gives.
QWidget* QuickCalculatorScreen::buildNotice() {
    const std::int64_t w = parseMoneyInput(wantedText_).value_or(0);
    const std::int64_t price = parseMoneyInput(in_.priceText).value_or(0);
    const std::int64_t down = parseMoneyInput(in_.downText).value_or(0);
    if (w < 1 || price < 1)
        return makeLabel(
            QStringLiteral("اكتب القسط اللي العميل قادر عليه، وهنقولك النسبة المناسبة."),
            TextToken::caption, QColor::fromRgb(AppColor::muted), nullptr, {.name = "calcNotice"});
    const auto r = impliedInterestRate(price, down, in_.months, w);
    // No rate has two explanations. Either the down payment leaves nothing to finance, or the
    // wanted installment is too low even without interest: 1200 left over 10 months needs at least
    // 120. The divisor is held at 1 or more, so zero months cannot divide by zero.
    if (!r) {
        if (price - down <= 0)
            return makeLabel(QStringLiteral("المقدم غطّى السعر كله — مفيش باقي يتقسّط."),
                             TextToken::caption, QColor::fromRgb(AppColor::muted), nullptr,
                             {.name = "calcNotice"});
        const double least = double(price - down) / double(std::max<std::int64_t>(in_.months, 1));
        auto* box =
            notice(QStringLiteral("القسط ده أقل من اللازم — حتى من غير أي نسبة القسط هيبقى ") +
                       formatMoney(roundHalfAway(least)) + QStringLiteral(" على الأقل."),
                   NoticeKind::warning);
        box->setObjectName(QStringLiteral("calcNotice"));
        return box;
    }
    const std::int64_t financed = std::clamp<std::int64_t>(price - down, 0, price);
    double value = 0;
    QString label;
    switch (in_.interestMode) {
        case InterestMode::fixedAmount:
            // Dividing and multiplying by 100 drops anything below a whole pound, so the message
            // quotes the same amount that applyImpliedRate() puts into the fixed text.
            value = double(percentOfAmount(financed, *r) / 100 * 100);
            label = formatMoney(std::int64_t(value));
            break;
        case InterestMode::monthlyPercent: {
            // The value is read back from the formatted text, so the check below uses the rate as
            // the user sees it and not the longer fraction behind it, such as 10% over 3 months.
            const QString t = decimalText(in_.months < 1 ? *r : *r / double(in_.months));
            value = t.toDouble();
            label = t + QStringLiteral("% شهريًا");
            break;
        }
        case InterestMode::totalPercent: {
            const QString t = decimalText(*r);
            value = t.toDouble();
            label = t + QStringLiteral("%");
            break;
        }
    }
    // Runs the plan on a copy of the inputs with the quoted interest, leaving in_ alone. Rounding
    // can move the installment away from the wanted one, so the exact wording is used only when
    // the two are equal; otherwise the message names the installment reached and the rounding
    // unit.
    PlanInput input = calculatorPlanInput(in_);
    input.interestValue = value;
    const std::int64_t q = computePlan(input).firstInstallment;
    const QString sentence =
        q == w ? QStringLiteral("عشان القسط يبقى ") + formatMoney(w) +
                     QStringLiteral(" بالظبط، الفايدة لازم تكون ") + label
               : QStringLiteral("أقرب فايدة ") + label + QStringLiteral(" — بيها القسط هيطلع ") +
                     formatMoney(q) + QStringLiteral(" (التقريب لأقرب ") +
                     formatMoney(in_.roundingUnit) + QStringLiteral(" من إعداداتك)");
    auto* box = notice(sentence, NoticeKind::success);
    box->setObjectName(QStringLiteral("calcNotice"));
    return box;
}

// The single redraw after a change of input. It brings the fields, the notice, the custom section,
// the results and the card into line with in_, and does nothing while there is no results box to
// draw into.
void QuickCalculatorScreen::refresh() {
    if (!results_) return;
    // Brings over text that changed outside the field. An equal text is left alone, because
    // setText() would move the cursor to the end while the user is typing in the middle.
    if (rateField_ && rateField_->text() != in_.rateText) rateField_->setText(in_.rateText);
    if (fixedField_ && fixedField_->text() != in_.fixedText) fixedField_->setText(in_.fixedText);
    refreshNotice();
    const PlanResult plain = plainPlan();
    const auto custom = customPlan();
    const PlanResult p = withCustomPlan(plain, custom);
    const bool results = showsResults();
    // Gets the plain plan and not the merged one, since the custom months are worked out on top of
    // the plain figures.
    customSection_->setPlan(plain);
    customSection_->setVisible(results);
    resultCard_->setVisible(results);
    clearLayout(results_->layout());
    QLayout* out = results_->layout();
    // Leaving here keeps the old figures in the card, which was hidden just above and is filled
    // again before it is next needed.
    if (!results) {
        addNoResult(out, plain);
        return;
    }
    // One moment is used for both the breakdown and the shared text, so their dates agree even
    // around midnight.
    const QDateTime now = today();
    out->addWidget(buildBreakdown(p, now));
    // The suggestions are computed from the inputs without custom months, so they would not
    // describe the installment of a custom plan.
    if (!custom) {
        if (QWidget* suggestions = buildSuggestions(p)) out->addWidget(suggestions);
    }
    out->addWidget(buildShareActions(p, now));
    refreshResultCard(p);
}

// Under the interest: the wanted-installment notice, or what the monthly rate comes to.
void QuickCalculatorScreen::refreshNotice() {
    // The box exists only in wanted mode and in the monthly mode, so the second branch below is
    // always about a monthly rate: 2.5 over 12 months reads as 30%. A rate of 0 leaves the box
    // empty.
    if (!noticeBox_) return;
    clearLayout(noticeBox_->layout());
    if (wantedMode_)
        noticeBox_->layout()->addWidget(buildNotice());
    else if (typedInterest(in_.rateText) > 0)
        noticeBox_->layout()->addWidget(
            makeLabel(QStringLiteral("يعني ") +
                          decimalText(typedInterest(in_.rateText) * double(in_.months)) +
                          QStringLiteral("% على المبلغ كله لمدة ") + countText(in_.months) +
                          QStringLiteral(" شهر"),
                      TextToken::caption, QColor::fromRgb(AppColor::muted), nullptr,
                      {.name = "calcMonthlyNote"}));
}

// Before there is a plan: the empty page, the down payment that covers the price, or the
// plan's errors.
void QuickCalculatorScreen::addNoResult(QLayout* out, const PlanResult& plain) {
    const std::int64_t price = parseMoneyInput(in_.priceText).value_or(0);
    // Errors are held back until there is a price, so an untouched page shows the invitation to
    // type and not a complaint.
    if (price >= 1 && !plain.errors.isEmpty()) {
        for (const QString& e : plain.errors) {
            auto* b = notice(e, NoticeKind::error);
            b->setObjectName(QStringLiteral("calcError"));
            out->addWidget(b);
        }
        return;
    }
    if (price < 1 || plain.downPayment < price) {
        auto* e = new EmptyState(Glyph::calculate, QStringLiteral("اكتب سعر الجهاز"),
                                 QStringLiteral("وهتشوف القسط على طول وإنت بتكتب."));
        e->setObjectName(QStringLiteral("calcEmpty"));
        out->addWidget(e);
        return;
    }
    // What remains is a price that the down payment meets or exceeds.
    auto* b = notice(QStringLiteral("المقدم غطّى السعر كله — مفيش باقي يتقسّط."), NoticeKind::info);
    b->setObjectName(QStringLiteral("calcCovered"));
    out->addWidget(b);
}

// The details card: price, down payment, financed, interest, totals and the first and last
// due dates.
QWidget* QuickCalculatorScreen::buildBreakdown(const PlanResult& p, const QDateTime& now) {
    auto* rows = new QWidget;
    auto* rv = new QVBoxLayout(rows);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(Space::s);
    rv->addWidget(new LabelValueRow(QStringLiteral("سعر الجهاز"), formatMoney(p.cashPrice)));
    rv->addWidget(new LabelValueRow(QStringLiteral("المقدم"),
                                    p.downPayment < 1
                                        ? QStringLiteral("مفيش")
                                        : minusSign() + u' ' + formatMoney(p.downPayment)));
    rv->addWidget(makeDivider());
    rv->addWidget(new LabelValueRow(QStringLiteral("الباقي"), formatMoney(p.financed)));
    // The row is left out when there is no interest. Its label uses the interest as entered, while
    // the amount comes from the plan.
    if (p.interestAmount >= 1)
        rv->addWidget(
            new LabelValueRow(interestLabel(in_.interestMode, calculatorInterestValue(in_)),
                              QStringLiteral("+ ") + formatMoney(p.interestAmount)));
    rv->addWidget(makeDivider());
    rv->addWidget(new LabelValueRow(QStringLiteral("إجمالي الأقساط"), formatMoney(p.totalDeferred),
                                    QColor::fromRgb(AppColor::darkNavy), true));
    auto* total = new LabelValueRow(QStringLiteral("العميل هيدفع إجمالي"), formatMoney(p.totalPaid),
                                    QColor::fromRgb(AppColor::nearBlackNavy), true);
    total->setObjectName(QStringLiteral("calcBreakdownTotal"));
    rv->addWidget(total);
    rv->addWidget(makeDivider());
    // Installments begin one month after today, and the last falls as many months ahead as the
    // plan has: on 10 March with 6 months, 10 April and 10 September.
    rv->addWidget(new LabelValueRow(QStringLiteral("أول قسط"), formatDateArabic(addMonths(now, 1)),
                                    QColor::fromRgb(AppColor::darkNavy), false,
                                    Glyph::calendarMonth));
    rv->addWidget(
        new LabelValueRow(QStringLiteral("آخر قسط"), formatDateArabic(addMonths(now, p.months)),
                          QColor::fromRgb(AppColor::darkNavy), false, Glyph::calendarMonth));
    auto* breakdown = new SectionCard({QStringLiteral("التفاصيل"), Glyph::receiptLong}, rows);
    breakdown->setObjectName(QStringLiteral("calcBreakdown"));
    return breakdown;
}

// The down payments that round the installment, each a tile that takes it; none when no
// down payment rounds it.
QWidget* QuickCalculatorScreen::buildSuggestions(const PlanResult& p) {
    const auto suggestions = downPaymentSuggestions(calculatorPlanInput(in_));
    // The null result tells refresh() to add no card.
    if (suggestions.empty()) return nullptr;
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(Space::mNudge);
    lv->addWidget(makeLabel(QStringLiteral("القسط طالع ") + formatMoneyExact(p.firstInstallment) +
                                QStringLiteral(" — ظبّط المقدم عشان يبقى رقم مقرب لأقرب عشرة:"),
                            TextToken::caption, QColor::fromRgb(AppColor::muted)));
    int k = 0;
    for (const RoundingSuggestion& s : suggestions) {
        const CalculatorSuggestionText text = calculatorSuggestionText(s, p.downPayment);
        // The new down payment is stored at once, but the redraw waits for the next turn, because
        // refresh() clears the results that hold the tapped tile. The suggestion is captured by
        // value, as the list ends with this method.
        auto* tile = new ActionTile(Heading::forward, text.title, text.detail,
                                    QColor::fromRgb(AppColor::darkNavy), [this, s] {
                                        in_.downText = wholePounds(s.downPayment);
                                        QMetaObject::invokeMethod(
                                            this,
                                            [this] {
                                                if (down_) down_->setText(in_.downText);
                                                refresh();
                                            },
                                            Qt::QueuedConnection);
                                    });
        tile->setObjectName(QStringLiteral("calcSuggestion%1").arg(k++));
        lv->addWidget(tile);
    }
    auto* card = new SectionCard({QStringLiteral("قرّب القسط"), Glyph::tune}, list);
    card->setObjectName(QStringLiteral("calcSuggestions"));
    return card;
}

// Copy the figures, or send them to the customer.
QWidget* QuickCalculatorScreen::buildShareActions(const PlanResult& p, const QDateTime& now) {
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* copy = new QPushButton(
        glyphIcon(Glyph::contentCopy, IconSize::l, QColor::fromRgb(AppColor::nearBlackNavy)),
        QStringLiteral("انسخ"));
    copy->setObjectName(QStringLiteral("calcCopy"));
    copy->setMinimumHeight(ControlHeight::button);
    // The text is fixed when the buttons are made. refresh() makes new buttons along with the
    // breakdown, so what is copied or sent matches the figures on screen.
    const QString share = calculatorShareText(p, now);
    connect(copy, &QPushButton::clicked, this, [this, share] {
        Platform::clipboard().setText(share);
        showSuccessSnack(this, QStringLiteral("الأرقام اتنسخت"));
    });
    auto* send =
        new QPushButton(glyphIcon(Heading::send, IconSize::l, QColor::fromRgb(AppColor::white)),
                        QStringLiteral("ابعتها للعميل"));
    send->setObjectName(QStringLiteral("calcShare"));
    send->setMinimumHeight(ControlHeight::button);
    setButtonLook(send, ButtonVariant::steadyNavy());
    connect(send, &QPushButton::clicked, this, [share] {
        // The desktop's way of handing a text to another program: a WhatsApp message to write,
        // to a number the user picks there.
        openExternalUrl(whatsAppChatLink(QString(), share));
    });
    ah->addWidget(copy, 1);
    ah->addWidget(send, 2);
    return actions;
}

// The dark card's figures: the installment and total count up; the months and, when they
// apply, the chosen months and the last installment under them.
void QuickCalculatorScreen::refreshResultCard(const PlanResult& p) {
    // The casts rely on buildResultCard() having created both widgets as AnimatedNumberText; a
    // change of type there has to be repeated here.
    static_cast<AnimatedNumberText*>(cardAmount_)->setValue(p.firstInstallment);
    static_cast<AnimatedNumberText*>(cardTotal_)->setValue(p.totalPaid);
    const CalculatorCardText text = calculatorCardText(p, in_.months);
    cardMonths_->setText(text.months);
    // A line that does not apply is hidden as well as given its text, so the layout keeps no gap
    // for it.
    cardChosen_->setVisible(text.showsChosen);
    cardChosen_->setText(text.chosen);
    cardLast_->setVisible(text.showsLast);
    cardLast_->setText(text.last);
}
