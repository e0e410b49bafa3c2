/*
 * Edits one contract: its item data, its sale date and its money terms. The first bundle that
 * arrives is copied into loaded_ and fills form_, and what counts as changed is measured against
 * that copy even when newer data comes in. Fields and pickers write into form_ and then call
 * refreshDerived, which refills the holders that depend on it and decides whether saving is
 * possible. Saving takes one of two paths: changed terms go through a confirmation, one write and
 * a result dialog, while item data and sale date are written one after the other. saving_ guards
 * both paths and has to be cleared wherever the screen stays open.
 */
#include "sales/ui/ContractEditScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/Calendar.h"
#include "engine/ContractStats.h"
#include "engine/ui/CustomPlanSection.h"
#include "home/DataChanged.h"
#include "kit/Actions.h"
#include "kit/Dialogs.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/MonthsPicker.h"
#include "kit/Navigator.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ContractBundleProvider.h"
#include "sales/ContractEdits.h"
#include "sales/MonthChoices.h"
#include "sales/ui/ContractSheets.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/InterestSheet.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/MoneyText.h"

namespace {

QString pounds(std::int64_t p) {
    return formatMoney(p);
}
QString exact(std::int64_t p) {
    return formatMoneyExact(p);
}

// A tappable row: a bold label over a bordered box with the value.
QWidget* pickerRow(const char* name, const QString& label, const QString& value,
                   std::function<void()> onTap) {
    // The value shown is fixed when the row is built. Rows inside the refilled holders get a new
    // value by being built again; the sale date row stands outside them and has its button text
    // set by hand.
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::xs);
    v->addWidget(makeLabel(label, TextToken::fieldLabel, AppColor::darkNavy));
    auto* button = new QPushButton(value);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(ControlHeight::field);
    setButtonLook(button, ButtonVariant::fieldPicker());
    // With box as the context, the handler goes away together with the row.
    QObject::connect(button, &QPushButton::clicked, box, std::move(onTap));
    v->addWidget(button);
    return box;
}

// The text is put in before the caller connects to the returned field, so the first filling does
// not count as an edit.
QLineEdit* textField(QVBoxLayout* column, const char* name, const QString& label,
                     const QString& text, const QString& hint = QString()) {
    column->addWidget(makeLabel(label, TextToken::fieldCaption, AppColor::muted));
    auto* edit = makeTextField({.text = text, .hint = hint, .name = name});
    edit->setMinimumHeight(ControlHeight::compact);
    column->addWidget(edit);
    return edit;
}

// Empties the holder but keeps its layout, which holderColumn then finds and uses again. A holder
// that was not filled yet has no layout and is left as it is.
void clearChildren(QWidget* holder) {
    if (holder->layout()) clearLayout(holder->layout());
}

QVBoxLayout* holderColumn(QWidget* holder) {
    // A widget accepts only one layout, so a second filling must reuse the first one instead of
    // making another.
    if (auto* v = qobject_cast<QVBoxLayout*>(holder->layout())) return v;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    return v;
}

const QString kFirstDueAfterSale = QStringLiteral("أول قسط لازم يكون بعد تاريخ البيع.");

// A line of the after card: a label and its value, by object name.
void addAfterRow(QVBoxLayout* col, const char* name, const QString& label, const QString& value,
                 bool bold = false) {
    auto* r = new LabelValueRow(label, value, QColor::fromRgb(AppColor::darkNavy), bold);
    r->setObjectName(QString::fromLatin1(name));
    col->addWidget(r);
}

// The after card of a cash sale: the new price, the profit and the paid total it corrects.
void fillCashAfter(QVBoxLayout* col, const Contract& c, const PlanResult& plan) {
    addAfterRow(col, "afterPrice", QStringLiteral("السعر الجديد"), exact(plan.cashPrice), true);
    addAfterRow(col, "afterProfit", QStringLiteral("المكسب"), exact(plan.profit));
    // A cash sale is paid in full, so its paid total is its price: changing 5000 to 5500 shows the
    // paid total going from 5000 to 5500.
    addAfterRow(
        col, "afterPaid", QStringLiteral("المدفوع الكلي"),
        QStringLiteral("من ") + exact(c.cashPrice) + QStringLiteral(" لـ ") + exact(plan.cashPrice),
        true);
    col->addWidget(notice(QStringLiteral("البيعة الكاش مدفوعة بالكامل، فتغيير السعر معناه إن "
                                         "الرقم اللي اتسجّل يوم البيع كان غلط — المدفوع هيتصلّح "
                                         "للسعر الجديد من غير دفعة جديدة."),
                          NoticeKind::warning));
}

// The new figures of an installment contract: the installment, the price, the down payment
// (with what it grew by), the totals and the first due day.
void addReplanFigures(QVBoxLayout* col, const ReplanPreview& p, const PlanResult& plan,
                      const Contract& c, std::int64_t extra, std::int64_t paid,
                      const QDateTime& firstDue) {
    const QString count = countText(p.newCount);
    // Three wordings. With no new months the remainder is zero; with no kept months the amount is
    // multiplied by the whole plan; otherwise the new months are set against all rows, so 9 new
    // months in a schedule of 12 read as 9 remaining out of 12.
    addAfterRow(col, "afterInstallment", QStringLiteral("القسط الجديد"),
                p.newCount == 0 ? QStringLiteral("مفيش شهور فاضلة — الباقي صفر")
                : p.keptCount == 0
                    ? pounds(p.firstAmount) + QStringLiteral(" × ") + count + QStringLiteral(" شهر")
                    : pounds(p.firstAmount) + QStringLiteral(" × ") + count +
                          QStringLiteral(" شهور فاضلة من ") +
                          countText(std::int64_t(p.rows.size())),
                true);
    // The last installment gets a line only when it differs from the others. With a single new
    // month it is the first one as well and would be shown twice.
    if (p.newCount > 1 && p.lastAmount != p.firstAmount)
        addAfterRow(col, "afterLast", QStringLiteral("القسط الأخير"), pounds(p.lastAmount));
    addAfterRow(col, "afterPrice", QStringLiteral("سعر البيع"), pounds(plan.cashPrice));
    // With an extra payment the sum is spelled out: 1000 paid on the day of sale and 500 now read
    // as 1000 + 500 = 1500. Without one, only the plan's down payment stands here.
    addAfterRow(col, "afterDown", QStringLiteral("المقدم"),
                extra > 0 ? pounds(c.downPayment) + QStringLiteral(" + ") + pounds(extra) +
                                QStringLiteral(" زيادة = ") + pounds(plan.downPayment)
                          : pounds(plan.downPayment));
    // The paid total moves only through the extra down payment: 4000 received and 500 extra show
    // 4000 becoming 4500.
    if (extra > 0)
        addAfterRow(
            col, "afterPaid", QStringLiteral("المدفوع الكلي"),
            QStringLiteral("من ") + exact(paid) + QStringLiteral(" لـ ") + exact(paid + extra),
            true);
    addAfterRow(col, "afterDeferred", QStringLiteral("إجمالي الأقساط"), pounds(plan.totalDeferred));
    addAfterRow(col, "afterTotal", QStringLiteral("الإجمالي الكلي"), pounds(plan.totalPaid), true);
    addAfterRow(col, "afterFirstDue", QStringLiteral("أول قسط"), formatDateArabic(firstDue));
}

// What the new plan does to the months already paid: a red box when it cannot hold them,
// else how the remainder is spread and where the contract then stands.
void addReplanOutcome(QVBoxLayout* col, const ReplanPreview& p, const PlanResult& plan) {
    // The cases are tried in order and the first that fits ends the method. The two red boxes come
    // first, because the figures further down describe a schedule that could not be saved or built
    // as asked.
    if (p.overpaid > 0) {
        col->addWidget(notice(QStringLiteral("المدفوع من الأقساط (") + exact(p.keptPaid) +
                                  QStringLiteral(") أكبر من إجمالي الأقساط الجديد (") +
                                  exact(plan.totalDeferred) +
                                  QStringLiteral("). زوّد الإجمالي أو اتراجع عن دفعة من سجل "
                                                 "العمليات الأول."),
                              NoticeKind::error));
        return;
    }
    // Too few months were chosen to hold those that already have money in them. The part about the
    // remainder is added only when at least 1 is still to be spread, since only then is a further
    // month needed.
    if (p.minMonths) {
        col->addWidget(
            notice(QStringLiteral("عدد الشهور لازم يكون ") + countText(*p.minMonths) +
                       QStringLiteral(" على الأقل: ") + countText(p.keptCount) +
                       QStringLiteral(" شهر اتدفع فيهم فلوس بيفضلوا زي ما هم") +
                       (p.remainder >= 1 ? QStringLiteral("، والباقي ") + exact(p.remainder) +
                                               QStringLiteral(" محتاج شهر فاضل")
                                         : QString()) +
                       QStringLiteral("."),
                   NoticeKind::error));
        return;
    }
    // Nothing has been paid on installments, so there are no kept months to sum up and one line is
    // enough.
    if (p.keptCount == 0) {
        col->addWidget(
            makeLabel(QStringLiteral("لسه مفيش دفعات أقساط على العقد — الجدول كله بيتبني من جديد."),
                      TextToken::detail, AppColor::muted));
        return;
    }
    auto* summary = makeLabel(
        countText(p.keptCount) + QStringLiteral(" شهر اتدفع فيهم ") + exact(p.keptPaid) +
            QStringLiteral(" بيفضلوا زي ما هم، والباقي ") + exact(p.remainder) +
            QStringLiteral(" ") +
            (p.newCount > 0
                 ? QStringLiteral("اتقسّم على ") + countText(p.newCount) + QStringLiteral(" شهر")
                 : QStringLiteral("صفر — العقد هيتقفل")) +
            QStringLiteral(":"),
        TextToken::rowTitle, AppColor::darkNavy);
    summary->setObjectName(QStringLiteral("afterKeptSummary"));
    col->addWidget(summary);
    // Counted over the preview's whole schedule as of now, so these lines tell where the contract
    // would stand if it were saved at this moment.
    const ContractStats st = computeContractStats(p.rows, Platform::clock().now());
    addAfterRow(col, "afterClosed", QStringLiteral("أقساط مقفولة"),
                countText(st.closedCount) + QStringLiteral(" من ") + countText(st.rowCount));
    addAfterRow(col, "afterRemaining", QStringLiteral("الباقي على العميل"), exact(st.remaining),
                true);
    addAfterRow(col, "afterNext", QStringLiteral("القسط الجاي"),
                st.nextRow ? formatDateArabic(st.nextRow->dueDate) + QStringLiteral(" — ") +
                                 exact(installmentRemaining(*st.nextRow))
                           : QStringLiteral("مفيش — العقد هيخلص"));
}

}  // namespace

ContractEditScreen::ContractEditScreen(AppScope& scope, std::int64_t contractId, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      bundle_(contractBundleProvider(scope, contractId)) {
    setObjectName(QStringLiteral("contractEditScreen"));
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    // Gives the form a valid date until the contract arrives; buildData then replaces the whole
    // form.
    form_.saleDate = Platform::clock().now();
    watch(bundle_.get());
    rebuild();
}

// When the contract is read again the form stays up, instead of giving way to the spinner and
// losing the reader's place.
ViewState ContractEditScreen::state() {
    return stateKeepingData(bundle_->state());
}

void ContractEditScreen::buildLoading(QVBoxLayout* column) {
    column->addWidget(buildGradientAppBar(QStringLiteral("تعديل السلعة")));
    column->addWidget(makeSpinner(this), 1, Qt::AlignCenter);
}

void ContractEditScreen::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    column->addWidget(buildGradientAppBar(QStringLiteral("تعديل السلعة")));
    QWidget* box = buildFriendlyErrorBox(failure);
    box->setObjectName(QStringLiteral("contractEditError"));
    column->addWidget(box);
    column->addStretch(1);
}

// The rows as first loaded, not the provider's newest. loaded_ must hold a value, which it does
// from the first buildData on.
const Schedule& ContractEditScreen::currentRows() const {
    return loaded_->rows;
}

// Once the page stands, new data only refreshes the derived parts. Building the fields again would
// cost the user his cursor and his place in the list.
bool ContractEditScreen::updateData() {
    if (!built_) return false;
    refreshDerived();
    return true;
}

void ContractEditScreen::buildData(QVBoxLayout* column) {
    const ContractBundle& current = *bundle_->state().valueOrNull();
    // Only the first data fills the form. If the page is ever built again, the fields are made
    // from form_ and what was typed survives.
    if (!loaded_) {
        loaded_ = current;
        form_ = contractEditFormFrom(current.contract, current.rows);
    }
    column->addWidget(buildGradientAppBar(QStringLiteral("تعديل السلعة")));
    const ScrollingColumn list = buildScrollingColumn(Space::m, Size::columnMaxWidth, this);
    list.scroll->setObjectName(QStringLiteral("contractEditList"));
    column->addWidget(list.scroll, 1);

    list.column->addWidget(buildItemCard());
    // The terms card gets the newest bundle too, because whether the contract is closed to edits
    // depends on its present rows.
    buildTerms(list.column, current);
    auto* info = notice(QStringLiteral("اسم السلعة والأرقام بيظهروا للعميل في استعلامه على العقد. "
                                       "الملاحظة على السلعة بتتكتب من آخر صفحتها."),
                        NoticeKind::info);
    list.column->addWidget(info);
    placeFloatingSave();
    keepRoomUnderFloatingButton(list, Space::underFloatingSave);
    list.column->addStretch(1);
    // Must be set before the call below, since refreshDerived returns at once while it is false.
    // That same test keeps fields that report a change during the first build from touching
    // holders not made yet.
    built_ = true;
    refreshDerived();
}

// The item and the sale date.
QWidget* ContractEditScreen::buildItemCard() {
    SectionColumn item = sectionColumn(QStringLiteral("السلعة"), Glyph::storefront, "editItemCard");
    // The pointer to member says which text of the form a field writes to, so one lambda serves
    // the name, the serial and the supplier.
    const auto bindText = [this](QLineEdit* edit, QString ContractEditForm::*field) {
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& t) {
            form_.*field = t;
            refreshDerived();
        });
    };
    bindText(textField(item.column, "editItemName", QStringLiteral("اسم السلعة"), form_.itemName,
                       QStringLiteral("تلفزيون 55 بوصة")),
             &ContractEditForm::itemName);
    bindText(textField(item.column, "editSerial", QStringLiteral("السيريال"), form_.serial),
             &ContractEditForm::serial);
    bindText(textField(item.column, "editSupplier", QStringLiteral("المورّد"), form_.supplier),
             &ContractEditForm::supplier);
    item.column->addWidget(pickerRow("editSaleDate", QStringLiteral("تاريخ البيع"),
                                     formatDateArabic(form_.saleDate),
                                     [this] { pickEditSaleDate(); }));
    // An empty holder. refreshDerived fills it when the sale date has changed but the terms have
    // not.
    saleDateNotice_ = new QWidget;
    item.column->addWidget(saleDateNotice_);
    return item.card;
}

// The terms (or the price of a cash sale), or why the contract is closed to edits.
void ContractEditScreen::buildTerms(QVBoxLayout* column, const ContractBundle& current) {
    // The kind of sale and the starting figures come from the first loaded contract, like the form
    // itself, while the block test just below looks at the newest one.
    const Contract& c = loaded_->contract;
    const bool cash = isCashSale(c);
    const std::optional<QString> blocked = editBlockMessage(current.contract, current.rows);
    if (blocked) {
        auto* box = notice(*blocked, NoticeKind::error);
        box->setObjectName(QStringLiteral("editBlockNotice"));
        column->addWidget(box);
        // A closed contract has none of these parts. The null pointers are what make
        // refreshDerived and refreshCustomPlan pass over them.
        termsDerived_ = nullptr;
        remainderLine_ = nullptr;
        customSection_ = nullptr;
        termsTail_ = nullptr;
        afterHolder_ = nullptr;
    } else {
        // A cash sale builds none of these three, so they are cleared here and set again only for
        // an installment contract.
        remainderLine_ = nullptr;
        customSection_ = nullptr;
        termsTail_ = nullptr;
        SectionColumn terms =
            sectionColumn(cash ? QStringLiteral("السعر") : QStringLiteral("الحساب"),
                          Glyph::payments, "editTermsCard");
        addTermsFields(terms.column, c, cash);
        // This holder, the custom plan section and the tail are separate widgets so that the
        // holders can be emptied on every edit while the section between them keeps its own
        // inputs.
        termsDerived_ = new QWidget;
        terms.column->addWidget(termsDerived_);
        if (!cash) {
            remainderLine_ = makeLabel(QString(), TextToken::detail, AppColor::muted);
            remainderLine_->setObjectName(QStringLiteral("editRemainderLine"));
            terms.column->addWidget(remainderLine_);
            const std::optional<PlanResult> remainder = formRemainderPlan(form_, c, loaded_->rows);
            const auto base = formBaseReplan(form_, c, loaded_->rows);
            // Without a remainder to plan, the section starts on an empty plan; refreshCustomPlan
            // hides it until there is one. The number of kept months tells it how many months come
            // before its own.
            customSection_ = new CustomPlanSection(
                form_.customPlan, remainder.value_or(PlanResult{}), form_.roundingUnit,
                [this] { refreshDerived(); }, base ? base->keptCount : 0);
            terms.column->addWidget(customSection_);
            termsTail_ = new QWidget;
            terms.column->addWidget(termsTail_);
        }
        column->addWidget(terms.card);
        afterHolder_ = new QWidget;
        column->addWidget(afterHolder_);
    }
}

// The cost, and the price of a cash sale or the margin and the extra down payment of an
// installment sale, each written back into the form.
void ContractEditScreen::addTermsFields(QVBoxLayout* column, const Contract& c, bool cash) {
    // Returns a handler that stores the text just as typed. Turning it into an amount is left to
    // the plan functions, so half typed input stays in the field and simply yields no amount yet.
    // The handler copies the member pointer, which lets it outlive this lambda.
    const auto bindMoney = [this](QString ContractEditForm::*field) {
        return [this, field](const QString& t) {
            form_.*field = t;
            refreshDerived();
        };
    };
    MoneyField::Options cost;
    cost.label = QStringLiteral("اشتريته بكام من محل الجملة؟");
    cost.helpText = QStringLiteral("السعر ده سر — مبيظهرش في أي ورقة بتديها للعميل");
    cost.onChanged = bindMoney(&ContractEditForm::cost);
    auto* costField = new MoneyField(cost);
    costField->setObjectName(QStringLiteral("edit-cost"));
    costField->setText(form_.cost);
    column->addWidget(costField);
    if (cash) {
        MoneyField::Options price;
        price.label = QStringLiteral("بعته للعميل بكام؟");
        price.onChanged = bindMoney(&ContractEditForm::cashPrice);
        auto* priceField = new MoneyField(price);
        priceField->setObjectName(QStringLiteral("edit-price"));
        priceField->setText(form_.cashPrice);
        column->addWidget(priceField);
    } else {
        MoneyField::Options margin;
        margin.label = QStringLiteral("عايز تكسب كام في الجهاز ده؟");
        margin.hint = QStringLiteral("مبلغ ثابت — مثال: 1500");
        margin.onChanged = bindMoney(&ContractEditForm::margin);
        auto* marginField = new MoneyField(margin);
        marginField->setObjectName(QStringLiteral("edit-margin"));
        marginField->setText(form_.margin);
        column->addWidget(marginField);
        // The down payment of the day of sale is a plain line, not a field. It can only be added
        // to, through the extra amount below, which is recorded as a payment of its own.
        column->addWidget(
            new LabelValueRow(QStringLiteral("المقدم اللي اتقبض يوم البيع"), exact(c.downPayment)));
        MoneyField::Options extra;
        extra.label = QStringLiteral("زيادة على المقدم — العميل دفعها دلوقتي؟");
        extra.hint = QStringLiteral("سيبها فاضية لو مفيش");
        extra.onChanged = bindMoney(&ContractEditForm::extraDown);
        auto* extraField = new MoneyField(extra);
        extraField->setObjectName(QStringLiteral("edit-extra-down"));
        extraField->setText(form_.extraDown);
        column->addWidget(extraField);
    }
}

// The floating save button over the list, at the reading end's bottom corner; the list
// stops above it.
void ContractEditScreen::placeFloatingSave() {
    // The button is a child of the screen, not of the column, so emptying the column does not
    // remove it and a second build would leave two.
    if (saveButton_) saveButton_->deleteLater();
    saveButton_ = filledButton(QStringLiteral("احفظ"), AppColor::successGreen, Glyph::check, this);
    saveButton_->setObjectName(QStringLiteral("editSaveButton"));
    markFloatingButton(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveContractEdit(); });
    // A child added to a widget that is already visible stays hidden until it is shown.
    saveButton_->show();
    placeSaveButton();
}

// Right to left, the button sits one margin from the left edge. Left to right, a screen 800 wide
// and a button 120 wide put it at 680 less the margin.
void ContractEditScreen::placeSaveButton() {
    if (!saveButton_) return;
    // The label changes between saving and ready, so the size is taken anew before the position is
    // worked out from it.
    saveButton_->adjustSize();
    const int x = layoutDirection() == Qt::RightToLeft ? Space::xl
                                                       : width() - saveButton_->width() - Space::xl;
    saveButton_->move(x, height() - saveButton_->height() - Space::xl);
    // Keeps the button above the list, which fills the same area.
    saveButton_->raise();
}

// No layout manages the button, so every change of size has to place it again, after the base
// class has handled the event.
void ContractEditScreen::resizeEvent(QResizeEvent* event) {
    ProviderView::resizeEvent(event);
    placeSaveButton();
}

// Brings everything that follows from form_ up to date: the sale date notice, the terms, the
// custom plan, the after card and the save button. Whoever changes form_ or saving_ must call it,
// or the screen goes on showing the old figures. It does nothing before the page is built.
void ContractEditScreen::refreshDerived() {
    if (!loaded_ || !built_) return;
    // The newest data where there is some, else the first loaded copy. It feeds the block test and
    // the after card, while c below stays the contract the form began from.
    const ContractBundle& current = bundle_->currentValue() ? *bundle_->currentValue() : *loaded_;
    const Contract& c = loaded_->contract;
    if (saleDateNotice_) {
        clearChildren(saleDateNotice_);
        // The notice announces the question that saving asks about the installment dates. Only the
        // path without a terms change asks it, so changed terms take the notice away.
        if (saleDateChanged(form_, c) && !termsChanged(form_, c))
            holderColumn(saleDateNotice_)
                ->addWidget(notice(QStringLiteral("هيتسألك على مواعيد الأقساط لما تحفظ: تتحرّك مع "
                                                  "التاريخ الجديد ولا تفضل زي ما هي."),
                                   NoticeKind::warning));
    }
    if (termsDerived_) {
        clearChildren(termsDerived_);
        fillTermsDerived(holderColumn(termsDerived_));
    }
    refreshCustomPlan();
    if (termsTail_) {
        clearChildren(termsTail_);
        fillTermsTail(holderColumn(termsTail_));
    }
    // The card disappears again when the user puts the terms back to what they were.
    if (afterHolder_) {
        clearChildren(afterHolder_);
        if (termsChanged(form_, c)) fillAfterCard(holderColumn(afterHolder_), current);
    }
    if (saveButton_) {
        // A contract closed to edits does not count as changed here, so its item data and sale
        // date can still be saved.
        const bool changed =
            termsChanged(form_, c) && !editBlockMessage(current.contract, current.rows);
        const PlanResult plan = editFormPlan(form_, c);
        // Changed terms hold the button back for three reasons: errors in the plan, a custom plan
        // not filled in, or a preview that cannot be saved. Without changed terms none of them is
        // looked at, so the button stays on even if the old terms would raise an error today.
        const bool blocked =
            changed && (!plan.errors.isEmpty() || customPlanIncomplete(form_, c, loaded_->rows) ||
                        previewBlocksSave(editPreview(form_, c, current.rows, loaded_->rows)));
        saveButton_->setText(saving_ ? QStringLiteral("بيتحفظ...") : QStringLiteral("احفظ"));
        saveButton_->setEnabled(!saving_ && !blocked);
        placeSaveButton();
    }
}

void ContractEditScreen::fillTermsDerived(QVBoxLayout* v) {
    const Contract& c = loaded_->contract;
    const PlanResult plan = editFormPlan(form_, c);
    // The profit is shown only for a plan without errors, because the figure would otherwise rest
    // on an amount still missing.
    if (isCashSale(c)) {
        if (plan.errors.isEmpty())
            v->addWidget(makeLabel(QStringLiteral("المكسب: ") + pounds(plan.profit),
                                   TextToken::detail, AppColor::muted));
    } else {
        const std::int64_t extra = extraDownPayment(form_, c);
        // The selling price needs both the cost and the margin. Text that does not parse counts as
        // 0, so a half filled form shows no price instead of one made from the cost alone.
        if (parseMoneyInput(form_.cost).value_or(0) > 0 &&
            parseMoneyInput(form_.margin).value_or(0) > 0)
            v->addWidget(
                makeLabel(QStringLiteral("يعني سعر البيع للعميل ") + pounds(plan.cashPrice),
                          TextToken::rowTitle, AppColor::darkNavy));
        // Below 1 there is no extra payment and the line explains when to leave the field empty.
        // With 500 on top of 1000 it tells instead that the down payment becomes 1500 and what is
        // left to finance.
        v->addWidget(makeLabel(
            extra < 1 ? QStringLiteral("لو الفرق لسه على العميل سيبها فاضية وزوّد سعر البيع — "
                                       "هيتحسب في الأقساط.")
                      : QStringLiteral("هتتسجّل كدفعة مقدم بتاريخ النهاردة. المقدم يبقى ") +
                            pounds(plan.downPayment) + QStringLiteral("، والباقي قبل النسبة ") +
                            pounds(plan.financed),
            TextToken::caption, AppColor::muted));
        // Both rows are built again on every refresh, which is how a newly picked month count or
        // rate reaches their buttons.
        auto* pickers = new QHBoxLayout;
        pickers->addWidget(pickerRow("editMonths", QStringLiteral("على كام شهر؟"),
                                     countText(form_.months) + QStringLiteral(" شهر"),
                                     [this] { pickTermsMonths(); }),
                           1);
        pickers->addWidget(pickerRow("editInterest", QStringLiteral("فايدة التقسيط"),
                                     interestChoiceText(form_.interestMode, form_.interestValue),
                                     [this] { pickTermsInterest(); }),
                           1);
        v->addLayout(pickers);
        if (plan.interestAmount > 0)
            v->addWidget(makeLabel(QStringLiteral("الفايدة دي = ") + pounds(plan.interestAmount) +
                                       QStringLiteral(" على الباقي"),
                                   TextToken::detail, AppColor::muted));
    }
    // A cash sale's notices follow its price; an installment contract's follow its first due
    // date, under the custom plan card.
    if (isCashSale(c)) {
        for (const QString& w : plan.warnings) v->addWidget(notice(w, NoticeKind::warning));
        for (const QString& e : plan.errors) v->addWidget(notice(e, NoticeKind::error));
    }
}

void ContractEditScreen::refreshCustomPlan() {
    // Null for a cash sale and for a closed contract. remainderLine_ is made in the same branch as
    // the section, so this one test covers both.
    if (!customSection_) return;
    const Contract& c = loaded_->contract;
    const auto base = formBaseReplan(form_, c, loaded_->rows);
    // The custom plan divides only what the kept months leave over, not the whole contract, hence
    // the step from the full plan to its remainder.
    const std::optional<PlanResult> remainder = remainderPlan(editFormPlan(form_, c), base);
    // base is read only after remainder is known to exist, which relies on remainderPlan giving
    // nothing when there is no base. With no kept month the remainder is the whole plan and the
    // line would add nothing.
    remainderLine_->setVisible(remainder && base->keptCount >= 1);
    if (remainder && base->keptCount >= 1)
        remainderLine_->setText(QStringLiteral("القسط المخصّص هنا على الباقي ") +
                                pounds(remainder->totalDeferred) +
                                QStringLiteral(" والشهور الفاضلة ") + countText(remainder->months) +
                                QStringLiteral(" — الشهور المدفوعة زي ما هي."));
    // Hidden and not deleted, so the amounts typed into it are still there when the plan becomes
    // valid again.
    customSection_->setVisible(remainder.has_value());
    customSection_->setPlan(remainder.value_or(PlanResult{}), base ? base->keptCount : 0);
}

void ContractEditScreen::fillTermsTail(QVBoxLayout* v) {
    const Contract& c = loaded_->contract;
    const PlanResult plan = editFormPlan(form_, c);
    v->addWidget(pickerRow("editFirstDue", QStringLiteral("أول قسط امتى؟"),
                           formatDateArabic(effectiveFirstDue(form_)), [this] { pickFirstDue(); }));
    // Whole days are compared, not times: after a sale on 10 March at 15:00, a first due date of
    // 11 March passes and one of 10 March brings the error.
    if (!(effectiveFirstDue(form_).date() > form_.saleDate.date()))
        v->addWidget(notice(kFirstDueAfterSale, NoticeKind::error));
    for (const QString& w : plan.warnings) v->addWidget(notice(w, NoticeKind::warning));
    for (const QString& e : plan.errors) v->addWidget(notice(e, NoticeKind::error));
}

void ContractEditScreen::fillAfterCard(QVBoxLayout* v, const ContractBundle& current) {
    const Contract& c = loaded_->contract;
    const PlanResult plan = editFormPlan(form_, c);
    SectionColumn after =
        sectionColumn(QStringLiteral("بعد التعديل"), Glyph::eventRepeat, "edit-after");
    // The card is placed before it is filled, so the early returns below still leave a card with
    // their message.
    v->addWidget(after.card);
    QVBoxLayout* col = after.column;
    if (!plan.errors.isEmpty()) {
        col->addWidget(makeLabel(QStringLiteral("كمّل الأرقام الأول عشان نحسب."), TextToken::detail,
                                 AppColor::muted));
        return;
    }
    // A cash sale has no schedule to rebuild, so it is done before a preview is asked for.
    if (isCashSale(c)) {
        fillCashAfter(col, c, plan);
        return;
    }
    const std::optional<ReplanPreview> preview = editPreview(form_, c, current.rows, loaded_->rows);
    // With the plan free of errors, a missing preview is put down to a first due date that is not
    // after the sale.
    if (!preview) {
        col->addWidget(notice(kFirstDueAfterSale, NoticeKind::error));
        return;
    }
    const std::int64_t extra = extraDownPayment(form_, c);
    // The total received comes from the newest bundle, so a payment that arrived while the form
    // was open is counted in the paid line.
    addReplanFigures(col, *preview, plan, c, extra, current.received, effectiveFirstDue(form_));
    col->addWidget(makeDivider());
    addReplanOutcome(col, *preview, plan);
    for (const QString& n : replanNotices(*preview, extra))
        col->addWidget(notice(n, NoticeKind::warning));
    col->addWidget(notice(QStringLiteral("الورقة اللي مع العميل هتبقى بأرقام قديمة — اطبعله كشف أو "
                                         "عقد جديد بعد الحفظ. استعلامه هيتحدّث لوحده مع المزامنة، "
                                         "ولو ندمت التراجع من سجل العمليات."),
                          NoticeKind::info));
}

QCoro::Task<void> ContractEditScreen::pickTermsMonths() {
    // The screen may be closed while the picker is open. Unlike this, the QPointer can be tested
    // after the wait, before any member is touched.
    QPointer<ContractEditScreen> self(this);
    auto picking = showMonthsPicker(this, static_cast<int>(form_.months));
    const std::optional<int> months = co_await std::move(picking);
    // No value means the picker was closed without a choice, and the form stays as it was.
    if (!months || !self) co_return;
    form_.months = *months;
    refreshDerived();
}

QCoro::Task<void> ContractEditScreen::pickTermsInterest() {
    QPointer<ContractEditScreen> self(this);
    auto picking = showInterestSheet(this, form_.interestMode, form_.months, form_.interestValue);
    const std::optional<InterestChoice> choice = co_await std::move(picking);
    if (!choice || !self) co_return;
    // Mode and value belong together and are both set before the refresh, so no figure is worked
    // out from the new mode and the old value.
    form_.interestMode = choice->mode;
    form_.interestValue = choice->value;
    refreshDerived();
}

QCoro::Task<void> ContractEditScreen::pickFirstDue() {
    QPointer<ContractEditScreen> self(this);
    // Both dates are copied, so the options, their labels and the limits of the date picker agree
    // with one another for as long as the dialog is open.
    const QDateTime sale = form_.saleDate;
    const QDateTime current = effectiveFirstDue(form_);
    QList<QDateTime> dates;
    // Offers the same day one to six months after the sale: for a sale on 10 January, 10 February
    // to 10 July.
    for (int k = 1; k <= 6; ++k) dates << addMonths(sale, k);
    bool present = false;
    // Compared by day, since the time of day may differ. A first due date outside the six is
    // added, so the dialog can show it as the present choice, and the sort then puts it in its
    // place.
    for (const QDateTime& d : dates) present = present || d.date() == current.date();
    if (!present) dates << current;
    std::sort(dates.begin(), dates.end());
    QList<QVariant> options;
    QVariant currentOption;
    for (const QDateTime& d : dates) {
        options << QVariant(d);
        // The option marked as current is the list's own value and not the variable current, whose
        // time may differ and which would then not equal any option.
        if (d.date() == current.date()) currentOption = QVariant(d);
    }
    auto asking = showChoiceDialog(
        this, QStringLiteral("أول قسط امتى؟"), currentOption, options,
        [sale](const QVariant& v) { return firstDuePresetLabel(v.toDateTime(), sale); },
        [this, sale, current]() -> QCoro::Task<std::optional<QVariant>> {
            // A date of one's own runs from the day after the sale to 24 months after it. The
            // picker opens on the present first due date if that is after the sale, else on the
            // earliest day allowed: a sale on 10 March with the same day as first due opens on 11
            // March.
            const QDateTime first = sale.addDays(1);
            auto picking =
                pickDate(this, first, QStringLiteral("أول قسط هيستحق امتى؟"),
                         current.date() > sale.date() ? current : first, addMonths(sale, 24));
            const std::optional<QDateTime> picked = co_await std::move(picking);
            // Backing out of the date picker returns no value, which is not a choice and leaves
            // the first due date unchanged.
            if (!picked) co_return std::nullopt;
            co_return QVariant(*picked);
        },
        QStringLiteral("تاريخ معيّن..."));
    const std::optional<QVariant> chosen = co_await std::move(asking);
    if (!chosen || !self) co_return;
    // Only the day is kept, at midnight, whichever option or picked date it came from.
    form_.firstDue = QDateTime(chosen->toDateTime().date(), QTime(0, 0));
    refreshDerived();
}

namespace {

// The item's data, then the sale date, each in a write of its own.
QCoro::Task<void> saveItemAndDate(AppDatabase& database, QString user, std::int64_t contractId,
                                  Contract c, ContractEditForm f, QString name, bool itemDiffers,
                                  bool dateChanged, bool move) {
    // The item goes first and is waited for before the date is touched, so a failure there leaves
    // the sale date unwritten. Contract, form and name are passed by value, because the coroutine
    // may go on after its caller's variables have changed.
    if (itemDiffers) {
        // The notes are handed back as they were loaded, as this form has no field for them.
        auto editing =
            editContractItem(database, user, contractId, name, trimmedTextOrNull(f.serial), c.notes,
                             trimmedTextOrNull(f.supplier));
        co_await editing;
    }
    if (dateChanged) {
        auto moving = changeSaleDate(database, user, contractId, f.saleDate, move);
        co_await moving;
    }
}

// What a saved terms edit did, a line each: the new installment or price, the paid total put
// right, where the kept months leave the contract, the next installment and what to do with
// the customer's paper.
QStringList termsEditLines(const ContractBundle& b, const ContractEditForm& form,
                           const std::optional<ReplanPreview>& preview) {
    // The bundle is the one captured before the write, so its contract and received total are the
    // old figures that the lines compare with.
    const Contract& c = b.contract;
    const PlanResult plan = editFormPlan(form, c);
    const bool cash = isCashSale(c);
    QStringList lines;
    const std::int64_t extra = extraDownPayment(form, c);
    if (cash) {
        lines << QStringLiteral("السعر بقى ") + exact(plan.cashPrice) +
                     QStringLiteral(" والمكسب ") + exact(plan.profit) + QStringLiteral(".");
    } else {
        // With a preview the figures are those of the new months, next to the length of the whole
        // schedule, kept months included. Without one they come from the plan, where both counts
        // are the same.
        lines << QStringLiteral("القسط بقى ") +
                     pounds(preview ? preview->firstAmount : plan.firstInstallment) +
                     QStringLiteral(" على ") +
                     countText(preview ? preview->newCount : plan.months) +
                     QStringLiteral(" شهر فاضلين (العقد ") +
                     countText(preview ? std::int64_t(preview->rows.size()) : plan.months) +
                     QStringLiteral(" شهر)، والإجمالي الكلي ") + exact(plan.totalPaid) +
                     QStringLiteral(".");
        // The received total predates the write, so the extra is added by hand: 4000 before and
        // 500 extra read as 4500.
        if (extra > 0)
            lines << QStringLiteral("زيادة المقدم ") + exact(extra) +
                         QStringLiteral(" اتسجّلت كدفعة بتاريخ النهاردة — المقدم بقى ") +
                         exact(plan.downPayment) + QStringLiteral(" والمدفوع الكلي ") +
                         exact(b.received + extra) + QStringLiteral(".");
    }
    // A cash edit may change only the cost. The price then stands, nothing about the paid total
    // was corrected, and the line is left out.
    if (cash && plan.cashPrice != c.cashPrice)
        lines << QStringLiteral("المدفوع اتصلّح من ") + exact(c.cashPrice) + QStringLiteral(" لـ ") +
                     exact(plan.cashPrice) + QStringLiteral(" — تصحيح لرقم البيعة، مش دفعة جديدة.");
    const Schedule rows = preview ? preview->rows : Schedule{};
    const ContractStats st = computeContractStats(rows, Platform::clock().now());
    if (preview && preview->keptCount >= 1)
        lines << countText(preview->keptCount) +
                     QStringLiteral(" شهر مدفوع فضلوا زي ما هم، والباقي ") +
                     exact(preview->remainder) + QStringLiteral(" اتقسّم على ") +
                     countText(preview->newCount) + QStringLiteral(" شهر: ") +
                     countText(st.closedCount) + QStringLiteral(" من ") + countText(st.rowCount) +
                     QStringLiteral(" قسط مقفول، والباقي على العميل ") + exact(st.remaining) +
                     QStringLiteral(".");
    if (st.nextRow)
        lines << QStringLiteral("القسط الجاي ") + formatDateArabic(st.nextRow->dueDate) +
                     QStringLiteral(" بمبلغ ") + exact(installmentRemaining(*st.nextRow)) +
                     QStringLiteral(".");
    else if (st.remaining < 1)
        lines << QStringLiteral("الدفعات القديمة غطّت الجدول كله — العقد اتقفل.");
    // The same notices as in the after card, so the result repeats what the user was told before
    // saving.
    if (preview) lines << replanNotices(*preview, extra);
    lines << (cash ? QStringLiteral(
                         "الورقة اللي مع العميل بالسعر القديم — اطبعله إيصال جديد لو محتاج.")
                   : QStringLiteral("الورقة اللي مع العميل بأرقام قديمة — اطبعله كشف أو عقد جديد. "
                                    "استعلامه هيتحدّث لوحده مع المزامنة."));
    lines << QStringLiteral("لو ندمت، التراجع من سجل العمليات بيرجّع كل حاجة زي ما كانت.");
    return lines;
}

}  // namespace

QCoro::Task<void> ContractEditScreen::pickEditSaleDate() {
    QPointer<ContractEditScreen> self(this);
    const QDateTime today = Platform::clock().now();
    // The date can be set between 1 January 2015 and today; a sale in the future cannot be picked.
    auto picking = pickDate(this, QDateTime(QDate(2015, 1, 1), QTime(0, 0)),
                            QStringLiteral("العقد ده اتعمل إمتى؟"), form_.saleDate, today);
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (!picked || !self) co_return;
    form_.saleDate = QDateTime(picked->date(), QTime(0, 0));
    // This row is outside the holders that refreshDerived refills, so without this the button
    // would keep showing the old date.
    if (auto* b = findChild<QPushButton*>(QStringLiteral("editSaleDate")))
        b->setText(formatDateArabic(form_.saleDate));
    refreshDerived();
}

// The way back from a save that did not go through. The refresh turns the button's label back and
// enables it again where the form allows.
void ContractEditScreen::stopSaving() {
    saving_ = false;
    refreshDerived();
}

QCoro::Task<void> ContractEditScreen::saveContractEdit() {
    // A second tap during a save ends here. The flag is set before the first wait, so no other tap
    // can slip in between.
    if (saving_ || !loaded_) co_return;
    saving_ = true;
    refreshDerived();
    QPointer<ContractEditScreen> self(this);
    const QString name = form_.itemName.trimmed();
    if (name.isEmpty()) {
        showErrorSnack(this, QStringLiteral("لازم تكتب اسم السلعة"));
        stopSaving();
        co_return;
    }
    // A copy in the coroutine's own frame. It stays the same through the dialogs and writes below,
    // even if loaded_ or the screen itself goes away.
    const ContractBundle captured = *loaded_;
    const Contract& c = captured.contract;
    // Changed terms take their own path, which also carries the item name and clears saving_
    // itself. The code below handles item data and sale date alone.
    if (contractSavePath(form_, c, captured.rows) == ContractSavePath::terms) {
        co_await saveContractTerms(captured, name);
        co_return;
    }
    const bool dateChanged = saleDateChanged(form_, c);
    const bool itemDiffers = itemChanged(form_, c);
    bool move = false;
    if (dateChanged) {
        const std::optional<bool> answer = co_await askMoveInstallments();
        // Checked before anything else, because stopSaving works on members and the screen may
        // have closed with the dialog still open.
        if (!self) co_return;
        // No answer is not the same as no: closing the dialog calls off the whole save, while
        // keeping the dates saves the new sale date without moving them.
        if (!answer) {
            stopSaving();
            co_return;
        }
        move = *answer;
    }
    if (!dateChanged && !itemDiffers) {
        // The window is fetched before the pop, since afterwards this screen may no longer lead to
        // it, and the message has to appear over the page that remains.
        QWidget* window = this->window();
        if (Navigator* nav = Navigator::of(this)) nav->pop();
        showSuccessSnack(window, QStringLiteral("مفيش تغيير"));
        co_return;
    }
    // The two changes are two writes: when the second fails the first may have gone through,
    // so the data revision rises either way.
    WriteAction action = editWrite();
    action.stepsMayCommit = true;
    action.successText = QStringLiteral("بيانات السلعة اتحفظت");
    // Copied, because the fields can still be edited while the write runs, and what is written has
    // to be what stood there when the save began.
    const ContractEditForm f = form_;
    auto writing = runWriteAction(
        std::move(action),
        [this, c, f, name, itemDiffers, dateChanged, move] {
            return saveItemAndDate(scope_.database(), logUserName(scope_), contractId_, c, f, name,
                                   itemDiffers, dateChanged, move);
        },
        [this] {
            if (Navigator* nav = Navigator::of(this)) nav->pop();
        });
    const auto outcome = co_await std::move(writing);
    // After a committed write the screen is on its way out and saving_ stays on, which keeps the
    // button from starting the same save again.
    if (self && !outcome.committed()) stopSaving();
}

// The settings shared by both save paths; the callers add only their own confirmation or success
// text.
WriteAction ContractEditScreen::editWrite() {
    WriteAction action = contractWrite(scope_, this);
    action.committed = &saved_;
    // Only the end of the busy state matters here, as saveContractEdit has set saving_ before the
    // action starts.
    action.showBusy = [this](bool on) {
        if (!on) stopSaving();
    };
    action.errorPrefix = QStringLiteral("مقدرناش نحفظ: ");
    return action;
}

// Writes changed terms. The checks that hold back the button are made again, this time on the
// captured rows, since the button was last judged on the newest data. Each refusal shows its
// reason and arms the save again. The bundle and the name are taken by value, so they last through
// the waits.
QCoro::Task<void> ContractEditScreen::saveContractTerms(ContractBundle captured, QString itemName) {
    QPointer<ContractEditScreen> self(this);
    const Contract& c = captured.contract;
    const PlanResult plan = editFormPlan(form_, c);
    if (!plan.errors.isEmpty()) {
        showErrorSnack(this, plan.errors.front());
        stopSaving();
        co_return;
    }
    if (customPlanIncomplete(form_, c, captured.rows)) {
        // The switch is on: saving the computed plan instead would not be what was agreed.
        showErrorSnack(this, customPlanHint(form_.customPlan.mode));
        stopSaving();
        co_return;
    }
    // The captured rows stand for both arguments, so the preview the user confirms comes from the
    // same rows as the edit built from them below.
    const std::optional<ReplanPreview> preview =
        editPreview(form_, c, captured.rows, captured.rows);
    // A cash sale may well have no preview. Only an installment contract without one is stopped
    // here.
    if (!isCashSale(c) && !preview) {
        showErrorSnack(this, kFirstDueAfterSale);
        stopSaving();
        co_return;
    }
    if (previewBlocksSave(preview)) {
        showErrorSnack(this,
                       QStringLiteral("المدفوع أكبر من الإجمالي الجديد — زوّد الإجمالي الأول."));
        stopSaving();
        co_return;
    }
    WriteAction action = editWrite();
    // The confirmation runs inside the action, after this statement is over, so the handler holds
    // copies of the bundle and the preview.
    action.confirm = [this, captured, preview] { return confirmTermsEdit(captured, preview); };
    ContractTermsEdit edit = contractTermsEdit(form_, c, captured.rows);
    // The trimmed name replaces whatever the form text gave, so both save paths store the name in
    // the same shape.
    edit.itemName = itemName;
    auto writing = runWriteAction(std::move(action), [this, edit] {
        return editContractTerms(scope_.database(), logUserName(scope_), contractId_, edit,
                                 Platform::clock().now());
    });
    const auto outcome = co_await std::move(writing);
    // The result dialog is only for a write this call saw through. Should the outcome count as
    // committed all the same, the button is left locked, so the terms are not sent twice.
    if (!outcome.committedHere()) {
        // A "no" to the confirmation, a refused right or gate, a refusal: the save arms again.
        if (self && !outcome.committed()) stopSaving();
        co_return;
    }
    co_await showTermsEditResult(captured, preview);
    // The dialog may have stayed open longer than the screen, so the screen is checked once more
    // before it is closed.
    if (!self) co_return;
    if (Navigator* nav = Navigator::of(self)) nav->pop();
}

// Three outcomes: true moves the unpaid installments, false keeps their dates, and no value means
// the dialog was closed without choosing.
QCoro::Task<std::optional<bool>> ContractEditScreen::askMoveInstallments() {
    auto* body = new DialogBody(QStringLiteral("أحرّك مواعيد الأقساط كمان؟"));
    body->setObjectName(QStringLiteral("moveInstallmentsDialog"));
    // The day named in the text is that of the new sale date: a sale moved to 15 March announces
    // payments on the 15th of the month.
    body->addMessage(QStringLiteral("غيّرت تاريخ العقد. الأقساط اللي لسه مدفعتش ممكن تتحرّك مع "
                                    "التاريخ الجديد، أو تفضل بمواعيدها زي ما هي.") +
                     QStringLiteral("\n\nلو حرّكتها، السداد هيبقى يوم ") +
                     QString::number(form_.saleDate.date().day()) +
                     QStringLiteral(" من كل شهر.\n\nالأقساط المدفوعة مش هتتغيّر في الحالتين."));
    body->addTextButton(QStringLiteral("سيبها زي ما هي"), [body] { popWithFalse(body); })
        ->setObjectName(QStringLiteral("keepInstallmentsButton"));
    body->addFilledButton(QStringLiteral("حرّكها للتاريخ الجديد"), [body] { popWithTrue(body); })
        ->setObjectName(QStringLiteral("moveInstallmentsButton"));
    auto asking = showAppDialog<bool>(this, body);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> ContractEditScreen::confirmTermsEdit(
    const ContractBundle& b, const std::optional<ReplanPreview>& preview) {
    const Contract& c = b.contract;
    const PlanResult plan = editFormPlan(form_, c);
    auto* body = new DialogBody(QStringLiteral("تأكيد تعديل الحساب"));
    body->setObjectName(QStringLiteral("confirmTermsDialog"));
    const auto changeLine = [body](const QString& label, const QString& from, const QString& to) {
        // The formatted texts are compared, not the amounts, so a line appears only where the
        // reader would see a difference.
        if (from == to) return;
        body->content()->addWidget(
            new LabelValueRow(label, QStringLiteral("من ") + from + QStringLiteral(" لـ ") + to));
    };
    if (isCashSale(c)) {
        changeLine(QStringLiteral("سعر البيع"), exact(c.cashPrice), exact(plan.cashPrice));
        changeLine(QStringLiteral("التكلفة"), exact(c.cost), exact(plan.cost));
    } else {
        const std::int64_t extra = extraDownPayment(form_, c);
        const std::int64_t paid = b.received;
        // The new count is that of the whole schedule, kept months included, to match the old
        // contract's total months. With 3 kept and 9 new months it reads 12, not 9.
        changeLine(QStringLiteral("القسط"),
                   pounds(c.installmentAmount) + QStringLiteral(" × ") + countText(c.months),
                   pounds(preview ? preview->firstAmount : plan.firstInstallment) +
                       QStringLiteral(" × ") +
                       countText(preview ? std::int64_t(preview->rows.size()) : plan.months));
        changeLine(QStringLiteral("سعر البيع"), exact(c.cashPrice), exact(plan.cashPrice));
        changeLine(QStringLiteral("المقدم"), exact(c.downPayment), exact(plan.downPayment));
        // Added directly and not through changeLine, because it carries a remark that the extra is
        // a payment dated today.
        if (extra > 0)
            body->content()->addWidget(new LabelValueRow(
                QStringLiteral("المدفوع الكلي"),
                QStringLiteral("من ") + exact(paid) + QStringLiteral(" لـ ") + exact(paid + extra) +
                    QStringLiteral(" — الزيادة دفعة بتاريخ النهاردة"),
                QColor::fromRgb(AppColor::darkNavy), true));
        changeLine(QStringLiteral("إجمالي الأقساط"), exact(c.totalDeferred),
                   exact(plan.totalDeferred));
        // The contract's old total is put together here from its down payment and its
        // installments: 1000 and 11000 give 12000, to set against the plan's total.
        changeLine(QStringLiteral("الإجمالي الكلي"), exact(c.downPayment + c.totalDeferred),
                   exact(plan.totalPaid));
        changeLine(QStringLiteral("أول قسط"),
                   form_.firstDueAsLoaded ? formatDateArabic(*form_.firstDueAsLoaded) : QString(),
                   formatDateArabic(effectiveFirstDue(form_)));
    }
    changeLine(QStringLiteral("تاريخ البيع"), formatDateArabic(c.saleDate),
               formatDateArabic(form_.saleDate));
    // Tells apart what the count above lumps together: the months that stay, the remainder, and
    // the new months it is spread over.
    if (preview && preview->keptCount >= 1)
        body->addMessage(countText(preview->keptCount) +
                         QStringLiteral(" شهر مدفوع بيفضلوا زي ما هم، والباقي ") +
                         exact(preview->remainder) + QStringLiteral(" على ") +
                         countText(preview->newCount) + QStringLiteral(" شهر — القسط ") +
                         pounds(preview->firstAmount) + QStringLiteral("."));
    body->content()->addWidget(makeLabel(
        QStringLiteral("الجدول هيتبني من جديد بالأرقام دي كأن العقد اتسجّل كده من الأول. تقدر "
                       "تتراجع من سجل العمليات."),
        TextToken::caption, AppColor::muted));
    body->addTextButton(QStringLiteral("إلغاء"), [body] { popWithFalse(body); })
        ->setObjectName(QStringLiteral("cancelTermsButton"));
    body->addFilledButton(QStringLiteral("عدّل الحساب"), [body] { popWithTrue(body); })
        ->setObjectName(QStringLiteral("confirmTermsButton"));
    auto asking = showAppDialog<bool>(this, body);
    const std::optional<bool> answer = co_await std::move(asking);
    // Closing the dialog counts as a no, so the terms are written only after a clear yes.
    co_return answer.value_or(false);
}

QCoro::Task<void> ContractEditScreen::showTermsEditResult(
    const ContractBundle& b, const std::optional<ReplanPreview>& preview) {
    // The lines are worked out before the dialog opens, from the old bundle and the form that was
    // just saved.
    const QStringList lines = termsEditLines(b, form_, preview);
    auto* body = new DialogBody(QStringLiteral("اتعدّل — اللي حصل"));
    body->setObjectName(QStringLiteral("termsResultDialog"));
    for (const QString& l : lines) {
        auto* h = new QHBoxLayout;
        // Aligned to the top, so the check mark stays beside the first line when a long text
        // wraps.
        h->addWidget(
            new IconLabel(Glyph::checkCircle, IconSize::s, QColor::fromRgb(AppColor::successGreen)),
            0, Qt::AlignTop);
        h->addWidget(makeLabel(l, TextToken::dialogText, AppColor::darkNavy), 1);
        body->content()->addLayout(h);
    }
    body->addFilledButton(QStringLiteral("تمام"), [body] { popWithTrue(body); })
        ->setObjectName(QStringLiteral("termsResultOk"));
    auto showing = showAppDialog<bool>(this, body);
    // The answer is not used. The wait itself matters, because the caller closes the screen right
    // after this and the user should have read the result by then.
    co_await std::move(showing);
}
