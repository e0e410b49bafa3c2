#pragma once

// The expenses of a period as they leave the program: the CSV for Excel and the PDF
// "تقرير المصاريف", both of the rows in the order the screen lists them (newest date first).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "data/Rows.h"
#include "documents/CsvText.h"

struct AppSettings;
struct PdfFonts;

// The title, the period, an empty row, the headings, one row per expense, an empty row and the
// total.
QList<CsvRow> expensesCsvRows(const std::vector<Expense>& expenses, const QDateTime& from,
                              const QDateTime& to);

// "المصاريف-" + the first day + "-" + the last day + ".csv", the days of the period as shown.
QString expensesCsvFileName(const QDateTime& from, const QDateTime& to);

// The file name of the shared PDF.
QString expensesPdfFileName();

// The PDF of the rows on A4 pages: the shop's header, the period, the total box and the table,
// its header row printed once. Touches no widget: it may run off the UI thread once the fonts
// are loaded.
QByteArray buildExpensesPdf(const AppSettings& settings, const PdfFonts& fonts,
                            const std::vector<Expense>& expenses, const QDateTime& from,
                            const QDateTime& to);
