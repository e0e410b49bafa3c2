#include "documents/DocumentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/Errors.h"

namespace {

// Left out of a file name: the characters Windows refuses, control characters (C0, DEL and
// C1) and format characters such as the direction marks. White space is checked first.
bool isUnsafe(QChar c) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return forbidden.contains(c) || c.category() == QChar::Other_Control ||
           c.category() == QChar::Other_Format;
}

// The names Windows keeps for its devices, with or without an extension: CON, PRN, AUX, NUL,
// COM0-9 and LPT0-9, the superscript ¹ ² ³ forms of these two, CONIN$ and CONOUT$.
bool isWindowsDeviceName(const QString& name) {
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9\u00B9\u00B2\u00B3])$"),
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
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            kept += c;
            kept += name[++i];
            continue;
        }
        // Half of a character written with two UTF-16 units names no file.
        if (c.isSurrogate()) continue;
        // Tabs, line breaks and U+0085 are white space as well as controls: one space for a
        // run of them, with the spaces around it.
        if (c.isSpace()) {
            if (!kept.endsWith(u' ')) kept += QChar(u' ');
        } else if (!isUnsafe(c)) {
            kept += c;
        }
    }
    kept = trimDotsAndSpaces(kept);
    if (kept.isEmpty()) return fallback;
    // The "_" comes before the cut, so that it counts within the 120.
    if (isWindowsDeviceName(kept)) kept.prepend(u'_');
    constexpr qsizetype most = 120;
    if (kept.size() > most) {
        // Never keep the first half of a character written with two UTF-16 units.
        const qsizetype cut = kept[most - 1].isHighSurrogate() ? most - 1 : most;
        kept = trimDotsAndSpaces(kept.left(cut));
    }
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

QString paperFileName(const QString& folder, const QString& stem, const QString& tag,
                      const QString& extension, const QString& key,
                      const std::function<std::optional<QString>(const QString& path)>& keyOf) {
    const QDir dir(folder);
    const auto mayTake = [&](const QString& name) {
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
        return QFileInfo(path).isFile() && keyOf(path) == key;
    };
    if (const QString first = stem + extension; mayTake(first)) return first;
    const QString tagged = stem + u'-' + tag;
    if (mayTake(tagged + extension)) return tagged + extension;
    // A folder holds finitely many files, so a free name comes.
    for (int n = 2;; ++n)
        if (const QString name = tagged + u'-' + QString::number(n) + extension; mayTake(name))
            return name;
}
