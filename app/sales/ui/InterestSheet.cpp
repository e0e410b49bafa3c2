/*
 * Lets the user pick an interest mode and type its value, then returns the two as one choice. The
 * mode, the months and the text field are the whole state; the mode tiles, presets and notes are
 * drawn from them by refresh(), which runs after a text change or a mode switch. Done pops the
 * sheet with the choice wrapped in a QVariant, and showInterestSheet() awaits and unwraps it for
 * the caller.
 */
#include "sales/ui/InterestSheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/BottomSheet.h"
#include "kit/DigitsOnly.h"
#include "kit/ModalRoute.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/TextFields.h"
#include "kit/TextLabel.h"
#include "sales/InterestChoice.h"
#include "sales/ui/ContractViews.h"

// Lets the choice travel inside a QVariant, the form in which the sheet hands over its answer.
Q_DECLARE_METATYPE(InterestChoice)

namespace {

// The first call installs the column and later calls empty it, because a QWidget accepts no second
// layout. The cast holds as long as these holders get their layout from here alone.
QVBoxLayout* freshColumn(QWidget* holder) {
    if (holder->layout()) {
        clearLayout(holder->layout());
        return static_cast<QVBoxLayout*>(holder->layout());
    }
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    return v;
}

}  // namespace

InterestSheet::InterestSheet(InterestMode mode, std::int64_t months, double value, QWidget* parent)
    : QWidget(parent), mode_(mode), months_(months) {
    setObjectName(QStringLiteral("interestSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Space::xl, Space::xl, Space::xl, Space::xl);
    v->setSpacing(Space::m);
    v->addWidget(
        makeLabel(QStringLiteral("فايدة التقسيط"), TextToken::sheetHeading, AppColor::darkNavy));
    modes_ = new QWidget(this);
    v->addWidget(modes_);
    presets_ = new QWidget(this);
    v->addWidget(presets_);
    field_ = makeTextField({.text = interestFieldText(mode, value),
                            .hint = QStringLiteral("0"),
                            .name = "interestValue",
                            .leftToRight = true,
                            .centred = true},
                           this);
    field_->setFont(appFont(TextToken::numberFieldText));
    keepDecimalTextOfAnyScript(field_);
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    v->addWidget(field_);
    notes_ = new QWidget(this);
    v->addWidget(notes_);
    QPushButton* done =
        filledButton(QStringLiteral("تمام"), AppColor::darkNavy, std::nullopt, this);
    done->setObjectName(QStringLiteral("interestDone"));
    connect(done, &QPushButton::clicked, this, [this] {
        popWithValue(this, QVariant::fromValue(interestChoiceOf(mode_, field_->text())));
    });
    v->addWidget(done);
    // Must come last: refresh() reads field_ and fills modes_, presets_ and notes_, so all four
    // have to exist.
    refresh();
}

QString InterestSheet::text() const {
    return field_->text();
}

void InterestSheet::switchMode(InterestMode mode) {
    if (mode == mode_) return;
    // The order matters here. The conversion needs the old mode, and mode_ must be new before
    // setText(), whose textChanged signal already runs refresh().
    const QString next = switchedInterestText(mode_, mode, field_->text(), months_);
    mode_ = mode;
    field_->setText(next);
    // Needed when the converted text equals the old one: QLineEdit then sends no textChanged, and
    // the tiles would still show the previous mode.
    refresh();
}

void InterestSheet::refresh() {
    QVBoxLayout* m = freshColumn(modes_);
    auto* row = new QHBoxLayout;
    const std::pair<InterestMode, QString> modes[] = {
        {InterestMode::totalPercent, QStringLiteral("نسبة على كل المبلغ")},
        {InterestMode::monthlyPercent, QStringLiteral("نسبة كل شهر")},
        {InterestMode::fixedAmount, QStringLiteral("مبلغ محدد")},
    };
    for (const auto& [mode, label] : modes) {
        // The callback keeps its own copy, since the array is gone once refresh() returns.
        const InterestMode chosen = mode;
        auto* tile = new ChoiceTile(label, mode == mode_, [this, chosen] { switchMode(chosen); });
        tile->setObjectName(QStringLiteral("interestMode"));
        row->addWidget(tile, 1);
    }
    m->addLayout(row);

    QVBoxLayout* p = freshColumn(presets_);
    if (const QList<InterestPreset> offered = interestPresets(mode_); !offered.isEmpty()) {
        auto* presets = new QHBoxLayout;
        const double typed = typedInterest(field_->text());
        for (const InterestPreset& preset : offered) {
            const int n = preset.value;
            // An empty field lights no preset, whatever number typedInterest() gives for it. A tap
            // only sets the text; the redraw follows from textChanged.
            auto* tile =
                new ChoiceTile(preset.label, !field_->text().trimmed().isEmpty() && typed == n,
                               [this, n] { field_->setText(QString::number(n)); });
            tile->setObjectName(QStringLiteral("interestPreset"));
            presets->addWidget(tile, 1);
        }
        p->addLayout(presets);
    }
    QVBoxLayout* n = freshColumn(notes_);
    if (mode_ == InterestMode::monthlyPercent) {
        const QString line = monthlyInterestExplanation(field_->text(), months_);
        if (!line.isEmpty()) n->addWidget(makeLabel(line, TextToken::detail, AppColor::muted));
    } else if (mode_ == InterestMode::fixedAmount) {
        n->addWidget(makeLabel(QStringLiteral("مبلغ بيتضاف على الباقي زي ما هو — مهما كانت المدة."),
                               TextToken::detail, AppColor::muted));
    }
}

QCoro::Task<std::optional<InterestChoice>> showInterestSheet(QWidget* context, InterestMode mode,
                                                             std::int64_t months, double value) {
    auto showing = showBottomSheet<QVariant>(context, new InterestSheet(mode, months, value));
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Closing without an answer, or with a value of another type, gives nullopt, so callers can
    // tell a dismissal from a choice.
    if (!answer || !answer->canConvert<InterestChoice>()) co_return std::nullopt;
    co_return answer->value<InterestChoice>();
}
