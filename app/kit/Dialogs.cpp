/*
 * Builds the app's dialogs and waits for their answers. The asking functions are coroutines: a
 * DialogBody is filled, shown through showAppDialog and awaited until a button closes it with a
 * value or without one; a dismissal comes back as an empty optional, which the yes/no questions
 * turn into false. The buttons hold QPointers to their widgets, so a tap after these are gone does
 * nothing. The date pickers share calendarDialog around a DatePickerCalendar, which keeps the
 * marked range and paints the days; its state is read when the confirm button is tapped and
 * checked against the allowed days after the wait.
 */
#include "kit/Dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/Icons.h"
#include "kit/TextFields.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"
#include "shell/Dates.h"

// The body has two layers: part takes the title and the content, buttons_ the row under them.
// content_ is a layout of its own, so its spacing of 10 holds between the caller's widgets while
// 16 divides them from the title. With an empty title no label is made and title_ stays null.
DialogBody::DialogBody(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dialogBody"));
    // The title and the content, then the buttons, which stay in view under them.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* part = new QWidget(this);
    part->setObjectName(QStringLiteral("dialogContent"));
    outer->addWidget(part);
    auto* column = new QVBoxLayout(part);
    column_ = column;
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(16);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, this);
        t->setObjectName(QStringLiteral("dialogTitle"));
        t->setTextFormat(Qt::PlainText);
        t->setWordWrap(true);
        styleText(t, 24, 800, QColor::fromRgb(AppColor::darkNavy));
        column->addWidget(t);
        title_ = t;
    }
    content_ = new QVBoxLayout();
    content_->setSpacing(10);
    column->addLayout(content_);
    buttons_ = new QWidget(this);
    buttons_->setObjectName(QStringLiteral("dialogButtons"));
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(24, 16 + 8, 24, 16);
    row->setSpacing(8);
    row->addStretch(1);
    outer->addWidget(buttons_);
    // A text taller than the window scrolls; the buttons stay in view under it.
    pinBelowScroll(buttons_);
}

// Index 0 puts the icon above the title whenever this is called. The dialog takes ownership of the
// icon.
void DialogBody::setHeaderIcon(QWidget* icon) {
    icon->setParent(this);
    icon->setObjectName(QStringLiteral("dialogIcon"));
    column_->insertWidget(0, icon, 0, Qt::AlignHCenter);
    if (title_) title_->setAlignment(Qt::AlignCenter);
}

void DialogBody::addMessage(const QString& text) {
    if (text.isEmpty()) return;
    auto* m = new QLabel(text, this);
    m->setObjectName(QStringLiteral("dialogMessage"));
    m->setTextFormat(Qt::PlainText);
    m->setWordWrap(true);
    styleText(m, 19, 400, QColor::fromRgb(AppColor::darkNavy));
    content_->addWidget(m);
}

// The tap only runs onTap, which must hold a function and has to close the dialog itself if that
// is wanted. Buttons are appended in the order of the calls, so a caller adds the filled one last.
// The object name is a default that callers may replace through the returned pointer.
QPushButton* DialogBody::addTextButton(const QString& text, std::function<void()> onTap) {
    auto* b = new QPushButton(text, buttons_);
    b->setProperty("variant", QStringLiteral("text"));
    b->setObjectName(QStringLiteral("dialogTextButton"));
    connect(b, &QPushButton::clicked, this, [onTap] { onTap(); });
    buttons_->layout()->addWidget(b);
    return b;
}

QPushButton* DialogBody::addFilledButton(const QString& text, std::function<void()> onTap) {
    auto* b = new QPushButton(text, buttons_);
    b->setObjectName(QStringLiteral("dialogFilledButton"));
    b->setMinimumHeight(52);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(b, &QPushButton::clicked, this, [onTap] { onTap(); });
    buttons_->layout()->addWidget(b);
    return b;
}

QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString message, QString negative,
                                QString affirmative) {
    auto* body = new DialogBody(title);
    body->setObjectName(QStringLiteral("confirmDialog"));
    body->addMessage(message);
    QPointer<DialogBody> guard = body;
    body->addTextButton(negative,
                        [guard] {
                            if (guard) popWithFalse(guard);
                        })
        ->setObjectName(QStringLiteral("confirmNo"));
    body->addFilledButton(affirmative,
                          [guard] {
                              if (guard) popWithTrue(guard);
                          })
        ->setObjectName(QStringLiteral("confirmYes"));
    const std::optional<bool> answer = co_await showAppDialog<bool>(context, body);
    co_return answer.value_or(false);
}

QCoro::Task<bool> confirmWithWarningIcon(QWidget* context, const WarningConfirm& ask) {
    // A coroutine's by-value aggregate parameter is not safe with this compiler: the caller's
    // temporary is read once, here, before anything waits.
    const WarningConfirm confirm = ask;
    auto* body = new DialogBody(confirm.title);
    // The copy of the struct still holds name as a bare pointer, so its characters are turned into
    // a QString before the wait; the caller's buffer need not outlast it.
    const QString name = QString::fromLatin1(confirm.name);
    body->setObjectName(name + QStringLiteral("Dialog"));
    body->content()->addWidget(
        new IconLabel(confirm.glyph, 44, QColor::fromRgb(AppColor::errorRed), body), 0,
        Qt::AlignCenter);
    auto* text = new QLabel(confirm.text, body);
    text->setObjectName(name + QStringLiteral("Text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    styleText(text, TextToken::dialogText, QColor::fromRgb(AppColor::darkNavy));
    body->content()->addWidget(text);
    QPointer<QWidget> guarded(body);
    body->addTextButton(confirm.negative, [guarded] {
        if (guarded) popWithFalse(guarded);
    });
    QPushButton* yes = body->addFilledButton(confirm.affirmative, [guarded] {
        if (guarded) popWithTrue(guarded);
    });
    yes->setObjectName(name + QStringLiteral("Yes"));
    yes->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                           .arg(cssColor(AppColor::errorRed), cssColor(AppColor::white)));
    const std::optional<bool> answer = co_await showAppDialog<bool>(context, body);
    co_return answer.value_or(false);
}

// Limits before narrowing to int, so a huge number cannot wrap: 0 and negatives give none, 36
// stays 36 and 500 becomes 84.
std::optional<int> clampMonthCount(std::optional<long long> typed) {
    if (!typed || *typed < 1) return std::nullopt;
    return static_cast<int>(std::min<long long>(*typed, 84));
}

QCoro::Task<std::optional<int>> showMonthCountDialog(QWidget* context, int current) {
    auto* body = new DialogBody(QStringLiteral("على كام شهر؟"));
    body->setObjectName(QStringLiteral("monthCountDialog"));
    auto* row = new QWidget(body);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    QLineEdit* field = makeTextField({.text = QString::number(current),
                                      .name = "monthCountField",
                                      .leftToRight = true,
                                      .centred = true},
                                     row);
    // At most six digits can be typed, so the only typed text that fails to convert is the empty
    // one. The pattern accepts that too: a line edit reports Return only for text its validator
    // accepts, so Return on an empty field also closes the dialog, with no answer.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; font-weight: 800; }")
                             .arg(std::lround(28 * appTextScale())));
    rowLayout->addWidget(field, 1);
    auto* suffix = new QLabel(QStringLiteral("شهر"), row);
    styleText(suffix, 20, 700, QColor::fromRgb(AppColor::muted));
    rowLayout->addWidget(suffix);
    body->content()->addWidget(row);
    auto* help = new QLabel(QStringLiteral("من شهر لحد 84 شهر (7 سنين)"), body);
    help->setObjectName(QStringLiteral("monthCountHelp"));
    styleText(help, 16, 400, QColor::fromRgb(AppColor::muted));
    body->content()->addWidget(help);

    QPointer<QLineEdit> guard = field;
    auto confirm = [guard] {
        if (!guard) return;
        bool ok = false;
        const long long n = guard->text().toLongLong(&ok);
        if (ok)
            popWithValue(guard, QVariant::fromValue(n));
        else
            popWithoutResult(guard);
    };
    body->addTextButton(QStringLiteral("إلغاء"),
                        [guard] {
                            if (guard) popWithoutResult(guard);
                        })
        ->setObjectName(QStringLiteral("monthCountCancel"));
    body->addFilledButton(QStringLiteral("تمام"), confirm)
        ->setObjectName(QStringLiteral("monthCountOk"));
    QObject::connect(field, &QLineEdit::returnPressed, field, confirm);
    field->selectAll();
    field->setFocus();
    // The task starts when it is made, not when it is awaited, so the showing is under way when
    // the focus is set again. Keeping the task in a variable makes room for that step before the
    // wait.
    auto pending = showAppDialog<long long>(context, body);
    field->setFocus();
    const std::optional<long long> answer = co_await std::move(pending);
    if (!answer) co_return std::nullopt;
    co_return static_cast<int>(std::clamp<long long>(*answer, 0, 1000000));
}

// Cancel, an empty field and a typed 0 all come back as none, so the caller cannot tell them
// apart; a typed 120 comes back as 84.
QCoro::Task<std::optional<int>> pickMonthCount(QWidget* context, int current) {
    const std::optional<int> typed = co_await showMonthCountDialog(context, current);
    co_return clampMonthCount(typed ? std::optional<long long>(*typed) : std::nullopt);
}

DatePickerCalendar::DatePickerCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setObjectName(QStringLiteral("datePickerCalendar"));
    // Names of months and days from Egyptian Arabic; the digits are drawn here (Western).
    setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    setFirstDayOfWeek(Qt::Saturday);
    QTextCharFormat plain;
    plain.setForeground(QColor::fromRgb(AppColor::darkNavy));
    QTextCharFormat weekend;
    weekend.setForeground(QColor::fromRgb(AppColor::errorRed));
    // 1 January 2024 was a Monday and Qt numbers Monday as 1, so the day of the month doubles as
    // the weekday number: day 5 is a Friday and gets the red format. paintCell draws the day cells
    // itself, so these formats show in the row of day names.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        const auto weekday = static_cast<Qt::DayOfWeek>(day);
        setWeekdayTextFormat(weekday, isWeekend(QDate(2024, 1, day)) ? weekend : plain);
    }
    // The month arrows: back points to the reading start, forward to its end.
    const Qt::LayoutDirection direction = layoutDirection();
    const QColor arrow = QColor::fromRgb(AppColor::white);
    // The icon buttons' look: under the pointer or pressed the white arrow stays on the navy
    // bar, over a faint tint.
    // The arrows only turn the page: Qt's own also moved the selected day by a month and told
    // it as a tap on that day, which ended a range begun the month before on a day never tapped.
    if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        b->setIcon(glyphIcon(Heading::back, 24, arrow, direction));
        setIconButtonLook(b, arrow);
        // Cuts all links from the button to this calendar, so it has to come before the new
        // connect, which would be cut too.
        disconnect(b, nullptr, this, nullptr);
        connect(b, &QToolButton::clicked, this, &QCalendarWidget::showPreviousMonth);
    }
    if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        b->setIcon(glyphIcon(Heading::forward, 24, arrow, direction));
        setIconButtonLook(b, arrow);
        disconnect(b, nullptr, this, nullptr);
        connect(b, &QToolButton::clicked, this, &QCalendarWidget::showNextMonth);
    }
    // The year is chosen from a menu of the calendar's years in Western digits: Qt's year
    // editor showed as a blank box and wrote the year back in the locale's Eastern digits.
    if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"))) {
        disconnect(b, nullptr, this, nullptr);
        connect(b, &QToolButton::clicked, this, [this] { chooseYear(); });
    }
    // The arrows and the year menu both turn the page, so both reach refreshYear through this
    // signal; the call at the end covers the page shown before any turn.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { refreshYear(); });
    connect(this, &QCalendarWidget::clicked, this, [this](QDate day) { takeRangeTap(day); });
    refreshYear();
}

// Lists the years from the first allowed day to the last, so a range from May 2020 to March 2023
// gives four entries. The calendar's date range has to be set before the menu is opened.
void DatePickerCalendar::chooseYear() {
    auto* button = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    if (!button) return;
    QMenu menu(button);
    menu.setObjectName(QStringLiteral("datePickerYears"));
    setMenuLook(&menu);
    for (int year = minimumDate().year(); year <= maximumDate().year(); ++year) {
        QAction* action = menu.addAction(QString::number(year));
        action->setObjectName(QStringLiteral("year_") + QString::number(year));
        action->setData(year);
        action->setCheckable(true);
        action->setChecked(year == yearShown());
    }
    QPointer<DatePickerCalendar> self(this);
    const QAction* chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    // chosen is null when the menu closes without a choice. The shown month is kept and only the
    // page turns: the selected day and the marked range stay.
    if (self && chosen) setCurrentPage(chosen->data().toInt(), monthShown());
}

// Reads the rectangles paintCell stored. They are never removed, so a day that has left the page
// still gives the cell it last had.
QPoint DatePickerCalendar::dayCellCentre(QDate day) const {
    const auto it = drawnCells_.find(day);
    return it == drawnCells_.end() ? QPoint(-1, -1) : it->second.center();
}

QWidget* DatePickerCalendar::dayGrid() const {
    auto* view = findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    return view ? view->viewport() : nullptr;
}

void DatePickerCalendar::refreshYear() {
    if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton")))
        b->setText(QString::number(yearShown()));
}

// The first tap of a pair sets both ends to its day, so markedFirst_ is that day when the second
// tap comes, on whichever side it falls. After the 12th, a tap on the 5th gives 5 .. 12; a third
// tap on the 20th starts over with 20 .. 20. endsNext_ starts false, so the first tap replaces an
// initial range instead of extending it.
void DatePickerCalendar::takeRangeTap(QDate day) {
    if (!picksRange_) return;
    if (endsNext_) {
        const QDate start = markedFirst_;
        setMarkedRange(std::min(start, day), std::max(start, day));
    } else {
        setMarkedRange(day, day);
    }
    endsNext_ = !endsNext_;
}

// Expects first not to be after last: paintCell tests both ends, so a reversed pair marks no day.
// endsNext_ is left alone, so a call between two taps changes the day the second tap is paired
// with.
void DatePickerCalendar::setMarkedRange(QDate first, QDate last) {
    markedFirst_ = first;
    markedLast_ = last;
    updateCells();
}

// Paints the whole cell without Qt's own drawing, from back to front: range band, circle, number.
// The rectangle is kept for dayCellCentre, which is why drawnCells_ is mutable in this const
// method.
void DatePickerCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    drawnCells_[date] = rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool shownMonth = date.year() == yearShown() && date.month() == monthShown();
    const bool allowed = date >= minimumDate() && date <= maximumDate();
    QColor text = QColor::fromRgb(isWeekend(date) ? AppColor::errorRed : AppColor::darkNavy);
    // Later choices win: the hint colour replaces the weekend red on days of another month or
    // outside the allowed range, and the white below replaces either on a circled day.
    if (!shownMonth || !allowed) text = QColor::fromRgb(AppColor::hint);
    const bool inRange = markedFirst_.isValid() && date >= markedFirst_ && date <= markedLast_;
    if (inRange) painter->fillRect(rect, QColor::fromRgb(AppColor::softBlueGrey));
    if (date == selectedDate() || (inRange && (date == markedFirst_ || date == markedLast_))) {
        // The circle fits the shorter side with 2 free at each edge: a cell 48 by 40 gets one 36
        // across.
        const int side = std::min(rect.width(), rect.height()) - 4;
        QRect circle(0, 0, side, side);
        circle.moveCenter(rect.center());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgb(AppColor::darkNavy));
        painter->drawEllipse(circle);
        text = QColor::fromRgb(AppColor::white);
    }
    painter->setFont(font());
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, dayText(date));
    painter->restore();
}

namespace {

// A picker's dialog: the calendar over first .. last under the help text, "إلغاء" and the
// confirm button, which answers answerOf(calendar).
DialogBody* calendarDialog(const QString& helpText, const QString& name, QDate first, QDate last,
                           const PickDateOptions& options, DatePickerCalendar*& calendar,
                           std::function<QVariant(const DatePickerCalendar&)> answerOf) {
    auto* body = new DialogBody(helpText);
    body->setObjectName(name);
    calendar = new DatePickerCalendar(body);
    // Set before the callers select a day, because the calendar moves a selection outside its
    // range to the nearest allowed day.
    calendar->setDateRange(first, last);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFont(appFont(17, 500));
    body->content()->addWidget(calendar);
    QPointer<DatePickerCalendar> guard = calendar;
    body->addTextButton(options.cancelText.isEmpty() ? QStringLiteral("إلغاء") : options.cancelText,
                        [guard] {
                            if (guard) popWithoutResult(guard);
                        })
        ->setObjectName(QStringLiteral("datePickerCancel"));
    body->addFilledButton(
            options.confirmText.isEmpty() ? QStringLiteral("تمام") : options.confirmText,
            [guard, answerOf = std::move(answerOf)] {
                if (guard) popWithValue(guard, answerOf(*guard));
            })
        ->setObjectName(QStringLiteral("datePickerOk"));
    return body;
}

}  // namespace

QCoro::Task<std::optional<QDateTime>> pickDate(QWidget* context, QDateTime first, QString helpText,
                                               QDateTime initial, QDateTime last,
                                               PickDateOptions options) {
    const QDate firstDay = dateOnly(first).date();
    const QDate lastDay = dateOnly(last).date();
    DatePickerCalendar* calendar = nullptr;
    QWidget* body =
        calendarDialog(helpText, QStringLiteral("datePicker"), firstDay, lastDay, options, calendar,
                       [](const DatePickerCalendar& c) { return QVariant(c.selectedDate()); });
    calendar->setSelectedDate(dateOnly(initial).date());
    const std::optional<QDate> picked = co_await showAppDialog<QDate>(context, body);
    // The bounds are tested once more on the way out, both ends included, so a day outside them
    // counts as no choice.
    if (!picked || !picked->isValid() || *picked < firstDay || *picked > lastDay)
        co_return std::nullopt;
    // startOfDay gives the first moment that exists on the day, which is later than 00:00 where
    // clocks go forward at midnight.
    co_return dateOnly(picked->startOfDay());
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickDateRange(QWidget* context, QDate first,
                                                                  QString helpText,
                                                                  QDate initialFirst,
                                                                  QDate initialLast, QDate last,
                                                                  PickDateOptions options) {
    using Range = std::pair<QDate, QDate>;
    DatePickerCalendar* calendar = nullptr;
    QWidget* body =
        calendarDialog(helpText, QStringLiteral("dateRangePicker"), first, last, options, calendar,
                       [](const DatePickerCalendar& c) {
                           return QVariant(QVariantList{c.markedFirst(), c.markedLast()});
                       });
    // Selecting the last day also opens the calendar on its month. Confirming without a tap
    // answers the initial range; after a single tap it answers that day as both ends.
    calendar->setSelectedDate(initialLast);
    calendar->setMarkedRange(initialFirst, initialLast);
    calendar->setPicksRange(true);
    const std::optional<QVariantList> answer = co_await showAppDialog<QVariantList>(context, body);
    if (!answer || answer->size() != 2) co_return std::nullopt;
    const Range picked{answer->at(0).toDate(), answer->at(1).toDate()};
    // Taps keep the marks in order, so testing the first day against the lower bound and the
    // second against the upper covers both. An initial range that reaches outside the bounds and
    // is confirmed untouched gives none.
    if (!picked.first.isValid() || !picked.second.isValid() || picked.first < first ||
        picked.second > last)
        co_return std::nullopt;
    co_return picked;
}
