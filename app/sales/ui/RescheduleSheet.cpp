/*
 * Shows how a remaining debt would be spread over the chosen months and writes that reschedule
 * when asked. A picked month count goes into months_ and rebuilds the sheet, whose card and
 * notices are drawn from one preview(). Submitting runs the write through runWriteAction, with
 * saving_ locking the choice and the buttons until it ends. On success the months go to
 * onRescheduled before the sheet closes with true, and rescheduleThroughSheet() relies on that
 * order to return them.
 */
#include "sales/ui/RescheduleSheet.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/Reschedule.h"
#include "home/DataChanged.h"
#include "kit/BottomSheet.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ContractBundleProvider.h"
#include "sales/MonthWrites.h"
#include "sales/ui/ContractSheets.h"
#include "sales/ui/ContractViews.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// The month counts the sheet offers, with their labels.
QList<SegmentedChoice::Option> rescheduleMonthChoices() {
    // Each value is a qint64, as is the months_ handed to the choice, and toLongLong() reads the
    // pick back. months_ starts at 1, so 1 has to stay among these for the first showing to have a
    // match.
    return {{QStringLiteral("شهر"), qint64(1)}, {QStringLiteral("شهرين"), qint64(2)},
            {QStringLiteral("3"), qint64(3)},   {QStringLiteral("4"), qint64(4)},
            {QStringLiteral("6"), qint64(6)},   {QStringLiteral("12"), qint64(12)}};
}

// The reschedule of what is left, with "nothing left to reschedule" as its refusal (nothing was
// written then).
QCoro::Task<std::optional<QString>> rescheduleOrRefuse(AppDatabase& database, QString userName,
                                                       std::int64_t contractId, std::int64_t months,
                                                       QDateTime now) {
    // Only this error becomes a refusal text; any other exception passes through to whoever awaits
    // the task. An empty optional means the write went through.
    try {
        auto writing = rescheduleStoredContract(database, userName, contractId, months, now);
        co_await writing;
    } catch (const NothingToRescheduleError& gone) {
        co_return gone.message();
    }
    co_return std::nullopt;
}

}  // namespace

RescheduleSheet::RescheduleSheet(AppScope& scope, std::int64_t contractId, std::int64_t remaining,
                                 QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      remaining_(remaining),
      bundle_(contractBundleProvider(scope, contractId)) {
    setObjectName(QStringLiteral("rescheduleSheet"));
    // Both sources feed preview(): the contract gives the rows and the rounding, the settings give
    // the late fee rule.
    watch(bundle_.get());
    watch(&settingsProvider(scope));
    rebuild();
}

// Answers data whatever the contract's own state is, so a slow or failed load does not replace the
// sheet; preview() copes with the missing contract.
ViewState RescheduleSheet::state() {
    // The sheet stands on the amount it was given; the contract only sharpens the preview.
    bundle_->state();
    return ViewState::data();
}

// Works out the figures for months_ without writing anything. Until the contract is there it
// divides the given remainder and rounds up: 1000 over 3 months gives 334 as both next and last,
// with no waived fees. With the contract, its due day, rounding unit and rows decide the amounts.
RescheduleSheet::Preview RescheduleSheet::preview() const {
    const ContractBundle* b = bundle_->currentValue();
    if (!b) {
        const std::int64_t each = ceilDiv(remaining_, months_);
        return {each, each, 0};
    }
    // Taken once, so the installments and the waived fees are worked out for the same day.
    const QDateTime today = todayOf(Platform::clock().now());
    const Contract& c = b->contract;
    const auto [next, last] = previewReschedule(c.dueDay, months_, c.roundingUnit, b->rows, today);
    std::int64_t waived = 0;
    // Without loaded settings the waived fees stay 0, and the sheet shows no fee warning.
    if (const AppSettings* settings = settingsProvider(scope_).currentValue())
        waived = lateFeesWaivedByReschedule(c.dueDay, b->lateFees.collectedBefore, months_,
                                            settings->lateFee, c.roundingUnit, b->rows, today);
    return {next, last, waived};
}

// A pick during a save is ignored, so the months and amounts on the sheet stay those being
// written.
void RescheduleSheet::storePickedMonths(std::int64_t months) {
    if (saving_) return;
    months_ = months;
    rebuild();
}

// Refused during a save, because the sheet still has to close with true if the write succeeds.
void RescheduleSheet::closeWithFalse() {
    if (saving_) return;
    popWithFalse(this);
}

void RescheduleSheet::buildData(QVBoxLayout* column) {
    // Computed once per build, so the card and the fee warning show figures from the same moment.
    const Preview p = preview();
    column->setContentsMargins(Space::xl, Space::m, Space::xl, Space::xl);
    column->setSpacing(Space::lNudge);

    column->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);

    column->addWidget(makeLabel(QStringLiteral("الباقي هيتجدول إزاي؟"), TextToken::sheetHeading,
                                AppColor::darkNavy, this, {.name = "rescheduleTitle"}));
    column->addWidget(makeLabel(QStringLiteral("فاضل على العميل ") + formatMoney(remaining_),
                                TextToken::detail, AppColor::muted, this,
                                {.name = "rescheduleRemaining"}));

    auto* choice = new SegmentedChoice(
        QStringLiteral("يتقسّم على كام شهر؟"), rescheduleMonthChoices(), qint64(months_),
        [this](const QVariant& v) { storePickedMonths(v.toLongLong()); }, this);
    choice->setObjectName(QStringLiteral("rescheduleMonths"));
    column->addWidget(choice);

    column->addWidget(buildNewInstallmentCard(p));
    addRescheduleNotices(column, p);
    addRescheduleButtons(column);
}

// The dark card behind the new installment: its amount, and over more than one month the
// duration and the last installment.
QWidget* RescheduleSheet::buildNewInstallmentCard(const Preview& p) {
    auto* card =
        diagonalGradientBox(QColor::fromRgb(AppColor::rescheduleCardTop),
                            QColor::fromRgb(AppColor::rescheduleCardBottom), Radius::xxl, this);
    card->setObjectName(QStringLiteral("rescheduleCard"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(Space::xl, Space::xlNudge, Space::xl, Space::xlNudge);
    cv->setSpacing(Space::sNudge);
    // A single month is a postponement rather than a new series of installments, so the title
    // changes and the lines below are left out.
    cv->addWidget(makeLabel(
        months_ == 1 ? QStringLiteral("هيتأجّل لشهر واحد") : QStringLiteral("القسط الجديد"),
        TextToken::detailStrong, AppColor::white, card, {.name = "rescheduleCardTitle"}));
    auto* amount = new FittedLabel(formatMoney(p.next), card);
    amount->setObjectName(QStringLiteral("rescheduleNewAmount"));
    styleText(amount, TextToken::heroAmount, QColor::fromRgb(AppColor::white));
    cv->addWidget(amount);
    if (months_ > 1) {
        cv->addWidget(
            makeLabel(QStringLiteral("لمدة ") + countText(months_) + QStringLiteral(" شهر"),
                      TextToken::detailStrong, AppColor::rescheduleAccent, card,
                      {.name = "rescheduleDuration"}));
        // Equal amounts need no second line: 334 and 334 show one figure, while 350 with a last
        // installment of 300 shows both.
        if (p.last != p.next)
            cv->addWidget(makeLabel(QStringLiteral("وآخر قسط ") + formatMoney(p.last),
                                    TextToken::detailStrong, AppColor::rescheduleAccent, card,
                                    {.name = "rescheduleLast"}));
    }
    return card;
}

// The late fees given up (when there are any) and what the reschedule leaves as it was.
void RescheduleSheet::addRescheduleNotices(QVBoxLayout* column, const Preview& p) {
    // Zero covers two cases, no fees to give up and fees that cannot be worked out yet; neither
    // shows the warning.
    if (p.waivedFees > 0) {
        InfoBox* fees =
            notice(QStringLiteral("هتتنازل عن غرامات متأخرة ") + formatMoney(p.waivedFees) +
                       QStringLiteral(" — الأقساط المتأخرة بتتشال بغراماتها والعدّاد بيبدأ من "
                                      "الأول."),
                   NoticeKind::warning, this);
        fees->setObjectName(QStringLiteral("rescheduleWaivedFees"));
        column->addWidget(fees);
    }
    InfoBox* info = notice(QStringLiteral("إجمالي العقد مش هيتغيّر — الباقي بس هيتوزّع على عدد "
                                          "الشهور اللي هتختاره، تبدأ من الشهر الجاي."),
                           NoticeKind::info, this);
    info->setObjectName(QStringLiteral("rescheduleInfo"));
    column->addWidget(info);
}

void RescheduleSheet::addRescheduleButtons(QVBoxLayout* column) {
    // The buttons are made anew on each build, so the value of saving_ at that moment sets the
    // text, the icon and whether they can be pressed. That is why showBusy only has to call
    // rebuild().
    QPushButton* submit = filledButton(
        saving_ ? QStringLiteral("بيتجدول...") : QStringLiteral("جدول الباقي"), AppColor::darkNavy,
        saving_ ? std::nullopt : std::optional<char16_t>(Glyph::eventRepeat), this);
    submit->setObjectName(QStringLiteral("rescheduleSubmit"));
    submit->setEnabled(!saving_);
    // The returned task is dropped here: a QCoro task starts at once and runs on without its
    // handle.
    connect(submit, &QPushButton::clicked, this, [this] { submitReschedule(); });
    column->addWidget(submit);

    QPushButton* later =
        flatTextButton(QStringLiteral("مش دلوقتي"), QColor::fromRgb(AppColor::muted), false, this);
    later->setObjectName(QStringLiteral("rescheduleLater"));
    later->setEnabled(!saving_);
    connect(later, &QPushButton::clicked, this, [this] { closeWithFalse(); });
    column->addWidget(later, 0, Qt::AlignHCenter);
}

// Runs the write with the sheet's own flags as its busy and committed markers, then closes the
// sheet on success or on a refusal. An outcome that is neither leaves the sheet open as far as
// this method is concerned.
QCoro::Task<void> RescheduleSheet::submitReschedule() {
    WriteAction action = contractWrite(scope_, this);
    action.busy = &saving_;
    action.committed = &saved_;
    action.showBusy = [this](bool) { rebuild(); };
    // Copied so that the write and the callback after it use the same count.
    const std::int64_t months = months_;
    auto writing = runWriteAction(
        std::move(action),
        [this, months] {
            return rescheduleOrRefuse(scope_.database(), logUserName(scope_), contractId_, months,
                                      Platform::clock().now());
        },
        [this, months] {
            // Has to run before the pop: the pop lets rescheduleThroughSheet() continue, and it
            // reads the months this callback stores.
            if (onRescheduled) onRescheduled(months);
            popWithTrue(this);
        });
    const auto outcome = co_await std::move(writing);
    // Nothing was written and there is nothing left to choose: the sheet leaves.
    if (outcome.end == WriteOutcome<std::optional<QString>>::End::refused && outcome.shown)
        popWithFalse(this);
}

// Reduces the months to yes or no; any month count means a reschedule was written.
QCoro::Task<bool> openRescheduleSheet(AppScope& scope, QWidget* context, std::int64_t contractId,
                                      std::int64_t remaining) {
    auto showing = rescheduleThroughSheet(scope, context, contractId, remaining);
    const std::optional<std::int64_t> months = co_await std::move(showing);
    co_return months.has_value();
}

QCoro::Task<std::optional<std::int64_t>> rescheduleThroughSheet(AppScope& scope, QWidget* context,
                                                                std::int64_t contractId,
                                                                std::int64_t remaining) {
    // Shared between this coroutine and the sheet's callback, so the place the months are stored
    // in lives as long as either of them needs it.
    auto spread = std::make_shared<std::optional<std::int64_t>>();
    auto* sheet = new RescheduleSheet(scope, contractId, remaining);
    sheet->onRescheduled = [spread](std::int64_t months) { *spread = months; };
    auto showing = showBottomSheet<bool>(context, sheet, QColor::fromRgb(AppColor::page));
    const std::optional<bool> answer = co_await std::move(showing);
    // A sheet dismissed without an answer counts the same as one closed with false.
    if (!answer.value_or(false)) co_return std::nullopt;
    co_return *spread;
}
