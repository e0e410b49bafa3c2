/*
 * Turns a caught exception into one Arabic sentence for the user in two steps. factsOf first
 * reduces the exception to plain facts: its text, its kind and any file or SQLite cause.
 * sentenceFor then tests those facts in a fixed order, and the first match decides, so moving a
 * test changes what the user reads. Nothing is kept between calls. The fixed sentences that have
 * their own public functions can also be shown without an exception.
 */
#include "shell/FriendlyError.h"

#include <sqlite3.h>

#include <QDebug>
#include <QRegularExpression>
#include <filesystem>
#include <optional>

#include "data/Sqlite.h"
#include "shell/FileSystemError.h"
#include "shell/NetworkError.h"

namespace {

// All that sentenceFor knows of an error. The defaults mean that nothing was recognised; fileCause
// has a meaning only while fileSystem is true.
struct ErrorFacts {
    QString text;
    bool timeout = false;
    bool connectionFailure = false;
    bool fileSystem = false;
    FileSystemError::Cause fileCause = FileSystemError::Cause::storage;
    std::optional<int> sqliteCode =
        std::nullopt;  // the primary result code of a failure SQLite reported
};

ErrorFacts factsOf(const std::exception& e) {
    ErrorFacts f;
    f.text = QString::fromUtf8(e.what());
    f.timeout = dynamic_cast<const TimeoutError*>(&e) != nullptr;
    if (const auto* net = dynamic_cast<const NetworkError*>(&e))
        f.connectionFailure = net->isConnectionFailure();
    // The program's own FileSystemError brings its cause along, while a standard filesystem_error
    // has only a code that must be translated. That translation yields storage, readOnly, busy or
    // notFound; the other causes can come only from a FileSystemError.
    if (const auto* file = dynamic_cast<const FileSystemError*>(&e)) {
        f.fileSystem = true;
        f.fileCause = file->cause();
    } else if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        f.fileSystem = true;
        f.fileCause = fileFailureCause(file->code());
    }
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&e))
        f.sqliteCode = sqlite->resultCode;
    return f;
}

ErrorFacts factsOf(const std::exception_ptr& error) {
    // The text has no Arabic letter and no flag is set, so friendlyError ends at its general
    // sentence for a null pointer.
    if (!error) return ErrorFacts{QStringLiteral("null")};
    try {
        // An exception_ptr can't be inspected directly; throwing it again gives the handlers below
        // the real object, whose dynamic type factsOf then tests.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return factsOf(e);
    } catch (...) {
        return ErrorFacts{QStringLiteral("unknown error")};
    }
}

bool hasArabic(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

QString withoutPrefix(QString text) {
    // Needs at least one letter before "Exception", so "FormatException: x" matches here, while a
    // bare "Exception: x" is left to the second pattern.
    static const QRegularExpression named(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*Exception[:\\s]*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression plain(
        QStringLiteral("^(Exception|Bad state|Invalid argument\\(s\\))[:\\s]*"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The second pattern works on what the first one left, so two stacked prefixes both go:
    // "FormatException: Bad state: x" becomes "x".
    for (const QRegularExpression* re : {&named, &plain}) {
        const QRegularExpressionMatch m = re->match(text);
        if (m.hasMatch()) text.remove(0, m.capturedLength());
    }
    return text;
}

QString storageSentence() {
    return QStringLiteral("في مشكلة في التخزين على الجهاز — اتأكد إن فيه مساحة فاضية.");
}

// The sentence of a failure SQLite reported, by its result code; none for a code without one.
std::optional<QString> sqliteSentence(int code) {
    // The cases are primary codes. An extended code such as SQLITE_IOERR_READ (266) would miss
    // SQLITE_IOERR (10) and end in the default, so the caller must pass the primary one.
    switch (code) {
        case SQLITE_READONLY:  // a read-only file or folder
        case SQLITE_PERM:
            return readOnlySentence();
        case SQLITE_FULL:
        case SQLITE_IOERR:
            return storageSentence();
        case SQLITE_CANTOPEN:
            return cannotOpenFileSentence();
        case SQLITE_NOTADB:
            return notADatabaseSentence();
        case SQLITE_CORRUPT:
            return damagedFileSentence();
        default:
            return std::nullopt;
    }
}

QString fileSentence(FileSystemError::Cause cause) {
    // There is no default case, so a compiler can warn when a new cause is added without a
    // sentence. The storage cause shares the return after the switch.
    switch (cause) {
        case FileSystemError::Cause::readOnly:
            return readOnlySentence();
        case FileSystemError::Cause::missingSource:
            return missingSourceSentence();
        case FileSystemError::Cause::busy:
            return busyFileSentence();
        case FileSystemError::Cause::notFound:
            return notFoundSentence();
        case FileSystemError::Cause::readDenied:
            return readDeniedSentence();
        case FileSystemError::Cause::unreadable:
            return unreadableFileSentence();
        case FileSystemError::Cause::storage:
            break;
    }
    return storageSentence();
}

QString sentenceFor(const ErrorFacts& f) {
    qDebug().noquote() << QStringLiteral("friendlyError: ") + f.text;
    // Tested before the connection failure, so an error that is both is reported as a slow
    // connection.
    if (f.timeout) return QStringLiteral("النت بطيء — جرّب تاني.");
    if (f.connectionFailure) return QStringLiteral("مفيش نت دلوقتي — اتأكد من الاتصال وجرّب تاني.");
    // A failure the system reported (a file or folder operation, SQLite) is never shown by its
    // text: that is the system's own, in its language and with paths in it, for the debug line
    // only. The program's own errors show their Arabic sentence.
    const bool reportedBySystem = f.fileSystem || f.sqliteCode;
    const QString message = withoutPrefix(f.text);
    // One Arabic letter anywhere is enough to show the whole message, so an error raised with an
    // Arabic text skips all the tests below.
    if (!reportedBySystem && hasArabic(message)) return message.trimmed();
    // Duplicates and locks are recognised by their English text, because sqliteSentence has no
    // case for the constraint and busy codes. Without these two tests such errors would end at the
    // general sentence.
    if (f.text.contains(QStringLiteral("UNIQUE constraint")))
        return QStringLiteral("البيانات دي متسجّلة قبل كده — اقفل الشاشة وافتحها تاني.");
    if (f.text.contains(QStringLiteral("database is locked")) ||
        f.text.contains(QStringLiteral("SQLITE_BUSY")))
        return QStringLiteral("في عملية تانية شغالة على البيانات — استنى ثانية وجرّب تاني.");
    // A code without a sentence of its own falls through to the tests below instead of ending the
    // search.
    if (f.sqliteCode)
        if (std::optional<QString> sentence = sqliteSentence(*f.sqliteCode)) return *sentence;
    if (f.fileSystem) return fileSentence(f.fileCause);
    return QStringLiteral("حصلت مشكلة غير متوقعة. جرّب تاني، ولو اتكررت خد نسخة احتياطية الأول.");
}

}  // namespace

QString readOnlySentence() {
    return QStringLiteral(
        "الملف أو الفولدر ده للقراءة بس ومينفعش نكتب فيه — اتأكد من صلاحياته وجرّب تاني.");
}

QString busyFileSentence() {
    return QStringLiteral(
        "الملف أو الفولدر ده مفتوح في برنامج تاني دلوقتي — اقفل البرنامج ده وجرّب تاني.");
}

QString missingSourceSentence() {
    return QStringLiteral(
        "الصورة اللي اخترتها مش موجودة — يمكن اتمسحت أو اتنقلت. اختار صورة تانية.");
}

QString notFoundSentence() {
    return QStringLiteral(
        "الملف أو الفولدر ده مش موجود — يمكن اتمسح أو اتنقل. اتأكد منه وجرّب تاني.");
}

QString readDeniedSentence() {
    return QStringLiteral(
        "البرنامج ملوش صلاحية يقرا الملف ده — اتأكد من صلاحياته أو انقله فولدر تاني وجرّب تاني.");
}

QString unreadableFileSentence() {
    return QStringLiteral(
        "مقدرناش نقرا الملف ده للآخر — يمكن يكون بايظ أو على فلاشة اتشالت. جرّب تاني.");
}

QString cannotOpenFileSentence() {
    return QStringLiteral(
        "مقدرناش نفتح ملف البيانات — اتأكد إن فولدر المستندات موجود ومفتوح، وجرّب تاني.");
}

QString notADatabaseSentence() {
    return QStringLiteral("ملف البيانات مش ملف بيانات سليم — متمسحوش، ورجّع آخر نسخة احتياطية.");
}

QString damagedFileSentence() {
    return QStringLiteral("ملف البيانات فيه تلف — متمسحوش، ورجّع آخر نسخة احتياطية.");
}

QString friendlyError(const std::exception_ptr& error) {
    return sentenceFor(factsOf(error));
}

QString friendlyError(const std::exception& error) {
    return sentenceFor(factsOf(error));
}

// Gives the text with its prefix still on and, unlike friendlyError, writes no debug line.
QString errorTextForm(const std::exception_ptr& error) {
    return factsOf(error).text;
}
