/*
 * Shows the profit figures of a chosen period and hands them over as print, PDF or CSV.
 * ProfitReportView watches the providers it draws from; the period provider is the state shared by
 * all parts: the tiles and the date picker write it, while the figures and the exports read it.
 * The right to see profits decides in state() between the refusal and the figures, and it is
 * attached again to each export. The screen's menu calls exportProfitReport(), whose three paths
 * all take their figures from readExportInput(). MonthNetChart paints the monthly bars from its
 * own copy of the numbers.
 */
#include "documents/ui/ProfitReportScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/PdfFonts.h"
#include "documents/ProfitReportExport.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ReportSaving.h"
#include "kit/Dialogs.h"
#include "kit/ExportMenu.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "security/AppSettings.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "security/ui/ProfitAccess.h"
#include "security/ui/SelfSavingField.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/FriendlyError.h"
#include "shell/MoneyText.h"
#include "shell/OffUiThread.h"

namespace {

// The red of an amount below 0, else the colour given.
QColor signColour(std::int64_t amount, QRgb otherwise) {
    return rgb(amount < 0 ? AppColor::errorRed : otherwise);
}

const QStringList& monthNames() {
    // Kept in calendar order from January, because monthName() uses the month's number as the
    // position.
    static const QStringList names = {
        QStringLiteral("يناير"),  QStringLiteral("فبراير"), QStringLiteral("مارس"),
        QStringLiteral("إبريل"),  QStringLiteral("مايو"),   QStringLiteral("يونيو"),
        QStringLiteral("يوليو"),  QStringLiteral("أغسطس"),  QStringLiteral("سبتمبر"),
        QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر")};
    return names;
}

QString monthName(const QDateTime& month) {
    // Months count from 1 and the list from 0, so March, 3, reads entry 2. An invalid date has
    // month 0, and value() then gives an empty text for entry -1 instead of failing.
    return monthNames().value(month.date().month() - 1);
}

QWidget* textColumn(std::initializer_list<QWidget*> parts, int spacing = Space::xs) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    // Stacks the parts in the order given and makes the new widget their parent, so they are
    // deleted with it. None of the parts may be null.
    for (QWidget* part : parts) {
        part->setParent(body);
        v->addWidget(part);
    }
    return body;
}

AnimatedNumberText* bigAmount(std::int64_t amount, QColor colour, const char* name) {
    auto* number = new AnimatedNumberText(amount, TextToken::heroAmount.size,
                                          TextToken::heroAmount.weight, colour, 550);
    number->setObjectName(QString::fromLatin1(name));
    return number;
}

// The label is made without a parent; textColumn() or the layout it is added to gives it one. A
// caller that does neither would own it.
QLabel* figureLabel(std::int64_t amount, QColor colour, const char* name) {
    return makeLabel(formatMoney(amount), TextToken::figureAmount, colour, nullptr, {.name = name});
}

constexpr int chartNameRoom = 28;  // the month names under the plot

// Saves the merge switch as every setting is saved, with the report's right asked again at the
// press; a failure or a refusal shows its red snack bar, and the switch shows the stored value
// again once the settings are read again.
void saveMergeProfitKinds(AppScope& scope, QWidget* context, bool merge) {
    // The callback runs after the save, when the scope may already be gone, so it holds only a
    // guarded pointer and checks it before use.
    QPointer<AppScope> guarded(&scope);
    saveSettingOrReport(scope, context, QString::fromLatin1(SettingKey::mergeProfitKinds),
                        merge ? QStringLiteral("true") : QStringLiteral("false"),
                        [guarded] {
                            if (guarded) settingsProvider(*guarded).refresh();
                        },
                        {{Permission::viewProfit, profitRightRefusal()}});
}

}  // namespace

// ---- MonthNetChart ----

MonthNetChart::MonthNetChart(std::vector<MonthNet> months, QWidget* parent)
    : QWidget(parent), months_(std::move(months)) {
    setObjectName(QStringLiteral("profitMonthChart"));
    // Finds the largest gain and the largest loss, the latter kept as a positive number. Nets of
    // 500, -200 and 300 give pos_ 500 and neg_ 200. The scale and the zero line both rest on these
    // two, so they have to be set before anything is measured or painted.
    for (const MonthNet& m : months_) {
        if (m.net > 0) pos_ = std::max(pos_, m.net);
        if (m.net < 0) neg_ = std::max(neg_, -m.net);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MonthNetChart::sizeHint() const {
    // The height is made of four strips: room for an amount above the highest bar, the plot, the
    // same room below the deepest bar, and the month names. plotRect() works out the first strip
    // in the same way, and the two have to agree.
    const int amountRoom = QFontMetrics(appFont(TextToken::caption)).height() + Space::xs;
    return {Size::columnMaxWidth / 2, amountRoom + Size::chartPlot + amountRoom + chartNameRoom};
}

QSize MonthNetChart::minimumSizeHint() const {
    // The chart may become narrower than its hint but not lower, since its strips have fixed
    // heights.
    return {Size::numberBox, sizeHint().height()};
}

double MonthNetChart::span() const {
    // The money range the bars share, from the deepest loss to the highest gain: 500 and 200 give
    // 700. With all months at 0 it returns 1, which keeps the divisions by it valid.
    const std::int64_t r = pos_ + neg_;
    return r == 0 ? 1.0 : static_cast<double>(r);
}

QRect MonthNetChart::plotRect() const {
    const int amountRoom = QFontMetrics(appFont(TextToken::caption)).height() + Space::xs;
    return QRect(0, amountRoom, width(), Size::chartPlot);
}

int MonthNetChart::zeroLineAboveBottom() const {
    // The losses' share of the bar height. With neg_ 200 in a span of 700, the line stands two
    // sevenths of chartBarSpan above the bottom; without losses it lies on the bottom edge.
    return static_cast<int>(static_cast<double>(neg_) * Size::chartBarSpan / span());
}

QRect MonthNetChart::barRect(int index) const {
    const std::int64_t v = months_.at(static_cast<std::size_t>(index)).net;
    // A month at exactly 0 has no bar. paintEvent() relies on the empty rectangle to skip it, so
    // the minimum length below must not apply to it.
    if (v == 0) return {};
    // At least 3 units, so that a small month still shows.
    const int length = std::max(
        3, static_cast<int>(static_cast<double>(v < 0 ? -v : v) * Size::chartBarSpan / span()));
    const QRect plot = plotRect();
    const int count = static_cast<int>(months_.size());
    const int slot = count > 0 ? plot.width() / count : plot.width();
    // Half the slot stays free as the gap between bars, and the cap stops the bars from growing
    // wide when there are few months.
    const int barWidth = std::min(slot / 2, Size::numberBox / 3);
    // The first month at the reading start.
    const int place = layoutDirection() == Qt::RightToLeft ? count - 1 - index : index;
    // Moves to the slot and then in by half of what the bar leaves free, which centres it. From
    // right to left with 6 months, index 0 gets place 5, the rightmost slot, and index 5 gets
    // place 0.
    const int x = plot.left() + place * slot + (slot - barWidth) / 2;
    // QRect::bottom() is the last row inside the rectangle, hence the 1 to reach the edge below
    // it.
    const int zeroY = plot.bottom() + 1 - zeroLineAboveBottom();
    // A gain ends at the zero line and grows upwards; a loss starts at the line and hangs down.
    return v > 0 ? QRect(x, zeroY - length, barWidth, length) : QRect(x, zeroY, barWidth, length);
}

bool MonthNetChart::showsAmount(int index) const {
    const std::int64_t v = months_.at(static_cast<std::size_t>(index)).net;
    if (v == 0) return false;
    // The months run from oldest to newest, so the last entry counts as the current one.
    const bool current = index + 1 == static_cast<int>(months_.size());
    // Only the current month and the best gain carry a written amount, which keeps the texts from
    // crowding. For 500, 0, -200 and 300, the 500 and the 300 are written, and the -200 is left to
    // the tip. Months that tie for the best gain are all written.
    return current || (pos_ > 0 && v == pos_);
}

QString MonthNetChart::tipText(int index) const {
    const MonthNet& m = months_.at(static_cast<std::size_t>(index));
    return monthName(m.month) + QStringLiteral(": ") + formatMoney(m.net);
}

void MonthNetChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect plot = plotRect();
    // The same sum as in barRect(), so the line meets the foot of the bars. It is painted first
    // and the bars go over it.
    const int zeroY = plot.bottom() + 1 - zeroLineAboveBottom();
    p.fillRect(QRect(plot.left(), zeroY, plot.width(), Size::hairline), rgb(AppColor::border));
    const QFont amountFont = appFont(TextToken::caption);
    const int amountHeight = QFontMetrics(amountFont).height();
    const int count = static_cast<int>(months_.size());
    // Whole-number division as in barRect(); the texts below line up with the bars only while both
    // use the same slot width.
    const int slot = count > 0 ? plot.width() / count : plot.width();
    for (int i = 0; i < count; ++i) {
        const std::int64_t v = months_[static_cast<std::size_t>(i)].net;
        const bool current = i + 1 == count;
        const QRect bar = barRect(i);
        if (!bar.isEmpty()) {
            QColor fill = rgb(v >= 0 ? AppColor::successGreen : AppColor::errorRed);
            // Earlier months are painted paler, so the current one stands out in either colour.
            if (!current) fill.setAlphaF(0.55);
            const double radius = Radius::s;
            QPainterPath path;
            const QRectF r(bar);
            if (v > 0) {
                // Begins and ends at the zero line with square corners and rounds only the two
                // upper ones, each curve using the corner itself as its control point.
                path.moveTo(r.bottomLeft());
                path.lineTo(r.left(), r.top() + radius);
                path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
                path.lineTo(r.right() - radius, r.top());
                path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
                path.lineTo(r.bottomRight());
            } else {
                // The mirror image for a loss: square at the zero line above, rounded at the two
                // lower corners.
                path.moveTo(r.topLeft());
                path.lineTo(r.left(), r.bottom() - radius);
                path.quadTo(r.bottomLeft(), QPointF(r.left() + radius, r.bottom()));
                path.lineTo(r.right() - radius, r.bottom());
                path.quadTo(r.bottomRight(), QPointF(r.right(), r.bottom() - radius));
                path.lineTo(r.topRight());
            }
            path.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPath(path);
        }
        const int place = layoutDirection() == Qt::RightToLeft ? count - 1 - i : i;
        // Texts get the whole slot rather than the bar's width, so an amount wider than its bar
        // still stands centred on it.
        const QRect column(plot.left() + place * slot, 0, slot, height());
        if (showsAmount(i)) {
            p.setFont(amountFont);
            p.setPen(rgb(v >= 0 ? AppColor::successGreen : AppColor::errorRed));
            // Above a gain and below a loss, in the strips that sizeHint() sets aside.
            // showsAmount() refuses a month at 0, so the bar is not empty here.
            const int y = v > 0 ? bar.top() - Space::xs - amountHeight : bar.bottom() + Space::xs;
            p.drawText(QRect(column.left(), y, slot, amountHeight), Qt::AlignCenter,
                       formatMoney(v));
        }
        p.setFont(appFont(TextToken::caption));
        p.setPen(rgb(current ? AppColor::darkNavy : AppColor::muted));
        // Names are placed from the widget's bottom edge, in the strip under the plot, so they
        // stay on one line whatever the bars do. A month at 0 keeps its name too.
        p.drawText(QRect(column.left(), height() - chartNameRoom, slot, chartNameRoom),
                   Qt::AlignCenter, monthName(months_[static_cast<std::size_t>(i)].month));
    }
}

void MonthNetChart::mouseReleaseEvent(QMouseEvent* event) {
    const int count = static_cast<int>(months_.size());
    // Without months there is no column to find, and the division below would be by zero.
    if (count == 0) return;
    // At least 1, for a widget narrower in pixels than it has months.
    const int slot = std::max(1, width() / count);
    // The division leaves spare pixels at the right edge. At a width of 400 with 6 months the slot
    // is 66, so a press at x 398 gives 6 and is held to 5. Only x counts, so a press above or
    // below a short bar still finds its month.
    const int place = std::clamp(event->position().toPoint().x() / slot, 0, count - 1);
    // Undoes the mirroring of barRect(): from right to left, the leftmost place is the newest
    // month.
    const int index = layoutDirection() == Qt::RightToLeft ? count - 1 - place : place;
    lastTip_ = tipText(index);
    QToolTip::showText(event->globalPosition().toPoint(), lastTip_, this);
}

// ---- ProfitReportView ----

ProfitReportView::ProfitReportView(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(&scope) {
    setObjectName(QStringLiteral("profitReportView"));
    // The current user is watched because state() depends on that user's right; the other five
    // supply what the build methods read. A build method that starts reading another provider
    // needs a watch here as well.
    watch(&currentUserProvider(scope));
    watch(&reportPeriodProvider(scope));
    watch(&settingsProvider(scope));
    watch(&profitReportProvider(scope));
    watch(&previousPeriodProfitProvider(scope));
    watch(&monthlyNetProvider(scope));
    // Comes after the watches and builds the first content.
    rebuild();
}

ViewState ProfitReportView::state() {
    // The figures hold costs and profits: nothing is read for a user without the right.
    if (!scope_ || !hasPermission(*scope_, Permission::viewProfit)) return ViewState::empty();
    // Loading and failure are not reported here, though the report may be in either state.
    // buildData() handles them itself, so the period choices stay on screen meanwhile.
    return ViewState::data();
}

void ProfitReportView::buildEmpty(QVBoxLayout* column) {
    // The empty state stands for a missing right, not for a period without business; such a period
    // still goes through buildData().
    auto* refused = new EmptyState(Glyph::lock, profitRightRefusal(),
                                   QStringLiteral("اطلب من صاحب المحل يديك صلاحية الأرباح."));
    refused->setObjectName(QStringLiteral("profitRefused"));
    column->addSpacing(Space::huge);
    column->addWidget(refused);
    column->addStretch(1);
}

void ProfitReportView::buildData(QVBoxLayout* column) {
    column->setSpacing(0);
    // Added before the report's state is looked at, so another period can be chosen while the
    // figures load or after they failed.
    column->addWidget(buildPeriodSection());
    column->addSpacing(Space::l);
    const AsyncValue<ProfitByKind>& report = profitReportProvider(*scope_).state();
    // The error is asked for first, so a state that holds both an error and a value shows the
    // error. Neither of the two means the figures are still being read.
    if (report.hasError()) {
        column->addWidget(errorInfoBox(friendlyError(report.error())));
    } else if (const ProfitByKind* parts = report.valueOrNull()) {
        buildFigures(column, *parts);
    } else {
        auto* spinner = makeSpinner();
        spinner->setObjectName(QStringLiteral("profitLoading"));
        column->addSpacing(Space::huge);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    column->addSpacing(Space::l);
    column->addStretch(1);
}

QWidget* ProfitReportView::buildPeriodSection() {
    const DateRange range = reportPeriodProvider(*scope_).get();
    // Taken once, so that all presets are compared against the same day.
    const QDateTime now = today();
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::m);
    auto* tiles = new QWidget(body);
    tiles->setObjectName(QStringLiteral("profitPresets"));
    auto* flow = new FlowLayout(tiles, Space::s, Space::s);
    bool anyPreset = false;
    for (ProfitPreset preset : profitPresets()) {
        const bool selected = presetMatches(preset, range, now);
        // The loop does not stop at the first match: presets that come to the same range are all
        // marked, and the flag only remembers that there was one.
        anyPreset = anyPreset || selected;
        auto* tile = new ChoiceTile(
            profitPresetLabel(preset), selected, [this, preset] { choosePreset(preset); }, 68,
            std::nullopt, tiles);
        tile->setObjectName(QStringLiteral("profitPreset"));
        flow->addWidget(tile);
    }
    // Marked when no preset fits the stored range. The range itself is the only record of the
    // choice, so a hand-picked period that equals a preset marks that preset instead.
    auto* other = new ChoiceTile(
        QStringLiteral("فترة تانية…"), !anyPreset, [this] { pickOtherPeriod(); }, 68, Glyph::event,
        tiles);
    other->setObjectName(QStringLiteral("profitOtherPeriod"));
    flow->addWidget(other);
    v->addWidget(tiles);
    v->addWidget(makeLabel(QStringLiteral("من ") + formatDateArabic(range.from) +
                               QStringLiteral(" لـ ") + formatDateArabic(range.to),
                           TextToken::caption, rgb(AppColor::muted), body,
                           {.name = "profitPeriodText"}));
    auto* card = new SectionCard({.title = QStringLiteral("الفترة"), .icon = Glyph::event}, body);
    card->setObjectName(QStringLiteral("profitPeriodCard"));
    return card;
}

void ProfitReportView::buildFigures(QVBoxLayout* column, const ProfitByKind& parts) {
    // The sum of installment and cash feeds every section below except the two kind cards and the
    // chart.
    const ProfitFigures t = totalProfitFigures(parts);
    column->addWidget(buildNetCard(netInHand(t)));
    // A null result means there is nothing to compare, and the gap above is then left out with the
    // line. The chart further down works the same way.
    if (QWidget* line = buildComparison(t)) {
        column->addSpacing(Space::s);
        column->addWidget(line);
    }
    column->addSpacing(Space::l);
    column->addWidget(buildOutstandingCard(t.outstanding));
    // Installment against cash, when both had business.
    if (bothKindsActive(parts)) buildKindsSection(column, parts);
    column->addSpacing(Space::l);
    column->addWidget(buildSoldAgainstCollected(t));
    if (QWidget* chart = buildChartCard()) {
        column->addSpacing(Space::l);
        column->addWidget(chart);
    }
    column->addSpacing(Space::l);
    column->addWidget(buildDetails(t));
}

QWidget* ProfitReportView::buildNetCard(std::int64_t net) {
    auto* netTitle = makeLabel(
        net >= 0 ? QStringLiteral("صافي مكسبك الفترة دي") : QStringLiteral("خسارة الفترة دي"),
        TextToken::detailStrong, signColour(net, AppColor::successGreen), nullptr,
        {.name = "profitNetTitle"});
    auto* netCard = new SectionCard(
        {.fill = rgb(net < 0 ? AppColor::paleRed : AppColor::paleGreen)},
        textColumn({netTitle, bigAmount(net, signColour(net, AppColor::successGreen), "profitNet"),
                    makeLabel(QStringLiteral("من اللي دخل خزنتك فعلًا، بعد خصم المصاريف"),
                              TextToken::caption, rgb(AppColor::muted))}));
    netCard->setObjectName(QStringLiteral("profitNetCard"));
    return netCard;
}

QWidget* ProfitReportView::buildOutstandingCard(std::int64_t outstanding) {
    // The outstanding amount keeps the dark ink whatever its value, as money still with customers
    // is neither gain nor loss.
    auto* outCard = new SectionCard(
        {},
        textColumn({makeLabel(QStringLiteral("فلوسك في السوق"), TextToken::detailStrong,
                              rgb(AppColor::darkNavy)),
                    bigAmount(outstanding, rgb(AppColor::darkNavy), "profitOutstanding"),
                    makeLabel(QStringLiteral("ده اللي لسه على العملاء كلهم. أهم رقم في الشغل ده،\n"
                                             "لأنه الفلوس المعرّضة إن حد يتأخر أو يتعثر فيها."),
                              TextToken::caption, rgb(AppColor::muted))}));
    outCard->setObjectName(QStringLiteral("profitOutstandingCard"));
    return outCard;
}

void ProfitReportView::buildKindsSection(QVBoxLayout* column, const ProfitByKind& parts) {
    const AsyncValue<AppSettings>& settings = settingsProvider(*scope_).state();
    // Settings that are not read yet count as not merged, so the two cards show until the stored
    // value is known.
    const bool merged = settings.valueOrNull() && settings.valueOrNull()->mergeProfitKinds;
    column->addSpacing(Space::l);
    // The switch's handler holds guarded pointers to the scope and the view; a switch flipped
    // after either is gone saves nothing.
    QPointer<AppScope> scope = scope_;
    QPointer<ProfitReportView> self(this);
    auto* merge = new SwitchRow(0, QStringLiteral("اضم الكاش مع التقسيط"), QString(), merged,
                                [scope, self](bool on) {
                                    if (scope && self) saveMergeProfitKinds(*scope, self, on);
                                });
    merge->setObjectName(QStringLiteral("profitMergeSwitch"));
    // The row was given an empty subtitle, and hiding its label keeps it from taking up space.
    merge->subtitleLabel()->hide();
    merge->titleLabel()->setWordWrap(false);
    auto* mergeCard =
        new SectionCard({.padding = QMargins(Space::l, Space::s, Space::l, Space::s)}, merge);
    column->addWidget(mergeCard);
    // Merging only leaves out the two kind cards; the totals elsewhere include both kinds either
    // way. The return comes after the switch is added, so the user can turn merging off again.
    if (merged) return;
    column->addSpacing(Space::l);
    auto* kinds = new QWidget;
    kinds->setObjectName(QStringLiteral("profitKindCards"));
    auto* row = new QHBoxLayout(kinds);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::m);
    // Equal stretch gives both kinds the same width, so their figures can be read side by side.
    row->addWidget(buildKindCard(QStringLiteral("التقسيط"), parts.installment,
                                 QStringLiteral("مكسبه أعلى، بس فلوسه بتتحصّل على شهور."),
                                 "profitInstallmentCard"),
                   1);
    row->addWidget(buildKindCard(QStringLiteral("الكاش"), parts.cash,
                                 QStringLiteral("بيتقبض كامل لحظة البيع — مفيش فيه مخاطرة."),
                                 "profitCashCard"),
                   1);
    column->addWidget(kinds);
}

QWidget* ProfitReportView::buildChartCard() {
    // Six months, unless there is nothing to draw.
    const AsyncValue<std::vector<MonthNet>>& months = monthlyNetProvider(*scope_).state();
    // A failed or unfinished reading drops the chart without a message, as the rest of the report
    // does not need it.
    const std::vector<MonthNet>* monthly = months.hasError() ? nullptr : months.valueOrNull();
    // none_of is also true for an empty list, so a chart is never made without months. Gains and
    // losses that cancel each other out are still drawn, because each month is tested by itself.
    if (!monthly || std::none_of(monthly->begin(), monthly->end(),
                                 [](const MonthNet& m) { return m.net != 0; }))
        return nullptr;
    auto* chart = new SectionCard(
        {.title = QStringLiteral("صافي مكسبك شهر بشهر"), .icon = Glyph::calendarMonth},
        new MonthNetChart(*monthly));
    chart->setObjectName(QStringLiteral("profitChartCard"));
    return chart;
}

QWidget* ProfitReportView::buildComparison(const ProfitFigures& total) {
    const AsyncValue<ProfitFigures>& previous = previousPeriodProfitProvider(*scope_).state();
    // The comparison is an extra: when the previous period failed or is still being read, the line
    // is left out and the figures stand alone.
    if (previous.hasError() || !previous.valueOrNull()) return nullptr;
    const std::int64_t n = netInHand(total);
    const std::int64_t p = netInHand(*previous.valueOrNull());
    // Both sides are the net in hand, the measure of the card above. The text function may also
    // decline to compare, and then there is no line.
    const std::optional<QString> text = profitComparisonText(n, p);
    if (!text) return nullptr;
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("profitComparison"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(Space::s, 0, Space::s, 0);
    row->setSpacing(Space::sNudge);
    // The colour tells the direction, not the sign: going from -300 to -100 is green although both
    // are losses.
    const QColor colour = rgb(n > p   ? AppColor::successGreen
                              : n < p ? AppColor::errorRed
                                      : AppColor::muted);
    // Equal nets get the muted text without an arrow, since neither direction would be true.
    if (n != p)
        row->addWidget(new IconLabel(n > p ? Glyph::trendingUp : Glyph::trendingDown, IconSize::l,
                                     colour, line));
    row->addWidget(
        makeLabel(*text, TextToken::detailStrong, colour, line, {.name = "profitComparisonText"}),
        1);
    return line;
}

QWidget* ProfitReportView::buildKindCard(const QString& title, const ProfitFigures& f,
                                         const QString& caption, const char* name) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::xs);
    v->addWidget(makeLabel(title, TextToken::detailStrong, rgb(AppColor::darkNavy), body));
    // Uses profitInHand() of this one kind, while the net card at the top uses netInHand() of the
    // total, so the two cards are not expected to add up to that net.
    v->addWidget(figureLabel(profitInHand(f), signColour(profitInHand(f), AppColor::successGreen),
                             "profitKindProfit"));
    v->addWidget(new LabelValueRow(QStringLiteral("بعت بـ"), formatMoney(f.salesValue),
                                   rgb(AppColor::darkNavy), false, std::nullopt, body));
    v->addWidget(new LabelValueRow(QStringLiteral("قبضت"), formatMoney(f.collected),
                                   rgb(AppColor::darkNavy), false, std::nullopt, body));
    v->addWidget(makeLabel(caption, TextToken::caption, rgb(AppColor::muted), body));
    auto* card = new SectionCard({}, body);
    card->setObjectName(QString::fromLatin1(name));
    return card;
}

QWidget* ProfitReportView::buildSoldAgainstCollected(const ProfitFigures& t) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::m);
    auto* row = new QHBoxLayout;
    row->setSpacing(Space::m);
    // Builds one side as title, amount and note. The amount is dark, and red only below 0.
    const auto half = [](const QString& title, std::int64_t amount, const QString& note,
                         const char* name) {
        return textColumn({makeLabel(title, TextToken::caption, rgb(AppColor::muted)),
                           figureLabel(amount, signColour(amount, AppColor::darkNavy), name),
                           makeLabel(note, TextToken::caption, rgb(AppColor::muted))});
    };
    row->addWidget(half(QStringLiteral("مكسبك لو الكل دفع"), profitIfAllPay(t),
                        QStringLiteral("بيقيس شغلك"), "profitIfAllPay"),
                   1);
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(Size::hairline);
    row->addWidget(divider);
    // Both halves are worked out from the same figures, one as if everyone had paid and one from
    // the money received. The equal stretch keeps the divider in the middle.
    row->addWidget(half(QStringLiteral("مكسبك اللي في إيدك"), profitInHand(t),
                        QStringLiteral("بيقيس السيولة"), "profitInHand"),
                   1);
    v->addLayout(row);
    auto* rule = new QFrame(body);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(Size::hairline);
    v->addWidget(rule);
    v->addWidget(makeLabel(QStringLiteral("الفرق بين الرقمين هو مكسبك اللي لسه في السوق — "
                                          "اتسجّل على الورق بس مادخلش الخزنة لحد دلوقتي."),
                           TextToken::caption, rgb(AppColor::muted), body));
    auto* card = new SectionCard({.title = QStringLiteral("بعت مقابل قبضت")}, body);
    card->setObjectName(QStringLiteral("profitSoldCollectedCard"));
    return card;
}

QWidget* ProfitReportView::buildDetails(const ProfitFigures& t) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    // Adds one row to the card. It reaches body and v by reference, so it must not outlive this
    // method. All rows share one object name, so they are told apart by their order.
    const auto line = [&](const QString& label, const QString& value, QColor colour, bool bold) {
        auto* r = new LabelValueRow(label, value, colour, bold, std::nullopt, body);
        r->setObjectName(QStringLiteral("profitDetail"));
        v->addWidget(r);
    };
    const auto rule = [&] {
        auto* d = new QFrame(body);
        d->setFrameShape(QFrame::HLine);
        d->setFixedHeight(Size::hairline);
        v->addWidget(d);
    };
    const QColor ink = rgb(AppColor::darkNavy);
    line(QStringLiteral("قيمة العقود اللي اتعملت"), formatMoney(t.salesValue), ink, false);
    line(QStringLiteral("سعر جملة اللي اتباع"), formatMoney(t.costSold), ink, false);
    line(QStringLiteral("اللي اتحصّل فعلًا"), formatMoney(t.collected), ink, false);
    rule();
    // Late fees and write-offs get a row only when there are some; expenses are listed even at 0.
    if (t.lateFees > 0)
        line(QStringLiteral("غرامات تأخير محصّلة"), formatMoney(t.lateFees),
             rgb(AppColor::successGreen), false);
    line(QStringLiteral("المصاريف"), formatMoney(t.expenses), ink, false);
    if (t.writeOffs > 0)
        line(QStringLiteral("تسويات وخصومات ومشطوب"),
             QStringLiteral("- ") + formatMoney(t.writeOffs), rgb(AppColor::errorRed), false);
    rule();
    // From here on come the results rather than the inputs, set in bold after the second rule.
    line(QStringLiteral("مكسبك لو الكل دفع"), formatMoney(profitIfAllPay(t)), ink, true);
    line(QStringLiteral("صافي البيع بعد المصاريف والمشطوب"), formatMoney(netSales(t)),
         signColour(netSales(t), AppColor::darkNavy), true);
    line(QStringLiteral("مكسبك اللي في إيدك"), formatMoney(profitInHand(t)),
         rgb(AppColor::successGreen), true);
    auto* card = new SectionCard({.title = QStringLiteral("التفاصيل")}, body);
    card->setObjectName(QStringLiteral("profitDetails"));
    return card;
}

void ProfitReportView::choosePreset(ProfitPreset preset) {
    if (!scope_) return;
    // Today is asked for at the press, not when the tile was built, so a screen left open past
    // midnight uses the new day. Only the provider is written; the watch on it brings the new
    // figures.
    reportPeriodProvider(*scope_).set(profitPresetRange(preset, today()));
}

QCoro::Task<> ProfitReportView::pickOtherPeriod() {
    // Taken before the picker opens, because the view may be destroyed while it waits.
    QPointer<ProfitReportView> self(this);
    if (!scope_) co_return;
    const DateRange range = reportPeriodProvider(*scope_).get();
    auto picking =
        pickDateRange(this, QDate(2020, 1, 1), QStringLiteral("اختار الفترة"), range.from.date(),
                      range.to.date(), today().date(), {QStringLiteral("تمام"), QString()});
    const std::optional<std::pair<QDate, QDate>> picked = co_await std::move(picking);
    // The view is checked first, since scope_ is one of its members and must not be read once it
    // is gone. A picker closed without a choice leaves the period as it was.
    if (!self || !picked || !scope_) co_return;
    // The picker gives plain dates, and both ends are stored as the start of their day.
    reportPeriodProvider(*scope_).set(
        DateRange{picked->first.startOfDay(), picked->second.startOfDay()});
}

// The settings shared by the three outputs: the prefix for failure messages, the scope and the
// right they need. CSV and PDF ask to hold the busy counter; print keeps the default.
OutputAction ProfitReportView::outputAction(const QString& errorPrefix, bool holdBusyCounter) {
    OutputAction action = reportOutputAction(this, errorPrefix, holdBusyCounter);
    action.scope = scope_;
    // Asked again at the press: the user may have changed since the screen was built.
    action.rights = {{Permission::viewProfit, profitRightRefusal()}};
    return action;
}

// Uses nothing of the view, only the scope, so the output lambdas can call it without capturing
// this and the view may close meanwhile.
QCoro::Task<ProfitReportView::ExportInput> ProfitReportView::readExportInput(
    QPointer<AppScope> scope) {
    // The figures of the period as it stands once they are read: a period changed while they
    // were read is read again.
    for (int attempt = 0;; ++attempt) {
        if (!scope) throw std::runtime_error("scope gone");
        // Noted before the reading starts, so that the check afterwards can tell whether the user
        // has changed the period in between.
        const DateRange range = reportPeriodProvider(*scope).get();
        auto reading = profitReportProvider(*scope).read();
        ProfitByKind parts = co_await std::move(reading);
        // Asked again, because the scope may have gone during the wait. The exception ends the
        // export through the caller.
        if (!scope) throw std::runtime_error("scope gone");
        // Attempts 0 and 1 are repeated if the period moved; attempt 2 is returned in any case, so
        // a user who keeps changing the period causes at most three readings. The range goes along
        // with the figures, so the headings and file names do not read the provider again.
        if (reportPeriodProvider(*scope).get() == range || attempt == 2)
            co_return ExportInput{parts, range};
    }
}

QCoro::Task<> ProfitReportView::exportProfitReport(Output output) {
    // Whatever is neither print nor PDF is written as CSV.
    if (output == Output::print) {
        auto printing = printProfitReport();
        co_await std::move(printing);
    } else if (output == Output::pdf) {
        auto sharing = shareProfitPdf();
        co_await std::move(sharing);
    } else {
        auto writing = exportProfitCsv();
        co_await std::move(writing);
    }
}

QCoro::Task<> ProfitReportView::exportProfitCsv() {
    // The lambda below gets guarded pointers instead of this, so it can go on after the view has
    // closed.
    QPointer<QWidget> messageArea(this);
    QPointer<AppScope> scope = scope_;
    auto saving = runOutputAction(
        outputAction(QStringLiteral("مقدرناش نصدّر التقرير: "), true),
        [scope, messageArea]() -> QCoro::Task<QString> {
            auto preparing = readExportInput(scope);
            const ExportInput input = co_await std::move(preparing);
            // The period goes into both the rows and the file name, taken from the same input as
            // the figures.
            const QString text =
                buildCsvText(profitCsvRows(input.parts, input.range.from, input.range.to));
            auto saved = saveReportAndOpenFolder(
                text, profitCsvFileName(input.range.from, input.range.to), messageArea);
            co_return co_await std::move(saved);
        });
    co_await std::move(saving);
}

QCoro::Task<> ProfitReportView::shareProfitPdf() {
    QPointer<AppScope> scope = scope_;
    auto sharing = sharePdfOutput(
        outputAction(QStringLiteral("مقدرناش نشارك التقرير: "), true),
        [scope]() -> QCoro::Task<PdfToShare> {
            // The figures come first, then the settings, and the scope is checked between the two
            // because each is a wait during which it can go.
            auto preparing = readExportInput(scope);
            const ExportInput figures = co_await std::move(preparing);
            if (!scope) throw std::runtime_error("scope gone");
            const AppSettings settings = co_await settingsProvider(*scope).read();
            const PdfFonts fonts = loadPdfFonts();
            // Drawing the document can take a while, so it runs off the UI thread. The settings,
            // fonts and figures are captured by value, so that thread reads nothing that belongs
            // to the view or the scope.
            auto made = runOffUiThread([settings, fonts, figures] {
                return buildProfitPdfDocument(settings, fonts, figures.range.from, figures.parts,
                                              figures.range.to);
            });
            QByteArray bytes = co_await std::move(made);
            // Moves the finished bytes into the result; from here sharePdfOutput() deals with the
            // folder and the message.
            co_return PdfToShare{profitPdfFileName(), std::move(bytes)};
        },
        reportsFolderName(), QStringLiteral("التقرير اتحفظ"));
    co_await std::move(sharing);
}

QCoro::Task<> ProfitReportView::printProfitReport() {
    QPointer<AppScope> scope = scope_;
    auto printing = runOutputAction(
        outputAction(QStringLiteral("مقدرناش نجهّز التقرير: ")), [scope]() -> QCoro::Task<bool> {
            auto preparing = readExportInput(scope);
            const ExportInput input = co_await std::move(preparing);
            if (!scope) throw std::runtime_error("scope gone");
            const AppSettings settings = co_await settingsProvider(*scope).read();
            // Unlike the PDF, the pages are made in this coroutine itself and not through
            // runOffUiThread(); only then is the print job started with them.
            const PaperPagesPtr pages = profitReportPages(
                settings, loadPdfFonts(), input.range.from, input.parts, input.range.to);
            auto job = printPdfJob(profitPrintJobName(), std::nullopt, pages);
            co_return co_await std::move(job);
        });
    co_await std::move(printing);
}

// ---- ProfitReportScreen ----

ProfitReportScreen::ProfitReportScreen(AppScope& scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profitReportScreen"));
    setProperty("screenName", QStringLiteral("profit"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ScrollingColumn body = buildScrollingColumn(Space::none, Size::columnMaxWidth, this);
    body.scroll->setObjectName(QStringLiteral("profitScroll"));
    view_ = new ProfitReportView(scope, body.scroll);
    body.column->addWidget(view_);
    // The menu's callback can be called after the view is gone, so it checks a guarded pointer
    // first.
    QPointer<ProfitReportView> view(view_);
    // The menu is offered whatever the user's rights are; the right is tested when an entry is
    // pressed, through outputAction().
    QToolButton* menu = reportMenuButton(
        QStringLiteral("profitExportButton"), QStringLiteral("profitExportMenu"),
        QStringLiteral("اطبع أو صدّر"), rgb(AppColor::white),
        {{Output::print, QStringLiteral("اطبع التقرير"), Glyph::print, rgb(AppColor::darkNavy),
          QStringLiteral("exportPrint")},
         {Output::pdf, QStringLiteral("ابعته PDF"), Glyph::pictureAsPdf, rgb(AppColor::errorRed),
          QStringLiteral("exportPdf")},
         {Output::csv, QStringLiteral("ملف إكسل (CSV)"), Glyph::tableChart,
          rgb(AppColor::successGreen), QStringLiteral("exportCsv")}},
        [view](Output output) {
            // The returned task is dropped, and the export goes on by itself; failures are
            // reported by the output action.
            if (view) view->exportProfitReport(output);
        },
        this);
    outer->addWidget(buildGradientAppBar(QStringLiteral("الأرباح"), {menu}, false, this));
    // The stretch of 1 gives the scrolling part all the height the app bar leaves, so the bar
    // stays in place while the report scrolls.
    outer->addWidget(body.scroll, 1);
}
