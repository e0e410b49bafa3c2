#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "documents/PdfLayout.h"

// The three Tajawal fonts of the PDF pages, compiled into the program as resources
// (":/fonts/Tajawal-Regular.ttf", "-Bold", "-ExtraBold") and registered with Qt, which embeds
// them in every PDF that draws with them.
struct PdfFonts {
    pdf::PdfFont regular;
    pdf::PdfFont bold;
    pdf::PdfFont extraBold;
};

// A cache of the three fonts. Each font is read and registered once, in the order regular,
// bold, extra bold; a font that fails to read or parse fails load() with an AppError, keeps
// the fonts already loaded and is tried again on the next call.
class PdfFontCache {
  public:
    // Reads the bytes of a font file; throws when it cannot.
    using Reader = std::function<QByteArray(const QString& path)>;
    static QByteArray readResource(const QString& path);

    explicit PdfFontCache(Reader reader = &PdfFontCache::readResource);
    PdfFonts load();

  private:
    Reader reader_;
    std::array<std::optional<pdf::PdfFont>, 3> slots_;
};

// The fonts of the process-wide cache: the first call reads the three resources, later calls
// read nothing.
PdfFonts loadPdfFonts();
