#include "sales/ui/DueListScreen.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/PaymentReceipt.h"
#include "documents/PdfFonts.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ReportSaving.h"
#include "engine/ScheduleRow.h"
#include "kit/Actions.h"
#include "kit/ExportMenu.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/StatusColors.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "platform/FreeMemory.h"
#include "sales/DueListExport.h"
#include "sales/SalesProviders.h"
#include "sales/ui/InstallmentTile.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"
#include "shell/OffUiThread.h"

void openCollectForContract(AppScope& scope, QWidget* context, const DueRow& row) {
    openCollect(scope, context, row.contract.id);
}

// ---- CountFilterChip ----

namespace {

constexpr int chipHeight = 58;
constexpr int chipPadding = Space::xlNudge;
constexpr int badgeGap = Space::mNudge;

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
    return QSize(chipPadding * 2 + text + badgeGap + badgeDiameter(countText(count_)), chipHeight);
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

    const QString badgeText = countText(count_);
    const int diameter = badgeDiameter(badgeText);
    // Right to left: the label at the right, the badge after it to the left.
    const QRect badge(chipPadding, (height() - 30) / 2, diameter, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(mixColors(withOpacity(accentColor, 0.12), withOpacity(white, 0.25), t));
    p.drawRoundedRect(badge, 15, 15);
    p.setFont(appFont(TextToken::countChipCount));
    p.setPen(mixColors(accentColor, white, t));
    p.drawText(badge, Qt::AlignCenter, badgeText);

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

// The measures of a due row, as its tile is laid out: the row's margins, the tile's main line
// (status box, texts, amount) and the line of the item, the phone and the button under it.
constexpr int dueRowSide = 16;
constexpr int dueRowTop = 4 + 6;     // the row's margin, then the tile's
constexpr int dueRowTileBottom = 6;  // under the tile's main line
constexpr int dueRowBottom = 10;     // under the button's line
constexpr int dueMainMinimum = 78;   // the tile's main line without a note or promise
constexpr int dueStatusSide = 50;
constexpr int dueMainSpacing = 12;
constexpr int dueTextSpacing = 2;
constexpr int dueButtonHeight = 64;  // the theme's buttons
constexpr int dueButtonPadding = 18;
constexpr int dueButtonIcon = 16;
constexpr int dueButtonIconGap = 4;
constexpr int dueIconSide = 16;  // the glyph of a note or promise line
constexpr int dueIconGap = 5;

int lineHeightOf(const TextStyle& style) {
    return QFontMetrics(appFont(style)).height();
}

// The lines a month's tile shows beyond its title and subtitle: its note and its promise.
int dueExtraLines(const ScheduleRow& month) {
    return (hasInstallmentNote(month) ? 1 : 0) + (hasOpenPromise(month) ? 1 : 0);
}

// The main line: each note or promise line adds one detail line to it.
// One detail line and its margin, measured again only when the text scale changes: the list
// asks it of every row at each layout.
int dueExtraLineHeight() {
    static double measuredScale = 0;
    static int height = 0;
    if (appTextScale() != measuredScale) {
        measuredScale = appTextScale();
        height = QFontMetrics(appFont(TextToken::detail)).lineSpacing() + 4;
    }
    return height;
}

int dueMainHeight(const ScheduleRow& month) {
    return dueMainMinimum + dueExtraLineHeight() * dueExtraLines(month);
}

int dueRowHeight(const DueRow& due) {
    const ScheduleRow month = scheduleRowFromInstallmentRow(due.row);
    return dueRowTop + dueMainHeight(month) + dueRowTileBottom + dueButtonHeight + dueRowBottom;
}

// Lines of the given heights spread over a column as a box layout spreads them: each gets its
// height and an equal share of what is left. Their tops and heights, from the column's top.
std::vector<std::pair<int, int>> spreadLines(const std::vector<int>& heights, int column) {
    int used = dueTextSpacing * (static_cast<int>(heights.size()) - 1);
    for (int h : heights) used += h;
    const int share = std::max(0, column - used) / static_cast<int>(heights.size());
    std::vector<std::pair<int, int>> out;
    int y = 0;
    for (int h : heights) {
        out.emplace_back(y, h + share);
        y += h + share + dueTextSpacing;
    }
    return out;
}

QString dueDetailText(const DueRow& due) {
    QString detail = due.contract.deviceName;
    if (!due.customer.phone1.isEmpty())
        detail += QStringLiteral(" • ") + isolateLtr(due.customer.phone1);
    return detail;
}

const QString& collectText() {
    static const QString text = QStringLiteral("استلم");
    return text;
}

// The button's rectangle from the row's reading end (its left in a right-to-left row), measured
// from the row's start as LongListCell::place takes it.
QRect collectButtonFromStart(const DueRow& due, int rowWidth) {
    const ScheduleRow month = scheduleRowFromInstallmentRow(due.row);
    const int width =
        dueButtonPadding * 2 + dueButtonIcon + dueButtonIconGap +
        QFontMetrics(appFont(TextToken::collectButton)).horizontalAdvance(collectText());
    const int top = dueRowTop + dueMainHeight(month) + dueRowTileBottom;
    return QRect(rowWidth - dueRowSide - width, top, width, dueButtonHeight);
}

// The texts of the month's amount column: the amount, and what was paid of it when open.
struct DueAmountTexts {
    QString amount;
    TextStyle style = TextToken::amount;
    QString paid;
};

DueAmountTexts dueAmountTexts(const ScheduleRow& month, InstallmentStatus status) {
    DueAmountTexts t;
    if (isCoveredByOverpayment(month)) {
        t.amount = QStringLiteral("اتغطّى");
        t.style = TextToken::amountWord;
    } else {
        t.amount = formatMoney(status == InstallmentStatus::paid ? month.amountPaid
                                                                 : installmentRemaining(month));
    }
    if (isRowOpen(month) && month.amountPaid > 0)
        t.paid = QStringLiteral("دفع ") + formatMoney(month.amountPaid);
    return t;
}

QColor duePromiseColor(const ScheduleRow& month, const QDateTime& today) {
    const std::int64_t e = daysBetween(*month.promisedAt, today);
    return e < 0    ? QColor::fromRgb(AppColor::errorRed)
           : e == 0 ? QColor::fromRgb(AppColor::warningAmber)
                    : QColor::fromRgb(AppColor::muted);
}

QStringList dueRowTexts(const DueRow& due, const QDateTime& today) {
    const ScheduleRow month = scheduleRowFromInstallmentRow(due.row);
    const InstallmentStatus status = classifyInstallment(month, today);
    QStringList texts{due.customer.name, installmentSubtitle(month, today)};
    if (hasInstallmentNote(month)) texts << *month.note;
    if (hasOpenPromise(month)) texts << promiseText(*month.promisedAt, today);
    const DueAmountTexts amounts = dueAmountTexts(month, status);
    texts << amounts.amount;
    if (!amounts.paid.isEmpty()) texts << amounts.paid;
    texts << dueDetailText(due) << collectText();
    return texts;
}

// A rectangle of the row, measured from its reading start and its top, placed for its direction.
QRect duePlace(const LongListCell& cell, int x, int y, int w, int h) {
    return cell.place(QRect(x, cell.rect.top() + y, w, h));
}

const Qt::Alignment dueTextStart = Qt::AlignLeading | Qt::AlignVCenter;

// The status box, centred on the main line at the reading start.
void paintDueStatusBox(QPainter& p, const LongListCell& cell, InstallmentStatus status,
                       int mainHeight) {
    const QColor statusColor = installmentStatusColor(status);
    const QRect box = duePlace(cell, dueRowSide, dueRowTop + (mainHeight - dueStatusSide) / 2,
                               dueStatusSide, dueStatusSide);
    QLinearGradient g = lightenedDiagonalGradient(installmentStatusSoftColor(status));
    g.setStart(box.topRight());
    g.setFinalStop(box.bottomLeft());
    p.setPen(QPen(withOpacity(statusColor, 0.16), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.drawPixmap(QPointF(box.left() + 11.5, box.top() + 11.5),
                 glyphPixmap(installmentStatusGlyph(status), IconSize::status, statusColor));
}

// The amount column at the reading end, as wide as its widest text; answers where it starts.
int paintDueAmounts(QPainter& p, const LongListCell& cell, const ScheduleRow& month,
                    InstallmentStatus status, int mainHeight) {
    const DueAmountTexts amounts = dueAmountTexts(month, status);
    const QFontMetrics amountMetrics(appFont(amounts.style));
    const QFontMetrics paidMetrics(appFont(TextToken::caption));
    const int amountWidth =
        std::max(amountMetrics.horizontalAdvance(amounts.amount),
                 amounts.paid.isEmpty() ? 0 : paidMetrics.horizontalAdvance(amounts.paid));
    const int amountX = cell.rect.width() - dueRowSide - amountWidth;
    std::vector<int> amountLines{amountMetrics.height()};
    if (!amounts.paid.isEmpty()) amountLines.push_back(paidMetrics.height());
    const auto amountSpread = spreadLines(amountLines, mainHeight);
    p.setFont(appFont(amounts.style));
    p.setPen(installmentStatusColor(status));
    p.drawText(duePlace(cell, amountX, dueRowTop + amountSpread[0].first, amountWidth,
                        amountSpread[0].second),
               Qt::AlignTrailing | Qt::AlignVCenter, amounts.amount);
    if (!amounts.paid.isEmpty()) {
        p.setFont(appFont(TextToken::caption));
        p.setPen(QColor::fromRgb(AppColor::muted));
        p.drawText(duePlace(cell, amountX, dueRowTop + amountSpread[1].first, amountWidth,
                            amountSpread[1].second),
                   Qt::AlignTrailing | Qt::AlignVCenter, amounts.paid);
    }
    return amountX;
}

// One text line of the tile: its text, look and the glyph at its top, if any.
struct DueTextLine {
    QString text;
    TextStyle style;
    QColor color;
    std::optional<char16_t> glyph;
};

// The title, the subtitle, then the note and the promise.
std::vector<DueTextLine> dueTextLines(const DueRow& due, const ScheduleRow& month,
                                      InstallmentStatus status, const QDateTime& today) {
    const QColor grey = QColor::fromRgb(AppColor::muted);
    std::vector<DueTextLine> lines{
        {due.customer.name, TextToken::tileTitle, QColor::fromRgb(AppColor::darkNavy), {}},
        {installmentSubtitle(month, today),
         TextToken::tileSubtitle,
         status == InstallmentStatus::late ? QColor::fromRgb(AppColor::errorRed) : grey,
         {}}};
    if (hasInstallmentNote(month)) {
        const bool done = month.noteDone;
        lines.push_back(
            {*month.note, TextToken::detail,
             done ? QColor::fromRgb(AppColor::hint) : QColor::fromRgb(AppColor::warningAmber),
             done ? Glyph::taskAlt : Glyph::pendingActions});
    }
    if (hasOpenPromise(month))
        lines.push_back({promiseText(*month.promisedAt, today), TextToken::detail,
                         duePromiseColor(month, today), Glyph::handshake});
    return lines;
}

// The texts between the status box and the amount, spread over the main line, each glyph at its
// line's top.
void paintDueTexts(QPainter& p, const LongListCell& cell, const std::vector<DueTextLine>& lines,
                   int textX, int textWidth, int mainHeight) {
    std::vector<int> heights;
    // A glyph line has a margin of 2 over its text.
    for (const DueTextLine& l : lines) heights.push_back(lineHeightOf(l.style) + (l.glyph ? 2 : 0));
    const auto spread = spreadLines(heights, mainHeight);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DueTextLine& l = lines[i];
        int top = dueRowTop + spread[i].first;
        int height = spread[i].second;
        int x = textX;
        int width = textWidth;
        if (l.glyph) {
            top += 2;
            height -= 2;
            p.drawPixmap(duePlace(cell, x, top, dueIconSide, dueIconSide),
                         glyphPixmap(*l.glyph, dueIconSide, l.color));
            x += dueIconSide + dueIconGap;
            width = std::max(0, width - dueIconSide - dueIconGap);
        }
        p.setFont(appFont(l.style));
        p.setPen(l.color);
        p.drawText(duePlace(cell, x, top, width, height), dueTextStart,
                   QFontMetrics(p.font()).elidedText(l.text, Qt::ElideRight, width));
    }
}

// The item and the phone, and "استلم" at the reading end.
void paintDueButtonLine(QPainter& p, const LongListCell& cell, const DueRow& due) {
    const QRect row = cell.rect;
    const QRect button = collectButtonFromStart(due, row.width());
    p.setFont(appFont(TextToken::dueRowDetail));
    p.setPen(QColor::fromRgb(AppColor::muted));
    const QFontMetrics detailMetrics(p.font());
    const int detailWidth = std::max(0, button.left() - 10 - dueRowSide);
    p.drawText(duePlace(cell, dueRowSide, button.top(), detailWidth, button.height()), dueTextStart,
               detailMetrics.elidedText(dueDetailText(due), Qt::ElideRight, detailWidth));
    const QRect shown = cell.place(button.translated(0, row.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(AppColor::successGreen));
    p.drawRoundedRect(shown, 12, 12);
    // Icon and text centred together, the icon first in reading order.
    const QFontMetrics buttonMetrics(appFont(TextToken::collectButton));
    const int contentWidth =
        dueButtonIcon + dueButtonIconGap + buttonMetrics.horizontalAdvance(collectText());
    const QRect content((button.width() - contentWidth) / 2, 0, contentWidth, button.height());
    const auto inButton = [&](const QRect& r) {
        return QStyle::visualRect(cell.direction, shown, r.translated(shown.topLeft()));
    };
    p.drawPixmap(inButton(QRect(content.left(), (button.height() - dueButtonIcon) / 2,
                                dueButtonIcon, dueButtonIcon)),
                 glyphPixmap(Glyph::payments, dueButtonIcon, QColor::fromRgb(AppColor::white)));
    p.setFont(appFont(TextToken::collectButton));
    p.setPen(QColor::fromRgb(AppColor::white));
    p.drawText(inButton(QRect(content.left() + dueButtonIcon + dueButtonIconGap, 0,
                              content.width() - dueButtonIcon - dueButtonIconGap, button.height())),
               Qt::AlignCenter, collectText());
}

void paintDueRow(QPainter& p, const DueRow& due, const QDateTime& today, const LongListCell& cell) {
    const QRect row = cell.rect;
    const ScheduleRow month = scheduleRowFromInstallmentRow(due.row);
    const InstallmentStatus status = classifyInstallment(month, today);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(row, QColor::fromRgb(AppColor::white));
    p.fillRect(QRect(row.left(), row.bottom(), row.width(), 1), QColor::fromRgb(AppColor::border));
    const int mainHeight = dueMainHeight(month);
    paintDueStatusBox(p, cell, status, mainHeight);
    const int amountX = paintDueAmounts(p, cell, month, status, mainHeight);
    const int textX = dueRowSide + dueStatusSide + dueMainSpacing;
    paintDueTexts(p, cell, dueTextLines(due, month, status, today), textX,
                  std::max(0, amountX - dueMainSpacing - textX), mainHeight);
    paintDueButtonLine(p, cell, due);
}

LongListLook<DueRow> dueRowLook(const QDateTime& today) {
    LongListLook<DueRow> look;
    look.texts = [today](const DueRow& due) { return dueRowTexts(due, today); };
    look.paint = [today](QPainter& p, const DueRow& due, const LongListCell& cell) {
        paintDueRow(p, due, today, cell);
    };
    look.key = [](const DueRow& due) { return due.row.id; };
    look.height = dueRowHeight;
    look.data = [](const DueRow& due, int role) -> QVariant {
        if (role == Qt::UserRole) return static_cast<qlonglong>(due.contract.id);
        return {};
    };
    return look;
}

}  // namespace

DueRowsList::DueRowsList(const QDateTime& today, OpenRow open, const QString& objectName,
                         QWidget* parent)
    : LongListView(new LongListRows<DueRow>(dueRowLook(today)), objectName, parent) {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(AppColor::white));
    viewport()->setPalette(palette);
    setOnActivate([this, open = std::move(open)](const LongListCell& cell, std::optional<QPoint>) {
        // The row and its button open the same screen.
        if (open) open(rowAt(cell.index));
    });
}

void DueRowsList::setRows(SharedDueRows rows,
                          std::shared_ptr<const std::vector<std::uint32_t>> order) {
    dueRows().setRows(std::move(rows), std::move(order));
}

const DueRow& DueRowsList::rowAt(int index) const {
    return dueRows().rowAt(index);
}

QRect DueRowsList::collectButtonRect(int index) const {
    const LongListCell cell = cellOf(index);
    return cell.place(
        collectButtonFromStart(rowAt(index), cell.rect.width()).translated(0, cell.rect.top()));
}

// ---- DueListView ----

DueListView::DueListView(AppScope& scope, QWidget* parent)
    : ProviderView(parent),
      scope_(&scope),
      dueRows_(dueListRowsProvider(scope)),
      promisedRows_(promisedRowsProvider(scope)) {
    setObjectName(QStringLiteral("dueListView"));
    for (ProviderBase* provider :
         std::initializer_list<ProviderBase*>{dueRows_.get(), promisedRows_.get()}) {
        watch(provider);
        // The index is worked out again at the next build; until then it and the list go on
        // showing the rows they hold.
        connect(provider, &ProviderBase::changed, this, [this] { indexStale_ = true; });
    }
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    rebuild();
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
    return stateKeepingData(dueRows_->state());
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
    padding->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    padding->addWidget(box);
    column->addWidget(holder);
    column->addStretch(1);
}

void DueListView::refreshIndex() {
    const QDateTime now = today();
    if (indexStale_) {
        indexStale_ = false;
        // The rows are shared with the providers, never copied; the index points into the
        // ones held here.
        const SharedDueRows* due = dueRows_->state().valueOrNull();
        due_ = due ? *due : nullptr;
        // A promised-rows query that failed or still runs counts as no promises.
        const auto& promised = promisedRows_->state();
        promised_ =
            promised.hasError() || !promised.valueOrNull() ? nullptr : *promised.valueOrNull();
    } else if (index_.today() == now) {
        return;
    }
    index_ = DueListIndex(due_.get(), promised_.get(), now);
}

void DueListView::buildData(QVBoxLayout* column) {
    refreshIndex();
    shown_ = index_.shownPositions(filter_);
    const std::int64_t total = dueRemainingTotal(index_.sourceOf(filter_), shown_);

    column->addWidget(buildChipBar());
    if (!shown_.empty()) {
        column->addWidget(buildHeader(shown_.size(), total));
        column->addWidget(makeDivider(this));
        QPointer<AppScope> scope = scope_;
        QPointer<DueListView> self(this);
        auto* list = new DueRowsList(
            index_.today(),
            [scope, self](const DueRow& row) {
                if (scope && self) openCollectForContract(*scope, self, row);
            },
            QStringLiteral("dueRowsList"), this);
        list->setRows(
            filter_ == DueFilter::promised ? promised_ : due_,
            std::make_shared<const std::vector<std::uint32_t>>(shown_.begin(), shown_.end()));
        // Built anew with the view: it stands where the one it replaces stood (still there,
        // put aside), when its rows begin the same way.
        if (list_) list->restorePosition(list_->position());
        list_ = list;
        // At most as wide as a page body, and as tall as the screen leaves.
        auto* holder = new QWidget(this);
        auto* centred = new QHBoxLayout(holder);
        centred->setContentsMargins(0, 0, 0, 0);
        list->setMaximumWidth(Size::columnMaxWidth);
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
    auto* strip = new QWidget(bar);
    setChipStripLook(bar, strip);
    scrollSidewaysWithWheel(bar);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(Space::l, Space::mNudge, Space::l, Space::mNudge);
    row->setSpacing(Space::s);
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
    bar->setFixedHeight(chipHeight + 2 * Space::mNudge +
                        bar->horizontalScrollBar()->sizeHint().height());
    return bar;
}

QWidget* DueListView::buildHeader(std::size_t count, std::int64_t total) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("dueListHeaderRow"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Space::l, Space::s, Space::l, Space::s);
    row->addWidget(makeLabel(countText(std::int64_t(count)) + QStringLiteral(" قسط • إجمالي ") +
                                 formatMoney(total),
                             TextToken::dueListHeader, QColor::fromRgb(AppColor::darkNavy), header,
                             {.name = "dueListHeader", .wrap = false}),
                   1);

    QPointer<DueListView> self(this);
    QToolButton* exportButton = exportMenuButton(
        QStringLiteral("dueListExportButton"), QStringLiteral("dueListExportMenu"),
        QStringLiteral("صدّر القايمة"), QColor::fromRgb(AppColor::darkNavy),
        [self](Output output) {
            if (!self) return;
            if (output == Output::pdf)
                self->sharePdf();
            else
                self->exportCsv();
        },
        header);
    row->addWidget(exportButton);
    return header;
}

QCoro::Task<> DueListView::exportCsv() {
    QPointer<QWidget> messageArea(this);
    const QDateTime now = today();
    // The shown months as they are held (shared, never changed) and their places: the worker
    // writes the file from them a chunk at a time, with no copy of the rows or of the text.
    SharedDueRows source = filter_ == DueFilter::promised ? promised_ : due_;
    if (!source) source = std::make_shared<const std::vector<DueRow>>();
    std::vector<std::int32_t> positions = shown_;
    const QString label = dueFilterLabel(filter_);
    auto saving = runOutputAction(
        reportOutputAction(this, QStringLiteral("مقدرناش نصدّر القايمة: ")),
        [source = std::move(source), positions = std::move(positions), label, now, messageArea] {
            return saveReportAndOpenFolder(
                [source, positions, label, now] {
                    return writeReportCsv(dueListCsvFileName(now), [&](CsvWriter& csv) {
                        writeDueListCsv(csv, *source, positions, label, now);
                    });
                },
                messageArea);
        });
    co_await std::move(saving);
}

QCoro::Task<> DueListView::sharePdf() {
    QPointer<AppScope> scope = scope_;
    const QDateTime now = today();
    // The shown months as they are held and their places, as the CSV takes them: no copy.
    SharedDueRows source = filter_ == DueFilter::promised ? promised_ : due_;
    if (!source) source = std::make_shared<const std::vector<DueRow>>();
    std::vector<std::int32_t> positions = shown_;
    const QString subtitle = dueListPdfSubtitle(dueFilterLabel(filter_));
    // From the press until the file is handed on, the pages laid out of the whole, with a bar.
    OutputAction action = reportOutputAction(this, QStringLiteral("مقدرناش نشارك القايمة: "));
    auto progress = std::make_shared<OutputProgress>(QStringLiteral("بنجهّز ملف الـ PDF…"));
    action.progress = progress;
    const auto months = static_cast<std::int64_t>(positions.size());
    const auto pageWritten = [progress, months](int pages, std::int64_t laidOut) {
        progress->report(dueListPdfProgressText(pages, laidOut, months), laidOut, months);
    };
    auto sharing = sharePdfOutput(
        std::move(action),
        [scope, source = std::move(source), positions = std::move(positions), subtitle, now,
         pageWritten, progress, months]() -> QCoro::Task<PdfToShare> {
            if (!scope) throw std::runtime_error("scope gone");
            const AppSettings settings = co_await settingsProvider(*scope).read();
            const PdfFonts fonts = loadPdfFonts();
            auto made =
                runOffUiThread([settings, fonts, source, positions, subtitle, now, pageWritten] {
                    QByteArray bytes = buildDueListPdf(settings, fonts, *source, positions,
                                                       subtitle, now, pageWritten);
                    // The pages' blocks are gone: their memory leaves the process.
                    returnFreeMemory();
                    return bytes;
                });
            QByteArray bytes = co_await std::move(made);
            progress->report(dueListPdfProgressText(0, months, months), months, months);
            co_return PdfToShare{dueListPdfFileName(), std::move(bytes)};
        },
        reportsFolderName(), QStringLiteral("القايمة اتحفظت"));
    co_await std::move(sharing);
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
