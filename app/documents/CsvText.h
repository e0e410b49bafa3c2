#pragma once

// The one CSV writer of the shop's reports (the due list, the expenses, the profit). Its text
// opens in Excel by a double click with the Arabic intact (a byte-order mark, UTF-8, CR LF line
// ends) and never runs a cell as a formula: a text cell that begins with = + - @, a tab or a
// carriage return is written as text, with an apostrophe in front. Amounts and counts stay
// numbers: a cell made by csvMoney or csvCount is written as it stands, so -2 reaches Excel as
// the number -2. Which path a cell takes comes from where it was made, never from how it reads:
// an expense described "-2" is a text, and keeps the guard.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// One cell of a row: a text (what the user typed, a name, a heading, a date), or a number made
// by csvMoney or csvCount.
class CsvCell {
  public:
    CsvCell() = default;
    // A text cell; not explicit, so that a row is written as a list of its texts and numbers.
    CsvCell(QString text) : text_(std::move(text)) {}
    // A number cell of the text csvMoney or csvCount made.
    static CsvCell number(QString text);

    const QString& text() const { return text_; }
    bool isNumber() const { return number_; }
    bool operator==(const CsvCell&) const = default;

  private:
    QString text_;
    bool number_ = false;
};

// One row of a document.
using CsvRow = QList<CsvCell>;

// One cell as written: a number cell in the form below unchanged; a text quoted when it holds a
// comma, a double quote or a line break (inner double quotes doubled), quoted with an
// apostrophe in front when its first character is one of the six guarded ones, else unchanged.
// A number cell whose text is not in that form (none is) is written as a text.
QString csvCell(const CsvCell& cell);

// True when the text is a number in the form csvMoney and csvCount write: an optional minus,
// ASCII digits, and two decimals when there are piasters.
bool isCsvNumber(const QString& text);

// One line, without its line end: the cells joined with commas; no cells give an empty line.
QString csvRow(const CsvRow& cells);

// The whole document: U+FEFF, then every row followed by CR LF. Write it as UTF-8.
QString buildCsvText(const QList<CsvRow>& rows);

// The same document as UTF-8, a row at a time, handed on in chunks of about chunkBytes so that a
// long report never stands whole in memory: the byte-order mark, then every row followed by
// CR LF; the bytes are those of buildCsvText(rows).toUtf8(). write takes each chunk and may
// throw, which ends the writing; finish() hands on what is left.
class CsvWriter {
  public:
    using Write = std::function<void(const QByteArray&)>;
    explicit CsvWriter(Write write, qsizetype chunkBytes = 64 * 1024);
    void row(const CsvRow& cells);
    void finish();

  private:
    Write write_;
    qsizetype chunkBytes_;
    QByteArray pending_;
};

// Piasters as a plain number of pounds: 300 → "3", 350 → "3.50", 5 → "0.05", −150 → "-1.50".
// No separators and no currency. A number cell.
CsvCell csvMoney(std::int64_t piasters);

// A count as a plain number: 42 → "42". A number cell.
CsvCell csvCount(std::int64_t count);

// The opening rows of a report of a period: the title alone, "من", the first day, "إلى", the
// last day, and an empty row.
QList<CsvRow> csvReportOpening(const QString& title, const QDate& from, const QDate& to);

// A report file's name: the stem, the first day, "-", the last day and ".csv".
QString csvPeriodFileName(const QString& stem, const QDate& from, const QDate& to);

// The date's own calendar fields as year-month-day with two-digit month and day: "2026-03-05".
QString csvDate(const QDate& date);
