// Widget tests of the settings screen: which entries each user sees, the sections' saves and
// texts, failed writes, and every setting read back after a restart.

#include <QLabel>
#include <QScrollArea>

#include "SettingsUiFixture.h"
#include "data/CompanionForms.h"
#include "engine/LateFees.h"
#include "kit/ModalRoute.h"
#include "security/Permissions.h"
#include "security/SettingFieldSave.h"
#include "security/SettingsEntries.h"
#include "security/SettingsSectionRules.h"
#include "security/SettingsStore.h"
#include "security/ui/ModeSwitchScreens.h"
#include "security/ui/SelfSavingField.h"
#include "security/ui/SettingsScreen.h"
#include "security/ui/SettingsSections.h"
#include "shell/MoneyText.h"
#include "testkit/Screenshot.h"

namespace {

using E = SettingsEntry;

// Turns a permission into its mask: the enumerator's number is the bit position, so an enumerator
// with the value 3 gives 8. The shift is done on a 64-bit one to match the type of the permissions
// column that addUser fills, and masks are joined with | for a user with several rights.
std::int64_t bit(Permission p) {
    return std::int64_t{1} << static_cast<int>(p);
}

// One user and the entries he must see. The signedIn flag decides whether a user row is made at
// all; role and permissions still reach the pure rule when it is false. The order of expected
// counts, since it is compared as a whole vector with the screen's entries.
struct VisibilityCase {
    // Becomes the suffix of the generated test's name, so it must be unique among the cases and
    // hold only ASCII letters, digits and underscores.
    const char* name;
    bool signedIn;
    UserRole role;
    std::int64_t permissions;
    std::vector<SettingsEntry> expected;
};

// The full list in the order the screen must give it to a manager. It has to stay above
// visibilityCases, which copies it: globals of one source file are initialised from top to bottom.
// The widget check looks up the names of these entries, so a new entry must be added here to be
// looked for.
const std::vector<SettingsEntry> everyEntry{
    E::account,      E::shopData,         E::backup,       E::employees,
    E::profitMethod, E::saleDefaults,     E::rounding,     E::lateFee,
    E::receiptPaper, E::reminderTemplate, E::lookupUpload, E::lock,
    E::excelExport,  E::operationsLog,    E::lookupByCode, E::usageMode};

// Each right is tried alone or in a small mix, so that an entry tied to the wrong right shows up
// in some case. The last case starts from 255, the eight lowest bits set, and clears the two
// rights that open sections; what remains must add nothing to the three entries that even nobody
// sees.
const VisibilityCase visibilityCases[] = {
    {"nobody", false, UserRole::employee, 0, {E::account, E::lookupByCode, E::usageMode}},
    // A manager holds every permission whatever his stored bits say.
    {"managerWithNoBits", true, UserRole::manager, 0, everyEntry},
    // The Excel export holds the cost prices: it needs viewProfit too.
    {"employeeWithSettingsOnly",
     true,
     UserRole::employee,
     bit(Permission::manageSettings),
     {E::account, E::shopData, E::profitMethod, E::saleDefaults, E::rounding, E::lateFee,
      E::receiptPaper, E::reminderTemplate, E::lookupUpload, E::lock, E::operationsLog,
      E::lookupByCode, E::usageMode}},
    {"employeeWithSettingsAndProfit",
     true,
     UserRole::employee,
     bit(Permission::manageSettings) | bit(Permission::viewProfit),
     {E::account, E::shopData, E::profitMethod, E::saleDefaults, E::rounding, E::lateFee,
      E::receiptPaper, E::reminderTemplate, E::lookupUpload, E::lock, E::excelExport,
      E::operationsLog, E::lookupByCode, E::usageMode}},
    {"employeeWithBackupOnly",
     true,
     UserRole::employee,
     bit(Permission::manageBackup),
     {E::account, E::backup, E::lookupByCode, E::usageMode}},
    {"employeeWithSettingsAndBackup",
     true,
     UserRole::employee,
     bit(Permission::manageSettings) | bit(Permission::manageBackup),
     {E::account, E::shopData, E::backup, E::profitMethod, E::saleDefaults, E::rounding, E::lateFee,
      E::receiptPaper, E::reminderTemplate, E::lookupUpload, E::lock, E::operationsLog,
      E::lookupByCode, E::usageMode}},
    {"employeeWithEverythingElse",
     true,
     UserRole::employee,
     255 & ~(bit(Permission::manageSettings) | bit(Permission::manageBackup)),
     {E::account, E::lookupByCode, E::usageMode}},
};

}  // namespace

// The parameter comes in through WithParamInterface because SettingsUiTest already is a gtest
// fixture; TestWithParam would bring in a second ::testing::Test base.
class SettingsVisibility : public SettingsUiTest,
                           public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(SettingsVisibility, TheListShowsExactlyTheEntriesOfTheUser) {
    // Checks one expected list three ways: the entries the screen reports, the section widgets
    // found by object name, and visibleSettingsEntries called without any screen. For the pure
    // rule the test works out the three rights itself, with a manager counted as holding each of
    // them whatever his bits are.
    const VisibilityCase& c = GetParam();
    // Done before the screen is made, so that its first list is already built for this user. The
    // user has no PIN, and signInAs sets him directly.
    if (c.signedIn) signInAs(addUser(QStringLiteral("سمير"), c.role, QString(), c.permissions));
    auto* screen = push(new SettingsScreen(*scope));
    // The entries come some turns after the push, once the settings are read. Waiting for a list
    // that is not empty also works for nobody, who still gets three entries.
    ASSERT_TRUE(waitUntil([&] { return !screen->entries().empty(); }));
    EXPECT_EQ(screen->entries(), c.expected);
    // The widgets in the list are the same, in the same order.
    auto* list = findIn<QScrollArea>(screen, QStringLiteral("settingsList"));
    ASSERT_NE(list, nullptr);
    std::vector<SettingsEntry> shown;
    for (SettingsEntry e : everyEntry) {
        QWidget* w = findIn<QWidget>(list, settingsEntryName(e));
        if (w) shown.push_back(e);
    }
    EXPECT_EQ(shown, c.expected);
    // The pure rule gives the same.
    EXPECT_EQ(visibleSettingsEntries(
                  c.signedIn, c.role,
                  c.role == UserRole::manager || (c.permissions & bit(Permission::manageSettings)),
                  c.role == UserRole::manager || (c.permissions & bit(Permission::manageBackup)),
                  c.role == UserRole::manager || (c.permissions & bit(Permission::viewProfit))),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Users, SettingsVisibility, ::testing::ValuesIn(visibilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shared steps for the tests that drive the whole screen: sign in, open, wait until it can be
// tapped, find a section and wait for a save to land. The restart test also depends on the scope
// being replaceable while the temporary folder stays.
class SettingsScreenTest : public SettingsUiTest {
  protected:
    // The manager is given no PIN. Tests build on that: the privacy switch asks for nothing, and
    // the lock section starts with its no-PIN warning.
    SettingsScreen* openAsManager() {
        managerId = addUser(QStringLiteral("عم حسن"), UserRole::manager);
        signInAs(managerId);
        return openScreen();
    }
    // Returns once the screen can be tapped, in three steps: the entries are known, the list
    // widget is visible with the loading page gone, and the queued layout work has run. The first
    // check is an EXPECT because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns a pointer.
    SettingsScreen* openScreen() {
        auto* screen = push(new SettingsScreen(*scope));
        EXPECT_TRUE(waitUntil([&] { return !screen->entries().empty(); }));
        // The list shows, and the loading page it replaced has gone.
        waitUntil([&] {
            auto* list = findIn<QScrollArea>(screen, QStringLiteral("settingsList"));
            return list && list->isVisible() &&
                   !findIn<QWidget>(screen, QStringLiteral("settingsLoading"));
        });
        runPostedEvents();  // the list's layouts have placed its entries, so taps land on them
        return screen;
    }
    // Gives null when the signed-in user has no such section. Tests use that as the sign that a
    // section has left the list, and they fetch the pointer again after the list may have been
    // rebuilt.
    QWidget* entry(SettingsScreen* screen, SettingsEntry e) {
        return findIn<QWidget>(screen, settingsEntryName(e));
    }
    // Waits for the stored value of the key.
    bool storedBecomes(const char* key, const QString& value) {
        // Saves are answered by a worker, so a single read right after a tap could still see the
        // old value. The stored settings are fetched again on each poll, and the result is false
        // if the value has not come within waitUntil's limit.
        return waitUntil([&] { return stored().value(QString::fromLatin1(key)) == value; });
    }
    // Row id of the manager made by openAsManager, and 0 until that has run. The lock test needs
    // it to give this user a PIN later.
    std::int64_t managerId = 0;
};

// Covers the page shown when the settings cannot be read: neither the account card nor the list
// may stand beside the error box.
TEST_F(SettingsScreenTest, AReadErrorShowsOnlyTheErrorBoxUnderTheAppBar) {
    // The table is dropped before the screen is pushed, so its very first read fails. An empty
    // table would not do, because settings that are not stored simply take their defaults.
    run([](Db& db) { db.execute(QStringLiteral("DROP TABLE app_settings")); });
    signInAs(addUser(QStringLiteral("عم حسن"), UserRole::manager));
    auto* screen = push(new SettingsScreen(*scope));
    ASSERT_TRUE(waitUntil([&] { return findIn<QWidget>(screen, "settingsError") != nullptr; }));
    EXPECT_EQ(findIn<QWidget>(screen, QStringLiteral("accountCard")), nullptr);
    EXPECT_EQ(findIn<QWidget>(screen, QStringLiteral("settingsList")), nullptr);
}

// Follows one save through the reload it causes. The list pointer taken before the tap must still
// be the one found afterwards, so the new record went into the existing widgets and no loading
// page came between.
TEST_F(SettingsScreenTest, ASaveKeepsTheListAndShowsTheNewValueAfterTheReload) {
    auto* screen = openAsManager();
    QWidget* rounding = entry(screen, E::rounding);
    ASSERT_NE(rounding, nullptr);
    auto* list = findIn<QScrollArea>(screen, QStringLiteral("settingsList"));
    // Nothing is stored yet, so the selected tile is the default unit.
    EXPECT_TRUE(tileLabelled(rounding, QStringLiteral("10 جنيه"))->isSelected());
    tap(tileLabelled(rounding, QStringLiteral("جنيه")));
    // Units are stored in hundredths of a pound: the one-pound tile gives 100, and the five-pound
    // tile in the restart test gives 500.
    ASSERT_TRUE(storedBecomes(SettingKey::roundingUnit, QStringLiteral("100")));
    ASSERT_TRUE(waitUntil([&] {
        ChoiceTile* t = tileLabelled(rounding, QStringLiteral("جنيه"));
        return t && t->isSelected();
    }));
    EXPECT_EQ(findIn<QScrollArea>(screen, QStringLiteral("settingsList")), list);
    EXPECT_EQ(findIn<QWidget>(screen, QStringLiteral("settingsLoading")), nullptr);
    // A stored unit that is no option shows none chosen.
    awaitFuture(writeSetting(database(), QString::fromLatin1(SettingKey::roundingUnit),
                             QStringLiteral("250")));
    // writeSetting changes the row without raising the data revision, so the open screen would
    // keep its old record. The bump is what makes it read again.
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] {
        // Hidden tiles are passed over. The wait succeeds when no visible tile is selected: 250
        // must not fall to the nearest unit, nor leave the one-pound tile marked from before.
        for (ChoiceTile* t : choiceTiles(rounding))
            if (t->isVisible() && t->isSelected()) return false;
        return true;
    }));
}

// Changes settings through their own widgets, checks the text each one leaves in the table, then
// opens a second scope on the same folder and checks the typed values read from those texts. Both
// directions matter, since a wrong text form could still look right on the open screen.
TEST_F(SettingsScreenTest, EverySettingChosenIsStoredInItsTextFormAndReadBackAfterARestart) {
    auto* screen = openAsManager();
    // Shop data: both saved by the button, "اتحفظ" once.
    auto* shop = entry(screen, E::shopData);
    // The spaces around the name are deliberate: the stored name is expected without them.
    setText(findIn<QLineEdit>(shop, QStringLiteral("shopNameInput")),
            QStringLiteral("  محل النور "));
    setText(findIn<QLineEdit>(shop, QStringLiteral("shopPhoneInput")),
            QStringLiteral("01001234567"));
    tap(findIn<QPushButton>(shop, QStringLiteral("shopSaveButton")));
    // Only the phone is waited for. The name is then read once, so the test expects the button's
    // save to have written it by the time the phone is there.
    ASSERT_TRUE(storedBecomes(SettingKey::businessPhone, QStringLiteral("01001234567")));
    EXPECT_EQ(stored().value(QStringLiteral("business_name")), QStringLiteral("محل النور"));
    ASSERT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("اتحفظ"); }));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::successGreen));

    tap(findIn<QWidget>(entry(screen, E::profitMethod),
                        QStringLiteral("profitMethodCard_proportional")));
    ASSERT_TRUE(storedBecomes(SettingKey::profitMethod, QStringLiteral("proportional")));
    // The middle one of three taps is there to see the text form cost_first, which differs from
    // the card's name. The last tap goes back to proportional, the value expected after the
    // restart. Each tap waits for its write, so the saves cannot overtake one another.
    tap(findIn<QWidget>(entry(screen, E::profitMethod),
                        QStringLiteral("profitMethodCard_costRecoveryFirst")));
    ASSERT_TRUE(storedBecomes(SettingKey::profitMethod, QStringLiteral("cost_first")));
    tap(findIn<QWidget>(entry(screen, E::profitMethod),
                        QStringLiteral("profitMethodCard_proportional")));
    ASSERT_TRUE(storedBecomes(SettingKey::profitMethod, QStringLiteral("proportional")));

    auto* defaults = entry(screen, E::saleDefaults);
    // The boxes in this section share the object name numberInput, so the lookup goes through the
    // wrapper named after the setting's key. It runs anew at each use and holds no pointer across
    // a reload.
    auto numberInput = [&](const char* key) {
        return findIn<QLineEdit>(
            findIn<QWidget>(defaults, QStringLiteral("numberSetting_") + QLatin1String(key)),
            QStringLiteral("numberInput"));
    };
    // The margin is money: 150 typed in pounds is stored as 15000. The interest below is a
    // percentage and keeps its typed text, 17.5. Between them the boxes try both ways of saving,
    // leaving the box and pressing Return.
    setText(numberInput(SettingKey::defaultMarginAmount), QStringLiteral("150"));
    leave(numberInput(SettingKey::defaultMarginAmount));
    ASSERT_TRUE(storedBecomes(SettingKey::defaultMarginAmount, QStringLiteral("15000")));
    setText(numberInput(SettingKey::defaultInterest), QStringLiteral("17.5"));
    QTest::keyClick(numberInput(SettingKey::defaultInterest), Qt::Key_Return);
    ASSERT_TRUE(storedBecomes(SettingKey::defaultInterest, QStringLiteral("17.5")));
    setText(numberInput(SettingKey::defaultMonths), QStringLiteral("10"));
    leave(numberInput(SettingKey::defaultMonths));
    ASSERT_TRUE(storedBecomes(SettingKey::defaultMonths, QStringLiteral("10")));

    tap(tileLabelled(entry(screen, E::rounding), QStringLiteral("5 جنيه")));
    ASSERT_TRUE(storedBecomes(SettingKey::roundingUnit, QStringLiteral("500")));

    auto* lateFee = entry(screen, E::lateFee);
    // The mode is switched on first because the amount, grace and cap fields show only while late
    // fees are on; the wait after it lets the section follow the saved mode.
    tap(tileLabelled(lateFee, QStringLiteral("مبلغ كل يوم")));
    ASSERT_TRUE(storedBecomes(SettingKey::lateFeeMode, QStringLiteral("perDay")));
    ASSERT_TRUE(waitUntil([&] {
        return findIn<QWidget>(lateFee, QStringLiteral("moneySetting_late_fee_amount")) != nullptr;
    }));
    auto* amount =
        findIn<MoneySettingField>(lateFee, QStringLiteral("moneySetting_late_fee_amount"));
    // 12.5 pounds become 1250 and the cap of 50 becomes 5000, while the 5 grace days are stored as
    // a plain count.
    setText(amount->input(), QStringLiteral("12.5"));
    leave(amount->input());
    ASSERT_TRUE(storedBecomes(SettingKey::lateFeeAmount, QStringLiteral("1250")));
    auto* grace = findIn<QLineEdit>(lateFee, QStringLiteral("graceDaysInput"));
    setText(grace, QStringLiteral("5"));
    QTest::keyClick(grace, Qt::Key_Return);
    ASSERT_TRUE(storedBecomes(SettingKey::lateFeeGrace, QStringLiteral("5")));
    auto* cap = findIn<MoneySettingField>(lateFee, QStringLiteral("moneySetting_late_fee_cap"));
    setText(cap->input(), QStringLiteral("50"));
    leave(cap->input());
    ASSERT_TRUE(storedBecomes(SettingKey::lateFeeCap, QStringLiteral("5000")));
    // Changing from the daily mode to the fixed one must leave amount, grace and cap alone; the
    // comparison after the restart expects 1250, 5 and 5000 next to the fixed mode.
    tap(tileLabelled(lateFee, QStringLiteral("مبلغ ثابت")));
    ASSERT_TRUE(storedBecomes(SettingKey::lateFeeMode, QStringLiteral("fixed")));

    tap(tileLabelled(entry(screen, E::receiptPaper), QStringLiteral("وصل حراري 58مم")));
    // The stored name differs from the tile's label: the 58 mm tile is kept as roll57.
    ASSERT_TRUE(storedBecomes(SettingKey::receiptPaper, QStringLiteral("roll57")));

    auto* lock = entry(screen, E::lock);
    tap(tileLabelled(lock, QStringLiteral("5 دقايق")));
    ASSERT_TRUE(storedBecomes(SettingKey::autoLockMinutes, QStringLiteral("5")));
    // The profit lock is on when nothing is stored, so one tap gives false. The publishing switch
    // below starts off, and one tap there gives true.
    tap(findIn<QWidget>(findIn<QWidget>(lock, QStringLiteral("profitLockRow")),
                        QStringLiteral("switch")));
    ASSERT_TRUE(storedBecomes(SettingKey::profitLock, QStringLiteral("false")));

    tap(findIn<QWidget>(
        findIn<QWidget>(entry(screen, E::lookupUpload), QStringLiteral("lookupSyncRow")),
        QStringLiteral("switch")));
    ASSERT_TRUE(storedBecomes(SettingKey::lookupSyncEnabled, QStringLiteral("true")));
    // The switch stores that it was asked in a request of its own after the first.
    EXPECT_TRUE(storedBecomes(SettingKey::lookupSyncAsked, QStringLiteral("true")));

    // Privacy: the account card's switch; amounts shown needs no PIN here (no PIN, no lock).
    tap(findIn<QWidget>(findIn<QWidget>(entry(screen, E::account), QStringLiteral("privacyRow")),
                        QStringLiteral("switch")));
    ASSERT_TRUE(storedBecomes(SettingKey::privacyMode, QStringLiteral("false")));

    // A restart: the screen and the scope go, a new scope opens the same folder.
    nav->popToFirst();
    // The pages were built on a reference to the scope, so they have to be gone before it is.
    // Running the posted events finishes what the pop left queued.
    runPostedEvents();
    // The reset must stand on its own line. Assigning the result of make_unique directly would
    // build the new scope while the old one still had the database open, which is no restart. The
    // folder belongs to the fixture and outlives both scopes, so the second one finds the same
    // data.
    scope.reset();
    scope = std::make_unique<AppScope>();
    // Read through the new scope, so the values below come from the stored texts and not from
    // anything the closed screen remembered.
    const AppSettings s = loadedSettings(*scope);
    EXPECT_EQ(s.businessName, QStringLiteral("محل النور"));
    EXPECT_EQ(s.businessPhone, QStringLiteral("01001234567"));
    EXPECT_EQ(s.profitMethod, ProfitMethod::proportional);
    EXPECT_EQ(s.defaultMarginAmount, 15000);
    EXPECT_DOUBLE_EQ(s.defaultInterest, 17.5);
    EXPECT_EQ(s.defaultMonths, 10);
    EXPECT_EQ(s.roundingUnit, 500);
    EXPECT_EQ(s.lateFee, (LateFeeSettings{LateFeeMode::fixed, 1250, 5, 5000}));
    EXPECT_EQ(s.receiptPaper, ReceiptPaper::roll57);
    EXPECT_EQ(s.autoLockMinutes, 5);
    EXPECT_FALSE(s.profitLock);
    EXPECT_TRUE(s.lookupSyncEnabled);
    EXPECT_TRUE(s.lookupSyncAsked);
    EXPECT_FALSE(s.privacyMode);
}

// A right taken away while the screen is open: the press that comes before the list follows
// the change is refused with the settings' sentence, and nothing is written.
TEST_F(SettingsScreenTest, EverySectionAsksTheRightAgainAtThePress) {
    // An employee, not a manager: a manager holds each right whatever his bits say, so clearing
    // bits would take nothing from him. His stored row keeps manageSettings through the whole
    // test.
    const std::int64_t clerk = addUser(QStringLiteral("سمير"), UserRole::employee, QString(),
                                       bit(Permission::manageSettings));
    auto* screen = [&] {
        signInAs(clerk);
        return openScreen();
    }();
    // Changes only the signed-in user held in memory; the database row keeps the right. That is
    // why signInAs(clerk) at the start of the next round, which reads the row, gives it back.
    const auto takeTheRightAway = [&] {
        AppUser without = userRow(clerk);
        without.permissions = 0;
        users().setValue(SignedInUser{without});
    };
    const auto input = [](QWidget* in, const char* name) {
        return in->findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    // One way of saving, split at the moment the right goes: prepare fills a box while saving is
    // still allowed, press then triggers the save. For tiles, cards and switches there is nothing
    // to fill in, and prepare stays empty.
    struct Press {
        const char* name;
        SettingsEntry entry;
        // The setting the press would have changed, compared before and after it.
        const char* key;
        std::function<void(QWidget*)> prepare;  // while the right is held
        std::function<void(QWidget*)> press;    // right after it went
    };
    // Shared by the two steps of the sale-default case: prepare finds the box and press takes the
    // focus from it. The lambdas hold it by reference, so it has to be declared before the list
    // and live as long.
    QLineEdit* months = nullptr;
    const std::vector<Press> presses{
        {"shopSaveButton", E::shopData, SettingKey::businessName,
         [&](QWidget* s) { setText(input(s, "shopNameInput"), QStringLiteral("محل جديد")); },
         [&](QWidget* s) { tap(findIn<QPushButton>(s, QStringLiteral("shopSaveButton"))); }},
        {"shopPhoneEnter", E::shopData, SettingKey::businessPhone,
         [&](QWidget* s) { setText(input(s, "shopPhoneInput"), QStringLiteral("0100")); },
         [&](QWidget* s) { QTest::keyClick(input(s, "shopPhoneInput"), Qt::Key_Return); }},
        {"profitMethodCard",
         E::profitMethod,
         SettingKey::profitMethod,
         {},
         [&](QWidget* s) {
             tap(findIn<QWidget>(s, QStringLiteral("profitMethodCard_proportional")));
         }},
        {"saleDefaultLeft", E::saleDefaults, SettingKey::defaultMonths,
         [&](QWidget* s) {
             months =
                 findIn<QLineEdit>(findIn<QWidget>(s, QStringLiteral("numberSetting_") +
                                                          QLatin1String(SettingKey::defaultMonths)),
                                   QStringLiteral("numberInput"));
             // Typing leaves the box focused with unsaved text. The save is then triggered by
             // clearFocus in the press step, when the right has already gone.
             setText(months, QStringLiteral("17"));
         },
         [&](QWidget*) { months->clearFocus(); }},
        {"roundingTile",
         E::rounding,
         SettingKey::roundingUnit,
         {},
         [&](QWidget* s) { tap(tileLabelled(s, QStringLiteral("5 جنيه"))); }},
        {"lateFeeTile",
         E::lateFee,
         SettingKey::lateFeeMode,
         {},
         [&](QWidget* s) { tap(tileLabelled(s, QStringLiteral("مبلغ كل يوم"))); }},
        {"receiptPaperTile",
         E::receiptPaper,
         SettingKey::receiptPaper,
         {},
         [&](QWidget* s) { tap(tileLabelled(s, QStringLiteral("وصل حراري 58مم"))); }},
        {"lockTile",
         E::lock,
         SettingKey::autoLockMinutes,
         {},
         [&](QWidget* s) { tap(tileLabelled(s, QStringLiteral("5 دقايق"))); }},
        {"profitLockSwitch",
         E::lock,
         SettingKey::profitLock,
         {},
         [&](QWidget* s) {
             tap(findIn<QWidget>(findIn<QWidget>(s, QStringLiteral("profitLockRow")),
                                 QStringLiteral("switch")));
         }},
        {"lookupSyncSwitch",
         E::lookupUpload,
         SettingKey::lookupSyncEnabled,
         {},
         [&](QWidget* s) {
             tap(findIn<QWidget>(findIn<QWidget>(s, QStringLiteral("lookupSyncRow")),
                                 QStringLiteral("switch")));
         }},
    };
    // Each round signs the clerk in again, waits for the section to come back, takes the right
    // away and presses at once. A section that checked the right only when it was built would pass
    // the first half and then write the value.
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        signInAs(clerk);
        // The round before ended with this user's sections removed, so they must be built again
        // first. The entries are held in a local vector so that begin and end belong to the same
        // one.
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<SettingsEntry> shown = screen->entries();
            return std::find(shown.begin(), shown.end(), p.entry) != shown.end() &&
                   entry(screen, p.entry) != nullptr;
        }));
        runPostedEvents();
        // Fetched in each round, because the section of an earlier round went away together with
        // the right.
        QWidget* section = entry(screen, p.entry);
        // An empty std::function throws when called, hence the test first.
        if (p.prepare) p.prepare(section);
        // Taken after prepare, so that only what the press does can make a difference.
        const SettingsMap before = stored();
        // Earlier rounds show the very same sentence, so the text alone would not prove a new
        // refusal; the bar must also be another object. QPointer turns null when the old bar is
        // destroyed, so no dangling address is compared.
        const QPointer<SnackBar> earlier(SnackBar::current(window()));
        // No events are run between this and the press: the section is still on the screen
        // although the right has gone, which is the moment under test.
        takeTheRightAway();
        p.press(section);
        ASSERT_TRUE(waitUntil([&] {
            SnackBar* shown = SnackBar::current(window());
            return shown && shown != earlier.data() && shown->text() == settingsRightRefusal();
        }));
        EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
        run([](Db&) {});  // a write sent at the press would have run by now
        EXPECT_EQ(stored().value(QString::fromLatin1(p.key)),
                  before.value(QString::fromLatin1(p.key)));
        // The list follows the change: the section is gone.
        EXPECT_TRUE(waitUntil([&] { return entry(screen, p.entry) == nullptr; }));
    }
}

// Shows that Enter saves the one box it is pressed in, without a message, while the button reports
// its outcome. After a failed write the box, the table and the revision must all be as they were.
TEST_F(SettingsScreenTest, ShopDataEnterSavesOneBoxAndAFailedSaveRestoresAndSaysWhy) {
    // Stored before the screen opens, so the name box starts with it and there is an old value to
    // go back to.
    awaitFuture(
        writeSetting(database(), QStringLiteral("business_name"), QStringLiteral("القديم")));
    auto* screen = openAsManager();
    auto* shop = entry(screen, E::shopData);
    auto* name = findIn<QLineEdit>(shop, QStringLiteral("shopNameInput"));
    auto* phone = findIn<QLineEdit>(shop, QStringLiteral("shopPhoneInput"));
    EXPECT_EQ(name->text(), QStringLiteral("القديم"));
    setText(phone, QStringLiteral("0123"));
    QTest::keyClick(phone, Qt::Key_Return);
    ASSERT_TRUE(storedBecomes(SettingKey::businessPhone, QStringLiteral("0123")));
    EXPECT_EQ(stored().value(QStringLiteral("business_name")), QStringLiteral("القديم"));
    spinEventLoop(20);  // a save by Enter shows no snack bar
    EXPECT_TRUE(snackText().isEmpty());

    // From here on writes to this one key fail, so the button's save is refused by the database
    // itself and not by a check on the screen.
    failWritesOf(QStringLiteral("business_name"));
    // The revision tells screens that data has changed. A failed save must not raise it, or they
    // would reload for nothing.
    const std::int64_t before = revision();
    setText(name, QStringLiteral("الجديد"));
    tap(findIn<QPushButton>(shop, QStringLiteral("shopSaveButton")));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_NE(snackText(), QStringLiteral("اتحفظ"));
    EXPECT_EQ(name->text(), QStringLiteral("القديم"));
    EXPECT_EQ(stored().value(QStringLiteral("business_name")), QStringLiteral("القديم"));
    EXPECT_EQ(revision(), before);
}

// ---- the self-saving fields ----

struct SaveCase {
    // A rule call and the decision expected from it.
    const char* name;
    // A closure, because the three rules take different arguments: money needs the stored amount,
    // grace days need just the text, and the number rule needs a flag for money as well.
    std::function<FieldSave()> decide;
    FieldSave expected;
};

// Tries the save decisions as plain functions, with no widget, scope or database; the widget tests
// further down check that the fields act on them.
class FieldSaveRule : public ::testing::TestWithParam<SaveCase> {};

TEST_P(FieldSaveRule, DecidesTheWrite) {
    EXPECT_EQ(GetParam().decide(), GetParam().expected);
}

namespace {
// Short names to keep the table readable. S writes the text that goes with it, N writes nothing
// and leaves the box alone, R puts the saved text back quietly, and M puts it back with the red
// message.
const auto S = FieldSaveKind::save;
const auto N = FieldSaveKind::nothing;
const auto R = FieldSaveKind::restore;
const auto M = FieldSaveKind::restoreWithMessage;
// Decodes as UTF-8, which the case with Arabic digits needs.
QString q(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

// Three families of rules meet here. Money is stored in hundredths, so 12,75 gives 1275; a blank
// box means zero, which is written over 1250 but skipped when zero is already stored. Grace days
// and plain numbers keep their typed text, so 08 stays 08, and a blank there writes nothing. In
// numberSettingSave the flag selects the money reading: 150 gives 15000, or nothing when 15000 is
// the stored amount.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSaveRule,
    ::testing::Values(
        // Money: the exact stored amount comes back unchanged, so leaving it saves nothing.
        SaveCase{"moneyShownFormUnchanged",
                 [] { return moneySettingSave(moneySettingText(1250), 1250); },
                 {N, {}}},
        SaveCase{"moneyNewAmount", [] { return moneySettingSave(q("20"), 1250); }, {S, q("2000")}},
        SaveCase{
            "moneyCommaDecimal", [] { return moneySettingSave(q("12,75"), 0); }, {S, q("1275")}},
        SaveCase{"moneyArabicDigits", [] { return moneySettingSave(q("١٥"), 0); }, {S, q("1500")}},
        SaveCase{
            "moneyEmptiedSavesZero", [] { return moneySettingSave(q(" "), 1250); }, {S, q("0")}},
        SaveCase{"moneyEmptyAtZero", [] { return moneySettingSave(QString(), 0); }, {N, {}}},
        SaveCase{"moneyUnreadable", [] { return moneySettingSave(q("1.2.3"), 1250); }, {R, {}}},
        SaveCase{"moneyTooLarge", [] { return moneySettingSave(q("200000000"), 0); }, {R, {}}},
        SaveCase{"graceZero", [] { return graceDaysSave(q("0")); }, {S, q("0")}},
        SaveCase{
            "graceAboveClampSavedAsTyped", [] { return graceDaysSave(q("9999")); }, {S, q("9999")}},
        SaveCase{"graceEmpty", [] { return graceDaysSave(QString()); }, {N, {}}},
        SaveCase{"graceNegative", [] { return graceDaysSave(q("-4")); }, {N, {}}},
        SaveCase{
            "percentAsTyped", [] { return numberSettingSave(q("12.5"), false); }, {S, q("12.5")}},
        SaveCase{"leadingZeroKept", [] { return numberSettingSave(q("08"), false); }, {S, q("08")}},
        SaveCase{"percentTwoPoints", [] { return numberSettingSave(q("1.2.3"), false); }, {M, {}}},
        SaveCase{"percentEmpty", [] { return numberSettingSave(q(""), false); }, {N, {}}},
        SaveCase{
            "marginPounds", [] { return numberSettingSave(q("150"), true, 0); }, {S, q("15000")}},
        SaveCase{
            "marginEmptied", [] { return numberSettingSave(q(""), true, 15000); }, {S, q("0")}},
        SaveCase{
            "marginUnchanged", [] { return numberSettingSave(q("150"), true, 15000); }, {N, {}}},
        SaveCase{"marginExactShownForm",
                 [] { return numberSettingSave(moneySettingText(1250), true, 1250); },
                 {N, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shown text has to read back as exactly the stored amount. If 1250 were shown rounded as 13,
// leaving the untouched box would save 1300. Whole pounds drop the decimals, so 1200 shows as 12,
// and zero shows as an empty box.
TEST(SettingFieldTexts, MoneyShowsTheExactStoredAmount) {
    EXPECT_EQ(moneySettingText(1250), plainAmountText(1250));
    EXPECT_EQ(parseMoneyInput(moneySettingText(1250)), 1250);
    EXPECT_EQ(moneySettingText(0), QString());
    EXPECT_EQ(moneySettingText(1200), QStringLiteral("12"));
    EXPECT_EQ(defaultInterestText(20.0), QStringLiteral("20"));
    EXPECT_EQ(defaultInterestText(17.5), QStringLiteral("17.5"));
}

TEST_F(SettingsScreenTest, TheShopBoxesHoldTextAndCaretAtTheRightEdge) {
    awaitFuture(
        writeSetting(database(), QStringLiteral("business_name"), QStringLiteral("محل النور")));
    awaitFuture(
        writeSetting(database(), QStringLiteral("business_phone"), QStringLiteral("01012345678")));
    auto* screen = openAsManager();
    auto* shop = entry(screen, E::shopData);
    auto* name = findIn<QLineEdit>(shop, QStringLiteral("shopNameInput"));
    auto* phone = findIn<QLineEdit>(shop, QStringLiteral("shopPhoneInput"));
    // Moves the cursor to a position and returns the middle of the cursor rectangle, measured from
    // the box's left edge. It has the side effect of leaving the cursor there.
    auto caretX = [](QLineEdit* box, int position) {
        box->setCursorPosition(position);
        return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    // The phone (Latin digits) stands at the right edge like the name above it: both of its
    // ends lie in the right half of the box. (A box places its text as it is drawn, and the list
    // is built and drawn on turns of the event loop after the screen is shown.)
    // All three are awaited together: on a busy machine the boxes may still be laid out to
    // their final widths after the phone's first position is right.
    EXPECT_TRUE(waitUntil([&] {
        // The limits differ because of writing direction. Position 0 of the Latin digits is the
        // left end of the number, so it need only lie past the middle, while the end of the number
        // must be in the last quarter. Arabic starts on the right, so for the name it is position
        // 0 that must be in the last quarter.
        return caretX(phone, 0) > phone->width() / 2 &&
               caretX(phone, phone->text().size()) > phone->width() * 3 / 4 &&
               caretX(name, 0) > name->width() * 3 / 4;
    })) << caretX(phone, 0)
        << " " << caretX(phone, phone->text().size()) << " " << caretX(name, 0) << " of "
        << phone->width() << " and " << name->width();
    saveScreenshot(*shop, QStringLiteral("shop_data_phone_right"));
    // An empty box shows its caret at the right edge, where Arabic typing starts.
    setText(phone, QString());
    EXPECT_GT(caretX(phone, 0), phone->width() * 3 / 4);
    // A box given its own alignment keeps it.
    auto* centred = new QLineEdit(screen);
    centred->setAlignment(Qt::AlignCenter);
    centred->show();
    // AlignCenter also carries a vertical flag, so the mask leaves just the horizontal part to
    // compare.
    EXPECT_EQ(centred->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    delete centred;
    waitForAnimations(window());
    saveScreenshot(*shop, QStringLiteral("shop_data_empty_phone_caret"));
}

namespace {

// The colour a button is filled with, read from its drawn pixels inside its rounded border.
QColor fillOf(QWidget* button) {
    // Twelve pixels in from the left at half height: past the border and its rounded corner, and
    // before the centred text of a wide button. A much narrower button or a wider border would put
    // another colour under this point.
    return button->grab().toImage().pixelColor(12, button->height() / 2);
}

}  // namespace

// Compares the two switch buttons by their drawn fill, since an outlined button has to show white
// inside, then opens the confirmation from the customer side and measures it.
TEST_F(SettingsScreenTest, BothModeSwitchButtonsAreOutlinedAndTheDialogWithoutTextHasNoGap) {
    // Written before the screen opens, because the text of the switch button depends on the mode.
    awaitFuture(writeSetting(database(), QStringLiteral("app_mode"), QStringLiteral("merchant")));
    auto* merchant = openAsManager();
    auto* usage = findIn<QPushButton>(merchant, QStringLiteral("usageModeButton"));
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->text(), QStringLiteral("حوّل لوضع العميل"));
    EXPECT_EQ(fillOf(usage), QColor(Qt::white));
    saveScreenshot(*entry(merchant, E::usageMode), QStringLiteral("usage_mode_merchant"));

    auto* customer = push(new CustomerModeSettingsScreen(*scope));
    auto* toMerchant = findIn<QPushButton>(customer, QStringLiteral("toMerchantButton"));
    ASSERT_NE(toMerchant, nullptr);
    EXPECT_EQ(fillOf(toMerchant), QColor(Qt::white));
    tap(toMerchant);
    ASSERT_TRUE(waitForShown("confirmDialog"));
    // Lets the dialog's layout finish, since the distance measured below is read from final
    // positions.
    runPostedEvents();
    // No message line under the title: the buttons follow the title at the column's spacing.
    EXPECT_EQ(shownNamed("dialogMessage"), nullptr);
    QWidget* title = shownNamed("dialogTitle");
    QWidget* no = shownNamed("confirmNo");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(no, nullptr);
    // Distance from the bottom of the title to the top of the No button. Both points are mapped to
    // the window because the two widgets need not share a parent. With a title from 100 to 130 and
    // a button at 154 it is 24, within the limit of 32; an empty message line left in the column
    // would widen it.
    const int gap =
        no->mapTo(window(), QPoint()).y() - title->mapTo(window(), QPoint(0, title->height())).y();
    EXPECT_LE(gap, 32);
    saveScreenshot(*window(), QStringLiteral("switch_to_merchant_dialog"));
    // Answering No must leave no dialog on the window.
    tap(no);
    EXPECT_TRUE(waitUntil([&] { return ModalRoute::topOf(window()) == nullptr; }));
}

TEST_F(SettingsScreenTest, TheSaleDefaultBoxesShowTheirNumbersIn24Bold) {
    auto* screen = openAsManager();
    auto* defaults = entry(screen, E::saleDefaults);
    const QList<QLineEdit*> boxes = defaults->findChildren<QLineEdit*>();
    // Margin, interest and months. The exact count keeps the loop from passing on an empty list.
    ASSERT_EQ(boxes.size(), 3);
    for (QLineEdit* box : boxes) {
        // QFontInfo gives the size of the font really in use, where QFont would only repeat what
        // was asked for.
        EXPECT_EQ(QFontInfo(box->font()).pixelSize(), 24);
        EXPECT_GE(box->font().weight(), QFont::ExtraBold);
    }
    saveScreenshot(*defaults, QStringLiteral("sale_defaults"));
}

// Tests single fields on a bare page, away from the settings screen. No section stands around them
// to reload, so what the box shows after a save or a refusal is the field's own doing.
class SettingFieldWidgets : public SettingsUiTest {
  protected:
    // The fields are the settings sections': they save for a user who may change the settings.
    SettingFieldWidgets() { signInAs(addUser(QStringLiteral("عم حسن"), UserRole::manager)); }
    // Revision at the end of place. Tests compare with it to show that nothing was written after
    // the set-up.
    std::int64_t baseline = 0;
    // Waits until every write a field has started is answered and has raised the revision:
    // the worker answers in order, so a later statement's answer comes after them.
    void settleWrites() {
        run([](Db&) {});
        runPostedEvents();
    }
    // Puts the field on a page with a second input and returns it in its own type, so that callers
    // can use its members. The layout makes the page the parent of both. The other input gives the
    // focus somewhere to be, so leaving the field is a real change of focus.
    template <class W>
    W* place(W* w) {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->addWidget(w);
        auto* other = new QLineEdit(page);
        other->setObjectName(QStringLiteral("otherInput"));
        col->addWidget(other);
        col->addStretch(1);
        push(page);
        // The focus starts elsewhere; what a field saved when it first lost it is not counted.
        other->setFocus();
        waitUntil([&] { return other->hasFocus(); });
        settleWrites();
        // Read last, after the focus has moved and any write that caused has been answered;
        // earlier it could miss a late rise and blame it on the test.
        baseline = revision();
        return w;
    }
};

// Leaving the box and pressing Return both ask for a save. The text 12.5 reads back as 1250, equal
// to the stored amount, so neither may write. The revision can be compared with 0 because
// writeSetting, used to store the row, does not raise it.
TEST_F(SettingFieldWidgets, EnteringAndLeavingAMoneyFieldNeverChangesTheSetting) {
    awaitFuture(
        writeSetting(database(), QStringLiteral("late_fee_amount"), QStringLiteral("1250")));
    auto* field = place(new MoneySettingField(*scope, QStringLiteral("المبلغ"), QString(), 1250,
                                              QStringLiteral("late_fee_amount")));
    EXPECT_EQ(field->input()->text(), plainAmountText(1250));
    leave(field->input());
    QTest::keyClick(field->input(), Qt::Key_Return);
    settleWrites();
    EXPECT_EQ(revision(), 0);  // not even the focus moves of the set-up wrote anything
    EXPECT_EQ(stored().value(QStringLiteral("late_fee_amount")), QStringLiteral("1250"));
}

// The 1250 comes from the constructor alone and no row is stored. Finding the key absent at the
// end therefore shows that nothing was written, not even the restored value.
TEST_F(SettingFieldWidgets, AnUnreadableAmountComesBackQuietly) {
    auto* field = place(new MoneySettingField(*scope, QStringLiteral("المبلغ"), QString(), 1250,
                                              QStringLiteral("late_fee_amount")));
    setText(field->input(), QStringLiteral("1.2.3"));
    leave(field->input());
    settleWrites();
    EXPECT_EQ(field->input()->text(), plainAmountText(1250));
    EXPECT_FALSE(stored().contains(QStringLiteral("late_fee_amount")));
    EXPECT_TRUE(snackText().isEmpty());
}

// The typed 45 would be stored as 4500, but the write fails. The box must go back to 30, the text
// of 3000, and value() must stay 3000 so that a later edit is compared with the right amount.
TEST_F(SettingFieldWidgets, AFailedWriteShowsTheRedReasonAndPutsTheStoredValueBack) {
    failWritesOf(QStringLiteral("late_fee_cap"));
    auto* field = place(new MoneySettingField(*scope, QStringLiteral("السقف"), QString(), 3000,
                                              QStringLiteral("late_fee_cap")));
    setText(field->input(), QStringLiteral("45"));
    leave(field->input());
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_EQ(field->input()->text(), QStringLiteral("30"));
    EXPECT_FALSE(stored().contains(QStringLiteral("late_fee_cap")));
    EXPECT_EQ(field->value(), 3000);
}

// Unlike a money field, which restores in silence, a plain number field says why it put the old
// text back. The typed letter is already gone before that: 1a.2.3 becomes 1.2.3, and it is the
// second point that cannot be read.
TEST_F(SettingFieldWidgets, AnUnreadableNumberRestoresTheSavedTextWithTheRedMessage) {
    auto* field = place(new NumberSettingField(*scope, QStringLiteral("نسبة التقسيط"),
                                               QStringLiteral("%"), QStringLiteral("20"),
                                               QStringLiteral("default_interest"), false, false));
    // The box takes digits and points only.
    setText(field->input(), QStringLiteral("1a.2.3"));
    EXPECT_EQ(field->input()->text(), QStringLiteral("1.2.3"));
    leave(field->input());
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), numberNotUnderstoodText());
    EXPECT_EQ(snackColor(), QColor::fromRgb(AppColor::errorRed));
    EXPECT_EQ(field->input()->text(), QStringLiteral("20"));
    settleWrites();
    EXPECT_EQ(revision(), baseline);
}

// A blank here does not mean zero, as it does for money: nothing is saved and the box stays empty.
// A typed 0 is a real choice and is written.
TEST_F(SettingFieldWidgets, GraceDaysEmptiedSavesNothingAndKeepsTheText) {
    auto* field = place(new GraceDaysField(*scope, QStringLiteral("أيام"), QStringLiteral("يوم"), 3,
                                           QStringLiteral("late_fee_grace")));
    setText(field->input(), QString());
    leave(field->input());
    settleWrites();
    EXPECT_EQ(field->input()->text(), QString());
    EXPECT_EQ(revision(), baseline);
    // Zero is a number of days and is saved.
    setText(field->input(), QStringLiteral("0"));
    QTest::keyClick(field->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return stored().value(QStringLiteral("late_fee_grace")) == "0"; }));
}

// ---- late fees ----

struct ExampleCase {
    // Settings to try, with the sentence and the fee expected for ten days late. The line is UTF-8
    // with a no-break space between number and currency; the fee is in hundredths of a pound.
    const char* name;
    LateFeeSettings settings;
    const char* line;
    std::int64_t fee;
};

// Holds the example shown on the settings screen to the rule the engine charges by, so that the
// two cannot drift apart unnoticed.
class LateFeeExampleRule : public ::testing::TestWithParam<ExampleCase> {};

// Checks the example's sentence and fee against the table, then asks lateFeeForRow for the same
// settings and expects the same fee.
TEST_P(LateFeeExampleRule, MatchesTheEnginesRuleForTenDaysLate) {
    const ExampleCase& c = GetParam();
    const LateFeeExampleResult got = lateFeeExample(c.settings);
    EXPECT_EQ(got.line, QString::fromUtf8(c.line));
    EXPECT_EQ(got.fee, c.fee);
    // The engine's own rule, on an open month ten days past its due date.
    ScheduleRow row;
    // An instalment due on 1 May and looked at on 11 May, which makes the ten days the example
    // assumes. The amount due equals the full amount, so nothing has been paid on it.
    row.number = 3;
    row.dueDate = QDateTime(QDate(2026, 5, 1), QTime(0, 0));
    row.amountDue = row.originalAmount = 50000;
    EXPECT_EQ(lateFeeForRow(row, row.dueDate.addDays(10), c.settings), got.fee);
}

// Per day, the grace is taken off first: 10 - 3 = 7 days at 1000 give 7000, a cap of 5000 lowers
// that to 5000, and a cap of 9000 changes nothing. A cap of 0 means none. Grace of ten days or
// more leaves no fee, in the fixed mode too. In the last case the sentence rounds 2.50 to 3, but
// the fee is counted from the exact amount: 10 × 250 = 2500.
INSTANTIATE_TEST_SUITE_P(
    Examples, LateFeeExampleRule,
    ::testing::Values(
        ExampleCase{
            "perDayNoCap", {LateFeeMode::perDay, 1000, 3, 0}, "7 يوم محسوب × 10\u00a0ج", 7000},
        ExampleCase{"perDayCapped",
                    {LateFeeMode::perDay, 1000, 3, 5000},
                    "7 يوم محسوب × 10\u00a0ج (والسقف قلّلها)",
                    5000},
        ExampleCase{"perDayCapAboveFee",
                    {LateFeeMode::perDay, 1000, 3, 9000},
                    "7 يوم محسوب × 10\u00a0ج",
                    7000},
        ExampleCase{
            "graceTen", {LateFeeMode::perDay, 1000, 10, 0}, "لسه في فترة السماح — مفيش غرامة", 0},
        ExampleCase{"fixedGraceLonger",
                    {LateFeeMode::fixed, 5000, 12, 0},
                    "لسه في فترة السماح — مفيش غرامة",
                    0},
        ExampleCase{"fixedCapped", {LateFeeMode::fixed, 5000, 3, 3000}, "مبلغ ثابت", 3000},
        ExampleCase{"noGrace", {LateFeeMode::perDay, 250, 0, 0}, "10 يوم محسوب × 3\u00a0ج", 2500}),
    [](const auto& info) { return std::string(info.param.name); });

// The detail fields exist from the start and are merely hidden while the mode is off, so the same
// pointer can be watched through both changes.
TEST_F(SettingsScreenTest, TheLateFeeFieldsAndExampleShowOnlyWhileAModeIsOn) {
    auto* screen = openAsManager();
    auto* section = entry(screen, E::lateFee);
    auto* details = findIn<QWidget>(section, QStringLiteral("lateFeeDetails"));
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(findIn<QLabel>(section, QStringLiteral("lateFeeExplanation"))->text(),
              lateFeeModeExplanation(LateFeeMode::off));
    // Stored without a bump, so the open section does not know of it yet. Saving the mode with the
    // tap makes the settings reload, and that brings the amount in as well.
    awaitFuture(
        writeSetting(database(), QStringLiteral("late_fee_amount"), QStringLiteral("1000")));
    tap(tileLabelled(section, QStringLiteral("مبلغ كل يوم")));
    ASSERT_TRUE(waitUntil([&] { return details->isVisible(); }));
    auto* fee = findIn<QLabel>(section, QStringLiteral("lateFeeExampleFee"));
    ASSERT_NE(fee, nullptr);
    // No grace and no cap are stored, so the defaults apply: three days off ten leave seven, at
    // 1000 each.
    EXPECT_EQ(fee->text(), QStringLiteral("الغرامة = ") + formatMoney(7000));
    EXPECT_EQ(findIn<MoneySettingField>(section, QStringLiteral("moneySetting_late_fee_amount"))
                  ->input()
                  ->text(),
              QStringLiteral("10"));
    tap(tileLabelled(section, QStringLiteral("مفيش غرامة")));
    ASSERT_TRUE(waitUntil([&] { return !details->isVisible(); }));
    // Switching late fees off hides the amount but must not erase it, so it is there when a mode
    // is chosen again.
    EXPECT_EQ(stored().value(QStringLiteral("late_fee_amount")), QStringLiteral("1000"));
}

// ---- receipt paper, lock, lookup ----

TEST_F(SettingsScreenTest, ARollShowsTheUsbNoteAndTheSheetHidesIt) {
    // Goes to a roll and back to the sheet, so the note is seen to follow the saved paper both
    // ways. The table is read once after the note has changed, without a wait of its own.
    auto* screen = openAsManager();
    auto* section = entry(screen, E::receiptPaper);
    auto* note = findIn<QWidget>(section, QStringLiteral("usbNote"));
    EXPECT_FALSE(note->isVisible());
    tap(tileLabelled(section, QStringLiteral("وصل حراري 80مم")));
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }));
    EXPECT_EQ(stored().value(QStringLiteral("receipt_paper")), QStringLiteral("roll80"));
    tap(tileLabelled(section, QStringLiteral("ورقة A5")));
    ASSERT_TRUE(waitUntil([&] { return !note->isVisible(); }));
    EXPECT_EQ(stored().value(QStringLiteral("receipt_paper")), QStringLiteral("a5"));
}

TEST_F(SettingsScreenTest, TheLockSectionWarnsAManagerWithoutAPinAndFollowsHisPin) {
    auto* screen = openAsManager();
    auto* section = entry(screen, E::lock);
    // With nothing stored, the automatic lock is off and the profit lock is on. The latter cannot
    // work for a user without a PIN, which is what the warning and the row's subtitle tell him.
    EXPECT_TRUE(tileLabelled(section, QStringLiteral("مقفول"))->isSelected());
    EXPECT_TRUE(findIn<QWidget>(section, QStringLiteral("noPinWarning"))->isVisible());
    auto* row = findIn<SwitchRow>(section, QStringLiteral("profitLockRow"));
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_EQ(row->subtitleLabel()->text(),
              QStringLiteral("محتاج رقم سري على حسابك الأول — من كارت حسابك فوق."));
    // The PIN set elsewhere: the no-PIN texts go at the next change of the signed-in user.
    awaitFuture(setUserPin(database(), QStringLiteral("1234"), userRow(managerId)));
    // setUserPin changes the row, while the signed-in user is a copy held in memory. Refreshing it
    // is what lets the section learn of the PIN.
    awaitTask(users().refreshSignedInUser());
    ASSERT_TRUE(waitUntil(
        [&] { return !findIn<QWidget>(section, QStringLiteral("noPinWarning"))->isVisible(); }));
    EXPECT_EQ(row->subtitleLabel()->text(),
              QStringLiteral("شاشة الأرباح وزرار العين بيطلبوا رقمك في كل مرة. إخفاء الأرقام "
                             "بيفضل بضغطة من غير أي رقم."));
    // Seven minutes is not one of the choices, so after the reload no visible tile may be
    // selected.
    awaitFuture(writeSetting(database(), QStringLiteral("auto_lock_minutes"), QStringLiteral("7")));
    bumpDataRevision(*scope);
    ASSERT_TRUE(waitUntil([&] {
        for (ChoiceTile* t : choiceTiles(section))
            if (t->isVisible() && t->isSelected()) return false;
        return true;
    }));
}

// Both messages and the switch are stored before the screen opens, so the boxes are there from the
// first list. Turning publishing off must then take them away.
TEST_F(SettingsScreenTest, ThePublishingBoxesShowOnlyWhilePublishingIsOn) {
    awaitFuture(writeSetting(database(), QStringLiteral("lookup_sync_blocked"),
                             QStringLiteral("الاشتراك منتهي")));
    awaitFuture(
        writeSetting(database(), QStringLiteral("lookup_sync_rejected"), QStringLiteral("3")));
    awaitFuture(
        writeSetting(database(), QStringLiteral("lookup_sync_enabled"), QStringLiteral("true")));
    auto* screen = openAsManager();
    auto* section = entry(screen, E::lookupUpload);
    auto* blocked = findIn<QWidget>(section, QStringLiteral("lookupBlockedBox"));
    EXPECT_TRUE(blocked->isVisible());
    auto* rejected = findIn<InfoBox>(section, QStringLiteral("lookupRejectedBox"));
    ASSERT_NE(rejected, nullptr);
    // Only the start is compared: the stored count of 3 must appear in the sentence.
    EXPECT_TRUE(rejected->text().startsWith(QStringLiteral("3 عقد مرفعوش")));
    EXPECT_TRUE(blocked->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly) != nullptr);
    tap(findIn<QWidget>(findIn<QWidget>(section, QStringLiteral("lookupSyncRow")),
                        QStringLiteral("switch")));
    ASSERT_TRUE(storedBecomes(SettingKey::lookupSyncEnabled, QStringLiteral("false")));
    // The section takes the new record on a later turn; both boxes go with it.
    QPointer<QWidget> blockedBox(blocked);
    // The blocked box may be hidden or destroyed when the section updates, and the wait accepts
    // either. The QPointer turns null on destruction, so isVisible is not called on a dead widget.
    EXPECT_TRUE(waitUntil([&] {
        return (!blockedBox || !blockedBox->isVisible()) &&
               findIn<QWidget>(section, QStringLiteral("lookupRejectedBox")) == nullptr;
    }));
}

TEST_F(SettingsScreenTest, EveryTileOpensTheScreenOfItsRoute) {
    auto* screen = openAsManager();
    // A tile's entry and the page it must open; the page is recognised by its object name.
    struct TileCase {
        SettingsEntry entry;
        const char* page;  // the object name of the page the tap opens
    };
    const TileCase cases[] = {
        {E::backup, "backupScreen"},
        {E::employees, "employeesScreen"},
        {E::reminderTemplate, "reminderTemplateScreen"},
        {E::excelExport, "excelExportScreen"},
        {E::operationsLog, "operationsLogScreen"},
        {E::lookupByCode, "lookupScreen"},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.page);
        auto* tile =
            findIn<SettingsNavTile>(entry(screen, c.entry), QStringLiteral("settingsNavTile"));
        ASSERT_NE(tile, nullptr);
        // Calls the tile directly instead of clicking at a point, so a tile low in the list need
        // not be scrolled into view.
        tile->tap();
        ASSERT_TRUE(waitUntil([&] { return nav->topPage() != screen; }));
        QWidget* page = nav->topPage();
        EXPECT_EQ(page->objectName(), QString::fromLatin1(c.page));
        nav->pop();
        // The settings screen must be on top again before the next tile, or the wait for a changed
        // top page would succeed at once with the old page.
        ASSERT_TRUE(waitUntil([&] { return nav->topPage() == screen; }));
    }
}

// Two kinds of change are set against each other. A saved setting updates the widgets in place and
// spares half-typed text, while another user's entries make the list be built anew.
TEST_F(SettingsScreenTest, TypedTextStaysInItsBoxWhileTheSettingsReload) {
    auto* screen = openAsManager();
    auto* shop = entry(screen, E::shopData);
    auto* name = findIn<QLineEdit>(shop, QStringLiteral("shopNameInput"));
    // Typed but not confirmed with Enter or the button, so the text exists only in the box.
    setText(name, QStringLiteral("لسه بكتب"));
    // Another setting changes: the list takes the new record in place.
    QWidget* rounding = entry(screen, E::rounding);
    tap(tileLabelled(rounding, QStringLiteral("جنيه")));
    ASSERT_TRUE(storedBecomes(SettingKey::roundingUnit, QStringLiteral("100")));
    ASSERT_TRUE(waitUntil([&] {
        ChoiceTile* t = tileLabelled(rounding, QStringLiteral("جنيه"));
        return t && t->isSelected();
    }));
    // The same section object as before: had it been rebuilt, the typed text would have gone with
    // it.
    EXPECT_EQ(entry(screen, E::shopData), shop);
    EXPECT_EQ(name->text(), QStringLiteral("لسه بكتب"));
    EXPECT_FALSE(stored().contains(QStringLiteral("business_name")));
    // Another user signed in: the entries change and the list is built again.
    signInAs(addUser(QStringLiteral("كريم"), UserRole::employee, QString(),
                     bit(Permission::manageBackup)));
    const std::vector<SettingsEntry> employees = {E::account, E::backup, E::lookupByCode,
                                                  E::usageMode};
    EXPECT_TRUE(waitUntil([&] { return screen->entries() == employees; }));
    EXPECT_EQ(entry(screen, E::shopData), nullptr);
}

TEST_F(SettingsScreenTest, Screenshots) {
    // Makes pictures for viewing and checks little by itself, beyond the waits inside the helpers.
    openAsManager();
    awaitFuture(
        writeSetting(database(), QStringLiteral("late_fee_mode"), QStringLiteral("perDay")));
    awaitFuture(
        writeSetting(database(), QStringLiteral("late_fee_amount"), QStringLiteral("1000")));
    bumpDataRevision(*scope);
    // The list has taken the reloaded record: the late-fee fields of the mode show.
    waitUntil([&] {
        auto* details = findIn<QWidget>(window(), QStringLiteral("lateFeeDetails"));
        return details && details->isVisible();
    });
    // Tall enough for the long manager's list to be drawn without scrolling. The usual size is set
    // again before the employee's picture.
    window()->resize(720, 6000);
    waitForAnimations(window());
    saveScreenshot(*window(), QStringLiteral("settings_manager"));
    window()->resize(720, 1024);
    nav->popToFirst();
    runPostedEvents();
    // An employee with a PIN and the backup right, so the second picture shows the short list and
    // the account of a user who has a PIN. signInAs does not ask for it.
    const std::int64_t employee = addUser(QStringLiteral("كريم"), UserRole::employee,
                                          QStringLiteral("2468"), bit(Permission::manageBackup));
    signInAs(employee);
    openScreen();
    waitForAnimations(window());
    saveScreenshot(*window(), QStringLiteral("settings_employee"));
}
