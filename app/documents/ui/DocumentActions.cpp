#include "documents/ui/DocumentActions.h"

#include <QPointer>
#include <exception>

#include "documents/Delivery.h"
#include "documents/DocumentFiles.h"
#include "documents/Statement.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "platform/ShareSheet.h"
#include "sales/ContractBundleProvider.h"
#include "security/CurrentUser.h"
#include "security/ReceiptPaper.h"
#include "security/SettingsProvider.h"
#include "shell/FriendlyError.h"
#include "shell/ScopedProvider.h"

namespace {

// Messages go to the window, which outlives the dialog or sheet the action was started from.
QPointer<QWidget> messageAreaOf(QWidget* context) {
    return QPointer<QWidget>(context ? context->window() : nullptr);
}

void showFailure(const QPointer<QWidget>& messages, const QString& prefix) {
    showErrorSnack(messages, prefix + friendlyError(std::current_exception()));
}

void showSaved(const QPointer<QWidget>& messages, const QString& text) {
    SnackBar::show(messages, text, QColor::fromRgb(AppColor::successGreen),
                   SnackDuration::imagesSaved);
}

QString statementStem(const QString& customerName) {
    return QStringLiteral("كشف-حساب-") + safeFileName(customerName);
}

// The receipt of the request from the scope's settings, the contract's bundle and the signed-in
// user. Fails as the bundle does when the contract or its customer is missing.
QCoro::Task<ReceiptData> loadReceiptData(ScopeRef scope, ReceiptRequest request) {
    const AppSettings settings = co_await settingsProvider(*scope).read();
    const auto provider = contractBundleProvider(*scope, request.contractId);
    const ContractBundle bundle = co_await provider->read();
    const AppUser* user = currentUserProvider(*scope).user();
    co_return makeReceiptData(request, settings, bundle, user ? user->name.trimmed() : QString());
}

// The statement's source from the scope's settings and the contract's bundle.
QCoro::Task<StatementSource> loadStatementSource(ScopeRef scope, std::int64_t contractId) {
    AppSettings settings = co_await settingsProvider(*scope).read();
    const auto provider = contractBundleProvider(*scope, contractId);
    ContractBundle bundle = co_await provider->read();
    co_return statementSourceOf(std::move(settings), std::move(bundle));
}

}  // namespace

QCoro::Task<> printPaymentReceipt(AppScope& scope, QWidget* context, ReceiptRequest request) {
    const QPointer<QWidget> messages = messageAreaOf(context);
    try {
        auto loading = loadReceiptData(ScopeRef(scope), request);
        const ReceiptData receipt = co_await loading;
        const ReceiptPaper paper = receipt.settings.receiptPaper;
        if (!receiptRollWidthMm(paper)) {
            auto printing = printPdfJob(QStringLiteral("إيصال-") + receipt.customer.name,
                                        std::nullopt, a5ReceiptPages(receipt));
            co_await printing;
        } else {
            auto printing = printPdfJob(QStringLiteral("وصل-") + receipt.customer.name,
                                        PdfPageFormat::rollFor(paper), rollReceiptPages(receipt));
            co_await printing;
        }
    } catch (...) {
        showFailure(messages, QStringLiteral("مقدرناش نجهّز الإيصال: "));
    }
}

QCoro::Task<> saveReceiptImage(AppScope& scope, QWidget* context, ReceiptRequest request) {
    const QPointer<QWidget> messages = messageAreaOf(context);
    try {
        auto loading = loadReceiptData(ScopeRef(scope), request);
        const ReceiptData receipt = co_await loading;
        const std::vector<QImage> pages = rasterisePdf(buildA5Receipt(receipt));
        if (pages.empty()) throw std::runtime_error("مقدرناش نطلّع الصورة");
        const SavedImages saved = saveImagesAndOpenFolder(
            receiptMessageText(receipt),
            {{receiptFileStem(receipt.customer.name) + QStringLiteral(".png"), pages.front()}},
            receiptsFolderName());
        showSaved(messages, savedImagesMessage(QStringLiteral("الوصل"), saved.paths.size(),
                                               receiptsFolderName(), saved.shown));
    } catch (...) {
        showFailure(messages, QStringLiteral("مقدرناش نبعت الوصل صورة: "));
    }
}

QCoro::Task<> shareReceiptPdf(AppScope& scope, QWidget* context, ReceiptRequest request) {
    const QPointer<QWidget> messages = messageAreaOf(context);
    try {
        auto loading = loadReceiptData(ScopeRef(scope), request);
        const ReceiptData receipt = co_await loading;
        auto sharing = sharePdfBytes(
            receiptsFolderName(), receiptFileStem(receipt.customer.name) + QStringLiteral(".pdf"),
            buildA5Receipt(receipt));
        const SharedFile shared = co_await sharing;
        showSuccessSnack(messages, pdfSavedMessage(QStringLiteral("الوصل اتحفظ"),
                                                   receiptsFolderName(), shared.shown));
    } catch (...) {
        showFailure(messages, QStringLiteral("مقدرناش نبعت الوصل: "));
    }
}

ReceiptActions paymentReceiptActions(AppScope& scope, QWidget* context, ReceiptRequest request) {
    // The scope outlives every screen; the context may not, and is only read at the start.
    QPointer<QWidget> where(context);
    AppScope* s = &scope;
    return ReceiptActions{
        [s, where, request] { return printPaymentReceipt(*s, where, request); },
        [s, where, request] { return saveReceiptImage(*s, where, request); },
        [s, where, request] { return shareReceiptPdf(*s, where, request); },
    };
}

QCoro::Task<> shareStatementPdf(AppScope& scope, QWidget* context, std::int64_t contractId) {
    const QPointer<QWidget> messages = messageAreaOf(context);
    try {
        auto loading = loadStatementSource(ScopeRef(scope), contractId);
        const StatementSource source = co_await loading;
        auto sharing =
            sharePdfBytes(statementsFolderName(),
                          statementStem(source.bundle.customer.name) + QStringLiteral(".pdf"),
                          buildStatementPdf(statementDataOf(source)));
        const SharedFile shared = co_await sharing;
        showSuccessSnack(messages, pdfSavedMessage(QStringLiteral("الكشف اتحفظ"),
                                                   statementsFolderName(), shared.shown));
    } catch (...) {
        showFailure(messages, QStringLiteral("مقدرناش نشارك الكشف: "));
    }
}

QCoro::Task<> printStatement(AppScope& scope, QWidget* context, std::int64_t contractId) {
    const QPointer<QWidget> messages = messageAreaOf(context);
    try {
        auto loading = loadStatementSource(ScopeRef(scope), contractId);
        const StatementSource source = co_await loading;
        auto printing = printPdfJob(QStringLiteral("كشف-حساب-") + source.bundle.customer.name,
                                    std::nullopt, statementPages(statementDataOf(source)));
        co_await printing;
    } catch (...) {
        showFailure(messages, QStringLiteral("مقدرناش نجهّز الكشف: "));
    }
}

QCoro::Task<> saveStatementImages(AppScope& scope, QWidget* context, std::int64_t contractId,
                                  bool newContract) {
    const QPointer<QWidget> messages = messageAreaOf(context);
    try {
        auto loading = loadStatementSource(ScopeRef(scope), contractId);
        const StatementSource source = co_await loading;
        const std::vector<QImage> pages = rasterisePdf(buildStatementPdf(statementDataOf(source)));
        if (pages.empty()) {
            showErrorSnack(messages, QStringLiteral("مقدرناش نطلّع الصورة"));
            co_return;
        }
        const QString stem = statementStem(source.bundle.customer.name);
        std::vector<NamedImage> images;
        for (std::size_t k = 0; k < pages.size(); ++k)
            images.push_back({statementPageFileName(stem, int(k) + 1), pages[k]});
        const QString text = newContract
                                 ? newContractShareText(source.settings, source.bundle, source.link)
                                 : statementShareText(source.settings, source.bundle, source.link);
        const SavedImages saved = saveImagesAndOpenFolder(text, images, statementsFolderName());
        // The folder keeps only the pages just made: a longer earlier save leaves none behind.
        removeStatementPagesAbove(documentsSubfolder(statementsFolderName()), stem,
                                  int(pages.size()));
        showSaved(messages, savedImagesMessage(QStringLiteral("الكشف"), saved.paths.size(),
                                               statementsFolderName(), saved.shown));
    } catch (...) {
        showFailure(messages, QStringLiteral("مقدرناش نحفظ الكشف كصورة: "));
    }
}
