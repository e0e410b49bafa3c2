#include "sales/ui/InterestSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "kit/BottomSheet.h"
#include "kit/FlowLayout.h"
#include "kit/ProviderView.h"
#include "kit/SharedControls.h"
#include "kit/Theme.h"
#include "sales/RecordSale.h"
#include "shell/MoneyText.h"

namespace {

QString presetLabel(int n) {
    return n == 0 ? QStringLiteral("بدون") : QString::number(n) + QStringLiteral("%");
}

QList<int> presetsOf(InterestMode mode) {
    if (mode == InterestMode::totalPercent) return {0, 10, 15, 20, 25, 30};
    if (mode == InterestMode::monthlyPercent) return {0, 1, 2, 3, 4, 5};
    return {};
}

}  // namespace

InterestSheet::InterestSheet(InterestMode mode, std::int64_t months, double value, QWidget* parent)
    : QWidget(parent), mode_(mode), months_(months) {
    setObjectName(QStringLiteral("interestSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("فايدة التقسيط"), this);
    styleText(title, TextToken::sheetHeading, QColor::fromRgb(AppColor::darkNavy));
    column->addWidget(title);
    modes_ = new QWidget(this);
    new FlowLayout(modes_);
    column->addWidget(modes_);
    presets_ = new QWidget(this);
    new FlowLayout(presets_);
    column->addWidget(presets_);
    field_ = new QLineEdit(interestSheetStartText(mode, value), this);
    field_->setObjectName(QStringLiteral("interestValueField"));
    field_->setPlaceholderText(QStringLiteral("0"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setLayoutDirection(Qt::LeftToRight);
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setFont(appFont(TextToken::numberFieldText));
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Arabic-Indic and Persian digits are taken as the Western digit of the same value.
        QString kept;
        for (QChar c : normalizeDigits(typed))
            if (c.isDigit() || c == u'.') kept += c;
        if (kept != typed) field_->setText(kept);
        rebuild();
    });
    column->addWidget(field_);
    auto* noteBox = new QWidget(this);
    new QVBoxLayout(noteBox);
    note_ = noteBox;
    column->addWidget(note_);
    auto* ok = new QPushButton(QStringLiteral("تمام"), this);
    ok->setObjectName(QStringLiteral("interestDone"));
    ok->setMinimumHeight(56);
    connect(ok, &QPushButton::clicked, this, [this] {
        const InterestChoice c = choice();
        popWithValue(this, QVariantList{int(c.mode), c.value});
    });
    column->addWidget(ok);
    rebuild();
}

InterestChoice InterestSheet::choice() const {
    return {mode_, interestSheetValue(mode_, field_->text())};
}

void InterestSheet::switchMode(InterestMode mode) {
    if (mode == mode_) return;
    field_->setText(interestSheetSwitchedText(mode_, mode, field_->text(), months_));
    mode_ = mode;
    rebuild();
}

void InterestSheet::rebuild() {
    clearLayout(modes_->layout());
    const QList<QPair<QString, InterestMode>> modes{
        {QStringLiteral("نسبة على كل المبلغ"), InterestMode::totalPercent},
        {QStringLiteral("نسبة كل شهر"), InterestMode::monthlyPercent},
        {QStringLiteral("مبلغ محدد"), InterestMode::fixedAmount}};
    int i = 0;
    for (const auto& [label, m] : modes) {
        const InterestMode mode = m;
        auto* tile = new ChoiceTile(label, mode == mode_, [this, mode] {
            QMetaObject::invokeMethod(
                this, [this, mode] { switchMode(mode); }, Qt::QueuedConnection);
        });
        tile->setObjectName(QStringLiteral("interestMode%1").arg(i++));
        modes_->layout()->addWidget(tile);
    }
    clearLayout(presets_->layout());
    const double typed = typedRate(field_->text());
    for (int n : presetsOf(mode_)) {
        auto* tile = new ChoiceTile(presetLabel(n), typed == n, [this, n] {
            QMetaObject::invokeMethod(
                this,
                [this, n] {
                    field_->setText(QString::number(n));
                    rebuild();
                },
                Qt::QueuedConnection);
        });
        tile->setObjectName(QStringLiteral("interestPreset%1").arg(n));
        presets_->layout()->addWidget(tile);
    }
    presets_->setVisible(mode_ != InterestMode::fixedAmount);
    clearLayout(note_->layout());
    QString note;
    if (mode_ == InterestMode::monthlyPercent && typed > 0)
        note = monthlyRateExplanation(typed, months_);
    else if (mode_ == InterestMode::fixedAmount)
        note = QStringLiteral("مبلغ بيتضاف على الباقي زي ما هو — مهما كانت المدة.");
    if (!note.isEmpty()) {
        auto* l = new QLabel(note);
        l->setObjectName(QStringLiteral("interestNote"));
        l->setWordWrap(true);
        styleText(l, TextToken::detail, QColor::fromRgb(AppColor::muted));
        note_->layout()->addWidget(l);
    }
}

QCoro::Task<std::optional<InterestChoice>> showInterestSheet(QWidget* context, InterestMode mode,
                                                             std::int64_t months, double value) {
    auto* sheet = new InterestSheet(mode, months, value);
    const auto answer = co_await showBottomSheet<QVariantList>(context, sheet);
    if (!answer || answer->size() != 2) co_return std::nullopt;
    co_return InterestChoice{static_cast<InterestMode>(answer->at(0).toInt()),
                             answer->at(1).toDouble()};
}
