#include "platform/ShareSheet.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "platform/Platform.h"

namespace {

[[noreturn]] void fail(const char* sentence) {
    throw std::runtime_error(sentence);
}

}  // namespace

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
    if (!QDir().mkpath(folder))
        fail("مقدرناش نعمل المجلد في المستندات — اتأكد إن فيه مساحة فاضية.");
    return folder;
}

QString writeFileInFolder(const QString& folder, const QString& fileName, const QByteArray& bytes) {
    return writeFileInFolder(
        folder, fileName, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

QString writeFileInFolder(const QString& folder, const QString& fileName,
                          const std::function<bool(QIODevice&)>& write) {
    if (!isPlainFileName(fileName)) fail("اسم الملف مش مقبول.");
    const QString path = folder + QLatin1Char('/') + fileName;
    // Not committed, the file aside goes with it when write throws.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit())
        fail("مقدرناش نحفظ الملف على الجهاز — اتأكد إن فيه مساحة فاضية.");
    return path;
}

SharedFile DesktopShareSheet::share(const QString& folderName, const QString& fileName,
                                    const QByteArray& bytes) {
    const QString path = writeFileInFolder(documentsSubfolder(folderName), fileName, bytes);
    Platform::clipboard().setText(QDir::toNativeSeparators(path));
    return SharedFile{path, Platform::fileRevealer().reveal(path)};
}

void DesktopShareSheet::shareFile(const QString& path, const QString&, const QString&) {
    if (!QFileInfo(path).isFile()) fail("الملف مش موجود.");
    Platform::clipboard().setText(QDir::toNativeSeparators(path));
    Platform::fileRevealer().reveal(path);
}
