#pragma once

#include <QCalendarWidget>
#include <QCoroTask>
#include <QDateTime>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "kit/Icons.h"
#include "kit/ModalRoute.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// The body of a modal dialog: title (dark navy 24 weight 800), content and a row of buttons.
class DialogBody : public QWidget {
  public:
    explicit DialogBody(const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    // A large icon centred above the title, which is then centred too.
    void setHeaderIcon(QWidget* icon);
    // A message line (dark navy 19); an empty text adds nothing, so no gap stands for it.
    void addMessage(const QString& text);
    // Buttons from the reading end: the filled one stands last.
    QPushButton* addTextButton(const QString& text, std::function<void()> onTap);
    QPushButton* addFilledButton(const QString& text, std::function<void()> onTap);

  private:
    QVBoxLayout* column_;
    QLabel* title_ = nullptr;
    QVBoxLayout* content_;
    QWidget* buttons_;
};

// Shows a dialog and waits for its answer (none when dismissed).
template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, QWidget* body) {
    return showModal<T>(context, ModalRoute::Kind::dialog, body);
}

// A yes/no confirmation answered only by its affirmative button; false and dismissal both
// give false.
QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString message, QString negative,
                                QString affirmative);

// A confirmation of something that cannot be taken back lightly: a large red glyph over the
// title, the centred text, the negative button and the red affirmative one. The dialog is named
// name + "Dialog", its text name + "Text" and its affirmative button name + "Yes". True only for
// the affirmative button; dismissing it counts as no.
struct WarningConfirm {
    const char* name;
    IconGlyph glyph;
    QString title;
    QString text;
    QString negative;
    QString affirmative;
};
// The texts are copied before the coroutine first waits, so a temporary may be passed.
QCoro::Task<bool> confirmWithWarningIcon(QWidget* context, const WarningConfirm& ask);

// The count dialog "على كام شهر؟": the typed number, or none (empty field or "إلغاء").
QCoro::Task<std::optional<int>> showMonthCountDialog(QWidget* context, int current);
// The count typed, held to 1 .. 84 (none below 1, 84 above it).
std::optional<int> clampMonthCount(std::optional<long long> typed);
QCoro::Task<std::optional<int>> pickMonthCount(QWidget* context, int current);

// The month view of the date picker: Egyptian Arabic month and day names with Western digits,
// Friday and Saturday marked as the weekend, the month arrows from the icon font.
class DatePickerCalendar : public QCalendarWidget {
  public:
    explicit DatePickerCalendar(QWidget* parent = nullptr);
    // The text of a day's cell.
    static QString dayText(QDate date) { return QString::number(date.day()); }
    static bool isWeekend(QDate date) {
        return date.dayOfWeek() == Qt::Friday || date.dayOfWeek() == Qt::Saturday;
    }
    // Marks the days first .. last (a picked range) behind their numbers; an invalid first
    // marks none.
    void setMarkedRange(QDate first, QDate last);
    // In range mode a tap starts a new marked range on its day and the next one ends it.
    void setPicksRange(bool picksRange) { picksRange_ = picksRange; }
    QDate markedFirst() const { return markedFirst_; }
    QDate markedLast() const { return markedLast_; }
    // The middle of a day's cell where it was last drawn, in dayGrid's coordinates ((-1, -1)
    // when it was not drawn): where a tap on that day lands.
    QPoint dayCellCentre(QDate day) const;
    QWidget* dayGrid() const;

  protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

  private:
    // The year in the month bar, in Western digits.
    void refreshYear();
    void chooseYear();
    void takeRangeTap(QDate day);
    mutable std::map<QDate, QRect> drawnCells_;
    QDate markedFirst_;
    QDate markedLast_;
    bool picksRange_ = false;
    bool endsNext_ = false;
};

struct PickDateOptions {
    QString confirmText;  // empty: the picker's own wording
    QString cancelText;
};
// A calendar over the days first .. last; the picked day at local midnight, or none.
QCoro::Task<std::optional<QDateTime>> pickDate(QWidget* context, QDateTime first, QString helpText,
                                               QDateTime initial, QDateTime last,
                                               PickDateOptions options = {});

// A calendar over the days first .. last for a range: a tap starts a new range on its day, the
// next tap ends it (the earlier of the two days first); the range starts as initialFirst ..
// initialLast. The confirmed first and last days, or none.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickDateRange(QWidget* context, QDate first,
                                                                  QString helpText,
                                                                  QDate initialFirst,
                                                                  QDate initialLast, QDate last,
                                                                  PickDateOptions options = {});
