#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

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

// Prints PDF documents through the system's print dialog.
class PdfPrinter {
  public:
    virtual ~PdfPrinter() = default;
    // Asks produce for the document's bytes for the format, shows the print dialog for the
    // job and prints every page when the user confirms. True when it was printed, false when
    // the dialog was cancelled; a document that does not read fails.
    virtual QCoro::Task<bool> printPdf(
        QString jobName, PrintPageFormat format,
        std::function<QByteArray(const PrintPageFormat&)> produce) = 0;
};

// Qt Print Support: CUPS on Linux, the spooler on Windows. A roll is printed on a custom
// paper of its width and of the height of each page's content.
class SystemPdfPrinter final : public PdfPrinter {
  public:
    QCoro::Task<bool> printPdf(QString jobName, PrintPageFormat format,
                               std::function<QByteArray(const PrintPageFormat&)> produce) override;
};
