/*
 * Builds contract bundles, turns them into PDF statements, share messages and print jobs, and
 * checks the text that comes out. statementOf() carries a bundle through statementDataOf() to PDF
 * bytes, while the printing tests take the same data to pages and print those to a file. Amounts
 * are stored in piasters, so 100000 is shown as 1,000. The statement day is fixed at 16 December
 * 2026, which decides the months that are late and keeps the output the same whenever the tests
 * run.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>

#include <QPrinter>
#include <QTemporaryDir>

#include "documents/Delivery.h"
#include "documents/Statement.h"
#include "testkit/Dates.h"
#include "testkit/PdfReaders.h"
#include "testkit/PrintedPages.h"
#include "testkit/QtPrinters.h"
#include "testkit/ScheduleRows.h"

namespace {

const QDateTime statementDay = day(2026, 12, 16);

// The name is padded with spaces and the expected texts hold it without them, so the code under
// test has to trim it. The device serial in installmentSale() works the same way.
AppSettings statementShop() {
    AppSettings s;
    s.businessName = QStringLiteral("  محل النور  ");
    s.businessPhone = QStringLiteral("01012345678");
    return s;
}

// An installment sale of `months` months of 1000 pounds from January 2026, the first `paid`
// of them paid (the second one three days late), with its down payment and payments.
ContractBundle installmentSale(int months, int paid) {
    ContractBundle b;
    b.customer.id = 4;
    b.customer.name = QStringLiteral("أحمد علي");
    b.customer.phone1 = QStringLiteral("01099998888");
    b.customer.nationalId = QStringLiteral("29001011234567");
    Contract& c = b.contract;
    c.id = 12;
    c.customerId = 4;
    c.deviceName = QStringLiteral("تلاجة توشيبا 14 قدم");
    c.deviceSerial = QStringLiteral("  SN-7781  ");
    c.saleDate = day(2025, 12, 20);
    c.cashPrice = 2000000;
    c.downPayment = 500000;
    c.financed = 1500000;
    c.interestMode = InterestMode::totalPercent;
    c.interestValue = 20;
    c.interestAmount = 300000;
    c.totalDeferred = months * 100000;
    c.months = months;
    c.installmentAmount = 100000;
    c.dueDay = 10;
    c.lookupCode = QStringLiteral("AB12CD");
    b.rows = rows::openMonths(months, 100000, day(2026, 1, 10));
    b.payments.push_back({1, 12, 500000, day(2025, 12, 20), PaymentKind::downPayment,
                          PaymentMethod::cash, std::nullopt, std::nullopt, day(2025, 12, 20)});
    // k counts from 0 and indexes b.rows, so paid must not exceed months. Payment k gets number k
    // + 2, because the down payment holds 1, and belongs to month k + 1.
    for (int k = 0; k < paid; ++k) {
        ScheduleRow& r = b.rows[k];
        r.amountPaid = r.amountDue;
        r.settled = true;
        r.paidAt = k == 1 ? r.dueDate.addDays(3) : r.dueDate;
        b.payments.push_back({k + 2, 12, 100000, *r.paidAt, PaymentKind::installment,
                              k % 2 ? PaymentMethod::wallet : PaymentMethod::cash, std::nullopt,
                              k + 1, *r.paidAt});
    }
    // Newest first, as the bundle holds them.
    std::reverse(b.payments.begin(), b.payments.end());
    // Has to follow the loop: the stats are worked out from the rows, and computed earlier they
    // would miss the months just paid.
    b.stats = computeContractStats(b.rows, statementDay);
    return b;
}

// Starts from a sale of no months, so the schedule is empty, then makes the down payment the whole
// price and replaces the payments with a single one of 2000000. The due day and the lookup code
// set by installmentSale() stay in place.
ContractBundle cashSale() {
    ContractBundle b = installmentSale(0, 0);
    b.contract.saleKind = SaleKind::cash;
    b.contract.downPayment = b.contract.cashPrice;
    b.contract.months = 0;
    b.contract.totalDeferred = 0;
    b.payments = {{1, 12, 2000000, day(2025, 12, 20), PaymentKind::downPayment,
                   PaymentMethod::instapay, std::nullopt, std::nullopt, day(2025, 12, 20)}};
    return b;
}

QByteArray statementOf(const ContractBundle& b, std::optional<QString> link = std::nullopt) {
    return buildStatementPdf(statementDataOf(statementShop(), b, std::move(link), statementDay));
}

}  // namespace

TEST(StatementPdf, ALongScheduleContinuesOnAPageThatRepeatsTheTableHeader) {
    const QByteArray pdf = statementOf(installmentSale(24, 11));
    savePdfImages(pdf, QStringLiteral("statement_two_pages"));
    const QStringList pages = pdfPagesText(pdf);
    ASSERT_EQ(pages.size(), 2) << pdfText(pdf).toStdString();
    const QString header = QStringLiteral("# الاستحقاق المطلوب المدفوع دفع يوم الحالة");
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList lines = pages[p].split(u'\n');
        // indexOf() gives -1 when no line equals the caption, and caption + 1 would then point at
        // the first line, so the test stops before using it.
        const qsizetype caption = lines.indexOf(QStringLiteral("جدول الأقساط"));
        ASSERT_GE(caption, 0) << pages[p];
        EXPECT_EQ(lines[caption + 1], header);
        EXPECT_EQ(lines.last(),
                  QStringLiteral("محل النور • صفحة %1 من 2 • 16 ديسمبر 2026").arg(p + 1));
    }
    EXPECT_TRUE(pages[0].startsWith(QStringLiteral("محل النور")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("كشف حساب")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("كشف حساب")));
    // Every month once, over both pages; the payments and signatures close the last page.
    const QString all = pages.join(u'\n');
    // The row number must open its line and be followed by the due day 10. Without the anchor, the
    // pattern for month 1 would also match inside "11 10 " and "21 10 " and count more than once.
    for (int k = 1; k <= 24; ++k)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("(^|\\n)%1 10 ").arg(k))), 1) << k;
    // Eleven months are paid, so month 12, due on 10 December, is six days late on the statement
    // day, while month 13 is not due until January 2027.
    EXPECT_TRUE(all.contains(QStringLiteral("12 10 ديسمبر 2026 1,000 — — متأخر")));
    EXPECT_TRUE(all.contains(QStringLiteral("13 10 يناير 2027 1,000 — — لسه")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("الدفعات المستلمة")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("توقيع العميل")));
}

// Twelve months with three paid leave 9 x 1,000 = 9,000 owed, and the money received is the 5,000
// down payment plus 3 x 1,000 = 8,000. The last month falls eleven months after January, on 10
// December 2026.
TEST(StatementPdf, AnInstallmentSaleShowsItsContractMoneyAndMonths) {
    const QString text = pdfText(statementOf(installmentSale(12, 3)));
    const QStringList present = {
        QStringLiteral("العميل أحمد علي"),
        QStringLiteral("التليفون 01099998888"),
        QStringLiteral("الرقم القومي 29001011234567"),
        QStringLiteral("موعد القسط يوم 10 من كل شهر"),
        QStringLiteral("آخر قسط 10 ديسمبر 2026"),
        QStringLiteral("رقم الجهاز SN-7781"),
        QStringLiteral("عدد الأقساط 12 قسط"),
        QStringLiteral("كود الاستعلام: AB12CD"),
        QStringLiteral("الباقي على العميل"),
        QStringLiteral("9,000"),
        QStringLiteral("3 من 12 أقساط اتدفعت"),
        QStringLiteral("المدفوع من الأقساط"),
        QStringLiteral("منها متأخر"),
        // The second month was paid three days after it fell due.
        QStringLiteral("2 10 فبراير 2026 1,000 1,000 13 فبراير 2026 • متأخر 3 مدفوع"),
        QStringLiteral("1 10 يناير 2026 1,000 1,000 10 يناير 2026 مدفوع"),
        QStringLiteral("4 10 إبريل 2026 1,000 — — متأخر"),
        QStringLiteral("20 ديسمبر 2025 مقدم 5,000 كاش"),
        QStringLiteral("الإجمالي المستلم 8,000"),
    };
    for (const QString& line : present) EXPECT_TRUE(text.contains(line)) << line << "\n" << text;
    for (const QString& absent :
         {QStringLiteral("نوع البيع"), QStringLiteral("بيعة كاش"), QStringLiteral("خالص بالكامل")})
        EXPECT_FALSE(text.contains(absent)) << absent;
}

// The bundle still carries a due day of 10 and a lookup code, so their lines must be left out
// although the fields are filled.
TEST(StatementPdf, ACashSaleHasNoScheduleNoDueDayAndNoCode) {
    const QString text = pdfText(statementOf(cashSale()));
    for (const QString& line :
         {QStringLiteral("نوع البيع كاش — مدفوع بالكامل"), QStringLiteral("بيعة كاش"),
          QStringLiteral("خالص بالكامل"), QStringLiteral("انستاباي"), QStringLiteral("المدفوع")})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text;
    for (const QString& absent :
         {QStringLiteral("موعد القسط"), QStringLiteral("آخر قسط"), QStringLiteral("كود الاستعلام"),
          QStringLiteral("جدول الأقساط"), QStringLiteral("المدفوع من الأقساط"),
          QStringLiteral("المقدم المدفوع")})
        EXPECT_FALSE(text.contains(absent)) << absent;
}

TEST(StatementPdf, WithoutPaymentsThereIsNoPaymentsTable) {
    ContractBundle b = installmentSale(3, 0);
    // Removes the down payment too, which installmentSale() adds even when no month is paid.
    b.payments.clear();
    const QString text = pdfText(statementOf(b));
    EXPECT_TRUE(text.contains(QStringLiteral("جدول الأقساط")));
    EXPECT_FALSE(text.contains(QStringLiteral("الدفعات المستلمة")));
}

TEST(StatementShareText, TellsTheBalanceAndTheNextMonth) {
    const QString link = QStringLiteral("https://lookup.example/v#c=AB12CD");
    // The next month is the first unpaid one, month 4, even though 10 April is long past on the
    // statement day. The no-break space keeps an amount on one line with its currency.
    EXPECT_EQ(statementShareText(statementShop(), installmentSale(12, 3), link),
              QStringLiteral("محل النور\n"
                             "\n"
                             "كشف حساب الأستاذ/ أحمد علي\n"
                             "الجهاز: تلاجة توشيبا 14 قدم\n"
                             "الباقي: 9,000\u00a0ج\n"
                             "القسط الجاي: 1,000\u00a0ج يوم 10 إبريل 2026\n"
                             "\n"
                             "تابع أقساطك من المتصفح: https://lookup.example/v#c=AB12CD\n"
                             "\n"
                             "لأي استفسار: 01012345678"));
    // With both months paid the balance is 0 and a closing line takes the place of the next month.
    // Default settings give no name or phone line, but the blank line after the name stays, so the
    // text opens with a newline.
    ContractBundle done = installmentSale(2, 2);
    EXPECT_EQ(statementShareText(AppSettings{}, done, std::nullopt),
              QStringLiteral("\n"
                             "كشف حساب الأستاذ/ أحمد علي\n"
                             "الجهاز: تلاجة توشيبا 14 قدم\n"
                             "الباقي: 0\u00a0ج\n"
                             "العقد خلص — مفيش أقساط متبقية. ربنا يبارك لحضرتك."));
}

TEST(NewContractShareText, WelcomesWithTheMonthsTheCodeAndTheLink) {
    const ContractBundle b = installmentSale(12, 0);
    // The characters U+2066 and U+2069 around the code isolate it as left-to-right text, so the
    // Arabic around it cannot change the order in which it is shown.
    EXPECT_EQ(newContractShareText(statementShop(), b,
                                   QStringLiteral("https://lookup.example/v#c=AB12CD")),
              QStringLiteral("تم تسجيل عملية التقسيط الخاصة بك لدى محل النور.\n"
                             "\n"
                             "الجهاز: تلاجة توشيبا 14 قدم\n"
                             "إجمالي الأقساط: 12,000\u00a0ج\n"
                             "القسط الشهري: 1,000\u00a0ج — يوم 10 من كل شهر\n"
                             "أول قسط: 10 يناير 2026\n"
                             "\n"
                             "كود الاستعلام: \u2066AB12CD\u2069\n"
                             "تقدر تتابع أقساطك والمدفوع والمتبقي ومواعيد السداد من تطبيق "
                             "بيلومار بالكود ده.\n"
                             "أو من المتصفح مباشرة: https://lookup.example/v#c=AB12CD\n"
                             "\n"
                             "لأي استفسار: 01012345678"));
    // Publishing off: no browser line, the code is still given; a cash sale has no months.
    ContractBundle cash = cashSale();
    // cashSale() inherits a code from installmentSale(); once it is cleared, the message shrinks
    // to the opening and the device.
    cash.contract.lookupCode.reset();
    EXPECT_EQ(newContractShareText(AppSettings{}, cash, std::nullopt),
              QStringLiteral("تم تسجيل عملية التقسيط الخاصة بك.\n\nالجهاز: تلاجة توشيبا 14 قدم"));
    const QString noLink = newContractShareText(AppSettings{}, b, std::nullopt);
    EXPECT_TRUE(noLink.contains(QStringLiteral("كود الاستعلام: \u2066AB12CD\u2069")));
    EXPECT_FALSE(noLink.contains(QStringLiteral("المتصفح")));
}

TEST(PrintedStatement, EveryPagePrintsWholeAsTextOnThePaperChosenInTheDialog) {
    const QString link = QStringLiteral("https://lookup.example/v#c=AB12CD");
    const PaperPagesPtr pages = statementPages(
        statementDataOf(statementShop(), installmentSale(24, 11), link, statementDay));
    const QByteArray made = pages->pdf();
    ASSERT_EQ(pages->pageCount(), 2);
    // What printStatement hands the print dialog: the A4 default with its 2 cm margins.
    const PrintPageFormat job = printFormatOf(PdfPageFormat::printDefault());
    // No paper means the dialog is left at its default. A5 is 148 x 210 mm, so 20 mm margins leave
    // 108 x 170 mm, against 170 x 257 mm on A4.
    const std::pair<const char*, std::optional<DialogPaper>> papers[] = {
        {"the dialog's A4 default", std::nullopt},
        {"A5 with 2 cm margins", dialogPaper(QPageSize::A5, QMarginsF(20, 20, 20, 20))},
    };
    for (const auto& [name, paper] : papers) {
        SCOPED_TRACE(name);
        // The job's own paper through the real dialog, sent to a file.
        const QByteArray printed = paper
                                       ? printToPdfFile(PrintDocument(made, pages), job, paper)
                                       : printThroughDialogToFile(PrintDocument(made, pages), job);
        const QStringList text = pdfPagesText(printed);
        // Pages printed as pictures would have no text to read back. Two pages are expected on A5
        // as well, so the layout is scaled down rather than broken into more pages.
        EXPECT_EQ(text, pdfPagesText(made));
        ASSERT_EQ(text.size(), 2);
        EXPECT_TRUE(text[0].startsWith(QStringLiteral("محل النور"))) << text[0];
        EXPECT_TRUE(text[1].contains(QStringLiteral("توقيع العميل"))) << text[1];
        EXPECT_TRUE(text[1].endsWith(QStringLiteral("محل النور • صفحة 2 من 2 • 16 ديسمبر 2026")))
            << text[1];
        // The header's code, on the first page only.
        EXPECT_EQ(pdfQrCodes(printed, 300), QStringList{link});
        EXPECT_TRUE(
            pagesFitted(made, printed, paper ? paper->printableArea() : jobPrintableArea(job)));
    }
}

TEST(PrintedStatement, ARangeChosenInTheDialogPrintsThosePagesOnly) {
    const PaperPagesPtr pages = statementPages(
        statementDataOf(statementShop(), installmentSale(24, 11), std::nullopt, statementDay));
    const QByteArray made = pages->pdf();
    const QStringList madeText = pdfPagesText(made);
    ASSERT_EQ(madeText.size(), 2);
    const PrintPageFormat job = printFormatOf(PdfPageFormat::printDefault());
    const PrintDocument document(made, pages);
    const auto range = [](int from, int to) {
        QPageRanges r;
        r.addRange(from, to);
        return r;
    };
    // The second page is asked for twice, as a pair given to the dialog and as QPageRanges, and
    // both routes must print it alone.
    EXPECT_EQ(pdfPagesText(printThroughDialogToFile(document, job, std::pair{2, 2})),
              QStringList{madeText[1]});
    EXPECT_EQ(pdfPagesText(printToPdfFile(document, job, std::nullopt, range(2, 2))),
              QStringList{madeText[1]});
    // Pages 3 to 5 do not exist, so the range is cut to what the document has and both pages
    // print.
    EXPECT_EQ(pdfPagesText(printToPdfFile(document, job, std::nullopt, range(1, 5))), madeText);
    // A range past the last page prints nothing and says so.
    QPrinter printer(QPrinter::HighResolution);
    // Runs before the output format, file and range are set, so it cannot overwrite them.
    setUpPrinter(printer, QStringLiteral("job"), job, document);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(range(3, 4));
    // Pages 3 to 4 share nothing with a two-page document, unlike 1 to 5 above. The directory is
    // new and empty, so a file found there could only come from this print.
    EXPECT_THROW(printDocument(printer, document, job), std::runtime_error);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
}
