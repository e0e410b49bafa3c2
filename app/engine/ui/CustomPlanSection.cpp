/*
 * Lets the user replace the computed installment with an agreed one, keeping the input in a state
 * object it does not own and the computed plan in its own copy. A control writes into the state
 * first and calls changed() after, so the owner computes from the new values. rebuildBody makes
 * the controls under the switch from the state, while refreshTexts only updates what depends on
 * the computed result. A control inside the body puts its rebuild off to a later turn of the event
 * loop, since the rebuild replaces that control too.
 */
#include "engine/ui/CustomPlanSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "security/ui/SettingsSections.h"
#include "shell/MoneyText.h"

namespace {

QPushButton* smallButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = flatTextButton(text, QColor::fromRgb(AppColor::nearBlackNavy), true, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// The state is held by reference and must outlive the section. The plan is copied, so a later one
// reaches the section only through setPlan.
CustomPlanSection::CustomPlanSection(CustomPlanState& state, const PlanResult& plan,
                                     std::int64_t roundingUnit, std::function<void()> onChanged,
                                     std::int64_t monthsDone, QWidget* parent)
    : QWidget(parent),
      state_(state),
      plan_(plan),
      roundingUnit_(roundingUnit),
      onChanged_(std::move(onChanged)),
      monthsDone_(monthsDone) {
    setObjectName(QStringLiteral("customPlanSection"));
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::mNudge);
    // The program's own switch row, as every on/off choice of the screens.
    switch_ = new SwitchRow(
        0, QStringLiteral("أحدد القسط الشهري بنفسي"), QString(), state_.enabled,
        [this](bool on) {
            // The state must be switched before the body is built from it. The switch stands
            // outside the body, so the rebuild can run at once here.
            switchCustomPlan(state_, on, plan_);
            rebuildBody();
            changed();
        },
        QColor::fromRgb(AppColor::successGreen), inner);
    switch_->setObjectName(QStringLiteral("customPlanSwitch"));
    // One line, as the card is wide enough for it; the row would otherwise wrap it at its
    // preferred width.
    switch_->titleLabel()->setWordWrap(false);
    subtitle_ = switch_->subtitleLabel();
    subtitle_->setObjectName(QStringLiteral("customPlanSubtitle"));
    column->addWidget(switch_);
    body_ = new QWidget(inner);
    bodyColumn_ = new QVBoxLayout(body_);
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    bodyColumn_->setSpacing(Space::mNudge);
    column->addWidget(body_);
    auto* card =
        new SectionCard({QStringLiteral("العميل عايز يدفع قسط مختلف؟"), Glyph::tune}, inner, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // Comes last because it uses the switch, the subtitle and the body's column made above.
    rebuildBody();
}

void CustomPlanSection::changed() {
    if (onChanged_) onChanged_();
}

// Does not call changed(), so the owner can call it from inside onChanged without starting another
// round.
void CustomPlanSection::setPlan(const PlanResult& plan) {
    plan_ = plan;
    refreshTexts();
}

void CustomPlanSection::setPlan(const PlanResult& plan, std::int64_t monthsDone) {
    plan_ = plan;
    // The month labels are made from this count, so a different one needs new fields. With the
    // same count the fields stay as they are, along with the cursor of one being typed in.
    if (monthsDone == monthsDone_) {
        refreshTexts();
        return;
    }
    monthsDone_ = monthsDone;
    rebuildBody();
}

void CustomPlanSection::rebuildBody() {
    clearLayout(bodyColumn_);
    // These belong to the body just cleared. Not all of them are made again in each mode, and
    // refreshTexts takes a null difference_ or merge_ as "not in this mode".
    difference_ = nullptr;
    differenceButton_ = nullptr;
    merge_ = nullptr;
    hint_ = nullptr;
    summary_ = nullptr;
    {
        // The toggle only follows the state here; its signals are blocked so that this is not
        // taken for a tap by the user.
        const QSignalBlocker block(switch_->toggle());
        switch_->toggle()->setChecked(state_.enabled);
    }
    if (state_.enabled) {
        addModeChoice();
        switch (state_.mode) {
            case CustomPlanMode::fixed:
                addFixedFields();
                break;
            case CustomPlanMode::firstDifferent:
                addFirstDifferentFields();
                break;
            case CustomPlanMode::perMonth:
                addPerMonthFields();
                break;
        }
        hint_ = makeLabel(QString(), TextToken::boxText, AppColor::warningAmber, body_);
        hint_->setObjectName(QStringLiteral("customPlanHint"));
        bodyColumn_->addWidget(hint_);
        summary_ = makeLabel(QString(), TextToken::detailStrong, AppColor::darkNavy, body_);
        summary_->setObjectName(QStringLiteral("customPlanSummary"));
        bodyColumn_->addWidget(summary_);
    }
    body_->setVisible(state_.enabled);
    refreshTexts();
}

// The choice between a fixed installment, a different first one and one amount a month.
void CustomPlanSection::addModeChoice() {
    QList<SegmentedChoice::Option> modes{
        {QStringLiteral("قسط ثابت"), QVariant::fromValue(int(CustomPlanMode::fixed))},
        {QStringLiteral("أول قسط مختلف"), QVariant::fromValue(int(CustomPlanMode::firstDifferent))},
        {QStringLiteral("كل قسط لوحده"), QVariant::fromValue(int(CustomPlanMode::perMonth))}};
    auto* choice = new SegmentedChoice(
        QStringLiteral("الاتفاق شكله إيه؟"), modes, int(state_.mode),
        [this](const QVariant& v) {
            const auto mode = static_cast<CustomPlanMode>(v.toInt());
            // Choosing the current mode again leaves the state and the typed amounts alone.
            if (mode == state_.mode) return;
            chooseCustomPlanMode(state_, mode, plan_);
            // The tapped tile belongs to the body being replaced: rebuild after this turn.
            QTimer::singleShot(0, this, [this] {
                // The section is the timer's context object, so this does not run if the section
                // is destroyed first.
                rebuildBody();
                changed();
            });
        },
        body_);
    choice->setObjectName(QStringLiteral("customPlanMode"));
    bodyColumn_->addWidget(choice);
}

// A compact money field for one of the plan's amounts, written back into the state.
MoneyField* CustomPlanSection::addAmountField(const QString& label, const QString& hint,
                                              QString* text, const QString& name) {
    // The field keeps the pointer and writes each edit through it, so the string must stay in
    // place for as long as the field can report a change.
    auto* f = new MoneyField({.label = label,
                              .hint = hint,
                              .onChanged =
                                  [this, text](const QString& t) {
                                      *text = t;
                                      changed();
                                  },
                              .compact = true},
                             body_);
    f->setObjectName(name);
    f->setText(*text);
    bodyColumn_->addWidget(f);
    return f;
}

// A fixed installment: its amount, and whether the remainder joins the last month.
void CustomPlanSection::addFixedFields() {
    addAmountField(QStringLiteral("القسط الشهري اللي العميل عايزه"), QStringLiteral("مثال: 1000"),
                   &state_.fixedAmountText, QStringLiteral("customPlanFixedAmount"));
    merge_ = new SwitchRow(
        0, QStringLiteral("ضمّ الباقي على آخر قسط — بدل شهر زيادة بمبلغ صغير"), QString(),
        state_.mergeRemainder,
        [this](bool on) {
            state_.mergeRemainder = on;
            changed();
        },
        QColor::fromRgb(AppColor::successGreen), body_);
    merge_->setObjectName(QStringLiteral("customPlanMerge"));
    merge_->subtitleLabel()->hide();
    bodyColumn_->addWidget(merge_);
}

// A different first installment: its amount and the count of months after it.
void CustomPlanSection::addFirstDifferentFields() {
    addAmountField(QStringLiteral("أول قسط"), QStringLiteral("مثال: 1000"), &state_.firstAmountText,
                   QStringLiteral("customPlanFirstAmount"));
    auto* row = new QWidget(body_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(makeLabel(QStringLiteral("وبعده كام شهر؟"), TextToken::fieldLabel,
                           AppColor::darkNavy, row));
    auto* minus = smallButton(minusSign(), "customPlanFewer", row);
    auto* count = makeLabel(QString::number(state_.monthsAfterFirst), TextToken::amount,
                            AppColor::darkNavy, row);
    count->setObjectName(QStringLiteral("customPlanMonthsAfterFirst"));
    auto* plus = smallButton(QStringLiteral("+"), "customPlanMore", row);
    // The buttons keep the count from 1 to 120: at 1 the minus is off, at 120 the plus is off. The
    // step below repeats both tests after each change.
    minus->setEnabled(state_.monthsAfterFirst >= 2);
    plus->setEnabled(state_.monthsAfterFirst <= 119);
    h->addWidget(minus);
    h->addWidget(count);
    h->addWidget(plus);
    // Changes the label and the buttons in place instead of rebuilding, so the amount field above
    // keeps its cursor and the clicked button stays.
    auto step = [this, count, minus, plus](int by) {
        state_.monthsAfterFirst += by;
        count->setText(QString::number(state_.monthsAfterFirst));
        minus->setEnabled(state_.monthsAfterFirst >= 2);
        plus->setEnabled(state_.monthsAfterFirst <= 119);
        changed();
    };
    connect(minus, &QPushButton::clicked, this, [step] { step(-1); });
    connect(plus, &QPushButton::clicked, this, [step] { step(1); });
    bodyColumn_->addWidget(row);
}

// One amount a month: a field each, a month fewer or more, and the difference to the plan.
void CustomPlanSection::addPerMonthFields() {
    // The label counts from the start of the contract, the object name from the first field: with
    // 3 months done, the first field is labelled 4 but named customPlanMonth1. Each field points
    // into monthTexts, so a change of the list's length must be followed by new fields.
    for (int i = 0; i < state_.monthTexts.size(); ++i)
        addAmountField(QStringLiteral("الشهر ") + QString::number(monthsDone_ + i + 1),
                       QStringLiteral("0"), &state_.monthTexts[i],
                       QStringLiteral("customPlanMonth%1").arg(i + 1));
    auto* row = new QWidget(body_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* fewer = smallButton(QStringLiteral("شهر أقل"), "customPlanDropMonth", row);
    auto* more = smallButton(QStringLiteral("شهر زيادة"), "customPlanAddMonth", row);
    // At least one month stays, which also keeps removeLast below from meeting an empty list; 120
    // is the most that can be added up to.
    fewer->setEnabled(state_.monthTexts.size() >= 2);
    more->setEnabled(state_.monthTexts.size() < 120);
    h->addWidget(fewer);
    h->addWidget(more);
    connect(fewer, &QPushButton::clicked, this, [this] {
        state_.monthTexts.removeLast();
        QTimer::singleShot(0, this, [this] {
            rebuildBody();
            changed();
        });
    });
    connect(more, &QPushButton::clicked, this, [this] {
        state_.monthTexts << QString();
        QTimer::singleShot(0, this, [this] {
            rebuildBody();
            changed();
        });
    });
    bodyColumn_->addWidget(row);
    difference_ = makeLabel(QString(), TextToken::detailStrong, AppColor::darkNavy, body_);
    difference_->setObjectName(QStringLiteral("customPlanDifference"));
    bodyColumn_->addWidget(difference_);
    auto* put =
        smallButton(QStringLiteral("حط الفرق على آخر قسط"), "customPlanPutDifference", body_);
    connect(put, &QPushButton::clicked, this, [this] {
        // On false nothing is rebuilt or reported. On success the amount was changed in the state
        // and not in a field, so the fields are made again to show it.
        if (!putDifferenceOnLastMonth(state_, plan_)) return;
        QTimer::singleShot(0, this, [this] {
            rebuildBody();
            changed();
        });
    });
    differenceButton_ = put;
    bodyColumn_->addWidget(put);
}

void CustomPlanSection::refreshTexts() {
    subtitle_->setText(customPlanSwitchSubtitle(plan_, monthsDone_));
    // With nothing deferred the switch cannot be turned on, but one already on stays usable so
    // that it can be turned off.
    switch_->setEnabled(plan_.totalDeferred > 0 || state_.enabled);
    if (!state_.enabled) return;
    const auto custom = computeCustomPlan(customPlanInputs(state_), plan_, roundingUnit_);
    // Made only in the mode of one amount a month, together with its button. The button also hides
    // at a difference of 0, when there is nothing to move.
    if (difference_) {
        const std::int64_t d = perMonthDifference(state_, plan_);
        difference_->setVisible(plan_.totalDeferred > 0);
        difference_->setText(perMonthDifferenceText(d));
        differenceButton_->setVisible(plan_.totalDeferred > 0 && d != 0);
    }
    // Merging is offered only when the last installment differs: 1000 a month with a last one of
    // 300 shows the switch, a last one of 1000 hides it. Once on it stays visible, as the merged
    // result might otherwise hide the only way to turn it off.
    if (merge_)
        merge_->setVisible(custom && (custom->lastInstallment != custom->installmentAmount ||
                                      state_.mergeRemainder));
    // Without a result there is no last installment to compare, so only a switch already on is
    // shown.
    if (merge_ && !custom) merge_->setVisible(state_.mergeRemainder);
    // The hint and the summary take turns: the hint shows while the input gives no plan, the
    // summary once it does.
    hint_->setVisible(!custom);
    hint_->setText(customPlanHint(state_.mode));
    summary_->setVisible(custom.has_value());
    if (custom) {
        summary_->setText(customPlanSummaryLines(*custom, plan_, monthsDone_).join(u'\n'));
        // Green marks only a plan with fewer months, such as 10 against 12; an equal or longer one
        // keeps the dark colour.
        const bool shorter = custom->months < plan_.months;
        styleText(summary_, TextToken::detailStrong,
                  QColor::fromRgb(shorter ? AppColor::successGreen : AppColor::darkNavy));
    }
}
