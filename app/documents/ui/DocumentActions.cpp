/*
 * Prints, saves as pictures or shares the receipt of a payment and the statement of a contract.
 * The public coroutines that do the work build an OutputAction for the messages and hand it, with
 * a lambda that makes the paper, to runOutputAction or sharePdfOutput. The lambda first awaits
 * loadReceiptData or loadStatementSource, so settings and contract are read anew on each run, and
 * then builds pages, file names and texts from that one reading. The lambdas capture a ScopeRef
 * and plain values but not the context widget, which is used only to set up the action.
 */
#include "documents/ui/DocumentActions.h"

#include <QPointer>
#include <exception>

#include "documents/Delivery.h"
#include "documents/DocumentFiles.h"
#include "documents/Statement.h"
#include "documents/ui/ReportSaving.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/ShareSheet.h"
#include "sales/ContractBundleProvider.h"
#include "security/CurrentUser.h"
#include "security/ReceiptPaper.h"
#include "security/SettingsProvider.h"
#include "shell/ScopedProvider.h"

namespace {

// The output action of a paper: its messages go to the window, which outlives the dialog or
// sheet the action was started from; the failure after the action's own words.
OutputAction paperAction(QWidget* context, const QString& errorPrefix) {
    OutputAction action;
    // A null context leaves the view null. This does happen: paymentReceiptActions passes a
    // QPointer, which turns null once its widget is destroyed.
    action.view = context ? context->window() : nullptr;
    action.errorPrefix = errorPrefix;
    return action;
}

// The pictures of a paper, saved: the green message says how many and where, 8 seconds.
OutputAction picturesAction(QWidget* context, const QString& errorPrefix) {
    OutputAction action = paperAction(context, errorPrefix);
    action.successDuration = SnackDuration::imagesSaved;
    return action;
}

// The pictures saved, or the refusal of a paper that gave no picture.
struct SavedPictures {
    // One of two shapes: the saved files with no refusal, or a refusal beside an empty SavedImages
    // when the PDF gave no page.
    SavedImages saved;
    std::optional<QString> refusal;
};

// The start of the statement's file names, for the PDF and the pictures alike. The customer's name
// goes through safeFileName because it becomes part of a file name.
QString statementStem(const QString& customerName) {
    return QStringLiteral("كشف-حساب-") + safeFileName(customerName);
}

// The receipt of the request from the scope's settings, the contract's bundle and the signed-in
// user. Fails as the bundle does when the contract or its customer is missing.
QCoro::Task<ReceiptData> loadReceiptData(ScopeRef scope, ReceiptRequest request) {
    const AppSettings settings = co_await settingsProvider(*scope).read();
    // The handle stays in a local of the coroutine, so it lasts until the awaited read has
    // finished.
    const auto provider = contractBundleProvider(*scope, request.contractId);
    const ContractBundle bundle = co_await provider->read();
    // Looked up after both reads, so the name is that of the user signed in at this point. There
    // is no suspension between fetching the pointer and copying the name out of it; with nobody
    // signed in the name is empty.
    const AppUser* user = currentUserProvider(*scope).user();
    co_return makeReceiptData(request, settings, bundle, user ? user->name.trimmed() : QString());
}

// The statement's source from the scope's settings and the contract's bundle.
QCoro::Task<StatementSource> loadStatementSource(ScopeRef scope, std::int64_t contractId) {
    AppSettings settings = co_await settingsProvider(*scope).read();
    const auto provider = contractBundleProvider(*scope, contractId);
    ContractBundle bundle = co_await provider->read();
    // Both are moved, so neither may be used after this; the link is worked out in
    // statementSourceOf.
    co_return statementSourceOf(std::move(settings), std::move(bundle));
}

}  // namespace

// The paper is chosen from the settings just loaded, not when the action is created, so a changed
// receipt setting counts from the next print. The bool that printPdfJob gives is passed on
// unchanged as the result of the action.
QCoro::Task<> printPaymentReceipt(AppScope& scope, QWidget* context, ReceiptRequest request) {
    auto printing = runOutputAction(
        paperAction(context, QStringLiteral("مقدرناش نجهّز الإيصال: ")),
        [ref = ScopeRef(scope), request]() -> QCoro::Task<bool> {
            auto loading = loadReceiptData(ref, request);
            const ReceiptData receipt = co_await std::move(loading);
            const ReceiptPaper paper = receipt.settings.receiptPaper;
            // A paper without a roll width takes the A5 pages and no page format; a roll needs
            // both its own layout and a format made for that paper.
            if (!receiptRollWidthMm(paper)) {
                auto job = printPdfJob(QStringLiteral("إيصال-") + receipt.customer.name,
                                       std::nullopt, a5ReceiptPages(receipt));
                co_return co_await std::move(job);
            }
            auto job = printPdfJob(QStringLiteral("وصل-") + receipt.customer.name,
                                   PdfPageFormat::rollFor(paper), rollReceiptPages(receipt));
            co_return co_await std::move(job);
        });
    co_await std::move(printing);
}

// Builds the A5 receipt as a PDF, turns it into images and saves the first page. The receipt paper
// setting plays no part here; it only matters for printing.
QCoro::Task<> saveReceiptImage(AppScope& scope, QWidget* context, ReceiptRequest request) {
    auto saving = runOutputAction(
        picturesAction(context, QStringLiteral("مقدرناش نبعت الوصل صورة: ")),
        [ref = ScopeRef(scope), request]() -> QCoro::Task<SavedImages> {
            auto loading = loadReceiptData(ref, request);
            const ReceiptData receipt = co_await std::move(loading);
            const std::vector<QImage> pages = rasterisePdf(buildA5Receipt(receipt));
            // Must come before pages.front(), which is undefined on an empty vector. Throwing also
            // ends the action before any file is written.
            if (pages.empty()) throw std::runtime_error("مقدرناش نطلّع الصورة");
            // Beside the pictures of the customer's other payments, never over one of them.
            const QString folder = documentsSubfolder(receiptsFolderName());
            co_return saveImagesAndOpenFolder(
                receiptMessageText(receipt),
                {{receiptFileName(folder, receipt, QStringLiteral(".png")), pages.front(),
                  receiptKey(receipt)}},
                receiptsFolderName());
        },
        [](const SavedImages& saved) {
            return savedImagesMessage(QStringLiteral("الوصل"), saved.paths.size(),
                                      receiptsFolderName(), saved.shown);
        });
    co_await std::move(saving);
}

QCoro::Task<> shareReceiptPdf(AppScope& scope, QWidget* context, ReceiptRequest request) {
    auto sharing = sharePdfOutput(
        paperAction(context, QStringLiteral("مقدرناش نبعت الوصل: ")),
        [ref = ScopeRef(scope), request]() -> QCoro::Task<PdfToShare> {
            auto loading = loadReceiptData(ref, request);
            const ReceiptData receipt = co_await std::move(loading);
            // The PDF is kept in the receipts folder: beside the customer's other receipts.
            const QString folder = documentsSubfolder(receiptsFolderName());
            // The same A5 document that saveReceiptImage turns into a picture, under the same
            // naming but with the ending .pdf.
            co_return PdfToShare{receiptFileName(folder, receipt, QStringLiteral(".pdf")),
                                 buildA5Receipt(receipt)};
        },
        receiptsFolderName(), QStringLiteral("الوصل اتحفظ"));
    co_await std::move(sharing);
}

ReceiptActions paymentReceiptActions(AppScope& scope, QWidget* context, ReceiptRequest request) {
    // The scope outlives every screen; the context may not, and is only read at the start.
    QPointer<QWidget> where(context);
    // A pointer is copied into the lambdas, so they don't depend on this function's parameters.
    // The lambdas are not coroutines: each call copies the request into the coroutine it starts,
    // so a running action doesn't need the ReceiptActions it came from.
    AppScope* s = &scope;
    return ReceiptActions{
        [s, where, request] { return printPaymentReceipt(*s, where, request); },
        [s, where, request] { return saveReceiptImage(*s, where, request); },
        [s, where, request] { return shareReceiptPdf(*s, where, request); },
    };
}

QCoro::Task<> shareStatementPdf(AppScope& scope, QWidget* context, std::int64_t contractId) {
    auto sharing = sharePdfOutput(
        paperAction(context, QStringLiteral("مقدرناش نشارك الكشف: ")),
        [ref = ScopeRef(scope), contractId]() -> QCoro::Task<PdfToShare> {
            auto loading = loadStatementSource(ref, contractId);
            const StatementSource source = co_await std::move(loading);
            // The customer's name and the pages come from the same source, so the file name can't
            // disagree with its content.
            co_return PdfToShare{
                statementStem(source.bundle.customer.name) + QStringLiteral(".pdf"),
                buildStatementPdf(statementDataOf(source))};
        },
        statementsFolderName(), QStringLiteral("الكشف اتحفظ"));
    co_await std::move(sharing);
}

QCoro::Task<> printStatement(AppScope& scope, QWidget* context, std::int64_t contractId) {
    auto printing = runOutputAction(
        paperAction(context, QStringLiteral("مقدرناش نجهّز الكشف: ")),
        [ref = ScopeRef(scope), contractId]() -> QCoro::Task<bool> {
            auto loading = loadStatementSource(ref, contractId);
            const StatementSource source = co_await std::move(loading);
            // The print job's title takes the name as it is; only the names of files go through
            // statementStem.
            auto job = printPdfJob(QStringLiteral("كشف-حساب-") + source.bundle.customer.name,
                                   std::nullopt, statementPages(statementDataOf(source)));
            co_return co_await std::move(job);
        });
    co_await std::move(printing);
}

// Makes one picture for each page of the statement PDF and saves them together with the text to
// send. newContract is read after the load was awaited, and a lambda's captures live in the
// closure and not in the coroutine frame, so the closure has to last until the task ends.
QCoro::Task<> saveStatementImages(AppScope& scope, QWidget* context, std::int64_t contractId,
                                  bool newContract) {
    auto saving = runOutputAction(
        picturesAction(context, QStringLiteral("مقدرناش نحفظ الكشف كصورة: ")),
        [ref = ScopeRef(scope), contractId, newContract]() -> QCoro::Task<SavedPictures> {
            auto loading = loadStatementSource(ref, contractId);
            const StatementSource source = co_await std::move(loading);
            const std::vector<QImage> pages =
                rasterisePdf(buildStatementPdf(statementDataOf(source)));
            // Leaves before the folder is touched, so the pictures of an earlier save stay as they
            // were.
            if (pages.empty()) co_return SavedPictures{{}, QStringLiteral("مقدرناش نطلّع الصورة")};
            const QString stem = statementStem(source.bundle.customer.name);
            std::vector<NamedImage> images;
            // File names count pages from 1: index 0 becomes page 1.
            for (std::size_t k = 0; k < pages.size(); ++k)
                images.push_back({statementPageFileName(stem, int(k) + 1), pages[k]});
            const QString text =
                newContract ? newContractShareText(source.settings, source.bundle, source.link)
                            : statementShareText(source.settings, source.bundle, source.link);
            const SavedImages saved = saveImagesAndOpenFolder(text, images, statementsFolderName());
            // The folder keeps only the pages just made: a longer earlier save leaves none
            // behind.
            removeStatementPagesAbove(documentsSubfolder(statementsFolderName()), stem,
                                      int(pages.size()));
            co_return SavedPictures{saved, std::nullopt};
        },
        [](const SavedPictures& pictures) {
            // The count in the message is the number of paths the save returned, not the number of
            // pages rendered.
            return savedImagesMessage(QStringLiteral("الكشف"), pictures.saved.paths.size(),
                                      statementsFolderName(), pictures.saved.shown);
        });
    co_await std::move(saving);
}
