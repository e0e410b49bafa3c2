// Every failure a user can meet on a file, a backup zip, the network or Drive reads as a whole
// Arabic sentence: no text of the system or of Google, in any language, reaches the screen.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QRegularExpression>
#include <filesystem>
#include <functional>
#include <system_error>

#include "backup/BackupFileOps.h"
#include "backup/BackupZip.h"
#include "backup/CreateBackup.h"
#include "backup/DriveBackups.h"
#include "backup/DriveError.h"
#include "backup/GoogleHttp.h"
#include "backup/RestoreBackup.h"
#include "data/Sqlite.h"
#include "platform/ShareSheet.h"
#include "shell/FileSystemError.h"
#include "shell/FriendlyError.h"
#include "shell/NetworkError.h"
#include "testkit/TempFolders.h"

namespace {

// A system's text as an Arabic Windows writes it, and one as an English system does.
const QString arabicSystemText = QStringLiteral("تم رفض الوصول.");
const QString englishSystemText = QStringLiteral("Access is denied.");

bool holdsLatinLetter(const QString& text) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return latin.match(text).hasMatch();
}

bool holdsArabicLetter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A) return true;
    return false;
}

// The texts checked, each with where it came from; a text given word for word with a Latin word
// in it (the ".zip" of a backup's name) names that word.
struct Shown {
    std::string from;
    QString text;
    QString givenLatinWord = QString();
};

template <class Error>
QString friendlyOf(const Error& error) {
    return friendlyError(std::make_exception_ptr(error));
}

// What a Drive step shows for the failure thrown inside it.
QString driveTextOf(const QString& prefix, const std::function<void()>& fail) {
    try {
        try {
            fail();
        } catch (...) {
            rethrowAsDriveError(prefix, offlineSentence());
        }
    } catch (const DriveError& error) {
        return error.message();
    } catch (...) {
        return friendlyError(std::current_exception());
    }
    return QString();
}

std::vector<std::error_code> fileErrorCodes() {
    std::vector<std::error_code> codes;
    for (const std::errc code :
         {std::errc::permission_denied, std::errc::operation_not_permitted,
          std::errc::read_only_file_system, std::errc::no_space_on_device,
          std::errc::file_too_large, std::errc::no_such_file_or_directory,
          std::errc::not_a_directory, std::errc::is_a_directory, std::errc::file_exists,
          std::errc::device_or_resource_busy, std::errc::text_file_busy, std::errc::io_error,
          std::errc::too_many_files_open, std::errc::filename_too_long,
          std::errc::directory_not_empty, std::errc::cross_device_link,
          std::errc::invalid_argument})
        codes.push_back(std::make_error_code(code));
    return codes;
}

std::vector<Shown> fileFailureTexts() {
    std::vector<Shown> out;
    for (const FileSystemError::Cause cause :
         {FileSystemError::Cause::storage, FileSystemError::Cause::readOnly,
          FileSystemError::Cause::missingSource, FileSystemError::Cause::busy,
          FileSystemError::Cause::notFound, FileSystemError::Cause::readDenied,
          FileSystemError::Cause::unreadable})
        for (const QString& system : {arabicSystemText, englishSystemText})
            out.push_back(
                {"file cause " + std::to_string(static_cast<int>(cause)),
                 friendlyOf(FileSystemError(QStringLiteral("cannot copy the photo: ") + system,
                                            QStringLiteral("/x/y"), cause))});
    for (const std::error_code& code : fileErrorCodes()) {
        const std::string name = "errno " + std::to_string(code.value());
        out.push_back({name, friendlyOf(std::filesystem::filesystem_error("copy", code))});
        out.push_back(
            {name + " (write)", friendlyOf(FileSystemError(englishSystemText, QStringLiteral("/x"),
                                                           fileFailureCause(code)))});
        out.push_back(
            {name + " (read)", friendlyOf(FileSystemError(arabicSystemText, QStringLiteral("/x"),
                                                          readFailureCause(code)))});
        out.push_back({name + " (save)", saveFailureSentence(code)});
    }
    // SQLite's failures, with its English text and with an Arabic path inside it.
    for (int code = SQLITE_ERROR; code <= SQLITE_NOTADB; ++code)
        for (const QString& text :
             {QString::fromUtf8(sqlite3_errstr(code)),
              QStringLiteral(
                  "unable to open database file: C:/Users/أحمد/Documents/morvek.sqlite")})
            out.push_back(
                {"sqlite " + std::to_string(code), friendlyOf(SqliteError(code, code, text))});
    return out;
}

std::vector<Shown> zipFailureTexts(const TempFolders& folders) {
    std::vector<Shown> out{
        {"damaged zip", cannotOpenBackupSentence()},
        {"missing zip", missingBackupSentence()},
        {"zip without data", noDatabaseEntrySentence()},
        {"unsafe zip", unsafeEntriesSentence()},
        {"oversized zip", oversizedBackupSentence()},
        {"not a backup", notABackupFileSentence(), QStringLiteral("zip")},
        {"no database to back up", noDatabaseFileSentence()},
        {"damaged snapshot", snapshotDamagedSentence()},
    };
    // Real archives that cannot be opened: one not there, one that is a folder, one of junk.
    const QString root = folders.root();
    QDir().mkpath(root + QStringLiteral("/folder.zip"));
    QFile junk(root + QStringLiteral("/junk.zip"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a zip at all");
    junk.close();
    for (const char* name : {"/gone.zip", "/folder.zip", "/junk.zip"}) {
        try {
            BackupArchive archive(root + QString::fromLatin1(name));
            ADD_FAILURE() << name << " opened as a backup";
        } catch (...) {
            out.push_back(
                {std::string("opening ") + name, friendlyError(std::current_exception())});
        }
        try {
            copyFileSynced(root + QString::fromLatin1(name), root + QStringLiteral("/copy.zip"));
            if (std::string(name) != "/junk.zip") ADD_FAILURE() << name << " was copied";
        } catch (...) {
            out.push_back(
                {std::string("copying ") + name, friendlyError(std::current_exception())});
        }
    }
    return out;
}

std::vector<Shown> networkAndDriveFailureTexts() {
    std::vector<Shown> out;
    const QStringList prefixes = {
        QStringLiteral("مقدرناش نقرا النسخ: "),   QStringLiteral("مقدرناش ننزّل النسخة: "),
        QStringLiteral("جوجل درايف رفض الرفع: "), QStringLiteral("مقدرناش نقرا من درايف: "),
        QStringLiteral("مقدرناش نقرا الملف: "),   QStringLiteral("مقدرناش نكتب الملف: "),
        QStringLiteral("مقدرناش ننزّل الملف: "),
    };
    const QMetaEnum codes = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    for (int i = 0; i < codes.keyCount(); ++i) {
        const auto code = static_cast<QNetworkReply::NetworkError>(codes.value(i));
        const NetworkError error(
            code,
            QStringLiteral("Google request failed (network error %1)").arg(static_cast<int>(code)));
        out.push_back({std::string("network ") + codes.key(i), friendlyOf(error)});
        out.push_back({std::string("drive network ") + codes.key(i),
                       driveTextOf(prefixes.front(), [&] { throw error; })});
    }
    out.push_back({"time-out", friendlyOf(TimeoutError(QStringLiteral("no progress in time")))});
    out.push_back({"drive time-out", driveTextOf(prefixes.front(), [] {
                       throw TimeoutError(QStringLiteral("Google request made no progress"));
                   })});
    const QStringList reasons = {
        QString(),
        QStringLiteral("storageQuotaExceeded"),
        QStringLiteral("quotaExceeded"),
        QStringLiteral("rateLimitExceeded"),
        QStringLiteral("userRateLimitExceeded"),
        QStringLiteral("dailyLimitExceeded"),
        QStringLiteral("insufficientPermissions"),
        QStringLiteral("notFound"),
        QStringLiteral("backendError"),
        QStringLiteral("RESOURCE_EXHAUSTED"),
    };
    for (const int status : {400, 401, 403, 404, 408, 409, 412, 413, 429, 500, 502, 503, 504})
        for (const QString& reason : reasons)
            for (const QString& prefix : prefixes) {
                const GoogleApiError error(status, QStringLiteral("Internal Error"), reason);
                out.push_back({"drive " + std::to_string(status) + ' ' + reason.toStdString(),
                               driveTextOf(prefix, [&] { throw error; })});
            }
    // A file failure inside a Drive step reads as the file's sentence.
    out.push_back({"drive file", driveTextOf(prefixes.front(), [] {
                       throw FileSystemError(arabicSystemText, QStringLiteral("/x"),
                                             FileSystemError::Cause::readDenied);
                   })});
    out.push_back({"drive offline", offlineSentence()});
    out.push_back({"drive lost connection", lostConnectionSentence()});
    out.push_back({"drive busy", googleBusySentence()});
    out.push_back({"drive broken connection", brokenConnectionSentence()});
    return out;
}

}  // namespace

TEST(FailureTexts, NoFailureOfAFileAZipTheNetworkOrDriveShowsALatinLetter) {
    TempFolders folders;
    std::vector<Shown> all = fileFailureTexts();
    for (std::vector<Shown> part : {zipFailureTexts(folders), networkAndDriveFailureTexts()})
        all.insert(all.end(), part.begin(), part.end());
    ASSERT_GT(all.size(), 1000u);
    for (const Shown& s : all) {
        QString text = s.text;
        if (!s.givenLatinWord.isEmpty()) text.remove(s.givenLatinWord);
        EXPECT_FALSE(holdsLatinLetter(text)) << s.from << ": " << qPrintable(s.text);
        // A whole sentence, never an empty text or digits alone.
        EXPECT_TRUE(holdsArabicLetter(s.text)) << s.from << ": " << qPrintable(s.text);
        // The system's own text never shows, whatever its language.
        EXPECT_FALSE(s.text.contains(arabicSystemText)) << s.from;
    }
}

// The causes of a file that cannot be read are told apart: none is a missing photo, none is
// a full disk, and a damaged zip is told from one that is not there.
TEST(FailureTexts, AFileThatCannotBeReadIsToldByItsCause) {
    TempFolders folders;
    const std::vector<Shown> zip = zipFailureTexts(folders);
    const auto textOf = [&](const std::string& from) {
        for (const Shown& s : zip)
            if (s.from == from) return s.text;
        return QString();
    };
    EXPECT_EQ(textOf("opening /gone.zip"), missingBackupSentence());
    EXPECT_EQ(textOf("opening /folder.zip"), cannotOpenBackupSentence());
    EXPECT_EQ(textOf("opening /junk.zip"), cannotOpenBackupSentence());
    EXPECT_EQ(textOf("copying /gone.zip"), notFoundSentence());
    EXPECT_EQ(textOf("copying /folder.zip"), unreadableFileSentence());
    EXPECT_EQ(friendlyOf(FileSystemError(
                  englishSystemText, QStringLiteral("/x"),
                  readFailureCause(std::make_error_code(std::errc::permission_denied)))),
              readDeniedSentence());
}
