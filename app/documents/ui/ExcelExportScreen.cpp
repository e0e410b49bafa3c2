/*
 * Shows the Excel export page and runs the export with its progress. The screen keeps its app bar
 * and swaps the body below it: the export tile for a user with the viewProfit permission, a locked
 * notice for others. A press on the tile starts runExcelExport, whose progress reports come back
 * through showProgress until endProgress restores the tile. busy_ ties this together: while it is
 * set, a second press does nothing, user changes don't rebuild the body, and the widgets the
 * progress code writes to stay in place.
 */
#include "documents/ui/ExcelExportScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <exception>

#include "documents/ExcelExport.h"
#include "kit/DarkPage.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/OutputAction.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "platform/Platform.h"
#include "security/CurrentUser.h"
#include "security/ui/ProfitAccess.h"
#include "shell/AppScope.h"

namespace {

QColor excelRgb(QRgb value) {
    return QColor::fromRgb(value);
}

QString rowsProgressText(std::int64_t done, std::int64_t total) {
    // Also taken for 0 of 0, so an export without rows never shows a count. 300 of 1200 shows both
    // numbers, 1200 of 1200 shows the closing text.
    if (done >= total) return QStringLiteral("بنقفل الملف…");
    return QStringLiteral("بنكتب الصفوف: %1 من %2").arg(done).arg(total);
}

}  // namespace

// Lays out the tile as one tappable row inside a card. The icon and the progress ring are
// neighbours in the row and take turns: the ring starts hidden, and setRunning swaps them. row_ is
// kept so that the whole row can be disabled.
ExcelExportTile::ExcelExportTile(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("excelExportTile"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new TapSurface(std::move(onTap));
    row->setObjectName(QStringLiteral("excelExportRow"));
    row_ = row;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Space::lNudge, Space::xxs, Space::lNudge, Space::xxs);
    h->setSpacing(Space::lNudge);
    icon_ =
        new IconLabel(Glyph::insertDriveFile, IconSize::status, excelRgb(AppColor::darkNavy), row);
    h->addWidget(icon_);
    ring_ = smallProgressRing(IconSize::status, excelRgb(AppColor::darkNavy), row);
    ring_->setObjectName(QStringLiteral("excelExportRing"));
    ring_->hide();
    h->addWidget(ring_);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, Space::m, 0, Space::m);
    texts->setSpacing(Space::xxs);
    texts->addWidget(makeLabel(QStringLiteral("تصدير البيانات Excel"), TextToken::navTileTitle,
                               excelRgb(AppColor::darkNavy), row, {"excelExportTitle"}));
    auto* subtitle = new WrapLabel(QStringLiteral("كل بياناتك في ملف واحد للمحاسب"), row);
    subtitle->setWordWrap(true);
    styleText(subtitle, TextToken::rowSubtitle, excelRgb(AppColor::muted));
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    h->addWidget(new IconLabel(Heading::forward, IconSize::xl, excelRgb(AppColor::muted), row));
    outer->addWidget(new AppCard(row));
}

void ExcelExportTile::setRunning(bool running) {
    running_ = running;
    icon_->setVisible(!running);
    ring_->setVisible(running);
    // Qt sends no mouse or key input to a disabled widget, so the row can't be pressed again
    // during a run.
    row_->setEnabled(!running);
}

ExcelExportScreen::ExcelExportScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(&scope) {
    setObjectName(QStringLiteral("excelExportScreen"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(buildGradientAppBar(QStringLiteral("تصدير البيانات Excel")));
    // The connection has the screen as its context, so Qt drops it when the screen is destroyed.
    connect(&currentUserProvider(scope), &ProviderBase::changed, this, [this] {
        // A change of user while an export runs takes effect once it ends.
        if (!busy_) build();
    });
    build();
}

// Brings the body in line with the user's right. It may be called at any time outside a run, and
// does nothing when a body exists and the right is the same, so switching between two users who
// both may export keeps the tile as it is.
void ExcelExportScreen::build() {
    if (!scope_) return;
    const bool allowed = hasPermission(*scope_, Permission::viewProfit);
    if (body_ && allowed == allowed_) return;
    allowed_ = allowed;
    if (body_) {
        // deleteLater waits for the event loop, so the old body is hidden at once; otherwise it
        // would show next to the new one.
        body_->hide();
        body_->deleteLater();
    }
    // These pointed into the old body. On the locked page they stay null, which is why
    // showProgress and endProgress test them.
    tile_ = nullptr;
    progressPanel_ = nullptr;
    progressText_ = nullptr;
    progressBar_ = nullptr;
    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    column_->addWidget(body_, 1);
    if (!allowed) {
        body_->setObjectName(QStringLiteral("excelExportLocked"));
        col->addWidget(new PageBody(new EmptyState(Glyph::lock, QStringLiteral("مش من صلاحياتك"),
                                                   profitRightRefusal())),
                       1);
        return;
    }
    body_->setObjectName(QStringLiteral("excelExportBody"));

    progressPanel_ = new QWidget(body_);
    progressPanel_->setObjectName(QStringLiteral("excelExportProgress"));
    setBoxLook(progressPanel_, BoxLook{.fill = excelRgb(AppColor::white)}, LookReach::widgetOnly);
    auto* progressColumn = new QVBoxLayout(progressPanel_);
    progressColumn->setContentsMargins(Space::l, Space::m, Space::l, Space::m);
    progressColumn->setSpacing(Space::s);
    progressText_ = makeLabel(QString(), TextToken::detailStrong, excelRgb(AppColor::darkNavy),
                              progressPanel_, {"excelExportProgressText"});
    progressColumn->addWidget(progressText_);
    progressBar_ = new QProgressBar(progressPanel_);
    progressBar_->setObjectName(QStringLiteral("excelExportProgressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(Size::progressBar);
    progressColumn->addWidget(progressBar_);
    progressPanel_->hide();
    col->addWidget(progressPanel_);

    const ScrollingColumn page = buildScrollingColumn(Space::m, Size::columnMaxWidth, body_);
    col->addWidget(page.scroll, 1);
    page.column->addWidget(
        notice(QStringLiteral("الملف فيه خمس صفحات: العملاء والعقود والأقساط والدفعات والمصاريف. "
                              "وفيه أسعار الجملة، فابعته للمحاسب بس."),
               NoticeKind::info));
    QPointer<ExcelExportScreen> self(this);
    // The task returned by runExcelExport is dropped here: a QCoro task starts when it is called
    // and runs on without its task object. The QPointer guards against a press that arrives after
    // the screen is gone.
    tile_ = new ExcelExportTile([self] {
        if (self) self->runExcelExport();
    });
    page.column->addWidget(tile_);
    page.column->addStretch(1);
}

void ExcelExportScreen::showProgress(std::int64_t done, std::int64_t total) {
    // A report that crossed the event loop after the export ended is late.
    if (!busy_ || !progressPanel_) return;
    // The sheets report from threads of their own: a report may come after a later one.
    if (done < shownRows_) return;
    // Equal counts pass and smaller ones don't: after 700 a late 500 is ignored, so the bar never
    // moves backwards within a run.
    shownRows_ = done;
    progressText_->setText(rowsProgressText(done, total));
    // Progress is shown in thousandths, because QProgressBar takes int while the row counts are
    // 64-bit: 250 of 800 gives 312.
    if (total > 0 && done < total) {
        progressBar_->setRange(0, 1000);
        progressBar_->setValue(static_cast<int>(done * 1000 / total));
    } else {
        // A range of 0 to 0 makes QProgressBar show a busy bar without a position, here while the
        // file is being closed.
        progressBar_->setRange(0, 0);
    }
    progressPanel_->show();
}

void ExcelExportScreen::endProgress() {
    // Cleared first, so that a report still on its way is dropped by showProgress. build() has to
    // come last, since it may replace the body and with it the tile and panel used here; when the
    // right is unchanged it returns early, so the tile must be reset by hand.
    busy_ = false;
    if (tile_) tile_->setRunning(false);
    if (progressPanel_) progressPanel_->hide();
    // A user change while it ran.
    build();
}

// Relies on the unlocked body being in place: the run began at its tile, and busy_ has held off
// rebuilding since then.
void ExcelExportScreen::startProgress() {
    tile_->setRunning(true);
    // Without this reset a second export would have its reports dropped until they passed the last
    // count of the first.
    shownRows_ = 0;
    progressText_->setText(QStringLiteral("بنقرا البيانات…"));
    progressBar_->setRange(0, 0);
    progressPanel_->show();
}

QCoro::Task<> ExcelExportScreen::runExcelExport() {
    // The screen may be closed while the export is awaited, so the lambdas hold this pointer and
    // test it, and the scope is copied to a local they can use without the screen.
    QPointer<ExcelExportScreen> self(this);
    if (busy_ || !scope_) co_return;
    AppScope* scope = scope_;
    // Busy already while the right and the profit lock are asked at the press: the workbook
    // holds the cost prices.
    busy_ = true;
    OutputAction action;
    action.scope = scope;
    action.view = this;
    action.confirm = [self, scope] { return confirmProfitAccess(QPointer<QWidget>(self), *scope); };
    action.showBusy = [self](bool running) {
        // Only the start is handled here; the end is left to endProgress after the await.
        if (self && running) self->startProgress();
    };
    action.errorPrefix = QStringLiteral("التصدير فشل: ");
    action.successDuration = SnackDuration::reportSaved;
    auto exporting = runOutputAction(
        std::move(action),
        [self, scope] {
            return exportExcel(scope->database(), Platform::clock().now(),
                               [self](std::int64_t done, std::int64_t total) {
                                   if (self) self->showProgress(done, total);
                               });
        },
        [](const ExcelExportResult& result) { return result.message; });
    const OutputOutcome<ExcelExportResult> outcome = co_await std::move(exporting);
    // No member may be touched before this test, as the screen can have been destroyed during the
    // await.
    if (!self) co_return;
    if (outcome.end == OutputOutcome<ExcelExportResult>::End::notStarted) {
        // An export that did not start only releases busy_ and lets build() apply a user change
        // held back in the meantime; the tile and the panel are left alone.
        busy_ = false;
        build();
        co_return;
    }
    endProgress();
}
