#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

// Turns the pages of a PDF document into pictures.
class PdfRasteriser {
  public:
    virtual ~PdfRasteriser() = default;
    // Every page in order at the resolution (dots per inch), composed over white: opaque
    // RGBA images, white where the page draws nothing. Bytes that are not a PDF fail.
    virtual std::vector<QImage> rasterise(const QByteArray& pdf, int dpi) = 0;
};

// Qt PDF (QPdfDocument).
class QtPdfRasteriser final : public PdfRasteriser {
  public:
    std::vector<QImage> rasterise(const QByteArray& pdf, int dpi) override;
};

// Composes the pixels (R, G, B, A bytes, not premultiplied) over white in place: an opaque
// pixel stays, a clear one turns white, any other channel c becomes
// (c × A + 255 × (255 − A)) / 255 rounded down; every alpha ends at 255.
void flattenOnWhite(unsigned char* rgba, qsizetype byteCount);
// The image in RGBA8888 form, flattened as above.
QImage flattenedOnWhite(const QImage& image);
