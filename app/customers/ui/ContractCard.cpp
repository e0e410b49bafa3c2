/*
 * Builds the card of one contract, along with the status chip, note line and progress bar it is
 * made of. The constructor stacks the sections in one column from the bundle's figures; done_ and
 * rest_ are set before that, because the progress section and the actions read them. Taps lead to
 * sheets and statement functions defined elsewhere, which get the scope, the card as their widget
 * and the contract's id. The bar animates by itself and can be given a new value later.
 */
#include "customers/ui/ContractCard.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "documents/ui/DocumentActions.h"
#include "engine/ScheduleRow.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "lookup/LookupLink.h"
#include "sales/ui/ContractSheets.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/RescheduleSheet.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

QWidget* contractStatusChip(const ContractStats& stats, QWidget* parent) {
    const ContractStatusLook look = contractStatusLook(stats);
    auto* chip = new InstallmentStatusChip(look.style, look.label, parent);
    chip->setObjectName(QStringLiteral("contractStatusChip"));
    return chip;
}

namespace {

// The note line's body: icon, the note in at most four lines (the fourth cut with an ellipsis
// when it goes on), and the pencil when editable.
class ItemNoteLine : public TapSurface {
  public:
    static constexpr int maxLines = 4;

    ItemNoteLine(const QString& note, bool editable, QWidget* parent)
        : TapSurface(nullptr, parent), note_(note) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, Space::xs, 0, Space::xs);
        row->setSpacing(Space::s);
        row->addWidget(
            new IconLabel(Glyph::stickyNote, IconSize::s, QColor::fromRgb(AppColor::muted)), 0,
            Qt::AlignTop);
        text_ = makeLabel(note, TextToken::caption, AppColor::muted);
        text_->setObjectName(QStringLiteral("itemNoteText"));
        // The label's own text may be cut once the line has a width, so the whole note stays
        // readable through this property.
        text_->setProperty("fullText", note);
        row->addWidget(text_, 1);
        // The pencil and the hand cursor are only the look of an editable note; the tap itself is
        // set by itemNoteLine.
        if (editable) {
            auto* pencil =
                new IconLabel(Glyph::edit, IconSize::xs, QColor::fromRgb(AppColor::muted));
            pencil->setObjectName(QStringLiteral("itemNotePencil"));
            row->addWidget(pencil, 0, Qt::AlignTop);
            setCursor(Qt::PointingHandCursor);
        }
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        TapSurface::resizeEvent(event);
        // Each resize cuts anew from the whole note rather than from the text on show, so widening
        // the line brings back words that a narrower width had hidden. The comparison below spares
        // the label a needless update when the cut comes out the same.
        const QString shown = cutToLines(note_, text_->font(), text_->contentsRect().width());
        if (shown != text_->text()) text_->setText(shown);
    }

  private:
    // The text as it fits in maxLines lines of the width.
    static QString cutToLines(const QString& text, const QFont& font, int width) {
        // Before the first real layout there may be no width to break lines in; the note then
        // stays whole until a later resize.
        if (width <= 0) return text;
        QTextLayout layout(text, font);
        layout.beginLayout();
        int lines = 0;
        int endOfLast = 0;
        bool more = false;
        // Lines are laid out one by one, and a fifth exists only to prove that the note goes on.
        // With five lines, four are counted, the fifth sets more and the loop ends before
        // endOfLast moves, so that still marks the end of the fourth. A note of exactly four lines
        // leaves more false and is returned unchanged.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines == maxLines) {
                more = true;
                break;
            }
            ++lines;
            endOfLast = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (!more) return text;
        // The fourth line keeps what fits before the ellipsis.
        const QTextLine fourth = layout.lineAt(maxLines - 1);
        // The first three lines are kept as they are; only the fourth is cut.
        const QString head = text.left(fourth.textStart());
        const QString last = text.mid(fourth.textStart(), endOfLast - fourth.textStart());
        // The ellipsis is appended before eliding so that it shows in both cases: if the fourth
        // line has room, the added one stays; if not, elidedText shortens the line and puts its
        // own at the end.
        return head +
               QFontMetrics(font).elidedText(last + QStringLiteral(" …"), Qt::ElideRight, width);
    }

    // The whole note, the source of every cut.
    QString note_;
    QLabel* text_;
};

LabelValueRow* termsRow(QVBoxLayout* column, const char* name, const QString& label,
                        std::int64_t amount, bool emphasised = false) {
    auto* row = new LabelValueRow(label, formatMoney(amount), QColor::fromRgb(AppColor::darkNavy),
                                  emphasised);
    row->setObjectName(QString::fromLatin1(name));
    column->addWidget(row);
    return row;
}

}  // namespace

QWidget* itemNoteLine(AppScope& scope, const Contract& contract, QWidget* parent) {
    const QString note = contract.notes.value_or(QString()).trimmed();
    // A blank note gives no widget at all, so the caller has to test the result before adding it
    // to a layout.
    if (note.isEmpty()) return nullptr;
    const bool editable = hasPermission(scope, Permission::editContracts);
    // The tap handler lives on after this call, so it holds guarded pointers to the scope and the
    // line and its own copy of the contract, whose reference may not last as long as the widget.
    QPointer<AppScope> guarded(&scope);
    auto* line = new ItemNoteLine(note, editable, parent);
    QPointer<QWidget> self(line);
    // Both branches are made std::function so that the conditional has one type; the empty one
    // stands for a note that cannot be tapped.
    line->setOnTap(editable ? std::function<void()>([guarded, self, contract] {
        if (guarded && self) openItemNoteSheet(*guarded, self, contract);
    })
                            : std::function<void()>());
    line->setObjectName(QStringLiteral("item-note-line-") + QString::number(contract.id));
    return line;
}

// ---- the bar ----

ContractProgressBar::ContractProgressBar(double start, double value, bool done, QWidget* parent)
    : QWidget(parent),
      target_(value),
      shown_(start),
      done_(done),
      animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("contractProgressBar"));
    setFixedHeight(Size::progressTrack);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(700);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) implicitly and has to end at (1, 1), or the bar would not
    // finish on its end value.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    animation_->setEasingCurve(curve);
    // Each animation step moves shown_, the value that is painted, while target_ already holds the
    // final one.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
    // Comes last because it may start the animation, which needs the duration, the curve and the
    // connection in place.
    setValue(value, done);
}

// Takes a new value while the bar rests or moves. A move under way is stopped and the next one
// starts from what is on show, so the bar does not jump: at 0.3 on its way to 0.5, a new value of
// 0.8 runs from 0.3 to 0.8.
void ContractProgressBar::setValue(double value, bool done) {
    target_ = value;
    done_ = done;
    animation_->stop();
    // qFuzzyCompare is relative and of little use near 0; adding 1 to both sides makes 0 and
    // 0.00000000000001 count as equal. An unchanged value is set at once without an animation,
    // though a changed done still needs the repaint.
    if (qFuzzyCompare(1.0 + shown_, 1.0 + value)) {
        shown_ = value;
        update();
        return;
    }
    animation_->setStartValue(shown_);
    animation_->setEndValue(value);
    animation_->start();
}

bool ContractProgressBar::isAnimating() const {
    return animation_->state() == QAbstractAnimation::Running;
}

void ContractProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    // Half the height as radius makes the ends full half circles.
    const double radius = track.height() / 2;
    p.setBrush(QColor::fromRgb(AppColor::softBlueGrey));
    p.drawRoundedRect(track, radius, radius);
    // Only the painting is clamped: a value of 1.2 fills the track, yet value() still answers 1.2.
    const double width = track.width() * std::clamp(shown_, 0.0, 1.0);
    if (width <= 0) return;
    // The bar fills from the reading start.
    QRectF filled(0, 0, width, track.height());
    // From right to left the filled part is moved to the right end: on a track 200 wide, 0.25
    // gives a width of 50, painted from 150 to 200.
    if (layoutDirection() == Qt::RightToLeft) filled.moveRight(track.right());
    p.setBrush(QColor::fromRgb(done_ ? AppColor::successGreen : AppColor::darkNavy));
    p.drawRoundedRect(filled, radius, radius);
}

// ---- the card ----

ContractCard::ContractCard(AppScope& scope, const ContractBundle& bundle, bool lookupPublishing,
                           double progressStart, QWidget* parent)
    : CardSurface(QColor::fromRgb(AppColor::white), Radius::xlNudge, parent),
      scope_(&scope),
      contractId_(bundle.contract.id),
      done_(bundle.stats.remaining < 1),
      rest_(totalRemaining(bundle.rows)) {
    const Contract& c = bundle.contract;
    setObjectName(QStringLiteral("contractCard"));
    setProperty("contractId", static_cast<qlonglong>(c.id));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::xlNudge, Space::l, Space::xlNudge, Space::m);
    column->setSpacing(Space::s);

    // The order of these calls is the order on the card. A section with nothing to show adds no
    // widget, so it leaves no empty gap in the column.
    addHeader(column, bundle);
    addLookupRow(column, c, lookupPublishing);
    addTerms(column, bundle);
    addProgress(column, bundle.stats, progressStart);
    addPapers(column);
    // The contract's actions, for a user who may edit contracts.
    if (hasPermission(scope, Permission::editContracts)) addActions(column);
}

// The item, its status and the day it was sold, and the item's note.
void ContractCard::addHeader(QVBoxLayout* column, const ContractBundle& bundle) {
    const Contract& c = bundle.contract;
    const ContractStats& st = bundle.stats;
    auto* header = new QHBoxLayout;
    auto* name = makeLabel(c.deviceName, TextToken::rowTitle, AppColor::darkNavy);
    name->setObjectName(QStringLiteral("contractDeviceName"));
    header->addWidget(name, 1);
    // Aligned to the top, the chip stays beside the first line when a long item name wraps.
    header->addWidget(contractStatusChip(st), 0, Qt::AlignTop);
    column->addLayout(header);
    auto* sold = makeLabel(QStringLiteral("اتباع ") + formatDateArabic(c.saleDate),
                           TextToken::caption, AppColor::muted);
    sold->setObjectName(QStringLiteral("contractSaleDate"));
    column->addWidget(sold);
    // The line is created without a parent; adding it to the column makes the card its owner.
    if (QWidget* note = itemNoteLine(*scope_, c)) column->addWidget(note);
}

// The customer's own way in: the lookup code and link, never for a cash sale.
void ContractCard::addLookupRow(QVBoxLayout* column, const Contract& c, bool lookupPublishing) {
    if (!c.lookupCode || c.saleKind == SaleKind::cash) return;
    auto* codes = new QWidget;
    codes->setObjectName(QStringLiteral("contractLookupRow"));
    auto* flow = new FlowLayout(codes, Space::s, Space::s);
    flow->addWidget(new LookupCodeLine(*c.lookupCode));
    // The link is optional on its own: when none can be built, the row still shows the code.
    if (const std::optional<QString> link = buildLookupLink(c.lookupCode, lookupPublishing))
        flow->addWidget(new LookupLinkLine(*link));
    column->addWidget(codes);
}

// The kind of sale and its terms.
void ContractCard::addTerms(QVBoxLayout* column, const ContractBundle& bundle) {
    const Contract& c = bundle.contract;
    const ContractStats& st = bundle.stats;
    const bool cash = c.saleKind == SaleKind::cash;
    column->addWidget(makeDivider());
    auto* kind = new LabelValueRow(QStringLiteral("نوع البيع"),
                                   cash ? QStringLiteral("كاش") : QStringLiteral("تقسيط"));
    kind->setObjectName(QStringLiteral("saleKindRow"));
    column->addWidget(kind);
    // The total is the agreed price, whatever has been paid since: 2,000 down and 10,000 deferred
    // show as 12,000.
    termsRow(column, "contractTotalRow", QStringLiteral("إجمالي العقد"),
             c.downPayment + c.totalDeferred);
    // A cash sale has no monthly terms, so the amount paid takes the place of the down payment and
    // the installment, and is emphasised.
    if (cash) {
        termsRow(column, "cashPaidRow", QStringLiteral("المدفوع"), st.totalPaid, true);
    } else {
        termsRow(column, "downPaymentRow", QStringLiteral("المقدم"), c.downPayment);
        termsRow(column, "monthlyRow", QStringLiteral("القسط الشهري"), c.installmentAmount);
    }
}

// The progress bar, with what was paid and what is left under it.
void ContractCard::addProgress(QVBoxLayout* column, const ContractStats& st, double progressStart) {
    // The bar starts at progressStart and moves to the current share, so a reload that passes the
    // last shown value continues the movement instead of filling again from 0.
    bar_ = new ContractProgressBar(progressStart, contractProgress(st), done_);
    column->addSpacing(Space::xs);
    column->addWidget(bar_);

    auto* under = new QHBoxLayout;
    auto* paidSide = new QVBoxLayout;
    paidSide->setSpacing(Space::xxs);
    // The counts go by closed rows, the figure below by money: with 3 of 12 rows closed this side
    // says 3 of 12 and the other side 9 left, while a part payment on the fourth row changes just
    // the amounts.
    paidSide->addWidget(makeLabel(
        QStringLiteral("دفع ") + countText(st.closedCount) + QStringLiteral(" من ") +
            countText(st.rowCount) + QStringLiteral(" قسط"),
        TextToken::caption, AppColor::muted, nullptr, {.name = "paidCountText", .wrap = false}));
    paidSide->addWidget(makeLabel(formatMoney(st.totalPaid), TextToken::cardFigure,
                                  AppColor::successGreen, nullptr,
                                  {.name = "paidAmountText", .wrap = false}));
    under->addLayout(paidSide);
    under->addStretch(1);
    auto* leftSide = new QVBoxLayout;
    leftSide->setSpacing(Space::xxs);
    // A paid-up contract gets one closing text in place of the count and the amount left.
    if (done_) {
        leftSide->addWidget(
            makeLabel(QStringLiteral("اتسدد بالكامل"), TextToken::captionStrong,
                      AppColor::successGreen, nullptr, {.name = "paidInFullText", .wrap = false}),
            0, Qt::AlignTrailing);
    } else {
        leftSide->addWidget(
            makeLabel(QStringLiteral("باقي ") + countText(st.rowCount - st.closedCount) +
                          QStringLiteral(" قسط"),
                      TextToken::caption, AppColor::muted, nullptr,
                      {.name = "leftCountText", .wrap = false}),
            0, Qt::AlignTrailing);
        // Shows rest_, the same number the reschedule and settlement sheets receive, so the card
        // and the sheets agree on what is left.
        leftSide->addWidget(makeLabel(formatMoney(rest_), TextToken::cardFigure, AppColor::darkNavy,
                                      nullptr, {.name = "leftAmountText", .wrap = false}),
                            0, Qt::AlignTrailing);
    }
    under->addLayout(leftSide);
    column->addLayout(under);
}

// The account statement three ways.
void ContractCard::addPapers(QVBoxLayout* column) {
    column->addWidget(makeDivider());
    auto* papers = new QHBoxLayout;
    papers->setSpacing(Space::s);
    QPointer<ContractCard> self(this);
    const std::int64_t id = contractId_;
    // Used only during this call, so it may capture by reference. The button's handler outlives
    // the call and therefore copies the guarded card pointer, the id and the function pointer.
    const auto paper = [&](const char* objectName, char16_t icon, const QString& caption,
                           QCoro::Task<> (*action)(AppScope&, QWidget*, std::int64_t)) {
        auto* button = new IconCaptionButton(icon, caption, [self, id, action] {
            // The card may be replaced on a reload and the scope may go away, so both are checked
            // before the action starts. The task it returns is not awaited.
            if (self && self->scope_) action(*self->scope_, self, id);
        });
        button->setObjectName(QString::fromLatin1(objectName));
        papers->addWidget(button, 1);
    };
    // A lambda without captures converts to the plain function pointer that paper takes.
    paper("statementImagesButton", Glyph::image, QStringLiteral("ابعته صورة"),
          [](AppScope& s, QWidget* w, std::int64_t contract) -> QCoro::Task<> {
              return saveStatementImages(s, w, contract);
          });
    paper("statementPrintButton", Glyph::print, QStringLiteral("اطبع"), &printStatement);
    paper("statementPdfButton", Glyph::pictureAsPdf, QStringLiteral("PDF"), &shareStatementPdf);
    column->addLayout(papers);
}

// The contract's actions: reschedule and settle while something is left, and delete.
void ContractCard::addActions(QVBoxLayout* column) {
    QPointer<ContractCard> self(this);
    const std::int64_t id = contractId_;
    column->addWidget(makeDivider());
    // Adds one row to the column and moves the handler into it; the colour defaults to the dark
    // one, and the delete row passes red.
    const auto action = [&](const char* objectName, char16_t icon, const QString& label,
                            std::function<void()> run, QRgb color = AppColor::darkNavy) {
        auto* row = new CardMenuAction(icon, label, std::move(run), QColor::fromRgb(color));
        row->setObjectName(QString::fromLatin1(objectName));
        column->addWidget(row);
    };
    // Copied so that the handlers carry the amount as it stood when the card was built.
    const std::int64_t rest = rest_;
    // With nothing left there is nothing to spread over new months or to settle, so a paid-up
    // contract keeps just the delete action, which stands outside this test.
    if (!done_) {
        action("rescheduleAction", Glyph::eventRepeat, QStringLiteral("جدول الباقي على شهور تانية"),
               [self, id, rest] {
                   if (self && self->scope_) openRescheduleSheet(*self->scope_, self, id, rest);
               });
        action("settlementAction", Glyph::handshake,
               QStringLiteral("تسوية: سداد معجّل أو سحب الجهاز"), [self, id, rest] {
                   if (self && self->scope_) openSettlementSheet(*self->scope_, self, id, rest);
               });
    }
    action(
        "deleteContractAction", Glyph::deleteForever, QStringLiteral("حذف العقد نهائيًا"),
        [self, id] {
            if (self && self->scope_) openDeleteContractSheet(*self->scope_, self, id);
        },
        AppColor::errorRed);
}
