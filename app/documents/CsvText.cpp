#include "documents/CsvText.h"

namespace {

bool isGuarded(QChar first) {
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

}  // namespace

QString csvCell(const QString& text) {
    QString escaped = text;
    escaped.replace(u'"', QStringLiteral("\"\""));
    if (!text.isEmpty() && isGuarded(text.front())) return QStringLiteral("\"'") + escaped + u'"';
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        return u'"' + escaped + u'"';
    return escaped;
}

QString csvRow(const QStringList& cells) {
    QStringList written;
    written.reserve(cells.size());
    for (const QString& cell : cells) written << csvCell(cell);
    return written.join(u',');
}

QString buildCsvText(const QList<QStringList>& rows) {
    QString text(QChar(0xFEFF));
    for (const QStringList& row : rows) {
        text += csvRow(row);
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString csvMoney(std::int64_t piasters) {
    // The magnitude as unsigned, so the smallest int64 has one too.
    const bool negative = piasters < 0;
    const std::uint64_t magnitude = negative
                                        ? std::uint64_t{0} - static_cast<std::uint64_t>(piasters)
                                        : static_cast<std::uint64_t>(piasters);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    if (const std::uint64_t rest = magnitude % 100; rest != 0)
        text += u'.' + QStringLiteral("%1").arg(rest, 2, 10, QChar(u'0'));
    return text;
}

QString csvDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}
