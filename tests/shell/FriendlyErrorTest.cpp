#include <gtest/gtest.h>

#include <QtGlobal>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "data/DatabaseTooNewError.h"
#include "data/Sqlite.h"
#include "shell/FileSystemError.h"
#include "shell/FriendlyError.h"
#include "shell/NetworkError.h"
#include "testkit/QtPrinters.h"

namespace {

const QString sentence = QStringLiteral("توليد كود استعلام فريد فشل 32 مرة — العشوائية بايظة");
const QString shortSentence = QStringLiteral("الكود اتنسخ");

const QString slowNet = QStringLiteral("النت بطيء — جرّب تاني.");
const QString noNet = QStringLiteral("مفيش نت دلوقتي — اتأكد من الاتصال وجرّب تاني.");
const QString duplicate = QStringLiteral("البيانات دي متسجّلة قبل كده — اقفل الشاشة وافتحها تاني.");
const QString busy = QStringLiteral("في عملية تانية شغالة على البيانات — استنى ثانية وجرّب تاني.");
const QString storage =
    QStringLiteral("في مشكلة في التخزين على الجهاز — اتأكد إن فيه مساحة فاضية.");
const QString readOnly = readOnlySentence();
const QString missingPhoto = missingSourceSentence();
const QString busyFile = busyFileSentence();
const QString generic =
    QStringLiteral("حصلت مشكلة غير متوقعة. جرّب تاني، ولو اتكررت خد نسخة احتياطية الأول.");

struct Case {
    const char* name;
    std::function<std::exception_ptr()> make;
    QString expected;
};

template <class E, class... Args>
std::function<std::exception_ptr()> error(Args... args) {
    return [=] { return std::make_exception_ptr(E(args...)); };
}

std::function<std::exception_ptr()> runtime(const QString& text) {
    return [=] { return std::make_exception_ptr(std::runtime_error(text.toStdString())); };
}

std::function<std::exception_ptr()> sqlite(int code, int extended, const char* message) {
    return [=] {
        return std::make_exception_ptr(SqliteError(code, extended, QString::fromUtf8(message)));
    };
}

std::vector<Case> cases() {
    const auto fsError = [](const char* what, std::errc code) {
        return [=] {
            return std::make_exception_ptr(
                std::filesystem::filesystem_error(what, std::make_error_code(code)));
        };
    };
    return {
        // The kind tests come before the message.
        {"timeout with an Arabic message", error<TimeoutError>(sentence), slowNet},
        {"timeout", error<TimeoutError>(QStringLiteral("deadline passed")), slowNet},
        {"refused connection with an Arabic message",
         error<NetworkError>(QNetworkReply::ConnectionRefusedError, sentence), noNet},
        {"host not found",
         error<NetworkError>(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found")),
         noNet},
        {"socket time-out",
         error<NetworkError>(QNetworkReply::TimeoutError, QStringLiteral("timed out")), noNet},
        {"an HTTP status is no connection failure",
         error<NetworkError>(QNetworkReply::ContentNotFoundError, QStringLiteral("404")), generic},
        {"an HTTP status with an Arabic message",
         error<NetworkError>(QNetworkReply::InternalServerError, sentence), sentence},
        // Our own refusals and their prefixes.
        {"state error", error<StateError>(sentence), sentence},
        {"database too new", error<DatabaseTooNewError>(16, 15),
         DatabaseTooNewError(16, 15).message().trimmed()},
        {"Exception prefix", runtime(QStringLiteral("Exception: ") + sentence), sentence},
        {"Bad state prefix with spaces",
         runtime(QStringLiteral("Bad state:   ") + sentence + QStringLiteral("   ")), sentence},
        {"Invalid argument(s) prefix", runtime(QStringLiteral("Invalid argument(s): ") + sentence),
         sentence},
        {"named and plain prefix",
         runtime(QStringLiteral("FormatException: Exception: ") + sentence), sentence},
        {"only one named prefix goes",
         runtime(QStringLiteral("AException: BException: ") + shortSentence),
         QStringLiteral("BException: ") + shortSentence},
        {"prefix only at the very start",
         runtime(QStringLiteral("note\nStateException: ") + shortSentence),
         QStringLiteral("note\nStateException: ") + shortSentence},
        {"lower-case prefix stays", runtime(QStringLiteral("exception: ") + shortSentence),
         QStringLiteral("exception: ") + shortSentence},
        {"lower-case bad state stays", runtime(QStringLiteral("bad state: ") + shortSentence),
         QStringLiteral("bad state: ") + shortSentence},
        {"lower-case prefix in English", runtime(QStringLiteral("exception: failed")), generic},
        {"Arabic-Indic digits count as Arabic",
         runtime(QStringLiteral("Exception:  code \u0661\u0662 ")),
         QStringLiteral("code \u0661\u0662")},
        {"the Arabic comma counts as Arabic", runtime(QStringLiteral(" a\u060C b ")),
         QStringLiteral("a\u060C b")},
        // Database texts.
        {"unique constraint with an Arabic sentence",
         runtime(QStringLiteral("UNIQUE constraint failed: ") + sentence),
         QStringLiteral("UNIQUE constraint failed: ") + sentence},
        {"unique constraint",
         runtime(QStringLiteral("UNIQUE constraint failed: contracts.lookup_code")), duplicate},
        {"unique constraint and busy",
         runtime(QStringLiteral("SQLITE_BUSY then UNIQUE constraint failed")), duplicate},
        {"database is locked", runtime(QStringLiteral("database is locked")), busy},
        {"SQLITE_BUSY", runtime(QStringLiteral("step failed: SQLITE_BUSY")), busy},
        {"busy inside a file-system error",
         error<FileSystemError>(QStringLiteral("copy failed: database is locked"),
                                QStringLiteral("/tmp/x")),
         busy},
        // Failures SQLite reports, told by their result code.
        {"read-only file", sqlite(8, 8, "attempt to write a readonly database"), readOnly},
        {"read-only folder", sqlite(8, 1544, "attempt to write a readonly database"), readOnly},
        {"full disk", sqlite(13, 13, "database or disk is full"), storage},
        {"disk read error", sqlite(10, 266, "disk I/O error"), storage},
        {"access denied", sqlite(3, 3, "access permission denied"), readOnly},
        {"file that cannot be opened", sqlite(14, 14, "unable to open database file"),
         cannotOpenFileSentence()},
        {"file that is no database", sqlite(26, 26, "file is not a database"),
         notADatabaseSentence()},
        {"damaged file", sqlite(11, 11, "database disk image is malformed"), damagedFileSentence()},
        {"busy file", sqlite(5, 5, "database is locked"), busy},
        {"unique index", sqlite(19, 2067, "UNIQUE constraint failed: contracts.lookup_code"),
         duplicate},
        {"any other SQLite failure", sqlite(1, 1, "no such table: x"), generic},
        {"SQLite's wording from elsewhere", runtime(QStringLiteral("file is not a database")),
         generic},
        // Storage.
        {"file-system error",
         error<FileSystemError>(QStringLiteral("No space left on device"),
                                QStringLiteral("/tmp/x")),
         storage},
        {"standard file-system error", fsError("copy", std::errc::no_space_on_device), storage},
        // A file or folder that may not be written, and a picked file that is gone, are told
        // apart from a full disk.
        {"read-only file-system error",
         error<FileSystemError>(QStringLiteral("Permission denied"), QStringLiteral("/tmp/x"),
                                FileSystemError::Cause::readOnly),
         readOnly},
        {"missing source",
         error<FileSystemError>(QStringLiteral("No such file"), QStringLiteral("/tmp/x.jpg"),
                                FileSystemError::Cause::missingSource),
         missingPhoto},
        {"standard access denied", fsError("copy", std::errc::permission_denied), readOnly},
        {"standard read-only disk", fsError("copy", std::errc::read_only_file_system), readOnly},
        {"standard not found", fsError("copy", std::errc::no_such_file_or_directory),
         notFoundSentence()},
        {"standard not a folder", fsError("rename", std::errc::not_a_directory),
         notFoundSentence()},
        // A file to be read in that is not there, may not be read or broke off is neither a full
        // disk nor a picked photo.
        {"source not found",
         error<FileSystemError>(QStringLiteral("cannot read a file: No such file"),
                                QStringLiteral("/tmp/x.zip"), FileSystemError::Cause::notFound),
         notFoundSentence()},
        {"source may not be read",
         error<FileSystemError>(QStringLiteral("cannot read a file: Permission denied"),
                                QStringLiteral("/tmp/x.zip"), FileSystemError::Cause::readDenied),
         readDeniedSentence()},
        {"source broke off",
         error<FileSystemError>(QStringLiteral("cannot copy a file: Input/output error"),
                                QStringLiteral("/tmp/x.zip"), FileSystemError::Cause::unreadable),
         unreadableFileSentence()},
        // The system's own text is in the system's language: on an Arabic Windows it holds
        // Arabic letters, and still the cause decides.
        {"system text in Arabic on a read-only folder",
         error<FileSystemError>(QStringLiteral("cannot copy the photo: تم رفض الوصول."),
                                QStringLiteral("/tmp/x"), FileSystemError::Cause::readOnly),
         readOnly},
        {"system text in Arabic on a full disk",
         error<FileSystemError>(QStringLiteral("cannot write a file: ") + sentence,
                                QStringLiteral("/tmp/x")),
         storage},
        {"standard error with an Arabic system text",
         [] {
             return std::make_exception_ptr(std::filesystem::filesystem_error(
                 "رفض", std::make_error_code(std::errc::permission_denied)));
         },
         readOnly},
        {"SQLite text holding an Arabic path",
         sqlite(14, 14, "unable to open database file: /home/Ø£Ø­ÙØ¯/x"),
         cannotOpenFileSentence()},
        {"other SQLite failure holding an Arabic name",
         sqlite(1, 1, "no such column: Ø§Ø³Ù"), generic},
        // A file or folder another program holds open has a sentence of its own.
        {"busy file-system error",
         error<FileSystemError>(QStringLiteral("Device or resource busy"), QStringLiteral("/tmp/x"),
                                FileSystemError::Cause::busy),
         busyFile},
        {"standard busy", fsError("rename", std::errc::device_or_resource_busy), busyFile},
        {"standard text file busy", fsError("copy", std::errc::text_file_busy), busyFile},
#ifdef _WIN32
        {"sharing violation",
         [] {
             return std::make_exception_ptr(std::filesystem::filesystem_error(
                 "copy", std::error_code(32, std::system_category())));
         },
         busyFile},
#endif
        // Everything else.
        {"format error", error<FormatError>(QStringLiteral("bad number")), generic},
        {"range error", error<RangeError>(QStringLiteral("too large")), generic},
        {"no error", [] { return std::exception_ptr(); }, generic},
        {"not a standard exception", [] { return std::make_exception_ptr(42); }, generic},
    };
}

TEST(FriendlyError, MapsEveryKindOfError) {
    for (const Case& c : cases()) {
        const std::exception_ptr e = c.make();
        EXPECT_EQ(friendlyError(e), c.expected) << c.name;
        // The same answer for an error caught by reference.
        if (!e) continue;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& caught) {
            EXPECT_EQ(friendlyError(caught), c.expected) << c.name;
        } catch (...) {
        }
    }
}

QStringList logged;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) logged << message;
}

TEST(FriendlyError, WritesOneDebugLineWithTheErrorText) {
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    friendlyError(std::make_exception_ptr(TimeoutError(QStringLiteral("slow"))));
    friendlyError(std::exception_ptr());
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, (QStringList{QStringLiteral("friendlyError: slow"),
                                   QStringLiteral("friendlyError: null")}));
}

TEST(FriendlyError, TextForm) {
    EXPECT_EQ(errorTextForm(std::make_exception_ptr(StateError(sentence))), sentence);
    EXPECT_EQ(errorTextForm(std::exception_ptr()), QStringLiteral("null"));
}

}  // namespace
