#include "documents/DocumentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/Errors.h"

namespace {

bool isUnsafe(QChar c) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    const char16_t u = c.unicode();
    return forbidden.contains(c) || u < 0x20 || u == 0x7F || c.category() == QChar::Other_Format;
}

bool isWindowsDeviceName(const QString& name) {
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name.section(u'.', 0, 0).trimmed()).hasMatch();
}

QString trimDotsAndSpaces(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto strip = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (from < to && strip(text[from])) ++from;
    while (to > from && strip(text[to - 1])) --to;
    return text.mid(from, to - from);
}

}  // namespace

QString safeFileName(const QString& name, const QString& fallback) {
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (isUnsafe(c)) continue;
        kept += c.isSpace() ? QChar(u' ') : c;
    }
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    kept.replace(spaces, QStringLiteral(" "));
    kept = trimDotsAndSpaces(kept);
    if (kept.size() > 120) kept = trimDotsAndSpaces(kept.left(120));
    if (kept.isEmpty()) return fallback;
    if (isWindowsDeviceName(kept)) kept.prepend(u'_');
    return kept;
}

QString fileInFolder(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const QString path = QDir::cleanPath(dir.absoluteFilePath(safeFileName(fileName)));
    // A safe name holds no separator, so this only guards against a change of the rules above.
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(dir.absolutePath()))
        throw StateError(std::string("a file name left its folder"));
    return path;
}

QString receiptFileStem(const QString& customerName) {
    return QStringLiteral("وصل-سداد-") + safeFileName(customerName);
}
