/*
 * Checks how rows of `app_settings` are written, how a raised data revision makes the settings
 * reload, and what the privacy flag and profit lock derive from them. `writeSetting` works on the
 * database alone, while `saveSetting`, the mode switch and the lookup clearing go through the
 * scope and raise the revision once their write has succeeded. Tests therefore compare three
 * views: the stored rows, the revision count and the loaded settings. Failures are produced by
 * closing the database, which has to come after any users or settings the test needs.
 */
#include "SecurityFixture.h"
#include "lookup/ModeSwitch.h"
#include "security/PrivacyMode.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "shell/MoneyText.h"
#include "testkit/ScopeSettings.h"
#include "testkit/Wait.h"

// GoogleTest builds a new fixture for each test, so the revision starts at 0 and no setting is
// stored; the absolute counts below rely on that.
class SettingsStore : public SecurityTest {
  protected:
    // Reads the table directly rather than through the settings provider, so it shows what was
    // stored even if no reload has happened.
    SettingsMap storedMap() { return awaitFuture(loadSettingsMap(database())); }
    std::int64_t revision() { return scope->dataRevision().get(); }
};

TEST_F(SettingsStore, WriteSettingInsertsThenReplacesWithoutRaisingTheRevision) {
    awaitFuture(
        writeSetting(database(), QStringLiteral("business_name"), QStringLiteral("محل النور")));
    awaitFuture(
        writeSetting(database(), QStringLiteral("business_name"), QStringLiteral("محل الأمل")));
    awaitFuture(writeSetting(database(), QStringLiteral("tour_done"), QStringLiteral("true")));
    const SettingsMap map = storedMap();
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(QStringLiteral("business_name")), QStringLiteral("محل الأمل"));
    EXPECT_EQ(revision(), 0);
    // A map holds one value per key and would hide a duplicate row, so the rows are counted in
    // SQL. Three writes over two keys must leave exactly one `business_name` row.
    EXPECT_EQ(run([](Db& db) {
                  return db
                      .query(QStringLiteral("SELECT * FROM app_settings WHERE key = ?"),
                             {QStringLiteral("business_name")})
                      .size();
              }),
              1u);
}

TEST_F(SettingsStore, SaveSettingWritesThenRaisesTheRevisionEvenForTheSameValue) {
    // Loading before the save matters: 1000 is the value with no row stored, and having it loaded
    // first makes the later 500 proof of a reload, not of a first load.
    EXPECT_EQ(loadedSettings(*scope).roundingUnit, 1000);
    awaitTask(saveSetting(*scope, QStringLiteral("rounding_unit"), QStringLiteral("500")));
    EXPECT_EQ(revision(), 1);
    EXPECT_EQ(loadedSettings(*scope).roundingUnit, 500);  // reloaded by the raise
    awaitTask(saveSetting(*scope, QStringLiteral("rounding_unit"), QStringLiteral("500")));
    EXPECT_EQ(revision(), 2);
}

TEST_F(SettingsStore, AFailedSaveRaisesNothing) {
    // With the database closed the write throws, and the revision staying at 0 shows that the
    // raise comes only after a successful write.
    database().close();
    EXPECT_ANY_THROW(
        awaitTask(saveSetting(*scope, QStringLiteral("rounding_unit"), QStringLiteral("1"))));
    EXPECT_EQ(revision(), 0);
}

TEST_F(SettingsStore, SwitchingTheModeSignsOutAndRaisesOnce) {
    const auto id = addUser(QStringLiteral("المالك"), UserRole::manager);
    awaitTask(saveSetting(*scope, QStringLiteral("app_mode"), QStringLiteral("merchant")));
    signInAs(id);
    // The save above has already raised the revision, so the switch is measured from here. Signing
    // out and storing the mode together must add exactly one.
    const auto before = revision();
    awaitTask(switchAppMode(*scope, AppMode::customer));
    EXPECT_FALSE(users().signedIn());
    EXPECT_EQ(revision(), before + 1);
    EXPECT_EQ(storedMap().value(QStringLiteral("app_mode")), QStringLiteral("customer"));
    EXPECT_EQ(loadedSettings(*scope).appMode, AppMode::customer);

    // The first switch ended the session. Without signing in again, the next signed-out check
    // would pass even if the second switch did nothing.
    signInAs(id);
    awaitTask(switchToMerchantMode(*scope));
    EXPECT_FALSE(users().signedIn());
    EXPECT_EQ(loadedSettings(*scope).appMode, AppMode::merchant);

    awaitTask(switchAppMode(*scope, AppMode::unset));
    // `value` gives an empty string for a missing key too, so this holds whether the row is
    // emptied or absent.
    EXPECT_EQ(storedMap().value(QStringLiteral("app_mode")), QString());
    EXPECT_EQ(loadedSettings(*scope).appMode, AppMode::unset);
}

TEST_F(SettingsStore, AFailedModeSwitchKeepsTheUserSignedIn) {
    const auto id = addUser(QStringLiteral("المالك"), UserRole::manager);
    signInAs(id);
    database().close();
    EXPECT_ANY_THROW(awaitTask(switchAppMode(*scope, AppMode::customer)));
    // The session survives because the mode write fails first; signing out before the write would
    // leave the user locked out with the mode unchanged.
    EXPECT_TRUE(users().signedIn());
    EXPECT_EQ(revision(), 0);
}

TEST_F(SettingsStore, ModeSwitchTexts) {
    EXPECT_EQ(appModeSwitchTitle(AppMode::customer), QStringLiteral("تحب تحوّل لوضع عميل؟"));
    EXPECT_EQ(appModeSwitchTitle(AppMode::merchant), QStringLiteral("تحب تحوّل لوضع صاحب محل؟"));
    EXPECT_EQ(appModeSwitchTitle(AppMode::unset), QStringLiteral("تحب تحوّل لوضع لسه مختارش؟"));
}

TEST_F(SettingsStore, ClearSavedLookupDataEmptiesOnlyTheLookupKeys) {
    // The first three rows are to be cleared, the other four are near misses or unrelated. Cache
    // keys match on the prefix including the bar, so plain `lookup_cache` stays;
    // `saved_lookup_codes` matches as a whole, so the `_old` key stays.
    const std::pair<const char*, const char*> rows[] = {
        {"lookup_cache|AB12CD34", "{\"at\":1,\"r\":{}}"},
        {"lookup_cache|ZZ99", "{\"at\":2}"},
        {"saved_lookup_codes", "[\"AB12CD34\"]"},
        {"tour_done", "true"},
        {"business_name", "محل"},
        {"lookup_cache", "kept: no bar"},
        {"saved_lookup_codes_old", "kept"},
    };
    for (const auto& [k, v] : rows)
        awaitFuture(writeSetting(database(), QString::fromUtf8(k), QString::fromUtf8(v)));
    awaitTask(clearSavedLookupData(*scope));
    const SettingsMap map = storedMap();
    // The count is what tells emptied rows from deleted ones, since the lookups below return an
    // empty string in both cases.
    EXPECT_EQ(map.size(), 7);  // the rows stay, emptied
    EXPECT_EQ(map.value(QStringLiteral("lookup_cache|AB12CD34")), QString());
    EXPECT_EQ(map.value(QStringLiteral("lookup_cache|ZZ99")), QString());
    EXPECT_EQ(map.value(QStringLiteral("saved_lookup_codes")), QString());
    EXPECT_EQ(map.value(QStringLiteral("tour_done")), QStringLiteral("true"));
    EXPECT_EQ(map.value(QStringLiteral("business_name")), QStringLiteral("محل"));
    EXPECT_EQ(map.value(QStringLiteral("lookup_cache")), QStringLiteral("kept: no bar"));
    EXPECT_EQ(map.value(QStringLiteral("saved_lookup_codes_old")), QStringLiteral("kept"));
    // The seven `writeSetting` calls raised nothing, so this 1 belongs to the clearing alone: one
    // raise for three emptied rows.
    EXPECT_EQ(revision(), 1);
    awaitTask(clearSavedLookupData(*scope));  // nothing left to clear: still raised
    EXPECT_EQ(revision(), 2);
    EXPECT_EQ(savedLookupDataClearedText(), QStringLiteral("البيانات المحفوظة اتمسحت"));
}

TEST_F(SettingsStore, PrivacyFlagFollowsTheSettings) {
    StateProvider<bool>& privacy = privacyModeProvider(*scope);
    EXPECT_FALSE(privacy.get());  // not loaded yet: figures show
    EXPECT_EQ(maskedAmount(*scope, 150000), formatMoney(150000));
    loadedSettings(*scope);
    EXPECT_TRUE(privacy.get());  // on by default
    // The mask is the same four dots for an amount of 0 and for text, so it reveals neither size
    // nor length.
    EXPECT_EQ(maskedAmount(*scope, 0), QStringLiteral("••••"));
    EXPECT_EQ(maskedText(*scope, QStringLiteral("نص")), QStringLiteral("••••"));
    awaitTask(saveSetting(*scope, QStringLiteral("privacy_mode"), QStringLiteral("false")));
    loadedSettings(*scope);
    EXPECT_FALSE(privacy.get());
    EXPECT_EQ(maskedText(*scope, QStringLiteral("نص")), QStringLiteral("نص"));
    awaitTask(saveSetting(*scope, QStringLiteral("privacy_mode"), QStringLiteral("0")));
    loadedSettings(*scope);
    EXPECT_TRUE(privacy.get());  // anything but "false" hides
}

// Three conditions must hold together: someone is signed in, that user has a PIN, and
// `profit_lock` is not "false". With no row stored the lock counts as on, and so does an
// unexpected value such as "no".
TEST_F(SettingsStore, ProfitLockNeedsAUserWithAPinAndTheSetting) {
    const auto tap = addUser(QStringLiteral("المالك"), UserRole::manager);
    const auto withPin = addUser(QStringLiteral("مدير"), UserRole::manager, QStringLiteral("7777"));
    EXPECT_FALSE(awaitTask(profitLockActive(*scope)));  // nobody signed in
    signInAs(tap);
    EXPECT_FALSE(awaitTask(profitLockActive(*scope)));
    signInAs(withPin);
    EXPECT_TRUE(awaitTask(profitLockActive(*scope)));
    awaitTask(saveSetting(*scope, QStringLiteral("profit_lock"), QStringLiteral("false")));
    EXPECT_FALSE(awaitTask(profitLockActive(*scope)));
    awaitTask(saveSetting(*scope, QStringLiteral("profit_lock"), QStringLiteral("no")));
    EXPECT_TRUE(awaitTask(profitLockActive(*scope)));
}

TEST_F(SettingsStore, ProfitLockPinCountsTowardTheSignInLockout) {
    const auto id = addUser(QStringLiteral("مدير"), UserRole::manager, QStringLiteral("7777"));
    signInAs(id);
    // Five wrong entries are allowed, so the first leaves 5 - 1 = 4.
    EXPECT_EQ(awaitTask(confirmProfitLockPin(*scope, QStringLiteral("1111"))),
              QStringLiteral("الرقم السري غلط (فاضل 4 محاولات)"));
    // Wrong entries two to four; the one after the loop is the fifth and starts the 30-second
    // lock.
    for (int i = 0; i < 3; ++i) awaitTask(confirmProfitLockPin(*scope, QStringLiteral("1111")));
    EXPECT_EQ(awaitTask(confirmProfitLockPin(*scope, QStringLiteral("1111"))),
              QStringLiteral("غلط 5 مرات — استنى 30 ثانية"));
    // The same lock now refuses the right PIN, at the profit lock and at sign-in.
    EXPECT_EQ(awaitTask(confirmProfitLockPin(*scope, QStringLiteral("7777"))),
              QStringLiteral("استنى 31 ثانية وجرّب تاني"));
    EXPECT_EQ(awaitTask(users().signInWithPin(userRow(id), QStringLiteral("7777"))),
              QStringLiteral("استنى 31 ثانية وجرّب تاني"));
    // 31 seconds passes both the 30-second lock and the 31 seconds announced in the refusal.
    clock->advanceSeconds(31);
    // An empty optional means the PIN was accepted; a refusal carries the text to show.
    EXPECT_EQ(awaitTask(confirmProfitLockPin(*scope, QStringLiteral("7777"))), std::nullopt);
    EXPECT_EQ(userRow(id).pinFails, 0);
}

TEST_F(SettingsStore, PrivacyFlagKeepsThePreviousSettingsWhenAReloadFails) {
    StateProvider<bool>& privacy = privacyModeProvider(*scope);
    loadedSettings(*scope);
    // The flag is false before any load, so it must be true here for the final check to tell a
    // kept value from a return to the unloaded state.
    ASSERT_TRUE(privacy.get());
    database().close();
    // The revision is raised directly because `saveSetting` would throw on the closed database
    // before reaching its own raise, and no reload would start.
    bumpDataRevision(*scope);
    waitUntil([this] { return settingsProvider(*scope).state().hasError(); });
    // The wait can end by timing out, so the error is asserted before the flag is judged.
    ASSERT_TRUE(settingsProvider(*scope).state().hasError());
    EXPECT_TRUE(privacy.get());
}
