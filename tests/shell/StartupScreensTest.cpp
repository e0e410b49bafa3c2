// The start-up screens one by one: the update notice and its page, and how the mode chooser,
// the owner set-up and the PIN pad behave when the database refuses a write.
#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/QueryHelpers.h"
#include "home/StartupProviders.h"
#include "home/ui/RootGate.h"
#include "home/ui/UpdateNoticeScreen.h"
#include "kit/GradientAppBar.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/PinPad.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "lookup/ui/AppModeChooserScreen.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "security/Users.h"
#include "security/ui/ModeSwitchScreens.h"
#include "security/ui/SignInScreen.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"
#include "shell/ui/MerchantShell.h"
#include "shell/ui/OwnerSetupScreen.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/Screenshot.h"
#include "testkit/TempFolders.h"
#include "testkit/UiHost.h"
#include "testkit/UserRows.h"
#include "testkit/WorkerCalls.h"

namespace {

// ---- versions ----

struct VersionCase {
    const char* candidate;
    bool newer;
};

TEST(UpdateVersions, ComparesTheFirstThreeParts) {
    const VersionCase cases[] = {
        {"1.6", true},    {"1.5.10", true},   {"2.0.x", true},  {" 1 . 5 . 10 ", true},
        {"1.5.9", false}, {"1.5.9.1", false}, {"1.5.8", false}, {"", false},
        {"abc", false},   {"1.4.99", false},  {"0.9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.candidate)), c.newer);
    }
}

// One map is changed step by step: with no version there is no notice, the running version itself
// gives none, and a higher one does. Both values are stored with spaces around them and must come
// out without.
TEST(UpdateVersions, LatestUpdateInfoTrimsAndNeedsANewerVersion) {
    SettingsMap map;
    EXPECT_FALSE(latestUpdateInfo(map));
    map[QStringLiteral("latest_app_version")] = QStringLiteral("1.5.9");
    EXPECT_FALSE(latestUpdateInfo(map));
    map[QStringLiteral("latest_app_version")] = QStringLiteral("  1.6.0 ");
    map[QStringLiteral("latest_app_url")] = QStringLiteral(" https://example.com/get ");
    const auto notice = latestUpdateInfo(map);
    // Stops the test here, since the next lines read through the optional.
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->version, QStringLiteral("1.6.0"));
    EXPECT_EQ(notice->link, QStringLiteral("https://example.com/get"));
}

TEST(UpdateVersions, OnlyWebLinksWithAHostAreOpened) {
    for (const char* link : {"example.com/get", "ftp://example.com/x", "https://", "javascript:x",
                             "file:///etc/passwd", ""}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(openUpdateLink(QString::fromUtf8(link)),
                  std::optional<QString>(QStringLiteral("لينك التحديث مش مظبوط")));
    }
}

// ---- screens over a fresh database ----

class StartupScreens : public ::testing::Test {
  protected:
    // The scope is built in the body, after every member exists, so the folders and the window are
    // there before the database is opened.
    StartupScreens() { scope = std::make_unique<AppScope>(); }
    // The screens were built with a reference to the scope, so they are deleted first and the
    // scope after them. The window itself still stands here, because members go only after this
    // body. A test's own Navigator is a local and has left the window by then.
    ~StartupScreens() override {
        for (QWidget* w : host.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        scope.reset();
    }
    AppDatabase& db() { return scope->database(); }
    // Waits for the write to finish, so a screen shown on the next line finds the value already
    // stored.
    void setting(const char* key, const QString& value) {
        awaitFuture(writeSetting(db(), QString::fromLatin1(key), value));
    }
    // How these tests make the database refuse: once the table is gone, a statement that uses it
    // fails. A table name cannot be bound as a parameter, so it is joined into the SQL text.
    void dropTable(const char* table) {
        const QString sql = QStringLiteral("DROP TABLE ") + QString::fromLatin1(table);
        runOn(db(), [sql](Db& d) { d.execute(sql); });
    }
    // Hands the screen to the window, which owns it from here on. setParent hides a widget, so
    // show() has to come after it, and the size is set by hand to fill the window. The same
    // pointer comes back as a plain QWidget, which callers cast to the type they have just made.
    QWidget* show(QWidget* screen) {
        screen->setParent(host.window.get());
        screen->resize(host.window->size());
        screen->show();
        runPostedEvents();
        return screen;
    }
    template <class T = QWidget>
    T* find(const char* name) {
        return findShown<T>(host.window.get(), name);
    }
    QString snackText() { return shownSnackText(host.window.get()); }
    // Gives back the new row's id, with which a test can change that row later. An empty pin makes
    // a user who has no PIN.
    std::int64_t addUser(const QString& name, UserRole role, const QString& pin) {
        return insertUserRow(db(), name, role, pin, 255);
    }
    // A counter that rises when data is saved; a test reads it before an action and waits for a
    // higher value.
    std::int64_t revision() { return scope->dataRevision().get(); }

    // Order matters: members are destroyed from the last to the first, so the window and the
    // folders outlast the scope.
    TempFolders folders;
    UiHost host;
    std::unique_ptr<AppScope> scope;
};

TEST_F(StartupScreens, UpdatePageWithoutLinkOnlyCarriesOnAndIsNotShownAgainThisRun) {
    // No link is stored beside the version, which is why the page below has no update button and a
    // single way on.
    setting("latest_app_version", QStringLiteral(" 1.6.0 "));
    auto* shell = static_cast<MerchantShell*>(show(new MerchantShell(*scope)));
    // The home shows first while the notice loads, then the page replaces it.
    ASSERT_TRUE(awaitTask(updateNoticeProvider(*scope).read()).has_value());
    waitUntil([&] { return shell->isShowingNotice(); });
    // The wait's own result is dropped, so this line is what fails the test if the page did not
    // come.
    ASSERT_TRUE(shell->isShowingNotice());
    EXPECT_EQ(find<QPushButton>("updateNowButton"), nullptr);
    auto* later = find<QPushButton>("updateLaterButton");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->text(), QStringLiteral("تمام، كمّل شغل"));
    EXPECT_EQ(find<QLabel>("updateVersions")->text(),
              QStringLiteral("النسخة اللي عندك 1.5.9، والمتاح دلوقتي 1.6.0."));
    saveScreenshot(*host.window, QStringLiteral("update-notice"));
    QTest::mouseClick(later, Qt::LeftButton);
    // Both halves are needed: the notice has to be gone and the home has to stand in its place.
    waitUntil([&] { return !shell->isShowingNotice() && find("homeScreen") != nullptr; });
    EXPECT_FALSE(shell->isShowingNotice());
    EXPECT_NE(find("homeScreen"), nullptr);
    // The version is marked as seen in its trimmed form, not as the " 1.6.0 " that was stored.
    EXPECT_EQ(awaitFuture(loadSettingsMap(db())).value(QStringLiteral("latest_app_seen")),
              QStringLiteral("1.6.0"));
    // A new shell of the same run (after a sign-out and in again) goes straight home.
    delete shell;
    auto* again = static_cast<MerchantShell*>(show(new MerchantShell(*scope)));
    spinEventLoop(50);  // the notice must not come back
    EXPECT_FALSE(again->isShowingNotice());
}

TEST_F(StartupScreens, AFailedMarkSeenStillLeadsHomeWithARedSnackBar) {
    setting("latest_app_version", QStringLiteral("1.7"));
    // Any text that is not a web link will do: it is enough for the update button to appear, and
    // pressing it then fails without opening a browser.
    setting("latest_app_url", QStringLiteral("nota link"));
    auto* shell = static_cast<MerchantShell*>(show(new MerchantShell(*scope)));
    awaitTask(updateNoticeProvider(*scope).read());
    waitUntil([&] { return shell->isShowingNotice(); });
    ASSERT_TRUE(shell->isShowingNotice());
    // A link without a scheme keeps the page and says so.
    QTest::mouseClick(find<QPushButton>("updateNowButton"), Qt::LeftButton);
    waitUntil([&] { return find("updateErrorBox") != nullptr; });
    ASSERT_NE(find("updateErrorBox"), nullptr);
    EXPECT_TRUE(find<QPushButton>("updateNowButton")->isEnabled());
    EXPECT_EQ(find<QPushButton>("updateLaterButton")->text(), QStringLiteral("بعدين — كمّل شغل"));
    // Dropped only now, because the notice itself is read from this table. From here on, marking
    // the version as seen cannot be saved.
    dropTable("app_settings");
    QTest::mouseClick(find<QPushButton>("updateLaterButton"), Qt::LeftButton);
    waitUntil([&] { return !shell->isShowingNotice() && find("homeScreen") != nullptr; });
    EXPECT_FALSE(shell->isShowingNotice());
    EXPECT_NE(find("homeScreen"), nullptr);
    // The failed save must not hold the user on the page; it is reported over the home instead.
    ASSERT_NE(SnackBar::current(host.window.get()), nullptr);
    EXPECT_EQ(SnackBar::current(host.window.get())->background(),
              QColor::fromRgb(AppColor::errorRed));
}

TEST_F(StartupScreens, AFailedModeChoiceClearsBusyAndShowsTheError) {
    dropTable("app_settings");
    auto* chooser = static_cast<AppModeChooserScreen*>(show(new AppModeChooserScreen(*scope)));
    QTest::mouseClick(find("modeMerchantCard"), Qt::LeftButton);
    // The write may still be running or may have failed already by the time the click returns, so
    // either state is accepted.
    EXPECT_TRUE(chooser->isBusy() || !snackText().isEmpty());
    // "Not busy" alone could be true before the error is shown, so the wait asks for the message
    // as well.
    waitUntil([&] { return !chooser->isBusy() && !snackText().isEmpty(); });
    EXPECT_FALSE(chooser->isBusy());
    EXPECT_FALSE(snackText().isEmpty());
    EXPECT_TRUE(find("modeMerchantCard")->isEnabled());
}

TEST_F(StartupScreens, AFailedOwnerInsertShowsTheErrorAndLetsTheUserRetry) {
    auto* screen = static_cast<OwnerSetupScreen*>(show(new OwnerSetupScreen(*scope)));
    QTest::mouseClick(find("newShopCard"), Qt::LeftButton);
    typeText(find<QLineEdit>("ownerNameField"), QStringLiteral("منى"));
    // The form is opened and filled while the table still exists, so the insert behind the button
    // is the step that fails.
    dropTable("app_users");
    QTest::mouseClick(find<QPushButton>("ownerSubmitButton"), Qt::LeftButton);
    waitUntil([&] { return !screen->isBusy() && find("ownerErrorBox") != nullptr; });
    EXPECT_FALSE(screen->isBusy());
    // Casting before the check is fine: a null pointer stays null through static_cast, and the
    // next line catches it.
    auto* box = static_cast<InfoBox*>(find("ownerErrorBox"));
    ASSERT_NE(box, nullptr);
    // The friendly sentence, never the database's own English text.
    const QString friendly =
        QStringLiteral("حصلت مشكلة غير متوقعة. جرّب تاني، ولو اتكررت خد نسخة احتياطية الأول.");
    // The box puts a short lead-in before the friendly sentence, while the snack bar shows the
    // sentence alone.
    EXPECT_EQ(box->text(), QStringLiteral("حصلت مشكلة: ") + friendly);
    EXPECT_EQ(snackText(), friendly);
    EXPECT_TRUE(find<QPushButton>("ownerSubmitButton")->isEnabled());
    saveScreenshot(*host.window, QStringLiteral("owner-setup-error"));
    // Back keeps the typed name; the restore card opens its page above the choice step.
    QTest::mouseClick(find<QPushButton>("ownerBackButton"), Qt::LeftButton);
    QTest::mouseClick(find("newShopCard"), Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>("ownerNameField")->text(), QStringLiteral("منى"));
    EXPECT_EQ(find("ownerErrorBox"), nullptr);
}

TEST_F(StartupScreens, TheRestoreCardOpensItsPageAboveTheChoice) {
    // A local whose parent is the window: it is destroyed at the end of the test, before the
    // window, and so removes itself from the window's children.
    Navigator navigator(host.window.get());
    appNavigatorKey().attach(&navigator);
    navigator.resize(host.window->size());
    navigator.show();
    navigator.push(new OwnerSetupScreen(*scope));
    waitUntil([&] { return find("restoreCard") != nullptr; });
    QTest::mouseClick(find("restoreCard"), Qt::LeftButton);
    // Depth 2 is the set-up screen with the restore page on top of it; popping that page must
    // bring the choice step back.
    waitUntil([&] { return navigator.depth() == 2; });
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.topPage()->objectName(), QStringLiteral("restoreScreen"));
    navigator.pop();
    waitUntil([&] { return find("ownerChoiceStep") != nullptr; });
    EXPECT_NE(find("ownerChoiceStep"), nullptr);
}

TEST_F(StartupScreens, ADatabaseErrorDuringPinSignInEmptiesTheEntryAndKeepsThePad) {
    // Two users with PINs, so there is a choice to make. Whichever tile is clicked, the outcome
    // checked is the same, because the table is gone before a digit is entered.
    addUser(QStringLiteral("منى"), UserRole::manager, QStringLiteral("1234"));
    addUser(QStringLiteral("كريم"), UserRole::employee, QStringLiteral("5678"));
    awaitTask(usersListProvider(*scope).read());
    auto* screen = static_cast<SignInScreen*>(show(new SignInScreen(*scope)));
    waitUntil([&] { return find("userPickTile") != nullptr; });
    QTest::mouseClick(find("userPickTile"), Qt::LeftButton);
    ASSERT_TRUE(screen->selectedUser().has_value());
    // Has to come after the list is loaded and a user is picked, since both need the rows.
    dropTable("app_users");
    pressDigits(find<PinPad>("signInPinPad"), QStringLiteral("1234"));
    // The pad is also "not submitting" before the last digit is in, so the wait asks for an error
    // text too.
    waitUntil([&] {
        auto* error = find<QLabel>("signInError");
        return !screen->isSubmitting() && error && !error->text().isEmpty();
    });
    EXPECT_FALSE(screen->isSubmitting());
    // The four digits are cleared, so the next try starts from an empty entry.
    EXPECT_EQ(screen->entry().count(), 0);
    EXPECT_FALSE(find<QLabel>("signInError")->text().isEmpty());
    EXPECT_TRUE(find<QPushButton>("forgotPinButton")->isEnabled());
    EXPECT_FALSE(currentUserProvider(*scope).signedIn());
}

TEST_F(StartupScreens, ARefusedAutomaticSignInShowsTheSignInScreen) {
    setting("app_mode", QStringLiteral("merchant"));
    const std::int64_t id = addUser(QStringLiteral("منى"), UserRole::manager, QString());
    // The list on hand says "no PIN"; the row read at sign-in has one, so the sign-in is refused.
    awaitTask(usersListProvider(*scope).read());
    // The row gets its PIN behind the loaded list's back: the hash is made with a fresh salt, and
    // both are written straight to the database.
    const QString salt = newPinSalt();
    const QString hash = hashPin(QStringLiteral("1234"), salt);
    runOn(db(), [id, hash, salt](Db& d) { writeUserPin(d, id, hash, salt); });
    auto* gate = static_cast<RootGate*>(show(new RootGate(*scope)));
    waitUntil([&] { return gate->currentScreen() == RootScreen::signIn; });
    EXPECT_EQ(gate->currentScreen(), RootScreen::signIn);
    EXPECT_FALSE(currentUserProvider(*scope).signedIn());
}

TEST_F(StartupScreens, CustomerModeRunsNoDriveCheckButTheBackfill) {
    setting("app_mode", QStringLiteral("customer"));
    auto* gate = static_cast<RootGate*>(show(new RootGate(*scope)));
    waitUntil([&] { return gate->currentScreen() == RootScreen::lookup; });
    EXPECT_EQ(gate->currentScreen(), RootScreen::lookup);
    // Waiting for the backfill first gives a wrongly started drive check time to show up in the
    // count below.
    waitUntil([&] { return lookupCodeBackfillProvider(*scope).finished(); });
    spinEventLoop(50);  // no drive check may start meanwhile
    EXPECT_EQ(driveStartupCheckRuns(*scope), 0);
    EXPECT_TRUE(lookupCodeBackfillProvider(*scope).finished());
}

TEST_F(StartupScreens, TheCustomerModeHomeLeadsToTheCustomerModeSettings) {
    setting("app_mode", QStringLiteral("customer"));
    Navigator navigator(host.window.get());
    appNavigatorKey().attach(&navigator);
    navigator.resize(host.window->size());
    navigator.show();
    auto* gate = new RootGate(*scope);
    navigator.push(gate);
    waitUntil([&] { return gate->currentScreen() == RootScreen::lookup; });
    ASSERT_EQ(gate->currentScreen(), RootScreen::lookup);
    EXPECT_EQ(gate->currentView()->objectName(), QStringLiteral("lookupScreen"));
    // Searched within the gate's current view, so a bar elsewhere in the window cannot be taken
    // for it.
    auto* bar = gate->currentView()->findChild<GradientAppBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("بيلومار"));
    EXPECT_TRUE(bar->hasLogo());
    auto* settings = find<QToolButton>("lookupSettingsButton");
    ASSERT_NE(settings, nullptr);
    settings->click();
    waitUntil([&] { return navigator.depth() == 2; });
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.topPage()->objectName(), QStringLiteral("customerModeSettingsScreen"));
}

// The card is told the current mode and offers the other one. The rounds run "no" first and "yes"
// second on purpose: "yes" leaves customer mode stored, after which the merchant value expected
// from "no" could not be found.
TEST_F(StartupScreens, UsageTypeSwitchSavesOnlyOnYes) {
    setting("app_mode", QStringLiteral("merchant"));
    show(createUsageTypeCard(*scope, AppMode::merchant));
    auto* button = find<QPushButton>("usageTypeSwitchButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("حوّل لوضع العميل"));
    for (bool yes : {false, true}) {
        QTest::mouseClick(button, Qt::LeftButton);
        waitUntil([&] { return ModalRoute::topOf(host.window.get()) != nullptr; });
        ASSERT_NE(ModalRoute::topOf(host.window.get()), nullptr);
        if (!yes) saveScreenshot(*host.window, QStringLiteral("usage-switch-dialog"));
        // Read before the click, so a save that finishes quickly still counts as a rise.
        const std::int64_t before = revision();
        QTest::mouseClick(find<QPushButton>(yes ? "confirmYes" : "confirmNo"), Qt::LeftButton);
        if (yes)
            waitUntil([&] { return revision() > before; });  // the switch is saved
        else
            spinEventLoop(50);  // and "no" must save nothing
        // Read afresh from the database, so it checks what was stored rather than what the card
        // shows.
        EXPECT_EQ(awaitFuture(loadSettingsMap(db())).value(QStringLiteral("app_mode")),
                  yes ? QStringLiteral("customer") : QStringLiteral("merchant"));
    }
}

// Stores one cached answer, whose key is a prefix, a bar and the code, then the list of saved
// codes, and a business name that has nothing to do with lookups and must survive the clearing.
TEST_F(StartupScreens, CustomerModeSettingsClearTheSavedLookupsOnly) {
    setting("app_mode", QStringLiteral("customer"));
    setting("lookup_cache|ZR-AAAA-BBB-CCC", QStringLiteral("{}"));
    setting("saved_lookup_codes", QStringLiteral("[1]"));
    setting("business_name", QStringLiteral("محل"));
    show(new CustomerModeSettingsScreen(*scope));
    saveScreenshot(*host.window, QStringLiteral("customer-mode-settings"));
    QTest::mouseClick(find<QPushButton>("clearSavedButton"), Qt::LeftButton);
    waitUntil([&] { return !snackText().isEmpty(); });
    EXPECT_EQ(snackText(), QStringLiteral("البيانات المحفوظة اتمسحت"));
    const auto map = awaitFuture(loadSettingsMap(db()));
    // A missing key and an empty value both compare equal to QString(), so this holds whether the
    // row was deleted or blanked.
    EXPECT_EQ(map.value(QStringLiteral("lookup_cache|ZR-AAAA-BBB-CCC")), QString());
    EXPECT_EQ(map.value(QStringLiteral("saved_lookup_codes")), QString());
    EXPECT_EQ(map.value(QStringLiteral("business_name")), QStringLiteral("محل"));

    QTest::mouseClick(find<QPushButton>("toMerchantButton"), Qt::LeftButton);
    waitUntil([&] { return find<QPushButton>("confirmYes") != nullptr; });
    QTest::mouseClick(find<QPushButton>("confirmYes"), Qt::LeftButton);
    // The save goes on after the click returns, so the stored mode is read again on each pass
    // until it changes.
    waitUntil([&] {
        return awaitFuture(loadSettingsMap(db())).value(QStringLiteral("app_mode")) ==
               QStringLiteral("merchant");
    });
    EXPECT_EQ(awaitFuture(loadSettingsMap(db())).value(QStringLiteral("app_mode")),
              QStringLiteral("merchant"));
}

}  // namespace
