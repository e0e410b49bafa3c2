/*
 * Holds the bottom sheets that settle, repossess or delete a contract, and the flows that move its
 * due day, undo a payment or edit its note. Each write starts from contractWrite, gets its own
 * texts and flags, and goes to runWriteAction with the database call. The settlement, deletion and
 * note sheets pop true once the write has succeeded, and the functions that open them turn a
 * dismissal without an answer into false. Busy and committed flags are members of the sheets,
 * handed to the action by address, and the showBusy callback brings the buttons in line with them.
 */
#include "sales/ui/ContractSheets.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/ContractMoney.h"
#include "engine/DeleteContract.h"
#include "engine/RescheduleOps.h"
#include "engine/Settlement.h"
#include "engine/SettlementRules.h"
#include "engine/TypedAmount.h"
#include "engine/UndoPayment.h"
#include "home/DataChanged.h"
#include "kit/BottomSheet.h"
#include "kit/Dialogs.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/MonthsPicker.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ContractBundleProvider.h"
#include "sales/ContractDeletion.h"
#include "sales/ui/ContractViews.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

// Used by the writes that record a moment: deletion, early settlement and repossession. They call
// it inside the write step, so the time is taken when the write runs and not when the sheet was
// opened.
QDateTime nowLocal() {
    return Platform::clock().now();
}

// A bold red title line and a row of label/value rows in a card.
QWidget* figuresCard(const QString& title, const char* name, const std::vector<QWidget*>& rows) {
    SectionColumn s = sectionColumn(title, Glyph::receiptLong, name);
    for (QWidget* r : rows) s.column->addWidget(r);
    return s.card;
}

// Positive is red and negative is green because x is the figure that deletion takes out of the
// report. A remainder of 500 arrives as 500 and shows red, while a contract that stood at -200
// shows green. Zero keeps the normal text colour.
QColor changeColor(std::int64_t x) {
    if (x < 0) return QColor::fromRgb(AppColor::successGreen);
    if (x > 0) return QColor::fromRgb(AppColor::errorRed);
    return QColor::fromRgb(AppColor::darkNavy);
}

// The deletion's own confirmation: the large red icon, the text and a red "أيوة احذف".
QWidget* deletionMoneyRow(const QString& l, std::int64_t v, bool bold = false,
                          QColor c = QColor::fromRgb(AppColor::darkNavy)) {
    return new LabelValueRow(l, formatMoney(v), c, bold);
}

QWidget* deletionChangeRow(const QString& l, std::int64_t x) {
    return new LabelValueRow(l, signedChangeText(x), changeColor(x));
}

// The sheet's title, the contract it deletes and the warning.
void addDeletionHeading(QVBoxLayout* column, const ContractBundle& b, bool cashSale,
                        bool published) {
    column->addWidget(
        makeLabel(QStringLiteral("حذف العقد نهائيًا"), TextToken::sheetHeading, AppColor::errorRed));
    column->addWidget(makeLabel(b.contract.deviceName + QStringLiteral(" — ") + b.customer.name,
                                TextToken::rowTitle, AppColor::darkNavy));
    column->addWidget(makeLabel(QStringLiteral("اتباع ") + formatDateArabic(b.contract.saleDate) +
                                    (cashSale ? QStringLiteral(" — بيعة كاش") : QString()),
                                TextToken::detail, AppColor::muted));
    // The words about the customer's own lookup go in for a published contract only. The rest of
    // the warning says that deletion cannot be taken back, and points to settlement when the
    // customer stopped paying or the device came back, because that leaves a trace in the history.
    column->addWidget(notice(
        QStringLiteral("الحذف مالوش رجوع: العقد وأقساطه ودفعاته بيتشالوا من كل الشاشات والتقارير") +
            (published ? QStringLiteral(" ومن استعلام العميل على تليفونه") : QString()) +
            QStringLiteral(". لو العميل وقف دفع أو الجهاز رجع، الأصح «تسوية» مش حذف — عشان الأثر "
                           "يفضل في تاريخه."),
        NoticeKind::error));
}

// What came in from the contract.
QWidget* deletionIncomeCard(const ContractMoneySummary& s) {
    std::vector<QWidget*> income;
    // Zero months marks a cash sale, which shows a single cash row. Otherwise the receipts are
    // split: 1500 collected with 500 down gives 1000 for the instalments. If collected is below
    // the down payment, say 300 against 500, the row shows 0 and not -200.
    if (s.months != 0) {
        income.push_back(deletionMoneyRow(QStringLiteral("المقدم"), s.downPayment));
        income.push_back(deletionMoneyRow(QStringLiteral("الأقساط (") + countText(s.paidCount) +
                                              QStringLiteral(" من ") + countText(s.months) +
                                              QStringLiteral(")"),
                                          std::max<std::int64_t>(0, s.collected - s.downPayment)));
    } else {
        income.push_back(deletionMoneyRow(QStringLiteral("اتقبض كاش"), s.collected));
    }
    if (s.lateFeesCollected > 0)
        income.push_back(deletionMoneyRow(QStringLiteral("غرامات تأخير"), s.lateFeesCollected));
    income.push_back(deletionMoneyRow(QStringLiteral("إجمالي اللي دخل"), s.income(), true));
    return figuresCard(QStringLiteral("اللي اتحصّل من العقد"), "deleteIncome", income);
}

// The contract's own terms.
QWidget* deletionTermsCard(const ContractMoneySummary& s) {
    // The margin row is the cash price less the cost: 10000 and 8500 give 1500, and a sale below
    // cost gives a negative figure. Interest gets a row of its own so that the two sources of
    // profit can be told apart.
    std::vector<QWidget*> terms{
        deletionMoneyRow(QStringLiteral("الجهاز كلّفك"), s.cost),
        deletionMoneyRow(QStringLiteral("سعر البيع كاش"), s.cashPrice),
        deletionMoneyRow(QStringLiteral("· مكسب فوق الجملة"), s.cashPrice - s.cost),
    };
    if (s.interestAmount > 0)
        terms.push_back(deletionMoneyRow(QStringLiteral("· فايدة التقسيط"), s.interestAmount));
    terms.push_back(deletionMoneyRow(QStringLiteral("إجمالي العقد"), s.expected(), true));
    if (s.writeOff > 0)
        terms.push_back(deletionMoneyRow(QStringLiteral("اتشطب قبل كده"), s.writeOff));
    // The interest row is nested here because it is a part of the remainder above it and has no
    // meaning without that row.
    if (s.remaining > 0) {
        terms.push_back(deletionMoneyRow(QStringLiteral("الباقي اللي مش هيتحصّل"), s.remaining, true,
                                         QColor::fromRgb(AppColor::errorRed)));
        if (s.interestInRemaining() > 0)
            terms.push_back(
                deletionMoneyRow(QStringLiteral("· منه فايدة"), s.interestInRemaining()));
    }
    return figuresCard(QStringLiteral("حسبة العقد"), "deleteTerms", terms);
}

// What deleting gains or loses.
QWidget* deletionImpactCard(const ContractMoneySummary& s) {
    // The sentence and the loss flag come from the same DeletionImpact, so the colour of the box
    // cannot disagree with its words.
    const DeletionImpact impact = deletionImpact(s);
    InfoBox* box = notice(impact.text, impact.loss ? NoticeKind::error : NoticeKind::success);
    box->setObjectName(QStringLiteral("deleteImpactCard"));
    return box;
}

// How the profit report changes.
QWidget* deletionReportCard(const ContractMoneySummary& s, ProfitMethod method) {
    std::vector<QWidget*> report{
        makeLabel(QStringLiteral("بأثر رجعي — شهر البيع وكل شهر اتحصّل فيه من العقد ده."),
                  TextToken::detail, AppColor::muted)};
    // After a write-off the sale basis takes two rows: the gross figure here and the net one
    // below, whose label then says that the write-off is taken off. With 12000 expected, 100 in
    // late fees and a cost of 9000, the gross row gets 3100.
    if (s.writeOff > 0)
        report.push_back(deletionChangeRow(QStringLiteral("مجمل أرباح أساس البيع"),
                                           s.expected() + s.lateFeesCollected - s.cost));
    report.push_back(deletionChangeRow(s.writeOff > 0
                                           ? QStringLiteral("صافي أرباح أساس البيع (بعد المشطوب)")
                                           : QStringLiteral("أرباح أساس البيع (ما تم بيعه)"),
                                       s.saleBasisProfitWithFees()));
    // The method is named in the label because the collection basis depends on it. It must be the
    // same method that the summary was built with, which is why buildData passes one value to
    // both.
    report.push_back(deletionChangeRow(
        QStringLiteral("أرباح أساس التحصيل (") +
            (method == ProfitMethod::costRecoveryFirst ? QStringLiteral("أرجّع تكلفتي الأول")
                                                       : QStringLiteral("توزيع نسبي")) +
            QStringLiteral(")"),
        s.collectionBasisProfitWithExtras()));
    if (s.remaining > 0)
        report.push_back(deletionChangeRow(QStringLiteral("فلوسك في السوق"), s.remaining));
    return figuresCard(QStringLiteral("اللي هيتغيّر في تقرير الأرباح"), "deleteReport", report);
}

// The text is taken by value because this coroutine is still waiting after the call that started
// it has returned, and its frame keeps the copy. A dialog closed without an answer counts as no.
QCoro::Task<bool> confirmContractDeletion(QWidget* context, QString text) {
    auto* body = new DialogBody(QStringLiteral("متأكد من الحذف؟"));
    body->setObjectName(QStringLiteral("confirmDeleteContractDialog"));
    // Index 0 puts the mark above whatever the dialog body already holds.
    body->content()->insertWidget(0,
                                  new IconLabel(Glyph::deleteForever, IconSize::dangerMark,
                                                QColor::fromRgb(AppColor::errorRed)),
                                  0, Qt::AlignHCenter);
    body->addMessage(text);
    body->addTextButton(QStringLiteral("لأ"), [body] { popWithFalse(body); });
    QPushButton* yes =
        body->addFilledButton(QStringLiteral("أيوة احذف"), [body] { popWithTrue(body); });
    yes->setObjectName(QStringLiteral("confirmDeleteContractButton"));
    setButtonLook(yes, ButtonVariant::danger());
    auto asking = showAppDialog<bool>(context, body);
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer.value_or(false);
}

// The undo of a payment, after the confirmation when one is given.
QCoro::Task<void> undoPaymentWrite(AppScope& scope, QWidget* screen, Payment payment,
                                   std::function<QCoro::Task<bool>()> confirm) {
    // The write step needs just the payment's id, so that is copied out for it. The scope is
    // captured by reference and must outlive the write. An empty confirm function, as
    // undoPaymentNow passes, leaves the action without a question of its own.
    WriteAction action = contractWrite(scope, screen);
    action.confirm = std::move(confirm);
    action.successText = QStringLiteral("اتراجعنا عن الدفعة والجدول رجع زي ما كان");
    const std::int64_t paymentId = payment.id;
    auto writing = runWriteAction(std::move(action), [&scope, paymentId] {
        return undoPayment(scope.database(), paymentId, logUserName(scope));
    });
    co_await std::move(writing);
}

}  // namespace

// The sheet answers with an int, so it has to be opened with showBottomSheet<int>, as
// askDueDayChange does. The current day is marked as chosen; a value outside 1 to 31 marks no
// tile.
QWidget* dueDaySheet(std::int64_t current) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("dueDaySheet"));
    auto* v = new QVBoxLayout(sheet);
    v->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    v->setSpacing(Space::m);
    v->addWidget(makeLabel(QStringLiteral("موعد السداد يوم كام في الشهر؟"), TextToken::sheetHeading,
                           AppColor::darkNavy));
    auto* days = new QWidget(sheet);
    auto* flow = new FlowLayout(days, Space::s, Space::s);
    for (int d = 1; d <= 31; ++d) {
        // The tap handler copies d, because the loop variable is gone by the time of a tap. The
        // tiles share one object name and are told apart by the day property.
        auto* tile = new ChoiceTile(
            QString::number(d), d == current, [sheet, d] { popWithValue(sheet, d); }, 56);
        tile->setObjectName(QStringLiteral("dueDayTile"));
        tile->setProperty("day", d);
        flow->addWidget(tile);
    }
    v->addWidget(days);
    return sheet;
}

// The common start of the contract writes, here and on the contract page: the scope, the view and
// the editContracts right with the text shown on refusal. Callers add what differs, such as the
// confirmation, the busy flag and the messages. The scope is handed over by address, so it must
// outlive the write.
WriteAction contractWrite(AppScope& scope, QWidget* view) {
    WriteAction action;
    action.scope = &scope;
    action.view = view;
    action.rights = {{Permission::editContracts, QStringLiteral("تعديل العقود مش من صلاحياتك.")}};
    return action;
}

// ---- Deletion ----

DeleteContractSheet::DeleteContractSheet(AppScope& scope, std::int64_t contractId, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      bundle_(contractBundleProvider(scope, contractId)) {
    setObjectName(QStringLiteral("deleteContractSheet"));
    // The sheet draws on three sources: the bundle for the money, the settings for the profit
    // method and the lookup sync, and the current user for the right to delete.
    watch(bundle_.get());
    watch(&settingsProvider(scope));
    watch(&currentUserProvider(scope));
    rebuild();
}

ViewState DeleteContractSheet::state() {
    return stateKeepingData(bundle_->state());
}

void DeleteContractSheet::buildData(QVBoxLayout* column) {
    const ContractBundle& b = *bundle_->state().valueOrNull();
    // The settings pointer is null while no value is loaded. The method then falls back to
    // proportional, and deleteNow uses the same fallback, so the sheet and its confirmation are
    // worked out in the same way.
    const AppSettings* settings = settingsProvider(scope_).currentValue();
    const ProfitMethod method = settings ? settings->profitMethod : ProfitMethod::proportional;
    const ContractMoneySummary s =
        buildContractMoneySummary(b.contract, b.payments, b.rows, b.stats, method);
    // The warning mentions the customer's lookup when the contract has a lookup code, was sold on
    // instalments and the sync is switched on. Settings that are not loaded count as switched off.
    const bool published = b.contract.lookupCode && b.contract.saleKind == SaleKind::installment &&
                           settings && settings->lookupSyncEnabled;

    column->setSpacing(Space::m);
    addDeletionHeading(column, b, s.months == 0, published);
    column->addWidget(deletionIncomeCard(s));
    column->addWidget(deletionTermsCard(s));
    column->addWidget(deletionImpactCard(s));
    column->addWidget(deletionReportCard(s, method));
    addDeleteAction(column);
}

void DeleteContractSheet::addDeleteAction(QVBoxLayout* column) {
    // Without the right, a notice takes the place of the button while the figures above stay
    // readable.
    if (!hasPermission(scope_, Permission::editContracts)) {
        auto* closed = notice(QStringLiteral("حذف العقود مش من صلاحياتك."), NoticeKind::warning);
        closed->setObjectName(QStringLiteral("deleteNotAllowed"));
        column->addWidget(closed);
        return;
    }
    // During a write the label changes, the icon is left out and the button is disabled. That
    // shows because showBusy in deleteNow rebuilds the sheet, and this method then reads busy_
    // again.
    QPushButton* button =
        filledButton(busy_ ? QStringLiteral("بيحذف...") : QStringLiteral("احذف العقد نهائيًا"),
                     AppColor::errorRed,
                     busy_ ? std::nullopt : std::optional<char16_t>(Glyph::deleteForever), this);
    button->setObjectName(QStringLiteral("deleteContractButton"));
    button->setEnabled(!busy_);
    connect(button, &QPushButton::clicked, this, [this] { deleteNow(); });
    column->addWidget(button);
}

QCoro::Task<void> DeleteContractSheet::deleteNow() {
    const ContractBundle* loaded = bundle_->currentValue();
    if (!loaded) co_return;
    // The figures are worked out again at the press, from a copy of the bundle as it is now, so
    // the confirmation does not depend on when the sheet was last built.
    const ContractBundle b = *loaded;
    const AppSettings* settings = settingsProvider(scope_).currentValue();
    const ContractMoneySummary s =
        buildContractMoneySummary(b.contract, b.payments, b.rows, b.stats,
                                  settings ? settings->profitMethod : ProfitMethod::proportional);
    QString text = QStringLiteral("العقد هيتشال نهائي من كل الشاشات والتقارير.\n\n");
    // At most one of these sentences is added: a loss when the contract is under its cost,
    // otherwise a gain of at least 1. A gain of 0 that is not under cost adds neither.
    if (s.isUnderCost())
        text += QStringLiteral("حسب المسجّل، خسارتك منه ") + formatMoney(s.lossIfDeleted()) +
                QStringLiteral(".");
    else if (s.realizedGain() >= 1)
        text += QStringLiteral("حسب المسجّل، كسبت منه ") + formatMoney(s.realizedGain()) +
                QStringLiteral(".");
    text += QStringLiteral("\nتقرير الأرباح: أساس البيع ") +
            signedChangeText(s.saleBasisProfitWithFees()) + QStringLiteral("، وأساس التحصيل ") +
            signedChangeText(s.collectionBasisProfitWithExtras()) + QStringLiteral(".");
    if (s.remaining > 0)
        text += QStringLiteral("\nوالباقي ") + formatMoney(s.remaining) +
                QStringLiteral(" مش هيتطالب بيه حد تاني.");
    text += QStringLiteral("\n\nالعملية بتتسجل في سجل العمليات باسمك.");

    WriteAction action = contractWrite(scope_, this);
    action.confirm = [this, text] { return confirmContractDeletion(this, text); };
    // The flags are passed by address, so the action and the sheet look at the same two members.
    // The rebuild in showBusy is what brings a change of busy_ to the screen.
    action.busy = &busy_;
    action.committed = &deleted_;
    action.showBusy = [this](bool) { rebuild(); };
    action.successText = QStringLiteral("العقد اتحذف نهائيًا");
    // On success the sheet pops true. openDeleteContractSheet returns that answer, and the
    // contract page takes it as the sign to close itself.
    auto writing = runWriteAction(
        std::move(action),
        [this] {
            return deleteContract(scope_.database(), logUserName(scope_), contractId_, nowLocal());
        },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

// ---- Settlement and repossession ----

SettlementSheet::SettlementSheet(AppScope& scope, std::int64_t contractId, std::int64_t remaining,
                                 QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      remaining_(remaining),
      bundle_(contractBundleProvider(scope, contractId)) {
    setObjectName(QStringLiteral("settlementSheet"));
    // The bundle is watched for the interest and the late fees. The amount owed is the one the
    // caller passed when opening the sheet; the presets, the checks and the messages rest on
    // remaining_ and do not read it again from the bundle.
    watch(bundle_.get());
    rebuild();
}

ViewState SettlementSheet::state() {
    // The sheet stands on its own figures; the bundle only adds the interest and the fees.
    bundle_->state();
    // Reporting data in every case keeps the form in place while the bundle loads or fails. The
    // methods below therefore have to test currentValue() for null themselves.
    return ViewState::data();
}

void SettlementSheet::setMode(Mode mode) {
    // A tap on the chosen mode changes nothing. A switch during a write is refused because
    // showBusy works on action_, which a rebuild would replace with the button of the other mode.
    if (mode == mode_ || busy_) return;
    mode_ = mode;
    modeSwitched_ = true;  // a new section: built again, not refreshed
    rebuild();
}

// Zero also stands for a bundle that is not loaded. The confirmation then says nothing about
// waived fees.
std::int64_t SettlementSheet::waivedFees() {
    const ContractBundle* b = bundle_->currentValue();
    return b ? b->lateFees.total : 0;
}

void SettlementSheet::buildData(QVBoxLayout* column) {
    modeSwitched_ = false;
    column->setSpacing(Space::m);
    column->addWidget(
        makeLabel(QStringLiteral("تسوية العقد"), TextToken::sheetHeading, AppColor::darkNavy));
    column->addWidget(makeLabel(QStringLiteral("الباقي على العميل: ") + formatMoney(remaining_),
                                TextToken::rowTitle, AppColor::darkNavy));
    column->addLayout(buildModeTiles());
    if (mode_ == Mode::settlement)
        buildSettlement(column);
    else
        buildRepossession(column);
}

// The two ways to close the contract, side by side.
QHBoxLayout* SettlementSheet::buildModeTiles() {
    auto* modes = new QHBoxLayout;
    auto* settleTile = new ChoiceTile(QStringLiteral("سداد معجّل"), mode_ == Mode::settlement,
                                      [this] { setMode(Mode::settlement); });
    settleTile->setObjectName(QStringLiteral("settlementModeTile"));
    auto* takeTile = new ChoiceTile(QStringLiteral("سحب الجهاز"), mode_ == Mode::repossession,
                                    [this] { setMode(Mode::repossession); });
    takeTile->setObjectName(QStringLiteral("repossessionModeTile"));
    modes->addWidget(settleTile, 1);
    modes->addWidget(takeTile, 1);
    return modes;
}

// An early settlement: the quick amounts (built by refreshSettlementParts), the typed amount,
// its status and the settle button.
void SettlementSheet::buildSettlement(QVBoxLayout* column) {
    // dynamic_ holds the parts that depend on the bundle and on the typed amount. The amount field
    // stays outside it, because refreshSettlementParts clears this holder on each change and would
    // otherwise remove the field while the user types in it.
    dynamic_ = new QWidget(this);
    column->addWidget(dynamic_);
    MoneyField::Options options;
    options.label = QStringLiteral("أو اكتب المبلغ بنفسك");
    options.onChanged = [this](const QString& text) {
        amountText_ = text;
        refreshSettlementParts();
    };
    auto* field = new MoneyField(options, this);
    field->setObjectName(QStringLiteral("settlementAmount"));
    // The text comes from amountText_, so an amount typed earlier is back after a visit to the
    // other mode.
    field->setText(amountText_);
    column->addWidget(field);
    // refreshSettlementStatus finds this holder by its object name and uses its layout without a
    // test. The name must stay the same in both places, and the layout has to be created here.
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("settlementStatusHolder"));
    new QVBoxLayout(status);
    status->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(status);
    action_ = filledButton(QStringLiteral("اقفل العقد بالسداد"), AppColor::successGreen,
                           Glyph::checkCircle, this);
    action_->setObjectName(QStringLiteral("settleButton"));
    connect(action_, &QPushButton::clicked, this, [this] { settle(); });
    column->addWidget(action_);
    // This comes last because it fills the status holder and sets the settle button, and both must
    // exist by then.
    refreshSettlementParts();
}

// Taking the device back: what it writes off, an optional note and the button.
void SettlementSheet::buildRepossession(QVBoxLayout* column) {
    // The quick amounts belong to the other mode. With dynamic_ at null, refreshSettlementParts
    // returns at once instead of writing into a holder from the section that was replaced.
    dynamic_ = nullptr;
    column->addWidget(notice(
        QStringLiteral("العقد هيتقفل «متعثر»، والباقي (") + formatMoney(remaining_) +
            QStringLiteral(") هيتشطب ويتسجل خسارة في أرباح الشهر. النسخ اللي على الورق والدفعات "
                           "القديمة بتفضل زي ما هي."),
        NoticeKind::warning));
    column->addWidget(
        makeLabel(QStringLiteral("ملاحظة (اختياري)"), TextToken::fieldCaption, AppColor::muted));
    QLineEdit* note = makeTextField({.text = noteText_,
                                     .hint = QStringLiteral("مثلًا: الجهاز رجع بحالة كويسة"),
                                     .name = "repossessionNote"},
                                    this);
    // The typed note is copied to noteText_, which restores the field after a mode switch and is
    // what repossess() reads.
    connect(note, &QLineEdit::textChanged, this, [this](const QString& t) { noteText_ = t; });
    column->addWidget(note);
    action_ = filledButton(QStringLiteral("اسحب الجهاز واقفل العقد"), AppColor::errorRed,
                           Glyph::assignmentReturn, this);
    action_->setObjectName(QStringLiteral("repossessButton"));
    action_->setEnabled(!busy_);
    connect(action_, &QPushButton::clicked, this, [this] { repossess(); });
    column->addWidget(action_);
}

// False asks for a full build, which a mode switch needs because the two sections have different
// widgets; buildData then clears the flag. For other updates the widgets stay, so the field being
// typed in keeps its text and cursor, and just the derived settlement parts are renewed.
bool SettlementSheet::updateData() {
    if (modeSwitched_) return false;
    if (mode_ == Mode::settlement) refreshSettlementParts();
    return true;
}

void SettlementSheet::refreshSettlementParts() {
    if (!dynamic_) return;
    const ContractBundle* b = bundle_->currentValue();
    // The interest that sits in the remainder, worked out from the contract's totals. Without a
    // bundle it is 0, and the notice about it is left out.
    const std::int64_t f =
        b ? interestInRemaining(b->contract.interestAmount, remaining_, b->contract.totalDeferred)
          : 0;
    // The first call finds no layout and makes one. Later calls clear that one and fill it again,
    // since a QWidget that already has a layout does not accept a second.
    auto* v = qobject_cast<QVBoxLayout*>(dynamic_->layout());
    if (v) {
        clearLayout(v);
    } else {
        v = new QVBoxLayout(dynamic_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Space::mNudge);
    }
    if (f > 0)
        v->addWidget(notice(QStringLiteral("الباقي ده جواه فايدة قدرها ") + formatMoney(f) +
                                QStringLiteral(" — دي اللي بتتنازل عن جزء منها لما تعمل خصم."),
                            NoticeKind::info, dynamic_));
    // Until the bundle arrives the presets are asked for with no interest and no deferred total,
    // so the remainder is the one figure they can rest on.
    const std::vector<SettlementPreset> presets =
        b ? settlementPresets(b->contract.interestAmount, remaining_, b->contract.totalDeferred)
          : settlementPresets(0, remaining_, 0);
    const std::optional<std::int64_t> typed = parseMoneyInput(amountText_);
    if (!presets.empty()) addSettlementPresets(v, presets, typed);
    refreshSettlementStatus(typed);
    // The button needs an idle sheet and a valid amount. settle() repeats the amount check, so the
    // two conditions have to stay the same.
    if (action_) action_->setEnabled(!busy_ && isSettlementAmountValid(remaining_, amountText_));
}

// "اختار بسرعة": a tile a preset, the one matching the typed amount chosen, and its
// explanation under them.
void SettlementSheet::addSettlementPresets(QVBoxLayout* v,
                                           const std::vector<SettlementPreset>& presets,
                                           const std::optional<std::int64_t>& typed) {
    v->addWidget(makeLabel(QStringLiteral("اختار بسرعة"), TextToken::fieldLabel, AppColor::darkNavy,
                           dynamic_));
    auto* tiles = new QHBoxLayout;
    QStringList explanations;
    for (const SettlementPreset& p : presets) {
        // A tile is marked when the typed amount lies between 1 and the remainder and equals its
        // preset. With 1000 left and a preset of 900, typing 900 marks it and shows its
        // explanation; typing 950 marks none.
        const bool selected = typed && *typed >= 1 && *typed <= remaining_ && *typed == p.amount;
        if (selected) explanations << p.explanation;
        // The handler needs its own copy of the amount, because the list of presets is gone by the
        // time of the tap.
        const std::int64_t amount = p.amount;
        auto* tile = new ChoiceTile(
            p.label + QStringLiteral("\n") + formatMoney(p.amount), selected, [this, amount] {
                // The field takes digits without grouping, so 12,500 goes in as 12500. amountText_
                // is set here as well, so that the refresh reads the new amount whether or not
                // setText reports the change.
                QString t = formatMoneyExact(amount, false);
                t.remove(QLatin1Char(','));
                if (auto* field = findChild<MoneyField*>(QStringLiteral("settlementAmount")))
                    field->setText(t);
                amountText_ = t;
                refreshSettlementParts();
            });
        tile->setObjectName(QStringLiteral("settlementPreset"));
        tiles->addWidget(tile, 1);
    }
    v->addLayout(tiles);
    for (const QString& e : explanations)
        v->addWidget(makeLabel(e, TextToken::detail, AppColor::muted, dynamic_));
}

// The status box under the field: too much, the discount it makes, or what to type.
void SettlementSheet::refreshSettlementStatus(const std::optional<std::int64_t>& typed) {
    if (auto* holder = findChild<QWidget*>(QStringLiteral("settlementStatusHolder"))) {
        clearLayout(holder->layout());
        // Text that does not parse counts as 0, so an empty field does not land in the first case
        // for a positive remainder. With 1000 left, 1200 brings the error box. An amount that
        // passes the check shows its discount, or says that the contract closes without one.
        const std::int64_t amount = typed.value_or(0);
        InfoBox* box;
        if (amount > remaining_) {
            box = notice(QStringLiteral("المبلغ أكبر من الباقي (") + formatMoney(remaining_) +
                             QStringLiteral(")"),
                         NoticeKind::error, holder);
        } else if (isSettlementAmountValid(remaining_, amountText_)) {
            const std::int64_t discount = settlementDiscount(remaining_, amountText_);
            box = notice(discount != 0
                             ? QStringLiteral("الخصم: ") + formatMoney(discount) +
                                   QStringLiteral(" — هيتسجل على العقد وهيتخصم من أرباح الشهر.")
                             : QStringLiteral("العميل بيدفع الباقي كله — العقد هيتقفل من غير خصم."),
                         NoticeKind::success, holder);
        } else {
            box = notice(QStringLiteral("اكتب المبلغ اللي هيدفعه، والخصم هيتحسب لوحده."),
                         NoticeKind::info, holder);
        }
        box->setObjectName(QStringLiteral("settlementStatus"));
        holder->layout()->addWidget(box);
    }
}

QCoro::Task<void> SettlementSheet::settle() {
    if (!isSettlementAmountValid(remaining_, amountText_)) co_return;
    // The figures are taken before the question is asked, and the write step captures amount by
    // value. The sum that is written is therefore the one the message described, even if the field
    // changes in between.
    const std::int64_t waived = waivedFees();
    const std::int64_t discount = settlementDiscount(remaining_, amountText_);
    const std::int64_t amount = typedAmountOrZero(amountText_);
    QString message = discount != 0
                          ? QStringLiteral("العقد هيتقفل نهائي، وخصم ") + formatMoney(discount) +
                                QStringLiteral(" هيتسجل ويتخصم من أرباح الشهر.")
                          : QStringLiteral("العميل بيدفع الباقي كله (") + formatMoney(amount) +
                                QStringLiteral(") والعقد هيتقفل نهائي.");
    if (waived > 0)
        message += QStringLiteral("\n\nوهتتنازل عن غرامات متأخرة ") + formatMoney(waived) +
                   QStringLiteral(".");
    WriteAction action = contractWrite(scope_, this);
    action.confirm = [this, message] {
        return confirmDialog(this, QStringLiteral("متأكد؟"), message, QStringLiteral("لأ"),
                             QStringLiteral("أيوة اقفل"));
    };
    action.busy = &busy_;
    action.committed = &closed_;
    // Going busy simply turns the button off. Afterwards the refresh decides, because being idle
    // is not enough here: the amount has to be valid as well.
    action.showBusy = [this](bool on) {
        if (on)
            action_->setEnabled(false);
        else
            refreshSettlementParts();
    };
    action.successText = discount != 0 ? QStringLiteral("العقد اتقفل بخصم ") + formatMoney(discount)
                                       : QStringLiteral("العقد اتقفل — اتسدد بالكامل");
    auto writing = runWriteAction(
        std::move(action),
        [this, amount] {
            return settleContractEarly(scope_.database(), logUserName(scope_), contractId_,
                                       nowLocal(), amount);
        },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

QCoro::Task<void> SettlementSheet::repossess() {
    // Nothing has to be checked first, since the whole remainder is written off and no amount is
    // typed. Waived late fees are mentioned when there are some.
    const std::int64_t waived = waivedFees();
    QString message = QStringLiteral("هيتشطب ") + formatMoney(remaining_) +
                      QStringLiteral(" من غير رجوع، والعقد هيتسجل «متعثر» في تاريخ العميل.");
    if (waived > 0)
        message += QStringLiteral("\n\nوهتتنازل عن غرامات متأخرة ") + formatMoney(waived) +
                   QStringLiteral(".");
    WriteAction action = contractWrite(scope_, this);
    action.confirm = [this, message] {
        return confirmDialog(this, QStringLiteral("متأكد؟"), message, QStringLiteral("لأ"),
                             QStringLiteral("أيوة اسحب"));
    };
    action.busy = &busy_;
    action.committed = &closed_;
    // There is no amount to validate in this mode, so the button just follows the busy flag.
    action.showBusy = [this](bool on) {
        if (action_) action_->setEnabled(!on);
    };
    // The closed contract and its loss in red.
    action.successText = QStringLiteral("العقد اتقفل والخسارة اتسجلت");
    action.successColour = QColor::fromRgb(AppColor::errorRed);
    auto writing = runWriteAction(
        std::move(action),
        [this] {
            // The note is read when the write step runs, not when the button is pressed. Text made
            // of spaces is stored as no note.
            const QString note = noteText_.trimmed();
            return repossessContract(scope_.database(), logUserName(scope_), contractId_,
                                     note.isEmpty() ? OptText() : OptText(note), nowLocal());
        },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

// ---- Handlers ----

QCoro::Task<bool> openDeleteContractSheet(AppScope& scope, QWidget* context,
                                          std::int64_t contractId) {
    auto showing = showBottomSheet<bool>(context, new DeleteContractSheet(scope, contractId));
    const std::optional<bool> answer = co_await std::move(showing);
    // A sheet closed without an answer gives an empty optional, which counts as not deleted. The
    // contract page relies on this to stay open when the user backs out.
    co_return answer.value_or(false);
}

QCoro::Task<bool> openSettlementSheet(AppScope& scope, QWidget* context, std::int64_t contractId,
                                      std::int64_t remaining) {
    auto showing =
        showBottomSheet<bool>(context, new SettlementSheet(scope, contractId, remaining));
    const std::optional<bool> answer = co_await std::move(showing);
    co_return answer.value_or(false);
}

QCoro::Task<void> askDueDayChange(AppScope& scope, QWidget* screen, ContractBundle bundle) {
    // The screen may be destroyed while the sheet is open, so it is followed by a QPointer and
    // tested after the wait. The bundle parameter is a copy, which keeps the contract's id and due
    // day valid through the same wait.
    QPointer<QWidget> self(screen);
    const std::int64_t current = bundle.contract.dueDay;
    auto asking = showBottomSheet<int>(screen, dueDaySheet(current));
    const std::optional<int> chosen = co_await std::move(asking);
    if (!chosen || !self) co_return;
    const std::int64_t day = *chosen;
    // Choosing the day that is already set ends here, without a write or a message.
    if (day == current) co_return;
    WriteAction action = contractWrite(scope, screen);
    action.errorPrefix = QStringLiteral("مقدرناش نغيّر الموعد: ");
    const std::int64_t contractId = bundle.contract.id;
    auto writing = runWriteAction(
        std::move(action),
        [&scope, contractId, day] {
            return changeDueDay(scope.database(), logUserName(scope), contractId, day);
        },
        [screen, day](std::int64_t moved) {
            // The write can succeed and still change nothing when no open instalments are left. A
            // count below 1 gets a muted message, and otherwise the new day is shown with the
            // number of instalments that moved. The text depends on this count, so it is made here
            // and not given as successText.
            if (moved < 1)
                SnackBar::show(screen, QStringLiteral("مفيش أقساط مفتوحة تتغيّر"),
                               QColor::fromRgb(AppColor::muted));
            else
                showSuccessSnack(screen, QStringLiteral("موعد السداد بقى يوم ") +
                                             QString::number(day) + QStringLiteral(" — اتغيّر ") +
                                             countText(moved) + QStringLiteral(" قسط"));
        });
    co_await std::move(writing);
}

QCoro::Task<void> confirmUndoLastPayment(AppScope& scope, QWidget* screen, Payment payment) {
    // The amount is copied into the question's own closure, so the text does not depend on the
    // payment parameter once that has been passed on.
    auto undoing = undoPaymentWrite(scope, screen, payment, [screen, amount = payment.amount] {
        return confirmDialog(screen, QStringLiteral("تتراجع عن الدفعة؟"),
                             QStringLiteral("الدفعة اللي بـ ") + formatMoneyExact(amount) +
                                 QStringLiteral(" هتتشال والجدول يرجع زي ما كان قبلها."),
                             QStringLiteral("لأ"), QStringLiteral("أيوة اتراجع"));
    });
    co_await std::move(undoing);
}

QCoro::Task<void> undoPaymentNow(AppScope& scope, QWidget* screen, Payment payment) {
    // The empty function leaves the action without a confirmation, so a caller that wants the user
    // to be asked must use confirmUndoLastPayment.
    auto undoing = undoPaymentWrite(scope, screen, payment, {});
    co_await std::move(undoing);
}

// ---- The item note ----

ItemNoteSheet::ItemNoteSheet(AppScope& scope, const Contract& contract, QWidget* parent)
    : QWidget(parent), scope_(scope), contract_(contract) {
    setObjectName(QStringLiteral("itemNoteSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    v->setSpacing(Space::m);
    v->addWidget(makeLabel(QStringLiteral("ملاحظة على السلعة"), TextToken::sheetHeading,
                           AppColor::darkNavy));
    v->addWidget(makeLabel(contract.deviceName, TextToken::detail, AppColor::muted));
    field_ = makeTextArea(
        {.text = contract.notes.value_or(QString()), .name = "itemNoteSheetField"}, this);
    field_->setFixedHeight(Size::reasonField);
    // refresh() uses save_, which is created just below, so the text must not be changed between
    // this connection and that line.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    v->addWidget(field_);
    save_ = filledButton(QStringLiteral("احفظ"), AppColor::successGreen, std::nullopt, this);
    save_->setObjectName(QStringLiteral("itemNoteSheetSave"));
    connect(save_, &QPushButton::clicked, this, [this] { submitItemNote(); });
    v->addWidget(save_);
    // Sets the first state of the button: the field still holds the stored note, so Save starts
    // out disabled.
    refresh();
}

bool ItemNoteSheet::isItemNoteChanged() const {
    // A missing note equals an empty one, and spaces at either end are ignored. Adding a space
    // after "blue case" is no change, while clearing the field is one.
    return field_->toPlainText().trimmed() != contract_.notes.value_or(QString()).trimmed();
}

void ItemNoteSheet::refresh() {
    save_->setText(saving_ ? QStringLiteral("بيحفظ...") : QStringLiteral("احفظ"));
    save_->setEnabled(!saving_ && isItemNoteChanged());
}

QCoro::Task<void> ItemNoteSheet::submitItemNote() {
    if (!isItemNoteChanged()) co_return;
    const QString trimmed = field_->toPlainText().trimmed();
    // No success text is set on this action. The sheet closes on success, and openItemNoteSheet
    // then shows the message on the screen that opened it.
    WriteAction action = contractWrite(scope_, this);
    action.busy = &saving_;
    action.committed = &saved_;
    action.showBusy = [this](bool) { refresh(); };
    action.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    auto writing = runWriteAction(
        std::move(action),
        [this, trimmed] {
            return saveItemNote(scope_.database(), logUserName(scope_), contract_.id,
                                trimmed.isEmpty() ? OptText() : OptText(trimmed));
        },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

QCoro::Task<bool> openItemNoteSheet(AppScope& scope, QWidget* context, Contract contract) {
    // The opening screen can go away while the sheet is up. The message is shown only if the
    // screen is still there, while the answer is returned either way.
    QPointer<QWidget> guard(context);
    auto showing = showBottomSheet<bool>(context, new ItemNoteSheet(scope, contract));
    const bool saved = (co_await std::move(showing)).value_or(false);
    if (saved && guard) showSuccessSnack(guard, QStringLiteral("الملاحظة اتحفظت"));
    co_return saved;
}
