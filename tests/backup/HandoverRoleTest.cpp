/*
 * Checks the stored hand-over role and the question it can put before a write. A role lives in two
 * places, a cache kept for the run and a text file in the application support folder: a load fills
 * the cache from the file, a write goes to both. Resetting the cache plays a program restart, so a
 * load after a reset shows what the file holds, while a load without one shows the cache. The
 * later tests follow canWriteHere as it turns the role into a go-ahead or a modal question whose
 * answer arrives through a task.
 */
#include "backup/HandoverRole.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "kit/HandoverGate.h"
#include "kit/ModalRoute.h"
#include "testkit/AwaitTask.h"
#include "testkit/FileCallFaults.h"
#include "testkit/PhotoFiles.h"
#include "testkit/TempFolders.h"
#include "testkit/UiHost.h"
#include "testkit/WidgetFixture.h"

namespace {

class HandoverRoleTest : public WidgetFixture {
  protected:
    // The cache outlives a fixture object, so it is emptied on both sides of a test; a role left
    // behind would be returned without reading the new test's file.
    void SetUp() override { resetHandoverRoleCache(); }
    void TearDown() override { resetHandoverRoleCache(); }

    // Writes the bytes past writeHandoverRole, so the cache keeps its old value. The folder is
    // made first because QFile does not create missing folders.
    void writeFile(const QByteArray& content) {
        QDir().mkpath(folders.applicationSupport());
        QFile file(*handoverRoleFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TempFolders folders;
};

TEST_F(HandoverRoleTest, RoleFileLivesInTheApplicationSupportFolder) {
    ASSERT_TRUE(handoverRoleFile().has_value());
    EXPECT_EQ(*handoverRoleFile(),
              folders.applicationSupport() + QStringLiteral("/دور-التسليم.txt"));
}

struct FileCase {
    const char* content;  // nullptr: no file
    HandoffRole expected;
};

TEST_F(HandoverRoleTest, FileContentGivesTheRole) {
    // Surrounding whitespace is ignored but case counts: "  notHolder\n" gives notHolder, while
    // "Holder" falls back to unknown like any other text.
    const FileCase cases[] = {
        {nullptr, HandoffRole::unknown},
        {"holder", HandoffRole::holder},
        {"  notHolder\n", HandoffRole::notHolder},
        {"unknown", HandoffRole::unknown},
        {"", HandoffRole::unknown},
        {"Holder", HandoffRole::unknown},
        {"giver", HandoffRole::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        // Without this reset the notHolder row would still get holder, cached by the row before
        // it.
        resetHandoverRoleCache();
        QFile::remove(*handoverRoleFile());
        // An empty string still makes a file, so the "" row tests an empty file and only nullptr
        // tests a missing one.
        if (c.content) writeFile(c.content);
        EXPECT_EQ(loadHandoverRole(), c.expected);
        EXPECT_EQ(cachedHandoverRole(), c.expected);
    }
}

TEST_F(HandoverRoleTest, RoleIsReadOnceAndWrittenThrough) {
    writeFile("notHolder");
    EXPECT_EQ(loadHandoverRole(), HandoffRole::notHolder);
    writeFile("holder");  // a changed file is not read again in the same run
    EXPECT_EQ(loadHandoverRole(), HandoffRole::notHolder);

    writeHandoverRole(HandoffRole::holder);
    EXPECT_EQ(loadHandoverRole(), HandoffRole::holder);
    resetHandoverRoleCache();
    EXPECT_EQ(loadHandoverRole(), HandoffRole::holder);  // the next run reads the written file
}

TEST_F(HandoverRoleTest, WriteCreatesTheFolderAndAFailedWriteKeepsTheCache) {
    QDir(folders.applicationSupport()).removeRecursively();
    writeHandoverRole(HandoffRole::notHolder);
    QFile file(*handoverRoleFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("notHolder"));
    file.close();

    // A folder standing where the file should be: the write fails, the role stays cached.
    QFile::remove(*handoverRoleFile());
    // A directory with the file's own name cannot be opened for writing, which makes the write
    // fail without touching permissions.
    QDir().mkpath(*handoverRoleFile());
    writeHandoverRole(HandoffRole::holder);
    EXPECT_EQ(loadHandoverRole(), HandoffRole::holder);
    resetHandoverRoleCache();
    EXPECT_EQ(loadHandoverRole(), HandoffRole::unknown);
}

// A role a full disk refuses leaves no role file: not an empty one, and not the older role, which
// is no longer this computer's. The role stays cached for the run; the next start reads none.
TEST_F(HandoverRoleTest, ARoleAFullDiskRefusesLeavesNoRoleFile) {
    // Either older role, if left on disk, would be read after the reset and break the final
    // expectation of unknown.
    for (const char* older : {"notHolder", "holder"}) {
        SCOPED_TRACE(older);
        writeFile(older);
        resetHandoverRoleCache();
        {
            // The fault object lives only in this block, so the checks and the next round's
            // writeFile run after it is gone.
            FileCallFaults full(FileCallFaults::Fault::fullDisk, folders.applicationSupport(),
                                FileCallFaults::Reach::everyFile);
            writeHandoverRole(HandoffRole::unknown);
            writeHandoverRole(HandoffRole::holder);
        }
        EXPECT_EQ(loadHandoverRole(), HandoffRole::holder);
        EXPECT_EQ(folderEntries(folders.applicationSupport()), QStringList{});
        resetHandoverRoleCache();
        EXPECT_EQ(loadHandoverRole(), HandoffRole::unknown);
    }
}

TEST_F(HandoverRoleTest, BeforeTheLoadWritesGoAheadAndTheLoadStarts) {
    writeFile("notHolder");
    // The file says notHolder, yet no question comes: the role is not loaded when the call
    // decides. The call itself starts the load, so the cache has the role afterwards.
    EXPECT_TRUE(awaitTask(canWriteHere(host.window.get())));
    EXPECT_EQ(cachedHandoverRole(), HandoffRole::notHolder);
}

TEST_F(HandoverRoleTest, HolderAndUnknownWriteWithoutAQuestion) {
    for (auto role : {HandoffRole::holder, HandoffRole::unknown}) {
        writeHandoverRole(role);
        EXPECT_TRUE(awaitTask(canWriteHere(host.window.get())));
        EXPECT_EQ(ModalRoute::topOf(host.window.get()), nullptr);
    }
}

TEST_F(HandoverRoleTest, AfterAGiveEveryWriteAsks) {
    writeHandoverRole(HandoffRole::notHolder);
    enum class Answer { cancel, proceed, dismiss };
    struct Case {
        Answer answer;
        bool expected;
    };
    // Proceed comes twice because a yes covers one write only: the role stays notHolder, and the
    // next call must ask again.
    for (const Case c : {Case{Answer::cancel, false}, Case{Answer::proceed, true},
                         Case{Answer::dismiss, false}, Case{Answer::proceed, true}}) {
        // The task is kept and awaited after the click; awaiting it here would wait for an answer
        // nobody has given yet.
        auto asking = canWriteHere(host.window.get());
        waitUntil([&] { return ModalRoute::topOf(host.window.get()) != nullptr; });
        auto* route = ModalRoute::topOf(host.window.get());
        ASSERT_NE(route, nullptr);
        auto* yes = find<QPushButton>("confirmYes");
        auto* no = find<QPushButton>("confirmNo");
        ASSERT_NE(yes, nullptr);
        EXPECT_EQ(yes->text(), QStringLiteral("سجّل برضه"));
        EXPECT_EQ(no->text(), QStringLiteral("إلغاء"));
        if (c.answer == Answer::cancel) QTest::mouseClick(no, Qt::LeftButton);
        if (c.answer == Answer::proceed) QTest::mouseClick(yes, Qt::LeftButton);
        // A click near the route's corner lands beside the dialog's buttons, and closing the
        // question that way counts as a no.
        if (c.answer == Answer::dismiss) QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(awaitTask(std::move(asking)), c.expected);
    }
    writeHandoverRole(HandoffRole::holder);  // work taken back
    EXPECT_TRUE(awaitTask(canWriteHere(host.window.get())));
}

TEST_F(HandoverRoleTest, AScreenClosedWhileAskingGetsFalse) {
    writeHandoverRole(HandoffRole::notHolder);
    auto* screen = new QWidget(host.window.get());
    screen->resize(300, 300);
    screen->show();
    auto asking = canWriteHere(screen);
    waitUntil([&] { return find<QPushButton>("confirmYes") != nullptr; });
    auto* yes = find<QPushButton>("confirmYes");
    ASSERT_NE(yes, nullptr);
    // The question outlives the screen that asked, so yes can still be clicked. The answer must be
    // false even then, or the caller would go on with a destroyed widget.
    delete screen;
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_FALSE(awaitTask(std::move(asking)));
    EXPECT_FALSE(awaitTask(canWriteHere(nullptr)));
}

}  // namespace
