/*
 * Saves reports to a file or shares them as PDF, and tells the user the result. A saved report is
 * written off the UI thread, then revealed, then announced; a shared PDF runs as an output action
 * that makes the bytes, hands them over and words the message from the outcome.
 */
#include "documents/ui/ReportSaving.h"

#include "documents/Delivery.h"
#include "documents/ReportFiles.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "shell/OffUiThread.h"

QCoro::Task<QString> saveReportAndOpenFolder(QString documentText, QString fileName,
                                             QPointer<QWidget> messageArea) {
    // Only wraps the text and name in a writer; the overload below does the rest.
    return saveReportAndOpenFolder(
        [text = std::move(documentText), name = std::move(fileName)] {
            return writeReportFile(text, name);
        },
        std::move(messageArea));
}

QCoro::Task<QString> saveReportAndOpenFolder(std::function<QString()> write,
                                             QPointer<QWidget> messageArea) {
    // The writer runs off the UI thread, so it must not touch widgets.
    auto writing = runOffUiThread(std::move(write));
    const QString path = co_await std::move(writing);
    const bool shown = revealReportFile(path);
    // The view may be gone after the wait; the QPointer is then null, the message is skipped and
    // the path still returned.
    if (messageArea)
        SnackBar::show(messageArea, reportSavedMessage(shown),
                       QColor::fromRgb(AppColor::successGreen), SnackDuration::reportSaved);
    co_return path;
}

OutputAction reportOutputAction(QWidget* view, const QString& errorPrefix, bool holdBusyCounter) {
    OutputAction action;
    action.view = view;
    action.holdBusyCounter = holdBusyCounter;
    action.errorPrefix = errorPrefix;
    return action;
}

QCoro::Task<OutputOutcome<SharedFile>> sharePdfOutput(
    OutputAction action, std::function<QCoro::Task<PdfToShare>()> makePdf, QString folderName,
    QString savedPaper) {
    action.successColour = QColor::fromRgb(AppColor::successGreen);
    action.successDuration = SnackDuration::standard;
    auto sharing = runOutputAction(
        std::move(action),
        [makePdf = std::move(makePdf), folderName]() -> QCoro::Task<SharedFile> {
            auto making = makePdf();
            // The PDF stays in this coroutine until the hand-over has finished.
            const PdfToShare pdf = co_await std::move(making);
            auto handing = sharePdfBytes(folderName, pdf.fileName, pdf.bytes);
            co_return co_await std::move(handing);
        },
        [savedPaper, folderName](const SharedFile& file) {
            return pdfSavedMessage(savedPaper, folderName, file.shown);
        });
    co_return co_await std::move(sharing);
}
