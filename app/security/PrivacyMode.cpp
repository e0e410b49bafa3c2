/*
 * Decides whether money figures are shown or masked, and whether profit figures need a PIN first.
 * The privacy flag is a copy of one settings field, refreshed whenever the settings provider
 * reports a change, and the scope forms of the masking functions read that copy. The profit lock
 * instead awaits the settings on each call.
 */
#include "security/PrivacyMode.h"

#include <QPointer>

#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/MoneyText.h"

namespace {

bool privacyOf(FutureProvider<AppSettings>& settings) {
    // Null until settings are first loaded, so figures show unmasked up to then.
    const AppSettings* value = settings.state().valueOrNull();
    return value && value->privacyMode;
}

}  // namespace

QString privacyMask() {
    return QStringLiteral("••••");
}

std::unique_ptr<StateProvider<bool>> PrivacyModeProviderTag::create(AppScope& scope) {
    FutureProvider<AppSettings>& settings = settingsProvider(scope);
    auto provider = std::make_unique<StateProvider<bool>>(privacyOf(settings));
    StateProvider<bool>* raw = provider.get();
    // The new provider is the context object of the connection, so the connection ends with it and
    // the lambda cannot run on a destroyed pointer.
    QObject::connect(&settings, &ProviderBase::changed, raw,
                     [raw, &settings] { raw->set(privacyOf(settings)); });
    // The flag follows the settings for the whole run: they load again after every change.
    keepReading(raw, &settings);
    return provider;
}

StateProvider<bool>& privacyModeProvider(AppScope& scope) {
    return scope.provider<PrivacyModeProviderTag>();
}

QString maskedAmount(bool privacy, std::int64_t piasters) {
    return privacy ? privacyMask() : formatMoney(piasters);
}

QString maskedAmount(AppScope& scope, std::int64_t piasters) {
    return maskedAmount(privacyModeProvider(scope).get(), piasters);
}

QString maskedText(bool privacy, const QString& text) {
    return privacy ? privacyMask() : text;
}

QString maskedText(AppScope& scope, const QString& text) {
    return maskedText(privacyModeProvider(scope).get(), text);
}

QCoro::Task<bool> profitLockActive(AppScope& scope) {
    const AppUser* user = currentUserProvider(scope).user();
    if (!user || !hasPin(*user)) co_return false;
    // The scope can be destroyed while the settings load. The guard turns null then, and the
    // reference must not be used after the wait without testing it.
    QPointer<AppScope> guarded(&scope);
    const AppSettings settings = co_await settingsProvider(scope).read();
    if (!guarded) co_return false;
    // The user may have changed while the settings loaded.
    const AppUser* now = currentUserProvider(*guarded).user();
    co_return now&& hasPin(*now) && settings.profitLock;
}

QCoro::Task<std::optional<QString>> confirmProfitLockPin(AppScope& scope, QString pin) {
    co_return co_await currentUserProvider(scope).confirmSignedInPin(pin);
}
