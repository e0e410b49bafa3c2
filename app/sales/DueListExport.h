#pragma once

// The due list as it leaves the program: the CSV for Excel and the PDF "الأقساط المستحقة",
// both of the rows shown, in the order shown. Days late are calendar days, as on the screen.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "documents/CsvText.h"
#include "sales/DueRows.h"

class CsvWriter;
struct AppSettings;
struct PdfFonts;

// The rows of the CSV document: the title with the filter label and today, an empty row, the
// column headings, one row per month, an empty row and the total.
QList<CsvRow> dueListCsvRows(const std::vector<DueRow>& rows, const QString& filterLabel,
                             const QDateTime& today);

// The same rows handed to csv one by one, for the months at positions in rows (the list's own
// order): nothing of the document is held beside the months.
void writeDueListCsv(CsvWriter& csv, const std::vector<DueRow>& rows,
                     const std::vector<std::int32_t>& positions, const QString& filterLabel,
                     const QDateTime& today);

// "الأقساط-المستحقة-" + the day + ".csv": one file a day, whatever the filter.
QString dueListCsvFileName(const QDateTime& today);

// The file name of the shared PDF.
QString dueListPdfFileName();

// "فلتر: " + the filter label.
QString dueListPdfSubtitle(const QString& filterLabel);

// The PDF of the rows on A4 pages. Touches no widget: it may run off the UI thread once the
// fonts are loaded.
QByteArray buildDueListPdf(const AppSettings& settings, const PdfFonts& fonts,
                           const std::vector<DueRow>& rows, const QString& subtitle,
                           const QDateTime& today);
// The same PDF of the months at positions in rows (the list's own order), each page written
// into the file as soon as it is full, so the months' blocks never sit in memory all at once;
// pageWritten(pages, months) is called after each page with the pages written so far and the
// months laid out by then.
QByteArray buildDueListPdf(
    const AppSettings& settings, const PdfFonts& fonts, const std::vector<DueRow>& rows,
    const std::vector<std::int32_t>& positions, const QString& subtitle, const QDateTime& today,
    const std::function<void(int pages, std::int64_t months)>& pageWritten = {});

// What the PDF's progress says while it is written: the pages laid out of the pages the whole
// list will take, as far as the months laid out so far tell ("بنكتب الصفحات: 120 من حوالي
// 573"), then that the file is being closed once every month is in.
QString dueListPdfProgressText(int pages, std::int64_t monthsLaidOut, std::int64_t months);
