/*
 * Shows a period's expenses as a summary card over a painted list, exports them as PDF or CSV, and
 * runs the sheets that add, edit or delete one expense. The view watches a period provider and,
 * through it, the expenses provider of that range; state() copies the rows it reads into shown_,
 * which buildData() draws. Tapping a row opens the edit sheet, and the floating button opens the
 * add sheet. Both sheets share a base that holds the form and the saving_ flag, and their writes
 * go through runWriteAction with the settings from writeAction(). Derived sheet constructors must
 * call refresh() once their own parts exist, because the base constructor leaves the button texts
 * unset.
 */
#include "documents/ui/ExpensesScreen.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/CsvText.h"
#include "documents/Delivery.h"
#include "documents/ExpensesReport.h"
#include "documents/PdfFonts.h"
#include "documents/ReportFiles.h"
#include "documents/ui/ReportSaving.h"
#include "kit/BottomSheet.h"
#include "kit/Dialogs.h"
#include "kit/ExpenseLooks.h"
#include "kit/ExportMenu.h"
#include "kit/FlowLayout.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/SnackBar.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "kit/WriteAction.h"
#include "security/SettingsProvider.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"
#include "shell/OffUiThread.h"

namespace {

// ---- The rows of the list ----

// A row: the category's round badge, the category over the day (and the note), the amount at
// the end; a divider under every row but the last.
int expenseRowHeight() {
    // The sum mirrors the layout in paintExpenseRow: padding above and below, the taller of the
    // badge and the two text lines with their gap, then the divider. A font or gap changed in one
    // place must change in the other, or the text is cut or sits off centre.
    return 2 * Space::m +
           std::max(IconSize::rowBadge, QFontMetrics(appFont(TextToken::rowTitle)).height() +
                                            Space::xs +
                                            QFontMetrics(appFont(TextToken::caption)).height()) +
           Size::hairline;
}

// The painter and the look's texts both take the line from here, so they can't differ. A missing
// note and an empty one give the same result, the date alone without the bullet.
QString expenseSubtitle(const Expense& e) {
    QString line = formatDateArabic(e.date);
    if (e.description && !e.description->isEmpty()) line += QStringLiteral(" • ") + *e.description;
    return line;
}

// Rects are worked out with the badge at the low x end and the amount at the high x end, and pass
// through cell.place before they are drawn. The amount is measured before the text, because the
// text only gets the width that is left over.
void paintExpenseRow(QPainter& p, const Expense& e, const LongListCell& cell) {
    const QRect row = cell.rect;
    const int badge = IconSize::rowBadge;
    const QRect badgeRect =
        cell.place(QRect(Space::xs, row.top() + (row.height() - badge) / 2, badge, badge));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(AppColor::paleAmber));
    p.drawEllipse(badgeRect);
    p.setFont(iconFont(IconSize::l));
    p.setPen(QColor::fromRgb(AppColor::warningAmber));
    p.drawText(badgeRect, Qt::AlignCenter, QString(QChar(iconForExpenseCategory(e.category))));

    const QString amount = formatMoney(e.amount);
    p.setFont(appFont(TextToken::amount));
    // The width is measured with the font set just above; measuring before setFont would use the
    // icon font and give the amount a wrong rect.
    const int amountWidth = QFontMetrics(p.font()).horizontalAdvance(amount) + Space::xs;
    const QRect amountRect = cell.place(
        QRect(row.width() - Space::xs - amountWidth, row.top(), amountWidth, row.height()));
    p.setPen(QColor::fromRgb(AppColor::warningAmber));
    p.drawText(amountRect, Qt::AlignCenter, amount);

    const int textStart = Space::xs + badge + Space::m;
    // What remains after the badge, the amount and the gaps, never below 0 on a narrow row. For
    // example, a row 300 wide with textStart 60, amountWidth 90 and gaps of 16 together leaves 134
    // for the title and subtitle.
    const int textWidth = std::max(0, row.width() - textStart - amountWidth - Space::m - Space::xs);
    const int titleHeight = QFontMetrics(appFont(TextToken::rowTitle)).height();
    const int subHeight = QFontMetrics(appFont(TextToken::caption)).height();
    // Centres the two lines and the gap between them as one block, so the pair stays in the middle
    // when the badge is the taller part.
    const int top = row.top() + (row.height() - titleHeight - Space::xs - subHeight) / 2;
    // The side is already chosen from the cell's direction. AlignAbsolute stops Qt from swapping
    // left and right a second time when the painter itself is right-to-left.
    const Qt::Alignment side = Qt::AlignAbsolute | Qt::AlignVCenter |
                               (cell.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    const auto line = [&](const QString& text, const TextStyle& style, QRgb color, int y, int h) {
        p.setFont(appFont(style));
        p.setPen(QColor::fromRgb(color));
        const QRect r = cell.place(QRect(textStart, y, textWidth, h));
        // Long categories and notes are shortened with an ellipsis to the width of the placed
        // rect, so they don't run into the amount.
        p.drawText(r, side, QFontMetrics(p.font()).elidedText(text, Qt::ElideRight, r.width()));
    };
    line(e.category, TextToken::rowTitle, AppColor::darkNavy, top, titleHeight);
    line(expenseSubtitle(e), TextToken::caption, AppColor::muted, top + titleHeight + Space::xs,
         subHeight);
    // With three rows, indexes 0 and 1 get the line and index 2 doesn't, since 2 + 1 is not below
    // 3. bottom() is the last pixel line inside the row, so the divider starts in the height
    // expenseRowHeight() adds for it.
    if (cell.index + 1 < cell.count)
        p.fillRect(QRect(row.left(), row.bottom(), row.width(), Size::hairline),
                   QColor::fromRgb(AppColor::border));
}

// The texts are the same three strings the painter draws, before shortening. The key is the stored
// id, which an edit leaves unchanged, whereas category, amount and date can all change. The row
// height is measured once, when the look is made.
LongListLook<Expense> expenseRowLook() {
    LongListLook<Expense> look;
    look.texts = [](const Expense& e) {
        return QStringList{e.category, expenseSubtitle(e), formatMoney(e.amount)};
    };
    look.paint = paintExpenseRow;
    look.key = [](const Expense& e) { return e.id; };
    look.rowHeight = expenseRowHeight();
    return look;
}

}  // namespace

// ---- ExpensesView ----

ExpensesView::ExpensesView(AppScope& scope, QWidget* parent)
    : ProviderView(parent), scope_(&scope) {
    // Watching the period provider lets a change of period reach this view. The rebuild belongs in
    // this constructor and not in the base one, because virtual calls reach the overrides below
    // only once construction has got to this class.
    setObjectName(QStringLiteral("expensesView"));
    watch(&reportPeriodProvider(scope));
    followPeriod();
    rebuild();
}

// Called from the constructor and again at the start of every state(), so it must cost little when
// nothing changed. Testing expenses_ first makes the first call subscribe even if the current
// range happens to equal the default range_. Returning early also keeps kept_ from gaining an
// entry at each rebuild.
void ExpensesView::followPeriod() {
    const DateRange now = reportPeriodProvider(*scope_).get();
    if (expenses_ && now == range_) return;
    range_ = now;
    // The entry of an earlier period stays watched with this view: a view whose watched
    // provider went would stop rebuilding.
    kept_.push_back(expensesInPeriodProvider(*scope_).watch(now));
    expenses_ = kept_.back();
    watch(expenses_.get());
}

// The period is followed first, so the state read belongs to the current range and not to the one
// before. shown_ is replaced only in the data slot, where a value is there to dereference; in the
// other slots it keeps the rows last read.
ViewState ExpensesView::state() {
    followPeriod();
    const ViewState now = stateKeepingData(expenses_->state());
    if (now.slot == ViewState::Slot::data) shown_ = *expenses_->state().valueOrNull();
    return now;
}

void ExpensesView::buildLoading(QVBoxLayout*) {
    // Nothing while a period is read for the first time.
}

// The period line is taken from range_, while the total is passed in by the caller. The body is
// created without a parent and gets the card as its parent when the card's layout takes it.
QWidget* ExpensesView::buildSummary(std::int64_t total) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Space::xl, Space::l, Space::xl, Space::l);
    v->setSpacing(Space::xs);
    v->addWidget(makeLabel(QStringLiteral("مصاريف الفترة"), TextToken::detailStrong,
                           AppColor::warningAmber, body, {.name = "expensesSummaryTitle"}));
    v->addWidget(makeLabel(formatMoney(total), TextToken::figureAmount, AppColor::warningAmber,
                           body, {.name = "expensesTotal"}));
    v->addWidget(makeLabel(QStringLiteral("من ") + formatDateArabic(range_.from) +
                               QStringLiteral(" لـ ") + formatDateArabic(range_.to),
                           TextToken::caption, AppColor::muted, body, {.name = "expensesPeriod"}));
    auto* card = new CardSurface(QColor::fromRgb(AppColor::paleAmber));
    card->setObjectName(QStringLiteral("expensesSummary"));
    auto* holder = new QVBoxLayout(card);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(body);
    return card;
}

// Needs shown_ to be filled, which state() does before it answers with the data slot. The summary
// is shown for an empty period too, with the total of no rows; only the part below it changes.
void ExpensesView::buildData(QVBoxLayout* column) {
    column->setSpacing(0);
    const std::vector<Expense>& rows = *shown_;
    // The total is computed from the same rows the list shows, so the card and the list can't
    // disagree.
    column->addWidget(buildSummary(expensesTotal(rows)));
    column->addSpacing(Space::m);
    if (rows.empty()) {
        column->addSpacing(Space::huge);
        auto* empty =
            new EmptyState(Glyph::receiptLong, QStringLiteral("مفيش مصاريف مسجّلة في الفترة دي"),
                           QStringLiteral("سجّل مصاريفك عشان رقم المكسب في لوحة الأرباح "
                                          "يبقى حقيقي."));
        empty->setObjectName(QStringLiteral("expensesEmpty"));
        column->addWidget(empty);
        // list() then answers null for an empty period instead of pointing at the list of an
        // earlier build.
        list_ = nullptr;
    } else {
        auto* model = new LongListRows<Expense>(expenseRowLook());
        model->setRows(shown_);
        auto* list = new LongListView(model, QStringLiteral("expenseRows"));
        // The limit is a height and not a count of rows: twelve rows of 60 pixels give 720.
        list->fitRowsUpTo(12 * expenseRowHeight());
        QPointer<ExpensesView> self(this);
        // The handler holds the view weakly and checks both it and the scope before use. The row
        // is handed to the sheet by value, so rows that are read again while the sheet is open
        // don't change the expense being edited.
        list->setOnActivate([self, model](const LongListCell& cell, std::optional<QPoint>) {
            if (!self || !self->scope_) return;
            openExpenseEditSheet(*self->scope_, self, model->rowAt(cell.index));
        });
        list_ = list;
        auto* card =
            new SectionCard({.title = QStringLiteral("التفاصيل (") +
                                      countText(std::int64_t(rows.size())) + QStringLiteral(")")},
                            list);
        card->setObjectName(QStringLiteral("expensesDetails"));
        column->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top of the column.
    column->addStretch(1);
}

// Works in two stages: the rows are read under their own output action, and only a finished read
// goes on to build a file. If the read fails, read.done() is false and neither the PDF nor the CSV
// is started.
QCoro::Task<> ExpensesView::exportExpensesReport(Output output) {
    QPointer<ExpensesView> self(this);
    if (!scope_) co_return;
    // The range is fixed at the press. A period changed while the rows are being read affects
    // neither the rows nor the dates passed on to the file.
    const DateRange range = reportPeriodProvider(*scope_).get();
    std::shared_ptr<FutureProvider<PeriodExpenses>> entry =
        expensesInPeriodProvider(*scope_).watch(range);
    // The period's expenses are read first, with the words of a failed export whichever file
    // was asked for.
    auto reading =
        runOutputAction(reportOutputAction(this, QStringLiteral("مقدرناش نصدّر المصاريف: ")),
                        [entry] { return entry->read(); });
    OutputOutcome<PeriodExpenses> read = co_await std::move(reading);
    // The view may have been destroyed during the wait, and the calls below are members of it, so
    // self has to be tested before either one.
    if (!self || !read.done()) co_return;
    if (output == Output::pdf) {
        auto sharing = shareExpensesPdf(std::move(*read.value), range);
        co_await std::move(sharing);
    } else {
        auto writing = exportExpensesCsv(std::move(*read.value), range);
        co_await std::move(writing);
    }
}

// Builds the text off the UI thread, then saves it under a name made from the range. The inner
// lambda is a coroutine that reads its captures after its first wait, so the lambda object must
// stay alive until its task ends.
QCoro::Task<> ExpensesView::exportExpensesCsv(PeriodExpenses expenses, DateRange range) {
    QPointer<QWidget> messageArea(this);
    auto saving = runOutputAction(
        reportOutputAction(this, QStringLiteral("مقدرناش نصدّر المصاريف: ")),
        [expenses, range, messageArea]() -> QCoro::Task<QString> {
            // Captures only the rows and the range, by value. No widget may be touched from this
            // work, since Qt widgets belong to the UI thread.
            auto text = runOffUiThread([expenses, range] {
                return buildCsvText(expensesCsvRows(*expenses, range.from, range.to));
            });
            QString document = co_await std::move(text);
            auto saved = saveReportAndOpenFolder(
                std::move(document), expensesCsvFileName(range.from, range.to), messageArea);
            co_return co_await std::move(saved);
        });
    co_await std::move(saving);
}

// Reads the settings, loads the fonts, then builds the document off the UI thread from copies of
// both. Unlike the CSV, the file name is made without the range; the dates go only into the
// document.
QCoro::Task<> ExpensesView::shareExpensesPdf(PeriodExpenses expenses, DateRange range) {
    QPointer<AppScope> scope = scope_;
    auto sharing = sharePdfOutput(
        reportOutputAction(this, QStringLiteral("مقدرناش نشارك التقرير: ")),
        [scope, expenses, range]() -> QCoro::Task<PdfToShare> {
            // The scope is held weakly because the action may start after it has gone. Throwing
            // ends the action without a PdfToShare, so nothing is built from missing settings.
            if (!scope) throw std::runtime_error("scope gone");
            const AppSettings settings = co_await settingsProvider(*scope).read();
            const PdfFonts fonts = loadPdfFonts();
            auto made = runOffUiThread([settings, fonts, expenses, range] {
                return buildExpensesPdf(settings, fonts, *expenses, range.from, range.to);
            });
            QByteArray bytes = co_await std::move(made);
            co_return PdfToShare{expensesPdfFileName(), std::move(bytes)};
        },
        reportsFolderName(), QStringLiteral("التقرير اتحفظ"));
    co_await std::move(sharing);
}

// ---- ExpensesScreen ----

ExpensesScreen::ExpensesScreen(AppScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("expensesScreen"));
    setProperty("screenName", QStringLiteral("expenses"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ScrollingColumn body = buildScrollingColumn(Space::none, Size::columnMaxWidth, this);
    body.scroll->setObjectName(QStringLiteral("expensesScroll"));
    keepRoomUnderFloatingButton(body, Space::underFloatingButton);
    view_ = new ExpensesView(scope, body.scroll);
    body.column->addWidget(view_);
    // The menu's callback tests this pointer before it starts an export, so a choice made after
    // the view has gone does nothing.
    QPointer<ExpensesView> view(view_);
    QToolButton* exportButton = exportMenuButton(
        QStringLiteral("expensesExportButton"), QStringLiteral("expensesExportMenu"),
        QStringLiteral("صدّر المصاريف"), QColor::fromRgb(AppColor::white),
        [view](Output output) {
            if (view) view->exportExpensesReport(output);
        },
        this);
    outer->addWidget(buildGradientAppBar(QStringLiteral("المصاريف"), {exportButton}, false, this));
    outer->addWidget(body.scroll, 1);

    // The button is a direct child of the screen and is in no layout, which is what lets it float
    // over the scrolling list. Its place must therefore be set by hand, in placeAddButton().
    add_ = new QPushButton(glyphIcon(Glyph::add, IconSize::l, QColor::fromRgb(AppColor::white)),
                           QStringLiteral("مصروف جديد"), this);
    add_->setObjectName(QStringLiteral("newExpenseButton"));
    markFloatingButton(add_);
    add_->setMinimumHeight(ControlHeight::large);
    setButtonLook(add_, ButtonVariant::floatingAdd());
    connect(add_, &QPushButton::clicked, this, [this] { openAddExpenseSheet(scope_, this); });
    placeAddButton();
}

void ExpensesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

// Qt finishes styling a widget when it is first shown, which can change the button's size hint, so
// the place worked out in the constructor is worked out again here.
void ExpensesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeAddButton();
}

// Puts the button in the bottom corner at the end of the reading direction: left for
// right-to-left, right otherwise. With a width of 400, a button 120 wide and a margin of 20, x is
// 20 or 260. The size is adjusted first because both coordinates depend on it, and raise() keeps
// it above the list.
void ExpensesScreen::placeAddButton() {
    add_->adjustSize();
    const int x =
        layoutDirection() == Qt::RightToLeft ? Space::xl : width() - add_->width() - Space::xl;
    add_->move(x, height() - add_->height() - Space::xl);
    add_->raise();
}

// ---- The sheets ----

ExpenseSheet::ExpenseSheet(AppScope& scope, const QString& title, const QString& category,
                           const QString& amountText, const QString& note, const QDateTime& date,
                           bool focusAmount, QWidget* parent)
    : QWidget(parent), scope_(scope), category_(category), date_(date) {
    // Builds the form but doesn't call refresh() itself: that needs saveLabel(), which is pure
    // virtual at this level. Until the derived constructor calls it, the date and save buttons
    // have no text.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Space::xl, Space::m, Space::xl, Space::xl);
    column_->setSpacing(Space::l);

    auto* handle = new QWidget(this);
    handle->setFixedSize(Size::handleWidth, Size::handleHeight);
    setBoxLook(handle, {.fill = QColor::fromRgb(AppColor::border), .radius = Radius::xs});
    column_->addWidget(handle, 0, Qt::AlignHCenter);
    column_->addWidget(makeLabel(title, TextToken::heading, AppColor::darkNavy, this,
                                 {.name = "expenseSheetTitle"}));

    chips_ = new QWidget(this);
    chips_->setObjectName(QStringLiteral("expenseCategoryChips"));
    // The layout attaches itself to chips_ through its parent argument. It must exist before
    // refreshChips(), which works through chips_->layout().
    new FlowLayout(chips_, Space::mNudge, Space::mNudge);
    column_->addWidget(chips_);
    refreshChips();

    amount_ = new MoneyField({.label = QStringLiteral("المبلغ"),
                              .onChanged = [this](const QString&) { refresh(); },
                              .autofocus = focusAmount},
                             this);
    amount_->setObjectName(QStringLiteral("expenseAmount"));
    amount_->setText(amountText);
    column_->addWidget(amount_);

    note_ = makeTextField(
        {.text = note, .hint = QStringLiteral("ملاحظة (اختياري)"), .name = "expenseNote"}, this);
    note_->setMinimumHeight(ControlHeight::field);
    setFieldFont(note_, TextToken::fieldText);
    note_->addAction(glyphIcon(Glyph::notes, IconSize::l, QColor::fromRgb(AppColor::muted)),
                     QLineEdit::LeadingPosition);
    column_->addWidget(note_);

    dateButton_ = new QPushButton(this);
    dateButton_->setObjectName(QStringLiteral("expenseDateButton"));
    dateButton_->setIcon(glyphIcon(Glyph::event, IconSize::l, QColor::fromRgb(AppColor::darkNavy)));
    dateButton_->setMinimumHeight(ControlHeight::field);
    setButtonLook(dateButton_, ButtonVariant::fieldPicker());
    connect(dateButton_, &QPushButton::clicked, this, [this] { pickExpenseDate(); });
    column_->addWidget(dateButton_);

    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(Space::s);
    spinner_ = makeSpinner(this);
    spinner_->hide();
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveExpenseButton"));
    save_->setMinimumHeight(ControlHeight::confirm);
    // Repeats the condition that refresh() uses to enable the button, so a click that still
    // arrives without an amount or during a write starts nothing.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (amount() > 0 && !saving_) save();
    });
    saveRow->addWidget(spinner_);
    saveRow->addWidget(save_, 1);
    column_->addLayout(saveRow);
}

// Text that can't be read as money counts as 0, the same as an empty field, and 0 is what blocks
// saving.
std::int64_t ExpenseSheet::amount() const {
    return parseMoneyInput(amount_->text()).value_or(0);
}

QString ExpenseSheet::note() const {
    return note_->text();
}

void ExpenseSheet::chooseCategory(const QString& name) {
    category_ = name;
    refreshChips();
}

// Replaces the chips instead of updating them, so the mark always follows category_. If a stored
// category is not in expenseCategories(), no chip is marked, yet category_ keeps it and saving
// writes it back unless another is chosen.
void ExpenseSheet::refreshChips() {
    clearLayout(chips_->layout());
    for (const QString& name : expenseCategories()) {
        auto* chip = new ChoiceTile(
            name, name == category_, [this, name] { chooseCategory(name); }, 68,
            iconForExpenseCategory(name), chips_);
        chip->setObjectName(QStringLiteral("expenseCategoryChip"));
        chips_->layout()->addWidget(chip);
        // In Qt a child added to a parent that is already visible stays hidden until it is shown,
        // which is the case when a tap rebuilds the chips.
        chip->show();
    }
}

// Brings the date text and the save button in line with date_, the amount and saving_; the chips
// are redrawn by chooseCategory() instead. An amount of 0 gives the prompt and a disabled button,
// 500 gives saveLabel(500) and an enabled one, and a running write swaps the icon for the spinner
// and disables the button.
void ExpenseSheet::refresh() {
    const bool isToday = daysBetween(today(), date_) == 0;
    dateButton_->setText(isToday ? QStringLiteral("النهاردة (") + formatDateArabic(date_) +
                                       QStringLiteral(")")
                                 : formatDateArabic(date_));
    const std::int64_t a = amount();
    save_->setText(a < 1 ? QStringLiteral("اكتب المبلغ الأول") : saveLabel(a));
    save_->setIcon(saving_ ? QIcon()
                           : glyphIcon(Glyph::save, IconSize::l, QColor::fromRgb(AppColor::white)));
    spinner_->setVisible(saving_);
    setEnabledKeepingFocus(save_, a > 0 && !saving_);
    // The look also counts saving_, so the button keeps its active colour during a write although
    // it is disabled.
    setButtonLook(save_, ButtonVariant::formSave(AppColor::warningAmber, a > 0 || saving_));
}

// A calendar closed without a choice leaves date_ as it was. The sheet may be gone by the time the
// answer comes, so self is tested before a member is touched. The time of day is dropped from the
// picked value.
QCoro::Task<> ExpenseSheet::pickExpenseDate() {
    QPointer<ExpenseSheet> self(this);
    auto picking = pickDate(this, QDate(2020, 1, 1).startOfDay(), QStringLiteral("صرفتها إمتى؟"),
                            date_, today());
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (!self || !picked) co_return;
    date_ = dateOnly(*picked);
    refresh();
}

// The action holds pointers to scope_, saving_ and done_ and a callback on this sheet, so it is
// valid only while the sheet lives. Callers add the success text and, for a deletion, the
// question. showBusy calls the virtual refresh(), so the edit sheet's delete button follows the
// busy state too.
WriteAction ExpenseSheet::writeAction(const QString& errorPrefix) {
    WriteAction action;
    action.scope = &scope_;
    action.view = this;
    action.rights = {
        {Permission::manageExpenses, QStringLiteral("تسجيل المصاريف مش من صلاحياتك.")}};
    action.askHandOver = false;
    action.busy = &saving_;
    action.committed = &done_;
    action.showBusy = [this](bool) { refresh(); };
    action.errorPrefix = errorPrefix;
    return action;
}

// The first category is chosen in advance, so there is always one to save; this needs
// expenseCategories() to hold at least one entry. The amount gets the focus, as it is the one
// thing that must be typed.
AddExpenseSheet::AddExpenseSheet(AppScope& scope, QWidget* parent)
    : ExpenseSheet(scope, QStringLiteral("صرفت في إيه؟"), expenseCategories().first(), QString(),
                   QString(), today(), true, parent) {
    setObjectName(QStringLiteral("addExpenseSheet"));
    refresh();
}

QString AddExpenseSheet::saveLabel(std::int64_t amount) const {
    return QStringLiteral("احفظ ") + formatMoney(amount);
}

// The amount is tested here as well, since this public method can be called without the button.
// The row and the success text are made before the write starts, so later typing changes neither,
// and the write itself captures the scope and row but not the sheet.
QCoro::Task<> AddExpenseSheet::saveNewExpense() {
    const std::int64_t a = amount();
    if (a <= 0) co_return;
    const ExpensesCompanion row = expenseCompanion(date(), a, category(), note());
    WriteAction action = writeAction(QStringLiteral("مقدرناش نحفظ: "));
    action.successText =
        QStringLiteral("اتسجل مصروف ") + category() + QStringLiteral(" بـ ") + formatMoney(a);
    AppScope* scope = &scope_;
    auto writing = runWriteAction(
        std::move(action), [scope, row] { return insertExpense(scope->database(), row); },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

// Fills the form from the stored expense: a missing note becomes an empty text and the date loses
// its time. The expense is also copied into expense_, which later supplies the id and the words of
// the deletion question.
ExpenseEditSheet::ExpenseEditSheet(AppScope& scope, const Expense& expense, QWidget* parent)
    : ExpenseSheet(scope, QStringLiteral("تعديل المصروف"), expense.category,
                   plainAmountText(expense.amount), expense.description.value_or(QString()),
                   dateOnly(expense.date), false, parent),
      expense_(expense) {
    setObjectName(QStringLiteral("expenseEditSheet"));
    remove_ = flatTextButton(QStringLiteral("امسح المصروف ده"), QColor::fromRgb(AppColor::errorRed),
                             true, this);
    remove_->setObjectName(QStringLiteral("removeExpenseButton"));
    remove_->setIcon(
        glyphIcon(Glyph::deleteForever, IconSize::l, QColor::fromRgb(AppColor::errorRed)));
    remove_->setMinimumHeight(ControlHeight::button);
    connect(remove_, &QPushButton::clicked, this, [this] { removeExpense(); });
    // The spacer is the wanted gap less the column's own spacing, so the two add up to
    // Space::mNudge. A wanted gap of 10 with a spacing of 16 gives -6.
    column()->addSpacing(Space::mNudge - column()->spacing());
    column()->addWidget(remove_);
    refresh();
}

// Saving and deleting share saving_, so either one locks both buttons. The null test covers a
// refresh that comes before the delete button is created.
void ExpenseEditSheet::refresh() {
    ExpenseSheet::refresh();
    if (remove_) setEnabledKeepingFocus(remove_, !saving_);
}

QString ExpenseEditSheet::saveLabel(std::int64_t amount) const {
    return QStringLiteral("احفظ التعديل (") + formatMoney(amount) + QStringLiteral(")");
}

// Testing saving_ keeps a change from starting while a deletion runs, and the other way round. The
// form is not compared with expense_, so saving an untouched form still writes the row.
QCoro::Task<> ExpenseEditSheet::saveExpenseChange() {
    const std::int64_t a = amount();
    if (a <= 0 || saving_) co_return;
    const ExpensesCompanion row = expenseCompanion(date(), a, category(), note());
    WriteAction action = writeAction(QStringLiteral("مقدرناش نعدّل: "));
    action.successText = QStringLiteral("المصروف اتعدّل — بقى ") + formatMoney(a);
    AppScope* scope = &scope_;
    const std::int64_t id = expense_.id;
    auto writing = runWriteAction(
        std::move(action), [scope, id, row] { return updateExpense(scope->database(), id, row); },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

// The question names the category and amount of expense_, not what is typed in the form. If the
// stored amount is 500 and the field now reads 700, the question still says 500, which is the
// value that will be removed.
QCoro::Task<> ExpenseEditSheet::removeExpense() {
    if (saving_) co_return;
    WriteAction action = writeAction(QStringLiteral("مقدرناش نمسح: "));
    const QString text = QStringLiteral("مصروف ") + expense_.category + QStringLiteral(" (") +
                         formatMoney(expense_.amount) +
                         QStringLiteral(
                             ") هيتشال نهائي، ومكسب الفترة في لوحة الأرباح هيزيد "
                             "بقيمته.");
    action.confirm = [this, text] {
        return confirmWithWarningIcon(
            this, {"deleteExpense", Glyph::deleteForever, QStringLiteral("تمسح المصروف؟"), text,
                   QStringLiteral("لأ"), QStringLiteral("أيوة امسح")});
    };
    action.successText = QStringLiteral("المصروف اتمسح");
    AppScope* scope = &scope_;
    const std::int64_t id = expense_.id;
    auto writing = runWriteAction(
        std::move(action), [scope, id] { return deleteExpense(scope->database(), id); },
        [this] { popWithTrue(this); });
    co_await std::move(writing);
}

// The task ends when the sheet has been shown and closed. The sheet's true or false is dropped, so
// a caller can't learn from here whether an expense was written.
QCoro::Task<> openAddExpenseSheet(AppScope& scope, QWidget* context) {
    auto showing = showBottomSheet<bool>(context, new AddExpenseSheet(scope));
    co_await std::move(showing);
}

// The expense is taken by value because a coroutine keeps only a reference to a reference
// parameter, and the caller's row may be gone before the sheet closes. The scope is a reference
// and must outlive the sheet.
QCoro::Task<> openExpenseEditSheet(AppScope& scope, QWidget* context, Expense expense) {
    auto showing = showBottomSheet<bool>(context, new ExpenseEditSheet(scope, expense));
    co_await std::move(showing);
}
