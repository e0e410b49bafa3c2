/*
 * Runs the print, share and save actions for receipts and statements against a scope with a
 * database, and records what would go to the printer, share sheet, file manager and clipboard. The
 * usual path is to store a sale, await an action's task, then compare the recorders with the files
 * found in the fixture's documents folder. One payment request goes through several routes, so the
 * tests can show that paper, PDF, picture and message agree on the amount. The last tests cover
 * refusals for a contract that is not stored and the buttons of the payment dialog.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QPushButton>

#include "documents/Delivery.h"
#include "documents/DocumentFiles.h"
#include "documents/ui/DocumentActions.h"
#include "documents/ui/PaymentDoneDialog.h"
#include "lookup/LookupLink.h"
#include "platform/ShareSheet.h"
#include "security/CurrentUser.h"
#include "shell/BusyCounter.h"
#include "testkit/FakeDelivery.h"
#include "testkit/Fakes.h"
#include "testkit/PdfReaders.h"
#include "testkit/PrintedPages.h"
#include "testkit/QtPrinters.h"
#include "testkit/ScopeFixture.h"
#include "testkit/ScopeSettings.h"
#include "testkit/ShopRows.h"
#include "testkit/SqlHelpers.h"
#include "testkit/UiHost.h"
#include "testkit/Wait.h"
#include "testkit/Widgets.h"

namespace {

// A name that tries to leave the folder it is saved in.
const QString trickyName = QStringLiteral("أحمد/../علي:..");
// What the raw name becomes in a file name: the slash and the colon are dropped, and then the dots
// left at the end go too. The dots inside stay, since without a slash they no longer name a parent
// folder.
const QString trickySafe = QStringLiteral("أحمد..علي");

// Money is in hundredths of a pound here, so 100000 is 1000 pounds and 15050 is 150.50.
class DocumentActionsTest : public ScopeFixture {
  protected:
    // The clock stands at 16 December 2026, far from the payment dates used below, so a file name
    // dated by today instead of by the payment would not match.
    void SetUp() override {
        Platform::setClock(
            std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(10, 0))));
    }

    // An installment sale of `months` months of 1000 pounds, due on the 10th from January 2026.
    std::int64_t sale(const QString& customer, int months) {
        return run([=](Db& db) {
            const std::int64_t customerId = insertTestCustomer(db, customer);
            const std::int64_t id =
                insertTestContract(db, testContractCompanion(customerId, months, 100000,
                                                             QDate(2025, 12, 20).startOfDay()));
            // Month k falls k - 1 months after 10 January 2026: k = 1 is that day itself, and k =
            // 24 is 10 December 2027.
            for (int k = 1; k <= months; ++k)
                insertTestInstallment(db, id, k, QDate(2026, 1, 10).addMonths(k - 1).startOfDay(),
                                      100000);
            return id;
        });
    }

    QWidget* context() { return host.window.get(); }
    QString statements() const { return folders.documentsFile(statementsFolderName()); }
    QString receipts() const { return folders.documentsFile(receiptsFolderName()); }

    // Hidden files are listed too, so one left behind would break an exact comparison. Names are
    // sorted by code unit, and a folder that does not exist gives an empty list.
    static QStringList filesIn(const QString& folder) {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    // The folder must exist already, since opening a QFile for writing makes the file but not its
    // folder. A failed assertion leaves this helper only, and the test that called it goes on.
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }

    // 150.50 pounds on month 1 with a late fee of 10 pounds, paid on 15 January 2026.
    static ReceiptRequest collected(std::int64_t contractId) {
        // 15050 and 1000 add up to 16050, so a receipt made from this request shows 160.50, the
        // text the tests look for.
        return ReceiptRequest{contractId, 15050, 1000, 1, QDate(2026, 1, 15).startOfDay()};
    }

    UiHost host;
    DeliveryFakes fakes;
};

}  // namespace

TEST_F(DocumentActionsTest, StatementPagesReplaceAnEarlierLongerSaveInTheirFolderOnly) {
    const std::int64_t id = sale(trickyName, 24);
    const QString stem = QStringLiteral("كشف-حساب-") + trickySafe;
    QDir().mkpath(statements());
    // 24 months fill two pages, so -1 is overwritten, while -3 and -17 lie past the new end and
    // are removed. -01 and -2-1 are not page numbers as the program writes them, and the last name
    // belongs to another customer, so those three must survive.
    for (const QString& old :
         {stem + QStringLiteral("-1.png"), stem + QStringLiteral("-3.png"),
          stem + QStringLiteral("-17.png"), stem + QStringLiteral("-01.png"),
          stem + QStringLiteral("-2-1.png"), QStringLiteral("كشف-حساب-غيره-3.png")})
        touch(statements() + u'/' + old);

    awaitTask(saveStatementImages(*scope, context(), id));

    EXPECT_EQ(filesIn(statements()),
              (QStringList{stem + QStringLiteral("-01.png"), stem + QStringLiteral("-1.png"),
                           stem + QStringLiteral("-2-1.png"), stem + QStringLiteral("-2.png"),
                           QStringLiteral("كشف-حساب-غيره-3.png")}));
    // Page 1 held the text "old" before, so reading it as a PNG shows it was written anew. The
    // width is 210 mm / 25.4 x 200 = 1653.5 pixels, hence the tolerance.
    for (int page : {1, 2}) {
        QImageReader png(statements() + QStringLiteral("/%1-%2.png").arg(stem).arg(page));
        EXPECT_EQ(png.format(), QByteArray("png"));
        EXPECT_NEAR(png.size().width(), 1654, 2);  // A4 at 200 dpi
    }
    // Nothing went anywhere else.
    EXPECT_EQ(QDir(folders.documents()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{statementsFolderName()});
    EXPECT_EQ(fakes.revealer->revealed,
              QStringList{statements() + QStringLiteral("/%1-1.png").arg(stem)});
    EXPECT_TRUE(
        fakes.clipboard->text().startsWith(QStringLiteral("\nكشف حساب الأستاذ/ ") + trickyName))
        << fakes.clipboard->text();
    EXPECT_EQ(shownSnackText(context()),
              QStringLiteral("الكشف اتحفظ 2 صور والمجلد اتفتح. اسحبهم على واتساب — والكلام اتنسخ "
                             "جاهز تلزقه."));

    // With the last argument true the copied text opens with the words for a newly recorded sale
    // instead of the statement's heading.
    awaitTask(saveStatementImages(*scope, context(), id, true));
    EXPECT_TRUE(fakes.clipboard->text().startsWith(QStringLiteral("تم تسجيل عملية التقسيط")));

    // No file manager came up: the message says where the pages are instead.
    fakes.revealer->opens = false;
    awaitTask(saveStatementImages(*scope, context(), id));
    EXPECT_EQ(shownSnackText(context()),
              QStringLiteral("الكشف اتحفظ 2 صور في مجلد «") + statementsFolderName() +
                  QStringLiteral("» في المستندات. اسحبهم على واتساب — والكلام اتنسخ جاهز تلزقه."));
}

TEST_F(DocumentActionsTest, StatementPrintAndPdfCarryTheStatement) {
    const std::int64_t id = sale(trickyName, 3);
    // The idle lock never signs the user out while the print dialog is open.
    int busyInDialog = -1;
    // busyInDialog starts at -1, so a hook that was never run is told apart from one that ran and
    // saw a count of 0.
    fakes.printer->onDialog = [&] { busyInDialog = busyCounter(); };
    awaitTask(printStatement(*scope, context(), id));
    EXPECT_EQ(busyInDialog, 1);
    EXPECT_EQ(busyCounter(), 0);
    ASSERT_EQ(fakes.printer->jobs.size(), 1);
    const FakePdfPrinter::Job& job = fakes.printer->jobs.front();
    EXPECT_EQ(job.name, QStringLiteral("كشف-حساب-") + trickyName);
    EXPECT_EQ(job.format, printFormatOf(PdfPageFormat::printDefault()));
    // Points are 1/72 inch: 297 mm x 72 / 25.4 = 841.89 for the A4 height, and 20 mm gives 56.69
    // for the margin.
    EXPECT_NEAR(*job.format.height, 841.89, 0.01);
    EXPECT_NEAR(job.format.marginTop, 56.69, 0.01);
    EXPECT_TRUE(pdfText(job.bytes).contains(QStringLiteral("كشف حساب")));
    // The printer gets the pages as drawn: printed, they read as the file does.
    ASSERT_TRUE(job.pages);
    EXPECT_EQ(pdfPagesText(printToPdfFile(PrintDocument(job.bytes, job.pages), job.format)),
              pdfPagesText(job.bytes));

    awaitTask(shareStatementPdf(*scope, context(), id));
    ASSERT_EQ(fakes.shareSheet->shared.size(), 1);
    const FakeShareSheet::Shared& shared = fakes.shareSheet->shared.front();
    EXPECT_EQ(shared.folderName, statementsFolderName());
    EXPECT_EQ(shared.fileName, QStringLiteral("كشف-حساب-") + trickySafe + QStringLiteral(".pdf"));
    EXPECT_EQ(shared.bytes.left(5), QByteArray("%PDF-"));
}

TEST_F(DocumentActionsTest, PrintedSharedAndSavedReceiptsShowTheSameAmount) {
    const std::int64_t id = sale(trickyName, 3);
    // The calls of collected(id) build equal requests, so a difference in the amount would come
    // from the route and not from the input.
    awaitTask(printPaymentReceipt(*scope, context(), collected(id)));
    awaitTask(shareReceiptPdf(*scope, context(), collected(id)));
    awaitTask(saveReceiptImage(*scope, context(), collected(id)));
    awaitTask(saveReceiptImage(*scope, context(), collected(id)));

    ASSERT_EQ(fakes.printer->jobs.size(), 1);
    ASSERT_EQ(fakes.shareSheet->shared.size(), 1);
    const QString printed = pdfText(fakes.printer->jobs.front().bytes);
    const QString shared = pdfText(fakes.shareSheet->shared.front().bytes);
    for (const QString& receipt : {printed, shared}) {
        EXPECT_TRUE(receipt.contains(QStringLiteral("إيصال استلام"))) << receipt;
        EXPECT_TRUE(receipt.contains(QStringLiteral("160.50"))) << receipt;
    }
    EXPECT_EQ(fakes.printer->jobs.front().name, QStringLiteral("إيصال-") + trickyName);
    // No receipt paper is stored in this test, so the job takes the default page; the roll test
    // below stores one and gets another format and job name.
    EXPECT_EQ(fakes.printer->jobs.front().format, printFormatOf(PdfPageFormat::printDefault()));
    const FakePdfPrinter::Job& job = fakes.printer->jobs.front();
    ASSERT_TRUE(job.pages);
    EXPECT_EQ(pdfPagesText(printToPdfFile(PrintDocument(job.bytes, job.pages), job.format)),
              pdfPagesText(job.bytes));
    EXPECT_EQ(fakes.shareSheet->shared.front().folderName, receiptsFolderName());
    EXPECT_EQ(fakes.shareSheet->shared.front().fileName,
              QStringLiteral("وصل-سداد-") + trickySafe + QStringLiteral(".pdf"));
    // Two pictures of one payment's receipt leave one file, the newer.
    EXPECT_EQ(filesIn(receipts()),
              QStringList{QStringLiteral("وصل-سداد-") + trickySafe + QStringLiteral(".png")});
    EXPECT_TRUE(fakes.clipboard->text().contains(QStringLiteral("160.50")))
        << fakes.clipboard->text();
    EXPECT_EQ(shownSnackText(context()),
              QStringLiteral("الوصل اتحفظ صورة والمجلد اتفتح. اسحب الصورة على واتساب — والكلام "
                             "اتنسخ جاهز تلزقه."));
}

// Each payment's receipt, as a picture and as a PDF kept in the receipts folder as the desktop
// does, gets a file of its own: the first the customer's name, a later one the day after it;
// saving a payment's receipt again replaces its own file only, and a file of no receipt of the
// program is left alone.
TEST_F(DocumentActionsTest, ASecondPaymentsReceiptIsSavedBesideTheFirstNeverOverIt) {
    // From here on a shared PDF is written into the receipts folder, where this test reads it
    // back, instead of being kept by the recorder.
    Platform::setShareSheet(std::make_shared<DesktopShareSheet>());
    const std::int64_t id = sale(QStringLiteral("سامي"), 3);
    const ReceiptRequest first = collected(id);
    const ReceiptRequest second{id, 20025, 0, 2, QDate(2026, 2, 12).startOfDay()};
    // The same day as the second payment but an hour later, so the date alone cannot tell their
    // files apart and this one needs the ending -2.
    const ReceiptRequest third{id, 30075, 0, 3, QDate(2026, 2, 12).startOfDay().addSecs(3600)};
    // The first and the third are saved again once all three have files, so a repeat must find its
    // own file among the others. Five rounds of picture and PDF must still leave six files.
    for (const ReceiptRequest& r : {first, second, third, first, third}) {
        awaitTask(saveReceiptImage(*scope, context(), r));
        awaitTask(shareReceiptPdf(*scope, context(), r));
    }
    const QString stem = receipts() + QStringLiteral("/وصل-سداد-سامي");
    const std::vector<std::pair<QString, QString>> expected{
        {QString(), QStringLiteral("160.50")},
        {QStringLiteral("-2026-02-12"), QStringLiteral("200.25")},
        {QStringLiteral("-2026-02-12-2"), QStringLiteral("300.75")}};
    QStringList names;
    for (const auto& [tag, amount] : expected) {
        const QString pdf = stem + tag + QStringLiteral(".pdf");
        const QString png = stem + tag + QStringLiteral(".png");
        names << QFileInfo(pdf).fileName() << QFileInfo(png).fileName();
        EXPECT_TRUE(pdfText(fileBytes(pdf)).contains(amount)) << pdf;
        // The picture is of the same payment as the PDF beside it.
        ASSERT_TRUE(savedPdfMark(pdf)) << pdf;
        // The mark read back from a file stands for the payment it was made from. It is first
        // checked to exist, since two files without one could compare equal.
        EXPECT_EQ(savedPictureMark(png), savedPdfMark(pdf)) << png;
    }
    names.sort();
    EXPECT_EQ(filesIn(receipts()), names);

    // A file of that name that no receipt of the program made is not replaced.
    const std::int64_t mona = sale(QStringLiteral("منى"), 3);
    touch(receipts() + QStringLiteral("/وصل-سداد-منى.png"));
    awaitTask(saveReceiptImage(*scope, context(), collected(mona)));
    EXPECT_EQ(fileBytes(receipts() + QStringLiteral("/وصل-سداد-منى.png")), QByteArray("old"));
    // The ending is the payment's day, 15 January, and not the clock's 16 December.
    EXPECT_TRUE(QFileInfo::exists(receipts() + QStringLiteral("/وصل-سداد-منى-2026-01-15.png")));
}

TEST_F(DocumentActionsTest, TheSavedReceiptPictureCarriesTheCustomersLinkAsAQrCode) {
    const std::int64_t id = sale(QStringLiteral("سامي"), 3);
    run([id](Db& db) {
        db.execute(QStringLiteral("UPDATE contracts SET lookup_code = 'K7PQ2M' WHERE id = ?"),
                   {id});
    });
    storeSettingAndRaise(*scope, QString::fromLatin1(SettingKey::lookupSyncEnabled),
                         QStringLiteral("true"));
    awaitTask(saveReceiptImage(*scope, context(), collected(id)));
    // The link's amount is the one on the picture: 150.50 and the late fee of 10 with it.
    const auto link = buildLookupLink(QStringLiteral("K7PQ2M"), true,
                                      ReceiptLinkPart{1, 16050, QDate(2026, 1, 15).startOfDay()});
    ASSERT_TRUE(link);
    EXPECT_EQ(decodeQrCodes(receipts() + QStringLiteral("/وصل-سداد-سامي.png")), QStringList{*link});
    EXPECT_TRUE(fakes.clipboard->text().contains(*link)) << fakes.clipboard->text();
}

TEST_F(DocumentActionsTest, ARollPaperPrintsTheRollReceiptOnItsOwnWidth) {
    const std::int64_t id = sale(QStringLiteral("سامي"), 3);
    AppUser user;
    user.name = QStringLiteral("منى");
    currentUserProvider(*scope).setValue(SignedInUser{user});
    for (const auto& [paper, width] : {std::pair{"roll57", 57.0}, std::pair{"roll80", 80.0}}) {
        storeSettingAndRaise(*scope, QString::fromLatin1(SettingKey::receiptPaper),
                             QString::fromLatin1(paper));
        // Without this the second round would count two jobs and have the first paper's at the
        // front.
        fakes.printer->jobs.clear();
        awaitTask(printPaymentReceipt(*scope, context(), collected(id)));
        ASSERT_EQ(fakes.printer->jobs.size(), 1) << paper;
        const FakePdfPrinter::Job& job = fakes.printer->jobs.front();
        EXPECT_EQ(job.name, QStringLiteral("وصل-سامي"));
        // Millimetres to points: 57 x 72 / 25.4 = 161.57, and 80 gives 226.77; the 5 mm margin is
        // 14.17.
        EXPECT_NEAR(job.format.width, width * 72 / 25.4, 0.01) << paper;
        // A roll has no fixed page length, so the height is left unset, where the A4 job has one.
        EXPECT_EQ(job.format.height, std::nullopt);
        EXPECT_NEAR(job.format.marginLeft, 5 * 72 / 25.4, 0.01);
        const QString text = pdfText(job.bytes);
        EXPECT_TRUE(text.contains(QStringLiteral("وصل سداد قسط"))) << text;
        EXPECT_TRUE(text.contains(QStringLiteral("160.50"))) << text;
        // Received by the signed-in user.
        EXPECT_TRUE(text.contains(QStringLiteral("استلمها: منى"))) << text;
        ASSERT_TRUE(job.pages);
        EXPECT_EQ(pdfText(printToPdfFile(PrintDocument(job.bytes, job.pages), job.format)), text);
    }
}

TEST_F(DocumentActionsTest, AFailureIsShownAfterTheActionsOwnWords) {
    // No such contract: each action reports the bundle's refusal in its own words.
    const std::int64_t missing = 999;
    const ReceiptRequest request = collected(missing);
    using Action = std::function<QCoro::Task<>()>;
    // Each action is held in a function so that it starts inside the loop, after the one before it
    // has ended. The lambdas capture locals by reference, which holds because they are called
    // before the test returns.
    const std::pair<Action, QString> cases[] = {
        {[&] { return printPaymentReceipt(*scope, context(), request); },
         QStringLiteral("مقدرناش نجهّز الإيصال: ")},
        {[&] { return saveReceiptImage(*scope, context(), request); },
         QStringLiteral("مقدرناش نبعت الوصل صورة: ")},
        {[&] { return shareReceiptPdf(*scope, context(), request); },
         QStringLiteral("مقدرناش نبعت الوصل: ")},
        {[&] { return shareStatementPdf(*scope, context(), missing); },
         QStringLiteral("مقدرناش نشارك الكشف: ")},
        {[&] { return printStatement(*scope, context(), missing); },
         QStringLiteral("مقدرناش نجهّز الكشف: ")},
        {[&] { return saveStatementImages(*scope, context(), missing); },
         QStringLiteral("مقدرناش نحفظ الكشف كصورة: ")},
    };
    for (const auto& [action, prefix] : cases) {
        awaitTask(action());
        // The six openings all differ, so a message left from the previous action cannot pass for
        // this one's.
        EXPECT_EQ(shownSnackText(context()), prefix + QStringLiteral("العقد مش موجود"));
    }
    EXPECT_TRUE(fakes.printer->jobs.isEmpty());
    EXPECT_TRUE(fakes.shareSheet->shared.isEmpty());
    EXPECT_FALSE(QDir(receipts()).exists());
}

TEST_F(DocumentActionsTest, ThePaymentDoneDialogPrintsThePaymentItWasOpenedFor) {
    const std::int64_t id = sale(QStringLiteral("سامي"), 3);
    // The dialog's figures are plain input: 3000.00 less 150.50 leaves 2849.50. The fee of 10 is
    // in none of them, so the 160.50 found in the print comes from the request behind the actions.
    // The task stays pending until the dialog closes, so it is awaited last.
    auto shown = showPaymentDoneDialog(context(),
                                       {QStringLiteral("سامي"), 15050, 284950, 0, std::nullopt, {}},
                                       paymentReceiptActions(*scope, context(), collected(id)));
    runPostedEvents();
    QPushButton* print = findShown<QPushButton>(context(), "receiptPrintButton");
    ASSERT_NE(print, nullptr);
    print->click();
    ASSERT_TRUE(waitUntil([&] { return fakes.printer->jobs.size() == 1; }));
    EXPECT_TRUE(pdfText(fakes.printer->jobs.front().bytes).contains(QStringLiteral("160.50")));
    QPushButton* pdf = findShown<QPushButton>(context(), "receiptPdfButton");
    // A click on a disabled button does nothing, so the test waits until the button is enabled
    // before it presses.
    ASSERT_TRUE(waitUntil([&] { return pdf->isEnabled(); }));
    pdf->click();
    ASSERT_TRUE(waitUntil([&] { return fakes.shareSheet->shared.size() == 1; }));
    // Waiting for the button once more lets the share finish before the dialog is closed.
    ASSERT_TRUE(waitUntil([&] { return pdf->isEnabled(); }));
    findShown<QPushButton>(context(), "paymentDoneClose")->click();
    awaitTask(std::move(shown));
}
