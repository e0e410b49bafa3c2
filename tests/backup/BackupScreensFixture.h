#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

#include "backup/BackupFiles.h"
#include "backup/BackupProviders.h"
#include "backup/CreateBackup.h"
#include "backup/DamagedFile.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SnackBar.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeBackupServices.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/HomeShop.h"
#include "testkit/Screenshot.h"
#include "testkit/Widgets.h"

// The small shop of the home tests behind a shown window with the application's navigator, the
// manager signed in, and fakes of the process exit, the backup file picker, the share sheet and
// the clipboard: for the backup screen and the first-run restore.
class BackupScreensTest : public HomeShopFixture {
  protected:
    void SetUp() override {
        HomeShopFixture::SetUp();
        resetDamagedFileState();
        Platform::setProcessExit(exits);
        Platform::setBackupFilePicker(picker);
        Platform::setShareSheet(shares);
        Platform::setClipboard(clipboard);
        fillShop();
        signIn(UserRole::manager);
        host = std::make_unique<UiHost>();
        navigator = fillWithNavigator(host->window.get());
        navigator->push(new QWidget);  // the first page, never popped
        appNavigatorKey().attach(navigator);
    }
    void TearDown() override {
        // The pages and their dialogs go before the scope they hold on to.
        host.reset();
        runPostedEvents();
        HomeShopFixture::TearDown();
        resetDamagedFileState();
    }

    // The shop the test works on: the home tests' small one unless a test brings its own.
    virtual void fillShop() { buildShop(); }

    QWidget* window() const { return host->window.get(); }

    // A file in the backup folder with the content and the modification time.
    QString placeFile(const QString& name, const QByteArray& bytes, const QDateTime& modified) {
        const QString path = backupFolder() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
        f.write(bytes);
        f.close();
        setModified(path, modified);
        return path;
    }
    static void setModified(const QString& path, const QDateTime& modified) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << qPrintable(path);
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // A file outside the backup folder, as the user would pick it.
    QString outsideFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folders.root() + QStringLiteral("/picked"));
        const QString path = folders.root() + QStringLiteral("/picked/") + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A real backup of the shop as it is now, dated as given.
    BackupFile takeRealBackup(const QDateTime& modified) {
        BackupFile made = awaitTask(createBackup(BackupOptions{.prune = false}));
        setModified(made.file, modified);
        made.modifiedAt = modified;
        return made;
    }
    QDateTime now() const { return clock->now(); }
    QDateTime daysAgo(int days) const { return now().addDays(-days); }

    // Every file under Documents (relative path -> content).
    std::map<QString, QByteArray> documentsTree() const {
        std::map<QString, QByteArray> tree;
        const QDir root(folders.documents());
        QDirIterator it(folders.documents(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
            tree[root.relativeFilePath(path)] = f.readAll();
        }
        return tree;
    }

    // The widget of the object name shown in the window (dialogs included), or null.
    template <class W = QWidget>
    W* shown(const char* name) const {
        return findShown<W>(window(), name);
    }
    bool click(const char* name) {
        auto* b = shown<QAbstractButton>(name);
        if (!b || !b->isEnabled()) return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    bool snackSays(const QString& text) const {
        return waitUntil([&] { return shownSnackText(window()) == text; });
    }
    // Runs the press, then waits for a new snack bar (not the one shown before it) saying text.
    bool pressShowsNewSnack(const QString& text, const std::function<void()>& press) const {
        const QPointer<SnackBar> earlier = SnackBar::current(window());
        press();
        return waitUntil([&] {
            SnackBar* now = SnackBar::current(window());
            return now && now != earlier && now->text() == text;
        });
    }

    // A screenshot of the window made tall enough for the whole page to show.
    void shootTall(const QString& name, int height = 2100) {
        const QSize before = window()->size();
        window()->resize(before.width(), height);
        runPostedEvents();
        waitForAnimations(window());
        saveScreenshot(*window(), name);
        window()->resize(before);
        runPostedEvents();
    }

    std::shared_ptr<FakeProcessExit> exits = std::make_shared<FakeProcessExit>();
    std::shared_ptr<FakeBackupFilePicker> picker = std::make_shared<FakeBackupFilePicker>();
    std::shared_ptr<FakeShareSheet> shares = std::make_shared<FakeShareSheet>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    Navigator* navigator = nullptr;
};
