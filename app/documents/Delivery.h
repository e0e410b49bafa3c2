#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "documents/PdfDocs.h"
#include "platform/PdfPrinter.h"
#include "platform/ShareSheet.h"

// Handing the papers to the user: printing, sharing, and saving page pictures. Every system
// dialog here runs with the idle lock's busy counter raised, so nobody is signed out while it
// is open. Folder names are the fixed ones of DocumentFiles.h; file names made from data come
// from safeFileName.

// The print job's paper of a page format: its width, its height (none on a roll) and the
// format's own margin on every side.
PrintPageFormat printFormatOf(const PdfPageFormat& format);

// Opens the print dialog for the paper (with the A4 default when no format is given); true
// when it was printed. The printer gets the paper's pages as drawn, texts and lines, each
// fitted into the printable area of the paper chosen in the dialog.
QCoro::Task<bool> printPdfJob(QString jobName, std::optional<PdfPageFormat> format,
                              PaperPagesPtr pages);

// Hands the PDF on as fileName in the folder; answers where it went and whether its folder was
// opened. The name is made of safeFileName pieces; one that would leave the folder is refused.
QCoro::Task<SharedFile> sharePdfBytes(QString folderName, QString fileName, QByteArray bytes);

// The pages of the document as pictures at the resolution, composed over white.
std::vector<QImage> rasterisePdf(const QByteArray& pdf, int dpi = 200);

// A picture to save and the name it is saved under (made of safeFileName pieces, ".png"), with
// the mark its file carries (a text chunk; none when empty).
struct NamedImage {
    QString fileName;
    QImage image;
    QString mark = {};
};

// The mark a saved picture's file carries, or a saved PDF file's (pdfMarkOf); none for a file
// without one or that cannot be read.
std::optional<QString> savedPictureMark(const QString& path);
std::optional<QString> savedPdfMark(const QString& path);

// The pictures saved: their paths in order, and whether their folder was opened.
struct SavedImages {
    QStringList paths;
    bool shown = false;
};

// Saves the pictures as PNG files into the Documents folder of that name (made when missing),
// replacing files of the same names, puts the text on the clipboard and shows the first file
// in the file manager. A picture that cannot be encoded fails before anything is written; a
// file that cannot be written fails with the sentence of its cause, each file being written
// aside and renamed, and the pictures this save had already written are removed.
SavedImages saveImagesAndOpenFolder(const QString& text, const std::vector<NamedImage>& images,
                                    const QString& folderName);

// Where a saved file is, as the green messages say it: "والمجلد اتفتح" when its folder was
// opened, else the folder's name in Documents, for the user to find it himself.
QString savedPlaceText(const QString& folderName, bool shown);

// The green message after saving: one picture or the count of them, with the noun of the
// paper ("الوصل", "الكشف"), and where they are.
QString savedImagesMessage(const QString& noun, qsizetype count, const QString& folderName,
                           bool shown);

// The green message after handing a PDF on: the paper with its verb ("الوصل اتحفظ",
// "القايمة اتحفظت"), where it is, and that its place is on the clipboard.
QString pdfSavedMessage(const QString& savedPaper, const QString& folderName, bool shown);

// The names of the pages of one statement: stem + "-" + page number + ".png".
QString statementPageFileName(const QString& stem, int page);

// Removes the pages of the statement numbered above pageCount from the folder, left from an
// earlier, longer save; other files are left alone.
void removeStatementPagesAbove(const QString& folder, const QString& stem, int pageCount);
