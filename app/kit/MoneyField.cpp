/*
 * Takes an amount of money as text, cleans it as the user types, and offers quick amounts that
 * replace it in one tap. User edits reach onEdited, which runs them through filteredChange, writes
 * the cleaned text back and reports a change through onChanged. A chip goes through applyChip, and
 * a screen through setText, which reports nothing. All three paths store the text in accepted_,
 * against which the next edit is compared. The constructor must build the input before it first
 * calls setErrorText, which touches both the input and the error label.
 */
#include "kit/MoneyField.h"

#include "kit/SharedControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/FlowLayout.h"
#include "kit/ProviderView.h"
#include "kit/SharedViews.h"
#include "kit/TextFields.h"
#include "kit/Theme.h"
#include "shell/MoneyText.h"

MoneyFieldChip::MoneyFieldChip(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("moneyChip"));
    setFont(appFont(18, 700));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The fixed size policy makes this the chip's real size; the centred text gets 16 pixels on each
// side and 13 above and below.
QSize MoneyFieldChip::sizeHint() const {
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(label_) + 32, m.height() + 26);
}

void MoneyFieldChip::tap() {
    if (onTap_) onTap_();
}

void MoneyFieldChip::paintEvent(QPaintEvent*) {
    paintRoundedFill(*this, QColor::fromRgb(AppColor::softBlueGrey));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor::fromRgb(AppColor::nearBlackNavy));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, label_);
}

// The release point is tested, so sliding off the chip before letting go cancels the tap.
void MoneyFieldChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

// ---------------------------------------------------------------------------------------------

bool MoneyField::isAllowedChar(QChar c) {
    // The two hexadecimal ranges are the Arabic-Indic and the Persian digits. Of the separators
    // only the Western point and comma pass; the Arabic decimal separator (U+066B) is dropped.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'.' || u == u',' || (u >= 0x0660 && u <= 0x0669) ||
           (u >= 0x06F0 && u <= 0x06F9);
}

QString MoneyField::filteredChange(const QString& oldText, const QString& newText) {
    // Arabic-Indic and Persian digits are taken as the Western digit of the same value: every
    // figure on the screens is written in Western digits, the typed amount too.
    QString kept;
    kept.reserve(newText.size());
    for (QChar c : newText) {
        if (isAllowedChar(c)) kept.append(normalizeDigits(QString(c)));
    }
    // The length is measured after the filter, so dropped characters do not use up room. With
    // "123456789012" in the field, one more digit makes 13 and the old text comes back; with "12"
    // in it, a result of 15 digits is cut to 12. Deleting from a full field gives 11 and passes
    // untouched.
    if (kept.size() > maxLength) {
        // Typing into a full field changes nothing; a longer paste keeps its first 12.
        if (oldText.size() >= maxLength) return oldText;
        kept.truncate(maxLength);
    }
    return kept;
}

MoneyField::MoneyField(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("moneyField"));
    const bool keyboard = isKeyboardVisible(parent);
    // Everything sits in a scroll-into-view wrapper, so the field comes into view on focus.
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!options_.label.isEmpty()) addLabel(column, keyboard);
    buildInput();
    column->addWidget(input_);
    // textEdited fires for the user's edits only, not for setText, so the text that onEdited,
    // setText and applyChip write does not come back in here.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& t) { onEdited(t); });
    if (!options_.helpText.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(wrappedText(options_.helpText, "moneyHelp", options_.compact ? 15 : 16,
                                      400, AppColor::muted));
    }
    // The label is made even without an error, so that setErrorText can show one later.
    error_ = wrappedText(QString(), "moneyError", 17, 500, AppColor::errorRed);
    column->addWidget(error_);
    setErrorText(options_.errorText);
    if (!options_.quickAmounts.empty()) {
        column->addSpacing(12);
        column->addWidget(buildChips());
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ScrollIntoViewOnFocus(inner, this));
}

QLabel* MoneyField::wrappedText(const QString& text, const char* name, double size, int weight,
                                QRgb color) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    styleText(label, size, weight, QColor::fromRgb(color));
    return label;
}

// An open keyboard wins over compact: size 16 and a gap of 4 in both cases. Otherwise compact
// gives 17.5 and 6, and the normal field 19 and 8.
void MoneyField::addLabel(QVBoxLayout* column, bool keyboard) {
    const bool compact = options_.compact;
    column->addWidget(wrappedText(options_.label, "moneyLabel",
                                  keyboard  ? 16
                                  : compact ? 17.5
                                            : 19,
                                  700, AppColor::darkNavy));
    column->addSpacing(keyboard ? 4 : compact ? 6 : 8);
}

void MoneyField::buildInput() {
    const bool compact = options_.compact;
    input_ = makeTextField({.hint = options_.hint.isEmpty() ? QStringLiteral("0") : options_.hint,
                            .name = "moneyInput",
                            .leftToRight = true},
                           this);
    input_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const double inputSize = compact ? 22 : 31;
    input_->setFont(appFont(inputSize, 800, -0.5));
    const int vPad = compact ? 12 : 20;
    const int hPad = compact ? 14 : 18;
    // The suffix sits at the left end of the field: 8 from the border, 18 before the digits.
    auto* suffix = new QLabel(QStringLiteral("ج"), input_);
    suffix->setObjectName(QStringLiteral("moneySuffix"));
    styleText(suffix, compact ? 18 : 24, 700, QColor::fromRgb(AppColor::hint));
    suffix->adjustSize();
    // The measured width feeds the left padding, so the digits never run under the suffix: a
    // suffix 20 wide gives 8 + 20 + 18 = 46, and 45 with the focus.
    const int suffixWidth = suffix->sizeHint().width();
    // The padding is a pixel less while the field has the focus, whose ring is a pixel wider
    // (the theme's rule for every field): the field keeps its size.
    input_->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; font-weight: 800;"
                                         " padding: %2px %3px %2px %4px; }"
                                         "QLineEdit:focus { padding: %5px %6px %5px %7px; }")
                              .arg(std::lround(inputSize * appTextScale()))
                              .arg(vPad)
                              .arg(hPad)
                              .arg(8 + suffixWidth + 18)
                              .arg(vPad - 1)
                              .arg(hPad - 1)
                              .arg(8 + suffixWidth + 18 - 1));
    // The style sheet has to be applied before the size hint is read, or the height would miss its
    // font and padding. The suffix is in no layout, so it takes this height once and is centred
    // within it.
    input_->ensurePolished();
    const int fieldHeight = input_->sizeHint().height();
    suffix->setGeometry(10, 0, suffixWidth, fieldHeight);
    suffix->setAlignment(Qt::AlignCenter);
}

QWidget* MoneyField::buildChips() {
    auto* chipsBox = new QWidget(this);
    chipsBox->setObjectName(QStringLiteral("moneyChips"));
    auto* flow = new FlowLayout(chipsBox, 8, 8);
    for (std::int64_t amount : options_.quickAmounts) {
        // The chip shows and inserts the exact amount, so no piasters are lost on the way.
        auto* chip = new MoneyFieldChip(
            formatMoneyExact(amount, false), [this, amount] { applyChip(amount); }, chipsBox);
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    return chipsBox;
}

void MoneyField::setText(const QString& text) {
    // An empty old text means that a long value is cut to 12 characters, never swapped for what
    // the field held before.
    accepted_ = filteredChange(QString(), text);
    input_->setText(accepted_);
}

void MoneyField::setErrorText(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    input_->setProperty("hasError", !text.isEmpty());
    // Qt does not look at style sheet rules again when a dynamic property changes; unpolishing and
    // polishing makes it apply those that depend on hasError.
    input_->style()->unpolish(input_);
    input_->style()->polish(input_);
}

void MoneyField::onEdited(const QString& text) {
    const QString kept = filteredChange(accepted_, text);
    if (kept != text) {
        // Keep the cursor where the user left it, less what was dropped before it.
        int cursor = input_->cursorPosition();
        int dropped = 0;
        // Only characters before the cursor shift it. With "125" in the field and "a" typed after
        // the 1, the text is "1a25" with the cursor at 2; one is dropped, so it returns to 1.
        for (int i = 0; i < std::min(cursor, static_cast<int>(text.size())); ++i) {
            if (!isAllowedChar(text.at(i))) ++dropped;
        }
        // In a full field the refused character may be a valid digit, which the count above
        // misses, so one is taken off instead. A digit typed after the third of 12 puts the cursor
        // at 4, and it goes back to 3.
        cursor = kept == accepted_ && text.size() > kept.size() && accepted_.size() >= maxLength
                     ? std::min(cursor - 1, static_cast<int>(kept.size()))
                     : std::min(cursor - dropped, static_cast<int>(kept.size()));
        input_->setText(kept);
        input_->setCursorPosition(std::max(0, cursor));
    }
    // The comparison comes before accepted_ is overwritten, so an edit that was filtered away
    // entirely reports nothing. accepted_ is stored before the callback runs, so a callback that
    // calls setText has the last word.
    const bool changed = kept != accepted_;
    accepted_ = kept;
    if (changed && options_.onChanged) options_.onChanged(kept);
}

// The amount replaces the text rather than adding to it. Since setText does not raise textEdited,
// onChanged is called by hand, even when the same chip is tapped twice.
void MoneyField::applyChip(std::int64_t piasters) {
    accepted_ = plainAmountText(piasters);
    input_->setText(accepted_);
    input_->deselect();
    input_->setCursorPosition(static_cast<int>(accepted_.size()));
    if (options_.onChanged) options_.onChanged(accepted_);
}

void MoneyField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (options_.autofocus && !focused_) {
        // Set before the check below, so the field tries for the focus only on its first show;
        // hiding and showing it again does not take the focus back.
        focused_ = true;
        // Built again after a choice: the focus stays where the user left it.
        if (isRebuiltInPlace(input_)) return;
        QPointer<QLineEdit> input = input_;
        // The zero timer waits for the event loop, after this show event is over. With input_ as
        // its context, the call is dropped if the input is destroyed first.
        QTimer::singleShot(0, input_, [input] {
            if (input) input->setFocus(Qt::OtherFocusReason);
        });
    }
}
