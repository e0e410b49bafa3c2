/*
 * Turns the home's figures into the sentences of its income card and banners, and masks amounts in
 * finished text.
 */
#include "home/HomeTexts.h"

#include <QRegularExpression>
#include <QStringList>

#include "engine/EnumLabels.h"
#include "security/PrivacyMode.h"
#include "shell/MoneyText.h"

QString incomeTitle(const HomePeriodSelection& selection) {
    return homePeriodTitle(selection.period, selection.day);
}

QString incomeSubtitle(const HomeIncomeFigures& f) {
    QStringList parts;
    if (f.downPayments > 0) parts << QStringLiteral("مقدمات ") + formatMoney(f.downPayments);
    if (f.lateFees > 0) parts << QStringLiteral("غرامات ") + formatMoney(f.lateFees);
    if (!parts.isEmpty()) return QStringLiteral("منها ") + parts.join(QStringLiteral(" و"));
    // Reached when neither down payments nor late fees came in. One contract has its own wording;
    // other counts, 0 included, go before the plural.
    if (f.activeContracts == 1) return QStringLiteral("عقد واحد شغال");
    return countText(f.activeContracts) + QStringLiteral(" عقود شغالة");
}

std::optional<QString> noBackupBannerText(const BackupAge& age) {
    if (!age.known) return std::nullopt;
    if (!age.days) return QStringLiteral("مفيش أي نسخة احتياطية لبياناتك. اضغط هنا وخد نسخة.");
    // Six days show no banner, seven do.
    if (*age.days < 7) return std::nullopt;
    return QStringLiteral("بقى لك ") + countText(*age.days) +
           QStringLiteral(" يوم من غير نسخة احتياطية. اضغط هنا.");
}

QString lookupBlockedBannerText() {
    return QStringLiteral(
        "عملاؤك مش قادرين يستعلموا على عقودهم دلوقتي — مفيش أي عقد بيوصل للسيرفر. اضغط هنا "
        "وابعتلنا كود الجهاز.");
}

QString maskMoneyIn(const QString& text) {
    // A figure counts as money only when a no-break space and the currency letter follow its
    // Western or Arabic digits, so plain counts stay readable. A change to how amounts are written
    // must be matched here.
    static const QRegularExpression money(
        QStringLiteral("-?[0-9\\x{0660}-\\x{0669}][0-9\\x{0660}-\\x{0669},.]*\\x{00A0}ج"));
    QString out = text;
    return out.replace(money, privacyMask());
}
