#include "documents/ReportFiles.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryFile>

#include "backup/BackupFileOps.h"
#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/DocumentFiles.h"
#include "platform/Platform.h"
#include "platform/ShareSheet.h"

QString writeReportFile(const QString& text, const QString& fileName) {
    const QString folder = documentsSubfolder(reportsFolderName());
    return writeFileInFolder(folder, safeFileName(fileName), text.toUtf8());
}

QString writeReportCsv(const QString& fileName, const std::function<void(CsvWriter&)>& rows) {
    const QString folder = documentsSubfolder(reportsFolderName());
    return writeFileInFolder(folder, safeFileName(fileName), [&rows](QIODevice& file) {
        bool written = true;
        CsvWriter csv([&file, &written](const QByteArray& chunk) {
            if (written) written = file.write(chunk) == chunk.size();
        });
        rows(csv);
        csv.finish();
        return written;
    });
}

QString writeReportFileThrough(const QString& fileName,
                               const std::function<void(const QString& temporaryPath)>& write) {
    const QString folder = documentsSubfolder(reportsFolderName());
    const QString path = fileInFolder(folder, fileName);
    // The temporary name is taken in the same folder, so the rename stays one step of the file
    // system; it is removed with the object unless the rename took it.
    QTemporaryFile aside(folder + QStringLiteral("/.pellomar-XXXXXX.part"));
    if (!aside.open()) throw std::runtime_error(lastSaveFailureSentence().toStdString());
    const QString temporary = aside.fileName();
    aside.close();
    write(temporary);
    // The temporary file is the user's alone; the report is read like every other one: as the
    // file it replaces was, else readable by all and written by the user.
    const QFileDevice::Permissions readable =
        QFile::exists(path)
            ? QFile::permissions(path)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temporary, readable);
    syncToDisk(temporary);
    renameReplacing(temporary, path);
    aside.setAutoRemove(false);
    return path;
}

bool revealReportFile(const QString& path) {
    try {
        return Platform::fileRevealer().reveal(path);
    } catch (...) {
        // The file is saved; a file manager that does not come up changes nothing.
        return false;
    }
}

QString reportSavedMessage(bool shown) {
    return QStringLiteral("الملف اتحفظ ") + savedPlaceText(reportsFolderName(), shown) +
           QStringLiteral(" — دوس عليه مرتين يفتح بإكسل.");
}
