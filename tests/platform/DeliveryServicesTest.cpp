/*
 * Checks the ways a finished PDF leaves the program: turned into pictures, saved into the
 * documents folder and shown there, or printed. Small PDFs with one black square at a known place
 * are made here, and the tests look for that square in the result. Fakes take the place of the
 * file manager and the clipboard. The print dialog is the real one; it is either cancelled by the
 * test or sent to a file. The printing test works out by itself where the square should land and
 * compares this with the printed pages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/Platform.h"
#include "testkit/AwaitTask.h"
#include "testkit/FakeDelivery.h"
#include "testkit/PdfReaders.h"
#include "testkit/PrintedPages.h"
#include "testkit/QtPrinters.h"
#include "testkit/TempFolders.h"
#include "testkit/Wait.h"

namespace {

// A one-page A5 PDF with a black square of 100 points at (100, 100) and nothing else drawn.
QByteArray pdfWithSquare(int pages = 1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so the numbers given to fillRect are
    // points.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer opens with its first page already begun. Calling newPage for it as well would
        // put an empty page in front.
        if (i) writer.newPage();
        painter.fillRect(QRectF(100, 100, 100, 100), Qt::black);
    }
    // Ends the document. Until then the bytes in the buffer are not a complete PDF.
    painter.end();
    return bytes;
}

// A one-page PDF of the size (in points) with the same square.
QByteArray squarePdf(QSizeF page) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // ExactMatch keeps the size as given. The default matching may replace it with a standard size
    // close to it, and the expected positions would then be off.
    writer.setPageSize(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(100, 100, 100, 100), Qt::black);
    painter.end();
    return bytes;
}

// A page that draws itself: the black square of pdfWithSquare and the word "PELLOMAR" in red.
class SquareAndWordPages final : public VectorPages {
  public:
    explicit SquareAndWordPages(QSizeF page) : page_(page) {}
    int pageCount() const override { return 1; }
    QSizeF pageSize(int) const override { return page_; }
    // Draws in points from the page's top left corner. Placing and scaling are left to whoever
    // provides the painter.
    void paintPage(int, QPainter& painter) const override {
        painter.fillRect(QRectF(100, 100, 100, 100), Qt::black);
        QFont font;
        // A size in pixels follows the painter's scale, while a size in points would also depend
        // on the resolution of the device.
        font.setPixelSize(20);
        painter.setFont(font);
        // Red keeps the word out of the dark area that the printing test measures, so the bounds
        // found there are those of the square alone.
        painter.setPen(Qt::red);
        painter.drawText(QPointF(100, 300), QStringLiteral("PELLOMAR"));
    }

  private:
    QSizeF page_;
};

// Hidden files are listed too, so a leftover part file with a hidden name would be noticed.
// Folders are not listed.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(FlattenOnWhite, ComposesEachPixelOverWhite) {
    struct Case {
        std::array<unsigned char, 4> in, out;
    };
    // Each colour is weighed by its alpha, and white by the rest. For 200 at alpha 51 that is (200
    // × 51 + 255 × 204) / 255 = 62220 / 255 = 244. The alpha itself ends as 255 in every row.
    const Case cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}},      // opaque stays
        {{10, 20, 30, 0}, {255, 255, 255, 255}},     // clear turns white
        {{0, 0, 0, 128}, {127, 127, 127, 255}},      // 255 × 127 / 255
        {{200, 100, 0, 51}, {244, 224, 204, 255}},   // (c·51 + 255·204) / 255, rounded down
        {{255, 255, 255, 1}, {255, 255, 255, 255}},  // white stays white at any alpha
    };
    for (const Case& c : cases) {
        // The function works in place, so it gets a copy and the input stays available for the
        // failure message.
        auto pixel = c.in;
        flattenOnWhite(pixel.data(), 4);
        EXPECT_EQ(pixel, c.out) << int(c.in[0]) << "," << int(c.in[3]);
    }
}

TEST(PdfRasteriser, PagesAtTheResolutionAreOpaqueWhiteWhereNothingIsDrawn) {
    QtPdfRasteriser rasteriser;
    const auto pages = rasteriser.rasterise(pdfWithSquare(2), 200);
    ASSERT_EQ(pages.size(), 2u);
    for (const QImage& page : pages) {
        // A5 is 148 × 210 mm: at 200 dpi about 1166 × 1654 pixels.
        EXPECT_NEAR(page.width(), 1166, 2);
        EXPECT_NEAR(page.height(), 1654, 2);
        EXPECT_FALSE(page.hasAlphaChannel() && page.pixelColor(5, 5).alpha() != 255);
        EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white));
        // Near the far corner as well, so that an edge left unpainted by rounding the size would
        // be found.
        EXPECT_EQ(page.pixelColor(page.width() - 3, page.height() - 3), QColor(Qt::white));
        // The square: 100 pt in is 278 px.
        EXPECT_EQ(page.pixelColor(400, 400), QColor(Qt::black));
    }
}

TEST(PdfRasteriser, BytesThatAreNoPdfFail) {
    QtPdfRasteriser rasteriser;
    // Bad input is reported by an exception and not by an empty list of pages; empty bytes count
    // as bad input too.
    EXPECT_THROW(rasteriser.rasterise(QByteArray("not a pdf at all"), 200), std::runtime_error);
    EXPECT_THROW(rasteriser.rasterise(QByteArray(), 200), std::runtime_error);
}

TEST(DesktopShareSheet, SavesIntoTheDocumentsFolderRevealsItAndCopiesItsPath) {
    TempFolders home;
    DeliveryFakes fakes;
    DesktopShareSheet sheet;
    const QString folder = home.documentsFile(QStringLiteral("بيلومار-وصلات"));

    const SharedFile first = sheet.share(QStringLiteral("بيلومار-وصلات"),
                                         QStringLiteral("وصل-سداد-أحمد.pdf"), QByteArray("first"));
    const QString path = first.path;
    EXPECT_EQ(path, folder + QStringLiteral("/وصل-سداد-أحمد.pdf"));
    EXPECT_TRUE(first.shown);
    // Without a file manager the file is saved all the same, and the answer says so.
    fakes.revealer->opens = false;
    // Shares other bytes under the same name. The second file replaces the first, with no number
    // added to its name, and the checks below find a single file with the new content.
    const SharedFile second = sheet.share(
        QStringLiteral("بيلومار-وصلات"), QStringLiteral("وصل-سداد-أحمد.pdf"), QByteArray("second"));
    EXPECT_EQ(second.path, path);
    EXPECT_FALSE(second.shown);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("وصل-سداد-أحمد.pdf")});
    // The second reveal was attempted too, although it failed; the failure shows in the shown flag
    // alone.
    EXPECT_EQ(fakes.revealer->revealed, (QStringList{path, path}));
    // The clipboard gets the path with the system's own separators, while the returned path is
    // written with forward slashes.
    EXPECT_EQ(fakes.clipboard->text(), QDir::toNativeSeparators(path));
}

TEST(DesktopShareSheet, NamesThatLeaveTheirFolderAreRefusedAndWriteNothing) {
    TempFolders home;
    DeliveryFakes fakes;
    DesktopShareSheet sheet;
    // Empty and dot names, parent steps, both kinds of slash and an embedded null character. The
    // backslash is refused on systems where it is an ordinary character as well.
    const QString bad[] = {QString(),
                           QStringLiteral("."),
                           QStringLiteral(".."),
                           QStringLiteral("../x.pdf"),
                           QStringLiteral("a/b.pdf"),
                           QStringLiteral("..\\x.pdf"),
                           QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString& name : bad) {
        // Each bad name is tried in both places, once as the file and once as the folder.
        EXPECT_THROW(sheet.share(QStringLiteral("بيلومار-وصلات"), name, "x"), std::runtime_error)
            << name;
        EXPECT_THROW(sheet.share(name, QStringLiteral("ok.pdf"), "x"), std::runtime_error) << name;
    }
    EXPECT_TRUE(fakes.revealer->revealed.isEmpty());
    EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
    EXPECT_EQ(filesIn(home.documents()), QStringList());
    QDir documents(home.documents());
    // The calls with a good folder and a bad file name do create the folder, so it is expected
    // here, empty. The bad folder names must leave nothing beside it.
    EXPECT_EQ(documents.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("بيلومار-وصلات")});
    EXPECT_EQ(filesIn(home.documentsFile(QStringLiteral("بيلومار-وصلات"))), QStringList());
}

TEST(DesktopShareSheet, AFailedWriteLeavesTheOldFileAndNoPartFile) {
    TempFolders home;
    DeliveryFakes fakes;
    const QString folder = documentsSubfolder(QStringLiteral("بيلومار-وصلات"));
    writeFileInFolder(folder, QStringLiteral("a.pdf"), "old");
    // A folder in the file's place cannot be replaced by a file.
    QDir(folder).mkdir(QStringLiteral("b.pdf"));
    EXPECT_THROW(writeFileInFolder(folder, QStringLiteral("b.pdf"), "new"), std::runtime_error);
    QFile file(folder + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    // The folder named b.pdf does not appear because filesIn lists files only. A part file of the
    // failed write would.
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("a.pdf")});
}

TEST(SystemPdfPrinter, ACancelledDialogPrintsNothing) {
    SystemPdfPrinter printer;
    int produced = 0;
    // A roll has a width but no fixed height. The width of 226.77 points is 80 mm, and each margin
    // of 14.17 points is 5 mm.
    const PrintPageFormat roll{226.77, std::nullopt, 14.17, 14.17, 14.17, 14.17};
    // The task is not awaited yet, because it cannot end before the dialog is answered and the
    // test itself has to do that further down.
    auto task = printer.printPdf(QStringLiteral("وصل-أحمد"), roll, [&](const PrintPageFormat& f) {
        ++produced;
        EXPECT_EQ(f, roll);
        return pdfWithSquare();
    });
    QPrintDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("وصل-أحمد"));
    // The roll's paper: its width, and the length of the page's content when the page's
    // width fills the roll inside its margins.
    const QSizeF paper = dialog->printer()->pageLayout().fullRect(QPageLayout::Point).size();
    const QSizeF page = QPageSize(QPageSize::A5).size(QPageSize::Point);
    EXPECT_NEAR(paper.width(), 226.77, 0.5);
    // The A5 page is scaled to the 198.43 points between the margins, which makes it about 281
    // points long. With both margins the paper comes to a little over 309.
    EXPECT_NEAR(paper.height(), 2 * 14.17 + page.height() * (226.77 - 2 * 14.17) / page.width(),
                0.5);
    dialog->reject();
    EXPECT_FALSE(awaitTask(std::move(task)));
    // The page was produced once, before the dialog was answered, since the length of the paper
    // depends on it.
    EXPECT_EQ(produced, 1);
}

TEST(SystemPdfPrinter, BytesThatAreNoPdfFailBeforeAnyDialog) {
    SystemPdfPrinter printer;
    // Nobody answers a dialog in this test, so the exception has to come before one opens.
    EXPECT_THROW(
        awaitTask(printer.printPdf(QStringLiteral("x"), PrintPageFormat{595, 842},
                                   [](const PrintPageFormat&) { return QByteArray("no"); })),
        std::runtime_error);
}

TEST(PrintedPages, EachPageFillsThePrintableAreaCentredAsVectorsOrAsItsPicture) {
    const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
    // Two centimetres in points, about 56.69.
    const double cm2 = 2 * 72 / 2.54;
    const PrintPageFormat a4Job{595.28, 841.89, cm2, cm2, cm2, cm2};
    const PrintPageFormat roll{226.77, std::nullopt, 14.17, 14.17, 14.17, 14.17};
    struct Case {
        const char* name;
        PrintPageFormat format;
        QSizeF page;
        std::optional<DialogPaper> paper;  // none: the job's own paper
    };
    // The cases vary the paper, its direction and its margins. Four different margins would show
    // sides being mixed up, which equal ones would hide.
    const Case cases[] = {
        {"the job's A4 with its 2 cm margins", a4Job, a5, std::nullopt},
        {"A5 with 2 cm margins", a4Job, a5, dialogPaper(QPageSize::A5, QMarginsF(20, 20, 20, 20))},
        {"A5 with uneven margins", a4Job, a5, dialogPaper(QPageSize::A5, QMarginsF(5, 12, 25, 8))},
        {"A4 across", a4Job, a5,
         dialogPaper(QPageSize::A4, QMarginsF(10, 10, 10, 10), QPageLayout::Landscape)},
        {"a roll", roll, QSizeF(226.77, 600), std::nullopt},
    };
    constexpr int dpi = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the page goes: the printable area of the paper, and the page scaled into it.
        QRectF area;
        QSizeF paper;
        if (c.paper) {
            area = c.paper->printableArea();
            paper = c.paper->layout.fullRect(QPageLayout::Point).size();
        } else {
            const double width = c.format.width - c.format.marginLeft - c.format.marginRight;
            // Without a fixed height the paper is as long as the scaled page and its margins. For
            // the roll that is 600 × 198.43 / 226.77, about 525, plus 28.34, so about 553 points.
            const double length =
                c.format.height.value_or(c.format.marginTop + c.format.marginBottom +
                                         c.page.height() * width / c.page.width());
            paper = QSizeF(c.format.width, length);
            area = QRectF(QPointF(0, 0), paper) - QMarginsF(c.format.marginLeft, c.format.marginTop,
                                                            c.format.marginRight,
                                                            c.format.marginBottom);
        }
        // The smaller ratio wins, so the whole page fits. On the job's A4 an A5 page could grow
        // about 1.15 times by width and 1.22 by height. It takes 1.15, and the spare height of
        // about 45 points is split evenly above and below.
        const double scale =
            std::min(area.width() / c.page.width(), area.height() / c.page.height());
        const QPointF corner(area.left() + (area.width() - c.page.width() * scale) / 2,
                             area.top() + (area.height() - c.page.height() * scale) / 2);
        // The square's place on the page is scaled first and then moved by the page's corner, and
        // the result is turned into pixels of the pictures taken below.
        const QRectF square = pointsToPixels(
            QRectF(corner + QPointF(100, 100) * scale, QSizeF(100, 100) * scale), dpi);

        // The PDF bytes are empty on purpose, so whatever is printed must come from the drawing.
        const PrintDocument vector(QByteArray(), std::make_shared<SquareAndWordPages>(c.page));
        const QByteArray asVectors = printToPdfFile(vector, c.format, c.paper);
        // Without the drawings, a picture of the PDF's page in the same place.
        const QByteArray asPicture = printToPdfFile(squarePdf(c.page), c.format, c.paper);
        std::vector<std::pair<const char*, QByteArray>> printedForms{{"vectors", asVectors},
                                                                     {"picture", asPicture}};
        // The job's own paper also through the real dialog, sent to a file.
        if (!c.paper)
            printedForms.emplace_back("vectors through the dialog",
                                      printThroughDialogToFile(vector, c.format));
        for (const auto& [form, printed] : printedForms) {
            SCOPED_TRACE(form);
            const QSizeF size = pdfPageSize(printed);
            EXPECT_NEAR(size.width(), paper.width(), 1);
            EXPECT_NEAR(size.height(), paper.height(), 1);
            // Every printed form is turned back into a picture, so vectors and pictures are
            // measured in the same way.
            const std::vector<QImage> pictures = pdfPagePictures(printed, dpi);
            ASSERT_EQ(pictures.size(), 1u);
            const QRect dark = pixelBounds(pictures.front(), isDark);
            EXPECT_NEAR(dark.left(), square.left(), 2);
            EXPECT_NEAR(dark.top(), square.top(), 2);
            // QRect::right() is the last pixel inside, one less than left plus width, while QRectF
            // gives the edge itself. Adding one makes the two comparable; the same holds for the
            // bottom.
            EXPECT_NEAR(dark.right() + 1, square.right(), 2);
            EXPECT_NEAR(dark.bottom() + 1, square.bottom(), 2);
        }
        // The drawn page reaches the printer as text, not as a picture of it.
        EXPECT_EQ(pdfText(asVectors), QStringLiteral("PELLOMAR"));
        if (!c.paper) {
            // The last entry is the print made through the dialog, because it is added at the end,
            // and under this same condition.
            EXPECT_EQ(pdfText(printedForms.back().second), QStringLiteral("PELLOMAR"));
        }
    }
}
