/*
 * Lays out the note card of a contract and carries out the database writes its buttons lead to.
 * The constructor works from one bundle: it looks up the pending note, builds the field with its
 * clear button, and adds the promise block when there is a month to promise for. Edits and taps
 * leave through the Actions callbacks, so the owner keeps the text and decides when to write. The
 * three coroutines at the end do the writing: each passes a noteWrite action to runWriteAction,
 * and pickPromiseDate does so by way of applyPromiseDate.
 */
#include "sales/ui/CollectNoteSection.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "engine/MonthActions.h"
#include "engine/PaymentNotes.h"
#include "home/DataChanged.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "sales/CollectPreview.h"
#include "sales/ui/ContractViews.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"

namespace {

// The promise block: a rounded outline holding the promise (or "no promise") that opens the
// day picker when tapped, with a button that takes a held promise off.
class PromiseBlock : public TapSurface {
  public:
    // While a write runs, the surface gets an empty function in place of pick, so a tap has
    // nothing to start. A promised row must carry its promisedAt, since it is dereferenced here
    // without a test.
    PromiseBlock(const std::optional<ScheduleRow>& promised, const QDateTime& today, bool saving,
                 std::function<void()> pick, std::function<void()> remove, QWidget* parent)
        : TapSurface(saving ? std::function<void()>{} : std::move(pick), parent),
          outline_(promised ? AppColor::warningAmber : AppColor::border) {
        // Without a promise the block is still a choice to open: navy, never the grey of a
        // control that cannot be pressed.
        setObjectName(QStringLiteral("collect-promise"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::lNudge, Space::s, Space::sNudge, Space::s);
        row->setSpacing(Space::mNudge);
        const QRgb iconColor = promised ? AppColor::warningAmber : AppColor::darkNavy;
        row->addWidget(
            new IconLabel(Glyph::handshake, IconSize::xl, QColor::fromRgb(iconColor), this));
        row->addWidget(makeLabel(promised ? promiseText(*promised->promisedAt, today)
                                          : QStringLiteral("وعد يجيب يوم — مفيش وعد"),
                                 promised ? TextToken::promiseLine : TextToken::promiseNone,
                                 QColor::fromRgb(iconColor), this, {.name = "promiseText"}),
                       1);
        // The take-off button exists only with a held promise. It is a child with its own click,
        // apart from the tap on the block that opens the day picker.
        if (promised) {
            auto* off = new QToolButton(this);
            off->setObjectName(QStringLiteral("removePromiseButton"));
            off->setToolTip(QStringLiteral("شيل الوعد"));
            off->setAutoRaise(true);
            off->setIcon(
                glyphIcon(Glyph::close, IconSize::l, QColor::fromRgb(AppColor::warningAmber)));
            off->setEnabled(!saving);
            connect(off, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
            row->addWidget(off);
        }
        // Keeps the promised day readable on the widget itself, apart from the wording of the
        // label; without a promise the property stays unset.
        if (promised) setProperty("promisedAt", *promised->promisedAt);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgb(outline_), 1));
        p.setBrush(pressed_ ? withOpacity(outline_, 0.08) : QColor(Qt::transparent));
        // A one pixel pen is centred on the path, so the path is moved in by half a pixel. In a
        // widget 100 wide it runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100; on
        // the bare rect its outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::xlNudge,
                          Radius::xlNudge);
    }

  private:
    QRgb outline_;
};

// A write of the note card: the signed-in user may still collect; its outcome in a navy snack.
WriteAction noteWrite(AppScope& scope, QWidget* context, QString done) {
    // No busy or committed flag is set here, so these writes leave the saving state of the collect
    // page alone.
    WriteAction action;
    action.scope = &scope;
    action.view = context;
    action.rights = {{Permission::recordPayments, QStringLiteral("تسجيل الأقساط مش من صلاحياتك.")}};
    action.successText = std::move(done);
    action.successColour = QColor::fromRgb(AppColor::darkNavy);
    return action;
}

}  // namespace

CollectNoteSection::CollectNoteSection(const ContractBundle& bundle, const QString& noteText,
                                       bool saving, const QDateTime& today, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), saving_(saving) {
    // This one lookup decides the origin line, the font, the help text, the icon and the amber
    // fill, which keeps them in agreement.
    const std::optional<ScheduleRow> pending = pendingNoteRow(bundle.rows);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    if (pending) {
        QString origin = QStringLiteral("اتكتبت على قسط ") + QString::number(pending->number);
        // The day is added only when the month has a paidAt; otherwise the line ends with the
        // month's number.
        if (pending->paidAt) origin += QStringLiteral(" — ") + formatDateArabic(*pending->paidAt);
        QLabel* line =
            makeLabel(origin, TextToken::collectNoteOrigin, AppColor::warningAmber, body);
        line->setObjectName(QStringLiteral("noteOrigin"));
        v->addWidget(line);
    }
    v->addLayout(buildNoteField(noteText, pending.has_value(), body));
    QLabel* help = makeLabel(
        pending ? QStringLiteral("بتفضل هنا كل مرة تفتح الشاشة دي مع العميل ده، لحد ما تغيّرها أو "
                                 "تمسحها.")
                : QStringLiteral("اختيارية. لو كتبتها هتفضل ظاهرة هنا كل مرة لحد ما تغيّرها أو "
                                 "تمسحها، ومكتوبة على القسط في جدول أقساطه."),
        TextToken::collectHint, AppColor::muted, body);
    help->setObjectName(QStringLiteral("noteHelp"));
    v->addWidget(help);
    // The same test guards applyPromiseDate, so the block is offered only where a write would find
    // its row.
    if (promiseTargetOf(bundle)) {
        v->addSpacing(Space::sNudge);
        v->addWidget(buildPromiseBlock(bundle, today));
    }
    SectionCard::Options options;
    options.title = QStringLiteral("ملاحظة على العميل");
    options.icon = pending ? Glyph::pendingActions : Glyph::stickyNote;
    if (pending) options.fill = QColor::fromRgb(AppColor::paleAmber);
    auto* card = new SectionCard(options, body, this);
    card->setObjectName(QStringLiteral("collectNoteCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    setObjectName(QStringLiteral("collectNoteSection"));
    // Runs once the field holds its text and the clear button exists; both come from
    // buildNoteField above.
    refreshClearButton();
}

// The note field, two lines high in its font, with the clear button beside it.
QHBoxLayout* CollectNoteSection::buildNoteField(const QString& noteText, bool pending,
                                                QWidget* body) {
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(Space::sNudge);
    field_ = makeTextArea({.hint = QStringLiteral("اكتب ملاحظتك هنا"), .name = "installment-note"},
                          body);
    // The text goes in before textChanged is connected, so filling the field neither cuts the note
    // nor reports it to the owner as an edit.
    field_->setPlainText(noteText);
    // Tab moves on to the next control instead of putting a tab character into the note.
    field_->setTabChangesFocus(true);
    const TextStyle& style = pending ? TextToken::collectNotePending : TextToken::collectNote;
    setFieldFont(field_, style);
    const int line = QFontMetrics(appFont(style)).lineSpacing();
    // Two lines of the chosen font plus a fixed allowance: with a line spacing of 20 the field is
    // 40 plus Space::xlNudge high. The font must therefore be settled before the height.
    field_->setFixedHeight(line * 2 + Space::xlNudge);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { keepNoteShort(); });
    fieldRow->addWidget(field_, 1);
    clear_ = new QToolButton(body);
    clear_->setObjectName(QStringLiteral("clearNoteButton"));
    clear_->setToolTip(QStringLiteral("امسح الملاحظة"));
    clear_->setAutoRaise(true);
    clear_->setIcon(glyphIcon(Glyph::close, IconSize::l, QColor::fromRgb(AppColor::muted)));
    clear_->setEnabled(!saving_);
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (actions_.clearNote) actions_.clearNote();
    });
    fieldRow->addWidget(clear_, 0, Qt::AlignTop);
    return fieldRow;
}

// Two lines at most, 200 characters at most: a longer text is cut back as it is typed.
void CollectNoteSection::keepNoteShort() {
    QString text = field_->toPlainText();
    // Without a break the inner search gives -1, so the outer one starts at 0 and finds none
    // either. In "a\nb\nc" the breaks are at 1 and 3, and cutting at 3 leaves "a\nb". Only typed
    // breaks count, not lines wrapped by the field.
    const qsizetype secondBreak = text.indexOf(u'\n', text.indexOf(u'\n') + 1);
    bool cut = false;
    if (text.indexOf(u'\n') >= 0 && secondBreak >= 0) {
        text.truncate(secondBreak);
        cut = true;
    }
    // Measured after the line cut, so a text may be shortened by both rules; 205 characters become
    // the first 200.
    if (text.size() > maxNoteLength) {
        text.truncate(maxNoteLength);
        cut = true;
    }
    if (cut) {
        // With signals blocked, setPlainText does not call this method again. It also puts the
        // cursor back at the start, hence the move to the end so that typing goes on where it was.
        const QSignalBlocker block(field_);
        field_->setPlainText(text);
        field_->moveCursor(QTextCursor::End);
    }
    refreshClearButton();
    // The owner gets the text as it stands after cutting, not yet trimmed, and once for each
    // change.
    if (actions_.noteEdited) actions_.noteEdited(text);
}

QWidget* CollectNoteSection::buildPromiseBlock(const ContractBundle& bundle,
                                               const QDateTime& today) {
    // The block shows the row that already holds a promise, which may be none. The callbacks are
    // tested when tapped, because calling an empty std::function throws. saving_ is the value from
    // construction, so a later change of it does not reach the block.
    return new PromiseBlock(
        firstOpenPromisedRow(bundle.rows), today, saving_,
        [this] {
            if (actions_.pickPromise) actions_.pickPromise();
        },
        [this] {
            if (actions_.removePromise) actions_.removePromise();
        },
        this);
}

void CollectNoteSection::refreshClearButton() {
    // buildNoteField sets field_ before clear_, so testing clear_ covers both pointers.
    if (clear_) clear_->setVisible(!field_->toPlainText().isEmpty());
}

QCoro::Task<> clearCollectNote(AppScope& scope, QPointer<QWidget> context, std::int64_t contractId,
                               std::optional<std::int64_t> number) {
    // Without a month number there is no stored note to clear, and no snack bar appears.
    if (!number) co_return;
    AppDatabase& db = scope.database();
    const std::int64_t n = *number;
    auto writing = runWriteAction(
        noteWrite(scope, context, QStringLiteral("الملاحظة اتمسحت")), [&db, contractId, n] {
            // The note is cleared by writing an empty text to that month. The ids are copied into
            // the inner function, so it does not lean on this coroutine's variables.
            return db.run(
                [contractId, n](Db& d) { return setInstallmentNote(d, contractId, QString(), n); });
        });
    co_await std::move(writing);
}

// The bundle is taken by value because the coroutine waits for the user, and the caller's copy may
// be replaced by a reload meanwhile.
QCoro::Task<> pickPromiseDate(AppScope& scope, QPointer<QWidget> context, ContractBundle bundle) {
    if (!context) co_return;
    const QDateTime day = today();
    const std::optional<ScheduleRow> held = firstOpenPromisedRow(bundle.rows);
    QDateTime initial = held ? dateOnly(*held->promisedAt) : day;
    // A promise whose day has passed lies before the first day offered. One made for three days
    // ago opens the picker on today instead.
    if (initial < day) initial = day;
    const std::optional<QDateTime> chosen =
        co_await pickDate(context, day, QStringLiteral("العميل وعد يجيب إمتى؟"), initial,
                          day.date().addDays(365).startOfDay());
    // No day was chosen, or the widget went away while the picker was open; either way the stored
    // promise stays as it was.
    if (!chosen || !context) co_return;
    co_await applyPromiseDate(scope, context, std::move(bundle), dateOnly(*chosen));
}

QCoro::Task<> applyPromiseDate(AppScope& scope, QPointer<QWidget> context, ContractBundle bundle,
                               OptDateTime date) {
    // The target is worked out from the bundle rather than passed in, so picking a day and taking
    // a promise off reach the row by the same rule.
    const std::optional<ScheduleRow> target = promiseTargetOf(bundle);
    if (!target) co_return;
    AppDatabase& db = scope.database();
    const std::int64_t contractId = bundle.contract.id;
    const std::int64_t number = target->number;
    // A missing date means removal, and it picks the message here just as it is handed on to
    // setInstallmentPromise below.
    const QString done = date ? QStringLiteral("اتسجّل: وعد يجيب ") + formatDateArabic(*date)
                              : QStringLiteral("الوعد اتشال");
    auto writing = runWriteAction(noteWrite(scope, context, done), [&db, contractId, number, date] {
        return db.run([contractId, number, date](Db& d) {
            return setInstallmentPromise(d, contractId, number, date);
        });
    });
    co_await std::move(writing);
}
