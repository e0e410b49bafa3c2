#pragma once

// The one CSV writer of the shop's reports (the due list, the expenses, the profit). Its text
// opens in Excel by a double click with the Arabic intact (a byte-order mark, UTF-8, CR LF line
// ends) and never runs a cell as a formula: a cell that begins with = + - @, a tab or a carriage
// return is written as text, with an apostrophe in front. Amounts and counts stay numbers: a
// cell in the exact form csvMoney and csvCount write (an optional minus, ASCII digits, and
// two decimals when there are piasters) is written as it stands, so -2 reaches Excel as the
// number -2; no formula has that form.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// One cell as written: a number in the form above unchanged; else quoted when it holds a
// comma, a double quote or a line break (inner double quotes doubled); quoted with an
// apostrophe in front when its first character is one of the six guarded ones; else
// unchanged.
QString csvCell(const QString& text);

// True when the text is a number in the form csvMoney and csvCount write.
bool isCsvNumber(const QString& text);

// One line, without its line end: the cells joined with commas; no cells give an empty line.
QString csvRow(const QStringList& cells);

// The whole document: U+FEFF, then every row followed by CR LF. Write it as UTF-8.
QString buildCsvText(const QList<QStringList>& rows);

// The same document as UTF-8, a row at a time, handed on in chunks of about chunkBytes so that a
// long report never stands whole in memory: the byte-order mark, then every row followed by
// CR LF; the bytes are those of buildCsvText(rows).toUtf8(). write takes each chunk and may
// throw, which ends the writing; finish() hands on what is left.
class CsvWriter {
  public:
    using Write = std::function<void(const QByteArray&)>;
    explicit CsvWriter(Write write, qsizetype chunkBytes = 64 * 1024);
    void row(const QStringList& cells);
    void finish();

  private:
    Write write_;
    qsizetype chunkBytes_;
    QByteArray pending_;
};

// Piasters as a plain number of pounds: 300 → "3", 350 → "3.50", 5 → "0.05", −150 → "-1.50".
// No separators and no currency.
QString csvMoney(std::int64_t piasters);

// A count as a plain number: 42 → "42".
QString csvCount(std::int64_t count);

// The opening rows of a report of a period: the title alone, "من", the first day, "إلى", the
// last day, and an empty row.
QList<QStringList> csvReportOpening(const QString& title, const QDate& from, const QDate& to);

// A report file's name: the stem, the first day, "-", the last day and ".csv".
QString csvPeriodFileName(const QString& stem, const QDate& from, const QDate& to);

// The date's own calendar fields as year-month-day with two-digit month and day: "2026-03-05".
QString csvDate(const QDate& date);
