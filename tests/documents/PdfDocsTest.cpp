/*
 * Builds PDFs with the document kit and reads them back as text, QR codes, font names and page
 * sizes, so the checks rest on what a reader of the finished file gets. The helpers at the top
 * supply a theme, shop settings and a footer with a fixed print day, which the tests pass to
 * renderFlow, renderPage, paginate or a PdfFlowWriter. One test sends the same blocks through the
 * whole-flow renderer and the row-by-row writer and compares the pages. The font cache is tested
 * through an injected reader that can be made to fail.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/Errors.h"
#include "documents/PdfDocs.h"
#include "security/AppSettings.h"
#include "testkit/PdfReaders.h"
#include "testkit/QtPrinters.h"

namespace {

// Expected footers spell this day out as 16 ديسمبر 2026, so a change here means changing those
// strings too. The current time would make them fail on the next day.
const QDateTime printDay(QDate(2026, 12, 16), QTime(10, 0));

// The margins are the format's own, and the tests that compute the free height of a page read them
// back from the theme. Only the regular and bold faces go in; the font test names the extra bold
// one in a text's style.
PdfPageTheme themeOf(const PdfPageFormat& format) {
    const PdfFonts fonts = loadPdfFonts();
    return PdfDocs::buildRtlPageTheme(format, format.contentMargins, fonts.regular, fonts.bold);
}

// Name and phone are stored as given, without trimming, so blank and padded values reach the
// header and footer code as a user might have typed them.
AppSettings shop(const QString& name, const QString& phone) {
    AppSettings settings;
    settings.businessName = name;
    settings.businessPhone = phone;
    return settings;
}

// The name is captured by value because the builder runs after this function has returned, when a
// reference to its parameter could dangle. The page context supplies the page number and count of
// the footer line.
PdfDocs::FooterBuilder footerOf(const QString& shopName) {
    return [shopName](const PdfPageContext& page) {
        return PdfDocs::pdfPageFooter(shopName, page, printDay);
    };
}

// One A4 page: the header of the given values and nothing else but the footer.
QByteArray headerPage(const AppSettings& settings, const std::optional<QString>& number,
                      const std::optional<QString>& qr) {
    // The footer gets the same untrimmed name as the header, so each has to cope with blanks
    // itself. Their fallbacks differ: for a name of three spaces the header shows بيع بالتقسيط and
    // the footer بيلومار.
    return PdfDocs::renderFlow(
        themeOf(PdfPageFormat::a4Document()),
        {PdfDocs::buildPdfHeader(settings, QStringLiteral("كشف حساب"), number, qr)},
        footerOf(settings.businessName));
}

// An entry of `present` must equal a whole extracted line, while one of `absent` must not occur
// even inside a line.
struct HeaderCase {
    const char* what;
    QString name;
    QString phone;
    std::optional<QString> number;
    QStringList present;
    QStringList absent;
};

TEST(PdfHeader, ShopNamePhoneAndNumberWithTheirFallbacks) {
    const HeaderCase cases[] = {
        {"full",
         QStringLiteral("محل النور"),
         QStringLiteral("01012345678"),
         QStringLiteral("12-345"),
         {QStringLiteral("محل النور كشف حساب"), QStringLiteral("01012345678"),
          QStringLiteral("رقم 12-345"), QStringLiteral("محل النور • صفحة 1 من 1 • 16 ديسمبر 2026")},
         {QStringLiteral("بيع بالتقسيط"), QStringLiteral("بيلومار")}},
        {"blank name",
         QStringLiteral("   "),
         QString(),
         std::nullopt,
         {QStringLiteral("بيع بالتقسيط كشف حساب"),
          QStringLiteral("بيلومار • صفحة 1 من 1 • 16 ديسمبر 2026")},
         {QStringLiteral("رقم")}},
        {"name with spaces around",
         QStringLiteral("  محل النور  "),
         QStringLiteral("  "),
         std::nullopt,
         {QStringLiteral("محل النور كشف حساب"),
          QStringLiteral("محل النور • صفحة 1 من 1 • 16 ديسمبر 2026")},
         {QStringLiteral("بيع بالتقسيط"), QStringLiteral("رقم")}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines =
            pdfText(headerPage(shop(c.name, c.phone), c.number, std::nullopt)).split(u'\n');
        for (const QString& text : c.present)
            EXPECT_TRUE(lines.contains(text)) << text << lines.join(u'\n');
        for (const QString& text : c.absent)
            EXPECT_FALSE(lines.join(u'\n').contains(text)) << text << lines.join(u'\n');
        // The header and the footer and, with a phone or a number, one line for each.
        const qsizetype expected = 2 + (c.phone.trimmed().isEmpty() ? 0 : 1) + (c.number ? 1 : 0);
        // The full case has a phone and a number, so 2 + 1 + 1 = 4 lines; the other two have
        // neither, so 2. The count catches a stray line left by a blank phone, which the text
        // checks would let through.
        EXPECT_EQ(lines.size(), expected) << lines.join(u'\n');
    }
}

TEST(PdfHeader, QrCodeOnlyWhenGivenDataAndItDecodesToIt) {
    // The link holds #, = and &, characters that an escaping step would change, so the comparison
    // shows that the data is encoded exactly as given.
    const QString link = QStringLiteral("https://lookup.example/v#c=ZR-ABCD-EFG-HJK&n=3");
    EXPECT_EQ(
        pdfQrCodes(headerPage(shop(QStringLiteral("محل"), QString()), std::nullopt, link), 200),
        QStringList{link});
    // The same page without a link must give no code at all, which shows that the one found above
    // came from the link.
    EXPECT_TRUE(
        pdfQrCodes(headerPage(shop(QStringLiteral("محل"), QString()), std::nullopt, std::nullopt),
                   200)
            .isEmpty());
}

TEST(PdfPages, FormatsAndRollPagesAsLongAsTheirContent) {
    // Lays out the given number of info rows as one column on a page of the format, so page sizes
    // can be compared for different amounts of content.
    const auto single = [](const PdfPageFormat& format, int lines) {
        std::vector<pdf::BlockPtr> blocks;
        for (int i = 0; i < lines; ++i)
            blocks.push_back(PdfDocs::pdfInfoRow(QStringLiteral("سطر"), QString::number(i + 1)));
        return PdfDocs::renderPage(themeOf(format), pdf::column(std::move(blocks)));
    };
    // pdfinfo reports whole points.
    EXPECT_EQ(pdfPageSize(single(PdfPageFormat::a5Receipt(), 3)), QSizeF(420, 595));
    const QSizeF shortRoll = pdfPageSize(single(PdfPageFormat::roll80(), 3));
    const QSizeF longRoll = pdfPageSize(single(PdfPageFormat::roll80(), 30));
    // A point is 1/72 inch: 80 mm is 80 × 72 / 25.4 = 226.8, reported as 227, and 57 mm is 161.6,
    // reported as 162.
    EXPECT_EQ(shortRoll.width(), 227);
    EXPECT_EQ(pdfPageSize(single(PdfPageFormat::roll57(), 3)).width(), 162);
    // Ten times the rows need not give ten times the height, since margins don't grow with the
    // content; the check asks only for more than five times.
    EXPECT_GT(longRoll.height(), shortRoll.height() * 5);
    // Thirty rows stay on one page: a roll grows in length instead of being split.
    EXPECT_EQ(pdfPagesText(single(PdfPageFormat::roll80(), 30)).size(), 1);

    EXPECT_EQ(PdfPageFormat::rollFor(ReceiptPaper::roll80).width, PdfPageFormat::roll80().width);
    EXPECT_EQ(PdfPageFormat::rollFor(ReceiptPaper::roll57).width, PdfPageFormat::roll57().width);
    EXPECT_TRUE(PdfPageFormat::roll57().isRoll());
    EXPECT_FALSE(PdfPageFormat::a5Receipt().isRoll());
}

TEST(PdfPages, TheThreeFontsAreEmbedded) {
    // Each of the three texts below uses another face, because a font that no text uses need not
    // end up in the file. The exact comparison at the end also fails when a substitute font
    // supplies some letters.
    const PdfFonts fonts = loadPdfFonts();
    const QByteArray pdf = PdfDocs::renderPage(
        themeOf(PdfPageFormat::a5Receipt()),
        pdf::column({pdf::text(QStringLiteral("عادي"), PdfDocs::style(10, PdfPalette::ink)),
                     pdf::text(QStringLiteral("عريض"), PdfDocs::style(10, PdfPalette::ink, true)),
                     pdf::text(QStringLiteral("أعرض"),
                               PdfDocs::style(10, PdfPalette::ink, fonts.extraBold))}));
    QStringList embedded = pdfEmbeddedFonts(pdf);
    // Without a plus sign indexOf gives -1, so mid(0) keeps the whole name.
    for (QString& name : embedded) name = name.mid(name.indexOf(u'+') + 1);  // subset prefix
    // The order in which the fonts are listed in the file doesn't matter; the expected names are
    // in alphabetical order.
    embedded.sort();
    EXPECT_EQ(embedded,
              (QStringList{QStringLiteral("Tajawal-Bold"), QStringLiteral("Tajawal-ExtraBold"),
                           QStringLiteral("Tajawal-Regular")}));
}

// A table of `rows` numbered rows under a caption and a header row, after a header block.
std::vector<pdf::BlockPtr> longTable(int rows) {
    pdf::Table table;
    table.ratios = {1, 3, 2};
    table.border = PdfDocs::pdfTableBorder();
    // The caption is a single cell spanning all 3 columns; the second header row then names each
    // column.
    table.header.push_back(
        {{{PdfDocs::pdfTableCell(QStringLiteral("جدول الأقساط"), {.bold = true}), 3}},
         PdfPalette::pale});
    table.header.push_back({{{PdfDocs::pdfTableCell(QStringLiteral("رقم"), {.bold = true})},
                             {PdfDocs::pdfTableCell(QStringLiteral("البيان"), {.bold = true})},
                             {PdfDocs::pdfTableCell(QStringLiteral("المبلغ"), {.bold = true})}},
                            std::nullopt});
    // Each line can be derived from its row number, row 7 being "7 قسط 700", so a lost, repeated
    // or misplaced row shows up in the text.
    for (int i = 1; i <= rows; ++i)
        table.body.push_back({{{PdfDocs::pdfTableCell(QString::number(i))},
                               {PdfDocs::pdfTableCell(QStringLiteral("قسط"))},
                               {PdfDocs::pdfTableCell(QString::number(i * 100))}},
                              std::nullopt});
    // The order matters to callers: the streaming test inserts its extra gap at index 1, between
    // the document header and the table.
    return {PdfDocs::buildPdfHeader(shop(QStringLiteral("محل النور"), QString()),
                                    QStringLiteral("كشف حساب")),
            pdf::vspace(12), pdf::table(table)};
}

TEST(PdfFlow, LongTableSplitsWithItsHeaderRowsOnEveryPage) {
    const QByteArray pdf = PdfDocs::renderFlow(themeOf(PdfPageFormat::a4Document()), longTable(90),
                                               footerOf(QStringLiteral("محل النور")));
    savePdfImages(pdf, QStringLiteral("pdf-kit-long-table"));
    const QStringList pages = pdfPagesText(pdf);
    // The page count is asserted first because the footers expected below contain it.
    ASSERT_EQ(pages.size(), 3);
    int expected = 1;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList lines = pages[p].split(u'\n');
        // On the first page the document header precedes the caption, so its position is searched
        // for. A missing caption gives -1 and stops the test before the lines after it are read.
        const qsizetype caption = lines.indexOf(QStringLiteral("جدول الأقساط"));
        ASSERT_GE(caption, 0) << lines.join(u'\n');
        EXPECT_EQ(lines[caption + 1], QStringLiteral("رقم البيان المبلغ"));
        // The rows continue where the page before stopped, none lost and none repeated.
        for (qsizetype i = caption + 2; i < lines.size() - 1; ++i, ++expected)
            EXPECT_EQ(lines[i], QStringLiteral("%1 قسط %2").arg(expected).arg(expected * 100));
        EXPECT_EQ(lines.last(),
                  QStringLiteral("محل النور • صفحة %1 من 3 • 16 ديسمبر 2026").arg(p + 1));
    }
    // The counter is raised after each row, so it stands one past the last of the 90.
    EXPECT_EQ(expected, 91);
    // The document header is an ordinary block and appears once, unlike the table's header rows.
    EXPECT_TRUE(pages[0].startsWith(QStringLiteral("محل النور كشف حساب")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("كشف حساب")));
}

// The pages written as the blocks come are those of the whole flow laid out at once: the same
// texts on the same pages, the table's header again on each, also for a table that starts near
// a page's foot, one that ends a page exactly, and blocks after a table.
TEST(PdfFlow, PagesWrittenAsTheRowsComeAreThoseOfTheWholeFlow) {
    const PdfPageTheme theme = themeOf(PdfPageFormat::a4Document());
    const double available = theme.format.height - theme.margins.top() - theme.margins.bottom();
    // The two large gaps nearly fill a page by themselves. With the flow's own 12 points after
    // them, at most 18 or 48 points are left on that page for the start of the table.
    for (const double before : {12.0, available - 30, available - 60}) {
        SCOPED_TRACE(before);
        std::vector<pdf::BlockPtr> flow = longTable(130);
        flow.insert(flow.begin() + 1, pdf::vspace(before));
        flow.push_back(pdf::text(QStringLiteral("آخر سطر"), PdfDocs::style(12, PdfPalette::ink)));
        // Rendered without a footer, as the writer below is given only the theme, so the texts of
        // both files can be compared directly.
        const QByteArray whole = PdfDocs::renderFlow(theme, flow, nullptr);
        PdfFlowWriter writer(theme);
        std::vector<int> written;
        for (const pdf::BlockPtr& block : flow) {
            const auto* table = dynamic_cast<const pdf::TableBlock*>(block.get());
            if (!table) {
                writer.add(block);
                continue;
            }
            // A copy is emptied, not the block's own table, because the loop below still reads the
            // rows from the original.
            pdf::Table head = table->table();
            head.body.clear();
            writer.startTable(head);
            for (const pdf::TableRow& row : table->table().body) {
                writer.addRow(row);
                // Pages finished after each row, one entry for each of the 130 rows.
                written.push_back(writer.pagesWritten());
            }
        }
        const QByteArray streamed = writer.finish();
        const QStringList pages = pdfPagesText(whole);
        ASSERT_GE(pages.size(), 4);
        EXPECT_EQ(pdfPagesText(streamed), pages);
        // Pages leave as they fill: the first is in the file long before the last row.
        EXPECT_GE(written.back(), pages.size() - 2);
        // Checked at the 66th row: with 5 pages in all, at most 3 may be written by then, while
        // the check above wants at least 3 by the last row.
        EXPECT_LE(written[written.size() / 2], pages.size() / 2 + 1);
    }
}

TEST(PdfFlow, BlocksThatDoNotFitStartANewPage) {
    const PdfPageTheme theme = themeOf(PdfPageFormat::a4Document());
    const double available = theme.format.height - theme.margins.top() - theme.margins.bottom();
    // Two blocks of 0.6 page make 1.2, so the second starts page two. The double-height one takes
    // page three alone, and the last point moves on to page four.
    const std::vector<pdf::BlockPtr> flow{pdf::vspace(available * 0.6),
                                          pdf::vspace(available * 0.6), pdf::vspace(available * 2),
                                          pdf::vspace(1)};
    const auto pages = PdfDocs::paginate(theme, flow, footerOf(QString()));
    // A block taller than a page still gets a page of its own instead of being lost.
    ASSERT_EQ(pages.size(), 4u);
    // Spaces leave no text to read back, so the block pointers themselves are compared.
    EXPECT_EQ(pages[2].front(), flow[2]);
    EXPECT_EQ(pages[3].front(), flow[3]);
}

TEST(PdfFonts, ReadOnceAndRetriedAfterAFailure) {
    QStringList reads;
    bool failBold = true;
    // The reader captures by reference, so the test can switch the failure off and clear the list
    // while the same cache stays in use.
    PdfFontCache cache([&](const QString& path) {
        reads << path.section(u'/', -1);
        // Only the bold file matches: "Tajawal-ExtraBold" has no hyphen directly before "Bold".
        if (failBold && path.contains(QStringLiteral("-Bold"))) return QByteArray("not a font");
        return PdfFontCache::readResource(path);
    });
    EXPECT_THROW(cache.load(), AppError);
    EXPECT_EQ(reads, (QStringList{QStringLiteral("Tajawal-Regular.ttf"),
                                  QStringLiteral("Tajawal-Bold.ttf")}));

    // The regular font was read before the failure and is kept, so the second load goes on from
    // the bold one.
    failBold = false;
    reads.clear();
    const PdfFonts fonts = cache.load();
    EXPECT_EQ(reads, (QStringList{QStringLiteral("Tajawal-Bold.ttf"),
                                  QStringLiteral("Tajawal-ExtraBold.ttf")}));
    // The weights catch faces that were loaded into the wrong fields.
    EXPECT_EQ(fonts.regular.weight, QFont::Normal);
    EXPECT_EQ(fonts.bold.weight, QFont::Bold);
    EXPECT_EQ(fonts.extraBold.weight, QFont::ExtraBold);

    reads.clear();
    cache.load();
    EXPECT_TRUE(reads.isEmpty());

    // A reader that throws, instead of returning bad bytes, must also end in an AppError from
    // load.
    EXPECT_THROW(PdfFontCache([](const QString& path) -> QByteArray {
                     throw AppError(QStringLiteral("مفيش ") + path);
                 }).load(),
                 AppError);
}

TEST(PdfKit, LookupCodeLineAndSignatureRow) {
    const PdfFonts fonts = loadPdfFonts();
    const QString text = pdfText(PdfDocs::renderPage(
        themeOf(PdfPageFormat::a5Receipt()),
        pdf::column(
            {PdfDocs::pdfLookupCodeLine(QStringLiteral("ZR-ABCD-EFG-HJK"), fonts.bold),
             PdfDocs::pdfLabelOverValue(QStringLiteral("المدفوع"), QStringLiteral("1,500 ج")),
             pdf::flexibleSpace(), PdfDocs::pdfSignatureRow()})));
    // No footer is drawn here, so the first and last lines belong to the blocks themselves. Label
    // and value are looked up as whole lines, which proves that they stand on separate ones.
    const QStringList lines = text.split(u'\n');
    EXPECT_EQ(lines.first(), QStringLiteral("كود الاستعلام: ZR-ABCD-EFG-HJK"));
    EXPECT_TRUE(lines.contains(QStringLiteral("المدفوع")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("1,500 ج"))) << lines.join(u'\n');
    EXPECT_EQ(lines.last(), QStringLiteral("توقيع العميل توقيع المستلم"));
}

TEST(PdfKit, LongInfoValuesWrapInsideTheRow) {
    const QString label = QStringLiteral("العميل");
    const QString longName = QStringList(12, QStringLiteral("عبد الرحمن")).join(u' ');
    const double width = PdfPageFormat::a5Receipt().contentWidth();
    const pdf::BlockPtr one = PdfDocs::pdfInfoRow(label, QStringLiteral("علي"));
    const pdf::BlockPtr wrapped = PdfDocs::pdfInfoRow(label, longName, {.emphasis = true});
    // Heights are measured at the A5 content width without rendering; more than twice the short
    // row's height means that the value took several lines.
    EXPECT_GT(wrapped->heightFor(width), one->heightFor(width) * 2);
    // The label keeps its line and every word of the value is on the page.
    const QString text =
        pdfText(PdfDocs::renderPage(themeOf(PdfPageFormat::a5Receipt()), pdf::column({wrapped})));
    EXPECT_TRUE(text.startsWith(label + u' ')) << text;
    // The name repeats its two words 12 times, so a count below 12 means that wrapping lost or
    // broke a word.
    EXPECT_EQ(text.count(QStringLiteral("الرحمن")), 12) << text;
}

}  // namespace
