/*
 * Builds the view of one contract and sends the user's taps to the sheets that change it. A
 * watched bundle drives the page, and the loading, error and data views each start with an app
 * bar. The data view queues card builders on building_; they share one copied bundle and must run
 * in list order, because the month tiles go into a card made by an earlier step. The two menus
 * copy the bundle before waiting on a sheet, then check that the page still exists. The note's
 * draft, saved text and busy flag are members, so a rebuild can restore them.
 */
#include "sales/ui/ContractPage.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "documents/PaymentReceipt.h"
#include "documents/ui/DocumentActions.h"
#include "engine/Plan.h"
#include "engine/RescheduleOps.h"
#include "home/DataChanged.h"
#include "kit/BottomSheet.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ContractBundleProvider.h"
#include "sales/ui/ContractSheets.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/InstallmentActionsSheet.h"
#include "sales/ui/InstallmentTile.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

// The switch has no default, so a compiler with switch warnings on can point out a new PaymentKind
// that is not handled. The installment case breaks out to the return below the switch, and a value
// outside the enumerators would end there too.
QString kindLabel(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::downPayment:
            return QStringLiteral("مقدم");
        case PaymentKind::lateFee:
            return QStringLiteral("غرامة");
        case PaymentKind::installment:
            break;
    }
    return QStringLiteral("قسط");
}

// The name becomes the row's object name through fromLatin1, so it must be plain Latin text. It
// need not be unique: the rows of the payments card share one name.
LabelValueRow* addLine(QVBoxLayout* column, const char* name, const QString& label,
                       const QString& value, bool bold = false, QRgb color = AppColor::darkNavy) {
    auto* row = new LabelValueRow(label, value, QColor::fromRgb(color), bold);
    row->setObjectName(QString::fromLatin1(name));
    // Values include free text such as the device and supplier names. Plain text format makes the
    // label show a name that contains tags letter for letter, where automatic detection could take
    // it for rich text.
    row->valueView()->setTextFormat(Qt::PlainText);
    column->addWidget(row);
    return row;
}

// Where the customer stands.
QWidget* contractStandingCard(const ContractStats& st) {
    SectionColumn standing =
        sectionColumn(QStringLiteral("الموقف"), Glyph::info, "contractStanding");
    // A remainder of 0 or less takes the green settled line, while 1 is already shown as money
    // owed. The paid and closed-months rows follow in both cases; the overdue row needs an amount
    // above 0.
    if (st.remaining < 1)
        addLine(standing.column, "remainingLine", QStringLiteral("خلص عليه"),
                QStringLiteral("مفيش"), true, AppColor::successGreen);
    else
        addLine(standing.column, "remainingLine", QStringLiteral("الباقي على العميل"),
                formatMoneyExact(st.remaining), true);
    addLine(standing.column, "paidOnRowsLine", QStringLiteral("المدفوع من الأقساط"),
            formatMoneyExact(st.totalPaid));
    addLine(standing.column, "closedMonthsLine", QStringLiteral("الأقساط اللي اتدفعت"),
            countText(st.closedCount) + QStringLiteral(" من ") + countText(st.rowCount));
    if (st.overdueAmount > 0)
        addLine(standing.column, "overdueLine", QStringLiteral("المتأخر"),
                formatMoneyExact(st.overdueAmount), true, AppColor::errorRed);
    return standing.card;
}

// How the price was made.
QWidget* contractPriceCard(const Contract& c) {
    SectionColumn price =
        sectionColumn(QStringLiteral("تفاصيل السعر"), Glyph::payments, "contractPrice");
    addLine(price.column, "cashPriceLine", QStringLiteral("سعر الجهاز"),
            formatMoneyExact(c.cashPrice));
    // A cash sale keeps the amount paid in downPayment, so that field is shown as paid and the
    // card ends here. The financed, interest and total rows below are for instalment contracts.
    if (c.saleKind == SaleKind::cash) {
        addLine(price.column, "cashPaidLine", QStringLiteral("المدفوع"),
                formatMoneyExact(c.downPayment), true);
        return price.card;
    }
    addLine(price.column, "downPaymentLine", QStringLiteral("المقدم المدفوع"),
            minusSign() + u' ' + formatMoneyExact(c.downPayment));
    addLine(price.column, "financedLine", QStringLiteral("الباقي بعد المقدم"),
            formatMoneyExact(c.financed));
    if (c.interestAmount > 0)
        addLine(price.column, "interestLine", interestLabel(c.interestMode, c.interestValue),
                QStringLiteral("+ ") + formatMoneyExact(c.interestAmount));
    addLine(price.column, "totalDeferredLine", QStringLiteral("إجمالي الأقساط"),
            formatMoneyExact(c.totalDeferred) + QStringLiteral(" — القسط ") +
                formatMoneyExact(c.installmentAmount),
            true);
    // This total is summed here from two stored figures: 2000 down and 9600 deferred give 11600.
    // The other amounts on the card are printed as the contract holds them.
    addLine(price.column, "grandTotalLine", QStringLiteral("الإجمالي الكلي"),
            formatMoneyExact(c.downPayment + c.totalDeferred), true);
    return price.card;
}

// The payments received, oldest first.
QWidget* contractPaymentsCard(const ContractBundle& b) {
    SectionColumn paid =
        sectionColumn(QStringLiteral("الدفعات المستلمة"), Glyph::receiptLong, "contractPayments");
    if (b.payments.empty()) {
        auto* none = makeLabel(QStringLiteral("لسه مستلمتش أي دفعة على السلعة دي."),
                               TextToken::detail, AppColor::muted);
        none->setObjectName(QStringLiteral("noPayments"));
        paid.column->addWidget(none);
        return paid.card;
    }
    // The sort works on a copy because the bundle is const, and because the menus below depend on
    // its own order when they take the first payment as the newest. The stable sort leaves
    // payments with an equal paidAt in the order the bundle gave them.
    std::vector<Payment> payments = b.payments;
    std::stable_sort(payments.begin(), payments.end(),
                     [](const Payment& a, const Payment& p) { return a.paidAt < p.paidAt; });
    // The sum runs over the same list as the rows, so late fees are part of it. A down payment of
    // 500, an instalment of 200 and a fee of 20 give 720.
    std::int64_t total = 0;
    for (const Payment& p : payments) {
        total += p.amount;
        addLine(paid.column, "paymentLine",
                kindLabel(p.kind) + QStringLiteral(" • ") + formatDateArabic(p.paidAt),
                formatMoneyExact(p.amount));
    }
    paid.column->addWidget(makeDivider());
    addLine(paid.column, "paymentsTotalLine", QStringLiteral("الإجمالي المستلم"),
            formatMoneyExact(total), true);
    return paid.card;
}

}  // namespace

// The current user is watched beside the bundle because the app bar, the month tiles and the note
// block depend on permissions. The closing rebuild makes the first view. It runs in this
// constructor's body, where virtual calls already reach the overrides of this class.
CustomerFileContractSheet::CustomerFileContractSheet(AppScope& scope, std::int64_t contractId,
                                                     QString title, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      title_(std::move(title)),
      bundle_(contractBundleProvider(scope, contractId)) {
    setObjectName(QStringLiteral("contractPage"));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    watch(bundle_.get());
    watch(&currentUserProvider(scope));
    rebuild();
}

ViewState CustomerFileContractSheet::state() {
    return stateKeepingData(bundle_->state());
}

// A null bundle, as in the loading and error views, gives a bar with the title and no buttons.
// With a bundle, the documents button is there for every user, while the actions and edit buttons
// need editContracts. The click handlers keep no pointer to the bundle; the two menus read the
// current one when tapped.
void CustomerFileContractSheet::addAppBar(QVBoxLayout* column, const ContractBundle* bundle) {
    QList<QWidget*> actions;
    if (bundle) {
        QToolButton* papers =
            appBarIconButton(Glyph::receiptLong, QStringLiteral("contractDocumentsButton"),
                             QStringLiteral("كشف الحساب والإيصالات"));
        connect(papers, &QToolButton::clicked, this, [this] { openContractDocuments(); });
        actions << papers;
    }
    if (bundle && hasPermission(scope_, Permission::editContracts)) {
        QToolButton* more = appBarIconButton(Glyph::tune, QStringLiteral("contractActionsButton"),
                                             QStringLiteral("إجراءات العقد"));
        connect(more, &QToolButton::clicked, this, [this] { openContractActions(); });
        actions << more;
        QToolButton* edit = appBarIconButton(Glyph::edit, QStringLiteral("editContractButton"),
                                             QStringLiteral("تعديل السلعة وحسابها"));
        connect(edit, &QToolButton::clicked, this,
                [this] { openContractEdit(scope_, this, contractId_); });
        actions << edit;
    }
    column->addWidget(buildGradientAppBar(contractPageTitle(bundle, title_), actions));
}

void CustomerFileContractSheet::buildLoading(QVBoxLayout* column) {
    // Steps still queued by an earlier buildData insert into the layout of that build. They are
    // cancelled before this view takes its place, so that none of them runs against widgets that
    // are gone.
    building_.cancel();
    addAppBar(column, nullptr);
    QWidget* spinner = makeSpinner(this);
    spinner->setObjectName(QStringLiteral("contractLoading"));
    column->addWidget(spinner, 1, Qt::AlignCenter);
}

void CustomerFileContractSheet::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    building_.cancel();
    addAppBar(column, nullptr);
    column->addWidget(contractErrorBody(failure, "contractError"), 1);
}

void CustomerFileContractSheet::buildData(QVBoxLayout* column) {
    // This build is reached for a state that carries data, so the value is dereferenced without a
    // test. The reference serves this call alone; the queued steps use the copy made below.
    const ContractBundle& b = *bundle_->state().valueOrNull();
    addAppBar(column, &b);

    const ScrollingColumn list = buildScrollingColumn(Space::m, Size::columnMaxWidth, this);
    list.scroll->setObjectName(QStringLiteral("contractList"));
    paintOnlyWhatGrows(list);
    column->addWidget(list.scroll, 1);

    // The note block at once (a rebuild gives the focus back to its editor), the cards above
    // it a card (a month) at a time over a few turns, each put in before it.
    QVBoxLayout* cards = list.column;
    cards->addWidget(itemNoteBlock(b.contract));
    cards->addSpacing(Space::xxl);
    cards->addStretch(1);
    // The note card, the spacing and the stretch are the last three items, so count() - 3 is the
    // note's index. With nothing else in the column, the first card goes in at 0 (3 - 3) and the
    // second at 1 (4 - 3), which keeps the cards in step order above the note. An item appended
    // after the stretch would need a different number here.
    const auto put = [cards](QWidget* card) {
        cards->insertWidget(cards->count() - 3, card);
        return card;
    };
    // A copy: the cards are built over a few turns, and the provider may take new data meanwhile
    // (the page is then built again).
    const auto d = std::make_shared<const ContractBundle>(b);
    // Empty until the fourth step fills it. The month, hint and show steps reach the card through
    // this shared pointer and dereference it without a test, so the schedule step must stay ahead
    // of them.
    const auto schedule = std::make_shared<SectionColumn>();
    std::vector<std::function<QWidget*()>> parts = {
        [put, d] { return put(contractStandingCard(d->stats)); },
        [put, d] { return put(contractPriceCard(d->contract)); },
        [this, put, d] { return put(itemCard(d->contract)); },
        [put, schedule] {
            *schedule = sectionColumn(QStringLiteral("جدول الأقساط"), Glyph::calendarMonth,
                                      "contractSchedule");
            // Shown once its months are in: a card on screen that grows by a month a turn
            // would be painted again, shadow and all, at every turn.
            put(schedule->card)->hide();
            return schedule->card;
        }};
    // The clock and the two rights are read once, so months built in different turns are judged by
    // the same moment and the same permissions. The tiles carry these rights on to openMonthSheet.
    const QDateTime today = Platform::clock().now();
    const bool canRecord = hasPermission(scope_, Permission::recordPayments);
    const bool canEdit = hasPermission(scope_, Permission::editContracts);
    // One step a month, in the order of the bundle's rows. A step holds the index and the shared
    // copy, so it stays valid if the provider replaces its data between turns.
    for (std::size_t i = 0; i < d->rows.size(); ++i)
        parts.push_back([this, d, schedule, i, today, canRecord, canEdit] {
            QWidget* tile = monthTile(*d, d->rows[i], today, canRecord, canEdit);
            schedule->column->addWidget(tile);
            return tile;
        });
    // The hint invites a tap, so it needs a right that makes the tiles answer one, and at least
    // one month to tap.
    if ((canRecord || canEdit) && !d->rows.empty())
        parts.push_back([schedule] {
            auto* hint = makeLabel(QStringLiteral("دوس على أي قسط تعدّله أو تكتب عليه ملاحظة."),
                                   TextToken::caption, AppColor::muted);
            hint->setObjectName(QStringLiteral("scheduleHint"));
            schedule->column->addWidget(hint);
            return hint;
        });
    parts.push_back([schedule] {
        schedule->card->show();
        return schedule->card;
    });
    parts.push_back([put, d] { return put(contractPaymentsCard(*d)); });
    // With 12 months and a user who may record payments there are 19 steps: 4 cards, 12 months,
    // the hint, the step that shows the schedule and the payments card. Without either right there
    // are 18. The list is shared by pointer, so copying the callback does not copy the steps.
    auto shared = std::make_shared<const std::vector<std::function<QWidget*()>>>(std::move(parts));
    building_.start(shared->size(), [shared](std::size_t i) { return (*shared)[i](); });
}

// The item.
QWidget* CustomerFileContractSheet::itemCard(const Contract& c) {
    SectionColumn item =
        sectionColumn(QStringLiteral("بيانات السلعة"), Glyph::storefront, "contractItem");
    addLine(item.column, "itemNameLine", QStringLiteral("الاسم"), c.deviceName, true);
    // Serial and supplier are optional, and text made of spaces counts as missing, so the row is
    // left out instead of standing there blank.
    if (c.deviceSerial && !c.deviceSerial->trimmed().isEmpty())
        addLine(item.column, "serialLine", QStringLiteral("السيريال"), isolateLtr(*c.deviceSerial));
    if (c.supplierName && !c.supplierName->trimmed().isEmpty())
        addLine(item.column, "supplierLine", QStringLiteral("المورّد"), *c.supplierName);
    addLine(item.column, "saleDateLine", QStringLiteral("تاريخ البيع"),
            formatDateArabic(c.saleDate));
    if (c.saleKind == SaleKind::installment)
        addLine(item.column, "dueDayLine", QStringLiteral("موعد القسط"),
                QStringLiteral("يوم ") + QString::number(c.dueDay) + QStringLiteral(" من كل شهر"));
    return item.card;
}

// One month of the schedule.
QWidget* CustomerFileContractSheet::monthTile(const ContractBundle& b, const ScheduleRow& r,
                                              const QDateTime& today, bool canRecord,
                                              bool canEdit) {
    InstallmentTile::Options options;
    options.closedByReschedule = wasClosedByReschedule(b, r.number);
    // Without either right the tile gets no callbacks at all. With one, the handler takes the
    // month's number by value and not the row, since the row belongs to a bundle that may be
    // replaced before the tap.
    if (canRecord || canEdit) {
        // The month's sheet, on the bundle as it is when the month is tapped.
        const std::int64_t number = r.number;
        const auto open = [this, canRecord, canEdit, number] {
            openMonthSheet(canRecord, canEdit, number);
        };
        options.onTap = open;
        options.onEdit = open;
    }
    auto* tile = new InstallmentTile(r, today, options);
    tile->setObjectName(QStringLiteral("installmentTile"));
    return tile;
}

QWidget* CustomerFileContractSheet::itemNoteBlock(const Contract& contract) {
    SectionColumn block =
        sectionColumn(QStringLiteral("ملاحظة على السلعة"), Glyph::edit, "contractItemNote");
    // The saved text follows the contract on a rebuild, except during a save. The bundle may then
    // still hold the old note, and the button logic compares against savedNote_.
    if (!savingNote_) savedNote_ = contract.notes;
    // Users without the right see the note as a label, or just the card's title when it is blank.
    // No editor or buttons are made for them, so refreshNoteButtons finds nothing to update.
    if (!hasPermission(scope_, Permission::editContracts)) {
        if (contract.notes && !contract.notes->trimmed().isEmpty()) {
            auto* text = makeLabel(*contract.notes, TextToken::detail, AppColor::darkNavy);
            text->setObjectName(QStringLiteral("itemNoteText"));
            block.column->addWidget(text);
        }
        return block.card;
    }
    auto* editor =
        makeTextArea({.hint = QStringLiteral("اكتب ملاحظة على السلعة"), .name = "itemNoteEditor"});
    // The text goes in before textChanged is connected. The other way round, filling the editor
    // would run the handler and turn the saved note into a draft.
    editor->setPlainText(noteDraft_ ? *noteDraft_ : savedNote_.value_or(QString()));
    editor->setFixedHeight(Size::noteField);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        noteDraft_ = editor->toPlainText();
        refreshNoteButtons();
    });
    block.column->addWidget(editor);
    auto* buttons = new QHBoxLayout;
    QPushButton* save =
        filledButton(savingNote_ ? QStringLiteral("بيحفظ...") : QStringLiteral("احفظ"),
                     AppColor::successGreen, std::nullopt);
    save->setObjectName(QStringLiteral("itemNoteSave"));
    connect(save, &QPushButton::clicked, this, [this] { submitNoteSheet(); });
    QPushButton* cancel =
        flatTextButton(QStringLiteral("إلغاء"), QColor::fromRgb(AppColor::muted), true);
    cancel->setObjectName(QStringLiteral("itemNoteCancel"));
    // Dropping the draft first lets the rebuild fill the editor from the saved note again.
    connect(cancel, &QPushButton::clicked, this, [this] {
        noteDraft_.reset();
        rebuild();
    });
    // An empty draft differs from no draft: a user who cleared the text has a draft of "", which
    // counts as a change from a saved "box", while no draft means the saved note stands. Both
    // sides are trimmed, so "box " against "box" is no change and the buttons stay hidden.
    const QString shown = (noteDraft_ ? *noteDraft_ : savedNote_.value_or(QString())).trimmed();
    const bool changed = shown != savedNote_.value_or(QString()).trimmed();
    save->setVisible(changed || savingNote_);
    cancel->setVisible(changed || savingNote_);
    save->setEnabled(!savingNote_);
    cancel->setEnabled(!savingNote_);
    buttons->addWidget(save, 1);
    buttons->addWidget(cancel);
    block.column->addLayout(buttons);
    return block.card;
}

// Updates the existing buttons instead of rebuilding, so the editor keeps its cursor while the
// user types. The comparison must match the one in itemNoteBlock, or the buttons would change at
// the next rebuild with no new input.
void CustomerFileContractSheet::refreshNoteButtons() {
    const QString typed =
        noteDraft_ ? noteDraft_->trimmed() : savedNote_.value_or(QString()).trimmed();
    const bool changed = typed != savedNote_.value_or(QString()).trimmed();
    for (const char* name : {"itemNoteSave", "itemNoteCancel"})
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name))) {
            b->setVisible(changed || savingNote_);
            b->setEnabled(!savingNote_);
        }
}

QCoro::Task<void> CustomerFileContractSheet::submitNoteSheet() {
    const QString trimmed = (noteDraft_ ? *noteDraft_ : savedNote_.value_or(QString())).trimmed();
    // The note is fixed here, and the write and the success step share this captured value, so
    // typing during the save does not alter what is stored. Blank text becomes an empty OptText,
    // and the success message then says that the note was erased.
    const OptText note = trimmed.isEmpty() ? OptText() : OptText(trimmed);
    WriteAction action = contractWrite(scope_, this);
    action.busy = &savingNote_;
    action.showBusy = [this](bool) { refreshNoteButtons(); };
    action.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    action.successText =
        trimmed.isEmpty() ? QStringLiteral("الملاحظة اتمسحت") : QStringLiteral("الملاحظة اتحفظت");
    auto writing = runWriteAction(
        std::move(action),
        [this, note] {
            return saveItemNote(scope_.database(), logUserName(scope_), contractId_, note);
        },
        [this, note] {
            // The saved text is updated before the draft is dropped and the buttons are checked.
            // With no draft, the check compares the saved note with itself and finds no change.
            savedNote_ = note;
            noteDraft_.reset();
            refreshNoteButtons();
        });
    co_await std::move(writing);
}

QCoro::Task<void> CustomerFileContractSheet::openMonthSheet(bool canRecord, bool canEdit,
                                                            std::int64_t number) {
    const ContractBundle* loaded = bundle_->currentValue();
    if (!loaded) co_return;
    // The copy lives in the coroutine frame across the wait, and row is an iterator into it, so
    // both stay valid if the provider reloads while the sheet is open. A month number that is no
    // longer in the schedule ends the handler quietly.
    const ContractBundle b = *loaded;
    const auto row = std::find_if(b.rows.begin(), b.rows.end(),
                                  [number](const ScheduleRow& r) { return r.number == number; });
    if (row == b.rows.end()) co_return;
    auto showing = openInstallmentActionsSheet(scope_, this, canRecord, canEdit, b, *row);
    co_await std::move(showing);
}

QCoro::Task<void> CustomerFileContractSheet::openContractActions() {
    const ContractBundle* loaded = bundle_->currentValue();
    if (!loaded) co_return;
    const ContractBundle b = *loaded;
    QPointer<CustomerFileContractSheet> self(this);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("contractActionsSheet"));
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    v->setSpacing(Space::s);
    v->addWidget(makeLabel(b.contract.deviceName, TextToken::sheetHeading, AppColor::darkNavy));
    // The helper itself runs before the wait, so it may capture by reference. The tap handler runs
    // later, when the parameter answer is gone, and so it copies what it needs.
    const auto add = [&](const char* name, IconGlyph icon, const QString& label, int answer,
                         QRgb color = AppColor::darkNavy) {
        auto* a = new CardMenuAction(
            icon, label, [body, answer] { popWithValue(body, answer); }, QColor::fromRgb(color));
        a->setObjectName(QString::fromLatin1(name));
        v->addWidget(a);
    };
    enum Choice { settle = 1, dueDay, undoPay, remove };
    // Settling is offered for an active contract with something left to pay. The due day entry
    // needs an instalment sale, and deletion is listed in any case.
    if (b.contract.status == ContractStatusKind::active && b.stats.remaining > 0)
        add("settleAction", Glyph::handshake, QStringLiteral("تسوية: سداد معجّل أو سحب الجهاز"),
            settle);
    if (b.contract.saleKind == SaleKind::installment)
        add("dueDayAction", Glyph::event,
            QStringLiteral("غيّر موعد السداد (دلوقتي يوم ") + QString::number(b.contract.dueDay) +
                QStringLiteral(")"),
            dueDay);
    // The newest payment, when it is not the down payment.
    const Payment* newest = b.payments.empty() ? nullptr : &b.payments.front();
    if (newest && newest->kind != PaymentKind::downPayment)
        add("undoPaymentAction", Heading::undo, QStringLiteral("تراجع عن الدفعة دي"), undoPay);
    add("deleteContractAction", Glyph::deleteForever, QStringLiteral("حذف العقد نهائيًا"), remove,
        AppColor::errorRed);
    auto asking = showBottomSheet<int>(this, body);
    const std::optional<int> choice = co_await std::move(asking);
    // Closing the sheet without a choice gives an empty optional. The page may also have been
    // destroyed during the wait, so the QPointer is tested before this is used again.
    if (!choice || !self) co_return;
    switch (*choice) {
        case settle:
            co_await openSettlementSheet(scope_, this, contractId_, totalRemaining(b.rows));
            break;
        case dueDay:
            co_await askDueDayChange(scope_, this, b);
            break;
        case undoPay:
            co_await confirmUndoLastPayment(scope_, this, *newest);
            break;
        case remove:
            // After a confirmed deletion the contract is gone, so the page closes itself. The
            // operands run from left to right: self is tested after the wait on the deletion
            // sheet, during which the page may have closed.
            if (co_await openDeleteContractSheet(scope_, this, contractId_) && self)
                if (Navigator* nav = Navigator::of(self)) nav->pop();
            break;
        default:
            break;
    }
}

QCoro::Task<void> CustomerFileContractSheet::openContractDocuments() {
    const ContractBundle* loaded = bundle_->currentValue();
    if (!loaded) co_return;
    const ContractBundle b = *loaded;
    QPointer<CustomerFileContractSheet> self(this);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("contractDocumentsSheet"));
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    v->setSpacing(Space::s);
    v->addWidget(makeLabel(QStringLiteral("كشف الحساب والإيصالات"), TextToken::sheetHeading,
                           AppColor::darkNavy));
    const auto add = [&](const char* name, char16_t icon, const QString& label, int answer) {
        auto* a = new CardMenuAction(icon, label, [body, answer] { popWithValue(body, answer); });
        a->setObjectName(QString::fromLatin1(name));
        v->addWidget(a);
    };
    enum Choice { statementPdf = 1, statementPrint, statementImages, receiptPdf, receiptPrint };
    add("statementPdfAction", Glyph::pictureAsPdf, QStringLiteral("كشف الحساب PDF"), statementPdf);
    add("statementPrintAction", Glyph::print, QStringLiteral("اطبع كشف الحساب"), statementPrint);
    add("statementImagesAction", Glyph::image, QStringLiteral("كشف الحساب صور"), statementImages);
    // The receipt of the newest installment or down payment.
    std::optional<ReceiptRequest> receipt;
    // The search stops at the first payment that is not a late fee. For a fee followed by
    // instalments 5 and 4, the receipt is for instalment 5. If there are only fees, or no
    // payments, receipt stays empty and the menu shows no receipt entries.
    for (const Payment& p : b.payments) {
        if (p.kind == PaymentKind::lateFee) continue;
        receipt = receiptRequestForPayment(b, p.id);
        break;
    }
    if (receipt) {
        add("receiptPdfAction", Glyph::receiptLong, QStringLiteral("إيصال آخر دفعة PDF"),
            receiptPdf);
        add("receiptPrintAction", Glyph::print, QStringLiteral("اطبع إيصال آخر دفعة"),
            receiptPrint);
    }
    auto asking = showBottomSheet<int>(this, body);
    const std::optional<int> choice = co_await std::move(asking);
    if (!choice || !self) co_return;
    switch (*choice) {
        case statementPdf:
            co_await shareStatementPdf(scope_, this, contractId_);
            break;
        case statementPrint:
            co_await printStatement(scope_, this, contractId_);
            break;
        case statementImages:
            co_await saveStatementImages(scope_, this, contractId_);
            break;
        case receiptPdf:
            if (receipt) co_await shareReceiptPdf(scope_, this, *receipt);
            break;
        case receiptPrint:
            if (receipt) co_await printPaymentReceipt(scope_, this, *receipt);
            break;
        default:
            break;
    }
}
