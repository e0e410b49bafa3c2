/*
 * Supplies the choices, explanations and example figures of the settings sections as plain
 * functions of their arguments. Nothing here reads or writes a setting: callers pass the current
 * values in. The late-fee example runs through the engine's own rule, while the other functions
 * pick or format text and constants.
 */
#include "security/SettingsSectionRules.h"

#include <QDateTime>

#include "engine/LateFees.h"
#include "security/SettingFieldSave.h"
#include "shell/MoneyText.h"

// The values are rounding steps in piasters: 500 is 5 pounds. No rounding is a step of 1, the
// smallest amount, which leaves every whole number of piasters as it is.
std::vector<SettingChoice> roundingChoices() {
    return {{QStringLiteral("جنيه"), 100},
            {QStringLiteral("5 جنيه"), 500},
            {QStringLiteral("10 جنيه"), 1000},
            {QStringLiteral("من غير تقريب"), 1}};
}

// The values are minutes, with 0 for off.
std::vector<SettingChoice> autoLockChoices() {
    return {{QStringLiteral("مقفول"), 0},
            {QStringLiteral("3 دقايق"), 3},
            {QStringLiteral("5 دقايق"), 5},
            {QStringLiteral("10 دقايق"), 10}};
}

// ---- profit method -------------------------------------------------------------------------

std::int64_t profitMethodExampleProfit(ProfitMethod method) {
    // Both figures are constants and not worked out by the engine, so they do not follow a change
    // of its profit rule. The 0 agrees with the explanation below: under the other method no
    // profit shows until the wholesale cost has come back.
    return method == ProfitMethod::proportional ? 42520 : 0;
}

QString profitMethodExplanation(ProfitMethod method) {
    return method == ProfitMethod::proportional
               ? QStringLiteral(
                     "كل دفعة بتاخد نصيبها من المكسب، فالمكسب بيظهر بالتدريج مع الأقساط.")
               : QStringLiteral("المكسب مبيظهرش غير بعد ما تكون رجّعت اللي دفعته لمحل الجملة.");
}

// ---- sale defaults -------------------------------------------------------------------------

QString defaultMarginText(std::int64_t piasters) {
    // A margin of 0 gives an empty field, which numberSettingSave reads back as 0 for money, so
    // leaving the field untouched saves nothing.
    return moneySettingText(piasters);
}

QString defaultInterestText(double percent) {
    // A whole percent is shown without decimals, 30.0 as "30", and others with one, 12.5 as "12.5"
    // and 12.34 as "12.3". The percent has to fit a 64-bit integer, since the cast is undefined
    // outside that range.
    if (percent == static_cast<double>(static_cast<std::int64_t>(percent)))
        return QString::number(static_cast<std::int64_t>(percent));
    return QString::number(percent, 'f', 1);
}

// ---- late fees -----------------------------------------------------------------------------

QString lateFeeModeExplanation(LateFeeMode mode) {
    switch (mode) {
        case LateFeeMode::off:
            return QStringLiteral("العميل المتأخر مش هيتحسب عليه أي زيادة.");
        case LateFeeMode::perDay:
            return QStringLiteral("كل يوم تأخير بيزوّد المبلغ — بيضغط على العميل إنه يدفع بسرعة.");
        case LateFeeMode::fixed:
            return QStringLiteral("مبلغ واحد على القسط المتأخر مهما طال التأخير.");
    }
    return {};
}

QString lateFeeAmountLabel(LateFeeMode mode) {
    return mode == LateFeeMode::perDay ? QStringLiteral("المبلغ عن كل يوم تأخير")
                                       : QStringLiteral("المبلغ على القسط المتأخر");
}

// The dates are fixed, so the example changes with the settings and not with the day it is viewed.
LateFeeExampleResult lateFeeExample(const LateFeeSettings& settings) {
    // One open month, due ten days before the day counted to, through the engine's rule.
    const QDateTime day(QDate(2026, 1, 20), QTime(0, 0));
    ScheduleRow row;
    row.number = 1;
    row.dueDate = day.addDays(-10);
    row.amountDue = 100000;
    row.originalAmount = 100000;
    LateFeeSettings uncapped = settings;
    uncapped.cap = 0;
    // The same month with the cap set to 0 gives the fee to compare with; a lower fee under the
    // real settings means the cap took effect.
    const std::int64_t before = lateFeeForRow(row, day, uncapped);
    LateFeeExampleResult out;
    out.fee = lateFeeForRow(row, day, settings);
    // The 10 is the number of days late set through addDays above, and the two must change
    // together. A grace of 3 leaves 7 counted days, and a grace of 10 or more leaves none and
    // gives the grace-period line.
    const std::int64_t counted = 10 - settings.grace;
    if (counted <= 0) {
        out.line = QStringLiteral("لسه في فترة السماح — مفيش غرامة");
    } else if (settings.mode == LateFeeMode::perDay) {
        out.line = QString::number(counted) + QStringLiteral(" يوم محسوب × ") +
                   formatMoney(settings.amount);
        if (out.fee < before) out.line += QStringLiteral(" (والسقف قلّلها)");
    } else {
        out.line = QStringLiteral("مبلغ ثابت");
    }
    return out;
}

// ---- lock ----------------------------------------------------------------------------------

QString profitLockSubtitle(bool userWithoutPin, bool profitLock) {
    // Comes first because without a PIN profitLockActive is false whatever the setting says, so
    // describing the lock as on would be wrong.
    if (userWithoutPin) return QStringLiteral("محتاج رقم سري على حسابك الأول — من كارت حسابك فوق.");
    if (!profitLock)
        return QStringLiteral("مقفول. أي حد قدام الجهاز يقدر يفتح الأرباح ويكشف الأرقام.");
    return QStringLiteral(
        "شاشة الأرباح وزرار العين بيطلبوا رقمك في كل مرة. إخفاء الأرقام بيفضل بضغطة من غير أي "
        "رقم.");
}

// ---- customer lookup -----------------------------------------------------------------------

QString lookupSyncSubtitle(bool enabled) {
    return enabled ? QStringLiteral("شغّال. ملخّص كل عقد بيترفع متشفّر بعد كل بيعة وكل قسط.")
                   : QStringLiteral(
                         "مقفول. مفيش أي حاجة بتخرج من الجهاز، وعملاؤك مش "
                         "هيقدروا يستعلموا بأكوادهم.");
}

// Serves both as the shown reason and as the value lookupSyncBlockedText compares with. Code that
// reports this case has to take the text from here, or the message falls through to the one about
// the server refusing.
QString lookupMissingTokenReason() {
    return QStringLiteral("المحل لسه ماخدش مفتاح الرفع");
}

QString lookupSyncBlockedText(const QString& reason) {
    if (reason == lookupMissingTokenReason())
        return QStringLiteral(
            "المحل لسه ماخدش مفتاح الرفع من السيرفر، فمفيش عقود بتوصل "
            "لعملائك. كلّمنا عشان نبعتهولك.");
    return QStringLiteral("السيرفر رافض الرفع (") + reason +
           QStringLiteral(")، فمفيش عقود بتوصل لعملائك.");
}

QString lookupUploadKeyLine(SecretProtection protection) {
    switch (protection) {
        case SecretProtection::none:
            return QStringLiteral("لسه مفيش مفتاح رفع على الجهاز ده.");
        case SecretProtection::byTheSystem:
            return QStringLiteral("مفتاح الرفع محفوظ على الجهاز ده ومحمي.");
        case SecretProtection::unprotected:
            // The stored key lacks protection in this case, so the sentence comes from the shared
            // wording for unprotected secrets, with the key's name put in.
            return unprotectedSecretSentence(QStringLiteral("مفتاح الرفع"));
    }
    return {};
}

QString lookupUploadKeyRefusal() {
    return QStringLiteral(
        "ده مش مفتاح رفع: المفتاح حروف إنجليزي وأرقام من غير مسافات، الصقه زي "
        "ما وصلك.");
}

QString lookupSyncRejectedText(std::int64_t contracts) {
    return countText(contracts) + QStringLiteral(
                                      " عقد مرفعوش في آخر مزامنة. عملاء العقود دي مش "
                                      "هيلاقوا بياناتهم لو استعلموا. كلّمنا عشان نشوف "
                                      "السبب.");
}

QString lookupPublishProgressText(std::int64_t sent, std::int64_t pending) {
    // The total is never shown below the number sent: 5 sent with a pending count of 3 reads "5 of
    // 5". Both values go into one arg call, which fills the two places in a single pass, so text
    // from the first cannot be taken for a place marker.
    return QStringLiteral("بيترفع دلوقتي: %1 من %2 عقد")
        .arg(countText(sent), countText(std::max(sent, pending)));
}

// ---- usage mode ----------------------------------------------------------------------------

QString usageModeLine(AppMode current) {
    return current == AppMode::merchant
               ? QStringLiteral("انت مستخدم التطبيق كصاحب محل — التطبيق كامل.")
               : QStringLiteral("انت مستخدم التطبيق كعميل — شاشة الاستعلام بس.");
}

QString usageModeSwitchText(AppMode current) {
    // Names the mode to switch to, so it is the opposite of the mode usageModeLine describes.
    return current == AppMode::merchant ? QStringLiteral("حوّل لوضع العميل")
                                        : QStringLiteral("حوّل لوضع صاحب المحل");
}
