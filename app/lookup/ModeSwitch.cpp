/*
 * Saves or empties the settings behind the usage mode and the customer's saved lookups, and
 * supplies the Arabic texts shown around those actions. The write paths await their settings
 * writes first and raise the data revision last, so a reload set off by the revision finds the new
 * values already stored.
 */
#include "lookup/ModeSwitch.h"

#include <QCoroFuture>

#include "data/AppDatabase.h"
#include "lookup/LookupSettingKeys.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/AppScope.h"
#include "shell/ScopedProvider.h"

namespace {

QString modeName(AppMode mode) {
    switch (mode) {
        case AppMode::customer:
            return QStringLiteral("عميل");
        case AppMode::merchant:
            return QStringLiteral("صاحب محل");
        case AppMode::unset:
            break;
    }
    return QStringLiteral("لسه مختارش");
}

}  // namespace

QString appModeSwitchTitle(AppMode target) {
    return QStringLiteral("تحب تحوّل لوضع ") + modeName(target) + QStringLiteral("؟");
}

QString appModeSwitchToCustomerText() {
    return QStringLiteral(
        "هتشوف شاشة الاستعلام بس. بياناتك كلها هتفضل زي ما هي، وتقدر ترجع لوضع "
        "صاحب المحل في أي وقت من الإعدادات.");
}

QString merchantModeSwitchTitle() {
    return QStringLiteral("تحوّل لوضع صاحب المحل؟");
}

QString savedLookupDataClearedText() {
    return QStringLiteral("البيانات المحفوظة اتمسحت");
}

QCoro::Task<void> switchAppMode(AppScope& scope, AppMode target) {
    // A reference parameter keeps nothing alive across a co_await, while this local sits in the
    // coroutine frame until the end.
    const ScopeRef guarded(scope);
    co_await writeSetting(scope.database(), QString::fromLatin1(SettingKey::appMode),
                          appModeSettingText(target));
    currentUserProvider(*guarded).signOut();
    bumpDataRevision(*guarded);
}

QCoro::Task<void> switchToMerchantMode(AppScope& scope) {
    co_await switchAppMode(scope, AppMode::merchant);
}

QCoro::Task<void> clearSavedLookupData(AppScope& scope) {
    const ScopeRef guarded(scope);
    const SettingsMap map = co_await loadSettingsMap(scope.database());
    // The loop runs over the map loaded before the first write, so only keys found there are
    // emptied and no new ones appear. Without a match the revision still rises.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString& key = it.key();
        if (!key.startsWith(lookupCacheKeyPrefix()) && key != savedLookupCodesKey()) continue;
        co_await writeSetting(guarded->database(), key, QString());
    }
    bumpDataRevision(*guarded);
}
