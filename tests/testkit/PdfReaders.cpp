/*
 * Checks PDF bytes through outside command-line tools: the bytes go into a temporary file, a tool
 * reads it, and its output or the images it writes are parsed into Qt values. Text is rebuilt from
 * word boxes, because the reading order has to be worked out from positions. QR codes take a
 * longer path: pages are first drawn as PNG files, then handed to zbarimg. A tool that fails
 * records a test failure and yields empty output, so callers go on with empty results instead of
 * throwing.
 */
#include "testkit/PdfReaders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Runs a reader on arguments and answers its standard output; records a test failure when it
// does not run or ends in an error.
QByteArray runReader(const QString& program, const QStringList& arguments,
                     const QList<int>& successCodes = {0}) {
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start also makes waitForFinished return false, so a missing tool ends
    // up here. The exit code means something only after a normal exit, hence the order of the
    // tests.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        !successCodes.contains(process.exitCode())) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// The PDF bytes in a file of the temporary folder.
struct PdfFile {
    // The members are built before this body runs, so path() can already use dir. The QFile closes
    // at the end of the constructor, which flushes the bytes before a reader opens the file. The
    // object must live until the reader has finished, since dir deletes the folder with it.
    explicit PdfFile(const QByteArray& pdf) {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }
    QString path() const { return dir.filePath(QStringLiteral("document.pdf")); }
    QTemporaryDir dir;
};

}  // namespace

namespace {

// One word box from pdftotext, in points with y growing downwards, so a smaller middle lies higher
// on the page.
struct Glyph {
    double xMin, yMin, xMax, yMax;
    QString text;
    double height() const { return yMax - yMin; }
    double middle() const { return (yMin + yMax) / 2; }
};

QString unescapeXml(QString text) {
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand comes last: "&amp;lt;" must become "&lt;", and replacing it first would turn
    // it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The lines of one page in reading order for right-to-left pages: lines from the top, the
// pieces of a line from the right. Pieces that touch join into one word.
QString readPage(std::vector<Glyph> glyphs) {
    // With the boxes in order of height, a line's boxes follow one another, so the loop below
    // compares only with the line begun last.
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.middle() < b.middle(); });
    std::vector<std::vector<Glyph>> lines;
    for (const Glyph& g : glyphs) {
        if (!lines.empty()) {
            // The comparison is with the line's first box, not the latest one, so small shifts
            // cannot add up and pull in the next line. With heights 10 and 6 the middles must be
            // less than 3 apart.
            const Glyph& first = lines.back().front();
            if (std::abs(g.middle() - first.middle()) <
                0.5 * std::min(g.height(), first.height())) {
                lines.back().push_back(g);
                continue;
            }
        }
        lines.push_back({g});
    }
    QStringList out;
    for (std::vector<Glyph>& line : lines) {
        std::sort(line.begin(), line.end(),
                  [](const Glyph& a, const Glyph& b) { return a.xMax > b.xMax; });
        // A mark (a vowel sign over its letter) has a box of its own but joins its letter.
        const auto isMark = [](const Glyph& g) {
            // The text can be empty once direction marks are gone, and front() needs at least one
            // character.
            return !g.text.isEmpty() && g.text.front().isMark();
        };
        QString text = line.front().text;
        // Index of the last box that is not a mark. Gaps are measured from it, because a mark's
        // narrow box would give a false distance to the next letter.
        std::size_t base = 0;
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (!isMark(line[i])) {
                // The next box lies to the left, so the gap runs from its right edge to the base's
                // left edge; overlapping boxes give a negative one. With both heights 10, a base
                // starting at 100 and a box ending at 98 leave 2, more than 1.2, so a space goes
                // in.
                const double gap = line[base].xMin - line[i].xMax;
                if (gap > 0.12 * std::min(line[base].height(), line[i].height())) text += u' ';
                base = i;
            }
            text += line[i].text;
        }
        out << text;
    }
    return out.join(u'\n');
}

// Presentation forms to plain letters, without the direction marks pdftotext adds.
QString plainText(const QString& text) {
    // Compatibility normalization (KC) replaces Arabic presentation forms with their base letters,
    // so tests can compare with text as typed.
    QString plain = text.normalized(QString::NormalizationForm_KC);
    plain.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // Embeddings and overrides, then isolates, then the left-to-right and right-to-left marks.
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
               u == 0x200F;
    });
    return plain;
}

}  // namespace

// The bounding-box output is cut at each page tag and the words of each part are collected. A page
// without words still gives an empty entry, so list positions match page numbers.
QStringList pdfPagesText(const QByteArray& pdf) {
    const PdfFile file(pdf);
    const QString html = QString::fromUtf8(runReader(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                      QStringLiteral("UTF-8"), file.path(), QStringLiteral("-")}));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">(.*?)</word>"));
    QStringList pages;
    const QStringList pageParts = html.split(QStringLiteral("<page "));
    // Part 0 is the heading before the first page tag.
    for (qsizetype p = 1; p < pageParts.size(); ++p) {
        std::vector<Glyph> glyphs;
        for (auto it = word.globalMatch(pageParts[p]); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            glyphs.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                              m.captured(3).toDouble(), m.captured(4).toDouble(),
                              plainText(unescapeXml(m.captured(5)))});
        }
        pages << readPage(std::move(glyphs));
    }
    return pages;
}

QString pdfText(const QByteArray& pdf) {
    return pdfPagesText(pdf).join(u'\n');
}

QStringList pdfEmbeddedFonts(const QByteArray& pdf) {
    const PdfFile file(pdf);
    const QStringList lines =
        QString::fromUtf8(runReader(QStringLiteral("pdffonts"), {file.path()})).split(u'\n');
    QStringList names;
    // Two heading lines, then one font a line: name, type..., "emb" column yes or no.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The columns are counted from the end because a type such as "CID TrueType" holds a
        // space. In "Name CID TrueType Identity-H yes yes yes 12 0" the fifth field from the end
        // is the "emb" column. The blank last line has too few fields and drops out.
        const QStringList fields = lines[i].split(u' ', Qt::SkipEmptyParts);
        if (fields.size() >= 5 && fields[fields.size() - 5] == QStringLiteral("yes"))
            names << fields.first();
    }
    return names;
}

QSizeF pdfPageSize(const QByteArray& pdf) {
    const PdfFile file(pdf);
    const QString info = QString::fromUtf8(runReader(QStringLiteral("pdfinfo"), {file.path()}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    // An invalid size (-1 by -1) tells the caller that no size was found.
    if (!m.hasMatch()) return {};
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

// Finds the images by name pattern after the run, so images left in the folder under the same name
// would be returned too. Sorting by name gives page order because the numbers are padded, as in 01
// to 12.
QStringList pdfPageImages(const QByteArray& pdf, const QString& folder, const QString& name,
                          int dpi) {
    const PdfFile file(pdf);
    QDir().mkpath(folder);
    const QString prefix = QDir(folder).filePath(name);
    runReader(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                           QString::number(dpi), file.path(), prefix});
    QStringList paths;
    // pdftoppm numbers pages with as many digits as the page count needs.
    const QStringList found =
        QDir(folder).entryList({name + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : found) paths << QDir(folder).filePath(f);
    return paths;
}

QStringList savePdfImages(const QByteArray& pdf, const QString& name) {
    QString dir = qEnvironmentVariable("PELLOMAR_SCREENSHOTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/pellomar-screenshots");
    // A longer document saved earlier under this name would otherwise leave extra pages in the
    // returned list.
    for (const QString& old : QDir(dir).entryList({name + QStringLiteral("-*.png")}, QDir::Files))
        QFile::remove(QDir(dir).filePath(old));
    return pdfPageImages(pdf, dir, name, 110);
}

// All code types are switched off first and QR is then enabled, so other barcodes are not
// reported. The output has one code a line; an image without codes gives an empty list.
QStringList decodeQrCodes(const QString& imagePath) {
    const QString out = QString::fromUtf8(
        runReader(QStringLiteral("zbarimg"),
                  {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                   QStringLiteral("-Sqrcode.enable"), imagePath},
                  // 4: the image holds no code.
                  {0, 4}));
    return out.split(u'\n', Qt::SkipEmptyParts);
}

QStringList pdfQrCodes(const QByteArray& pdf, int dpi) {
    // The images are needed only until they are decoded; the folder goes when the function
    // returns.
    QTemporaryDir dir;
    QStringList codes;
    for (const QString& image : pdfPageImages(pdf, dir.path(), QStringLiteral("page"), dpi))
        codes << decodeQrCodes(image);
    return codes;
}
