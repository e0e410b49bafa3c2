/*
 * Cleans a text for use within a file name in two passes, first dropping characters anywhere in it
 * and then trimming its ends.
 */
#include "documents/FileNames.h"

namespace {

bool isRefused(QChar c) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    return refused.contains(c) || c.category() == QChar::Other_Control ||
           c.category() == QChar::Other_Format;
}

bool isEdge(QChar c) {
    return c.isSpace() || c == QLatin1Char('.');
}

}  // namespace

QString sanitizeFileName(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isRefused(c)) out.append(c);
    // Trimming comes second because dropping can bare a new edge: "a. ?" first becomes "a. " and
    // then "a".
    qsizetype first = 0;
    qsizetype last = out.size();
    while (first < last && isEdge(out[first])) ++first;
    while (last > first && isEdge(out[last - 1])) --last;
    return out.mid(first, last - first);
}
