// The whole way from a fresh install to a signed-in user, driven through the program's widgets:
// mode chooser, owner set-up, sign-in with its PIN pad, lockout and recovery, and the idle
// sign-out that closes every open page and dialog.
#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <optional>

#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/Migrations.h"
#include "data/QueryHelpers.h"
#include "home/FileDamageCheck.h"
#include "home/StartupProviders.h"
#include "home/ui/RootGate.h"
#include "kit/Dialogs.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/PinPad.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/IdleLock.h"
#include "security/PinHash.h"
#include "security/PinLockout.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "security/Users.h"
#include "security/ui/SignInScreen.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"
#include "shell/LiveFileCondition.h"
#include "shell/ui/AppMain.h"
#include "testkit/AwaitFuture.h"
#include "testkit/AwaitTask.h"
#include "testkit/DamagedFiles.h"
#include "testkit/Fakes.h"
#include "testkit/FileCallFaults.h"
#include "testkit/HeldLock.h"
#include "testkit/ModalChecks.h"
#include "testkit/OldDatabases.h"
#include "testkit/Screenshot.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"
#include "testkit/UiHost.h"
#include "testkit/UserRows.h"
#include "testkit/WorkerCalls.h"

namespace {

class StartupPath : public ::testing::Test {
  protected:
    StartupPath() {
        applyAppTheme(*qApp);
        Platform::setClock(clock);
    }
    ~StartupPath() override {
        window.reset();
        Platform::reset();
    }

    void start() {
        // Each start is a new run of the program: what the last run's start-up check learnt of
        // the file (kept for the process) goes with it, once a check still running has ended.
        awaitFuture(liveFileCheckEnded());
        resetDamagedFileState();
        window = std::make_unique<QMainWindow>();
        window->resize(720, 1024);
        appMain(*window, {});
        window->show();
    }
    // Ends the run: the window goes with the scope and the database.
    void stop() {
        window.reset();
        runPostedEvents();
    }

    AppScope& scope() { return *window->findChild<AppScope*>(); }
    RootGate* gate() { return window->findChild<RootGate*>(); }

    template <class T = QWidget>
    T* find(const QString& name) {
        return findShown<T>(window.get(), name);
    }
    // Waits until the gate shows the screen; false when it does not come.
    bool waitForScreen(RootScreen screen, int timeoutMs = 10000) {
        return waitUntil([&] { return gate() && gate()->currentScreen() == screen; }, timeoutMs);
    }
    void shot(const char* name) {
        waitForAnimations(window.get());  // fade-ins settle
        saveScreenshot(*window, QString::fromLatin1(name));
    }

    // A shop prepared before the run: merchant mode and the given users.
    struct Person {
        QString name;
        UserRole role;
        QString pin;
        QString question;
        QString answer;
    };
    void prepareShop(const std::vector<Person>& people, int autoLockMinutes = 0) {
        AppScope prep;
        AppDatabase& db = prep.database();
        awaitFuture(writeSetting(db, QStringLiteral("app_mode"), QStringLiteral("merchant")));
        awaitFuture(writeSetting(db, QStringLiteral("auto_lock_minutes"),
                                 QString::number(autoLockMinutes)));
        for (const Person& p : people) {
            const std::int64_t id = insertUserRow(db, p.name, p.role, p.pin, 255);
            if (!p.question.isEmpty()) {
                auto user = awaitFuture(findUserById(db, id));
                awaitFuture(setRecoveryAnswer(db, p.answer, p.question, *user));
            }
        }
    }
    std::vector<AppUser> usersInFile() {
        return runOn(scope().database(), [](Db& db) { return allUsers(db); });
    }
    void typePin(const QString& pin) {
        auto* pad = find<PinPad>(QStringLiteral("signInPinPad"));
        ASSERT_NE(pad, nullptr);
        pressDigits(pad, pin);
    }
    void typeSheetPin(const QString& pin) {
        auto* pad = find<PinPad>(QStringLiteral("newPinPad"));
        ASSERT_NE(pad, nullptr);
        pressDigits(pad, pin);
        runPostedEvents();
    }
    // The user tiles of the picker, in their order (the tile types carry no meta-object of
    // their own, so they are found by name).
    QList<QWidget*> tiles_() {
        QList<QWidget*> shown;
        for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("userPickTile")))
            if (w->isVisibleTo(window.get())) shown << w;
        return shown;
    }
    SignInScreen* signInScreen() {
        return static_cast<SignInScreen*>(find(QStringLiteral("signInScreen")));
    }
    QString signInError() {
        auto* label = find<QLabel>(QStringLiteral("signInError"));
        return label ? label->text() : QString();
    }

    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    TempFolders folders;
    std::unique_ptr<QMainWindow> window;
};

// The window keeps the size at which every dialog shows whole: shrunk below it, it stays at it,
// and there each kind of dialog keeps its title and its buttons in view.
TEST_F(StartupPath, TheWindowStopsAtTheSizeWhereEveryDialogShowsWhole) {
    start();
    QMainWindow* w = window.get();
    const QSize smallest(Size::windowMinWidth, Size::windowMinHeight);
    EXPECT_EQ(w->minimumSize(), smallest);
    w->resize(136, 133);
    runPostedEvents();
    EXPECT_EQ(w->size(), smallest);
    const QString longText =
        QStringLiteral("الكلام ده طويل عشان يبان إن الرسالة بتتلف على سطور كتير جوه الشاشة. ")
            .repeated(12);
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    const QDateTime last(QDate(2026, 12, 31), QTime(0, 0));
    const std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> dialogs = {
        {"confirm",
         [&]() -> QCoro::Task<> {
             co_await confirmDialog(w, QStringLiteral("تأكيد"), longText, QStringLiteral("لأ"),
                                    QStringLiteral("أيوة"));
         }},
        {"date",
         [&]() -> QCoro::Task<> {
             co_await pickDate(w, first, QStringLiteral("اختار اليوم"), day, last);
         }},
        {"range",
         [&]() -> QCoro::Task<> {
             co_await pickDateRange(w, first.date(), QStringLiteral("اختار الفترة"), day.date(),
                                    day.date(), last.date());
         }},
        {"months", [&]() -> QCoro::Task<> { co_await pickMonthCount(w, 12); }},
    };
    for (const auto& [name, open] : dialogs) {
        SCOPED_TRACE(name);
        QCoro::Task<> shown = open();
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(w) != nullptr; }));
        waitForAnimations(w);
        runPostedEvents();
        EXPECT_TRUE(routeButtonsStandWhole(w));
        for (QLabel* title :
             ModalRoute::topOf(w)->panel()->findChildren<QLabel*>(QStringLiteral("dialogTitle"))) {
            if (!title->isVisibleTo(w)) continue;
            const QRect at(title->mapTo(w, QPoint()), title->size());
            EXPECT_TRUE(w->rect().contains(at)) << at.x() << "," << at.y();
        }
        // Nothing of the dialog runs out of its panel sideways (the calendar's seven columns).
        QWidget* panel = ModalRoute::topOf(w)->panel();
        for (QWidget* part : panel->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(panel) || part->width() == 0 ||
                qobject_cast<QScrollBar*>(part) || part->objectName().startsWith(u"qt_"))
                continue;
            const QRect at(part->mapTo(panel, QPoint()), part->size());
            EXPECT_TRUE(at.left() >= 0 && at.right() < panel->width())
                << part->metaObject()->className() << " " << part->objectName().toStdString() << " "
                << at.left() << ".." << at.right() << " in " << panel->width();
        }
        saveScreenshot(*w, QStringLiteral("smallest_window_") + QString::fromLatin1(name));
        closeRoutesAboveFirst(w);
        awaitTask(std::move(shown));
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(w) == nullptr; }));
    }
}

TEST_F(StartupPath, FreshInstallLeadsThroughTheChooserAndTheOwnerToTheShell) {
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::modeChooser));
    shot("path-1-mode-chooser");
    QTest::mouseClick(find(QStringLiteral("modeMerchantCard")), Qt::LeftButton);

    ASSERT_TRUE(waitForScreen(RootScreen::ownerSetup));
    shot("path-2-owner-choice");
    QTest::mouseClick(find(QStringLiteral("newShopCard")), Qt::LeftButton);
    auto* name = find<QLineEdit>(QStringLiteral("ownerNameField"));
    auto* submit = find<QPushButton>(QStringLiteral("ownerSubmitButton"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled());
    typeText(name, QStringLiteral(" م   "));
    EXPECT_FALSE(submit->isEnabled());  // one character after trimming
    name->clear();
    typeText(name, QStringLiteral("  منى حسن  "));
    EXPECT_TRUE(submit->isEnabled());
    shot("path-3-owner-name");
    QTest::mouseClick(submit, Qt::LeftButton);

    // The lone owner has no PIN: the gate signs him in by itself.
    ASSERT_TRUE(waitForScreen(RootScreen::merchantShell));
    EXPECT_NE(find(QStringLiteral("homeScreen")), nullptr);
    const auto users = usersInFile();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, QStringLiteral("منى حسن"));
    EXPECT_EQ(users[0].role, UserRole::manager);
    EXPECT_EQ(users[0].permissions, 255);
    EXPECT_TRUE(users[0].pinHash.isEmpty());
    EXPECT_TRUE(users[0].pinSalt.isEmpty());
    EXPECT_TRUE(users[0].active);
    ASSERT_TRUE(currentUserProvider(scope()).signedIn());
    shot("path-4-merchant-shell");

    // The next start with the one PIN-less user goes straight in.
    stop();
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::merchantShell));
}

TEST_F(StartupPath, WritesWhileTheShellShowsNeverBringBackTheLoadingPage) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, QString(), {}, {}}});
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::merchantShell));
    QWidget* shell = gate()->currentView();
    const int runs = driveStartupCheckRuns(scope());
    for (int i = 0; i < 3; ++i) {
        bumpDataRevision(scope());
        for (int j = 0; j < 10; ++j) {
            spinEventLoop(5);  // the loading page must not come back meanwhile
            EXPECT_EQ(gate()->currentScreen(), RootScreen::merchantShell);
        }
    }
    EXPECT_EQ(gate()->currentView(), shell);
    EXPECT_GT(driveStartupCheckRuns(scope()), runs);  // the check itself runs again
    EXPECT_GE(lookupPublishTriggerProvider(scope()).passes(), 4);
}

TEST_F(StartupPath, BothChooserCardsTappedQuicklyStoreOnlyTheFirst) {
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::modeChooser));
    QTest::mouseClick(find(QStringLiteral("modeCustomerCard")), Qt::LeftButton);
    QTest::mouseClick(find(QStringLiteral("modeMerchantCard")), Qt::LeftButton);
    ASSERT_TRUE(waitForScreen(RootScreen::lookup));
    shot("path-customer-lookup");
}

TEST_F(StartupPath, SignInPickerPadLockoutAndForgottenPin) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, QStringLiteral("1234"),
                  QStringLiteral("اسم والدتك؟"), QStringLiteral("فاطمة")},
                 {QStringLiteral("كريم"), UserRole::employee, QStringLiteral("5678"), {}, {}}});
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::signIn));
    waitUntil([&] { return tiles_().size() == 2; });
    auto tiles = tiles_();
    ASSERT_EQ(tiles.size(), 2);
    shot("path-5-sign-in-picker");

    // The manager stands first; his tile opens the pad with four empty dots.
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    auto* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->selectedUser().has_value());
    EXPECT_EQ(screen->selectedUser()->name, QStringLiteral("منى"));
    EXPECT_EQ(screen->entry().count(), 0);
    EXPECT_TRUE(signInError().isEmpty());

    // Four wrong PINs count down, the fifth locks.
    for (int i = 1; i <= 5; ++i) {
        typePin(QStringLiteral("0000"));
        ASSERT_TRUE(waitUntil([&] { return !screen->isSubmitting() && !signInError().isEmpty(); }));
        EXPECT_EQ(screen->entry().count(), 0);
        if (i == 1) shot("path-6-wrong-pin");
    }
    const AppUser locked = usersInFile()[0];
    EXPECT_EQ(locked.pinFails, 5);
    const QString lockMessage = signInError();
    shot("path-7-locked");
    // While the lock runs even the right PIN waits.
    typePin(QStringLiteral("1234"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSubmitting(); }));
    EXPECT_EQ(signInError(), PinTexts::waitText(lockSecondsLeft(locked, clock->now())));
    EXPECT_FALSE(currentUserProvider(scope()).signedIn());

    // The recovery sheet refuses answers with the same wait text while locked.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("forgotPinButton")), Qt::LeftButton);
    waitUntil([&] { return find(QStringLiteral("recoveryAnswerField")) != nullptr; });
    auto* answer = find<QLineEdit>(QStringLiteral("recoveryAnswerField"));
    ASSERT_NE(answer, nullptr);
    typeText(answer, QStringLiteral("فاطمه"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("checkAnswerButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto* e = find<QLabel>(QStringLiteral("recoveryAnswerError"));
        return e && !e->text().isEmpty();
    }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("recoveryAnswerError"))->text(),
              PinTexts::waitText(lockSecondsLeft(locked, clock->now())));
    shot("path-8-forgot-pin-locked");

    // After the lock, the answer in another letter form is accepted.
    clock->advanceSeconds(60);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("checkAnswerButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("newPinPad")) != nullptr; }));
    shot("path-9-forgot-pin-new");
    typeSheetPin(QStringLiteral("1111"));
    typeSheetPin(QStringLiteral("2222"));
    ASSERT_NE(find<QLabel>(QStringLiteral("newPinError")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("newPinError"))->text(),
              QStringLiteral("الرقمين مش زي بعض"));
    typeSheetPin(QStringLiteral("1111"));
    typeSheetPin(QStringLiteral("1111"));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::topOf(window.get()) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(window.get()) != nullptr; }));
    EXPECT_EQ(SnackBar::current(window.get())->text(), QStringLiteral("اتغيّر — ادخل برقمك الجديد"));
    EXPECT_EQ(usersInFile()[0].pinFails, 0);
    EXPECT_EQ(screen->selectedUser()->name, QStringLiteral("منى"));

    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(waitForScreen(RootScreen::merchantShell));
    EXPECT_EQ(currentUserProvider(scope()).user()->name, QStringLiteral("منى"));
    (void)lockMessage;
}

TEST_F(StartupPath, NotMeReturnsToThePickerAndAPinlessTapSignsIn) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, QStringLiteral("1234"), {}, {}},
                 {QStringLiteral("كريم"), UserRole::employee, QString(), {}, {}}});
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::signIn));
    waitUntil([&] { return tiles_().size() == 2; });
    auto tiles = tiles_();
    ASSERT_EQ(tiles.size(), 2);
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    auto* screen = signInScreen();
    typePin(QStringLiteral("9999"));
    ASSERT_TRUE(waitUntil([&] { return !signInError().isEmpty(); }));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("notMeButton")), Qt::LeftButton);
    EXPECT_FALSE(screen->selectedUser().has_value());
    EXPECT_EQ(screen->entry().count(), 0);
    QTest::mouseClick(tiles_()[1], Qt::LeftButton);
    ASSERT_TRUE(waitForScreen(RootScreen::merchantShell));
    EXPECT_EQ(currentUserProvider(scope()).user()->name, QStringLiteral("كريم"));
}

TEST_F(StartupPath, IdleTimeSignsOutAndClosesEveryPageAndDialog) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, QStringLiteral("1234"), {}, {}}}, 3);
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::signIn));
    waitUntil([&] { return !tiles_().isEmpty(); });
    QTest::mouseClick(tiles_()[0], Qt::LeftButton);
    typePin(QStringLiteral("1234"));
    ASSERT_TRUE(waitForScreen(RootScreen::merchantShell));

    Navigator* navigator = appNavigatorKey().navigator();
    ASSERT_NE(navigator, nullptr);
    navigator->push(new QLabel(QStringLiteral("صفحة ١")));
    navigator->push(new QLabel(QStringLiteral("صفحة ٢")));
    auto dialog =
        confirmDialog(navigator->topPage(), QStringLiteral("تأكيد"), QStringLiteral("متأكد؟"),
                      QStringLiteral("لأ"), QStringLiteral("أيوة"));
    runPostedEvents();
    auto sheetOverDialog =
        confirmDialog(navigator->topPage(), QStringLiteral("تاني"), QStringLiteral("؟"),
                      QStringLiteral("لأ"), QStringLiteral("أيوة"));
    runPostedEvents();
    ASSERT_NE(ModalRoute::topOf(window.get()), nullptr);
    EXPECT_EQ(navigator->depth(), 3);

    auto* guard = window->findChild<IdleLockGuard*>(QStringLiteral("idleLockGuard"));
    ASSERT_NE(guard, nullptr);
    guard->stampActivity();
    clock->advanceSeconds(179);
    guard->checkIdleLock();
    spinEventLoop(20);  // no sign-out may follow
    EXPECT_TRUE(currentUserProvider(scope()).signedIn());
    clock->advanceSeconds(1);
    guard->checkIdleLock();
    ASSERT_TRUE(waitForScreen(RootScreen::signIn));
    // The sign-out is announced on a later turn; then every page and dialog closes.
    waitUntil(
        [&] { return navigator->depth() == 1 && window->findChildren<ModalRoute*>().isEmpty(); });
    EXPECT_FALSE(currentUserProvider(scope()).signedIn());
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(ModalRoute::topOf(window.get()), nullptr);
    EXPECT_FALSE(awaitTask(std::move(dialog)));
    EXPECT_FALSE(awaitTask(std::move(sheetOverDialog)));
    EXPECT_TRUE(window->findChildren<ModalRoute*>().isEmpty());
    // A fresh sign-in screen starts on the picker.
    EXPECT_FALSE(signInScreen()->selectedUser().has_value());
    shot("path-10-after-idle-sign-out");
}

// ---- start-up when the file cannot be used as it is ----

const QString settingsPrefix = QStringLiteral("مشكلة في قراءة الإعدادات: ");
const QString storageText =
    QStringLiteral("في مشكلة في التخزين على الجهاز — اتأكد إن فيه مساحة فاضية.");
const QString busyText =
    QStringLiteral("في عملية تانية شغالة على البيانات — استنى ثانية وجرّب تاني.");

bool hasLatinLetters(const QString& text) {
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
    return false;
}

class StartupFailure : public StartupPath {
  protected:
    QString file() const { return folders.documentsFile(QStringLiteral("morvek.sqlite")); }
    QString errorText() {
        auto* label = find<QLabel>(QStringLiteral("startupErrorPage"));
        return label ? label->text() : QString();
    }
    QPushButton* retryButton() { return find<QPushButton>(QStringLiteral("startupRetryButton")); }
    // The error page, reached without the gate ever leaving the loading page for another one.
    bool waitForErrorPage(int ms = 15000) { return waitForScreen(RootScreen::error, ms); }
    // Until every request sent to the database worker so far is answered: the page can show
    // while a try of the start is still going on, and a fault ends only once none is.
    void waitUntilTheWorkerIsIdle() {
        try {
            awaitFuture(scope().database().run([](Db&) {}));
        } catch (const std::exception&) {
            // It fails as the start did; only its answer is waited for.
        }
    }
};

struct StartFailureCase {
    const char* name;
    std::function<void(const QString& file)> prepare;
    std::optional<FileCallFaults::Fault> fault;
    QString expected;
    bool retry;  // "جرّب تاني" offered, and after the cause is gone it goes on
    std::function<void(const QString& file)> mend = nullptr;
};

TEST_F(StartupFailure, EachFailureOfTheFileHasItsOwnArabicSentence) {
    const StartFailureCase cases[] = {
        {"a file that is no database",
         [](const QString& f) {
             QFile out(f);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QByteArray(4096, 'x'));
         },
         std::nullopt, settingsPrefix + notADatabaseSentence(), false},
        {"a file that cannot be opened (a folder in its place)",
         [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }, std::nullopt,
         settingsPrefix + cannotOpenFileSentence(), true,
         [](const QString& f) { ASSERT_TRUE(QDir(f).removeRecursively()); }},
        {"a full disk under a new file", [](const QString&) {}, FileCallFaults::Fault::fullDisk,
         settingsPrefix + storageText, true},
        {"a read-only folder with no file yet", [](const QString&) {},
         FileCallFaults::Fault::readOnlyFolder, settingsPrefix + readOnlySentence(), true},
        {"a read-only file that needs an upgrade",
         [](const QString& f) { oldversions::buildDatabaseFile(f, 14); },
         FileCallFaults::Fault::readOnlyFile, settingsPrefix + readOnlySentence(), true},
    };
    for (const StartFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        QDir(file()).removeRecursively();
        c.prepare(file());
        auto fault =
            c.fault ? std::make_unique<FileCallFaults>(*c.fault, folders.documents()) : nullptr;
        start();
        ASSERT_TRUE(waitForErrorPage());
        EXPECT_EQ(errorText(), c.expected);
        EXPECT_FALSE(hasLatinLetters(errorText())) << errorText().toStdString();
        EXPECT_EQ(retryButton() != nullptr, c.retry);
        // Every page has its way on: a try again, or else the restore its text asks for.
        EXPECT_EQ(find<QPushButton>(QStringLiteral("startupRestoreButton")) != nullptr, !c.retry);
        if (c.retry) {
            // The failure was not kept for the run: once its cause is gone, a tap goes on.
            waitUntilTheWorkerIsIdle();
            fault.reset();
            if (c.mend) c.mend(file());
            QTest::mouseClick(retryButton(), Qt::LeftButton);
            EXPECT_TRUE(waitForScreen(RootScreen::modeChooser));
            EXPECT_EQ(oldversions::userVersionOfFile(file()), 15);
        }
        stop();
        fault.reset();
    }
}

// A tap on "جرّب تاني" once the disk has room again is a try of its own, even while a try that
// met the full disk before the room was made is still going on: it is not failed with that try's
// failure.
TEST_F(StartupFailure, ATapOnceTheDiskHasRoomTriesAgainWhileAnOlderTryIsStillFailing) {
    struct LetGoAtTheEnd {
        ~LetGoAtTheEnd() { FileCallFaults::letGo(); }
    } letGoAtTheEnd;
    auto fault =
        std::make_unique<FileCallFaults>(FileCallFaults::Fault::fullDisk, folders.documents());
    start();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(errorText(), settingsPrefix + storageText);
    waitUntilTheWorkerIsIdle();
    // A request in the background tries to open the file and is held where the disk refuses it.
    FileCallFaults::holdNextFailure();
    QFuture<void> background = scope().database().run([](Db&) {});
    ASSERT_TRUE(FileCallFaults::waitUntilHeld());
    // The disk has room again, and the tap comes while that try is still going on.
    fault.reset();
    QTest::mouseClick(retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return scope().database().connection().requestsWaiting() > 0; }));
    FileCallFaults::letGo();
    EXPECT_THROW(awaitFuture(background), std::exception);
    EXPECT_TRUE(waitForScreen(RootScreen::modeChooser));
    EXPECT_EQ(oldversions::userVersionOfFile(file()), 15);
}

// A start in merchant mode clears what a killed run left in the photos folder.
TEST_F(StartupPath, TheStartSweepsWhatAKilledRunLeftInThePhotosFolder) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, QStringLiteral("1234"), {}, {}}});
    const QString photos = folders.documents() + QStringLiteral("/صور_العملاء");
    QDir().mkpath(photos);
    const QStringList left{QStringLiteral(".جديدة-feed.tmp"), QStringLiteral("عميل-4-زيادة-1.jpg")};
    for (const QString& name : left) {
        QFile file(photos + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-600),
                                     QFileDevice::FileModificationTime));
    }
    start();
    ASSERT_TRUE(waitForScreen(RootScreen::signIn));
    // Not asked for here: the start itself runs the sweep.
    EXPECT_TRUE(waitUntil([&] {
        for (const QString& name : left)
            if (QFile::exists(photos + QLatin1Char('/') + name)) return false;
        return true;
    }));
}

TEST_F(StartupFailure, AReadOnlyFolderStopsTheAutomaticSignInWithTheReadOnlySentence) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, {}, {}, {}}});
    auto fault = std::make_unique<FileCallFaults>(FileCallFaults::Fault::readOnlyFolder,
                                                  folders.documents());
    start();
    // Reading works; signing in writes the time of the sign-in, which the folder refuses.
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(errorText(), readOnlySentence());
    ASSERT_NE(retryButton(), nullptr);
    shot("startup-read-only-folder");
    fault.reset();
    QTest::mouseClick(retryButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForScreen(RootScreen::merchantShell));
}

// A lock another program holds as the start reads the file is waited for: let go while the
// start waits (right after the start first met it), the chooser comes without an error page.
TEST_F(StartupFailure, ALockHeldAtStartUpIsWaitedFor) {
    {
        Db opened = Db::open(file());
        runOpeningSequence(opened, buildMigrationPlan());
    }
    std::optional<HeldLock> lock(std::in_place, file());
    start();
    bool sawError = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            sawError = sawError || (gate() && gate()->currentScreen() == RootScreen::error);
            return gate() && gate()->currentScreen() == RootScreen::modeChooser;
        },
        15000));
    EXPECT_FALSE(sawError);
    // The start met the lock, and the chooser came after it was let go: the start waited.
    EXPECT_TRUE(lock->metThenLetGo());
    lock.reset();
}

// The error page of a lock goes on by itself once the lock is let go: no tap needed. A
// failure that needs the user (a read-only folder) waits for the tap.
TEST_F(StartupFailure, ALockHeldPastTheWaitGoesOnByItselfOnceItIsLetGo) {
    Db holder = Db::open(file());
    runOpeningSequence(holder, buildMigrationPlan());
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    start();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(errorText(), settingsPrefix + busyText);
    ASSERT_NE(retryButton(), nullptr);
    // Still held: a try of its own (the settings load again, then fail again) keeps the same
    // page up the whole time, never the loading page or a screen behind it.
    bool leftTheErrorPage = false;
    bool triedAgain = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            leftTheErrorPage = leftTheErrorPage || gate()->currentScreen() != RootScreen::error;
            const auto& settings = settingsProvider(scope()).state();
            triedAgain = triedAgain || settings.isLoading();
            return triedAgain && settings.hasError();
        },
        60000));
    EXPECT_FALSE(leftTheErrorPage);
    EXPECT_EQ(errorText(), settingsPrefix + busyText);
    holder.execute(QStringLiteral("COMMIT"));
    EXPECT_TRUE(waitForScreen(RootScreen::modeChooser, 60000));
}

// A file held by another program past the start's wait, the check of the file as well as the
// opening: the check has not answered, so nothing writes the file (no upgrade, no sign-in
// stamp) while the lock's page shows; once the lock goes, the page's own try runs the check again
// with the rest of the start. A damaged file found then is left as found, with one copy equal
// to it, and its question comes as at any start; a sound one signs its lone user in.
struct LockedStart {
    const char* name;
    int version;   // of the file as found
    bool damaged;  // the payments' root page
};

class StartupBehindALock : public StartupFailure,
                           public ::testing::WithParamInterface<LockedStart> {
  protected:
    // What a run learnt of its file is kept for the process: the next test starts unchecked.
    ~StartupBehindALock() override {
        window.reset();
        awaitFuture(liveFileCheckEnded());
        resetDamagedFileState();
    }
    // One manager without a PIN, in merchant mode, in a file of the version.
    void prepareFile(const LockedStart& c) {
        resetDamagedFileState();
        if (c.version == 15) {
            prepareShop({{QStringLiteral("منى"), UserRole::manager, {}, {}, {}}});
            Db db = Db::open(file());
            oldversions::insertSampleRows(db);
        } else {
            oldversions::buildDatabaseFile(file(), c.version);
            Db db = Db::open(file());
            oldversions::insertSampleRows(db);
            oldversions::insertRow(
                db, QStringLiteral("app_settings"),
                {{QStringLiteral("key"), SqlValue(QStringLiteral("app_mode"))},
                 {QStringLiteral("value"), SqlValue(QStringLiteral("merchant"))}});
            oldversions::insertRow(db, QStringLiteral("app_users"),
                                   {{QStringLiteral("name"), SqlValue(QStringLiteral("منى"))},
                                    {QStringLiteral("role"), SqlValue(std::int64_t{0})},
                                    {QStringLiteral("permissions"), SqlValue(std::int64_t{255})},
                                    {QStringLiteral("pin_hash"), SqlValue(QString())},
                                    {QStringLiteral("pin_salt"), SqlValue(QString())}});
        }
        if (c.damaged) damageTablePage(file(), QStringLiteral("payments"), folders.temporary());
    }
    QStringList keptCopies() const {
        return QDir(folders.documents())
            .entryList({QStringLiteral("morvek.sqlite.تالف-*")}, QDir::Files);
    }
};

TEST_P(StartupBehindALock, NothingWritesTheFileUntilTheCheckHasReadItOnceTheLockGoes) {
    const LockedStart& c = GetParam();
    prepareFile(c);
    const QByteArray asFound = fileBytes(file());
    std::optional<HeldLock> lock(std::in_place, file(), HeldLock::Hold::untilLetGo);
    start();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(errorText(), settingsPrefix + busyText);
    // The check gave up on the lock too: it has not answered, and the page stays the lock's.
    ASSERT_TRUE(waitUntil([&] { return fileDamageProvider(scope()).state().hasError(); }));
    EXPECT_EQ(damagedFileState().condition, LiveFileCondition::unanswered);
    ASSERT_NE(retryButton(), nullptr);
    EXPECT_EQ(fileBytes(file()), asFound);
    EXPECT_TRUE(keptCopies().isEmpty());

    lock->letGo();
    if (c.damaged && c.version < 15) {
        // The upgrade waits for the user's choice: the question, over the page that says so.
        ASSERT_TRUE(
            waitUntil([&] { return find(QStringLiteral("damagedFileGoOn")) != nullptr; }, 30000));
        shot("startup-damaged-file-after-a-lock");
    } else {
        // The lone user is signed in; a damaged file shows its banner, and its first write asks.
        ASSERT_TRUE(waitForScreen(RootScreen::merchantShell, 30000));
    }
    ASSERT_TRUE(waitUntil([&] { return fileDamageProvider(scope()).state().hasValue(); }));
    EXPECT_EQ(*fileDamageProvider(scope()).state().value(), c.damaged);
    waitUntilTheWorkerIsIdle();
    if (c.damaged) {
        EXPECT_EQ(fileBytes(file()), asFound);
        ASSERT_EQ(keptCopies().size(), 1);
        ASSERT_TRUE(damagedFileState().keptCopy);
        EXPECT_EQ(fileBytes(*damagedFileState().keptCopy), asFound);
        EXPECT_TRUE(damagedFileQuestionPending());
    } else {
        EXPECT_TRUE(keptCopies().isEmpty());
        ASSERT_EQ(usersInFile().size(), 1u);
        EXPECT_EQ(usersInFile().front().lastLoginAt, clock->now());
    }
    stop();
    lock.reset();
}

INSTANTIATE_TEST_SUITE_P(Files, StartupBehindALock,
                         ::testing::Values(LockedStart{"version10DamagedPage", 10, true},
                                           LockedStart{"version15DamagedPage", 15, true},
                                           LockedStart{"version15Sound", 15, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sign-in's stamp follows the start-up check's answer however long the check reads: a
// read-only folder stops the automatic sign-in with its sentence also when the check is still
// reading as the sign-in comes.
TEST_F(StartupFailure, AReadOnlyFolderStopsTheSignInAlsoWhenTheCheckReadsLong) {
    prepareShop({{QStringLiteral("منى"), UserRole::manager, {}, {}, {}}});
    auto fault = std::make_unique<FileCallFaults>(FileCallFaults::Fault::readOnlyFolder,
                                                  folders.documents());
    std::optional<HeldFileCheck> held(std::in_place);
    start();
    ASSERT_TRUE(waitUntil([&] { return held->paused(); }));
    // The users are read beside the check, and the sign-in of the lone one begins.
    ASSERT_TRUE(waitUntil([&] { return usersListProvider(scope()).state().hasValue(); }));
    for (int round = 0; round < 4; ++round) {
        waitUntilTheWorkerIsIdle();
        runPostedEvents();
    }
    // It waits for the check's answer: nobody is signed in yet, and the loading page stays.
    EXPECT_FALSE(currentUserProvider(scope()).signedIn());
    EXPECT_EQ(gate()->currentScreen(), RootScreen::autoSignIn);
    held->release();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(errorText(), readOnlySentence());
    ASSERT_NE(retryButton(), nullptr);
    EXPECT_FALSE(currentUserProvider(scope()).signedIn());
    waitUntilTheWorkerIsIdle();
    fault.reset();
    QTest::mouseClick(retryButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForScreen(RootScreen::merchantShell));
    held.reset();
}

TEST_F(StartupFailure, ALockHeldPastTheWaitOffersATryAgainThatGoesOn) {
    Db holder = Db::open(file());
    runOpeningSequence(holder, buildMigrationPlan());
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    start();
    ASSERT_TRUE(waitForErrorPage());
    EXPECT_EQ(errorText(), settingsPrefix + busyText);
    ASSERT_NE(retryButton(), nullptr);
    holder.execute(QStringLiteral("COMMIT"));
    QTest::mouseClick(retryButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForScreen(RootScreen::modeChooser));
}

}  // namespace
