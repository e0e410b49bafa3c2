#pragma once

// The one CSV writer of the shop's reports (the due list, the expenses, the profit). Its text
// opens in Excel by a double click with the Arabic intact (a byte-order mark, UTF-8, CR LF line
// ends) and never runs a cell as a formula: a cell that begins with = + - @, a tab or a carriage
// return is written as text, with an apostrophe in front.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// One cell as written: quoted when it holds a comma, a double quote or a line break (inner
// double quotes doubled); quoted with an apostrophe in front when its first character is one
// of the six guarded ones; else unchanged.
QString csvCell(const QString& text);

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

// The date's own calendar fields as year-month-day with two-digit month and day: "2026-03-05".
QString csvDate(const QDate& date);
