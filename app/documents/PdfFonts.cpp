/*
 * Reads three fixed font files through a replaceable reader, registers their bytes with Qt and
 * hands back the family name and weight that select each one.
 */
#include "documents/PdfFonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include "data/Errors.h"

namespace {

struct FontAsset {
    const char* path;
    int weight;
};

// Order matters: entry i fills slot i, and load() returns slots 0, 1 and 2 as regular, bold and
// extra bold.
constexpr std::array<FontAsset, 3> fontAssets{{
    {":/fonts/Tajawal-Regular.ttf", QFont::Normal},
    {":/fonts/Tajawal-Bold.ttf", QFont::Bold},
    {":/fonts/Tajawal-ExtraBold.ttf", QFont::ExtraBold},
}};

}  // namespace

QByteArray PdfFontCache::readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("مقدرناش نقرا ملف الخط ") + path);
    return file.readAll();
}

PdfFontCache::PdfFontCache(Reader reader) : reader_(std::move(reader)) {}

PdfFonts PdfFontCache::load() {
    for (std::size_t i = 0; i < fontAssets.size(); ++i) {
        if (slots_[i]) continue;
        const QString path = QString::fromLatin1(fontAssets[i].path);
        const QByteArray bytes = reader_(path);
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        // A negative id means Qt refused the bytes; it becomes an empty list, so both failures
        // meet in one check.
        const QStringList families =
            id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            throw AppError(QStringLiteral("ملف الخط ") + path + QStringLiteral(" بايظ"));
        slots_[i] = pdf::PdfFont{families.first(), fontAssets[i].weight};
    }
    // Every slot is filled here, because the loop throws at the first one it cannot fill.
    return PdfFonts{*slots_[0], *slots_[1], *slots_[2]};
}

PdfFonts loadPdfFonts() {
    // Lives for the whole run; the UI thread is its only user.
    static PdfFontCache cache;
    return cache.load();
}
