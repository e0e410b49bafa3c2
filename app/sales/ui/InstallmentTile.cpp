/*
 * Draws one month of an instalment schedule as a row: a status box, the texts, an optional edit
 * button and the amounts, with optional contact buttons underneath. The constructor classifies the
 * row once against the given day, and that single status picks the box's glyph, the subtitle's red
 * and the amount's figure and colour. The helpers read the row and the options while the tile is
 * being built, so a changed row needs a new tile. Optional parts appear only when their callback
 * is set. The object names given to the labels are what textOf searches by.
 */
#include "sales/ui/InstallmentTile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/Icons.h"
#include "kit/StatusColors.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Puts an icon beside a label in the same colour. The name goes to the label rather than the
// wrapping widget, because textOf looks only for a QLabel.
QWidget* iconLine(char16_t icon, const QString& text, const QColor& color, QWidget* parent,
                  const char* name) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, Space::xxs, 0, 0);
    row->setSpacing(Space::xs + Space::hair);
    // Aligned to the top so that the icon stays beside the first line when the text is taller than
    // it.
    row->addWidget(new IconLabel(icon, IconSize::xs, color, w), 0, Qt::AlignTop);
    row->addWidget(makeLabel(text, TextToken::detail, color, w, {.name = name}), 1);
    return w;
}

// The square at the head of the tile. Its soft gradient, thin border and glyph all derive from the
// one status it is built with.
class StatusBox : public QWidget {
  public:
    StatusBox(InstallmentStatus status, QWidget* parent) : QWidget(parent), status_(status) {
        setObjectName(QStringLiteral("statusBox"));
        setFixedSize(IconSize::statusCircle, IconSize::statusCircle);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g = lightenedDiagonalGradient(installmentStatusSoftColor(status_));
        // Keeps the gradient's colours but runs them from the top right corner to the bottom left
        // of this widget, whatever end points the helper chose.
        g.setStart(rect().topRight());
        g.setFinalStop(rect().bottomLeft());
        const QColor color = installmentStatusColor(status_);
        p.setPen(QPen(withOpacity(color, 0.16), 1));
        p.setBrush(g);
        // The half pixel inset centres the 1 px pen inside the widget; on the bare rectangle, half
        // of the border would fall outside and be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control,
                          Radius::control);
        // The offset is a literal, not computed from the box or the glyph size, so a change to
        // either constant needs a new offset here.
        p.drawPixmap(QPointF(11.5, 11.5),
                     glyphPixmap(installmentStatusGlyph(status_), IconSize::status, color));
    }

  private:
    InstallmentStatus status_;
};

// The title, the subtitle and the lines under them: the note, the promise and what the month
// moved to the last one.
QVBoxLayout* tileTexts(const ScheduleRow& row, const QDateTime& today, InstallmentStatus status,
                       const InstallmentTile::Options& options, QWidget* main) {
    const QColor grey = QColor::fromRgb(AppColor::muted);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Space::xxs);
    // An empty title in the options means the default, the word for an instalment followed by the
    // row's number.
    const QString title = options.title.isEmpty()
                              ? QStringLiteral("قسط رقم ") + QString::number(row.number)
                              : options.title;
    auto* titleLabel = new ElidedLabel(title, main);
    titleLabel->setObjectName(QStringLiteral("tileTitle"));
    styleText(titleLabel, TextToken::tileTitle, QColor::fromRgb(AppColor::darkNavy));
    texts->addWidget(titleLabel);
    texts->addWidget(
        makeLabel(installmentSubtitle(row, today), TextToken::tileSubtitle,
                  status == InstallmentStatus::late ? QColor::fromRgb(AppColor::errorRed) : grey,
                  main, {.name = "tileSubtitle"}));
    // The check comes first because the note is dereferenced below. A done note gets the tick
    // glyph and the hint colour, a pending one the amber.
    if (hasInstallmentNote(row)) {
        const bool done = row.noteDone;
        texts->addWidget(iconLine(
            done ? Glyph::taskAlt : Glyph::pendingActions, *row.note,
            done ? QColor::fromRgb(AppColor::hint) : QColor::fromRgb(AppColor::warningAmber), main,
            "tileNote"));
    }
    if (hasOpenPromise(row)) {
        // Only the sign matters for the colour: negative is red, zero (the promised day itself)
        // amber, positive grey. promisedAt is optional, and hasOpenPromise guards its dereference.
        const std::int64_t e = daysBetween(*row.promisedAt, today);
        const QColor c = e < 0    ? QColor::fromRgb(AppColor::errorRed)
                         : e == 0 ? QColor::fromRgb(AppColor::warningAmber)
                                  : grey;
        texts->addWidget(iconLine(Glyph::handshake, promiseText(*row.promisedAt, today), c, main,
                                  "tilePromise"));
    }
    // A month closed as a loss or by a reschedule moved nothing to the last month.
    const bool movedAnything = row.writtenOff <= 0 && !options.closedByReschedule;
    // The shortfall is the original amount minus the paid one: 1000 with 700 paid reports 300
    // added to the last instalment.
    if (movedAnything && isClosedShort(row)) {
        texts->addWidget(makeLabel(QStringLiteral("ناقص ") +
                                       formatMoney(row.originalAmount - row.amountPaid) +
                                       QStringLiteral(" اتضاف على آخر قسط"),
                                   TextToken::detailStrong, QColor::fromRgb(AppColor::warningAmber),
                                   main, {.name = "tileMoved"}));
    } else if (movedAnything && isClosedOver(row)) {
        // The operands are swapped here so that the surplus reads as a positive figure: 1000 with
        // 1200 paid reports 200 taken off the last instalment.
        texts->addWidget(makeLabel(QStringLiteral("زيادة ") +
                                       formatMoney(row.amountPaid - row.originalAmount) +
                                       QStringLiteral(" اتخصمت من آخر قسط"),
                                   TextToken::detailStrong, QColor::fromRgb(AppColor::successGreen),
                                   main, {.name = "tileMoved"}));
    }
    return texts;
}

// Expects a callback that is set; the constructor tests onEdit before calling.
QToolButton* tileEditButton(const std::function<void()>& onEdit, QWidget* main) {
    auto* edit = new QToolButton(main);
    edit->setObjectName(QStringLiteral("tileEdit"));
    edit->setToolTip(QStringLiteral("عدّل القسط"));
    edit->setFixedSize(IconSize::smallButton, IconSize::smallButton);
    edit->setIcon(glyphIcon(Glyph::edit, IconSize::s, QColor::fromRgb(AppColor::darkNavy)));
    setButtonLook(edit, ButtonVariant::roundIcon());
    // The callback is captured by copy, since the reference points into the constructor's options,
    // which are gone by the time of a click. With main as the context, the connection ends when
    // main is destroyed.
    QObject::connect(edit, &QToolButton::clicked, main, [onEdit] { onEdit(); });
    return edit;
}

// The amount column: what is left of the month (or what was paid), and what was paid on an
// open month.
QVBoxLayout* tileAmounts(const ScheduleRow& row, InstallmentStatus status, QWidget* main) {
    auto* amounts = new QVBoxLayout();
    amounts->setSpacing(0);
    QString mainText;
    TextStyle mainStyle = TextToken::amount;
    // A month covered by an overpayment shows a word in its own text style instead of a figure,
    // and this is tested before the status.
    if (isCoveredByOverpayment(row)) {
        mainText = QStringLiteral("اتغطّى");
        mainStyle = TextToken::amountWord;
    } else {
        // A paid month shows what was really received, so 1200 paid on a month of 1000 shows 1200;
        // any other status shows what remains.
        mainText = formatMoney(status == InstallmentStatus::paid ? row.amountPaid
                                                                 : installmentRemaining(row));
    }
    auto* amount = makeLabel(mainText, mainStyle, installmentStatusColor(status), main,
                             {.name = "tileAmount"});
    // Without wrapping, the figure stays on one line however narrow the column gets.
    amount->setWordWrap(false);
    amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    amounts->addWidget(amount, 0, Qt::AlignTrailing);
    // Only a partly paid open month gets this second line: with 400 paid so far, the main figure
    // is the remainder and this one says 400.
    if (isRowOpen(row) && row.amountPaid > 0) {
        auto* paid =
            makeLabel(QStringLiteral("دفع ") + formatMoney(row.amountPaid), TextToken::caption,
                      QColor::fromRgb(AppColor::muted), main, {.name = "tilePaid"});
        paid->setWordWrap(false);
        amounts->addWidget(paid, 0, Qt::AlignTrailing);
    }
    return amounts;
}

// The call and WhatsApp buttons under the month.
QWidget* tileContacts(const InstallmentTile::Options& options, QWidget* parent) {
    auto* contacts = new QWidget(parent);
    auto* row2 = new QHBoxLayout(contacts);
    row2->setContentsMargins(0, 0, 0, 0);
    row2->setSpacing(Space::mNudge);
    if (options.onCall) {
        auto* call = new TintedActionButton(
            new IconLabel(Glyph::call, IconSize::inLine, QColor::fromRgb(AppColor::darkNavy)),
            QStringLiteral("اتصال"), QColor::fromRgb(AppColor::darkNavy), options.onCall, contacts);
        call->setObjectName(QStringLiteral("tileCall"));
        row2->addWidget(call);
    }
    if (options.onWhatsApp) {
        auto* chat = new TintedActionButton(
            new WhatsAppLogo(IconSize::inLine, QColor::fromRgb(AppColor::whatsAppGreen)),
            QStringLiteral("واتساب"), QColor::fromRgb(AppColor::whatsAppGreen), options.onWhatsApp,
            contacts);
        chat->setObjectName(QStringLiteral("tileWhatsApp"));
        row2->addWidget(chat);
    }
    return contacts;
}

}  // namespace

// Describes the row's state in one line. The cases are tried in order and the first match wins, so
// a written-off month reads as a loss whatever else holds for it.
QString installmentSubtitle(const ScheduleRow& row, const QDateTime& today) {
    const QString number = QString::number(row.number);
    if (row.writtenOff > 0)
        return QStringLiteral("قسط ") + number + QStringLiteral(" — اتشطب كخسارة ") +
               formatMoney(row.writtenOff);
    if (isCoveredByOverpayment(row))
        return QStringLiteral("قسط ") + number + QStringLiteral(" — اتغطّى من دفعة زيادة");
    // Must stay ahead of the plain open case, which would otherwise take a row matching both and
    // lose the missed wording.
    if (isMissedAndOpen(row))
        return QStringLiteral("مدفعش — في انتظار الدفع من بطاقته • ") +
               formatDateArabic(row.dueDate);
    if (isRowOpen(row))
        return relativeDayText(row.dueDate, today) + QStringLiteral(" • ") +
               formatDateArabic(row.dueDate);
    // From here on the row is no longer open. Without a payment date it can only be said to be
    // paid, and returning now keeps the dereference below valid.
    if (!row.paidAt) return QStringLiteral("قسط ") + number + QStringLiteral(" — اتدفع");
    QString text = QStringLiteral("دفع يوم ") + formatDateArabic(*row.paidAt);
    const std::int64_t late = daysPaidLate(row);
    // The late suffix starts at one full day; zero or a negative count adds nothing.
    if (late >= 1) text += QStringLiteral(" • متأخر ") + countText(late) + QStringLiteral(" يوم");
    return text;
}

// Only onTap is moved out of the options, as it must outlive construction for mouseReleaseEvent;
// the body still reads the other options, so they have to stay intact here.
InstallmentTile::InstallmentTile(const ScheduleRow& row, const QDateTime& today, Options options,
                                 QWidget* parent)
    : QWidget(parent), status_(classifyInstallment(row, today)), onTap_(std::move(options.onTap)) {
    setObjectName(QStringLiteral("installmentTile"));
    // The hand cursor appears only on tiles that react to a tap.
    if (onTap_) setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Space::sNudge, 0, Space::sNudge);
    column->setSpacing(Space::mNudge);

    auto* main = new QWidget(this);
    main->setMinimumHeight(ControlHeight::tile);
    auto* row1 = new QHBoxLayout(main);
    row1->setContentsMargins(0, 0, 0, 0);
    row1->setSpacing(Space::m);
    row1->addWidget(new StatusBox(status_, main), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the spare width to the texts, while the box, the edit button and the
    // amounts keep their own. The row layout takes ownership of the returned one.
    row1->addLayout(tileTexts(row, today, status_, options, main), 1);
    if (options.onEdit) row1->addWidget(tileEditButton(options.onEdit, main), 0, Qt::AlignVCenter);
    row1->addLayout(tileAmounts(row, status_, main));
    column->addWidget(main);

    if (options.onCall || options.onWhatsApp) column->addWidget(tileContacts(options, this));
}

InstallmentTile::InstallmentTile(const ScheduleRow& row, const QDateTime& today, QWidget* parent)
    : InstallmentTile(row, today, Options{}, parent) {}

// Reads the text of a descendant label by object name. A part that was not built gives an empty
// string, just like a label without text.
QString InstallmentTile::textOf(const char* objectName) const {
    auto* l = findChild<QLabel*>(QString::fromLatin1(objectName));
    if (!l) return {};
    return l->text();
}

// Taps on the left button's release, and only if the pointer is still inside the tile, so dragging
// out before letting go cancels it. The edit button handles its own clicks, which therefore do not
// count as a tap on the tile.
void InstallmentTile::mouseReleaseEvent(QMouseEvent* event) {
    if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap_();
}
