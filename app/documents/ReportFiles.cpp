/*
 * Writes report files into the reports folder, then helps show the user where they went. There are
 * three ways in: a whole text, CSV rows streamed through a CsvWriter, or a callback that fills a
 * temporary file by its path. Each answers the final path, which revealReportFile takes; its
 * result then chooses the wording of reportSavedMessage.
 */
#include "documents/ReportFiles.h"

#include <QIODevice>
#include <filesystem>
#include <stdexcept>

#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/DocumentFiles.h"
#include "platform/Platform.h"
#include "platform/ShareSheet.h"
#include "platform/WholeFile.h"

QString writeReportFile(const QString& text, const QString& fileName) {
    const QString folder = documentsSubfolder(reportsFolderName());
    return writeFileInFolder(folder, safeFileName(fileName), text.toUtf8());
}

QString writeReportCsv(const QString& fileName, const std::function<void(CsvWriter&)>& rows) {
    const QString folder = documentsSubfolder(reportsFolderName());
    return writeFileInFolder(folder, safeFileName(fileName), [&rows](QIODevice& file) {
        // The chunk callback returns nothing to the writer, so a failure is remembered here. After
        // one short write the later chunks are skipped, and the false result reports the failure.
        bool written = true;
        CsvWriter csv([&file, &written](const QByteArray& chunk) {
            if (written) written = file.write(chunk) == chunk.size();
        });
        rows(csv);
        // Must come before the result is returned, since a chunk written while finishing can fail
        // too.
        csv.finish();
        return written;
    });
}

QString writeReportFileThrough(const QString& fileName,
                               const std::function<void(const QString& temporaryPath)>& write) {
    const QString folder = documentsSubfolder(reportsFolderName());
    const QString path = fileInFolder(folder, fileName);
    try {
        writeWholeFileThrough(path, write);
    } catch (const std::filesystem::filesystem_error& e) {
        // Only file system errors are turned into a sentence for the user; other exceptions from
        // write pass through unchanged.
        throw std::runtime_error(saveFailureSentence(e.code()).toStdString());
    }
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
