/*
 * Builds the dialog that confirms a recorded payment. The constructor stacks the heading, the
 * notes, the receipt buttons and the close button from top to bottom, and ends with refresh(),
 * which needs the button arrays filled by makeActionButton(). A press on a receipt button goes
 * through start() to runBusy(), which works on mark_; the mark's changed callback leads back to
 * refresh(), so the look of the buttons follows that one shared state. showPaymentDoneDialog()
 * creates the widget, hands it to the app dialog and waits for it to close.
 */
#include "documents/ui/PaymentDoneDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ProviderView.h"
#include "kit/SharedViews.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "shell/MoneyText.h"

namespace {

// The kit's notice of that kind, named for the tests.
InfoBox* namedNotice(const QString& text, NoticeKind kind, const char* name, QWidget* parent) {
    InfoBox* box = notice(text, kind, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The short payment's line once its remainder was spread over new months.
QString spreadLine(std::int64_t shortBy, const PaymentDoneSummary::Reschedule& r) {
    QString over;
    // The wording follows the Arabic counting rules: one and two have forms without a digit, 3 to
    // 10 take the plural and 11 upwards the singular. So 3 gives "3 شهور جديدة" and 12 gives "12
    // شهر جديد".
    if (r.months == 1)
        over = QStringLiteral("اتأجّل لشهر جديد");
    else if (r.months == 2)
        over = QStringLiteral("اتقسّم على شهرين جداد");
    else if (r.months <= 10)
        over = QStringLiteral("اتقسّم على %1 شهور جديدة").arg(r.months);
    else
        over = QStringLiteral("اتقسّم على %1 شهر جديد").arg(r.months);
    // shortBy has to arrive positive, since the sentence itself says the payment was short;
    // buildNotes() negates the difference before calling.
    return QStringLiteral("دفع ناقص %1 — الباقي %2 %3.")
        .arg(formatMoney(shortBy), formatMoney(r.amount), over);
}

// An over-payment's line: where its surplus went.
QString overLine(std::int64_t over, const PaymentDoneSummary::Surplus& s) {
    // Every ending below is joined to this head, so each has to read on from the dash.
    const QString head = QStringLiteral("دفع زيادة %1 — ").arg(formatMoney(over));
    // With nothing paid in, the whole surplus went off the last month, so lowered and
    // monthsLowered are not looked at.
    if (s.paidIn < 1) return head + QStringLiteral("اتخصمت من آخر قسط.");
    const QString paid = QStringLiteral("سدّت الأقساط المستحقة عليه");
    // The surplus was used up by the months already due, so there is no rest to mention.
    if (s.lowered < 1) return head + paid + QStringLiteral("، الأقدم الأول.");
    // The paid-in amount only picks the wording; the lowered amount is the one printed. With
    // paidIn 300, lowered 200 and monthsLowered 2, the line says the due installments were covered
    // and 200 came off "آخر الأقساط"; with monthsLowered 1 it ends in "آخر قسط".
    return head + paid +
           QStringLiteral("، والباقي %1 اتخصم من %2.")
               .arg(formatMoney(s.lowered), s.monthsLowered > 1 ? QStringLiteral("آخر الأقساط")
                                                                : QStringLiteral("آخر قسط"));
}

}  // namespace

// The summary is read only while the dialog is being built and is not kept, so later changes to
// the payment do not reach the texts. The actions are kept, because the buttons call them later.
PaymentDoneDialog::PaymentDoneDialog(PaymentDoneSummary summary, ReceiptActions actions,
                                     QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("paymentDoneDialog"));
    // Set before any button exists, so that no press can change the mark without the buttons
    // following. The callback lives in a member of this dialog, which is why it can capture this
    // plainly.
    mark_.changed = [this] { refresh(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::xxl, Space::xxl, Space::xxl, Space::xl);
    column->setSpacing(0);
    buildHeading(column, summary);
    buildNotes(column, summary);
    buildReceiptButtons(column);
    done_ = new QPushButton(QStringLiteral("تمام"), this);
    done_->setObjectName(QStringLiteral("paymentDoneClose"));
    done_->setMinimumHeight(ControlHeight::large);
    // Closes the dialog with the result true, the bool that showPaymentDoneDialog() waits for and
    // then drops.
    connect(done_, &QPushButton::clicked, this, [this] { popWithTrue(this); });
    // Enter (or Space) presses it: it takes the keys once the dialog shows.
    done_->setAutoDefault(true);
    focusWhenFirstShown(done_);
    column->addWidget(done_);
    // Has to come after buildReceiptButtons(): refresh() goes through all three array slots
    // without a null check. It also puts each button in its idle look, icon shown and spinner
    // hidden.
    refresh();
}

void PaymentDoneDialog::buildHeading(QVBoxLayout* column, const PaymentDoneSummary& summary) {
    // The icon and the last note both ask finished(), so they agree: a remaining balance of 0 or
    // below counts as finished.
    auto* icon = new IconLabel(summary.finished() ? Glyph::taskAlt : Glyph::checkCircle,
                               IconSize::doneMark, rgb(AppColor::successGreen), this);
    icon->setObjectName(QStringLiteral("paymentDoneIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(Space::m);
    auto* title = makeLabel(QStringLiteral("تمام، اتسجل"), TextToken::dialogHeading,
                            AppColor::darkNavy, this, {.alignment = Qt::AlignCenter});
    title->setObjectName(QStringLiteral("paymentDoneTitle"));
    column->addWidget(title);
    column->addSpacing(Space::l);

    // Both values go in through one arg() call, which fills the places in a single pass. A
    // customer name that happens to contain "%1" therefore stays as typed; two chained calls would
    // replace inside it.
    auto* line = makeLabel(QStringLiteral("استلمت %1 من %2")
                               .arg(formatMoneyExact(summary.amountApplied), summary.customerName),
                           TextToken::paymentDoneLine, AppColor::darkNavy, this,
                           {.alignment = Qt::AlignCenter});
    line->setObjectName(QStringLiteral("paymentDoneLine"));
    column->addWidget(line);
    column->addSpacing(Space::lNudge);
}

void PaymentDoneDialog::buildNotes(QVBoxLayout* column, const PaymentDoneSummary& summary) {
    // The sign picks the note and the amount is printed without it: a difference of -5000 is
    // passed on as 5000. An exact payment, 0, gets neither note.
    if (summary.difference < 0) {
        column->addWidget(namedNotice(summary.rescheduled
                                          ? spreadLine(-summary.difference, *summary.rescheduled)
                                          : QStringLiteral("دفع ناقص %1 — اتضافت على آخر قسط.")
                                                .arg(formatMoney(-summary.difference)),
                                      NoticeKind::warning, "paymentShortNote", this));
    } else if (summary.difference > 0) {
        column->addWidget(namedNotice(overLine(summary.difference, summary.surplus),
                                      NoticeKind::success, "paymentOverNote", this));
    }
    // The gap belongs to the note above it, so it is left out when there was none.
    if (summary.difference != 0) column->addSpacing(Space::s);
    if (summary.finished()) {
        column->addWidget(namedNotice(QStringLiteral("العقد خلص بالكامل 🎉"), NoticeKind::success,
                                      "contractFinishedNote", this));
    } else {
        column->addWidget(
            namedNotice(QStringLiteral("باقي عليه %1").arg(formatMoney(summary.remaining)),
                        NoticeKind::info, "remainingNote", this));
    }
}

void PaymentDoneDialog::buildReceiptButtons(QVBoxLayout* column) {
    column->addSpacing(Space::lNudge);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    BoxLook dividerLook;
    dividerLook.ink = rgb(AppColor::border);
    setBoxLook(divider, dividerLook);
    column->addWidget(divider);
    column->addSpacing(Space::mNudge);
    column->addWidget(makeLabel(QStringLiteral("وصل السداد:"), TextToken::receiptSectionLabel,
                                rgb(AppColor::muted), this,
                                {.name = "receiptCaption", .wrap = false}));
    column->addSpacing(Space::mNudge);

    auto* row = new QHBoxLayout;
    row->setSpacing(Space::s);
    // print, image and pdf are the enum's values here, not the callbacks of the same names. The
    // equal stretch of 1 gives the three buttons the same share of the row.
    row->addWidget(makeActionButton(print, QStringLiteral("اطبع"), Glyph::print), 1);
    row->addWidget(makeActionButton(image, QStringLiteral("صورة"), Glyph::image), 1);
    row->addWidget(makeActionButton(pdf, QStringLiteral("PDF"), Glyph::pictureAsPdf), 1);
    column->addLayout(row);
    column->addSpacing(Space::l);
}

QPushButton* PaymentDoneDialog::makeActionButton(Action action, const QString& label,
                                                 char16_t glyph) {
    // Indexed by the Action value, so the order has to match the enum: print 0, image 1, pdf 2.
    // The same value indexes buttons_, icons_ and spinners_.
    static const char* const names[] = {"receiptPrintButton", "receiptImageButton",
                                        "receiptPdfButton"};
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(names[action]));
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setMinimumHeight(ControlHeight::large);
    // The button has no text or icon of its own; its content is a layout of child widgets between
    // two stretches, which keep it centred. That lets refresh() swap the icon for the spinner in
    // place.
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(Space::s, Space::sNudge, Space::s, Space::sNudge);
    inside->setSpacing(Space::sNudge);
    inside->addStretch(1);
    auto* icon = new IconLabel(glyph, IconSize::l, rgb(AppColor::nearBlackNavy), button);
    auto* spinner = makeSpinner(button);
    spinner->setFixedSize(Size::busyDotsWidth, Size::busyDotsHeight);
    // The spinner and the text lie on top of the button; letting the mouse through makes a press
    // on them a press on the button.
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel* text = makeLabel(label, TextToken::receiptAction, rgb(AppColor::nearBlackNavy), button,
                             {.wrap = false});
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // As wide as its text, whatever it reads: a Latin label ("PDF") in a wider box would stand
    // at the box's left, away from the icon.
    text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    inside->addWidget(icon);
    inside->addWidget(spinner);
    inside->addWidget(text);
    inside->addStretch(1);
    buttons_[action] = button;
    icons_[action] = icon;
    spinners_[action] = spinner;
    // The task that start() returns is dropped. A QCoro task begins at once and goes on without
    // its holder, so the action still runs to its end.
    connect(button, &QPushButton::clicked, this, [this, action] { start(action); });
    return button;
}

QCoro::Task<> PaymentDoneDialog::start(Action action) {
    // A reference into actions_, not a copy. Any value other than print or image falls to the PDF.
    const std::function<QCoro::Task<>()>& chosen = action == print   ? actions_.print
                                                   : action == image ? actions_.image
                                                                     : actions_.pdf;
    // An action that was not supplied makes the press do nothing. The check on the mark keeps a
    // second action from starting even if a press arrives while the buttons are being disabled.
    if (!chosen || mark_.running) co_return;
    // Each action reports its own failures (the receipt's actions through the output action);
    // nothing is left for the dialog to show.
    auto running = runBusy(QPointer<QObject>(this), &mark_, action, chosen);
    // No member is touched after this wait, so it does not matter here whether the dialog still
    // exists when the action ends.
    co_await std::move(running);
}

void PaymentDoneDialog::refresh() {
    const bool busy = mark_.running.has_value();
    for (int i = 0; i < 3; ++i) {
        buttons_[i]->setEnabled(!busy);
        // An empty optional equals no number, so when idle no button is the running one. With
        // running at 1, all three buttons are disabled, the image button shows its spinner and the
        // other two keep their icons.
        const bool mine = mark_.running == i;
        icons_[i]->setVisible(!mine);
        spinners_[i]->setVisible(mine);
    }
    if (done_) done_->setEnabled(!busy);
}

QCoro::Task<> showPaymentDoneDialog(QWidget* context, PaymentDoneSummary summary,
                                    ReceiptActions actions) {
    // Created without a parent and handed to showAppDialog(), which puts it over the context. The
    // result is not passed on, so the caller learns only that the dialog has closed.
    auto* body = new PaymentDoneDialog(std::move(summary), std::move(actions));
    co_await showAppDialog<bool>(context, body);
}
