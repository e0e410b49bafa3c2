/*
 * Builds the bottom sheet that edits one installment: its last payment or a payment now, its note,
 * its promised day and how the open month is treated. The constructor copies the row's values into
 * edit fields and keeps the starting values beside them. Each control changes a field and calls
 * refresh, which redraws the sheet from those fields and from small predicates that compare them
 * with the start. The same predicates decide whether saving is possible and which parts go into
 * the InstallmentEdit, so an untouched part is not sent. The sheet closes with true after a save
 * and with false on the later button, and openInstallmentActionsSheet hands that answer to its
 * caller.
 */
#include "sales/ui/InstallmentActionsSheet.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/EnumLabels.h"
#include "engine/ScheduleRow.h"
#include "home/DataChanged.h"
#include "kit/BottomSheet.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ui/ContractViews.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// Counted in QString units on the text as typed, before trimming.
constexpr int kNoteLimit = 200;

QToolButton* monthSheetClearButton(const QString& tooltip, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // The text is a glyph code, which reads as a cross only in the icon font set on the next line;
    // the tooltip carries the words.
    b->setText(QString(QChar(Glyph::close)));
    b->setFont(iconFont(20));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The order of the tests matters, because a row can match more than one: a loss is reported before
// a payment, and a payment that can be corrected before the open state. An open month with 200
// paid and 300 left shows both figures, while one with nothing paid shows only what is left.
QString subtitleOf(const InstallmentActionsInput& in) {
    const ScheduleRow& r = in.row;
    if (r.writtenOff > 0) return QStringLiteral("اتشطب كخسارة ") + formatMoney(r.writtenOff);
    if (in.editablePayment)
        return QStringLiteral("اتسجّلت ") + formatMoney(in.editablePayment->amount) +
               QStringLiteral(" يوم ") + formatDateArabic(in.editablePayment->paidAt);
    if (isRowOpen(r)) {
        const std::int64_t left = installmentRemaining(r);
        QString t = QStringLiteral("ميعاده ") + formatDateArabic(r.dueDate);
        if (r.amountPaid <= 0) return t + QStringLiteral(" • ") + formatMoney(left);
        return t + QStringLiteral(" • مدفوع منه ") + formatMoney(r.amountPaid) +
               QStringLiteral(" وباقي ") + formatMoney(left);
    }
    // A closed month may carry no paid day, so the text then leaves the day out.
    if (!r.paidAt) return QStringLiteral("اتدفع");
    return QStringLiteral("اتدفع يوم ") + formatDateArabic(*r.paidAt);
}

// The row matters only for a loss, whose text names the amount that would be given up. The switch
// has no default, which lets a compiler warn when a new choice lacks a text.
QString modeExplanationText(OpenChoice mode, const ScheduleRow& row) {
    switch (mode) {
        case OpenChoice::regular:
            return QStringLiteral(
                "شهر عادي: الدفعة العادية من شاشة الاستلام بتروح له لما يجي دوره.");
        case OpenChoice::pending:
            return QStringLiteral(
                "مستحق عليه لسه وبتتحسب غرامته، بس الدفعة العادية بتعدّيه للشهر اللي بعده — "
                "وبيتدفع من هنا («دفع دلوقتي» فوق) أو من زيادة دفعة.");
        case OpenChoice::writeOff:
            return QStringLiteral("هيتقفل كخسارة ") + formatMoney(installmentRemaining(row)) +
                   QStringLiteral(
                       " ومش هيتحاسب عليه العميل تاني. بتتخصم من أرباح الفترة "
                       "وبتتسجل في سجل العمليات، وينفع تتراجع عنها من هناك.");
    }
    return {};
}

// The sheet's content scrolls when taller than the window; the scroll area asks for the
// content's whole height so the sheet rises to fit it.
class MonthSheetScroll : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    // Adds 2 pixels each way to the content's own size. Until a widget is set there is no content
    // to measure, so the ordinary hint is used.
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() + QSize(2, 2) : QScrollArea::sizeHint();
    }
};

}  // namespace

InstallmentActionsSheet::InstallmentActionsSheet(AppScope& scope, InstallmentActionsInput input,
                                                 QWidget* parent)
    : QWidget(parent), scope_(scope), in_(std::move(input)) {
    setObjectName(QStringLiteral("installmentActionsSheet"));
    const ScheduleRow& r = in_.row;
    if (in_.editablePayment) {
        // The field starts from plain digits: a payment shown elsewhere as 1,500 is put in as
        // 1500. This has to be ready before buildMoneySection runs, because the amount field takes
        // its first text from amountText_.
        amountText_ = formatMoneyExact(in_.editablePayment->amount, false);
        amountText_.remove(QLatin1Char(','));
        paymentDate_ = in_.editablePayment->paidAt;
        method_ = in_.editablePayment->method;
    } else {
        // With no payment to correct, the date belongs to a new payment and starts at today.
        paymentDate_ = todayOf(Platform::clock().now());
    }
    // Each starting value is kept next to the edited one; the change tests below compare the two.
    promise_ = initialPromise_ = r.promisedAt;
    // A sheet never starts on a loss, so choosing a loss always counts as a change.
    mode_ = initialMode_ = r.missed ? OpenChoice::pending : OpenChoice::regular;
    // Trimmed here because the later comparison trims too; otherwise a stored note with a trailing
    // space would look edited at once.
    initialNote_ = r.note.value_or(QString()).trimmed();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new MonthSheetScroll(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("installmentActionsBody"));
    scroll->setWidget(body);
    outer->addWidget(scroll);

    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Space::xl, Space::m, Space::xl, Space::xl);
    v->setSpacing(Space::lNudge);
    v->addWidget(sheetDragHandle(body), 0, Qt::AlignHCenter);
    v->addWidget(makeLabel(QStringLiteral("تعديل قسط ") + QString::number(r.number),
                           TextToken::sheetHeading, AppColor::darkNavy, body,
                           {.name = "editTitle"}));
    v->addWidget(makeLabel(subtitleOf(in_), TextToken::detail, AppColor::muted, body,
                           {.name = "editSubtitle"}));
    // The money section may be null, when the month has nothing to correct, pay or explain.
    if (QWidget* money = buildMoneySection()) v->addWidget(money);
    // The note depends only on the right to record payments, so it can be edited on a closed month
    // too. The promise below also needs the month to be open.
    if (in_.canRecordPayments) v->addWidget(buildNoteSection());
    if (canPayNowOnMonth()) v->addWidget(buildPromiseSection());

    save_ = filledButton(QStringLiteral("احفظ التعديل"), AppColor::darkNavy, Glyph::check, body);
    save_->setObjectName(QStringLiteral("editSave"));
    connect(save_, &QPushButton::clicked, this, [this] { saveInstallmentEdit(); });
    v->addWidget(save_);
    later_ =
        flatTextButton(QStringLiteral("مش دلوقتي"), QColor::fromRgb(AppColor::muted), false, body);
    later_->setObjectName(QStringLiteral("editLater"));
    connect(later_, &QPushButton::clicked, this, [this] {
        // Ignored during a save, so that this button does not close the sheet under a running
        // write.
        if (!saving_) popWithFalse(this);
    });
    v->addWidget(later_, 0, Qt::AlignHCenter);
    // refresh uses save_ and later_ without testing them, so this call waits until both exist. It
    // also fills in what the builders left blank, such as the dates and the method choices.
    refresh();
}

// Used by both the correction and the payment now. The button is made without text and registered
// in dateRows_, through which refresh writes the date and disables it during a save.
QWidget* InstallmentActionsSheet::paymentDateRow() {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(
        makeLabel(QStringLiteral("تاريخ الدفع"), TextToken::fieldLabel, AppColor::darkNavy, row),
        1);
    auto* date = new QPushButton(row);
    date->setObjectName(QStringLiteral("editPaymentDate"));
    date->setCursor(Qt::PointingHandCursor);
    connect(date, &QPushButton::clicked, this, [this] { pickEditedPaymentDate(); });
    h->addWidget(date);
    dateRows_.push_back(date);
    return row;
}

// Returns an empty holder and registers it; refreshMethodChoices puts the actual control inside.
QWidget* InstallmentActionsSheet::methodChoice() {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("editMethodHolder"));
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    methodHolders_.push_back(holder);
    return holder;
}

// Makes the control again at each refresh, with method_ as its selected option. The enum travels
// through the control as an int and is cast back when the user picks.
void InstallmentActionsSheet::refreshMethodChoices() {
    QList<SegmentedChoice::Option> options;
    for (PaymentMethod m : {PaymentMethod::cash, PaymentMethod::wallet, PaymentMethod::instapay,
                            PaymentMethod::bank, PaymentMethod::other})
        options.append({paymentMethodLabel(m), static_cast<int>(m)});
    for (QWidget* holder : methodHolders_) {
        clearLayout(holder->layout());
        auto* choice = new SegmentedChoice(
            QStringLiteral("دفع إزاي؟"), options, static_cast<int>(method_),
            [this](const QVariant& v) { setMethod(static_cast<PaymentMethod>(v.toInt())); },
            holder);
        choice->setObjectName(QStringLiteral("editMethod"));
        holder->layout()->addWidget(choice);
    }
}

// Picks one of four contents, in order of priority, or none. A payment that can be corrected comes
// first, so an open, partly paid month with such a payment offers the correction and not a payment
// now. payNowAmount follows the same order and gives 0 in that case.
QWidget* InstallmentActionsSheet::buildMoneySection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("editMoneySection"));
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::m);
    if (in_.editablePayment) {
        addPaymentCorrection(v, section);
        return section;
    }
    if (canPayNowOnMonth()) {
        addPayNow(v, section);
        return section;
    }
    // Reached only when the month cannot be paid from here, so the notice explains why there is no
    // amount field.
    if (in_.row.writtenOff > 0) {
        InfoBox* box =
            notice(QStringLiteral("الشهر ده اتقفل كخسارة ") + formatMoney(in_.row.writtenOff) +
                       QStringLiteral(" ومش بيتحاسب عليه العميل. لو ده حصل بالغلط، اتراجع عنه "
                                      "من سجل العمليات وهيرجع مفتوح."),
                   NoticeKind::warning, section);
        box->setObjectName(QStringLiteral("editWrittenOffNotice"));
        v->addWidget(box);
        return section;
    }
    if (in_.showLastPaymentOnlyHint) {
        InfoBox* box = notice(
            QStringLiteral("المبلغ والتاريخ بيتعدّلوا من آخر قسط اتدفع بس. لو محتاج تعدّل القسط "
                           "ده، اتراجع عن اللي بعده الأول من تبويب الدفعات."),
            NoticeKind::info, section);
        box->setObjectName(QStringLiteral("editLastPaymentOnlyHint"));
        v->addWidget(box);
        return section;
    }
    // The section has no parent yet, so nobody else would free it; null tells the constructor to
    // add nothing.
    delete section;
    return nullptr;
}

// The amount typed for the month, kept in amountText_ as it changes.
MoneyField* InstallmentActionsSheet::buildAmountField(const QString& label, QWidget* section) {
    MoneyField::Options o;
    o.label = label;
    // Each keystroke updates the text first and then redraws, so the error, the notices and the
    // save button follow the typing.
    o.onChanged = [this](const QString& t) {
        amountText_ = t;
        refresh();
    };
    amount_ = new MoneyField(o, section);
    amount_->setObjectName(QStringLiteral("editAmount"));
    amount_->setText(amountText_);
    return amount_;
}

// The last payment of the month corrected: its amount, day and method, and what the
// correction does.
void InstallmentActionsSheet::addPaymentCorrection(QVBoxLayout* v, QWidget* section) {
    v->addWidget(buildAmountField(QStringLiteral("المبلغ المدفوع"), section));
    v->addWidget(paymentDateRow());
    v->addWidget(methodChoice());
    // Added once with fixed wording; refresh shows it only while the payment differs from what was
    // recorded.
    correctionNotice_ =
        notice(QStringLiteral("الجدول هيرجع زي ما كان قبل الدفعة وهيتحسب تاني بالمبلغ "
                              "والتاريخ الجدد. التعديل بيتسجل في سجل العمليات باسمك."),
               NoticeKind::info, section);
    correctionNotice_->setObjectName(QStringLiteral("editCorrectionNotice"));
    v->addWidget(correctionNotice_);
}

// A payment now on the month: the amount, and under it the day, the method and the notice of
// the payment; with the right to edit contracts, the room for missing or writing off the month.
void InstallmentActionsSheet::addPayNow(QVBoxLayout* v, QWidget* section) {
    v->addWidget(buildAmountField(QStringLiteral("دفع دلوقتي على الشهر ده (اختياري)"), section));
    // Stays hidden until the typed amount is above zero and has no error, since a day and a method
    // mean nothing without a payment.
    payNowDetails_ = new QWidget(section);
    payNowDetails_->setObjectName(QStringLiteral("editPayNowDetails"));
    auto* d = new QVBoxLayout(payNowDetails_);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(Space::m);
    d->addWidget(paymentDateRow());
    d->addWidget(methodChoice());
    // Only a holder: its wording depends on the amount, so refresh puts a new notice in it.
    payNowNotice_ = new QWidget(payNowDetails_);
    auto* n = new QVBoxLayout(payNowNotice_);
    n->setContentsMargins(0, 0, 0, 0);
    d->addWidget(payNowNotice_);
    v->addWidget(payNowDetails_);
    // Without this right modeHolder_ stays null, and both refreshModeChoice and monthModeChanged
    // take null to mean that the mode cannot change.
    if (in_.canEditContracts) {
        // Missing a month or closing it as a loss is a change to the contract.
        modeHolder_ = new QWidget(section);
        modeHolder_->setObjectName(QStringLiteral("editModeHolder"));
        auto* m = new QVBoxLayout(modeHolder_);
        m->setContentsMargins(0, 0, 0, 0);
        m->setSpacing(Space::s);
        v->addWidget(modeHolder_);
    }
}

QWidget* InstallmentActionsSheet::buildNoteSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("editNoteSection"));
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    auto* head = new QHBoxLayout;
    head->addWidget(makeLabel(QStringLiteral("ملاحظة على القسط"), TextToken::fieldLabel,
                              AppColor::darkNavy, section),
                    1);
    noteClear_ = monthSheetClearButton(QStringLiteral("امسح الملاحظة"), "editNoteClear", section);
    connect(noteClear_, &QToolButton::clicked, this, [this] {
        if (!saving_) note_->clear();
    });
    head->addWidget(noteClear_);
    v->addLayout(head);
    // The stored text goes in before textChanged is connected, so filling the field does not run
    // the handler below.
    note_ = makeTextArea({.text = in_.row.note.value_or(QString()),
                          .hint = QStringLiteral("اكتب ملاحظتك هنا"),
                          .name = "editNote"},
                         section);
    note_->setFixedHeight(Size::noteField);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = note_->toPlainText();
        if (t.size() > kNoteLimit) {
            // Setting the text fires textChanged again, and that nested call does the refresh with
            // the shortened text; this is why the outer call returns. A paste that makes 205 units
            // is cut to 200, and the cursor is moved to the end because setPlainText resets it.
            note_->setPlainText(t.left(kNoteLimit));
            note_->moveCursor(QTextCursor::End);
            return;
        }
        refresh();
    });
    v->addWidget(note_);
    v->addWidget(makeLabel(QStringLiteral("هي نفسها الملاحظة اللي بتظهر فوق شاشة الاستلام، وبتفضل "
                                          "لحد ما تغيّرها. سيبها فاضية واحفظ لو عايز تمسحها."),
                           TextToken::caption, AppColor::muted, section));
    return section;
}

QWidget* InstallmentActionsSheet::buildPromiseSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("editPromiseSection"));
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    auto* row = new QHBoxLayout;
    row->addWidget(makeLabel(QStringLiteral("وعد يجيب يوم"), TextToken::fieldLabel,
                             AppColor::darkNavy, section),
                   1);
    // Its text and look depend on whether there is a promise, so refresh sets both.
    promiseRow_ = new QPushButton(section);
    promiseRow_->setObjectName(QStringLiteral("editPromise"));
    promiseRow_->setCursor(Qt::PointingHandCursor);
    connect(promiseRow_, &QPushButton::clicked, this, [this] { pickInstallmentPromiseDate(); });
    row->addWidget(promiseRow_);
    promiseClear_ = monthSheetClearButton(QStringLiteral("شيل الوعد"), "editPromiseClear", section);
    connect(promiseClear_, &QToolButton::clicked, this, [this] { setPromise(std::nullopt); });
    row->addWidget(promiseClear_);
    v->addLayout(row);
    v->addWidget(makeLabel(
        QStringLiteral("ده وعد مش دفعة: مبيغيّرش الباقي ولا الأرباح ولا الغرامة ولا بيقفل الشهر. "
                       "فايدته إن العميل يطلعلك في «وعدوا يدفعوا» في قايمة الأقساط يوم ما ييجي "
                       "ميعاده."),
        TextToken::caption, AppColor::muted, section));
    return section;
}

// ---- Derived values ----

bool InstallmentActionsSheet::isMonthOpenForEdit() const {
    // Tests the loss separately, so a month with an amount written off is not editable even if
    // isRowOpen accepts it.
    return isRowOpen(in_.row) && in_.row.writtenOff <= 0;
}

// The shared condition for the pay-now field, the promise section and the mode choice; building
// and saving both ask it, so what is shown and what is saved agree.
bool InstallmentActionsSheet::canPayNowOnMonth() const {
    return isMonthOpenForEdit() && in_.canRecordPayments;
}

std::optional<std::int64_t> InstallmentActionsSheet::parsedEditAmount() const {
    // Parsed anew at each call, so amountText_ is the single source and no parsed number can go
    // stale.
    return parseMoneyInput(amountText_);
}

// The amount of a new payment, or 0 for none. Text that does not parse and negative amounts also
// give 0. A sheet that corrects a payment gives 0 too, since there the typed amount replaces the
// old one instead of adding to it.
std::int64_t InstallmentActionsSheet::payNowAmount() const {
    if (!canPayNowOnMonth() || in_.editablePayment) return 0;
    return std::max<std::int64_t>(0, parsedEditAmount().value_or(0));
}

bool InstallmentActionsSheet::lastPaymentEdited() const {
    if (!in_.editablePayment) return false;
    const Payment& p = *in_.editablePayment;
    const std::optional<std::int64_t> a = parsedEditAmount();
    // An unreadable amount is not counted as an edit here; the validity check blocks saving in
    // that case. Days are compared without their time, so picking 5 March again for a payment made
    // on 5 March at 14:30 changes nothing.
    return (a && *a != p.amount) || dateOnly(paymentDate_) != dateOnly(p.paidAt) ||
           method_ != p.method;
}

bool InstallmentActionsSheet::monthModeChanged() const {
    // Needs the mode control to exist, so a user without the right to edit contracts, or a sheet
    // that corrects a payment, never reports a change.
    return isMonthOpenForEdit() && modeHolder_ && mode_ != initialMode_;
}

bool InstallmentActionsSheet::installmentNoteChanged() const {
    // Both sides are trimmed, so added spaces or line breaks at the ends are not a change, while
    // emptying a stored note is.
    return in_.canRecordPayments && note_ && note_->toPlainText().trimmed() != initialNote_;
}

bool InstallmentActionsSheet::promiseChanged() const {
    // Taking a promise away counts as a change just as setting one does.
    return canPayNowOnMonth() && promise_ != initialPromise_;
}

std::optional<QString> InstallmentActionsSheet::installmentAmountError() const {
    // No text means no error, because the payment now is optional. A correction does need an
    // amount, which isInstallmentEditValid checks on its own.
    if (amountText_.trimmed().isEmpty()) return std::nullopt;
    const std::optional<std::int64_t> a = parsedEditAmount();
    if (!a || *a < 0) return QStringLiteral("اكتب مبلغ صح");
    // Zero is refused only for a correction; on a payment now it passes and simply means no
    // payment.
    if (in_.editablePayment && *a < 1) return QStringLiteral("اكتب مبلغ أكبر من صفر");
    // The maximum itself is accepted: with 1000 allowed, 1000 passes and 1001 does not.
    if (*a > in_.maxAmount)
        return QStringLiteral("أكبر من اللي على العميل — الأقصى ") + formatMoney(in_.maxAmount);
    return std::nullopt;
}

bool InstallmentActionsSheet::isInstallmentEditValid() const {
    // Catches the emptied field that installmentAmountError lets through. It applies even when
    // only the note was changed, so a correction sheet cannot be saved without an amount of at
    // least 1.
    if (in_.editablePayment && parsedEditAmount().value_or(0) < 1) return false;
    return !installmentAmountError();
}

bool InstallmentActionsSheet::canSaveInstallmentEdit() const {
    // Valid input is not enough; at least one part must differ. Typing 0 for a payment now is
    // valid, but leaves the button disabled unless the note, the promise or the mode changed.
    return !saving_ && isInstallmentEditValid() &&
           (lastPaymentEdited() || payNowAmount() >= 1 || monthModeChanged() ||
            installmentNoteChanged() || promiseChanged());
}

// ---- Changes ----

void InstallmentActionsSheet::setMode(OpenChoice mode) {
    // The mode stays open to change while a save runs; the save took its own copy.
    mode_ = mode;
    refresh();
}

void InstallmentActionsSheet::setMethod(PaymentMethod method) {
    if (saving_) return;
    method_ = method;
    refresh();
}

void InstallmentActionsSheet::setPromise(OptDateTime promise) {
    if (saving_) return;
    // The time is dropped, so a promise is held as a day; an empty value clears it.
    promise_ = promise ? OptDateTime(dateOnly(*promise)) : OptDateTime();
    refresh();
}

QCoro::Task<void> InstallmentActionsSheet::pickInstallmentPromiseDate() {
    if (saving_) co_return;
    QPointer<InstallmentActionsSheet> self(this);
    const QDateTime today = todayOf(Platform::clock().now());
    // The picker starts at today, so an older promise cannot be its first selection: a promise for
    // 3 March opened on 10 March begins at 10 March.
    const QDateTime initial = promise_ && *promise_ >= today ? *promise_ : today;
    auto picking =
        pickDate(this, today, QStringLiteral("العميل وعد يجيب إمتى؟"), initial, today.addDays(365));
    const std::optional<QDateTime> picked = co_await std::move(picking);
    // A cancelled picker changes nothing, and self is null if the sheet went away while the picker
    // was open. A save that began meanwhile is caught by setPromise.
    if (!picked || !self) co_return;
    setPromise(*picked);
}

QCoro::Task<void> InstallmentActionsSheet::pickEditedPaymentDate() {
    if (saving_) co_return;
    QPointer<InstallmentActionsSheet> self(this);
    const QDateTime today = todayOf(Platform::clock().now());
    const QDateTime first = QDate(2015, 1, 1).startOfDay();
    // The recorded day is brought into the picker's range only for display; paymentDate_ keeps its
    // value if the user cancels.
    auto picking = pickDate(this, first, QStringLiteral("الدفعة اتدفعت إمتى؟"),
                            std::clamp(dateOnly(paymentDate_), first, today), today);
    const std::optional<QDateTime> picked = co_await std::move(picking);
    // saving_ is tested again because a save may have started while the picker was open, and this
    // method writes the field directly instead of through a guarded setter.
    if (!picked || !self || saving_) co_return;
    paymentDate_ = dateOnly(*picked);
    refresh();
}

// ---- The view ----

void InstallmentActionsSheet::refreshModeChoice() {
    if (!modeHolder_) return;
    clearLayout(modeHolder_->layout());
    // The label it pointed to was just cleared from the layout.
    modeExplanation_ = nullptr;
    // A text that does not read as money never offers a missed month or a loss.
    const bool readable = !amountText_.trimmed().isEmpty() ? parsedEditAmount().has_value() : true;
    // Hiding the control does not reset mode_: once the text is corrected, the earlier choice
    // shows again. Until then saving is blocked by the amount error.
    modeHolder_->setVisible(readable);
    if (!readable) return;
    const QList<SegmentedChoice::Option> options{
        {QStringLiteral("يتحصّل عادي"), static_cast<int>(OpenChoice::regular)},
        {QStringLiteral("في انتظار الدفع"), static_cast<int>(OpenChoice::pending)},
        {QStringLiteral("خسارة"), static_cast<int>(OpenChoice::writeOff)}};
    auto* choice = new SegmentedChoice(
        QStringLiteral("الشهر ده؟"), options, static_cast<int>(mode_),
        [this](const QVariant& v) { setMode(static_cast<OpenChoice>(v.toInt())); }, modeHolder_);
    choice->setObjectName(QStringLiteral("editMode"));
    modeHolder_->layout()->addWidget(choice);
    modeExplanation_ =
        makeLabel(modeExplanationText(mode_, in_.row), TextToken::detail,
                  mode_ == OpenChoice::writeOff ? AppColor::errorRed : AppColor::muted, modeHolder_,
                  {.name = "editModeExplanation"});
    modeHolder_->layout()->addWidget(modeExplanation_);
}

// Brings the whole sheet in line with its fields; every change ends here. The null tests stand for
// sections that the constructor did not build for this month or these rights.
void InstallmentActionsSheet::refresh() {
    if (amount_) amount_->setErrorText(installmentAmountError().value_or(QString()));
    for (QPushButton* d : dateRows_) {
        d->setText(formatDateArabic(paymentDate_));
        d->setEnabled(!saving_);
    }
    refreshMethodChoices();
    if (correctionNotice_) correctionNotice_->setVisible(lastPaymentEdited());
    if (payNowDetails_) {
        const std::int64_t pay = payNowAmount();
        // An amount above the maximum is still positive, so the error has to be tested as well to
        // hide the details.
        payNowDetails_->setVisible(pay > 0 && !installmentAmountError());
        if (pay > 0) {
            const std::int64_t left = installmentRemaining(in_.row);
            QString t = QStringLiteral("الفلوس هتتحط على قسط ") + QString::number(in_.row.number) +
                        QStringLiteral(" نفسه — مش على أقدم قسط مفتوح. ");
            // With 300 left on the month, paying 200 says that 100 stays open, paying 300 says the
            // month closes, and paying 400 adds that the surplus goes to other months.
            t += pay < left ? QStringLiteral("هيفضل باقي ") + formatMoney(left - pay)
                            : QStringLiteral("الشهر هيتقفل");
            t += pay > left ? QStringLiteral(
                                  "، والزيادة هتسدّ شهور متعلّقة تانية أو تتخصم من آخر "
                                  "قسط.")
                            : QStringLiteral(".");
            clearLayout(payNowNotice_->layout());
            InfoBox* box = notice(t, NoticeKind::success, payNowNotice_);
            box->setObjectName(QStringLiteral("editPayNowNotice"));
            payNowNotice_->layout()->addWidget(box);
        }
    }
    refreshModeChoice();
    // The clear button and the note field are made together, so testing one covers both; the same
    // holds for the promise button and its clear button below.
    if (noteClear_) {
        noteClear_->setVisible(!note_->toPlainText().isEmpty());
        noteClear_->setEnabled(!saving_);
    }
    if (note_) note_->setReadOnly(saving_);
    if (promiseRow_) {
        promiseRow_->setText(promise_ ? formatDateArabic(*promise_) : QStringLiteral("مفيش وعد"));
        // Without a promise it is still a choice to open: the look of a field's picker, never
        // the grey of a button that cannot be pressed.
        setButtonLook(promiseRow_,
                      promise_ ? ButtonVariant::promiseHeld() : ButtonVariant::fieldPicker());
        promiseRow_->setEnabled(!saving_);
        promiseClear_->setVisible(promise_.has_value());
        promiseClear_->setEnabled(!saving_);
    }
    save_->setText(saving_ ? QStringLiteral("بيتحفظ...") : QStringLiteral("احفظ التعديل"));
    // Evaluated last from all the fields, so one call decides whether the button can be pressed
    // after any change.
    save_->setEnabled(canSaveInstallmentEdit());
    later_->setEnabled(!saving_);
}

QCoro::Task<void> InstallmentActionsSheet::saveInstallmentEdit() {
    // The button state is not relied on: this method can also be called directly, so it tests the
    // same condition itself.
    if (!canSaveInstallmentEdit()) co_return;
    InstallmentEdit edit;
    edit.contractId = in_.contractId;
    edit.number = in_.row.number;
    edit.method = method_;
    edit.paidAt = paymentDate_;
    const bool corrected = lastPaymentEdited();
    // The two kinds of money exclude each other. When a correctable payment is left as it was,
    // payNowAmount gives 0, so a save of the note alone carries an amount of 0 and no payment id.
    if (corrected) {
        edit.correctedPaymentId = in_.editablePayment->id;
        edit.amount = parsedEditAmount().value_or(0);
    } else {
        edit.amount = payNowAmount();
    }
    // These parts are filled only if changed; the rights below are chosen by whether they hold a
    // value.
    if (monthModeChanged()) edit.mode = mode_;
    if (installmentNoteChanged()) edit.note = note_->toPlainText().trimmed();
    if (promiseChanged()) edit.promise = promise_;

    // The rights each step needs, asked again at the press.
    const bool needsEdit = corrected || edit.mode.has_value();
    // A correction counts as editing the contract, not as recording a payment, although it carries
    // an amount. Correcting 500 to 450 asks for the edit right alone; adding a note to that asks
    // for both, and a note by itself asks only for the right to record payments.
    const bool needsRecord = edit.amount >= 1 && !corrected;
    const bool needsNoteRight = edit.note.has_value() || edit.promise.has_value();
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    if (needsEdit)
        action.rights.push_back(
            {Permission::editContracts, QStringLiteral("تعديل العقود مش من صلاحياتك.")});
    if (needsRecord || needsNoteRight)
        action.rights.push_back(
            {Permission::recordPayments, QStringLiteral("تسجيل الدفع مش من صلاحياتك.")});
    // saving_ changes through this pointer, and showBusy then redraws the sheet, which reads the
    // flag itself.
    action.busy = &saving_;
    action.committed = &saved_;
    action.showBusy = [this](bool) { refresh(); };
    auto writing = runWriteAction(
        std::move(action),
        [this, edit] {
            // The leading :: selects the free function; the plain name would find this member
            // function.
            return ::saveInstallmentEdit(scope_.database(), edit, logUserName(scope_),
                                         Platform::clock().now());
        },
        [this](const InstallmentEditOutcome& outcome) {
            // Taken before the sheet closes, because the message is shown on the window after the
            // sheet has been popped.
            QWidget* window = this->window();
            popWithTrue(this);
            // A save with nothing to tell closes quietly; otherwise the style of the message
            // depends on whether money moved.
            if (outcome.message.isEmpty()) return;
            if (outcome.moneyMoved)
                showSuccessSnack(window, outcome.message);
            else
                showInfoSnack(window, outcome.message);
        });
    co_await std::move(writing);
}

// Returns true when the sheet closed after a save, and false when the user declined or closed it
// without an answer. bundle and row are read only before the first suspension, to build the
// sheet's own input, so they need not outlive the wait.
QCoro::Task<bool> openInstallmentActionsSheet(AppScope& scope, QWidget* context, bool mayCollect,
                                              bool mayEditContracts, const ContractBundle& bundle,
                                              const ScheduleRow& row) {
    auto* sheet = new InstallmentActionsSheet(
        scope, installmentActionsInput(mayCollect, mayEditContracts, bundle, row));
    auto showing = showBottomSheet<bool>(context, sheet, QColor::fromRgb(AppColor::page));
    const std::optional<bool> answer = co_await std::move(showing);
    co_return answer.value_or(false);
}
