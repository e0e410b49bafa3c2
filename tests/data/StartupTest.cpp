// The program's start: the database file is created or upgraded at once, and the root gate
// shows the mode chooser or the start-up error.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include "data/AppDatabase.h"
#include "data/DatabaseTooNewError.h"
#include "home/ui/RootGate.h"
#include "kit/Navigator.h"
#include "shell/AppScope.h"
#include "shell/FriendlyError.h"
#include "shell/ui/AppMain.h"
#include "testkit/AwaitFuture.h"
#include "testkit/OldDatabases.h"
#include "testkit/Screenshot.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"
#include "testkit/Wait.h"

namespace {

class StartupTest : public ::testing::Test {
  protected:
    TempFolders folders;
    QString file = folders.documentsFile(QStringLiteral("morvek.sqlite"));
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();

    // Waits until the first statement of the run has been answered (the worker answers in
    // order, so a later statement's answer comes after it) and the gate shows what it decided:
    // the mode chooser or the start-up error.
    void waitForFirstStatement() {
        auto* scope = window->findChild<AppScope*>();
        ASSERT_NE(scope, nullptr);
        try {
            awaitFuture(scope->database().run([](Db&) {}));
        } catch (const std::exception&) {
            // The same failure as the first statement's; the page tells it.
        }
        // The start-up coroutine resumes on a later turn.
        waitUntil([this] {
            return window->findChild<QWidget*>(QStringLiteral("modeChooserScreen")) != nullptr ||
                   page("startupErrorPage") != nullptr;
        });
    }

    QLabel* page(const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); }
};

TEST_F(StartupTest, CreatesTheDatabaseAtOnceAndShowsTheModeChooser) {
    appMain(*window, {});
    waitForFirstStatement();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(oldversions::userVersionOfFile(file), 15);
    // The root gate is the navigator's first page; a fresh file has no mode yet.
    ASSERT_NE(appNavigatorKey().navigator(), nullptr);
    auto* gate = qobject_cast<RootGate*>(appNavigatorKey().navigator()->firstPage());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(appNavigatorKey().navigator()->topPage(), gate);
    QWidget* chooser = window->findChild<QWidget*>(QStringLiteral("modeChooserScreen"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(gate->isAncestorOf(chooser));
    EXPECT_EQ(page("startupErrorPage"), nullptr);
    window->resize(720, 1024);
    waitForAnimations(window.get());
    saveScreenshot(*window, QStringLiteral("startup-mode-chooser"));
}

TEST_F(StartupTest, UpgradesAnOlderFileAtOnce) {
    oldversions::buildDatabaseFile(file, 7);
    appMain(*window, {});
    waitForFirstStatement();
    EXPECT_EQ(oldversions::userVersionOfFile(file), 15);
    EXPECT_EQ(page("startupErrorPage"), nullptr);
}

TEST_F(StartupTest, NewerFileShowsTheNewerVersionMessageAndStaysUntouched) {
    {
        Db db = Db::open(file);
        db.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)"));
        db.execute(QStringLiteral("PRAGMA user_version = 16"));
    }
    const QByteArray before = fileBytes(file);
    appMain(*window, {});
    window->resize(720, 1024);
    waitForFirstStatement();
    QLabel* error = page("startupErrorPage");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), newerDataVersionMessage(16, 15));
    ASSERT_NE(appNavigatorKey().navigator(), nullptr);
    EXPECT_TRUE(appNavigatorKey().navigator()->topPage()->isAncestorOf(error));
    EXPECT_EQ(appNavigatorKey().navigator()->depth(), 1);
    saveScreenshot(*window, QStringLiteral("startup-newer-data"));
    window.reset();  // closes the database
    EXPECT_EQ(fileBytes(file), before);
}

TEST_F(StartupTest, OtherFailuresShowTheStartupErrorText) {
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    appMain(*window, {});
    waitForFirstStatement();
    QLabel* error = page("startupErrorPage");
    ASSERT_NE(error, nullptr);
    // SQLite's own text ("file is not a database") never reaches the screen.
    EXPECT_EQ(error->text(), QStringLiteral("مشكلة في قراءة الإعدادات: ") + notADatabaseSentence());
}

TEST_F(StartupTest, WindowClosedBeforeTheAnswerIsLeftAlone) {
    oldversions::buildDatabaseFile(file, 14);
    appMain(*window, {});
    window.reset();  // before the deferred start has even run
    // Nothing may go wrong while the start's answers come back to nobody.
    spinEventLoop(100);
    SUCCEED();
}

}  // namespace
