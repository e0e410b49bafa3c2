#include "platform/PdfPrinter.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// Printers of 600 dpi and more gain nothing visible on receipts from a larger picture.
constexpr int maxRenderDpi = 300;

// The pages of a print job: the document's own drawings when it has them, else its PDF read
// back and drawn as pictures.
class PrintSource {
  public:
    explicit PrintSource(const PrintDocument& document)
        : vector_(document.pages), bytes_(document.pdf) {
        if (vector_) {
            if (vector_->pageCount() < 1)
                throw std::runtime_error("الورقة اللي هتتطبع مفيهاش صفحات.");
            return;
        }
        buffer_.setBuffer(&bytes_);
        buffer_.open(QIODevice::ReadOnly);
        pdf_.load(&buffer_);
        if (pdf_.status() != QPdfDocument::Status::Ready || pdf_.pageCount() < 1)
            throw std::runtime_error("الملف اللي هيتطبع مش PDF سليم.");
    }

    int pageCount() const { return vector_ ? vector_->pageCount() : pdf_.pageCount(); }

    QSizeF pageSize(int page) const {
        return vector_ ? vector_->pageSize(page) : pdf_.pagePointSize(page);
    }

    // Draws the page into target, a rectangle of the painter's device pixels of the page's
    // proportions.
    void draw(QPainter& painter, int page, const QRectF& target, int printerDpi) {
        const QSizeF points = pageSize(page);
        if (vector_) {
            painter.save();
            painter.translate(target.topLeft());
            painter.scale(target.width() / points.width(), target.height() / points.height());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            vector_->paintPage(page, painter);
            painter.restore();
            return;
        }
        // The picture has as many pixels as the target, at most those of maxRenderDpi.
        const double shrink = std::min(1.0, double(maxRenderDpi) / std::max(1, printerDpi));
        const QSize pixels(std::max(1, int(std::lround(target.width() * shrink))),
                           std::max(1, int(std::lround(target.height() * shrink))));
        const QImage image = pdf_.render(page, pixels);
        if (image.isNull()) throw std::runtime_error("مقدرناش نرسم صفحة من الملف.");
        painter.drawImage(target, image);
    }

  private:
    std::shared_ptr<const VectorPages> vector_;
    QByteArray bytes_;
    QBuffer buffer_;
    QPdfDocument pdf_;
};

QMarginsF marginsOf(const PrintPageFormat& format) {
    return QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom);
}

// The paper of a fixed format: a standard size when it is one (A4, A5), so that the dialog
// and the printer know it by its name.
QPageLayout fixedLayout(const PrintPageFormat& format) {
    const QPageSize size(QSizeF(format.width, *format.height), QPageSize::Point);
    return QPageLayout(size, QPageLayout::Portrait, marginsOf(format), QPageLayout::Point);
}

// A roll's paper for a page: the roll's width, and as long as the page is when its width
// fills the roll inside the margins.
QPageLayout rollLayout(double width, const QMarginsF& margins, const QSizeF& page) {
    const double printable = width - margins.left() - margins.right();
    const double scale = printable > 0 && page.width() > 0 ? printable / page.width() : 1.0;
    const double length = margins.top() + margins.bottom() + page.height() * scale;
    const QPageSize size(QSizeF(width, length), QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Point);
}

// The paper inside its margins, in the painter's coordinates. The painter's origin is the
// corner of that area (of the paper in full-page mode, where the area is the whole paper).
QRectF printableArea(const QPrinter& printer) {
    return QRectF(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
}

// The page scaled to fill the area as far as its proportions allow, centred in it.
QRectF fittedInto(const QSizeF& page, const QRectF& area) {
    const double scale = std::min(area.width() / page.width(), area.height() / page.height());
    const QSizeF size = page * scale;
    return QRectF(area.left() + (area.width() - size.width()) / 2,
                  area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
}

// The pages the dialog asked for, in order: every page unless a range was chosen.
std::vector<int> chosenPages(const QPrinter& printer, int pageCount) {
    const QPageRanges ranges = printer.pageRanges();
    const bool all = printer.printRange() != QPrinter::PageRange || ranges.isEmpty();
    std::vector<int> pages;
    for (int i = 0; i < pageCount; ++i)
        if (all || ranges.contains(i + 1)) pages.push_back(i);
    if (pages.empty()) throw std::runtime_error("الصفحات اللي اخترتها مش موجودة في الورقة.");
    return pages;
}

}  // namespace

int setUpPrinter(QPrinter& printer, const QString& jobName, const PrintPageFormat& format,
                 const PrintDocument& document) {
    const PrintSource source(document);
    printer.setDocName(jobName);
    // The origin at the corner of the margins: a printer cannot print to the paper's edge.
    printer.setFullPage(false);
    printer.setPageLayout(format.height
                              ? fixedLayout(format)
                              : rollLayout(format.width, marginsOf(format), source.pageSize(0)));
    return source.pageCount();
}

void printDocument(QPrinter& printer, const PrintDocument& document,
                   const PrintPageFormat& format) {
    PrintSource source(document);
    QPainter painter;
    const std::vector<int> pages = chosenPages(printer, source.pageCount());
    for (const int i : pages) {
        const QSizeF page = source.pageSize(i);
        if (page.width() <= 0 || page.height() <= 0)
            throw std::runtime_error("صفحة من الورقة اللي هتتطبع مالهاش مقاس.");
        // A roll has no fixed length: its paper is as long as the page's content, within the
        // margins the dialog left.
        if (!format.height)
            printer.setPageLayout(
                rollLayout(format.width, printer.pageLayout().margins(QPageLayout::Point), page));
        if (i == pages.front()) {
            if (!painter.begin(&printer)) throw std::runtime_error("الطابعة مش جاهزة.");
        } else if (!printer.newPage()) {
            throw std::runtime_error("الطابعة وقفت في النص.");
        }
        source.draw(painter, i, fittedInto(page, printableArea(printer)), printer.resolution());
    }
    painter.end();
}

QCoro::Task<bool> SystemPdfPrinter::printPdf(
    QString jobName, PrintPageFormat format,
    std::function<PrintDocument(const PrintPageFormat&)> produce) {
    const PrintDocument document = produce(format);
    QPrinter printer(QPrinter::HighResolution);
    const int pageCount = setUpPrinter(printer, jobName, format, document);

    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer);
    dialog->setMinMax(1, pageCount);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(jobName);
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const auto result = co_await std::move(finished);
    // Deleted here, not on close: the answer arrives queued and needs the dialog alive.
    if (dialog) dialog->deleteLater();
    if (result != QDialog::Accepted) co_return false;
    printDocument(printer, document, format);
    co_return true;
}
