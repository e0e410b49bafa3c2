#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Outside readers of the PDF files the program makes (poppler's pdftotext, pdfinfo and pdftoppm,
// zbar's zbarimg). A reader that is missing or fails fails the calling test.

// The text of every page read with pdftotext, one entry a page: for right-to-left pages, the
// lines from the top and the words of each line from the right, joined by one space (a number
// or code comes out whole), letters in their plain forms (no presentation forms, no direction
// marks).
QStringList pdfPagesText(const QByteArray& pdf);

// All pages' text in one.
QString pdfText(const QByteArray& pdf);

// The names of the fonts embedded in the file, as pdffonts lists them.
QStringList pdfEmbeddedFonts(const QByteArray& pdf);

// The size of the first page in points, as pdfinfo reports it.
QSizeF pdfPageSize(const QByteArray& pdf);

// PNG images of every page at the given resolution, written as <folder>/<name>-<n>.png;
// returns their paths in page order.
QStringList pdfPageImages(const QByteArray& pdf, const QString& folder, const QString& name,
                          int dpi = 150);

// PNG images of every page in the folder the screenshots go to, for a human look.
QStringList savePdfImages(const QByteArray& pdf, const QString& name);

// The texts of the QR codes zbarimg finds in an image.
QStringList decodeQrCodes(const QString& imagePath);

// The texts of the QR codes on every page of the file, drawn at the given resolution.
QStringList pdfQrCodes(const QByteArray& pdf, int dpi);
