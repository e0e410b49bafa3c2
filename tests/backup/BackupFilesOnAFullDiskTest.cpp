#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <string>

#include "backup/BackupFileOps.h"
#include "backup/BackupZip.h"
#include "backup/DeviceIdentity.h"
#include "shell/FileSystemError.h"
#include "shell/FriendlyError.h"
#include "testkit/FileCallFaults.h"
#include "testkit/PhotoFiles.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"

// Each file the backup work writes, on a full disk: a FileSystemError of the storage cause (the
// sentence of a full disk), and nothing left in the folder it was written in but what was there
// before, as it was.
TEST(BackupFilesOnAFullDisk, EveryWriteFailsWithTheStorageSentenceAndLeavesNothing) {
    TempFolders home;
    const QString source = home.root() + QStringLiteral("/مصدر.sqlite");
    writeBytes(source, QByteArray(50000, 's'));
    const QString photo = writeTestPicture(home.root() + QStringLiteral("/صورة.jpg"));
    const QString zip = home.root() + QStringLiteral("/نسخة.zip");
    writeBackupZip(zip, source, {photo});
    const QString folder = home.documents() + QStringLiteral("/نسخ");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString older = folder + QStringLiteral("/علامة");
    struct Write {
        const char* name;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"a marker written aside", [&] { writeFileAtomically(older, QByteArray(10, 'm')); }},
        {"a copy of a file (a backup, an import)",
         [&] { copyFileSynced(source, folder + QStringLiteral("/نسخة.part")); }},
        {"an unpacked database",
         [&] { BackupArchive(zip).extractDatabase(folder + QStringLiteral("/قاعدة.sqlite")); }},
        {"an unpacked photo",
         [&] {
             const BackupArchive archive(zip);
             archive.extractPhoto(archive.photos().front(), folder + QStringLiteral("/صورة.jpg"));
         }},
        {"a backup zip",
         [&] { writeBackupZip(folder + QStringLiteral("/جديدة.zip"), source, {photo}); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        writeBytes(older, "older");
        QString sentence;
        {
            FileCallFaults full(FileCallFaults::Fault::fullDisk, folder,
                                FileCallFaults::Reach::everyFile);
            try {
                w.write();
                ADD_FAILURE() << "written on a full disk";
            } catch (const FileSystemError& e) {
                EXPECT_EQ(e.cause(), FileSystemError::Cause::storage);
                sentence = friendlyError(e);
            }
        }
        EXPECT_EQ(sentence,
                  QStringLiteral("في مشكلة في التخزين على الجهاز — اتأكد إن فيه مساحة فاضية."));
        EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("علامة")});
        EXPECT_EQ(fileBytes(older), QByteArray("older"));
    }
}

// The computer's identity that a full disk refuses is kept for the run, and no empty file is
// left for the next run to read.
TEST(BackupFilesOnAFullDisk, TheDeviceIdentityIsKeptForTheRunAndLeavesNoFile) {
    TempFolders home;
    ASSERT_TRUE(QDir().mkpath(home.applicationSupport()));
    resetDeviceIdentityCache();
    QString made;
    {
        FileCallFaults full(FileCallFaults::Fault::fullDisk, home.applicationSupport(),
                            FileCallFaults::Reach::everyFile);
        made = deviceIdentity();
    }
    EXPECT_EQ(made.size(), 16);
    EXPECT_EQ(deviceIdentity(), made);
    EXPECT_EQ(folderEntries(home.applicationSupport()), QStringList{});
    // With room again the next run writes its own.
    resetDeviceIdentityCache();
    const QString next = deviceIdentity();
    resetDeviceIdentityCache();
    EXPECT_EQ(deviceIdentity(), next);
    resetDeviceIdentityCache();
}
