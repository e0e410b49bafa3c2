/*
 * Turns the typed amount into what the collect page says before saving. The text is first read
 * into a kind and an amount in piasters; the notices and the confirm button both branch on that
 * kind, so they agree on what counts as money, a missed month or an unusable text. For money, the
 * payment is allocated against the current schedule and the notices are worded from the result.
 * The remaining functions pick the month a note or promise belongs to and check the payment's day.
 * Nothing here keeps state between calls.
 */
#include "sales/CollectPreview.h"

#include "engine/ContractStats.h"
#include "engine/PaymentNotes.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

CollectAmount readCollectAmount(const QString& text) {
    if (text.trimmed().isEmpty()) return {CollectAmount::Kind::blank, 0};
    const std::optional<std::int64_t> read = parseMoneyInput(text);
    if (!read) return {CollectAmount::Kind::unreadable, 0};
    // A negative result falls through to the digit check below, so it can never come out as money.
    if (*read > 0) return {CollectAmount::Kind::money, *read};
    // Rounded to nought: only a text without any digit above 0 is the nought of a missed month.
    for (QChar c : text) {
        // "0.00" passes as the nought of a missed month, while a text such as "0.001" that came
        // back as 0 is refused because of its 1. digitValue knows Arabic digits as well as Latin
        // ones and gives -1 for signs and separators.
        if (c.digitValue() > 0) return {CollectAmount::Kind::unreadable, 0};
    }
    return {CollectAmount::Kind::zero, 0};
}

std::int64_t initialCollectAmount(const ContractStats& stats) {
    // Overdue money goes first; without any, the field starts with the rest of the next row, or 0
    // when no row is left.
    if (stats.overdueExcludingMissed >= 1) return stats.overdueExcludingMissed;
    return stats.nextRow ? installmentRemaining(*stats.nextRow) : 0;
}

namespace {

// Gives exactly one notice. A write-off names the loss as what is still unpaid on the next row,
// not its full amount; without a next row the number is left out and the loss reads as 0. The
// ending depends on noteBlank, because a typed note is what gets written on the month.
std::vector<CollectNotice> zeroAmountPreview(MissedDecision decision, const ContractStats& stats,
                                             bool noteBlank) {
    if (decision == MissedDecision::writeOff) {
        const QString number = stats.nextRow
                                   ? QString::number(stats.nextRow->number) + QStringLiteral(" ")
                                   : QString();
        const std::int64_t left = stats.nextRow ? installmentRemaining(*stats.nextRow) : 0;
        return {{CollectTone::danger,
                 QStringLiteral("قسط ") + number + QStringLiteral("هيتقفل كخسارة ") +
                     formatMoney(left) +
                     QStringLiteral(" ومش هيتحاسب عليه العميل تاني. بتتخصم من أرباح الفترة "
                                    "وبتتسجل في سجل العمليات (وينفع تتراجع عنها من هناك). "
                                    "الدفعة الجاية هتروح للشهر اللي بعده") +
                     (noteBlank ? QStringLiteral(".")
                                : QStringLiteral("، وملاحظتك هتتكتب على القسط ده."))}};
    }
    return {{CollectTone::warning,
             QStringLiteral("مفيش أي مبلغ هيتسجّل. الشهر ده هيتعلّم «مدفعش وفي انتظار الدفع»: "
                            "هيفضل مستحق عليه، بس الدفعة الجاية هتروح للشهر اللي بعده، وده "
                            "بيتدفع من بطاقته في جدول الأقساط") +
                 (noteBlank ? QStringLiteral("، وهيتكتب عليه «مدفعش».")
                            : QStringLiteral("، وملاحظتك هتتكتب عليه."))}};
}

}  // namespace

SurplusSpread surplusSpreadOf(const Schedule& before, const PaymentAllocation& after) {
    SurplusSpread out;
    // Rows are paired by position, so both lists must be in the same order; the shorter one ends
    // the loop.
    for (std::size_t i = 0; i < before.size() && i < after.rows.size(); ++i) {
        // The payment's own month is skipped, or its ordinary payment would count as surplus.
        if (after.targetNumber && before[i].number == *after.targetNumber) continue;
        out.paidIn += after.rows[i].amountPaid - before[i].amountPaid;
        if (after.rows[i].amountDue < before[i].amountDue) ++out.monthsLowered;
    }
    return out;
}

std::vector<CollectNotice> collectPreview(const CollectAmount& amount, MissedDecision decision,
                                          const Schedule& rows, const ContractStats& stats,
                                          bool noteBlank, const QDateTime& paymentDay) {
    // Must come before the money check, which would return no notice for an amount of 0.
    if (amount.kind == CollectAmount::Kind::zero)
        return zeroAmountPreview(decision, stats, noteBlank);
    if (!amount.isMoney()) return {};
    const std::int64_t a = amount.piasters;
    const PaymentAllocation allocation = allocatePayment(a, rows, paymentDay);
    if (!allocation.targetNumber)
        return {{CollectTone::warning, QStringLiteral("مفيش أقساط مستحقة — العقد ده خلص.")}};
    const std::int64_t b = allocation.balanceBefore;
    const std::int64_t g = allocation.difference;
    const std::int64_t d = totalRemainingOfAllocation(allocation);
    const QString paying = QStringLiteral("قسط الشهر ده ") + formatMoney(b) +
                           QStringLiteral(" وهو بيدفع ") + formatMoney(a);
    std::vector<CollectNotice> out;
    // Tested before the sign of the difference: the text for a shortfall says it is added to the
    // last installment, which cannot hold when this is the last one. Paying 30000 of 50000
    // piasters shows 20000 as still owed.
    if (allocation.shortOnLast) {
        out.push_back({CollectTone::warning,
                       QStringLiteral("ده آخر قسط، ومفيش شهر بعده نرحّل له الباقي. هيفضل عليه ") +
                           formatMoney(b - a) +
                           QStringLiteral(" — بعد الحفظ هنسألك تقسّمه على كام شهر.")});
    } else if (g >= 1) {
        const SurplusSpread spread = surplusSpreadOf(rows, allocation);
        if (spread.paidIn > 0) {
            // What is left of the surplus after paying other months and setting aside the excess
            // has lowered the last months. With a surplus of 50000, 30000 paid in and no excess,
            // 20000 was taken off.
            const std::int64_t lowered = g - spread.paidIn - allocation.leftover;
            QString tail = QStringLiteral(".");
            if (lowered > 0)
                tail = QStringLiteral("، والباقي منها ") + formatMoney(lowered) +
                       (spread.monthsLowered > 1 ? QStringLiteral(" هيتخصم من آخر الأقساط.")
                                                 : QStringLiteral(" هيتخصم من آخر قسط."));
            out.push_back({CollectTone::success,
                           paying + QStringLiteral(" — الزيادة ") + formatMoney(g) +
                               QStringLiteral(" هتسدّ الأقساط المستحقة عليه بالترتيب، الأقدم "
                                              "الأول") +
                               tail});
        } else {
            // No other month received money, so the notice puts the whole surplus on the last
            // installment.
            out.push_back({CollectTone::success,
                           paying + QStringLiteral(" — الزيادة ") + formatMoney(g) +
                               QStringLiteral(" هتتخصم من آخر قسط. الشهر الجاي هيفضل زي ما هو.")});
        }
    } else if (g < 0) {
        out.push_back({CollectTone::warning, paying + QStringLiteral(" — الناقص ") +
                                                 formatMoney(-g) +
                                                 QStringLiteral(" هيتضاف على آخر قسط، وشهر ده "
                                                                "هيتقفل.")});
    } else {
        out.push_back({CollectTone::success,
                       QStringLiteral("قسط الشهر ده هيتقفل بالكامل، والباقي على العميل ") +
                           formatMoney(d) + QStringLiteral(".")});
    }
    // Added after the main notice, whichever it was. The recorded sum is the typed one less the
    // excess: 100000 with 20000 over is shown as 80000.
    if (allocation.leftover > 0) {
        out.push_back({CollectTone::warning, QStringLiteral("المبلغ أكبر من اللي عليه بـ ") +
                                                 formatMoney(allocation.leftover) +
                                                 QStringLiteral(" — هيتسجل المستحق بس (") +
                                                 formatMoney(a - allocation.leftover) +
                                                 QStringLiteral(").")});
    }
    // The exact payment's notice already holds the total, and the short last month names its own
    // remainder, so neither gets this line.
    if (!allocation.shortOnLast && g != 0) {
        out.push_back({CollectTone::info, QStringLiteral("الباقي على العميل بعد الدفعة ") +
                                              formatMoney(d) + QStringLiteral(".")});
    }
    return out;
}

// The button starts disabled, and only money and zero enable it, and then only while no save is
// running. Blank and unreadable texts therefore never lead to a save.
ConfirmBarState confirmBarState(const CollectAmount& amount, MissedDecision decision,
                                std::int64_t lateFeeTaken, bool saving) {
    ConfirmBarState s;
    switch (amount.kind) {
        case CollectAmount::Kind::money: {
            // A negative fee counts as none. With 50000 for the installment and a fee of 2000 the
            // label shows 52000, and the second line splits it into its two parts.
            const std::int64_t f = lateFeeTaken > 0 ? lateFeeTaken : 0;
            s.label = QStringLiteral("استلمت ") + formatMoneyExact(amount.piasters + f);
            if (f > 0)
                s.secondLine = QStringLiteral("قسط ") + formatMoneyExact(amount.piasters) +
                               QStringLiteral(" + غرامة ") + formatMoneyExact(f);
            s.tone = CollectTone::success;
            s.enabled = !saving;
            break;
        }
        case CollectAmount::Kind::zero:
            s.label = decision == MissedDecision::writeOff ? QStringLiteral("سجّل الشهر خسارة")
                                                           : QStringLiteral("سجّل إنه مدفعش");
            s.tone =
                decision == MissedDecision::writeOff ? CollectTone::danger : CollectTone::warning;
            s.enabled = !saving;
            break;
        case CollectAmount::Kind::unreadable:
            s.label = QStringLiteral("اكتب مبلغ صح");
            s.tone = CollectTone::danger;
            break;
        case CollectAmount::Kind::blank:
            s.label = QStringLiteral("اكتب المبلغ");
            // The tone follows the chosen decision even before an amount is typed.
            s.tone =
                decision == MissedDecision::writeOff ? CollectTone::danger : CollectTone::warning;
            break;
    }
    return s;
}

std::optional<ScheduleRow> pendingNoteRow(const Schedule& rows) {
    // Walks from the end, so the first match is the latest month; the caller gets a copy of the
    // row.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (hasInstallmentNote(*it) && !it->noteDone) return *it;
    }
    return std::nullopt;
}

QDateTime firstPaymentDay() {
    return QDate(2015, 1, 1).startOfDay();
}

// Compares calendar days only, so any hour of today is allowed, even one later than now. An
// invalid day is refused.
bool isPaymentDayAllowed(const QDateTime& day, const QDateTime& today) {
    const QDate d = day.date();
    return d.isValid() && d >= firstPaymentDay().date() && d <= today.date();
}

// Rows and stats are taken from the same bundle, so the fallback month belongs to the schedule
// being searched.
std::optional<ScheduleRow> promiseTargetOf(const ContractBundle& bundle) {
    return firstOpenPromisedRowOr(bundle.rows, bundle.stats);
}
