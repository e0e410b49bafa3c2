#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

#include "kit/OutputAction.h"
#include "platform/ShareSheet.h"

class QWidget;

// Saves the document into the reports folder under fileName (made safe), written off the UI
// thread aside and renamed over the final name; then shows it in the file manager and, when
// messageArea is still shown, the green message — which says where the file is when the file
// manager did not come up.
// Answers the file's path. A failed write ends it with the error (nothing under the final
// name, no message): the caller shows its own failure. Capture messageArea before any wait.
QCoro::Task<QString> saveReportAndOpenFolder(QString documentText, QString fileName,
                                             QPointer<QWidget> messageArea);

// The same for a report that write puts into the reports folder itself, off the UI thread
// (writeReportCsv: a long CSV a row at a time), answering the file's path.
QCoro::Task<QString> saveReportAndOpenFolder(std::function<QString()> write,
                                             QPointer<QWidget> messageArea);

// The output action of a report shown in view: its messages there, the failure after
// errorPrefix, and the busy counter held while the file is made and handed out, so that the
// idle sign-out waits for a long one (off for a print, whose dialog holds it itself).
OutputAction reportOutputAction(QWidget* view, const QString& errorPrefix,
                                bool holdBusyCounter = true);

// A PDF to hand on: the name it goes under (made of safeFileName pieces) and its bytes.
struct PdfToShare {
    QString fileName;
    QByteArray bytes;
};

// A PDF handed on from a screen, through the output action: makePdf answers the document,
// which is handed on into folderName. Every PDF handed on says where it went: once the share
// has answered, while the action's view is still shown, the green snack bar of pdfSavedMessage
// (the paper with its verb, savedPaper: "التقرير اتحفظ") for 4 seconds.
QCoro::Task<OutputOutcome<SharedFile>> sharePdfOutput(
    OutputAction action, std::function<QCoro::Task<PdfToShare>()> makePdf, QString folderName,
    QString savedPaper);
