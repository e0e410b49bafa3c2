/*
 * Asks the user to pick one value from a list in a bottom sheet, or to enter one freely, and uses
 * that to ask for a number of months. showChoiceDialog builds the sheet, opens it, scrolls to the
 * current option and waits. A tapped row closes the sheet with its value, while the free entry
 * runs its own coroutine above the sheet and closes it only with a value. showMonthsPicker wraps
 * this with whole numbers as options and turns the answer back into an int. Row height, first
 * offset and list height all rest on the same 56 pixels and must change together.
 */
#include "kit/MonthsPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/BottomSheet.h"
#include "kit/Dialogs.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/Theme.h"
#include "sales/MonthChoices.h"

// Scrolls position − 3 rows out of view, so the current option shows as the fourth row: position 6
// gives 168. A position of -1, for a value not in the list, gives 0.
int choiceSheetOffset(int position) {
    return position >= 4 ? (position - 3) * 56 : 0;
}

namespace {

// One option of the sheet, with a check mark if it is the current one. It paints a light tint only
// while pressed; otherwise the sheet shows through.
class ChoiceRow : public TapSurface {
  public:
    ChoiceRow(const QString& label, bool current, std::function<void()> onTap, QWidget* parent)
        : TapSurface(std::move(onTap), parent) {
        setObjectName(current ? QStringLiteral("choiceRowCurrent") : QStringLiteral("choiceRow"));
        setProperty("label", label);
        setFixedHeight(56);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 0, 20, 0);
        auto* text = new QLabel(label, this);
        text->setTextFormat(Qt::PlainText);
        styleText(text, current ? TextToken::choiceCurrent : TextToken::choice,
                  QColor::fromRgb(AppColor::darkNavy));
        row->addWidget(text, 1);
        if (current)
            row->addWidget(new IconLabel(Glyph::checkCircle, 24,
                                         QColor::fromRgb(AppColor::successGreen), this));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!pressed_) return;
        QPainter p(this);
        p.fillRect(rect(), withOpacity(AppColor::darkNavy, 0.06));
    }
};

// The sheet's title, centred over the rows.
QLabel* choiceSheetTitle(const QString& title, QWidget* sheet) {
    auto* t = new QLabel(title, sheet);
    t->setObjectName(QStringLiteral("choiceSheetTitle"));
    t->setTextFormat(Qt::PlainText);
    t->setAlignment(Qt::AlignCenter);
    styleText(t, TextToken::heading, QColor::fromRgb(AppColor::darkNavy));
    return t;
}

// The last row, which opens the free entry: its icon and its label.
TapSurface* freeEntryRow(const QString& label, std::optional<char16_t> icon, QWidget* list) {
    // Made without an action, because showChoiceDialog sets it once the sheet around the row is
    // put together.
    auto* free = new TapSurface(nullptr, list);
    free->setObjectName(QStringLiteral("choiceFreeEntry"));
    free->setFixedHeight(56);
    auto* freeRow = new QHBoxLayout(free);
    freeRow->setContentsMargins(20, 0, 20, 0);
    freeRow->setSpacing(12);
    freeRow->addWidget(new IconLabel(icon.value_or(Glyph::keyboard), 24,
                                     QColor::fromRgb(AppColor::darkNavy), free));
    auto* freeText = new QLabel(label, free);
    freeText->setTextFormat(Qt::PlainText);
    styleText(freeText, TextToken::choiceAction, QColor::fromRgb(AppColor::darkNavy));
    freeRow->addWidget(freeText, 1);
    return free;
}

// Neither pointer owns its widget; both belong to the sheet's widget tree and die with it.
struct ChoiceList {
    QScrollArea* scroll;
    TapSurface* freeEntry;
};

// The scrolling list of the options, the current one marked, and the free entry's row under
// them; a tapped option closes the sheet with its value.
ChoiceList choiceList(QWidget* sheet, const QVariant& current, const QList<QVariant>& options,
                      const std::function<QString(const QVariant&)>& labelOf,
                      const QString& freeEntryLabel, std::optional<char16_t> icon) {
    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("choiceSheetList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("scrollContent"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    // Becomes null when the sheet is destroyed, so a late tap does nothing.
    QPointer<QWidget> guard = sheet;
    for (const QVariant& option : options) {
        rows->addWidget(new ChoiceRow(
            labelOf(option), option == current,
            [guard, option] {
                if (guard) popWithValue(guard, option);
            },
            list));
    }
    TapSurface* free = freeEntryRow(freeEntryLabel, icon, list);
    rows->addWidget(free);
    scroll->setWidget(list);
    // The extra row is the free entry and the 8 is the bottom margin. Three options give 56 × 4 +
    // 8 = 232; twelve would give 736 and are held to 448, eight rows, with the rest reached by
    // scrolling.
    const int listHeight = 56 * (static_cast<int>(options.size()) + 1) + 8;
    scroll->setMinimumHeight(std::min(listHeight, 56 * 8));
    return {scroll, free};
}

}  // namespace

QCoro::Task<std::optional<QVariant>> showChoiceDialog(
    QWidget* context, QString title, QVariant current, QList<QVariant> options,
    std::function<QString(const QVariant&)> labelOf,
    std::function<QCoro::Task<std::optional<QVariant>>()> freeEntry, QString freeEntryLabel,
    std::optional<char16_t> icon) {
    // A current value that is not among the options gives -1: no row is marked and the list starts
    // at the top.
    const int position = static_cast<int>(options.indexOf(current));
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("choiceSheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 22, 0, 8);
    column->setSpacing(0);
    column->addWidget(choiceSheetTitle(title, sheet));
    column->addSpacing(6);
    const auto [scroll, free] = choiceList(sheet, current, options, labelOf, freeEntryLabel, icon);
    column->addWidget(scroll, 1);

    // The free entry runs on top of the sheet; the sheet closes only when it yields a value.
    QPointer<QWidget> guard = sheet;
    free->setOnTap([guard, freeEntry] {
        if (!freeEntry) return;
        // The lambda captures nothing and takes its values as parameters, because a coroutine's
        // frame copies parameters but not captures, and this closure is gone after the statement.
        // The copy in entry also keeps the free entry's own captures alive while it runs.
        [](QPointer<QWidget> sheet,
           std::function<QCoro::Task<std::optional<QVariant>>()> entry) -> QCoro::Task<> {
            const std::optional<QVariant> value = co_await entry();
            // The sheet may have closed during the wait, so it is tested only now. Without a value
            // it stays open for another choice.
            if (value && sheet) popWithValue(sheet, *value);
        }(guard, freeEntry);
    });

    // A QCoro task starts at once, so the sheet is being shown before the next line runs. The
    // offset must be set before the wait, which ends only when the sheet has its answer; the
    // scroll bar limits it to its own range.
    auto pending = showBottomSheet<QVariant>(context, sheet);
    scroll->verticalScrollBar()->setValue(choiceSheetOffset(position));
    co_return co_await std::move(pending);
}

QCoro::Task<std::optional<int>> showMonthsPicker(QWidget* context, int current, QString title) {
    QList<QVariant> options;
    // Stored as ints, like the current value passed below, so the comparison that marks the
    // current row is between equal types.
    for (int n : monthOptions(current)) options.append(n);
    QPointer<QWidget> anchor = context;
    auto freeEntry = [anchor, current]() -> QCoro::Task<std::optional<QVariant>> {
        const std::optional<int> typed = co_await pickMonthCount(anchor, current);
        if (!typed) co_return std::nullopt;
        co_return QVariant(*typed);
    };
    const auto label = [](const QVariant& v) { return monthCountLabel(v.toInt()); };
    // The dialog's task is made in a statement of its own: GCC 12 can destroy twice the
    // temporaries of a co_await expression (here the copies of freeEntry and its QPointer,
    // which then frees the shared guard of the context while other pointers still hold it).
    auto asking = showChoiceDialog(context, title, current, options, label, freeEntry,
                                   QStringLiteral("اكتب عدد الشهور..."));
    const std::optional<QVariant> picked = co_await std::move(asking);
    if (!picked) co_return std::nullopt;
    // Options and free entry both hold ints, so the conversion loses nothing.
    co_return picked->toInt();
}
