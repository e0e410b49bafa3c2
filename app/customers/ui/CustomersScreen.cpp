/*
 * Paints the customers table and drives its search, sort and filter. The typed text lives in the
 * screen's field, while the sort and filter live in customerListOptionsProvider; a change to
 * either ends in the list view's follow, which takes the matching list provider and watches it.
 * That provider's rows go to CustomerListModel, whose look builds the texts, role values, height
 * and painting of a row from the same small helpers, so they agree with each other. The pills open
 * choice sheets as coroutines and write the answer to the options provider, whose change signal
 * brings control back to the pills and the list.
 */
#include "customers/ui/CustomersScreen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "customers/CustomerProviders.h"
#include "engine/InstallmentStatus.h"
#include "kit/ChoiceSheet.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/ModalRoute.h"
#include "kit/ProviderView.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedViews.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "security/CurrentUser.h"
#include "shell/AppScope.h"
#include "shell/DateText.h"
#include "shell/Dates.h"
#include "shell/MoneyText.h"

// ---- The rows ----

namespace {

// The status of the next month when it is late or due today; none otherwise.
std::optional<InstallmentStatus> nextRowAlert(const CustomerListEntry& e, const QDateTime& today) {
    // An entry with no next month has no alert, so a caller that did get one may read nextRow
    // without testing it.
    if (!e.nextRow) return std::nullopt;
    const InstallmentStatus s = classifyInstallment(*e.nextRow, today);
    if (s == InstallmentStatus::late || s == InstallmentStatus::dueToday) return s;
    return std::nullopt;
}

// Without an active contract the cell shows a dash, so monthlyTotal is not read as a real zero.
QString amountText(const CustomerListEntry& e) {
    return e.hasActiveContract ? formatMoney(e.monthlyTotal) : QStringLiteral("—");
}

// nextRow is tested first and wins whatever hasActiveContract says. A running contract with no
// next row gives a dash, and only an entry with neither gets the "no contracts" words.
QString dateText(const CustomerListEntry& e) {
    if (e.nextRow) return dayAndMonthText(e.nextRow->dueDate);
    return e.hasActiveContract ? QStringLiteral("—") : QStringLiteral("مفيش عقود");
}

// Empty exactly when there is no alert. customerRowHeight adds its extra line on the same
// nextRowAlert test, so the text and the room for it come and go together.
QString statusText(const CustomerListEntry& e, const QDateTime& today) {
    const auto alert = nextRowAlert(e, today);
    if (!alert) return {};
    if (*alert == InstallmentStatus::late) return relativeDayText(e.nextRow->dueDate, today);
    return QStringLiteral("مستحق النهاردة");
}

// A note of blanks counts as no note and takes no line in the row; any other note is returned
// untrimmed, as it was typed.
QString noteText(const CustomerListEntry& e) {
    if (!e.nextRowNote || e.nextRowNote->trimmed().isEmpty()) return {};
    return *e.nextRowNote;
}

// An empty optional equals neither status, so a row without an alert falls through to the muted
// colour.
QColor alertColor(std::optional<InstallmentStatus> alert) {
    if (alert == InstallmentStatus::late) return QColor::fromRgb(AppColor::errorRed);
    if (alert == InstallmentStatus::dueToday) return QColor::fromRgb(AppColor::warningAmber);
    return QColor::fromRgb(AppColor::muted);
}

}  // namespace

// ---- The row's look ----

namespace {

// The height calculation and the painting both read these sizes. The extra lines are painted from
// mainLineHeight downwards, so a number written out in one place only would make the lines overlap
// or leave a gap.
constexpr int mainLineHeight = 62;
constexpr int extraLineHeight = 24;
constexpr int padding = Space::m;

// The cells of a row from its reading start: collect (when shown), customer, amount, date; the
// weights 5, 3 and 3 share what the collect cell leaves.
struct RowCells {
    // Left-to-right positions; they have to pass through mirrored before anything is drawn with
    // them.
    QRect collect, customer, amount, date;
};

RowCells cellsOf(const QRect& line, bool collect) {
    RowCells c;
    int x = line.left();
    if (collect) {
        c.collect = QRect(x, line.top(), CustomerListModel::collectWidth, line.height());
        x += CustomerListModel::collectWidth;
    }
    // QRect::right() is left + width - 1, hence the 1 added to get the width that remains.
    const int rest = line.right() + 1 - x;
    const int customer = rest * 5 / 11, amount = rest * 3 / 11;
    c.customer = QRect(x, line.top(), customer, line.height());
    c.amount = QRect(x + customer, line.top(), amount, line.height());
    c.date = QRect(x + customer + amount, line.top(), rest - customer - amount, line.height());
    return c;
}

// Leaves the rectangle alone left to right and flips it inside the whole one right to left. In a
// row 400 wide starting at 0, a cell at 12 with a width of 56 moves to 332. The whole must be the
// full row, not the padded line, since the painting and the click test share that frame.
QRect mirrored(Qt::LayoutDirection d, const QRect& whole, const QRect& r) {
    return QStyle::visualRect(d, whole, r);
}

}  // namespace

// Both the painting and the click test in the list view take the circle from here, so the spot
// that reacts is the spot that is drawn. It answers even for a row or table without the button;
// callers check that themselves. In the cell of 56 by 62 the circle of 44 stands 6 in and 9 down.
QRect CustomerListModel::collectRect(const QRect& row, Qt::LayoutDirection direction) {
    const QRect line(row.left() + padding, row.top(), row.width() - 2 * padding, mainLineHeight);
    const QRect cell = cellsOf(line, true).collect;
    const QRect circle(cell.left() + (cell.width() - 44) / 2, cell.top() + (cell.height() - 44) / 2,
                       44, 44);
    return mirrored(direction, row, circle);
}

namespace {

// Must add a line under the same conditions as paintCustomerExtraLines draws one. A plain row is
// 62 + 8 = 70 high, one with an alert or a note 94, one with both 118.
int customerRowHeight(const CustomerListEntry& e, const QDateTime& today) {
    int h = mainLineHeight + 8;
    if (nextRowAlert(e, today)) h += extraLineHeight;
    if (!noteText(e).isEmpty()) h += extraLineHeight;
    return h;
}

// The collect circle, in its cell at the reading start.
void paintCollectCircle(QPainter* p, const QRect& row, Qt::LayoutDirection dir) {
    const QRect circle = CustomerListModel::collectRect(row, dir);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor::fromRgb(AppColor::paleGreen));
    p->drawEllipse(circle);
    // Ten pixels off each side leave the glyph a square of 24 inside the circle of 44.
    p->drawPixmap(
        circle.adjusted(10, 10, -10, -10),
        glyphPixmap(Glyph::payments, IconSize::xl, QColor::fromRgb(AppColor::successGreen)));
}

// The main line's cells: the name over the phone, the amount and the date.
void paintCustomerCells(QPainter* p, const CustomerListEntry& e, const QDateTime& today,
                        const QRect& row, Qt::LayoutDirection dir, const RowCells& cells) {
    // The painter mirrors a leading alignment by its layout direction.
    const Qt::Alignment start = Qt::AlignLeading;
    // The inset comes after the mirroring and is equal on both sides, so it is the same in either
    // direction.
    const QRect customer = mirrored(dir, row, cells.customer).adjusted(4, 0, -4, 0);
    const bool withPhone = !e.customer.phone1.isEmpty();
    p->setPen(QColor::fromRgb(AppColor::darkNavy));
    p->setFont(appFont(TextToken::rowTitle));
    const QFontMetrics nameMetrics(p->font());
    // With no phone under it the name starts 20 down instead of 10, which brings it nearer the
    // middle of the line.
    const QRect nameRect(customer.left(), customer.top() + (withPhone ? 10 : 20), customer.width(),
                         nameMetrics.height());
    // A name wider than its cell ends in an ellipsis instead of running into the amount.
    p->drawText(nameRect, start | Qt::AlignVCenter,
                nameMetrics.elidedText(e.customer.name, Qt::ElideRight, nameRect.width()));
    if (withPhone) {
        p->setFont(appFont(TextToken::caption));
        p->setPen(QColor::fromRgb(AppColor::muted));
        p->drawText(QRect(customer.left(), nameRect.bottom() + 2, customer.width(), 20),
                    start | Qt::AlignVCenter, e.customer.phone1);
    }

    p->setFont(appFont(TextToken::tableAmount));
    p->setPen(QColor::fromRgb(e.hasActiveContract ? AppColor::darkNavy : AppColor::hint));
    p->drawText(mirrored(dir, row, cells.amount), Qt::AlignCenter, amountText(e));

    const auto alert = nextRowAlert(e, today);
    p->setFont(appFont(TextToken::tableDate));
    // Without a next row the cell holds a dash or the "no contracts" words, drawn in the hint
    // colour; a real date takes the colour of its alert, muted when there is none.
    p->setPen(e.nextRow ? alertColor(alert) : QColor::fromRgb(AppColor::hint));
    p->drawText(mirrored(dir, row, cells.date), Qt::AlignCenter, dateText(e));
}

// Under the main line, a line each: the next month's alert, then its note.
void paintCustomerExtraLines(QPainter* p, const CustomerListEntry& e, const QDateTime& today,
                             const QRect& row, Qt::LayoutDirection dir) {
    int y = row.top() + mainLineHeight;
    // Only the left edge and the width are used; drawLine puts in the height of each line from y.
    const QRect lines(row.left() + padding, 0, row.width() - 2 * padding, extraLineHeight);
    // Captures y by reference and moves it down after each line, so the order of the calls is the
    // order on screen, and a note without an alert moves up into the first line.
    auto drawLine = [&](char16_t glyph, const QString& text, const QColor& color) {
        const QRect r(lines.left(), y, lines.width(), extraLineHeight);
        const QRect icon = mirrored(dir, row, QRect(r.left(), r.top() + 2, 20, 20));
        p->drawPixmap(icon, glyphPixmap(glyph, IconSize::m, color));
        p->setFont(appFont(TextToken::captionStrong));
        p->setPen(color);
        // The text starts 26 in from the reading start, 6 past the icon of 20. Both are mirrored
        // against the same row, so they change sides together.
        const QRect textRect = mirrored(dir, row, r.adjusted(26, 0, 0, 0));
        p->drawText(textRect, Qt::AlignLeading | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(text, Qt::ElideRight, textRect.width()));
        y += extraLineHeight;
    };
    if (const auto alert = nextRowAlert(e, today))
        drawLine(*alert == InstallmentStatus::late ? Glyph::alarm : Glyph::today,
                 statusText(e, today), alertColor(alert));
    if (const QString note = noteText(e); !note.isEmpty())
        drawLine(Glyph::stickyNote, note, QColor::fromRgb(AppColor::warningAmber));
}

void paintCustomerRow(QPainter& painter, const CustomerListEntry& e, const QDateTime& today,
                      bool collectColumn, const LongListCell& cell) {
    QPainter* p = &painter;
    const QRect row = cell.rect;
    p->setRenderHint(QPainter::Antialiasing);
    // The index counts from 0, so the second, fourth and later even rows are tinted. The fill has
    // to come before the rest, or it would cover the cells.
    if (cell.index % 2 == 1) p->fillRect(row, QColor::fromRgb(AppColor::listRowTint));
    const QRect line(row.left() + padding, row.top(), row.width() - 2 * padding, mainLineHeight);
    // A row without a next contract gets no circle, yet cellsOf below still leaves the column
    // free, so the names stay aligned from row to row.
    if (collectColumn && e.nextContractId) paintCollectCircle(p, row, cell.direction);
    paintCustomerCells(p, e, today, row, cell.direction, cellsOf(line, collectColumn));
    paintCustomerExtraLines(p, e, today, row, cell.direction);
}

// The callbacks hold the shared date object, not a copy of its value, so a new day written by
// setRows reaches them without building the look again.
LongListLook<CustomerListEntry> customerRowLook(bool collectColumn,
                                                std::shared_ptr<const QDateTime> today) {
    LongListLook<CustomerListEntry> look;
    // The strings in the order they are painted, leaving out the phone, the status and the note
    // wherever the row does not draw them.
    look.texts = [today](const CustomerListEntry& e) {
        QStringList texts{e.customer.name};
        if (!e.customer.phone1.isEmpty()) texts << e.customer.phone1;
        texts << amountText(e) << dateText(e);
        if (const QString status = statusText(e, *today); !status.isEmpty()) texts << status;
        if (const QString note = noteText(e); !note.isEmpty()) texts << note;
        return texts;
    };
    look.paint = [today, collectColumn](QPainter& p, const CustomerListEntry& e,
                                        const LongListCell& cell) {
        paintCustomerRow(p, e, *today, collectColumn, cell);
    };
    look.key = [](const CustomerListEntry& e) { return e.customer.id; };
    look.height = [today](const CustomerListEntry& e) { return customerRowHeight(e, *today); };
    look.data = [today](const CustomerListEntry& e, int role) -> QVariant {
        switch (role) {
            case CustomerListModel::nameRole:
                return e.customer.name;
            case CustomerListModel::amountTextRole:
                return amountText(e);
            case CustomerListModel::dateTextRole:
                return dateText(e);
            case CustomerListModel::statusTextRole:
                return statusText(e, *today);
            case CustomerListModel::noteTextRole:
                return noteText(e);
            case CustomerListModel::collectContractRole:
                // Depends on the contract alone, not on whether the table shows the collect
                // column; the invalid value tells "no contract" apart from an id.
                return e.nextContractId ? QVariant(qint64(*e.nextContractId)) : QVariant();
            default:
                return {};
        }
    };
    return look;
}

}  // namespace

// Makes the date object first and delegates, because the look given to the base class and today_
// must point to the same one. Until the first setRows it holds a null date.
CustomerListModel::CustomerListModel(bool collectColumn, QObject* parent)
    : CustomerListModel(collectColumn, std::make_shared<QDateTime>(), parent) {}

// The base is initialised before the members, so the look has its copy of the pointer by the time
// today is moved into today_.
CustomerListModel::CustomerListModel(bool collectColumn, std::shared_ptr<QDateTime> today,
                                     QObject* parent)
    : LongListRows(customerRowLook(collectColumn, today), parent), today_(std::move(today)) {}

// The date is written before the rows are handed over, so whatever is worked out from the new
// rows, such as heights and status lines, is measured against the new day.
void CustomerListModel::setRows(CustomerListRows rows, const QDateTime& today) {
    *today_ = today;
    LongListRows::setRows(
        std::move(rows.entries),
        std::make_shared<const std::vector<std::uint32_t>>(std::move(rows.order)));
}

// ---- The list view ----

namespace {

QLabel* headerCell(const QString& text, Qt::Alignment align, QWidget* parent) {
    return makeLabel(text, TextToken::tableHeader, QColor::fromRgb(AppColor::muted), parent,
                     {.wrap = false, .alignment = align | Qt::AlignVCenter});
}

}  // namespace

// The area under the pills: the table, or what stands in for it. It follows one list provider at a
// time and keeps the last one that had data, so typing does not blank the list at each letter.
class CustomersListView : public ProviderView {
  public:
    // follow reads the screen's search field, so that field must exist before this view is made.
    // The options and the user are watched here once, while the list provider changes and is
    // watched by follow.
    CustomersListView(CustomersScreen& screen, AppScope& scope) : screen_(screen), scope_(scope) {
        watch(&customerListOptionsProvider(scope));
        watch(&currentUserProvider(scope));
        follow();
    }

    // Takes the provider of the text and options now shown; the one before stays on screen
    // until the new one has data.
    void follow() {
        const CustomerListOptions options = customerListOptionsProvider(scope_).get();
        auto next = customerListProvider(scope_).watch(options.filter, screen_.search_->text(),
                                                       options.sort);
        // The same provider coming back means the text and options ask for what is already
        // followed, so the watch and the kept list stay as they are.
        if (next == handle_) return;
        if (handle_) {
            unwatch(handle_.get());
            // Only a provider that has data replaces previous_. If "a" is loaded and "ab" and
            // "abc" are typed quickly, "ab" is dropped while still loading and the rows of "a"
            // stay until "abc" has its own.
            if (handle_->heldState().hasValue()) previous_ = handle_;
        }
        // Comes after unwatch, since the assignment may release the last hold on the old provider.
        handle_ = std::move(next);
        watch(handle_.get());
        scheduleRebuild();
    }

    LongListView* table() const { return table_; }

  protected:
    // The result points into the state of handle_ or previous_, so it should be used at once and
    // not stored. It is null when neither has data, and previous_ is let go as soon as the new
    // provider has some.
    const CustomerListRows* shownEntries() {
        const AsyncValue<CustomerListRows>& now = handle_->state();
        if (now.hasValue()) {
            previous_.reset();
            return now.valueOrNull();
        }
        // What the list showed before, as it was: nobody reads it now.
        return previous_ ? previous_->heldState().valueOrNull() : nullptr;
    }

    ViewState state() override {
        const auto& now = handle_->state();
        // The error is tested before the kept rows, so a failed search shows its error instead of
        // leaving the old list standing as if it were the answer.
        if (now.hasError()) return ViewState::error(now.error());
        const auto* entries = shownEntries();
        if (!entries) return ViewState::loading();
        // While the new provider loads this judges the kept rows, so an empty message also stays
        // up until the new answer comes.
        return entries->empty() ? ViewState::empty() : ViewState::data();
    }

    void buildEmpty(QVBoxLayout* column) override {
        // The filter is tested before the search text: with both set, the message names the filter
        // and offers to remove it, and the typed text stays.
        const NoteFilter filter = customerListOptionsProvider(scope_).get().filter;
        EmptyState* empty = nullptr;
        if (filter != NoteFilter::all) {
            auto* clear = new QPushButton(QStringLiteral("شيل الفلتر"));
            clear->setObjectName(QStringLiteral("clearFilterButton"));
            AppScope* scope = &scope_;
            // The button is the context of the connection, so it ends with the button, and the
            // lambda needs the scope alone, not this view.
            connect(clear, &QPushButton::clicked, clear,
                    [scope] { setCustomerListOptions(*scope, NoteFilter::all, std::nullopt); });
            empty = new EmptyState(Glyph::filterAlt, QStringLiteral("مفيش عميل مطابق للفلتر"),
                                   QStringLiteral("الفلتر دلوقتي «") + noteFilterLabel(filter) +
                                       QStringLiteral("» — رجّعه «الكل» عشان تشوف الباقي."),
                                   clear);
        } else if (!screen_.search_->text().isEmpty()) {
            empty = new EmptyState(Glyph::search, QStringLiteral("مفيش عميل بالاسم ده"),
                                   QStringLiteral("جرّب تكتب جزء من الاسم بس، أو رقم التليفون."));
        } else {
            empty = new EmptyState(Glyph::peopleAlt, QStringLiteral("مفيش عملاء مسجّلين لسه"),
                                   QStringLiteral("أول ما تعمل أول عملية بيع، العميل هيظهر هنا."));
        }
        empty->setObjectName(QStringLiteral("customersEmpty"));
        column->addWidget(empty, 1);
    }

    void buildData(QVBoxLayout* column) override {
        // Fixed for as long as this table stands, because the header and the model are both built
        // with or without the column; updateData compares against it.
        collectShown_ = hasPermission(scope_, Permission::recordPayments);
        auto* header = new QWidget(this);
        header->setObjectName(QStringLiteral("customersHeader"));
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(Space::m, Space::sNudge, Space::m, Space::sNudge);
        h->setSpacing(0);
        if (collectShown_) {
            auto* gap = new QWidget(header);
            gap->setObjectName(QStringLiteral("collectHeaderCell"));
            gap->setFixedWidth(CustomerListModel::collectWidth);
            h->addWidget(gap);
        }
        // The weights 5, 3 and 3, the Space::m margins and the gap as wide as the collect cell
        // repeat what cellsOf and padding do in the rows. Change them together, or the titles
        // drift away from their columns.
        h->addWidget(headerCell(QStringLiteral("العميل"), Qt::AlignLeading, header), 5);
        h->addWidget(headerCell(QStringLiteral("القسط"), Qt::AlignHCenter, header), 3);
        h->addWidget(headerCell(QStringLiteral("الميعاد"), Qt::AlignHCenter, header), 3);
        column->addWidget(header);

        model_ = new CustomerListModel(collectShown_);
        table_ = new LongListView(model_, QStringLiteral("customersTable"), this);
        table_->setOnActivate(
            [this](const LongListCell& cell, std::optional<QPoint> at) { activate(cell, at); });
        column->addWidget(table_, 1);
        // shownEntries is read without a null test here and in updateData; this relies on state
        // having answered data, which it does only when there are entries.
        model_->setRows(*shownEntries(), today());
    }

    // Swaps the rows in the standing table. It declines when there is no table, or when the right
    // to record payments has changed since the build, because the collect column cannot be added
    // or removed in place.
    bool updateData() override {
        if (!table_ || collectShown_ != hasPermission(scope_, Permission::recordPayments))
            return false;
        model_->setRows(*shownEntries(), today());
        return true;
    }

  private:
    // A click on the collect button opens the collect screen; anywhere else, or Enter, the
    // customer's file.
    void activate(const LongListCell& cell, std::optional<QPoint> at) {
        const CustomerListEntry& e = model_->entryAt(cell.index);
        const QRect button = CustomerListModel::collectRect(cell.rect, cell.direction);
        // With the column hidden, with no next contract or with no click position, the test fails
        // and the customer's file opens, even for a click where the circle would have been.
        if (collectShown_ && e.nextContractId && at && button.contains(*at)) {
            // The right is asked again at the tap: it may have changed since the table was drawn.
            if (hasPermission(scope_, Permission::recordPayments))
                openCollect(scope_, this, *e.nextContractId);
            // Returns even when the right is gone, so a tap on the button never opens the
            // customer's file instead.
            return;
        }
        openCustomerFile(scope_, this, e.customer.id);
    }

    CustomersScreen& screen_;
    AppScope& scope_;
    std::shared_ptr<FutureProvider<CustomerListRows>> handle_;
    // The last provider that had data, held only while handle_ has none yet.
    std::shared_ptr<FutureProvider<CustomerListRows>> previous_;
    // Becomes null when the table is destroyed; test it before using model_, which goes with the
    // table.
    QPointer<LongListView> table_;
    CustomerListModel* model_ = nullptr;  // owned by the table
    // Whether the standing table was built with the collect column, not whether the user may
    // collect now.
    bool collectShown_ = false;
};

// ---- The screen ----

namespace {

QPushButton* optionPill(const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(ControlHeight::chip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Sets the icon, text and look together, since the icon is drawn in the text's colour and would
// not follow a change of look alone.
void stylePill(QPushButton* pill, char16_t glyph, const QString& text, bool highlighted) {
    const QColor fg = QColor::fromRgb(highlighted ? AppColor::white : AppColor::darkNavy);
    pill->setIcon(glyphIcon(glyph, IconSize::m, fg));
    pill->setText(text);
    pill->setProperty("highlighted", highlighted);
    setButtonLook(pill, ButtonVariant::optionPill(highlighted));
}

}  // namespace

CustomersScreen::CustomersScreen(AppScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("customersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildGradientAppBar(QStringLiteral("العملاء")));

    auto* bar = new QWidget(this);
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(Space::l, Space::m, Space::l, Space::s);
    barColumn->setSpacing(Space::mNudge);
    search_ = makeTextField({.hint = QStringLiteral("الاسم أو التليفون أو الرقم القومي"),
                             .name = "customerSearchField"},
                            bar);
    search_->setMinimumHeight(ControlHeight::field);
    search_->addAction(glyphIcon(Glyph::search, IconSize::l, QColor::fromRgb(AppColor::muted)),
                       QLineEdit::LeadingPosition);
    QAction* clear =
        search_->addAction(glyphIcon(Glyph::close, IconSize::m, QColor::fromRgb(AppColor::muted)),
                           QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearchAction"));
    clear->setVisible(false);
    // Clearing fires textChanged, so the handler below hides this mark and updates the list as it
    // does for typing.
    connect(clear, &QAction::triggered, search_, &QLineEdit::clear);
    barColumn->addWidget(search_);
    // The sort and filter sheets give the keys back to the search.
    markTypingHome(search_);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(Space::s);
    sortPill_ = optionPill("sortPill", bar);
    filterPill_ = optionPill("filterPill", bar);
    pills->addWidget(sortPill_);
    pills->addWidget(filterPill_);
    pills->addStretch(1);
    barColumn->addLayout(pills);
    outer->addWidget(bar);

    // Made after search_, whose text the view reads in its constructor.
    list_ = new CustomersListView(*this, scope);
    outer->addWidget(list_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        list_->follow();
    });
    connect(sortPill_, &QPushButton::clicked, this, [this] { chooseSort(); });
    connect(filterPill_, &QPushButton::clicked, this, [this] { chooseFilter(); });
    // The one place that reacts to new options: the sort sheet, the filter sheet and the button of
    // the empty list just write them, and both the pills and the list are updated from here.
    connect(&customerListOptionsProvider(scope), &ProviderBase::changed, this, [this] {
        refreshOptionsBar();
        list_->follow();
    });
    // The handler above runs only on a change, so the pills need this first call to get their text
    // and look.
    refreshOptionsBar();
    // The focus is set on the next turn of the event loop, once the code that creates the screen
    // has finished; the field may be gone by then, hence the guarded pointer.
    QTimer::singleShot(0, search_, [s = QPointer<QLineEdit>(search_)] {
        if (s) s->setFocus(Qt::OtherFocusReason);
    });
}

// A pill is highlighted when its option differs from the plain list: any sort but nameAsc, any
// filter but all.
void CustomersScreen::refreshOptionsBar() {
    const CustomerListOptions o = customerListOptionsProvider(scope_).get();
    stylePill(sortPill_, Glyph::sort, customerSortLabel(o.sort), o.sort != CustomerSort::nameAsc);
    if (o.filter == NoteFilter::all)
        stylePill(filterPill_, Glyph::filterList, QStringLiteral("كل العملاء"), false);
    else
        stylePill(filterPill_, Glyph::filterAlt, noteFilterLabel(o.filter), true);
}

QCoro::Task<void> CustomersScreen::chooseSort() {
    // The screen can be destroyed while the sheet is open, so self is tested after the wait,
    // before scope_ is touched. A dismissed sheet changes nothing.
    QPointer<CustomersScreen> self(this);
    const auto chosen =
        co_await pickCustomerSort(this, customerListOptionsProvider(scope_).get().sort);
    if (!self || !chosen) co_return;
    setCustomerListOptions(scope_, std::nullopt, *chosen);
}

QCoro::Task<void> CustomersScreen::chooseFilter() {
    QPointer<CustomersScreen> self(this);
    const auto chosen =
        co_await pickNoteFilter(this, customerListOptionsProvider(scope_).get().filter);
    if (!self || !chosen) co_return;
    // Passes only the filter, as chooseSort passes only the sort; the changed signal then updates
    // the pill and the list.
    setCustomerListOptions(scope_, *chosen, std::nullopt);
}

QCoro::Task<std::optional<NoteFilter>> pickNoteFilter(QWidget* context, NoteFilter current) {
    QList<ChoiceOption> options;
    // The order here is the order in the sheet, and a filter missing from this list cannot be
    // chosen.
    for (NoteFilter f : {NoteFilter::all, NoteFilter::withNote, NoteFilter::withoutNote})
        options.append({enumIndex(f), noteFilterLabel(f), {}, f == current});
    const auto chosen = co_await showChoiceSheet(context, QStringLiteral("اعرض مين؟"), options);
    if (!chosen) co_return std::nullopt;
    // The number comes back as enumIndex gave it and is cast straight to the enum, so the two must
    // stay each other's inverse.
    co_return static_cast<NoteFilter>(chosen->toInt());
}

QCoro::Task<std::optional<CustomerSort>> pickCustomerSort(QWidget* context, CustomerSort current) {
    QList<ChoiceOption> options;
    // As with the filters, a new CustomerSort has to be added here to be offered, along with its
    // label and subtitle.
    for (CustomerSort s : {CustomerSort::nameAsc, CustomerSort::dueSoonest, CustomerSort::dueLatest,
                           CustomerSort::amountDesc, CustomerSort::amountAsc})
        options.append({enumIndex(s), customerSortLabel(s), customerSortSubtitle(s), s == current});
    const auto chosen =
        co_await showChoiceSheet(context, QStringLiteral("رتّب العملاء بـ"), options);
    if (!chosen) co_return std::nullopt;
    co_return static_cast<CustomerSort>(chosen->toInt());
}
