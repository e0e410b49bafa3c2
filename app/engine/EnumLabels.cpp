/*
 * Maps enumeration values to the short Egyptian Arabic words shown on screen, and also supplies
 * the tags for picture file names and the title of the income card. The functions keep no state:
 * each is a switch returning a literal or a text built from one, and a value that matches no case
 * gives an empty QString. photoKindFileTag builds one of its tags from photoKindLabel, so a change
 * to that label reaches file names too.
 */
#include "engine/EnumLabels.h"

#include "shell/DateText.h"

QString paymentMethodLabel(PaymentMethod method) {
    switch (method) {
        case PaymentMethod::cash:
            return QStringLiteral("كاش");
        case PaymentMethod::wallet:
            return QStringLiteral("محفظة");
        case PaymentMethod::instapay:
            return QStringLiteral("انستاباي");
        case PaymentMethod::bank:
            return QStringLiteral("بنك");
        case PaymentMethod::other:
            return QStringLiteral("غير كده");
    }
    return {};
}

QString paymentKindLabel(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::downPayment:
            return QStringLiteral("مقدم");
        case PaymentKind::installment:
            return QStringLiteral("قسط");
        case PaymentKind::lateFee:
            return QStringLiteral("غرامة");
    }
    return {};
}

QString interestModeLabel(InterestMode mode) {
    switch (mode) {
        // The two percentage labels differ in their base: a share of the whole amount, or a share
        // for every month.
        case InterestMode::totalPercent:
            return QStringLiteral("نسبة على كل المبلغ");
        case InterestMode::monthlyPercent:
            return QStringLiteral("نسبة كل شهر");
        case InterestMode::fixedAmount:
            return QStringLiteral("مبلغ محدد");
    }
    return {};
}

QString customerGradeLabel(CustomerGrade grade) {
    switch (grade) {
        // The grades are worded as payment habits or a plain verdict: this one reads as paying on
        // time, and risky as often late.
        case CustomerGrade::excellent:
            return QStringLiteral("بيدفع في معاده");
        case CustomerGrade::good:
            return QStringLiteral("كويس");
        case CustomerGrade::risky:
            return QStringLiteral("بيتأخر كتير");
        case CustomerGrade::danger:
            return QStringLiteral("خطر");
    }
    return {};
}

QString lateFeeModeLabel(LateFeeMode mode) {
    switch (mode) {
        case LateFeeMode::off:
            return QStringLiteral("مفيش غرامة");
        // These words match the sums in lateFeeForRow: perDay multiplies the amount by the days
        // past the grace, while fixed charges it once.
        case LateFeeMode::perDay:
            return QStringLiteral("مبلغ كل يوم");
        case LateFeeMode::fixed:
            return QStringLiteral("مبلغ ثابت");
    }
    return {};
}

QString profitMethodLabel(ProfitMethod method) {
    switch (method) {
        case ProfitMethod::proportional:
            return QStringLiteral("توزيع نسبي");
        case ProfitMethod::costRecoveryFirst:
            return QStringLiteral("أرجّع تكلفتي الأول");
    }
    return {};
}

QString dueFilterLabel(DueFilter filter) {
    switch (filter) {
        case DueFilter::all:
            return QStringLiteral("الكل");
        // Only the "month+" wording sets this apart from late1To30, whose label is plain "late".
        case DueFilter::late30Plus:
            return QStringLiteral("متأخر شهر+");
        case DueFilter::late1To30:
            return QStringLiteral("متأخر");
        case DueFilter::today:
            return QStringLiteral("النهاردة");
        case DueFilter::promised:
            return QStringLiteral("وعدوا يدفعوا");
        case DueFilter::thisWeek:
            return QStringLiteral("الأسبوع ده");
    }
    return {};
}

QString photoKindLabel(PhotoKind kind) {
    switch (kind) {
        case PhotoKind::customerPhoto:
            return QStringLiteral("صورة العميل");
        case PhotoKind::idFront:
            return QStringLiteral("البطاقة — الوجه");
        case PhotoKind::idBack:
            return QStringLiteral("البطاقة — الظهر");
    }
    return {};
}

QString photoKindFileTag(PhotoKind kind) {
    switch (kind) {
        // The customer's own picture is tagged by its label, words joined with "-".
        case PhotoKind::customerPhoto:
            return photoKindLabel(kind).replace(u' ', u'-');
        case PhotoKind::idFront:
            // Replacing the spaces in this kind's label would give "البطاقة-—-الوجه", with the
            // long dash still in it, hence a separate tag.
            return QStringLiteral("بطاقة-وجه");
        case PhotoKind::idBack:
            return QStringLiteral("بطاقة-ظهر");
    }
    return {};
}

// customDay is read only for the custom period; the other titles ignore it.
QString homePeriodTitle(HomePeriod period, const QDateTime& customDay) {
    switch (period) {
        case HomePeriod::today:
            return QStringLiteral("دخل النهاردة");
        case HomePeriod::week:
            return QStringLiteral("دخل آخر أسبوع");
        case HomePeriod::month:
            return QStringLiteral("دخل الشهر");
        case HomePeriod::custom:
            return QStringLiteral("دخل ") + formatDateArabic(customDay);
    }
    return {};
}
