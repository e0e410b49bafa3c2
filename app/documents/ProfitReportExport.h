#pragma once

// The profit report of a period as it leaves the program: the CSV for Excel (installment, cash
// and total columns) and the one A4 page "تقرير الأرباح", printed or shared as a PDF. The page
// holds costs and profits: its foot says it is not for a customer.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "documents/CsvText.h"
#include "documents/PdfDocs.h"
#include "engine/ProfitFigures.h"

struct AppSettings;
struct PdfFonts;

// The title, the period, an empty row, the headings and the eleven figures, each on the
// installment part, the cash part and their total (write-offs as the positive amount).
QList<CsvRow> profitCsvRows(const ProfitByKind& parts, const QDateTime& from, const QDateTime& to);

// "تقرير-الأرباح-" + the first day + "-" + the last day + ".csv".
QString profitCsvFileName(const QDateTime& from, const QDateTime& to);

// The name of the shared PDF and of the print job.
QString profitPdfFileName();
QString profitPrintJobName();

// The report's page, laid out once for the PDF file and the printer. Touches no widget: it may
// run off the UI thread once the fonts are loaded.
PaperPagesPtr profitReportPages(const AppSettings& settings, const PdfFonts& fonts,
                                const QDateTime& from, const ProfitByKind& parts,
                                const QDateTime& to);
// The page's PDF bytes.
QByteArray buildProfitPdfDocument(const AppSettings& settings, const PdfFonts& fonts,
                                  const QDateTime& from, const ProfitByKind& parts,
                                  const QDateTime& to);
