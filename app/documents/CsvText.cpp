/*
 * Writes rows as CSV text, either whole through buildCsvText or in chunks through CsvWriter. Both
 * go through csvRow and csvCell, begin with U+FEFF and end each row with CR LF, so they give the
 * same document. Callers of CsvWriter must end with finish, as row writes only once a chunk is
 * full.
 */
#include "documents/CsvText.h"

#include <algorithm>

#include "shell/MoneyText.h"

namespace {

// First characters that can make a spreadsheet read a cell as a formula, or that may lead up to
// one.
bool isGuarded(QChar first) {
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

// Accepts an optional minus, at least one digit and either no fraction or exactly two decimals:
// "-12" and "12.50" pass; "", "-", ".50" and "1.5" do not.
bool isCsvNumber(const QString& text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digitsFrom = i;
    while (i < text.size() && isAsciiDigit(text[i])) ++i;
    if (i == digitsFrom) return false;
    if (i == text.size()) return true;
    return text[i] == u'.' && i + 3 == text.size() && isAsciiDigit(text[i + 1]) &&
           isAsciiDigit(text[i + 2]);
}

CsvCell CsvCell::number(QString text) {
    CsvCell cell(std::move(text));
    cell.number_ = true;
    return cell;
}

QString csvCell(const CsvCell& cell) {
    const QString& text = cell.text();
    // The number mark alone is not enough: marked text of another shape is escaped like any other.
    // A marked "-5" stays bare, while an unmarked one becomes "'-5" in quotes.
    if (cell.isNumber() && isCsvNumber(text)) return text;
    QString escaped = text;
    escaped.replace(u'"', QStringLiteral("\"\""));
    // The apostrophe makes the content start with a harmless character, so it is read as text.
    if (!text.isEmpty() && isGuarded(text.front())) return QStringLiteral("\"'") + escaped + u'"';
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        return u'"' + escaped + u'"';
    return escaped;
}

QString csvRow(const CsvRow& cells) {
    QStringList written;
    written.reserve(cells.size());
    for (const CsvCell& cell : cells) written << csvCell(cell);
    return written.join(u',');
}

QString buildCsvText(const QList<CsvRow>& rows) {
    QString text(QChar(0xFEFF));
    for (const CsvRow& row : rows) {
        text += csvRow(row);
        text += QStringLiteral("\r\n");
    }
    return text;
}

CsvWriter::CsvWriter(Write write, qsizetype chunkBytes)
    : write_(std::move(write)), chunkBytes_(std::max<qsizetype>(1, chunkBytes)) {
    pending_.reserve(chunkBytes_ + 1024);
    pending_ += "\xEF\xBB\xBF";  // U+FEFF
}

void CsvWriter::row(const CsvRow& cells) {
    // A row is whole text: its UTF-8 is that row's share of the whole document's.
    pending_ += csvRow(cells).toUtf8();
    pending_ += "\r\n";
    if (pending_.size() >= chunkBytes_) {
        // The callback gets whole rows, so a chunk can exceed chunkBytes_ but never splits a row
        // or a character.
        write_(pending_);
        pending_.resize(0);  // keeps its room for the next chunk
    }
}

void CsvWriter::finish() {
    // Without any rows this still writes the byte order mark. A second call writes nothing.
    if (!pending_.isEmpty()) write_(pending_);
    pending_ = QByteArray();
}

CsvCell csvMoney(std::int64_t piasters) {
    return CsvCell::number(plainAmountText(piasters));
}

CsvCell csvCount(std::int64_t count) {
    return CsvCell::number(QString::number(count));
}

QString csvDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

// The empty third row comes out as a blank line between the heading and what follows.
QList<CsvRow> csvReportOpening(const QString& title, const QDate& from, const QDate& to) {
    return {{title},
            {QStringLiteral("من"), csvDate(from), QStringLiteral("إلى"), csvDate(to)},
            CsvRow()};
}

QString csvPeriodFileName(const QString& stem, const QDate& from, const QDate& to) {
    return stem + csvDate(from) + QStringLiteral("-") + csvDate(to) + QStringLiteral(".csv");
}
