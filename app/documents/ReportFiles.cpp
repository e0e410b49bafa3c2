#include "documents/ReportFiles.h"

#include "documents/DocumentFiles.h"
#include "platform/Platform.h"

QString writeReportFile(const QString& text, const QString& fileName) {
    const QString folder = documentsSubfolder(reportsFolderName());
    return writeFileInFolder(folder, safeFileName(fileName), text.toUtf8());
}

void revealReportFile(const QString& path) {
    try {
        Platform::fileRevealer().reveal(path);
    } catch (...) {
        // The file is saved; a file manager that does not come up changes nothing.
    }
}

QString reportSavedMessage() {
    return QStringLiteral("الملف اتحفظ والمجلد اتفتح — دوس عليه مرتين يفتح بإكسل.");
}
