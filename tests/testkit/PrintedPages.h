#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QRect>
#include <QRectF>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/PdfPrinter.h"

// Printing without a dialog: a document printed as SystemPdfPrinter prints it once its dialog
// is confirmed, on a printer that writes a PDF file ("Print to File"), and read back.

// The paper and margins picked in the print dialog.
struct DialogPaper {
    QPageLayout layout;
    // The paper inside the margins, in points from the paper's corner.
    QRectF printableArea() const;
};
DialogPaper dialogPaper(QPageSize::PageSizeId size, QMarginsF marginsMm,
                        QPageLayout::Orientation orientation = QPageLayout::Portrait);

// The printable area of a job's own paper of a fixed size, in points.
QRectF jobPrintableArea(const PrintPageFormat& format);

// Sets the printer up for the job as SystemPdfPrinter does, turns it into a PDF file as the
// dialog's "Print to File" does, applies the paper picked (none: the job's own stays) and the
// range of pages picked (empty: all pages) and prints the document. Answers the file's bytes;
// a failure to print fails the calling test.
QByteArray printToPdfFile(const PrintDocument& document, const PrintPageFormat& format,
                          const std::optional<DialogPaper>& paper = std::nullopt,
                          const QPageRanges& pages = {});

// Prints the document through SystemPdfPrinter and its real dialog, confirmed as a user does
// who picks "Print to File (PDF)" and, when given, the pages from-to, and changes nothing else
// (the job's paper and margins stay). Answers the file's bytes; a dialog that does not show
// or a print that fails fails the calling test.
QByteArray printThroughDialogToFile(const PrintDocument& document, const PrintPageFormat& format,
                                    std::optional<std::pair<int, int>> fromTo = std::nullopt);

// The pages of a PDF as pictures at the resolution (pdftoppm), in page order.
std::vector<QImage> pdfPagePictures(const QByteArray& pdf, int dpi);

// The smallest rectangle holding every pixel that counts; an empty one when none does.
QRect pixelBounds(const QImage& image, const std::function<bool(QRgb)>& counts);

// Any pixel that is not white, and a dark one (every channel below 100).
bool isInk(QRgb pixel);
bool isDark(QRgb pixel);

// A rectangle of points as the pixels it covers at the resolution.
QRectF pointsToPixels(const QRectF& points, int dpi);

// Whether every page of printed shows the same page of original whole, as printDocument places
// it: the ink of the printed page (every pixel not white, at the resolution) lies inside the
// printable area, and its bounds are those of the original page's ink with the page scaled to
// fill the area as far as its proportions allow and centred in it (within 3 pixels).
testing::AssertionResult pagesFitted(const QByteArray& original, const QByteArray& printed,
                                     const QRectF& printableArea, int dpi = 72);
