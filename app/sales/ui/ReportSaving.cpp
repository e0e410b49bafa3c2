/*
 * Writes a report on a worker thread, then continues in the awaiting coroutine to reveal the file
 * and show a message. The text overload wraps its arguments in a write function and passes it to
 * the other, so both share one path.
 */
#include "sales/ui/ReportSaving.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "documents/ReportFiles.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"

QCoro::Task<QString> saveReportAndOpenFolder(QString documentText, QString fileName,
                                             QPointer<QWidget> messageArea) {
    // The lambda owns the text and the name, so the task needs nothing from these parameters after
    // the return.
    return saveReportAndOpenFolder(
        [text = std::move(documentText), name = std::move(fileName)] {
            return writeReportFile(text, name);
        },
        std::move(messageArea));
}

QCoro::Task<QString> saveReportAndOpenFolder(std::function<QString()> write,
                                             QPointer<QWidget> messageArea) {
    // The error travels back as it was thrown (a future would wrap it in another type).
    struct Written {
        QString path;
        std::exception_ptr failure;
    };
    auto future = QtConcurrent::run([write = std::move(write)] {
        try {
            return Written{write(), nullptr};
        } catch (...) {
            return Written{QString(), std::current_exception()};
        }
    });
    const Written written = co_await future;
    if (written.failure) std::rethrow_exception(written.failure);
    const QString path = written.path;
    // Revealing comes first because its result picks the wording of the message.
    const bool shown = revealReportFile(path);
    if (messageArea)
        SnackBar::show(messageArea, reportSavedMessage(shown),
                       QColor::fromRgb(AppColor::successGreen), SnackDuration::reportSaved);
    co_return path;
}
