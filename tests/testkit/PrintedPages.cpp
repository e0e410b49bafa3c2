/*
 * Prints documents to PDF files and compares the result with the original by its pixels. One path
 * drives a QPrinter directly, the other operates the real print dialog; both end by reading the
 * file back from a temporary folder. For the comparison, pages are rendered through pdfPageImages,
 * reduced to the bounds of their ink, and checked against the place where a scaled and centred
 * page should lie. Paper geometry is kept in points and converted to pixels only for that check.
 */
#include "testkit/PrintedPages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <exception>

#include "testkit/AwaitTask.h"
#include "testkit/PdfReaders.h"
#include "testkit/Wait.h"

namespace {

// Must run before the temporary folder of the caller goes out of scope.
QByteArray printedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the printer wrote no file";
        return {};
    }
    return file.readAll();
}

}  // namespace

// Taking margins off the full rectangle keeps the origin at the paper's corner, so the result
// starts at the left and top margins rather than at zero.
QRectF DialogPaper::printableArea() const {
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return layout.fullRect(QPageLayout::Point) - margins;
}

DialogPaper dialogPaper(QPageSize::PageSizeId size, QMarginsF marginsMm,
                        QPageLayout::Orientation orientation) {
    return {QPageLayout(QPageSize(size), orientation, marginsMm, QPageLayout::Millimeter)};
}

// Needs a format with a height: without one the height counts as 0 and the vertical margins make
// it negative.
QRectF jobPrintableArea(const PrintPageFormat& format) {
    return QRectF(0, 0, format.width, format.height.value_or(0)) -
           QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom);
}

QByteArray printToPdfFile(const PrintDocument& document, const PrintPageFormat& format,
                          const std::optional<DialogPaper>& paper, const QPageRanges& pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    try {
        // The printer lives inside the try block, so it is destroyed, and its file finished,
        // before printedFile reads it.
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, QStringLiteral("job"), format, document);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (paper) {
            // Comes after setUpPrinter so that the picked paper replaces the job's own, as a
            // choice in the dialog would.
            EXPECT_TRUE(printer.setPageLayout(paper->layout));
        }
        if (!pages.isEmpty()) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setPageRanges(pages);
        }
        printDocument(printer, document, format);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "printing failed: " << e.what();
        return {};
    }
    return printedFile(path);
}

QByteArray printThroughDialogToFile(const PrintDocument& document, const PrintPageFormat& format,
                                    std::optional<std::pair<int, int>> fromTo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    SystemPdfPrinter printer;
    // The document is captured by value, so the callback does not depend on the caller's reference
    // while the task runs.
    auto task = printer.printPdf(QStringLiteral("job"), format,
                                 [document](const PrintPageFormat&) { return document; });
    QPrintDialog* dialog = nullptr;
    const bool shown = waitUntil([&] {
        // The dialog belongs to the printing code, so it can only be found among the application's
        // top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    });
    // These are the object names inside Qt's own print dialog, as are those of the page range
    // below. A dialog without them ends in the failure branch.
    auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
    auto* fileName = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
    if (!shown || !printers || !fileName) {
        ADD_FAILURE() << "no print dialog with a printer list and a file name";
        // Closes the dialog before leaving, so it does not stay open for the tests that follow.
        if (dialog) dialog->reject();
        return {};
    }
    // The file comes after the system's printers.
    printers->setCurrentIndex(printers->count() - 1);
    fileName->setText(path);
    if (fromTo) {
        auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
        auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
        if (!range || !from || !to) {
            ADD_FAILURE() << "no page range in the print dialog";
            dialog->reject();
            return {};
        }
        range->setChecked(true);
        from->setValue(fromTo->first);
        to->setValue(fromTo->second);
    }
    // The task is awaited only after the dialog is confirmed, since its answer depends on that. A
    // false answer means the dialog was not confirmed; an exception means that printing failed.
    dialog->accept();
    try {
        if (!awaitTask(std::move(task))) {
            ADD_FAILURE() << "the dialog was not confirmed";
            return {};
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "printing failed: " << e.what();
        return {};
    }
    return printedFile(path);
}

// The images are loaded into memory before the temporary folder is removed. One common pixel
// format lets later code read them alike.
std::vector<QImage> pdfPagePictures(const QByteArray& pdf, int dpi) {
    QTemporaryDir dir;
    std::vector<QImage> pictures;
    for (const QString& path : pdfPageImages(pdf, dir.path(), QStringLiteral("page"), dpi))
        pictures.push_back(QImage(path).convertToFormat(QImage::Format_RGB32));
    return pictures;
}

QRect pixelBounds(const QImage& image, const std::function<bool(QRgb)>& counts) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // The start values are inside out, so the first counted pixel sets all four edges. If none
    // counts, right stays at -1, which marks the empty result.
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        // Reading a scan line as QRgb values relies on the conversion to Format_RGB32 above, which
        // stores 32 bits a pixel.
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (!counts(line[x])) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Both corners are inclusive: pixels 3 to 5 give a width of 3.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool isInk(QRgb pixel) {
    // Even the faint edge pixels of smoothed shapes count, so bounds based on this reach slightly
    // further than those of dark pixels.
    return qRed(pixel) < 255 || qGreen(pixel) < 255 || qBlue(pixel) < 255;
}

bool isDark(QRgb pixel) {
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

QRectF pointsToPixels(const QRectF& points, int dpi) {
    // A point is 1/72 inch, so at 144 dpi a length of 36 points becomes 72 pixels.
    const double k = dpi / 72.0;
    return QRectF(points.left() * k, points.top() * k, points.width() * k, points.height() * k);
}

testing::AssertionResult pagesFitted(const QByteArray& original, const QByteArray& printed,
                                     const QRectF& printableArea, int dpi) {
    const std::vector<QImage> before = pdfPagePictures(original, dpi);
    const std::vector<QImage> after = pdfPagePictures(printed, dpi);
    // Two empty lists would match in size, so an unreadable original is refused here rather than
    // passing with no page compared.
    if (before.empty() || before.size() != after.size())
        return testing::AssertionFailure()
               << before.size() << " pages made, " << after.size() << " printed";
    const QSizeF page = pdfPageSize(original);
    // The smaller ratio keeps the whole page inside the area. A page of 200 by 400 in an area of
    // 300 by 300 gets min(1.5, 0.75) = 0.75 and is drawn 150 by 300, leaving 75 on the left and
    // right. The first page's size serves for all pages, so the pages of the original must be of
    // one size.
    const double scale =
        std::min(printableArea.width() / page.width(), printableArea.height() / page.height());
    const QPointF corner(
        printableArea.left() + (printableArea.width() - page.width() * scale) / 2,
        printableArea.top() + (printableArea.height() - page.height() * scale) / 2);
    const QRectF area = pointsToPixels(printableArea, dpi);
    const auto text = [](const QRectF& r) {
        return QStringLiteral("(%1, %2 – %3, %4)")
            .arg(r.left(), 0, 'f', 1)
            .arg(r.top(), 0, 'f', 1)
            .arg(r.right(), 0, 'f', 1)
            .arg(r.bottom(), 0, 'f', 1)
            .toStdString();
    };
    for (std::size_t i = 0; i < before.size(); ++i) {
        const QRect made = pixelBounds(before[i], isInk);
        const QRect ink = pixelBounds(after[i], isInk);
        if (made.isEmpty() || ink.isEmpty())
            return testing::AssertionFailure() << "page " << i + 1 << " has no ink";
        // The original's ink in points, placed on the paper as the page is.
        const QRectF madePoints(made.left() * 72.0 / dpi, made.top() * 72.0 / dpi,
                                (made.width()) * 72.0 / dpi, (made.height()) * 72.0 / dpi);
        const QRectF expected = pointsToPixels(
            QRectF(corner + madePoints.topLeft() * scale, madePoints.size() * scale), dpi);
        // Built from width and height, so the right and bottom edges lie just past the last pixel,
        // as in expected; QRect's own right() would be one pixel less.
        const QRectF found(ink.left(), ink.top(), ink.width(), ink.height());
        // One pixel of slack allows for rounding and smoothed edges at the border of the area.
        if (!area.adjusted(-1, -1, 1, 1).contains(found))
            return testing::AssertionFailure() << "page " << i + 1 << ": ink at " << text(found)
                                               << " leaves the printable area " << text(area);
        // The largest difference over all four edges notices a wrong scale as well as a shift,
        // which one corner alone would not.
        const double off = std::max({std::abs(found.left() - expected.left()),
                                     std::abs(found.top() - expected.top()),
                                     std::abs(found.right() - expected.right()),
                                     std::abs(found.bottom() - expected.bottom())});
        if (off > 3)
            return testing::AssertionFailure() << "page " << i + 1 << ": ink at " << text(found)
                                               << ", expected at " << text(expected);
    }
    return testing::AssertionSuccess();
}
