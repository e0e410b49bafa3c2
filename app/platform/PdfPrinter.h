#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;

// The paper a print job asks for, in points (1/72 inch).
struct PrintPageFormat {
    double width = 0;
    // None for a receipt roll: each page is as long as its content.
    std::optional<double> height;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;

    bool operator==(const PrintPageFormat&) const = default;
};

// The pages of a document that can draw them again on any painter: a printer given them gets
// the texts, lines and shapes themselves, not pictures of the pages.
class VectorPages {
  public:
    virtual ~VectorPages() = default;
    virtual int pageCount() const = 0;
    // The size of the page in points.
    virtual QSizeF pageSize(int page) const = 0;
    // Draws the page with one painter unit as one point, from the page's top-left corner.
    virtual void paintPage(int page, QPainter& painter) const = 0;
};

// What a print job prints: the document's PDF bytes and, when the document can draw its pages
// again, those pages. With them the printer gets vector output; without them it gets pictures
// of the PDF's pages.
struct PrintDocument {
    // A document known only by its bytes (implicit: a producer may answer bytes alone).
    PrintDocument(QByteArray bytes, std::shared_ptr<const VectorPages> vector = nullptr)
        : pdf(std::move(bytes)), pages(std::move(vector)) {}

    QByteArray pdf;
    std::shared_ptr<const VectorPages> pages;
};

// Prints PDF documents through the system's print dialog.
class PdfPrinter {
  public:
    virtual ~PdfPrinter() = default;
    // Asks produce for the document for the format, shows the print dialog for the job and
    // prints every page when the user confirms. True when it was printed, false when the
    // dialog was cancelled; a document that does not read fails.
    virtual QCoro::Task<bool> printPdf(
        QString jobName, PrintPageFormat format,
        std::function<PrintDocument(const PrintPageFormat&)> produce) = 0;
};

// Qt Print Support: CUPS on Linux, the spooler on Windows. A roll is printed on a custom
// paper of its width and of the length of each page's content.
class SystemPdfPrinter final : public PdfPrinter {
  public:
    QCoro::Task<bool> printPdf(
        QString jobName, PrintPageFormat format,
        std::function<PrintDocument(const PrintPageFormat&)> produce) override;
};

// The two halves of SystemPdfPrinter's job around its dialog, for a printer of any kind (a
// PDF file too).
//
// Before the dialog: the job's name, and the format's paper and margins (a roll's paper as
// long as the first page), the painter's origin at the corner of the margins. Answers the
// document's page count. Fails when the document has no page or its bytes are no PDF (when
// it has no vector pages).
int setUpPrinter(QPrinter& printer, const QString& jobName, const PrintPageFormat& format,
                 const PrintDocument& document);

// After it: prints every page (those of the range the dialog chose, when it chose one; a range
// without a page of the document fails) on the paper and margins the dialog left, each page scaled
// to fill the printable area (the paper inside its margins) as far as its proportions allow and
// centred in it. The pages are drawn as vectors when the document has them, else as pictures
// of its PDF pages at up to 300 dpi. A roll's paper is set again for each page: the roll's
// width and the length the page takes at that width. Fails when the printer does not start or
// stops in the middle.
void printDocument(QPrinter& printer, const PrintDocument& document, const PrintPageFormat& format);
