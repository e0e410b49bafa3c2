/*
 * Words what a deletion costs or keeps, choosing between a loss text and a gain text by the sign
 * of income minus cost.
 */
#include "sales/ContractDeletion.h"

#include "shell/MoneyText.h"

DeletionImpact deletionImpact(const ContractMoneySummary& s) {
    // Income 5000 against cost 5000 gives 0, which takes the second branch: a break-even headline,
    // with loss left false.
    const std::int64_t diff = s.income() - s.cost;
    QString headline;
    QString lower;
    if (diff < 0) {
        headline = QStringLiteral("خسارتك لو حذفته: ") + formatMoney(s.lossIfDeleted());
        lower = QStringLiteral("الجهاز كلّفك ") + formatMoney(s.cost) +
                QStringLiteral(" ودخل منه ") + formatMoney(s.income()) + QStringLiteral(" بس.");
        if (s.expectedProfitLost() > 0)
            lower += QStringLiteral("\nومكسب ") + formatMoney(s.expectedProfitLost()) +
                     QStringLiteral(" كان متوقع ومش هيتحقق.");
    } else {
        headline = diff == 0 ? QStringLiteral("لا مكسب ولا خسارة — اللي دخل بالظبط قد التكلفة")
                             : QStringLiteral("كسبت منه قبل الحذف: ") + formatMoney(diff);
        if (s.expectedProfitLost() > 0)
            lower = QStringLiteral("ومكسب ") + formatMoney(s.expectedProfitLost()) +
                    QStringLiteral(" كان لسه جاي ومش هيتحصّل.");
    }
    // The line break comes only with a second paragraph, so a headline alone has no trailing blank
    // line.
    return {headline + (lower.isEmpty() ? QString() : QStringLiteral("\n") + lower), diff < 0};
}
