/*
 * Takes a payment on a contract, or records that its next month was not paid. The page is built
 * from the contract bundle and the settings, while the amount, note, day, method and other choices
 * live in members and so outlast a rebuild. Typing passes through refreshDerived, which renews the
 * preview and the confirm bar in place; choices that alter the layout go through rebuildForChoice.
 * Confirming leads to collectPayment, or to recordMissedOrLostMonth for a zero amount. Both writes
 * share saving_ and committed_, which hold off a second confirm and changes made midway.
 */
#include "sales/ui/CollectPaymentPage.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "data/AppDatabase.h"
#include "documents/PaymentReceipt.h"
#include "documents/ui/DocumentActions.h"
#include "documents/ui/PaymentDoneDialog.h"
#include "engine/ContractStats.h"
#include "engine/EnumLabels.h"
#include "engine/MonthActions.h"
#include "engine/PostPayment.h"
#include "home/DataChanged.h"
#include "kit/Dialogs.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/MoneyField.h"
#include "kit/Navigator.h"
#include "kit/ProgressCircle.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "platform/Platform.h"
#include "sales/ContractBundleProvider.h"
#include "sales/ui/AmountChoiceCard.h"
#include "sales/ui/CollectNoteSection.h"
#include "sales/ui/ContractViews.h"
#include "sales/ui/RescheduleSheet.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "security/ui/SettingsSections.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/FriendlyError.h"
#include "shell/MoneyText.h"

namespace {

// Info leaves the switch by break and shares the final return, so the function has a result for a
// value outside the listed cases too.
NoticeKind noticeKindOf(CollectTone tone) {
    switch (tone) {
        case CollectTone::success:
            return NoticeKind::success;
        case CollectTone::warning:
            return NoticeKind::warning;
        case CollectTone::danger:
            return NoticeKind::error;
        case CollectTone::info:
            break;
    }
    return NoticeKind::info;
}

// Gives the confirm button its fill. Info is navy here, as the plain colour of the bar when there
// is nothing to warn of.
QRgb colourOfTone(CollectTone tone) {
    switch (tone) {
        case CollectTone::success:
            return AppColor::successGreen;
        case CollectTone::warning:
            return AppColor::warningAmber;
        case CollectTone::danger:
            return AppColor::errorRed;
        case CollectTone::info:
            break;
    }
    return AppColor::darkNavy;
}

// refreshDerived casts the layout of such a holder to QVBoxLayout without a test, so the layout
// made here must stay of that type.
QWidget* columnHolder(const char* name, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(name));
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    return holder;
}

QString collectRefusal() {
    return QStringLiteral("تسجيل الأقساط مش من صلاحياتك.");
}

QString monthActionRefusal() {
    return QStringLiteral("تعديل العقود مش من صلاحياتك.");
}

// What the done dialog tells of a payment: the amount applied and the balance after it, what an
// over-payment paid in and lowered, and what a short last month was spread over.
PaymentDoneSummary paymentDoneSummaryOf(const ContractBundle& b,
                                        const PaymentAllocation& allocation, std::int64_t applied,
                                        std::int64_t remaining,
                                        std::optional<std::int64_t> spreadOver) {
    PaymentDoneSummary summary;
    summary.customerName = b.customer.name;
    summary.amountApplied = applied;
    summary.remaining = remaining;
    summary.difference = allocation.difference;
    // An over-payment splits into three parts: what paid months in, what lowered later months, and
    // the leftover. With a difference of 500, 200 paid in and 50 left over, the lowered part is
    // 500 - 200 - 50 = 250.
    if (allocation.difference > 0) {
        const SurplusSpread spread = surplusSpreadOf(b.rows, allocation);
        summary.surplus = {spread.paidIn,
                           allocation.difference - spread.paidIn - allocation.leftover,
                           spread.monthsLowered};
    }
    // Set only when the short last month was really spread out. The total comes from the
    // allocation, that is, from the rows as the payment left them.
    if (spreadOver)
        summary.rescheduled =
            PaymentDoneSummary::Reschedule{totalRemainingOfAllocation(allocation), *spreadOver};
    return summary;
}

// The balance, the months left and the next installment (red while something is late).
void addSummaryFigures(QVBoxLayout* v, const ContractStats& s, QWidget* body) {
    auto* remaining =
        new LabelValueRow(QStringLiteral("باقي عليه"), formatMoney(s.remaining),
                          QColor::fromRgb(AppColor::darkNavy), true, std::nullopt, body);
    remaining->setObjectName(QStringLiteral("summaryRemaining"));
    v->addWidget(remaining);
    // Written-off months count as done with, like closed ones: 12 rows with 4 closed and 1 written
    // off leave 7, shown as 7 out of 12.
    const std::int64_t left = s.rowCount - s.closedCount - s.writtenOffCount;
    auto* count =
        new LabelValueRow(QStringLiteral("عدد الأقساط الباقية"),
                          countText(left) + QStringLiteral(" من ") + countText(s.rowCount),
                          QColor::fromRgb(AppColor::darkNavy), false, std::nullopt, body);
    count->setObjectName(QStringLiteral("summaryCount"));
    v->addWidget(count);
    // A contract may have a balance and yet no next row, for instance when what is left hangs on
    // missed months; the line is then left out. The amount is what remains of the month, not its
    // full installment.
    if (s.nextRow) {
        auto* next = new LabelValueRow(
            QStringLiteral("القسط الجاي"),
            formatMoney(installmentRemaining(*s.nextRow)) + QStringLiteral(" — ") +
                relativeDayText(s.nextRow->dueDate, today()),
            QColor::fromRgb(s.overdueAmount >= 1 ? AppColor::errorRed : AppColor::nearBlackNavy),
            false, std::nullopt, body);
        next->setObjectName(QStringLiteral("summaryNext"));
        v->addWidget(next);
    }
}

// What is late, what hangs as missed and the late fee, each in its box.
void addSummaryNotices(QVBoxLayout* v, const ContractStats& s, const LateFeeSummary& fees,
                       QWidget* body) {
    // Each box depends on its own figure, so none, one or several may show together.
    if (s.overdueAmount > 0) {
        InfoBox* late = notice(QStringLiteral("عليه متأخر ") + formatMoney(s.overdueAmount) +
                                   QStringLiteral(" (") + countText(s.maxDaysLate) +
                                   QStringLiteral(" يوم تأخير)"),
                               NoticeKind::error, body);
        late->setObjectName(QStringLiteral("summaryOverdue"));
        v->addWidget(late);
    }
    // Missed months are kept apart from the late amount because a payment made on this page goes
    // to the next month, not to them; the text sends the user to the schedule. A single month is
    // named by a word alone, more of them by number and plural.
    if (s.missedAmount > 0) {
        InfoBox* missed = notice(
            QStringLiteral("متعلّق عليه ") +
                (s.missedCount == 1 ? QStringLiteral("شهر")
                                    : countText(s.missedCount) + QStringLiteral(" شهور")) +
                QStringLiteral(" «مدفعش وفي انتظار الدفع» بـ") + formatMoney(s.missedAmount) +
                QStringLiteral(". بيتدفع من بطاقة القسط في جدول الأقساط — الدفعة هنا بتروح "
                               "للشهر الجاي."),
            NoticeKind::warning, body);
        missed->setObjectName(QStringLiteral("summaryMissed"));
        v->addWidget(missed);
    }
    if (fees.total > 0) {
        InfoBox* fee = notice(QStringLiteral("غرامة تأخير ") + formatMoney(fees.total) +
                                  QStringLiteral(" على ") +
                                  countText(static_cast<std::int64_t>(fees.items.size())) +
                                  QStringLiteral(" قسط متأخر"),
                              NoticeKind::warning, body);
        fee->setObjectName(QStringLiteral("summaryLateFee"));
        v->addWidget(fee);
    }
}

}  // namespace

// Both providers are watched because the late fees depend on the settings as well as on the
// contract. The first rebuild is started from this constructor's body, since overrides such as
// buildData cannot be reached while the base class is still being constructed.
CollectPaymentPage::CollectPaymentPage(AppScope& scope, std::int64_t contractId,
                                       std::function<void()> changeCustomer, QWidget* parent)
    : ProviderView(parent),
      scope_(scope),
      contractId_(contractId),
      changeCustomer_(std::move(changeCustomer)),
      bundle_(contractBundleProvider(scope, contractId)),
      paymentDate_(today()) {
    setObjectName(QStringLiteral("collectPaymentPage"));
    // No margins at the page's own edge, so that the app bar and the confirm bar reach the sides;
    // the scrolled column sets its own.
    column()->setContentsMargins(0, 0, 0, 0);
    column()->setSpacing(0);
    watch(bundle_.get());
    watch(&settingsProvider(scope));
    rebuild();
}

ViewState CollectPaymentPage::state() {
    return stateKeepingData(bundle_->state());
}

QWidget* CollectPaymentPage::appBar() {
    QList<QWidget*> actions;
    // The button is offered only to an owner that passed a way to change the customer.
    if (changeCustomer_) {
        QPushButton* change =
            flatTextButton(QStringLiteral("غيّر"), QColor::fromRgb(AppColor::white), true);
        change->setObjectName(QStringLiteral("changeCustomerButton"));
        connect(change, &QPushButton::clicked, this, [this] {
            // refreshDerived does not disable this button during a write, so the click itself has
            // to ask.
            if (!saving_ && changeCustomer_) changeCustomer_();
        });
        actions << change;
    }
    return buildGradientAppBar(QStringLiteral("استلام قسط"), actions);
}

void CollectPaymentPage::buildLoading(QVBoxLayout* column) {
    column->addWidget(appBar());
    QWidget* busy = makeSpinner(this);
    busy->setObjectName(QStringLiteral("collectPageLoading"));
    column->addWidget(busy, 1, Qt::AlignCenter);
}

void CollectPaymentPage::buildError(QVBoxLayout* column, const std::exception_ptr& failure) {
    column->addWidget(appBar());
    QWidget* box = buildFriendlyErrorBox(failure, this);
    box->setObjectName(QStringLiteral("collectPageError"));
    column->addWidget(new PageBody(box));
    column->addStretch(1);
}

LateFeeSummary CollectPaymentPage::currentLateFees(const ContractBundle& b) const {
    // Worked out afresh at each call from the rule now in the settings and the chosen payment day,
    // so a change of either changes the fees. Until the settings are loaded the rule is passed as
    // absent.
    const AppSettings* settings = settingsProvider(scope_).currentValue();
    return lateFeesWithCurrentRule(settings ? std::optional(settings->lateFee) : std::nullopt,
                                   b.lateFees, b.rows, paymentDate_);
}

std::int64_t CollectPaymentPage::lateFeeTaken(const ContractBundle& b) const {
    // With the switch off the result is 0 even when a fee is due.
    return takeLateFee_ ? currentLateFees(b).total : 0;
}

OptText CollectPaymentPage::noteArgument() const {
    const QString trimmed = noteText_.trimmed();
    // An absent value stands for a note left as it was, an empty text for one the user emptied.
    // With "call first" loaded, typing spaces around it still gives no value, while deleting it
    // gives an empty text.
    if (trimmed == loadedNote_) return std::nullopt;
    return trimmed;
}

bool CollectPaymentPage::updateData() {
    // A reload that brings the same contract and fees keeps the page, and what is typed in it.
    const ContractBundle* b = bundle_->state().valueOrNull();
    // True keeps the widgets as they are. A reload with an equal bundle still builds anew when the
    // fee rule has changed, because the fees then differ from builtFees_. choiceChanged_ has to be
    // asked too, since a choice of the user alters neither of them.
    return !choiceChanged_ && b && builtBundle_ && *b == *builtBundle_ &&
           currentLateFees(*b) == builtFees_;
}

void CollectPaymentPage::rebuildForChoice() {
    // Set before the rebuild is asked for; without it updateData would find the same bundle and
    // fees and keep the old widgets.
    choiceChanged_ = true;
    scheduleRebuild();
}

void CollectPaymentPage::buildData(QVBoxLayout* column) {
    const ContractBundle& b = *bundle_->state().valueOrNull();
    // The flag is cleared and the bundle and fees are stored as the measure for the next
    // updateData. This comes before the early return below, so a finished contract is compared in
    // the same way.
    choiceChanged_ = false;
    builtBundle_ = b;
    builtFees_ = currentLateFees(b);
    const std::optional<ScheduleRow> pending = pendingNoteRow(b.rows);
    // Only the first build fills in the amount and the note. Later ones, after a reload or a
    // choice, find what the user typed and must not replace it.
    if (!initialised_) {
        initialised_ = true;
        amountText_ = plainAmountText(initialCollectAmount(b.stats));
        // Trimmed here because noteArgument compares it with trimmed text; a stored trailing space
        // would otherwise look like an edit.
        loadedNote_ = pending && pending->note ? pending->note->trimmed() : QString();
        noteText_ = loadedNote_;
    }
    column->addWidget(appBar());
    // Nothing is left to pay, so neither fields nor confirm bar are built, and refreshDerived is
    // not called.
    if (b.stats.remaining < 1) {
        buildFinished(column, b);
        return;
    }
    const LateFeeSummary fees = currentLateFees(b);
    ScrollingColumn page = buildScrollingColumn(Space::m);
    page.scroll->setObjectName(QStringLiteral("collectPageScroll"));
    page.column->setContentsMargins(Space::l, Space::l, Space::l, Space::s);
    // A pending note is put at the top, where it is seen before taking money; with none, the empty
    // field comes last, further down.
    if (pending) page.column->addWidget(buildNoteSection(b));
    page.column->addWidget(buildSummary(b, fees));
    page.column->addWidget(buildAmountSection(b));
    page.column->addWidget(buildDecisionSection());
    if (fees.total > 0) page.column->addWidget(buildLateFeeSection(fees));
    page.column->addWidget(buildDetailsSection());
    if (!pending) page.column->addWidget(buildNoteSection(b));
    page.column->addStretch(1);
    column->addWidget(page.scroll, 1);
    // Added beside the scroll area rather than inside it, so the confirm button stays in view
    // however long the page is.
    column->addWidget(buildConfirmBar());
    // Must come last: the preview, the decision and the texts of the confirm bar are empty until
    // this call fills them.
    refreshDerived();
}

void CollectPaymentPage::buildFinished(QVBoxLayout* column, const ContractBundle& b) {
    auto* open = filledButton(QStringLiteral("افتح ملف العميل"), AppColor::darkNavy, Glyph::person);
    open->setObjectName(QStringLiteral("openCustomerFileButton"));
    // The id is copied, because b refers to the provider's data and may be replaced before the
    // button is pressed.
    const qlonglong customerId = b.customer.id;
    connect(open, &QPushButton::clicked, this, [this, customerId] {
        // The customer's file takes the place of the collect screen.
        QPointer<Navigator> navigator = Navigator::of(this);
        // Leaving closes this page, so the step after it may not use the page at all. It holds the
        // navigator and the scope through guarded pointers and runs on the next turn, when
        // topPage() is asked only after the closing was started.
        QPointer<AppScope> scope(&scope_);
        leave();
        QTimer::singleShot(0, navigator, [navigator, scope, customerId] {
            if (!navigator || !scope) return;
            openCustomerFile(*scope, navigator->topPage(), customerId);
        });
    });
    auto* empty = new EmptyState(Glyph::taskAlt, QStringLiteral("العقد ده خلص خلاص"),
                                 b.customer.name + QStringLiteral(" مفيش عليه حاجة تانية."), open);
    empty->setObjectName(QStringLiteral("collectFinished"));
    column->addWidget(new PageBody(empty), 1);
}

// Nothing in this card depends on the amount being typed, so it is left alone by refreshDerived
// and changes only with a rebuild.
QWidget* CollectPaymentPage::buildSummary(const ContractBundle& b, const LateFeeSummary& fees) {
    const ContractStats& s = b.stats;
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    QLabel* name = makeLabel(b.customer.name, TextToken::collectName, AppColor::darkNavy, body);
    name->setObjectName(QStringLiteral("summaryCustomer"));
    v->addWidget(name);
    QLabel* item = makeLabel(b.contract.deviceName, TextToken::collectItem, AppColor::muted, body);
    item->setObjectName(QStringLiteral("summaryItem"));
    v->addWidget(item);
    v->addWidget(makeDivider(body));
    addSummaryFigures(v, s, body);
    addSummaryNotices(v, s, fees, body);
    auto* card = new SectionCard(SectionCard::Options{}, body);
    card->setObjectName(QStringLiteral("collectSummary"));
    return card;
}

QWidget* CollectPaymentPage::buildAmountSection(const ContractBundle& b) {
    SectionColumn section =
        sectionColumn(QStringLiteral("دفع كام؟"), Glyph::payments, "collectAmountSection");
    auto* cards = new QWidget;
    auto* flow = new FlowLayout(cards, Space::mNudge, Space::mNudge);
    // The edit handler is called directly after the field is set, so the preview and the confirm
    // bar follow a tapped card without relying on setText to report the change.
    const auto choose = [this](std::int64_t amount) {
        const QString text = plainAmountText(amount);
        if (amountField_) amountField_->setText(text);
        onAmountEdited(text);
    };
    const ContractStats& s = b.stats;
    const auto addCard = [&](const QString& label, std::int64_t amount, QRgb colour,
                             const char* name) {
        auto* card = new AmountChoiceCard(label, amount, QColor::fromRgb(colour), choose, cards);
        card->setObjectName(QString::fromLatin1(name));
        flow->addWidget(card);
    };
    // What is still open of the next month: 300 for an installment of 500 with 200 paid.
    const std::optional<std::int64_t> nextLeft =
        s.nextRow ? std::optional(installmentRemaining(*s.nextRow)) : std::nullopt;
    if (nextLeft)
        addCard(QStringLiteral("القسط بالكامل"), *nextLeft, AppColor::darkNavy, "choiceNext");
    // The late card would repeat the first one when the only late money is the next month's. With
    // 300 left and 300 late there is one card; with 900 late there are two.
    if (s.overdueAmount > 0 && (!nextLeft || s.overdueAmount != *nextLeft))
        addCard(QStringLiteral("المتأخر كله"), s.overdueAmount, AppColor::errorRed,
                "choiceOverdue");
    addCard(QStringLiteral("الباقي كله"), s.remaining, AppColor::successGreen, "choiceRemaining");
    section.column->addWidget(cards);
    MoneyField::Options options;
    options.label = QStringLiteral("أو اكتب المبلغ");
    options.onChanged = [this](const QString& text) { onAmountEdited(text); };
    amountField_ = new MoneyField(options);
    amountField_->setObjectName(QStringLiteral("collectAmountField"));
    // A rebuild makes a new field, so the typed text is put back from amountText_.
    amountField_->setText(amountText_);
    section.column->addWidget(amountField_);
    // Left empty here; refreshDerived fills it and hides it when there is nothing to tell.
    previewHolder_ = columnHolder("collectPreview", section.card);
    section.column->addWidget(previewHolder_);
    return section.card;
}

// Just an empty place on the page. Its card appears only for a zero amount, so refreshDerived can
// add or remove it while the user types, without building the page again.
QWidget* CollectPaymentPage::buildDecisionSection() {
    decisionHolder_ = columnHolder("collectDecisionHolder", nullptr);
    return decisionHolder_;
}

// Called only when a fee is due. The card's fill and the wording of the switch both follow
// takeLateFee_, which is why turning the switch rebuilds the page.
QWidget* CollectPaymentPage::buildLateFeeSection(const LateFeeSummary& fees) {
    SectionColumn section =
        sectionColumn(QStringLiteral("غرامة التأخير"), Glyph::alarm, "collectLateFeeSection");
    if (takeLateFee_)
        static_cast<SectionCard*>(section.card)->setFill(QColor::fromRgb(AppColor::paleAmber));
    for (const LateFeeItem& item : fees.items) {
        auto* row = new LabelValueRow(
            QStringLiteral("قسط ") + QString::number(item.number) + QStringLiteral(" — متأخر ") +
                countText(item.daysLate) + QStringLiteral(" يوم"),
            formatMoney(item.fee), QColor::fromRgb(AppColor::warningAmber));
        row->setObjectName(QStringLiteral("lateFeeItem"));
        section.column->addWidget(row);
    }
    if (fees.collectedBefore > 0) {
        auto* before = new LabelValueRow(QStringLiteral("غرامات اتحصّلت قبل كده"),
                                         formatMoney(fees.collectedBefore));
        before->setObjectName(QStringLiteral("lateFeeBefore"));
        section.column->addWidget(before);
    }
    section.column->addWidget(makeDivider());
    auto* total = new LabelValueRow(QStringLiteral("الغرامة المستحقة"), formatMoney(fees.total),
                                    QColor::fromRgb(AppColor::warningAmber), true);
    total->setObjectName(QStringLiteral("lateFeeTotal"));
    section.column->addWidget(total);
    // Made whether or not it applies; refreshDerived shows it only while the fee is to be taken
    // and the amount is not money, since a fee is recorded together with a payment.
    feeWarning_ = notice(QStringLiteral("الغرامة مش بتتحصّل مع تسجيل «مدفعش» — سجّل المبلغ اللي "
                                        "أخدته منه عشان تتقيّد."),
                         NoticeKind::warning);
    feeWarning_->setObjectName(QStringLiteral("lateFeeZeroWarning"));
    section.column->addWidget(feeWarning_);
    auto* toggle = new SwitchRow(
        Glyph::moneyOff,
        takeLateFee_ ? QStringLiteral("هاخد الغرامة") : QStringLiteral("هسامحه في الغرامة"),
        takeLateFee_ ? QStringLiteral("هتتسجل زيادة على المبلغ اللي فوق")
                     : QStringLiteral("القسط اللي هيتقفل بالدفعة دي غرامته بتتسامح خالص، واللي "
                                      "هيفضل مفتوح غرامته بتفضل لحد ما يتقفل"),
        takeLateFee_,
        [this](bool on) {
            // The fee was already read when the confirm was pressed, so a switch turned during the
            // write would show something other than what is being stored.
            if (saving_) return;
            takeLateFee_ = on;
            rebuildForChoice();
        },
        QColor::fromRgb(AppColor::warningAmber));
    toggle->setObjectName(QStringLiteral("takeLateFeeSwitch"));
    section.column->addWidget(toggle);
    return section.card;
}

QWidget* CollectPaymentPage::buildDetailsSection() {
    SectionColumn section =
        sectionColumn(QStringLiteral("تفاصيل الدفع"), Glyph::receiptLong, "collectDetailsSection");
    QList<SegmentedChoice::Option> methods;
    // The enum travels through the control as an int and is cast back in the handler, so each
    // option must carry the value of its own method.
    for (PaymentMethod m : {PaymentMethod::cash, PaymentMethod::wallet, PaymentMethod::instapay,
                            PaymentMethod::bank, PaymentMethod::other})
        methods << SegmentedChoice::Option{paymentMethodLabel(m), static_cast<int>(m)};
    auto* method = new SegmentedChoice(QStringLiteral("دفع إزاي؟"), methods,
                                       static_cast<int>(method_), [this](const QVariant& v) {
                                           // The write function reads method_ from the page when
                                           // it runs, unlike the day and the note, which are
                                           // copied beforehand. A change during saving is
                                           // therefore refused.
                                           if (saving_) return;
                                           method_ = static_cast<PaymentMethod>(v.toInt());
                                           rebuildForChoice();
                                       });
    method->setObjectName(QStringLiteral("paymentMethodChoice"));
    section.column->addWidget(method);
    QLabel* when =
        makeLabel(QStringLiteral("دفع إمتى؟"), TextToken::collectWhen, AppColor::darkNavy);
    section.column->addWidget(when);
    // Compared by days, not by time. Today is named with its date in brackets; a day two days back
    // shows the date alone.
    const bool isToday = daysBetween(paymentDate_, today()) == 0;
    auto* date = new QPushButton(isToday ? QStringLiteral("النهاردة (") +
                                               formatDateArabic(paymentDate_) + QStringLiteral(")")
                                         : formatDateArabic(paymentDate_));
    date->setObjectName(QStringLiteral("paymentDateButton"));
    date->setIcon(
        glyphIcon(Glyph::calendarMonth, IconSize::m, QColor::fromRgb(AppColor::nearBlackNavy)));
    date->setProperty("variant", QStringLiteral("outlined"));
    date->setMinimumHeight(ControlHeight::field);
    connect(date, &QPushButton::clicked, this, [this] { pickPaymentDate(); });
    section.column->addWidget(date, 0, Qt::AlignLeading);
    section.column->addWidget(
        makeLabel(QStringLiteral("لو العميل دفع من كام يوم ولسه بتسجّل، غيّر التاريخ من هنا."),
                  TextToken::collectHint, AppColor::muted));
    return section.card;
}

CollectNoteSection* CollectPaymentPage::buildNoteSection(const ContractBundle& b) {
    const std::optional<ScheduleRow> pending = pendingNoteRow(b.rows);
    // Fixed at build time, so the clear button acts on the month whose note is on screen.
    const std::optional<std::int64_t> pendingNumber =
        pending ? std::optional(pending->number) : std::nullopt;
    CollectNoteSection::Actions actions;
    // The text is kept on the page for the next build, and the preview is renewed because it
    // depends on whether there is a note.
    actions.noteEdited = [this](const QString& text) {
        noteText_ = text;
        refreshDerived();
    };
    actions.clearNote = [this, pendingNumber] {
        if (saving_) return;
        // Both texts are emptied, so noteArgument sees no edit afterwards and a following payment
        // does not carry the clearing a second time. With no pending note only the typed text
        // goes, as clearCollectNote then writes nothing.
        noteText_.clear();
        loadedNote_.clear();
        rebuildForChoice();
        clearCollectNote(scope_, this, contractId_, pendingNumber);
    };
    actions.pickPromise = [this] {
        if (saving_) return;
        // The bundle is looked up at the tap rather than taken from the build, and a provider with
        // no data at that moment starts nothing.
        if (const ContractBundle* current = bundle_->state().valueOrNull())
            pickPromiseDate(scope_, this, *current);
    };
    // An absent date is how applyPromiseDate is told to take the promise off.
    actions.removePromise = [this] {
        if (saving_) return;
        if (const ContractBundle* current = bundle_->state().valueOrNull())
            applyPromiseDate(scope_, this, *current, std::nullopt);
    };
    // The section takes over noteText_ and saving_ as they are now; later it is greyed or freed as
    // a whole by refreshDerived.
    noteSection_ = new CollectNoteSection(b, noteText_, saving_, today(), actions);
    return noteSection_;
}

QWidget* CollectPaymentPage::buildConfirmBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("collectConfirmBar"));
    setFootBarLook(bar);
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    // The button has no text of its own. A layout inside it holds an icon or a spinner and two
    // lines in different fonts.
    confirm_ = new QPushButton(bar);
    confirm_->setObjectName(QStringLiteral("collectConfirmButton"));
    confirm_->setMinimumHeight(ControlHeight::confirm);
    confirm_->setCursor(Qt::PointingHandCursor);
    auto* inside = new QHBoxLayout(confirm_);
    inside->setContentsMargins(Space::xlNudge, Space::s, Space::xlNudge, Space::s);
    inside->setSpacing(Space::m);
    inside->addStretch(1);
    confirmIcon_ = new IconLabel(Glyph::checkCircle, IconSize::xxl,
                                 QColor::fromRgb(AppColor::white), confirm_);
    // The icon lies on top of the button and would take the press for itself; letting the mouse
    // through makes a click on it a click on confirm_. The two labels need the same.
    confirmIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(confirmIcon_);
    confirmSpinner_ = new ProgressCircle(rgb(AppColor::white), IconSize::spinner, confirm_);
    confirmSpinner_->setObjectName(QStringLiteral("collectConfirmSpinner"));
    inside->addWidget(confirmSpinner_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::xxs);
    const QColor white = QColor::fromRgb(AppColor::white);
    // Both labels start empty and get their words from confirmBarState through refreshDerived.
    confirmLabel_ =
        makeLabel(QString(), TextToken::collectConfirm, white, confirm_,
                  {.name = "confirmLabel", .wrap = false, .alignment = Qt::AlignCenter});
    confirmLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    confirmLine_ =
        makeLabel(QString(), TextToken::collectConfirmLine, white, confirm_,
                  {.name = "confirmSecondLine", .wrap = false, .alignment = Qt::AlignCenter});
    confirmLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // White through a style sheet of their own: a colour given through the palette is lost when
    // the button's look is set again and Qt polishes its children anew (the label then read
    // navy on green).
    setBoxLook(confirmLabel_, {.ink = rgb(AppColor::white), .font = TextToken::collectConfirm},
               LookReach::widgetOnly);
    setBoxLook(confirmLine_, {.ink = rgb(AppColor::white), .font = TextToken::collectConfirmLine},
               LookReach::widgetOnly);
    texts->addWidget(confirmLabel_);
    texts->addWidget(confirmLine_);
    inside->addLayout(texts);
    inside->addStretch(1);
    // One button serves payments and unpaid months alike; confirmCollectPayment tells them apart
    // by the amount.
    connect(confirm_, &QPushButton::clicked, this, [this] { confirmCollectPayment(); });
    v->addWidget(confirm_);
    return bar;
}

void CollectPaymentPage::onAmountEdited(const QString& text) {
    // amountText_ is what the page goes by, not the field. The page is refreshed rather than
    // rebuilt, so the field being typed in stays, with its cursor.
    amountText_ = text;
    refreshDerived();
}

void CollectPaymentPage::refreshDerived() {
    const ContractBundle* b = bundle_->state().valueOrNull();
    // May be reached with no data loaded or before a confirm bar was built, for example from the
    // first edit of a note; there is then nothing to bring up to date.
    if (!b || !confirm_) return;
    const CollectAmount amount = readCollectAmount(amountText_);
    const bool zero = amount.kind == CollectAmount::Kind::zero;
    // Only text that cannot be read is marked as wrong. A zero passes without an error, because it
    // leads to the decision about the month.
    if (amountField_)
        amountField_->setErrorText(amount.kind == CollectAmount::Kind::unreadable
                                       ? QStringLiteral("اكتب مبلغ صح")
                                       : QString());
    if (previewHolder_) {
        auto* v = static_cast<QVBoxLayout*>(previewHolder_->layout());
        // The old notices are removed first, so repeated calls do not pile them up.
        clearLayout(v);
        for (const CollectNotice& n : collectPreview(amount, decision_, b->rows, b->stats,
                                                     noteText_.trimmed().isEmpty(), paymentDate_)) {
            InfoBox* box = notice(n.text, noticeKindOf(n.tone), previewHolder_);
            box->setObjectName(QStringLiteral("previewNotice"));
            v->addWidget(box);
        }
        // Hidden when empty, so that the column does not keep a gap for it.
        previewHolder_->setVisible(v->count() > 0);
    }
    if (decisionHolder_) {
        auto* v = static_cast<QVBoxLayout*>(decisionHolder_->layout());
        clearLayout(v);
        // Built anew at each refresh while the amount is zero, with decision_ as the selected
        // option, so the choice survives further typing.
        if (zero) {
            SectionColumn section =
                sectionColumn(QStringLiteral("الشهر ده؟"), Glyph::help, "collectDecisionSection");
            auto* choice = new SegmentedChoice(
                QStringLiteral("العميل مدفعش الشهر ده — هيتعمل فيه إيه؟"),
                {{QStringLiteral("في انتظار الدفع"), static_cast<int>(MissedDecision::pending)},
                 {QStringLiteral("مش هيتدفع — خسارة"), static_cast<int>(MissedDecision::writeOff)}},
                static_cast<int>(decision_), [this](const QVariant& v) {
                    if (saving_) return;
                    decision_ = static_cast<MissedDecision>(v.toInt());
                    // The refresh clears the holder in which this very control sits, so it waits
                    // for the next turn, when the control's handler has returned. With the page as
                    // context, the call is dropped if the page goes first.
                    QTimer::singleShot(0, this, [this] { refreshDerived(); });
                });
            choice->setObjectName(QStringLiteral("missedDecisionChoice"));
            section.column->addWidget(choice);
            v->addWidget(section.card);
        }
        decisionHolder_->setVisible(zero);
    }
    if (feeWarning_) feeWarning_->setVisible(takeLateFee_ && !amount.isMoney());
    // committed_ counts as busy as well, so the button does not come back between the end of the
    // write and the closing of the page.
    const ConfirmBarState bar =
        confirmBarState(amount, decision_, lateFeeTaken(*b), saving_ || committed_);
    const QColor fill = QColor::fromRgb(colourOfTone(bar.tone));
    setEnabledKeepingFocus(confirm_, bar.enabled);
    // The second argument is true only when the button is off and no write is running. During
    // saving the button is off too, yet it keeps the look that goes with its tone.
    setButtonLook(confirm_, ButtonVariant::paymentConfirm(fill, !(bar.enabled || saving_)));
    confirmLabel_->setText(bar.label);
    confirmLine_->setText(bar.secondLine);
    confirmLine_->setVisible(!bar.secondLine.isEmpty());
    // Once the write went through the page only waits to leave: the circle stops.
    const bool spinning = saving_ && !committed_;
    confirmIcon_->setVisible(!spinning);
    confirmSpinner_->setVisible(spinning);
    // Greys the note, its clear button and the promise block together while a write runs.
    if (noteSection_) setEnabledKeepingFocus(noteSection_, !saving_);
}

void CollectPaymentPage::setSaving(bool saving) {
    saving_ = saving;
    refreshDerived();
}

// Settings common to the payment and the unpaid month. runWriteAction gets the addresses of
// saving_ and committed_, so the guards across the page follow the write without further code
// here.
WriteAction CollectPaymentPage::pageWrite(Permission right, QString refusal) {
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.rights = {{right, std::move(refusal)}};
    action.busy = &saving_;
    action.committed = &committed_;
    // The argument is not needed, because refreshDerived reads the state from saving_ itself.
    action.showBusy = [this](bool) { refreshDerived(); };
    action.busyWhileAsking = true;
    return action;
}

void CollectPaymentPage::setPaymentDate(const QDateTime& day) {
    // The range is tested here too, not just in the picker, so the rule holds for whoever calls
    // this. It also catches a write that began while the picker was open.
    if (saving_ || !isPaymentDayAllowed(day, today())) return;
    paymentDate_ = dateOnly(day);
    // The day changes the button's text and may change the late fees, even adding or removing
    // their card, so a refresh in place would not do.
    rebuildForChoice();
}

QCoro::Task<> CollectPaymentPage::pickPaymentDate() {
    if (saving_) co_return;
    // The page may be destroyed while the picker is open, and this pointer shows it; members must
    // not be touched after the wait without asking it.
    QPointer<CollectPaymentPage> self(this);
    // The last day offered is today, so a payment cannot be entered for a day to come.
    const std::optional<QDateTime> chosen = co_await pickDate(
        this, firstPaymentDay(), QStringLiteral("العميل دفع إمتى؟"), paymentDate_, today());
    if (!self || !chosen) co_return;
    setPaymentDate(*chosen);
}

void CollectPaymentPage::leave() {
    // What is closed is the navigator's page that holds this widget, which need not be the widget
    // itself. Outside a navigator nothing happens.
    if (Navigator* navigator = Navigator::of(this))
        navigator->closePage(navigator->pageHolding(this));
}

QCoro::Task<> CollectPaymentPage::confirmCollectPayment() {
    // Also refuses after a finished write, when saving_ may be off again but the page has not yet
    // closed; a second press would store the payment twice.
    if (saving_ || committed_) co_return;
    const CollectAmount amount = readCollectAmount(amountText_);
    // Zero means that the customer did not pay, so it is sent on before the money check below,
    // which would turn it away.
    if (amount.kind == CollectAmount::Kind::zero) {
        co_await recordMissedOrLostMonth();
        co_return;
    }
    const ContractBundle* loaded = bundle_->state().valueOrNull();
    if (!amount.isMoney() || !loaded) co_return;
    // A copy, since a reload during the waits below may replace what loaded points to. It also
    // keeps the figures from before the payment for the summary.
    const ContractBundle b = *loaded;
    // Kept apart from the page, so that an error after the write still has a place to be shown.
    const QPointer<QWidget> window = this->window();
    // The screen that closes after the payment, as the navigator holds it: the page in it may be
    // built again meanwhile, and whatever else comes on screen does not change which it is.
    const QPointer<Navigator> navigator = Navigator::of(this);
    const QPointer<QWidget> screen = navigator ? navigator->pageHolding(this) : nullptr;
    const auto closeScreen = [navigator, screen] {
        if (navigator && screen) navigator->closePage(screen);
    };
    // Fees, note, day and amount are read before the write starts, so that what is stored is what
    // stood on the page when the button was pressed.
    const LateFeeSummary fees = currentLateFees(b);
    // Letting the customer off is passed as 0, while the list of fee items goes along in both
    // cases.
    const std::int64_t feeTaken = takeLateFee_ ? fees.total : 0;
    const OptText note = noteArgument();
    const QDateTime paidAt = paymentDate_;
    // Whole piasters, a hundred to the pound, so the sums stay exact integers.
    const std::int64_t a = amount.piasters;
    // The payment stored, the confirm never arms again, and the page leaves whatever a later
    // step does.
    auto writing = runWriteAction(pageWrite(Permission::recordPayments, collectRefusal()),
                                  [this, a, fees, note, feeTaken, paidAt] {
                                      return collectPayment(
                                          scope_.database(), a, logUserName(scope_), contractId_,
                                          fees.items, note, feeTaken, method_, paidAt);
                                  });
    const auto outcome = co_await std::move(writing);
    // Refused or failed: the page stays open with what was typed, and the user can try again.
    if (!outcome.committedHere()) co_return;
    // Stored: the confirm's circle stops while the page waits to leave.
    refreshDerived();
    // The money is already recorded at this point. A failure while offering the reschedule or
    // showing the dialog is only reported; it must not leave the page open as if the payment had
    // not gone through.
    try {
        auto telling = tellPaymentDone(b, *outcome.value, a, feeTaken, paidAt);
        co_await std::move(telling);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (window) showErrorSnack(window, friendlyError(failure));
    }
    // Outside the try, so it is reached after success and after a reported failure alike.
    closeScreen();
}

QCoro::Task<> CollectPaymentPage::tellPaymentDone(ContractBundle b, PaymentAllocation allocation,
                                                  std::int64_t amount, std::int64_t feeTaken,
                                                  QDateTime paidAt) {
    // The reschedule sheet may stay open for long, and the page can be gone when it returns.
    QPointer<CollectPaymentPage> self(this);
    // The leftover found no month to go to and is not counted as paid: from 1000 with 100 left
    // over, 900 is applied. The dialog and the receipt both show this figure.
    const std::int64_t applied = amount - allocation.leftover;
    // Computed from the rows the allocation returned, because the bundle still has the balance
    // from before the payment. Lateness is measured from today, not from the day of payment.
    const ContractStats after = computeContractStats(allocation.rows, today());
    std::optional<std::int64_t> spreadOver;
    // Offered before the summary is made, so that the summary can tell of it. No value comes back
    // when nothing was spread.
    if (allocation.shortOnLast) {
        auto offering = offerRescheduleIfShort(scope_, this, contractId_, allocation);
        spreadOver = co_await std::move(offering);
        // Without the page there is no parent for the dialog; the payment itself is stored
        // already.
        if (!self) co_return;
    }
    const PaymentDoneSummary summary =
        paymentDoneSummaryOf(b, allocation, applied, after.remaining, spreadOver);
    ReceiptRequest request;
    request.contractId = contractId_;
    request.amount = applied;
    // The fee has a field of its own on the receipt and is not added to the amount.
    request.lateFee = feeTaken;
    request.installmentNumber = allocation.targetNumber;
    request.paidAt = paidAt;
    co_await showPaymentDoneDialog(this, summary, paymentReceiptActions(scope_, this, request));
}

QCoro::Task<> CollectPaymentPage::recordMissedOrLostMonth() {
    // Repeats the test of its caller, so the method keeps the rule when it is started directly.
    if (saving_ || committed_) co_return;
    const ContractBundle* loaded = bundle_->state().valueOrNull();
    if (!loaded) co_return;
    const ContractBundle b = *loaded;
    const QString note = noteText_.trimmed();
    const std::optional<ScheduleRow> row = b.stats.nextRow;
    // With no open month there is nothing to mark as missed or lost; the user is told and the page
    // stays.
    if (!row) {
        showInfoSnack(this, QStringLiteral("مفيش قسط مفتوح على العقد ده."));
        co_return;
    }
    const std::int64_t number = row->number;
    // Worded before the write, while the row still shows what was open. Writing off an installment
    // of 500 with 200 paid names a loss of 300. The other wording mentions the note only if there
    // is one.
    const QString done = decision_ == MissedDecision::writeOff
                             ? QStringLiteral("قسط ") + QString::number(number) +
                                   QStringLiteral(" اتقفل كخسارة ") +
                                   formatMoney(installmentRemaining(*row)) +
                                   QStringLiteral(" — الدفعة الجاية هتروح للشهر اللي بعده.")
                             : QStringLiteral("اتسجّل إن ") + b.customer.name +
                                   QStringLiteral(
                                       " مدفعش الشهر ده وفي انتظار الدفع — الدفعة "
                                       "الجاية هتروح للشهر اللي بعده") +
                                   (note.isEmpty() ? QStringLiteral(".")
                                                   : QStringLiteral("، والملاحظة هتفضل قدامك."));
    // Closing or marking a month changes the contract, so this needs the right to edit contracts,
    // not the one to record payments.
    WriteAction action = pageWrite(Permission::editContracts, monthActionRefusal());
    action.successText = done;
    action.successColour = QColor::fromRgb(
        decision_ == MissedDecision::writeOff ? AppColor::errorRed : AppColor::warningAmber);
    action.successDuration = SnackDuration::monthOutcome;
    // Differs from noteArgument: a note that was loaded and left unchanged is passed along too,
    // and only an empty one is left out.
    const OptText noteArg = note.isEmpty() ? OptText() : OptText(note);
    // Copied so that the write follows the same decision as the message prepared above.
    const MissedDecision decision = decision_;
    auto writing = runWriteAction(
        std::move(action),
        [this, decision, noteArg, number]() -> QFuture<std::optional<QString>> {
            // Copied to a local, so that the function given to the database does not have to hold
            // the page.
            const std::int64_t id = contractId_;
            // Both branches must give the same future type. Writing off returns its own, and the
            // other branch wraps markInstallmentMissed and returns an empty optional.
            if (decision == MissedDecision::writeOff)
                return writeOffInstallment(scope_.database(), logUserName(scope_), id, noteArg,
                                           number, Platform::clock().now());
            return scope_.database().run([id, noteArg, number](Db& db) {
                markInstallmentMissed(db, id, noteArg, number);
                return std::optional<QString>();
            });
        },
        [this] { leave(); });
    co_await std::move(writing);
}

QCoro::Task<std::optional<std::int64_t>> offerRescheduleIfShort(
    AppScope& scope, QPointer<QWidget> context, std::int64_t contractId,
    const PaymentAllocation& allocation) {
    // The allocation comes by reference and is read only before the first wait, here and in the
    // next line.
    if (!allocation.shortOnLast || !context) co_return std::nullopt;
    const std::int64_t remaining = totalRemainingOfAllocation(allocation);
    // With nothing left to spread there is no sheet to open, and the caller gets no value, the
    // same as when the offer does not apply.
    if (remaining <= 0) co_return std::nullopt;
    // Spreading the remainder edits the contract: offered only to a user who may.
    if (!hasPermission(scope, Permission::editContracts)) co_return std::nullopt;
    auto offering = rescheduleThroughSheet(scope, context, contractId, remaining);
    // The sheet's answer is passed on unchanged; tellPaymentDone puts it into the summary as what
    // the remainder was spread over.
    co_return co_await std::move(offering);
}
