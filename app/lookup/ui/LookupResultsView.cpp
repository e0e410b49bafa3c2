/*
 * Builds the screen a customer sees for one looked-up contract, and the two pictures of it that
 * can be shared. LookupResultsView stacks the summary, the next due date, the contract lines and
 * the schedule, made by helpers from one record. Its share buttons call createContractShareView
 * and createScheduleShareView, which wrap their content in a ShareImageFrame. Screen and pictures
 * share the builders for contract lines and schedule tiles, so a change to those shows in both.
 * Widgets made without a parent are adopted through the layout they join, and texts are filled
 * once, at construction.
 */
#include "lookup/ui/LookupResultsView.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "documents/ui/ShareImageButton.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "lookup/LookupResultRules.h"
#include "platform/Platform.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

constexpr int growMs = 900;
// The Documents folder the two pictures are saved into.
const char16_t* const shareFolder = u"بيلومار-استعلام";

// The ink colours the texts and the progress bar, the fill the card behind them.
struct Tone {
    QColor ink;
    QColor fill;
};

Tone summaryTone(const LookupContract& record) {
    // The order decides: a finished contract is green even when its overdue flag is set, and the
    // red tone is reached only by an unfinished one.
    if (isLookupFinished(record)) return {rgb(AppColor::successGreen), rgb(AppColor::paleGreen)};
    if (record.overdue) return {rgb(AppColor::errorRed), rgb(AppColor::paleRed)};
    return {rgb(AppColor::darkNavy), rgb(AppColor::softBlueGrey)};
}

// A box of one fill, its own look only (the labels inside keep theirs).
QFrame* toneBox(const char* name, const QColor& fill, const QColor& edge = QColor(),
                int padding = Space::l, int radius = Radius::xl) {
    auto* box = new QFrame();
    box->setObjectName(QString::fromLatin1(name));
    BoxLook look;
    look.fill = fill;
    look.edge = edge;
    look.radius = radius;
    // Layouts placed in these boxes set their own margins to zero, so the inner space comes from
    // this padding alone. A margin there would add to it.
    look.padding = padding;
    setBoxLook(box, look, LookReach::widgetOnly);
    return box;
}

QLabel* pillLabel(const QString& text, const QColor& ink, const QColor& fill, const char* name,
                  const TextStyle& style = TextToken::pill) {
    QLabel* pill = makeLabel(text, style, ink, nullptr, {.name = name, .wrap = false});
    BoxLook look;
    look.fill = fill;
    look.ink = ink;
    // Qt draws square corners for a radius above half the height.
    look.radius = Radius::m;
    look.padX = Space::m;
    look.padY = Space::xs;
    setBoxLook(pill, look, LookReach::widgetOnly);
    pill->setAlignment(Qt::AlignCenter);
    return pill;
}

// Puts two parentless widgets on one line; the new row adopts both. The start widget stretches,
// the end one keeps its natural width at the trailing edge, which is the left edge in a
// right-to-left layout.
QWidget* rowOf(QWidget* start, QWidget* end) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Space::s);
    layout->addWidget(start, 1);
    layout->addWidget(end, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    return row;
}

// With monthsPaid 3 and monthsTotal 12 it says that 3 of 12 are paid. The total comes from the
// record's own field, whereas paidCountPill takes its total from the schedule rows.
QString paidOfText(const LookupContract& record) {
    return QStringLiteral("دفعت ") + countText(record.monthsPaid) + QStringLiteral(" من ") +
           countText(record.monthsTotal);
}

// Shows either the congratulation or the remaining amount, then the progress and the overdue strip
// where they apply. The tone chosen at the top colours the title, the amount and the progress part
// alike.
QWidget* summaryCard(const LookupContract& record) {
    const Tone tone = summaryTone(record);
    QFrame* box = toneBox("lookupSummaryCard", tone.fill);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s);
    if (isLookupFinished(record)) {
        column->addWidget(makeLabel(QStringLiteral("مبروك — خلصت كل أقساطك"), TextToken::heading,
                                    tone.ink, nullptr, {.name = "lookupSummaryTitle"}));
    } else {
        column->addWidget(makeLabel(QStringLiteral("الباقي عليك"), TextToken::balanceTitle,
                                    tone.ink, nullptr, {.name = "lookupSummaryTitle"}));
        column->addWidget(makeLabel(formatMoney(record.remaining), TextToken::balanceAmount,
                                    tone.ink, nullptr, {.name = "lookupRemaining"}));
    }
    // A total of zero would mean a division by zero below, so such a record gets neither bar nor
    // counts.
    if (record.monthsTotal > 0) {
        // Both counts become double first, as integer division would give 0 for 3 of 12 instead of
        // 0.25. The clamp keeps the bar inside its track: 14 of 12 gives about 1.17 and is cut to
        // 1.
        const double share = std::clamp(
            static_cast<double>(record.monthsPaid) / static_cast<double>(record.monthsTotal), 0.0,
            1.0);
        auto* bar = new LookupProgressBar(share, tone.ink);
        bar->setObjectName(QStringLiteral("lookupProgress"));
        column->addWidget(bar);
        column->addWidget(rowOf(
            makeLabel(paidOfText(record), TextToken::detailStrong, tone.ink, nullptr,
                      {.name = "lookupPaidOf"}),
            makeLabel(QStringLiteral("فاضل ") + countText(record.monthsTotal - record.monthsPaid) +
                          QStringLiteral(" قسط"),
                      TextToken::detailStrong, tone.ink, nullptr,
                      {.name = "lookupMonthsLeft", .wrap = false})));
    }
    // This flag is taken from the record as it stands, whereas nextDueCard and the schedule tiles
    // judge lateness against the current date.
    if (record.overdue) {
        QFrame* strip =
            toneBox("lookupOverdueStrip", rgb(AppColor::errorRed), QColor(), Space::s, Radius::l);
        auto* line = new QHBoxLayout(strip);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Space::s);
        line->addWidget(new IconLabel(Glyph::warning, IconSize::m, rgb(AppColor::white)));
        line->addWidget(makeLabel(QStringLiteral("فيه أقساط فات ميعادها — كلّم المحل"),
                                  TextToken::detailStrong, rgb(AppColor::white)),
                        1);
        column->addWidget(strip);
    }
    return box;
}

// The caller must have checked that nextDue holds a value, because it is dereferenced at once.
QWidget* nextDueCard(const LookupContract& record, const QDateTime& today) {
    const std::int64_t days = daysUntilLookupDue(*record.nextDue, today);
    // The sign carries the state: -1 is late, while 0 is not and keeps the navy look with the
    // event glyph.
    const bool late = days < 0;
    const QColor ink = late ? rgb(AppColor::errorRed) : rgb(AppColor::darkNavy);
    auto* card = new CardSurface();
    card->setObjectName(QStringLiteral("lookupNextDueCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    row->setSpacing(Space::m);
    row->addWidget(glyphBadge(late ? Glyph::warning : Glyph::event, IconSize::tile, IconSize::xl,
                              ink, late ? rgb(AppColor::paleRed) : rgb(AppColor::softBlueGrey),
                              Radius::l));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Space::xxs);
    texts->addWidget(makeLabel(late ? QStringLiteral("قسط متأخر") : QStringLiteral("القسط الجاي"),
                               TextToken::detailStrong, ink, nullptr, {.name = "nextDueLabel"}));
    texts->addWidget(makeLabel(formatDateArabic(*record.nextDue), TextToken::rowTitle,
                               rgb(AppColor::darkNavy), nullptr, {.name = "nextDueDate"}));
    texts->addWidget(makeLabel(nextDueDistanceText(days),
                               late ? TextToken::captionStrong : TextToken::caption,
                               late ? rgb(AppColor::errorRed) : rgb(AppColor::muted), nullptr,
                               {.name = "nextDueDistance"}));
    row->addLayout(texts, 1);
    // The amount comes from nextLookupInstallmentAmount, not from record.installmentAmount, which
    // the contract lines print. A change to one of these figures does not reach the other.
    row->addWidget(
        makeLabel(formatMoney(nextLookupInstallmentAmount(record)), TextToken::figureAmount, ink,
                  nullptr, {.name = "nextDueAmount", .wrap = false}),
        0, Qt::AlignVCenter);
    return card;
}

// The label / value lines of the contract, on screen and in its picture.
void addContractLines(QVBoxLayout* lines, const LookupContract& record, bool withNextDue) {
    // Name, item and installment are printed whatever they hold. The total, down payment and
    // increase appear only above zero, so a contract without a down payment has no line saying
    // zero.
    const QColor navy = rgb(AppColor::darkNavy);
    lines->addWidget(new LabelValueRow(QStringLiteral("الاسم"), record.customerName, navy, true));
    lines->addWidget(new LabelValueRow(QStringLiteral("السلعة"), record.itemName, navy));
    if (record.contractTotal > 0)
        lines->addWidget(new LabelValueRow(QStringLiteral("إجمالي العقد"),
                                           formatMoney(record.contractTotal), navy, true));
    if (record.downPayment > 0)
        lines->addWidget(
            new LabelValueRow(QStringLiteral("المقدم"), formatMoney(record.downPayment), navy));
    if (record.increase > 0)
        lines->addWidget(
            new LabelValueRow(QStringLiteral("زيادة التقسيط"), formatMoney(record.increase), navy));
    lines->addWidget(new LabelValueRow(QStringLiteral("قيمة القسط"),
                                       formatMoney(record.installmentAmount), navy));
    // On screen nextDueCard already gives this date, so contractCard passes false; the picture has
    // no such card and passes true. The test of nextDue must come before the dereference below.
    if (withNextDue && record.nextDue && !isLookupFinished(record))
        lines->addWidget(new LabelValueRow(QStringLiteral("القسط الجاي"),
                                           formatDateArabic(*record.nextDue), navy));
    if (record.endDate)
        lines->addWidget(
            new LabelValueRow(QStringLiteral("آخر قسط"), formatDateArabic(*record.endDate), navy));
}

QWidget* contractCard(const LookupContract& record) {
    auto* body = new QWidget();
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(Space::s);
    addContractLines(lines, record, false);
    SectionCard::Options options;
    options.title = QStringLiteral("بيانات العقد");
    options.icon = Glyph::description;
    auto* card = new SectionCard(options, body);
    card->setObjectName(QStringLiteral("lookupContractCard"));
    return card;
}

// For 3 paid rows of 12 the screen joins the counts with a slash, in the form 3 / 12, while the
// schedule picture puts a word between them and adds an ending.
QString paidCountPill(const LookupContract& record, const QString& between,
                      const QString& after = QString()) {
    return countText(paidLookupRowCount(record)) + between +
           countText(std::int64_t(record.rows.size())) + after;
}

// Expects at least one row: the constructor skips this card for an empty schedule, which would
// otherwise appear as a title with nothing below.
QWidget* scheduleCard(const LookupContract& record, const QDateTime& today) {
    auto* body = new QWidget();
    auto* tiles = new QVBoxLayout(body);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(Space::s);
    for (const LookupScheduleRow& row : record.rows)
        tiles->addWidget(lookupScheduleTile(row, today, false));
    SectionCard::Options options;
    options.title = QStringLiteral("جدول الأقساط");
    options.icon = Glyph::calendarMonth;
    options.trailing =
        pillLabel(paidCountPill(record, QStringLiteral(" / ")), rgb(AppColor::darkNavy),
                  rgb(AppColor::softBlueGrey), "schedulePaidPill");
    auto* card = new SectionCard(options, body);
    card->setObjectName(QStringLiteral("lookupScheduleCard"));
    return card;
}

}  // namespace

// Prepares the growth but does not start it; showEvent does that. The share must already lie
// between 0 and 1, since nothing here limits it. The animation is a child of the bar and is
// deleted with it.
LookupProgressBar::LookupProgressBar(double share, const QColor& ink, QWidget* parent)
    : QWidget(parent), share_(share), ink_(ink), growing_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    growing_->setDuration(growMs);
    growing_->setEasingCurve(QEasingCurve::OutCubic);
    growing_->setStartValue(0.0);
    growing_->setEndValue(share_);
    // Each step stores the value for paintEvent and asks for a repaint, so painting only reads
    // shown_.
    connect(growing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

// The width is only a wish, as the Expanding policy lets a layout stretch it; the height is
// binding, because of the Fixed policy.
QSize LookupProgressBar::sizeHint() const {
    return {Size::wideButton, Size::progressTrack};
}

void LookupProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times, for instance after its window was hidden; the flag keeps
    // the bar from growing again from zero.
    if (started_) return;
    started_ = true;
    growing_->start();
}

void LookupProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    // Half the height as radius gives fully round ends: a track 8 high gets a radius of 4.
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(ink_, 0.15));
    painter.drawRoundedRect(track, radius, radius);
    // With nothing grown yet, or a share of 0, only the pale track is drawn.
    if (shown_ <= 0) return;
    QRectF filled = track;
    // Of a track 200 wide, a shown value of 0.25 fills 50. In a right-to-left layout that part
    // then moves from 0 to 50 over to 150 to 200.
    filled.setWidth(track.width() * shown_);
    // The bar grows from the reading start.
    if (layoutDirection() == Qt::RightToLeft) filled.moveRight(track.right());
    painter.setBrush(ink_);
    painter.drawRoundedRect(filled, radius, radius);
}

namespace {

// The mark at a schedule tile's start: a green check for a paid month, else its number in a
// ring (red when late).
QLabel* scheduleTileMark(const LookupScheduleRow& row, bool paid, bool late, bool large) {
    const int circle = large ? IconSize::statusCircle : IconSize::rowBadge;
    // Tested before late, so a paid month gets the check whatever the late flag says.
    if (paid) {
        QLabel* mark = glyphBadge(Glyph::check, circle, IconSize::l, rgb(AppColor::white),
                                  rgb(AppColor::successGreen), circle / 2);
        mark->setObjectName(QStringLiteral("scheduleTilePaidMark"));
        return mark;
    }
    const QColor red = rgb(AppColor::errorRed);
    QLabel* mark = makeLabel(QString::number(row.index), TextToken::captionStrong,
                             late ? red : rgb(AppColor::darkNavy), nullptr,
                             {.name = "scheduleTileIndex", .wrap = false});
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(circle, circle);
    BoxLook look;
    look.fill = Qt::white;
    look.edge = late ? red : rgb(AppColor::border);
    look.edgeWidth = 2;
    // Half of the fixed side turns the square label into a circle; a side of 32 gives a radius of
    // 16.
    look.radius = circle / 2;
    setBoxLook(mark, look, LookReach::widgetOnly);
    return mark;
}

// The month's state beside its title: paid, late, or not paid yet.
QLabel* scheduleTileChip(bool paid, bool late, bool large) {
    // Paid wins over late, as in the mark and the tile's fill. Only the wording of the unpaid
    // state depends on the tile size.
    if (paid)
        return pillLabel(QStringLiteral("تم الدفع"), rgb(AppColor::white),
                         rgb(AppColor::successGreen), "scheduleTileChip");
    if (late)
        return pillLabel(QStringLiteral("متأخر"), rgb(AppColor::errorRed),
                         withOpacity(AppColor::errorRed, 0.12), "scheduleTileChip");
    return pillLabel(large ? QStringLiteral("لم يتم الدفع") : QStringLiteral("لسه"),
                     rgb(AppColor::muted), rgb(AppColor::paleGrey), "scheduleTileChip");
}

// The title with its chip, the date paid or due and, in the small tile, what a part payment
// left.
QVBoxLayout* scheduleTileTexts(const LookupScheduleRow& row, bool paid, bool late, bool large) {
    const QColor red = rgb(AppColor::errorRed);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Space::xxs);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(Space::s);
    titleRow->addWidget(makeLabel(QStringLiteral("القسط ") + QString::number(row.index),
                                  large ? TextToken::tileTitle : TextToken::rowTitle,
                                  rgb(AppColor::darkNavy), nullptr,
                                  {.name = "scheduleTileTitle", .wrap = false}));
    titleRow->addWidget(scheduleTileChip(paid, late, large));
    // The stretch takes up the spare width, so the chip stays next to the title.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // A paid row without a stored payment date falls through to the else branch and shows its due
    // date instead.
    if (paid && row.paidAt)
        texts->addWidget(makeLabel(QStringLiteral("اتدفع ") + formatDateArabic(*row.paidAt),
                                   TextToken::caption, rgb(AppColor::muted), nullptr,
                                   {.name = "scheduleTileDate"}));
    else
        texts->addWidget(makeLabel(QStringLiteral("استحقاق ") + formatDateArabic(row.due),
                                   late ? TextToken::captionStrong : TextToken::caption,
                                   late ? red : rgb(AppColor::muted), nullptr,
                                   {.name = "scheduleTileDate"}));
    // For an amount of 500 with 200 paid, the line names the 200 and the 300 left. The large tile
    // used in the picture omits it.
    if (!large && isLookupRowPartlyPaid(row))
        texts->addWidget(makeLabel(QStringLiteral("دفع ") + formatMoney(row.paid) +
                                       QStringLiteral(" — باقي ") +
                                       formatMoney(row.amount - row.paid),
                                   TextToken::captionStrong, rgb(AppColor::warningAmber), nullptr,
                                   {.name = "scheduleTilePartial"}));
    return texts;
}

}  // namespace

QWidget* lookupScheduleTile(const LookupScheduleRow& row, const QDateTime& today, bool large,
                            QWidget* parent) {
    // Both states are settled once and handed to the mark, the chip and the texts, so the parts of
    // one tile can't disagree.
    const bool paid = isLookupRowPaid(row);
    const bool late = isLookupRowLate(row, today);
    QColor fill = Qt::white;
    QColor edge = rgb(AppColor::border);
    if (paid) {
        fill = rgb(AppColor::paleGreen);
        edge = withOpacity(AppColor::successGreen, 0.35);
    } else if (late) {
        fill = rgb(AppColor::paleRed);
        edge = withOpacity(AppColor::errorRed, 0.35);
    }
    QFrame* tile =
        toneBox("lookupScheduleTile", fill, edge, large ? Space::l : Space::m, Radius::l);
    tile->setParent(parent);
    tile->setProperty("rowIndex", QVariant::fromValue<qlonglong>(row.index));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Space::m);
    layout->addWidget(scheduleTileMark(row, paid, late, large), 0, Qt::AlignVCenter);
    layout->addLayout(scheduleTileTexts(row, paid, late, large), 1);
    // This is the full installment, also for a part-paid row; what is left of it stands only in
    // the texts.
    layout->addWidget(
        makeLabel(formatMoney(row.amount), large ? TextToken::amount : TextToken::tableAmount,
                  paid ? rgb(AppColor::successGreen) : rgb(AppColor::darkNavy), nullptr,
                  {.name = "scheduleTileAmount", .wrap = false}),
        0, Qt::AlignVCenter);
    return tile;
}

LookupResultsView::LookupResultsView(const LookupContract& record, bool fromCache, QWidget* parent)
    : QWidget(parent), record_(record) {
    setObjectName(QStringLiteral("lookupResultsView"));
    // Read once, so the next due card and every schedule tile measure against the same moment.
    const QDateTime now = today();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::m);
    column->addWidget(summaryCard(record_));
    // Guards the dereference in nextDueCard, and drops the card for a finished contract even if a
    // due date is still stored.
    if (!isLookupFinished(record_) && record_.nextDue) column->addWidget(nextDueCard(record_, now));
    column->addWidget(contractCard(record_));
    // The lambdas below capture copies of this record instead of the view, so a picture can be
    // built without touching the view. Each call builds a new widget.
    const LookupContract shared = record_;
    auto* shareContract = new ShareImageButton(
        QStringLiteral("شارك بيانات العقد"), QString::fromUtf16(shareFolder),
        QStringLiteral("عقد-بيلومار"), [shared] { return createContractShareView(shared); });
    shareContract->setObjectName(QStringLiteral("shareContractButton"));
    column->addWidget(shareContract);
    // Without rows both the schedule card and its share button are left out, and the contract part
    // stands by itself.
    if (!record_.rows.isEmpty()) {
        column->addWidget(scheduleCard(record_, now));
        auto* shareSchedule = new ShareImageButton(
            QStringLiteral("شارك جدول الأقساط"), QString::fromUtf16(shareFolder),
            QStringLiteral("أقساط-بيلومار"), [shared] { return createScheduleShareView(shared); });
        shareSchedule->setObjectName(QStringLiteral("shareScheduleButton"));
        column->addWidget(shareSchedule);
    }
    const QString updated = formatDateArabic(record_.updatedAt);
    // The flag changes only the wording; the date is the record's own updatedAt in both cases, not
    // the time the view was opened.
    QLabel* footer =
        makeLabel(fromCache ? QStringLiteral("البيانات محفوظة على تليفونك — آخر تحديث ") + updated
                            : QStringLiteral("آخر تحديث: ") + updated,
                  TextToken::caption, rgb(AppColor::hint), nullptr,
                  {.name = "lookupUpdatedLine", .alignment = Qt::AlignCenter});
    column->addWidget(footer);
}

// Frames a picture: a coloured band with the titles on top, the given content below it, then a
// divider and a footer. The content is adopted through the body's layout, so callers must not
// delete it themselves.
ShareImageFrame::ShareImageFrame(const LookupContract& record, const QString& title,
                                 const QString& pill, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shareImageFrame"));
    // A plain widget would show its parent's background or the theme's window colour, so the white
    // is set in its own palette and filled in automatically.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QFrame* band = toneBox("shareImageBand", rgb(AppColor::appBarEnd), QColor(), Space::xxl, 0);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(0, 0, 0, 0);
    bandRow->setSpacing(Space::l);
    bandRow->addWidget(new LogoMark(IconSize::logoSmall), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(Space::xs);
    titles->addWidget(makeLabel(lookupShareTitleLine(record), TextToken::darkTitle,
                                rgb(AppColor::white), nullptr, {.name = "shareTitleLine"}));
    QString subtitle = title;
    // The phone joins the subtitle only when present, so no dangling dash remains.
    if (!record.shopPhone.isEmpty()) subtitle += QStringLiteral(" — ") + record.shopPhone;
    titles->addWidget(makeLabel(subtitle, TextToken::darkLead, withOpacity(Qt::white, 0.8), nullptr,
                                {.name = "shareSubtitleLine"}));
    bandRow->addLayout(titles, 1);
    // An empty pill text means no pill: the contract picture passes an empty one, the schedule
    // picture its paid count.
    if (!pill.isEmpty())
        bandRow->addWidget(pillLabel(pill, rgb(AppColor::white), withOpacity(Qt::white, 0.16),
                                     "sharePill", TextToken::darkChip),
                           0, Qt::AlignVCenter);
    column->addWidget(band);

    auto* body = new QWidget();
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(Space::xxxl, Space::xxl, Space::xxxl, Space::xxl);
    bodyColumn->setSpacing(Space::l);
    bodyColumn->addWidget(content);
    bodyColumn->addWidget(makeDivider());
    // The date is the clock's time when the picture is built, so it can be later than the record's
    // last update.
    bodyColumn->addWidget(rowOf(
        makeLabel(record.customerName, TextToken::detailStrong, rgb(AppColor::muted), nullptr,
                  {.name = "shareFooterName"}),
        makeLabel(formatDateArabic(Platform::clock().now()), TextToken::detailStrong,
                  rgb(AppColor::muted), nullptr, {.name = "shareFooterDate", .wrap = false})));
    column->addWidget(body);
}

// Returns a new widget without a parent, which the caller has to own. Unlike summaryCard it knows
// two tones: an overdue record stays navy here and has no warning strip.
QWidget* createContractShareView(const LookupContract& record) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::m);
    const bool finished = isLookupFinished(record);
    QFrame* summary = toneBox("shareSummaryBox",
                              finished ? rgb(AppColor::paleGreen) : rgb(AppColor::softBlueGrey));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(Space::xs);
    const QColor ink = finished ? rgb(AppColor::successGreen) : rgb(AppColor::darkNavy);
    if (finished) {
        summaryColumn->addWidget(makeLabel(QStringLiteral("مبروك — خلصت كل أقساطك"),
                                           TextToken::sheetHeading, ink, nullptr,
                                           {.name = "shareSummaryTitle"}));
    } else {
        summaryColumn->addWidget(makeLabel(QStringLiteral("الباقي عليك"), TextToken::balanceTitle,
                                           ink, nullptr, {.name = "shareSummaryTitle"}));
        summaryColumn->addWidget(makeLabel(formatMoney(record.remaining), TextToken::balanceAmount,
                                           ink, nullptr, {.name = "shareRemaining"}));
    }
    if (record.monthsTotal > 0)
        summaryColumn->addWidget(makeLabel(paidOfText(record) + QStringLiteral(" قسط"),
                                           TextToken::detailStrong, ink, nullptr,
                                           {.name = "sharePaidOf"}));
    column->addWidget(summary);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(Space::s);
    addContractLines(lines, record, true);
    column->addLayout(lines);
    return new ShareImageFrame(record, QStringLiteral("بيانات العقد"), QString(), content);
}

QWidget* createScheduleShareView(const LookupContract& record) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s);
    // Lateness is judged when the picture is built, not when the view was opened, so a tile can
    // turn late in between.
    const QDateTime now = today();
    for (const LookupScheduleRow& row : record.rows)
        column->addWidget(lookupScheduleTile(row, now, true));
    return new ShareImageFrame(
        record, QStringLiteral("جدول الأقساط"),
        paidCountPill(record, QStringLiteral(" من "), QStringLiteral(" اتدفعوا")), content);
}
