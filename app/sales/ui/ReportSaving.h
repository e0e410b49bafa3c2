#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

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
