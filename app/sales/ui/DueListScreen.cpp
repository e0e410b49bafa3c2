#include "sales/ui/DueListScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "backup/FriendlyError.h"
#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/PaymentReceipt.h"
#include "documents/PdfFonts.h"
#include "documents/ReportFiles.h"
#include "engine/ScheduleRow.h"
#include "kit/Actions.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "sales/DueListExport.h"
#include "sales/SalesProviders.h"
#include "sales/ui/InstallmentTile.h"
#include "sales/ui/ReportSaving.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/BusyCounter.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

void openCollectForContract(AppScope& scope, QWidget* context, const DueRow& row) {
    openCollect(scope, context, row.contract.id);
}

// ---- CountFilterChip ----

namespace {

constexpr int chipHeight = 58;
constexpr int chipPadding = 18;
constexpr int badgeGap = 10;

QFontMetrics metricsOf(const TextStyle& style) {
    return QFontMetrics(appFont(style));
}

int badgeDiameter(const QString& count) {
    return std::max(30, metricsOf(TextToken::countChipCount).horizontalAdvance(count) + 16);
}

}  // namespace

CountFilterChip::CountFilterChip(const QString& label, std::int64_t count, bool selected,
                                 bool alert, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      label_(label),
      count_(count),
      alert_(alert),
      onTap_(std::move(onTap)),
      fade_(new SelectionFade(selected, this)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(chipHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor CountFilterChip::accent() const {
    return QColor::fromRgb(alert_ && count_ > 0 ? AppColor::errorRed : AppColor::darkNavy);
}

void CountFilterChip::setSelected(bool selected) {
    fade_->setSelected(selected);
}

QSize CountFilterChip::sizeHint() const {
    const int text = metricsOf(TextToken::countChipLabel).horizontalAdvance(label_);
    return QSize(chipPadding * 2 + text + badgeGap + badgeDiameter(QString::number(count_)),
                 chipHeight);
}

void CountFilterChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = fade_->value();
    const QColor accentColor = accent();
    const QColor white = QColor::fromRgb(AppColor::white);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(mixColors(QColor::fromRgb(AppColor::border), accentColor, t), 1));
    p.setBrush(mixColors(white, accentColor, t));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    const QString countText = QString::number(count_);
    const int diameter = badgeDiameter(countText);
    // Right to left: the label at the right, the badge after it to the left.
    const QRect badge(chipPadding, (height() - 30) / 2, diameter, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(mixColors(withOpacity(accentColor, 0.12), withOpacity(white, 0.25), t));
    p.drawRoundedRect(badge, 15, 15);
    p.setFont(appFont(TextToken::countChipCount));
    p.setPen(mixColors(accentColor, white, t));
    p.drawText(badge, Qt::AlignCenter, countText);

    const QRect labelRect(badge.right() + badgeGap, 0,
                          width() - badge.right() - badgeGap - chipPadding, height());
    p.setFont(appFont(TextToken::countChipLabel));
    p.setPen(mixColors(QColor::fromRgb(AppColor::darkNavy), white, t));
    p.drawText(labelRect, Qt::AlignCenter, label_);
}

void CountFilterChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

// ---- DueRowsList ----

namespace {

// The lines a month's tile shows beyond its title and subtitle: its note and its promise.
int extraLinesOf(const InstallmentRow& row) {
    int lines = 0;
    if (row.note && !row.note->trimmed().isEmpty()) ++lines;
    if (row.promisedAt && row.writtenOff <= 0) ++lines;
    return lines;
}

class DueRowItem : public QWidget {
  public:
    DueRowItem(const DueRow& due, const QDateTime& today, std::function<void()> open,
               QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("dueRow"));
        setProperty("contractId", static_cast<qlonglong>(due.contract.id));
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 4, 16, 10);
        column->setSpacing(0);
        InstallmentTile::Options options;
        options.title = due.customer.name;
        options.onTap = open;
        column->addWidget(
            new InstallmentTile(scheduleRowFromInstallmentRow(due.row), today, options, this));
        auto* line = new QHBoxLayout();
        line->setSpacing(10);
        QString detail = due.contract.deviceName;
        if (!due.customer.phone1.isEmpty())
            detail += QStringLiteral(" • ") + isolateLtr(due.customer.phone1);
        auto* detailLabel = new ElidedLabel(detail, this);
        detailLabel->setObjectName(QStringLiteral("dueRowDetail"));
        styleText(detailLabel, TextToken::dueRowDetail, QColor::fromRgb(AppColor::muted));
        line->addWidget(detailLabel, 1);
        auto* collect = new QPushButton(QStringLiteral("استلم"), this);
        collect->setObjectName(QStringLiteral("dueCollectButton"));
        collect->setMinimumHeight(52);
        collect->setCursor(Qt::PointingHandCursor);
        collect->setIcon(glyphIcon(Glyph::payments, 20, QColor::fromRgb(AppColor::white)));
        collect->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                           "border-radius: 12px; padding: 0 18px; %3 }")
                .arg(cssColor(AppColor::successGreen), cssColor(AppColor::white),
                     cssFont(TextToken::collectButton)));
        connect(collect, &QPushButton::clicked, this, [open] { open(); });
        line->addWidget(collect);
        column->addLayout(line);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgb(AppColor::white));
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgb(AppColor::border));
    }
};

}  // namespace

DueRowsList::DueRowsList(const std::vector<DueRow>* source, std::vector<std::int32_t> positions,
                         const QDateTime& today, OpenRow open, QWidget* parent)
    : QAbstractScrollArea(parent),
      source_(source),
      positions_(std::move(positions)),
      today_(today),
      open_(std::move(open)) {
    setObjectName(QStringLiteral("dueRowsList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(AppColor::white));
    viewport()->setPalette(palette);
    verticalScrollBar()->setSingleStep(40);
}

const DueRow& DueRowsList::rowAt(std::size_t index) const {
    return (*source_)[static_cast<std::size_t>(positions_.at(index))];
}

void DueRowsList::detach() {
    for (auto& [index, widget] : built_) delete widget;
    built_.clear();
    positions_.clear();
    tops_.assign(1, 0);
    source_ = nullptr;
    measuredWidth_ = -1;
    verticalScrollBar()->setRange(0, 0);
}

std::vector<std::size_t> DueRowsList::builtRows() const {
    std::vector<std::size_t> out;
    for (const auto& [index, widget] : built_) out.push_back(index);
    return out;
}

QWidget* DueRowsList::rowWidget(std::size_t index) const {
    const auto it = built_.find(index);
    return it == built_.end() ? nullptr : it->second;
}

void DueRowsList::scrollToRow(std::size_t index) {
    measure();
    if (index < positions_.size()) verticalScrollBar()->setValue(tops_[index]);
    layoutRows();
}

int DueRowsList::heightOf(std::size_t index) const {
    return baseHeight_ + lineHeight_ * extraLinesOf(rowAt(index).row);
}

void DueRowsList::measure() {
    const int width = viewport()->width();
    if (width == measuredWidth_ || positions_.empty()) return;
    measuredWidth_ = width;
    // The height of a plain month at this width, from one row built aside; a note or promise
    // line adds one detail line.
    DueRow plain = rowAt(0);
    plain.row.note.reset();
    plain.row.promisedAt.reset();
    DueRowItem sample(
        plain, today_, [] {}, nullptr);
    sample.setAttribute(Qt::WA_DontShowOnScreen);
    sample.resize(width, 10);
    const int natural =
        sample.hasHeightForWidth() ? sample.heightForWidth(width) : sample.sizeHint().height();
    baseHeight_ = std::max(natural, sample.minimumSizeHint().height());
    lineHeight_ = metricsOf(TextToken::detail).lineSpacing() + 4;
    for (auto& [index, widget] : built_) delete widget;
    built_.clear();
    tops_.assign(positions_.size() + 1, 0);
    for (std::size_t i = 0; i < positions_.size(); ++i) tops_[i + 1] = tops_[i] + heightOf(i);
    verticalScrollBar()->setRange(0, std::max(0, tops_.back() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void DueRowsList::layoutRows() {
    measure();
    if (positions_.empty()) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const auto first = static_cast<std::size_t>(
        std::upper_bound(tops_.begin(), tops_.end() - 1, top) - tops_.begin() - 1);
    std::size_t last = first;
    while (last + 1 < positions_.size() && tops_[last + 1] < bottom) ++last;
    for (auto it = built_.begin(); it != built_.end();) {
        if (it->first < first || it->first > last) {
            delete it->second;
            it = built_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t i = first; i <= last; ++i) {
        QWidget* row = built_.count(i) ? built_[i] : buildRow(i);
        row->setGeometry(0, tops_[i] - top, viewport()->width(), heightOf(i));
    }
}

QWidget* DueRowsList::buildRow(std::size_t index) {
    const DueRow& due = rowAt(index);
    auto* row = new DueRowItem(
        due, today_,
        [open = open_, due] {
            if (open) open(due);
        },
        viewport());
    row->show();
    built_[index] = row;
    return row;
}

void DueRowsList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void DueRowsList::scrollContentsBy(int, int) {
    layoutRows();
}

bool DueRowsList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish) layoutRows();
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- DueListView ----

DueListView::DueListView(AppScope& scope, QWidget* parent) : ProviderView(parent), scope_(&scope) {
    setObjectName(QStringLiteral("dueListView"));
    for (ProviderBase* provider : std::initializer_list<ProviderBase*>{
             &dueListRowsProvider(scope), &promisedRowsProvider(scope)}) {
        watch(provider);
        connect(provider, &ProviderBase::changed, this, [this] { onRowsChanged(); });
    }
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    rebuild();
}

void DueListView::onRowsChanged() {
    indexStale_ = true;
    index_ = DueListIndex();
    shown_.clear();
    if (list_) list_->detach();
}

void DueListView::selectFilter(DueFilter filter) {
    previous_ = filter_;
    filter_ = filter;
    rebuild();
    previous_ = filter_;
}

std::vector<DueRow> DueListView::shownRows() const {
    const std::vector<DueRow>& source = index_.sourceOf(filter_);
    std::vector<DueRow> out;
    out.reserve(shown_.size());
    for (std::int32_t p : shown_) out.push_back(source[static_cast<std::size_t>(p)]);
    return out;
}

ViewState DueListView::state() {
    return stateKeepingData(dueListRowsProvider(*scope_).state());
}

void DueListView::buildLoading(QVBoxLayout* column) {
    QWidget* busy = makeSpinner(this);
    busy->setObjectName(QStringLiteral("dueListLoading"));
    column->addWidget(busy, 1, Qt::AlignCenter);
}

void DueListView::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    QWidget* box = buildFriendlyErrorBox(failure, this);
    box->setObjectName(QStringLiteral("dueListError"));
    auto* holder = new QWidget(this);
    auto* padding = new QVBoxLayout(holder);
    padding->setContentsMargins(16, 16, 16, 16);
    padding->addWidget(box);
    column->addWidget(holder);
    column->addStretch(1);
}

void DueListView::refreshIndex() {
    const QDateTime now = today();
    if (indexStale_) {
        indexStale_ = false;
        // The rows are read where the providers keep them, never copied: every change of a
        // provider detaches the list at once (onRowsChanged), before anything can draw.
        due_ = dueListRowsProvider(*scope_).state().valueOrNull();
        // A promised-rows query that failed or still runs counts as no promises.
        const auto& promised = promisedRowsProvider(*scope_).state();
        promised_ = promised.hasError() ? nullptr : promised.valueOrNull();
    } else if (index_.today() == now) {
        return;
    }
    index_ = DueListIndex(due_, promised_, now);
}

void DueListView::buildData(QVBoxLayout* column) {
    refreshIndex();
    shown_ = index_.shownPositions(filter_);
    const std::int64_t total = dueRemainingTotal(index_.sourceOf(filter_), shown_);

    column->addWidget(buildChipBar());
    if (!shown_.empty()) {
        column->addWidget(buildHeader(shown_.size(), total));
        auto* divider = new QFrame(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColor::border)));
        column->addWidget(divider);
        QPointer<AppScope> scope = scope_;
        QPointer<DueListView> self(this);
        auto* list = new DueRowsList(
            &index_.sourceOf(filter_), shown_, index_.today(),
            [scope, self](const DueRow& row) {
                if (scope && self) openCollectForContract(*scope, self, row);
            },
            this);
        list_ = list;
        // At most as wide as a page body, and as tall as the screen leaves.
        auto* holder = new QWidget(this);
        auto* centred = new QHBoxLayout(holder);
        centred->setContentsMargins(0, 0, 0, 0);
        list->setMaximumWidth(760);
        centred->addWidget(list, 1);
        column->addWidget(holder, 1);
        return;
    }
    const QString label = dueFilterLabel(filter_);
    auto* empty = new EmptyState(
        Glyph::inbox,
        filter_ == DueFilter::all ? QStringLiteral("مفيش أقساط مستحقة")
                                  : QStringLiteral("مفيش حاجة في «") + label + QStringLiteral("»"),
        filter_ == DueFilter::promised
            ? QStringLiteral("الوعد بيتكتب من بطاقة القسط أو من شاشة الاستلام — تحت الملاحظة.")
            : QStringLiteral("جرّب فلتر تاني من فوق."));
    empty->setObjectName(QStringLiteral("dueListEmpty"));
    column->addWidget(empty, 1);
}

QWidget* DueListView::buildChipBar() {
    auto* bar = new QScrollArea(this);
    bar->setObjectName(QStringLiteral("dueFilterBar"));
    bar->setFrameShape(QFrame::NoFrame);
    bar->setWidgetResizable(true);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A thin bar under the chips, for the mouse: the chips are wider than a narrow window.
    bar->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }"
                                      "QScrollBar:horizontal { height: 5px; background: %1; }"
                                      "QScrollBar::handle:horizontal { background: %2; "
                                      "border-radius: 2px; min-width: 40px; }"
                                      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }")
                           .arg(cssColor(AppColor::white), cssColor(AppColor::border)));
    auto* strip = new QWidget(bar);
    strip->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColor::white)));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    QPointer<DueListView> self(this);
    for (DueFilter f : allDueFilters) {
        auto* chip = new CountFilterChip(
            dueFilterLabel(f), index_.count(f), f == filter_, isAlertDueFilter(f),
            [self, f] {
                if (self) self->selectFilter(f);
            },
            strip);
        chip->setObjectName(QStringLiteral("dueFilterChip_") +
                            QString::number(static_cast<int>(f)));
        // The chips are made again on every switch: the one left and the one chosen change
        // their look over 200 ms all the same.
        chip->animateFrom(f == previous_);
        row->addWidget(chip);
    }
    row->addStretch(1);
    bar->setWidget(strip);
    // The bar keeps where it was scrolled to (a chip at the far end stays under the finger).
    QPointer<QScrollArea> guardedBar(bar);
    const int scrolled = chipScroll_;
    connect(bar->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { chipScroll_ = value; });
    connect(bar->horizontalScrollBar(), &QScrollBar::rangeChanged, bar, [guardedBar, scrolled] {
        if (guardedBar) guardedBar->horizontalScrollBar()->setValue(scrolled);
    });
    bar->setFixedHeight(chipHeight + 20 + bar->horizontalScrollBar()->sizeHint().height());
    return bar;
}

QWidget* DueListView::buildHeader(std::size_t count, std::int64_t total) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("dueListHeaderRow"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    auto* text = new QLabel(
        QString::number(count) + QStringLiteral(" قسط • إجمالي ") + formatMoney(total), header);
    text->setObjectName(QStringLiteral("dueListHeader"));
    text->setTextFormat(Qt::PlainText);
    styleText(text, TextToken::dueListHeader, QColor::fromRgb(AppColor::darkNavy));
    row->addWidget(text, 1);

    auto* exportButton = new QToolButton(header);
    exportButton->setObjectName(QStringLiteral("dueListExportButton"));
    exportButton->setToolTip(QStringLiteral("صدّر القايمة"));
    exportButton->setAutoRaise(true);
    exportButton->setIconSize(QSize(24, 24));
    exportButton->setIcon(glyphIcon(Glyph::share, 24, QColor::fromRgb(AppColor::darkNavy)));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(exportButton);
    menu->setObjectName(QStringLiteral("dueListExportMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 18px; %1 }")
                            .arg(cssFont(TextToken::menuItem)));
    QAction* pdf =
        menu->addAction(glyphIcon(Glyph::pictureAsPdf, 22, QColor::fromRgb(AppColor::errorRed)),
                        QStringLiteral("ابعتها PDF"));
    pdf->setObjectName(QStringLiteral("exportPdf"));
    pdf->setData(QStringLiteral("pdf"));
    QAction* csv =
        menu->addAction(glyphIcon(Glyph::tableChart, 22, QColor::fromRgb(AppColor::successGreen)),
                        QStringLiteral("ملف إكسل (CSV)"));
    csv->setObjectName(QStringLiteral("exportCsv"));
    csv->setData(QStringLiteral("csv"));
    QPointer<DueListView> self(this);
    connect(pdf, &QAction::triggered, this, [self] {
        if (self) self->sharePdf();
    });
    connect(csv, &QAction::triggered, this, [self] {
        if (self) self->exportCsv();
    });
    exportButton->setMenu(menu);
    row->addWidget(exportButton);
    return header;
}

namespace {

// Runs work off the UI thread and gives its answer, or rethrows its error as it was thrown.
template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> offUiThread(Work work) {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto future = QtConcurrent::run([work = std::move(work)]() mutable {
        try {
            return Outcome{work(), nullptr};
        } catch (...) {
            return Outcome{std::nullopt, std::current_exception()};
        }
    });
    Outcome outcome = co_await future;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

}  // namespace

QCoro::Task<> DueListView::exportCsv() {
    QPointer<QWidget> messageArea(this);
    const QDateTime now = today();
    std::vector<DueRow> rows = shownRows();
    const QString label = dueFilterLabel(filter_);
    BusyCounterHold busy;
    try {
        auto text = offUiThread([rows = std::move(rows), label, now] {
            return buildCsvText(dueListCsvRows(rows, label, now));
        });
        QString document = co_await text;
        auto saved =
            saveReportAndOpenFolder(std::move(document), dueListCsvFileName(now), messageArea);
        co_await saved;
    } catch (...) {
        if (messageArea)
            showErrorSnack(messageArea, QStringLiteral("مقدرناش نصدّر القايمة: ") +
                                            friendlyError(std::current_exception()));
    }
}

QCoro::Task<> DueListView::sharePdf() {
    QPointer<QWidget> messageArea(this);
    QPointer<AppScope> scope = scope_;
    const QDateTime now = today();
    std::vector<DueRow> rows = shownRows();
    const QString subtitle = dueListPdfSubtitle(dueFilterLabel(filter_));
    try {
        auto shared = runWithBusyCounter([&]() -> QCoro::Task<> {
            if (!scope) co_return;
            const AppSettings settings = co_await settingsProvider(*scope).read();
            const PdfFonts fonts = loadPdfFonts();
            auto made = offUiThread([settings, fonts, rows = std::move(rows), subtitle, now] {
                return buildDueListPdf(settings, fonts, rows, subtitle, now);
            });
            const QByteArray bytes = co_await made;
            auto sharing = sharePdfBytes(reportsFolderName(), dueListPdfFileName(), bytes);
            co_await sharing;
        });
        co_await shared;
    } catch (...) {
        if (messageArea)
            showErrorSnack(messageArea, QStringLiteral("مقدرناش نشارك القايمة: ") +
                                            friendlyError(std::current_exception()));
    }
}

// ---- DueListScreen ----

DueListScreen::DueListScreen(AppScope& scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dueListScreen"));
    setProperty("screenName", QStringLiteral("installments"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildGradientAppBar(QStringLiteral("الأقساط والمتأخرات"), {}, false, this));
    view_ = new DueListView(scope, this);
    column->addWidget(view_, 1);
}
