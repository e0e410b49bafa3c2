#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "platform/WholeFile.h"
#include "testkit/FileCallFaults.h"
#include "testkit/PhotoFiles.h"
#include "testkit/SqlHelpers.h"
#include "testkit/TempFolders.h"

namespace {

// The system's error a write threw (none when it did not throw; operation_canceled for a throw
// of another kind).
std::error_code errorOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::filesystem::filesystem_error& e) {
        return e.code();
    } catch (const std::exception&) {
        return std::make_error_code(std::errc::operation_canceled);
    }
    return {};
}

// A file an outside writer makes through the C library's streams, as a workbook library does.
void writeThroughStream(const QString& path, const QByteArray& bytes) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) throw std::runtime_error("fopen");
    const bool wrote = std::fwrite(bytes.constData(), 1, bytes.size(), file) ==
                       static_cast<std::size_t>(bytes.size());
    std::fclose(file);
    if (!wrote) throw std::runtime_error("fwrite");
}

// Each form of the write, of the bytes, at the path.
struct WriteForm {
    const char* name;
    std::function<void(const QString& path, const QByteArray& bytes)> write;
    bool replacesAside;  // written aside and renamed: an older file stays as it was
};

const WriteForm writeForms[] = {
    {"the bytes", [](const QString& path, const QByteArray& bytes) { writeWholeFile(path, bytes); },
     true},
    {"in pieces",
     [](const QString& path, const QByteArray& bytes) {
         writeWholeFile(path, [&bytes](QIODevice& file) {
             for (qsizetype at = 0; at < bytes.size(); at += 1000)
                 if (file.write(bytes.mid(at, 1000)) < 0) return false;
             return true;
         });
     },
     true},
    {"by an outside writer",
     [](const QString& path, const QByteArray& bytes) {
         writeWholeFileThrough(
             path, [&bytes](const QString& temporary) { writeThroughStream(temporary, bytes); });
     },
     true},
    {"in place",
     [](const QString& path, const QByteArray& bytes) {
         writeFileInPlace(path,
                          [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
     },
     false},
};

}  // namespace

TEST(WholeFile, EachFormWritesTheWholeFileAndLeavesNothingElse) {
    TempFolders home;
    const QString folder = home.documents();
    const QByteArray bytes(40000, 'x');
    for (const WriteForm& form : writeForms) {
        SCOPED_TRACE(form.name);
        const QString path = folder + QStringLiteral("/تقرير.csv");
        writeBytes(path, "older");
        form.write(path, bytes);
        EXPECT_EQ(fileBytes(path), bytes);
        EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("تقرير.csv")});
    }
}

// A full disk fails the write with its error (Qt's QSaveFile said yes to a small one of these),
// a folder that may not be written with its own; nothing is left but an older file, as it was.
TEST(WholeFile, ADiskThatRefusesTheWriteLeavesNothingAndTellsItsCause) {
    TempFolders home;
    const QString folder = home.documents();
    const QString path = folder + QStringLiteral("/تقرير.csv");
    for (const RefusingDisk& f : refusingDisks)
        for (const WriteForm& form : writeForms)
            for (const bool older : {false, true})
                for (const qsizetype size : {qsizetype(10), qsizetype(16384), qsizetype(100000)}) {
                    SCOPED_TRACE(std::string(f.name) + ", " + form.name +
                                 (older ? ", over an older file" : "") + ", " +
                                 std::to_string(size) + " bytes");
                    // Writing in place over an older file is the file itself: a folder that may
                    // not be written lets it be written.
                    if (!form.replacesAside && older &&
                        f.fault == FileCallFaults::Fault::readOnlyFolder)
                        continue;
                    QFile::remove(path);
                    if (older) writeBytes(path, "older");
                    std::error_code error;
                    {
                        FileCallFaults fault(f.fault, folder, FileCallFaults::Reach::everyFile);
                        error = errorOf([&] { form.write(path, QByteArray(size, 'x')); });
                    }
                    // An outside writer's failed write is its own error (the workbook's
                    // sentence), not the system's.
                    const bool itsOwn = std::string(form.name) == "by an outside writer" &&
                                        f.fault == FileCallFaults::Fault::fullDisk;
                    EXPECT_EQ(error, itsOwn ? std::make_error_code(std::errc::operation_canceled)
                                            : std::make_error_code(f.cause));
                    if (older && form.replacesAside) {
                        EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("تقرير.csv")});
                        EXPECT_EQ(fileBytes(path), QByteArray("older"));
                    } else {
                        EXPECT_EQ(folderEntries(folder), QStringList{})
                            << folderEntries(folder).join(QLatin1Char(' ')).toStdString();
                    }
                }
}

TEST(WholeFile, AnOutsideWriterThatFailsOrWritesNothingLeavesNothing) {
    TempFolders home;
    const QString path = home.documents() + QStringLiteral("/دفتر.xlsx");
    EXPECT_THROW(writeWholeFileThrough(
                     path, [](const QString&) { throw std::runtime_error("the writer's own"); }),
                 std::runtime_error);
    EXPECT_EQ(folderEntries(home.documents()), QStringList{});
    EXPECT_EQ(errorOf([&] { writeWholeFileThrough(path, [](const QString&) {}); }),
              std::make_error_code(std::errc::io_error));
    EXPECT_EQ(folderEntries(home.documents()), QStringList{});
}

TEST(WholeFile, AWriteThatGivesUpOrThrowsLeavesNothing) {
    TempFolders home;
    const QString path = home.documents() + QStringLiteral("/تقرير.csv");
    EXPECT_EQ(errorOf([&] {
                  writeWholeFile(path, [](QIODevice& file) {
                      file.write("half");
                      return false;
                  });
              }),
              std::make_error_code(std::errc::io_error));
    EXPECT_EQ(folderEntries(home.documents()), QStringList{});
    EXPECT_THROW(writeWholeFile(path,
                                [](QIODevice& file) -> bool {
                                    file.write("half");
                                    throw std::logic_error("the caller's");
                                }),
                 std::logic_error);
    EXPECT_EQ(folderEntries(home.documents()), QStringList{});
}

TEST(WholeFile, PermissionsOfTheUserAloneOrOfTheFileReplaced) {
    TempFolders home;
    ASSERT_TRUE(QDir().mkpath(home.applicationSupport()));
    const QString secret = home.applicationSupport() + QStringLiteral("/سر.bin");
    WholeFileOptions ownerOnly;
    ownerOnly.ownerOnly = true;
    writeWholeFile(secret, QByteArray("sealed"), ownerOnly);
    EXPECT_EQ(QFile::permissions(secret) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString report = home.documents() + QStringLiteral("/تقرير.csv");
    writeBytes(report, "older");
    const QFileDevice::Permissions chosen = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(report, chosen));
    writeWholeFile(report, QByteArray("newer"));
    EXPECT_EQ(QFile::permissions(report) &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              chosen);
}

// Every write is synced before it is put in place, and the folder after.
TEST(WholeFile, TheFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
    TempFolders home;
    const QString path = home.documents() + QStringLiteral("/تقرير.csv");
    QStringList synced;
    setSyncObserverForTesting([&](const QString& p) {
        synced << p;
        // At the file's sync its final name is not taken yet.
        if (p != home.documents()) {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
    });
    writeWholeFile(path, QByteArray("bytes"));
    setSyncObserverForTesting({});
    ASSERT_EQ(synced.size(), 2);
    EXPECT_EQ(QFileInfo(synced[0]).absolutePath(), home.documents());
    EXPECT_TRUE(QFileInfo(synced[0]).fileName().endsWith(QStringLiteral(".part")));
    EXPECT_EQ(synced[1], home.documents());
}
