#include "security/SettingFieldSave.h"

#include "security/AppSettings.h"
#include "shell/MoneyText.h"

QString moneySettingText(std::int64_t piasters) {
    return piasters == 0 ? QString() : plainAmountText(piasters);
}

namespace {

// An amount typed in pounds (or the exact amount a field was filled with), stored in piasters:
// nothing typed is 0, saved only when it differs from the stored amount; text that cannot be
// read gets the answer given.
FieldSave amountSave(const QString& trimmed, std::int64_t stored, FieldSaveKind unreadable) {
    const std::optional<std::int64_t> piasters =
        trimmed.isEmpty() ? std::optional<std::int64_t>(0) : parseMoneyInput(trimmed);
    if (!piasters) return {unreadable, {}};
    if (*piasters == stored) return {};
    return {FieldSaveKind::save, QString::number(*piasters)};
}

}  // namespace

FieldSave moneySettingSave(const QString& text, std::int64_t stored) {
    return amountSave(text.trimmed(), stored, FieldSaveKind::restore);
}

FieldSave graceDaysSave(const QString& text) {
    const std::optional<std::int64_t> days = parseSettingInteger(text.trimmed());
    if (!days || *days < 0) return {};
    return {FieldSaveKind::save, QString::number(*days)};
}

FieldSave numberSettingSave(const QString& text, bool money, std::int64_t storedPiasters) {
    const QString q = text.trimmed();
    if (!money) {
        if (q.isEmpty()) return {};
        if (parseSettingReal(q)) return {FieldSaveKind::save, q};
        return {FieldSaveKind::restoreWithMessage, {}};
    }
    return amountSave(q, storedPiasters, FieldSaveKind::restoreWithMessage);
}

QString numberNotUnderstoodText() {
    return QStringLiteral("الرقم مش مفهوم — اكتب رقم واحد بس، زي 12.5");
}
