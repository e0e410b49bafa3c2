#include "platform/PdfPrinter.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Printers of 600 dpi and more gain nothing visible on receipts from a larger picture.
constexpr int maxRenderDpi = 300;

QPageLayout layoutFor(const PrintPageFormat& format, double pageHeight) {
    const QPageSize size(QSizeF(format.width, pageHeight), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(
        size, QPageLayout::Portrait,
        QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom),
        QPageLayout::Point);
}

void printPages(QPrinter& printer, QPdfDocument& document, const PrintPageFormat& format) {
    QPainter painter;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        // A roll has no fixed height: its paper is as long as the page's content.
        if (!format.height) printer.setPageLayout(layoutFor(format, points.height()));
        if (i == 0) {
            if (!painter.begin(&printer)) throw std::runtime_error("الطابعة مش جاهزة.");
        } else if (!printer.newPage()) {
            throw std::runtime_error("الطابعة وقفت في النص.");
        }
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        const int dpi = std::min(printer.resolution(), maxRenderDpi);
        const QSize pixels(int(std::lround(points.width() * dpi / 72.0)),
                           int(std::lround(points.height() * dpi / 72.0)));
        const QImage image = document.render(i, pixels);
        // The page keeps its own proportions inside the paper, from the paper's corner (the
        // document carries its own margins).
        const double scale =
            std::min(paper.width() / image.width(), paper.height() / image.height());
        const QRectF target(0, 0, image.width() * scale, image.height() * scale);
        painter.drawImage(target, image);
    }
    if (painter.isActive()) painter.end();
}

}  // namespace

QCoro::Task<bool> SystemPdfPrinter::printPdf(
    QString jobName, PrintPageFormat format,
    std::function<QByteArray(const PrintPageFormat&)> produce) {
    QByteArray bytes = produce(format);
    auto buffer = std::make_unique<QBuffer>(&bytes);
    buffer->open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(buffer.get());
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw std::runtime_error("الملف اللي هيتطبع مش PDF سليم.");

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    const double firstHeight = format.height.value_or(document.pagePointSize(0).height());
    printer.setPageLayout(layoutFor(format, firstHeight));

    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(jobName);
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const auto result = co_await std::move(finished);
    // Deleted here, not on close: the answer arrives queued and needs the dialog alive.
    if (dialog) dialog->deleteLater();
    if (result != QDialog::Accepted) co_return false;
    printPages(printer, document, format);
    co_return true;
}
