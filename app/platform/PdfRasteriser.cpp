/*
 * Renders the pages of a PDF to opaque RGBA images. rasterise draws each page at the requested
 * resolution and passes it to flattenedOnWhite, which converts the pixel format and has
 * flattenOnWhite blend every row in place.
 */
#include "platform/PdfRasteriser.h"

#include <QBuffer>
#include <QPdfDocument>
#include <cmath>
#include <stdexcept>

void flattenOnWhite(unsigned char* rgba, qsizetype byteCount) {
    // An incomplete pixel at the end of the buffer is left untouched.
    for (qsizetype i = 0; i + 3 < byteCount; i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            // Black at alpha 128 gives (0 × 128 + 255 × 127) / 255 = 127.
            rgba[i + c] =
                a == 0 ? 255
                       : static_cast<unsigned char>((rgba[i + c] * a + 255 * (255 - a)) / 255);
        }
        rgba[i + 3] = 255;
    }
}

QImage flattenedOnWhite(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y)
        flattenOnWhite(out.scanLine(y), qsizetype(out.width()) * 4);
    return out;
}

std::vector<QImage> QtPdfRasteriser::rasterise(const QByteArray& pdf, int dpi) {
    QByteArray data = pdf;
    // Declared before the document so that it outlives it: pages are read from the buffer while
    // rendering.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        throw std::runtime_error("الملف ده مش PDF سليم.");
    std::vector<QImage> pages;
    // At 144 dpi the scale is 2, so a 595 by 842 point page becomes 1190 by 1684 pixels.
    const double scale = dpi / 72.0;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        const QSize pixels(int(std::lround(points.width() * scale)),
                           int(std::lround(points.height() * scale)));
        const QImage page = document.render(i, pixels);
        if (page.isNull()) throw std::runtime_error("مقدرناش نرسم صفحة من الملف.");
        pages.push_back(flattenedOnWhite(page));
    }
    return pages;
}
