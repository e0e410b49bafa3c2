/*
 * Builds the widgets that sale forms are put together from: text and money fields, the step
 * indicator, cards and tiles, the customer search and the save button. The pieces keep little
 * state; edits and taps leave through callbacks or are written straight into variables of the
 * caller, which must outlive the widgets. In the search, typing replaces a CustomerPickList made
 * for one text, and a tapped row travels through onPick_ into the caller's customer before
 * changed() is called.
 */
#include "sales/ui/SaleFormPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/Actions.h"
#include "kit/DigitsOnly.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/LongList.h"
#include "kit/ModalRoute.h"
#include "kit/MoneyField.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/SharedViews.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "sales/SalesProviders.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

namespace {

// A sale form's field: white, a thin border, rounded, in the given text token.
BoxLook saleFieldLook(const TextStyle& style) {
    return {.fill = rgb(AppColor::white),
            .edge = rgb(AppColor::border),
            .radius = Radius::l,
            .padding = Space::s,
            .font = style};
}

}  // namespace

// Builds either a text area or a one-line field, so exactly one of lines_ and line_ is set, and
// text() and input() choose by that. Both are filled before their signal is connected, so the
// starting text does not reach onChanged.
SaleTextField::SaleTextField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::sNudge);
    column->addWidget(
        makeLabel(options_.label, TextToken::fieldLabel, rgb(AppColor::darkNavy), this));
    // fieldStyle is a pointer, so the style it names has to be alive while this constructor runs.
    const TextStyle style = options_.fieldStyle ? *options_.fieldStyle : TextToken::saleField;
    if (options_.multiLine) {
        lines_ = makeTextArea({.text = options_.text, .hint = options_.hint}, this);
        setBoxLook(lines_, saleFieldLook(style));
        // The area is kept between two and four lines tall, plus a fixed allowance. With a line
        // spacing of 30 that is 60 to 120 pixels plus Space::xxl.
        const int line = QFontMetrics(appFont(style)).lineSpacing();
        lines_->setMinimumHeight(2 * line + Space::xxl);
        lines_->setMaximumHeight(4 * line + Space::xxl);
        // textChanged also fires when code sets the text, while the one-line field below uses
        // textEdited, which fires only for the user's edits.
        connect(lines_, &QPlainTextEdit::textChanged, this, [this] {
            if (options_.onChanged) options_.onChanged(lines_->toPlainText());
        });
        column->addWidget(lines_);
        // Ends here for the text area, so digitsOnly, phone and leftToRight have no effect on it.
        return;
    }
    line_ = makeTextField(
        {.text = options_.text, .hint = options_.hint, .leftToRight = options_.leftToRight}, this);
    setBoxLook(line_, saleFieldLook(style));
    // digitsOnly wins when both are set. phone alone is only a hint to the on-screen keyboard and
    // filters nothing out.
    if (options_.digitsOnly)
        keepDigitsOfAnyScript(line_);
    else if (options_.phone)
        line_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Connected after the digit filter, so the callback sees the text as kept.
    connect(line_, &QLineEdit::textEdited, this, [this] {
        if (options_.onChanged) options_.onChanged(line_->text());
    });
    column->addWidget(line_);
}

QString SaleTextField::text() const {
    return lines_ ? lines_->toPlainText() : line_->text();
}

QWidget* SaleTextField::input() const {
    // The two field types are unrelated pointer types below QWidget, so one side is cast to give
    // the expression a common type.
    return lines_ ? static_cast<QWidget*>(lines_) : line_;
}

// Takes the focus at the first show only; focused_ is set even when the field was rebuilt in
// place, so a later show does not pull the focus away either.
void SaleTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (options_.autofocus && !focused_) {
        focused_ = true;
        // Built again after a choice: the focus stays where the user left it.
        if (!isRebuiltInPlace(input())) input()->setFocus(Qt::OtherFocusReason);
    }
}

// Replaces the caller's digitsOnly with phone, so a phone number here passes through the digit
// filter and other text stays free. The style is static because options keeps only its address.
SaleTextField* wizardTextField(SaleTextField::Options options, QWidget* parent) {
    static const TextStyle style{22, 500};
    options.fieldStyle = &style;
    options.digitsOnly = options.phone;
    return new SaleTextField(std::move(options), parent);
}

// Clears digitsOnly, autofocus and leftToRight whatever the caller passed. phone is left alone, so
// here it gives the keyboard hint without the digit filter.
SaleTextField* labeledTextField(SaleTextField::Options options, QWidget* parent) {
    static const TextStyle style{21, 500};
    options.fieldStyle = &style;
    options.digitsOnly = false;
    options.autofocus = false;
    options.leftToRight = false;
    return new SaleTextField(std::move(options), parent);
}

// Ties a money field to *target: the field starts with its text and writes each change back, so a
// field built again shows what was typed. target must outlive the field, and after must hold a
// function, as it is called untested.
MoneyField* boundMoneyField(const QString& label, const QString& hint, const QString& help,
                            QString* target, const char* name, std::function<void()> after) {
    auto* f = new MoneyField({.label = label,
                              .hint = hint,
                              .helpText = help,
                              .onChanged =
                                  [target, after = std::move(after)](const QString& t) {
                                      *target = t;
                                      // Called after the store, so it reads the new text from
                                      // *target.
                                      after();
                                  },
                              .compact = true});
    f->setObjectName(QString::fromLatin1(name));
    f->setText(*target);
    return f;
}

// current counts from 0. With current 1 of 3 steps, the first two bars are dark and the text says
// step 2 of 3.
WizardStepIndicator::WizardStepIndicator(int current, int steps, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("wizardStepIndicator"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::l, Space::mNudge, Space::l, Space::sNudge);
    auto* bars = new QHBoxLayout;
    bars->setSpacing(Space::sNudge);
    for (int i = 0; i < steps; ++i) {
        auto* bar = new QWidget(this);
        bar->setFixedHeight(Size::progressBar);
        // Steps already passed are filled like the current one; only those still ahead take the
        // border colour.
        setBoxLook(bar, {.fill = rgb(i <= current ? AppColor::darkNavy : AppColor::border),
                         .radius = Radius::s});
        bars->addWidget(bar);
    }
    column->addLayout(bars);
    column->addWidget(makeLabel(QStringLiteral("خطوة %1 من %2").arg(current + 1).arg(steps),
                                TextToken::caption, QColor::fromRgb(AppColor::muted), this,
                                {.name = "wizardStepText", .wrap = false}));
}

QWidget* pickedCustomerCard(const QString& title, const Customer& customer,
                            std::function<void()> onChange) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::lNudge);
    column->addWidget(new LabelValueRow(QStringLiteral("الاسم"), customer.name,
                                        QColor::fromRgb(AppColor::darkNavy), true));
    // A customer without a phone gets no phone row rather than an empty one.
    if (!customer.phone1.isEmpty())
        column->addWidget(new LabelValueRow(QStringLiteral("التليفون"), customer.phone1));
    auto* change = flatTextButton(QStringLiteral("غيّر العميل"),
                                  QColor::fromRgb(AppColor::nearBlackNavy), true);
    change->setObjectName(QStringLiteral("changeCustomer"));
    // With rows as its context, the connection ends when rows is destroyed.
    QObject::connect(change, &QPushButton::clicked, rows, std::move(onChange));
    column->addWidget(change);
    auto* card = new SectionCard({title, Glyph::person}, rows);
    card->setObjectName(QStringLiteral("pickedCustomerCard"));
    return card;
}

// A label over a tappable box with the current value. The object name goes to the box, not to the
// returned tile, and the value label takes the same name with "Value" added: "months" gives
// "monthsValue".
QWidget* choiceValueTile(const QString& label, const QString& value, std::function<void()> onTap,
                         const QString& objectName, QWidget* parent) {
    auto* tile = new QWidget(parent);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeLabel(label, TextToken::fieldLabel, rgb(AppColor::darkNavy), tile));
    auto* box = new TapSurface(std::move(onTap), tile);
    box->setObjectName(objectName);
    // A QWidget subclass needs this attribute for Qt to paint its styled background.
    box->setAttribute(Qt::WA_StyledBackground);
    setBoxLook(box,
               {.fill = rgb(AppColor::white), .edge = rgb(AppColor::border), .radius = Radius::l});
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(Space::m, Space::mNudge, Space::m, Space::mNudge);
    QLabel* text = makeLabel(value, TextToken::rowTitle, QColor::fromRgb(AppColor::darkNavy), box,
                             {.wrap = false});
    text->setObjectName(objectName + QStringLiteral("Value"));
    // Leaves the box's border as the only one around the value.
    setBoxLook(text, {.noEdge = true});
    row->addWidget(text, 1);
    row->addWidget(
        new IconLabel(Heading::forward, IconSize::l, QColor::fromRgb(AppColor::muted), box));
    column->addWidget(box);
    return tile;
}

QWidget* saleDateField(const QDateTime& date, const QDateTime& today, std::function<void()> onTap,
                       QWidget* parent) {
    // Zero days apart means today. Any other date turns the text and the edge amber, doubles the
    // edge width and adds the note at the bottom, so a contract not dated today stands out before
    // it is saved.
    const bool isToday = daysBetween(today, date) == 0;
    const QRgb ink = isToday ? AppColor::darkNavy : AppColor::warningAmber;
    auto* field = new QWidget(parent);
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeLabel(QStringLiteral("العقد ده اتعمل إمتى؟"), TextToken::fieldLabel,
                                rgb(AppColor::darkNavy), field));
    auto* box = new TapSurface(std::move(onTap), field);
    box->setObjectName(QStringLiteral("saleDateField"));
    box->setAttribute(Qt::WA_StyledBackground);
    setBoxLook(box, {.fill = rgb(isToday ? AppColor::white : AppColor::paleAmber),
                     .edge = rgb(isToday ? AppColor::border : AppColor::warningAmber),
                     .edgeWidth = isToday ? 1.0 : 2.0,
                     .radius = Radius::l});
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(Space::m, Space::mNudge, Space::m, Space::mNudge);
    row->addWidget(new IconLabel(Glyph::calendarMonth, IconSize::l, QColor::fromRgb(ink), box));
    QLabel* text = makeLabel(
        isToday ? QStringLiteral("النهاردة (") + formatDateArabic(date) + QStringLiteral(")")
                : formatDateArabic(date),
        TextToken::rowTitle, QColor::fromRgb(ink), box, {.name = "saleDateText", .wrap = false});
    setBoxLook(text, {.noEdge = true});
    row->addWidget(text, 1);
    // Only a label: the tap is taken by the box around it, which carries onTap.
    QLabel* change = makeLabel(QStringLiteral("غيّر"), TextToken::captionStrong,
                               QColor::fromRgb(ink), box, {.wrap = false});
    setBoxLook(change, {.noEdge = true});
    row->addWidget(change);
    column->addWidget(box);
    if (!isToday) {
        column->addWidget(makeLabel(QStringLiteral("عقد قديم — جدول الأقساط هيبدأ من التاريخ ده، "
                                                   "وهنسألك بعد الحفظ عن الأقساط اللي اتدفعت."),
                                    TextToken::caption, QColor::fromRgb(AppColor::warningAmber),
                                    field, {.name = "saleDateNote"}));
    }
    return field;
}

// A full page with its own app bar that says the user lacks the permission. It tests nothing
// itself; the caller decides when to show it.
QWidget* saleBlockedPage(const QString& appBarTitle, const QString& message, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("saleBlockedPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildGradientAppBar(appBarTitle));
    column->addWidget(
        new PageBody(new EmptyState(Glyph::lock, QStringLiteral("مش من صلاحياتك"), message)), 1);
    return page;
}

// Makes the new customer tile, the search field and the results without a parent, so the caller
// has to place all three. The lambdas copy the pointers and callbacks out of options, which ends
// with this call; what searchText, newCustomerMode and picked point at must live as long as the
// widgets.
CustomerSearchParts customerSearchParts(AppScope& scope, QString* searchText,
                                        CustomerSearchOptions options) {
    auto* tile = new ActionTile(Glyph::personAdd, QStringLiteral("عميل جديد"),
                                QStringLiteral("أول مرة يتعامل معاك"),
                                QColor::fromRgb(AppColor::successGreen),
                                [mode = options.newCustomerMode, changed = options.changed] {
                                    *mode = true;
                                    // Comes after the mode is set, so a screen rebuilt by it
                                    // already sees the new customer mode.
                                    changed();
                                });
    tile->setObjectName(QStringLiteral("newCustomerTile"));
    QLineEdit* search =
        makeTextField({.text = *searchText, .hint = options.placeholder, .name = "customerSearch"});
    if (options.searchIcon)
        search->addAction(glyphIcon(Glyph::search, IconSize::l, QColor::fromRgb(AppColor::muted)),
                          QLineEdit::LeadingPosition);
    search->setFont(appFont(TextToken::fieldText));
    // The step opens with the keys in the search, and a sheet over it gives them back.
    markTypingHome(search);
    focusWhenFirstShown(search);
    auto* results = new QWidget;
    auto* holder = new QVBoxLayout(results);
    holder->setContentsMargins(0, 0, 0, 0);
    // The lambdas can run after the scope is gone; pickList then returns a blank widget instead of
    // using it.
    QPointer<AppScope> scopeRef(&scope);
    auto onPick = [picked = options.picked, changed = options.changed](const Customer& c) {
        *picked = c;
        // Comes after the customer is stored, so what it triggers can read the pick.
        changed();
    };
    // Each call makes a new list for one text, since a CustomerPickList keeps the text it was
    // built with.
    auto pickList = [scopeRef, texts = options.texts, onPick](const QString& text) -> QWidget* {
        if (!scopeRef) return new QWidget;
        return new CustomerPickList(*scopeRef, text, texts, onPick);
    };
    // The first list uses the saved text, so a rebuilt screen shows the results that match its
    // search field.
    holder->addWidget(pickList(*searchText));
    // The field and the list are rebuilt with the screen, which outlives them and its text.
    QObject::connect(search, &QLineEdit::textEdited, results,
                     [searchText, holder, pickList](const QString& t) {
                         *searchText = t;
                         // The text is saved before the swap, and the old list is taken out before
                         // the new one goes in, so the holder has one list at a time. The
                         // connection ends with results, which owns the holder.
                         clearLayout(holder);
                         holder->addWidget(pickList(t));
                     });
    return {tile, search, results};
}

CustomerPickList::CustomerPickList(AppScope& scope, const QString& text, Texts texts,
                                   std::function<void(const Customer&)> onPick, QWidget* parent)
    : ProviderView(parent),
      scope_(&scope),
      text_(text),
      texts_(std::move(texts)),
      onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("customerPickList"));
    // Set before watch() and rebuild(), because state() and buildData() both read entry_.
    entry_ = customerSearchProvider(scope).watch(text);
    watch(entry_.get());
    rebuild();
}

// Turns loaded data without a single customer into the empty state, so buildEmpty() can explain
// it. The slot is tested first, as the value is dereferenced only when there is data.
ViewState CustomerPickList::state() {
    const auto& value = entry_->state();
    const ViewState now = stateKeepingData(value);
    if (now.slot == ViewState::Slot::data && (*value.value())->empty()) return ViewState::empty();
    return now;
}

void CustomerPickList::buildEmpty(QVBoxLayout* column) {
    // Spaces alone count as nothing typed, so they give the "none" texts and not the "no match"
    // ones.
    const bool typed = !text_.trimmed().isEmpty();
    auto* empty = new EmptyState(Glyph::person, typed ? texts_.noMatchTitle : texts_.noneTitle,
                                 typed ? texts_.noMatchMessage : texts_.noneMessage);
    empty->setObjectName(QStringLiteral("customerPickEmpty"));
    column->addWidget(empty);
}

namespace {

// A customer row of the pick list: the name over the phone, a divider under every row but the
// last. Both lines stand at the reading start of the list, each laid out in its own direction
// (a phone's digits keep their order).
constexpr int pickRowPadding = 10;
// Kept free at both sides of a row, inside the row's own rectangle.
constexpr int pickRowSide = 4;
// Between the name and the phone; both pickRowHeight() and paintPickRow() count on it.
constexpr int pickRowGap = 8;

// Has to add up the same steps paintPickRow() takes, or lines would be cut off or the divider
// misplaced. With a name line of 28 and a phone line of 18 it is 20 + 28 + 8 + 18 + 1 = 75, the
// last 1 being the divider.
int pickRowHeight() {
    return 2 * pickRowPadding + QFontMetrics(appFont(TextToken::rowTitle)).height() + pickRowGap +
           QFontMetrics(appFont(TextToken::caption)).height() + 1;
}

// Used for painting and for the row's texts, so both say the same when the phone is missing.
QString pickPhoneText(const Customer& c) {
    return c.phone1.isEmpty() ? QStringLiteral("من غير تليفون") : c.phone1;
}

// Paints one row from the top down, with y moving past each line and its gap. With lines of 28 and
// 18 the name starts 10 below the row's top and the phone at 10 + 28 + 8 = 46; the phone ends at
// 64, and the padding leads to the divider at 74.
void paintPickRow(QPainter& p, const Customer& c, const LongListCell& cell) {
    const QRect row = cell.rect;
    const QRect lines = row.adjusted(pickRowSide, 0, -pickRowSide, 0);
    int y = row.top() + pickRowPadding;
    // Chosen from the list's direction and used with AlignAbsolute, so Qt does not mirror it again
    // for right-to-left text.
    const Qt::Alignment start = cell.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const auto line = [&](const QString& text, const TextStyle& style, QRgb color) {
        p.setFont(appFont(style));
        p.setPen(QColor::fromRgb(color));
        const QFontMetrics m(p.font());
        // Decides only the order inside the line, not its side: digits have no right-to-left
        // letter, so a phone reads left to right while still standing at the right edge of an
        // Arabic list.
        const bool rtl = text.isRightToLeft();
        p.drawText(QRect(lines.left(), y, lines.width(), m.height()),
                   Qt::AlignAbsolute | Qt::AlignVCenter | start |
                       (rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight),
                   m.elidedText(text, Qt::ElideRight, lines.width()));
        y += m.height() + pickRowGap;
    };
    line(c.name, TextToken::rowTitle, AppColor::darkNavy);
    line(pickPhoneText(c), TextToken::caption, AppColor::muted);
    // QRect::bottom() is the last pixel inside the row, so the divider stays within it and is not
    // painted over the next row.
    if (cell.index + 1 < cell.count)
        p.fillRect(QRect(row.left(), row.bottom(), row.width(), 1),
                   QColor::fromRgb(AppColor::border));
}

LongListLook<Customer> customerPickLook() {
    LongListLook<Customer> look;
    look.texts = [](const Customer& c) { return QStringList{c.name, pickPhoneText(c)}; };
    look.paint = paintPickRow;
    // The customer's id identifies the row, and the same id is given out under Qt::UserRole; other
    // roles get an empty value.
    look.key = [](const Customer& c) { return c.id; };
    look.rowHeight = pickRowHeight();
    look.data = [](const Customer& c, int role) -> QVariant {
        if (role == Qt::UserRole) return static_cast<qlonglong>(c.id);
        return {};
    };
    return look;
}

}  // namespace

void CustomerPickList::buildData(QVBoxLayout* column) {
    // Every customer when nothing is typed: the rows are painted, never one widget each.
    auto* rows = new LongListRows<Customer>(customerPickLook());
    rows->setRows(*entry_->state().value());
    // The height cap below is eight and a half rows. With rows of 75 it is 600 + 37 = 637 pixels,
    // which leaves the ninth row half visible in a longer list.
    auto* list = new LongListView(rows, QStringLiteral("customerPickRows"));
    // As tall as its rows inside the page, scrolling within itself past about eight of them.
    list->fitRowsUpTo(8 * pickRowHeight() + pickRowHeight() / 2);
    // The cell's index is turned back into a customer through rows; the position of the tap is not
    // used.
    list->setOnActivate([this, rows](const LongListCell& cell, std::optional<QPoint>) {
        onPick_(rows->rowAt(cell.index));
    });
    auto* holder = new QWidget;
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(Space::m, Space::sNudge, Space::m, Space::sNudge);
    margins->addWidget(list);
    column->addWidget(new AppCard(holder));
}

SaveButton::SaveButton(const QString& label, const IconGlyph& icon, QRgb fill,
                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), fill_(fill) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton(label, this);
    button_->setObjectName(QStringLiteral("saveButtonPush"));
    button_->setIcon(QIcon(glyphPixmap(icon, IconSize::xl, QColor::fromRgb(AppColor::white))));
    button_->setMinimumHeight(ControlHeight::wizard);
    // onTap is called untested, so the caller must pass a function.
    connect(button_, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    spinner_ = makeSpinner(this);
    spinner_->hide();
    row->addWidget(spinner_);
    row->addWidget(button_, 1);
    // Comes last because setState() uses both the button and the spinner.
    setState(true, false, label);
}

// Sets everything that changes during a save in one go. A busy button cannot be pressed but keeps
// its filled look beside the spinner; only one that is neither enabled nor busy gets the inactive
// look.
void SaveButton::setState(bool enabled, bool busy, const QString& label) {
    button_->setEnabled(enabled && !busy);
    button_->setText(label);
    spinner_->setVisible(busy);
    setButtonLook(button_, ButtonVariant::formSave(fill_, enabled || busy));
}

// Also false while a parent widget is disabled, since Qt's isEnabled() takes the parents into
// account.
bool SaveButton::isButtonEnabled() const {
    return button_->isEnabled();
}

// Goes through the real button, so it does nothing while that is disabled or busy.
void SaveButton::click() {
    button_->click();
}
