/*
 * Saves files for the user into a subfolder of Documents and points the user to them. Sharing
 * bytes checks the folder name, makes the folder, writes the file whole, then copies its path to
 * the clipboard and reveals it; sharing an existing file does only the last two. Failures leave as
 * std::runtime_error with an Arabic sentence, chosen from the system's error code where there is
 * one.
 */
#include "platform/ShareSheet.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "platform/Platform.h"
#include "platform/WholeFile.h"

namespace {

[[noreturn]] void fail(const char* sentence) {
    throw std::runtime_error(sentence);
}

// The text goes into what() as UTF-8, so whoever shows it has to decode it as UTF-8.
[[noreturn]] void fail(const QString& sentence) {
    throw std::runtime_error(sentence.toStdString());
}

}  // namespace

// The code is compared with portable conditions, so errno values and Windows system codes can go
// through the same tests. Whatever matches no group gets the general sentence at the end.
QString saveFailureSentence(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return QStringLiteral(
            "مقدرناش نحفظ الملف — الفولدر ده للقراءة بس أو البرنامج ملوش صلاحية يكتب فيه. اتأكد "
            "من صلاحياته وجرّب تاني.");
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large
#ifdef EDQUOT
        || error == std::error_code(EDQUOT, std::generic_category())
#endif
    )
        return QStringLiteral("مقدرناش نحفظ الملف على الجهاز — اتأكد إن فيه مساحة فاضية.");
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
        error == std::errc::file_exists || error == std::errc::is_a_directory)
        return QStringLiteral(
            "مقدرناش نحفظ الملف — الفولدر اللي بنحفظ فيه مش موجود، أو فيه ملف أو فولدر تاني بنفس "
            "الاسم. اتأكد من فولدر المستندات وجرّب تاني.");
    return QStringLiteral(
        "مقدرناش نحفظ الملف على الجهاز — جرّب تاني، ولو اتكررت اتأكد إن الهارد أو الفلاشة سليمة.");
}

QString lastSaveFailureSentence() {
#ifdef Q_OS_WIN
    return saveFailureSentence(
        std::error_code(static_cast<int>(GetLastError()), std::system_category()));
#else
    return saveFailureSentence(std::error_code(errno, std::generic_category()));
#endif
}

// Dots inside a name are fine: "a.pdf" and "..a" pass, while "..", "a/b" and "a\b" do not. The
// backslash is refused on every system.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString documentsSubfolder(const QString& folderName) {
    if (!isPlainFileName(folderName)) fail("اسم المجلد مش مقبول.");
    const auto documents = Platform::knownFolders().documents();
    if (!documents) fail("مش لاقيين مجلد المستندات على الجهاز.");
    const QString folder = *documents + QLatin1Char('/') + folderName;
    // mkpath also succeeds when the folder is already there. The system's error has to be read
    // before another call can overwrite it.
    if (!QDir().mkpath(folder)) fail(lastSaveFailureSentence());
    return folder;
}

QString writeFileInFolder(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    // A short write counts as a failure, not only an error return.
    return writeFileInFolder(
        folder, fileName, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

QString writeFileInFolder(const QString& folder, const QString& fileName,
                          const std::function<bool(QIODevice&)>& write) {
    if (!isPlainFileName(fileName)) fail("اسم الملف مش مقبول.");
    const QString path = folder + QLatin1Char('/') + fileName;
    try {
        writeWholeFile(path, write);
    } catch (const std::filesystem::filesystem_error& e) {
        fail(saveFailureSentence(e.code()));
    }
    return path;
}

SharedFile DesktopShareSheet::share(const QString& folderName, const QString& fileName,
                                    const QByteArray& bytes) {
    const QString path = writeFileInFolder(documentsSubfolder(folderName), fileName, bytes);
    // The path is on the clipboard before the reveal, so it can be pasted even when the folder
    // could not be shown.
    Platform::clipboard().setText(QDir::toNativeSeparators(path));
    return SharedFile{path, Platform::fileRevealer().reveal(path)};
}

void DesktopShareSheet::shareFile(const QString& path, const QString&, const QString&) {
    // A folder under this path is refused too, since isFile holds for files only.
    if (!QFileInfo(path).isFile()) fail("الملف مش موجود.");
    Platform::clipboard().setText(QDir::toNativeSeparators(path));
    Platform::fileRevealer().reveal(path);
}
