/*
 * Asks the user to pick one of several options in a bottom sheet and returns the value picked.
 * showChoiceSheet() builds a title and one tile per option, then waits; a tap on a tile pops the
 * sheet with that option's value, which ends the wait. Closing the sheet without a choice gives no
 * value.
 */
#include "kit/ChoiceSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/BottomSheet.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/Theme.h"

namespace {

// One row of the sheet: a radio mark, the label and, when there is one, a subtitle. The mark
// follows the option's current flag as given and does not move on a tap, since the tap closes the
// sheet.
class ChoiceSheetTile : public TapSurface {
  public:
    ChoiceSheetTile(const ChoiceOption& option, std::function<void()> onTap, QWidget* parent)
        : TapSurface(std::move(onTap), parent) {
        setObjectName(option.current ? QStringLiteral("choiceTileCurrent")
                                     : QStringLiteral("choiceTile"));
        setProperty("label", option.label);
        setMinimumHeight(56);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 8, 20, 8);
        row->setSpacing(14);
        row->addWidget(new IconLabel(
            option.current ? Glyph::radioButtonChecked : Glyph::radioButtonUnchecked, 24,
            QColor::fromRgb(option.current ? AppColor::darkNavy : AppColor::hint), this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* label = new QLabel(option.label, this);
        // Plain text keeps a label that contains markup, such as <b>, from being read as rich
        // text.
        label->setTextFormat(Qt::PlainText);
        styleText(label, option.current ? TextToken::choiceCurrent : TextToken::choice,
                  QColor::fromRgb(AppColor::darkNavy));
        texts->addWidget(label);
        if (!option.subtitle.isEmpty()) {
            auto* sub = new QLabel(option.subtitle, this);
            sub->setTextFormat(Qt::PlainText);
            styleText(sub, TextToken::caption, QColor::fromRgb(AppColor::muted));
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!pressed_) return;
        QPainter p(this);
        p.fillRect(rect(), withOpacity(AppColor::darkNavy, 0.06));
    }
};

}  // namespace

QCoro::Task<std::optional<QVariant>> showChoiceSheet(QWidget* context, QString title,
                                                     QList<ChoiceOption> options) {
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("choiceSheet"));
    auto* column = new QVBoxLayout(sheet);
    // No side margins here, so the pressed tint of a tile reaches across the whole column; the
    // title and the tiles each bring their own 20, which lines them up.
    column->setContentsMargins(0, 22, 0, 12);
    column->setSpacing(0);
    auto* t = new QLabel(title, sheet);
    t->setObjectName(QStringLiteral("choiceSheetTitle"));
    t->setTextFormat(Qt::PlainText);
    t->setContentsMargins(20, 0, 20, 10);
    styleText(t, TextToken::heading, QColor::fromRgb(AppColor::darkNavy));
    column->addWidget(t);
    // A tap that arrives after the sheet was destroyed finds the guard null and does nothing.
    QPointer<QWidget> guard = sheet;
    for (const ChoiceOption& option : options) {
        // Copied into the tap handler, which outlives this pass of the loop and its option
        // reference.
        const QVariant value = option.value;
        column->addWidget(new ChoiceSheetTile(
            option,
            [guard, value] {
                if (guard) popWithValue(guard, value);
            },
            sheet));
    }
    co_return co_await showBottomSheet<QVariant>(context, sheet);
}
