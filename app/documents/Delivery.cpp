#include "documents/Delivery.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <stdexcept>

#include "platform/Platform.h"
#include "shell/BusyCounter.h"
#include "shell/MoneyText.h"

PrintPageFormat printFormatOf(const PdfPageFormat& format) {
    const double m = format.formatMargin;
    return PrintPageFormat{format.width,
                           format.isRoll() ? std::nullopt : std::optional<double>(format.height),
                           m,
                           m,
                           m,
                           m};
}

QCoro::Task<bool> printPdfJob(QString jobName, std::optional<PdfPageFormat> format,
                              PaperPagesPtr pages) {
    const PrintPageFormat paper = printFormatOf(format.value_or(PdfPageFormat::printDefault()));
    const PrintDocument document(pages->pdf(), pages);
    BusyCounterHold hold;
    // Every document here is made before the dialog opens; the paper asked for does not
    // change it.
    auto printing = Platform::pdfPrinter().printPdf(
        jobName, paper, [document](const PrintPageFormat&) { return document; });
    co_return co_await printing;
}

QCoro::Task<SharedFile> sharePdfBytes(QString folderName, QString fileName, QByteArray bytes) {
    BusyCounterHold hold;
    co_return Platform::shareSheet().share(folderName, fileName, bytes);
}

std::vector<QImage> rasterisePdf(const QByteArray& pdf, int dpi) {
    return Platform::pdfRasteriser().rasterise(pdf, dpi);
}

namespace {

// The text chunk of a picture that carries its mark.
const QString pictureMarkKey = QStringLiteral("Pellomar");

QByteArray pngOf(const QImage& image, const QString& mark) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage marked = image;
    if (!mark.isEmpty()) marked.setText(pictureMarkKey, mark);
    if (image.isNull() || !marked.save(&buffer, "PNG"))
        throw std::runtime_error("مقدرناش نحوّل الصفحة لصورة.");
    return bytes;
}

}  // namespace

std::optional<QString> savedPictureMark(const QString& path) {
    QImageReader reader(path, "PNG");
    if (!reader.canRead()) return std::nullopt;
    const QString mark = reader.text(pictureMarkKey);
    if (mark.isEmpty()) return std::nullopt;
    return mark;
}

std::optional<QString> savedPdfMark(const QString& path) {
    // A receipt is a page of a few hundred kilobytes; a larger file is none of the papers.
    constexpr qint64 largestPaper = 16 * 1024 * 1024;
    QFile file(path);
    if (file.size() > largestPaper || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return pdfMarkOf(file.readAll());
}

SavedImages saveImagesAndOpenFolder(const QString& text, const std::vector<NamedImage>& images,
                                    const QString& folderName) {
    // Every picture is encoded before the first file is written, so a picture that cannot be
    // made replaces none of the files of an earlier save.
    std::vector<QByteArray> pngs;
    for (const NamedImage& named : images) pngs.push_back(pngOf(named.image, named.mark));
    const QString folder = documentsSubfolder(folderName);
    SavedImages saved;
    try {
        for (std::size_t i = 0; i < images.size(); ++i)
            saved.paths << writeFileInFolder(folder, images[i].fileName, pngs[i]);
    } catch (...) {
        // A save that failed leaves none of its pictures: not the first pages without the rest.
        for (const QString& path : std::as_const(saved.paths)) QFile::remove(path);
        throw;
    }
    Platform::clipboard().setText(text);
    if (!saved.paths.isEmpty()) saved.shown = Platform::fileRevealer().reveal(saved.paths.first());
    return saved;
}

QString savedPlaceText(const QString& folderName, bool shown) {
    if (shown) return QStringLiteral("والمجلد اتفتح");
    return QStringLiteral("في مجلد «") + folderName + QStringLiteral("» في المستندات");
}

QString savedImagesMessage(const QString& noun, qsizetype count, const QString& folderName,
                           bool shown) {
    const QString place = savedPlaceText(folderName, shown);
    if (count == 1)
        return noun + QStringLiteral(" اتحفظ صورة ") + place +
               QStringLiteral(". اسحب الصورة على واتساب — والكلام اتنسخ جاهز تلزقه.");
    return noun + QStringLiteral(" اتحفظ %1 صور ").arg(countText(count)) + place +
           QStringLiteral(". اسحبهم على واتساب — والكلام اتنسخ جاهز تلزقه.");
}

QString pdfSavedMessage(const QString& savedPaper, const QString& folderName, bool shown) {
    return savedPaper + QStringLiteral(" PDF ") + savedPlaceText(folderName, shown) +
           QStringLiteral("، ومكان الملف اتنسخ.");
}

QString statementPageFileName(const QString& stem, int page) {
    return QStringLiteral("%1-%2.png").arg(stem).arg(page);
}

void removeStatementPagesAbove(const QString& folder, const QString& stem, int pageCount) {
    const QString prefix = stem + QLatin1Char('-');
    const QString suffix = QStringLiteral(".png");
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!name.startsWith(prefix) || !name.endsWith(suffix)) continue;
        const QString number = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        bool isNumber = !number.isEmpty();
        for (QChar c : number) isNumber = isNumber && c >= u'0' && c <= u'9';
        // Only the name this statement gives its own pages: "-01" is not one of them.
        if (!isNumber || number.startsWith(u'0')) continue;
        bool ok = false;
        const int page = number.toInt(&ok);
        if (!ok || page > pageCount) dir.remove(name);
    }
}
