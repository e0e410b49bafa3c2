/*
 * Filters what the user types or pastes into a line edit down to digits, with a decimal point or
 * digits of other scripts if the rule says so. The three public field functions differ just in the
 * rule and keyboard hint they hand to one shared hook. The hook listens to textEdited, which
 * setText does not emit, so writing the kept text back does not call it again.
 */
#include "kit/DigitsOnly.h"

#include <QLineEdit>

#include "shell/MoneyText.h"

namespace {

struct DigitRule {
    bool otherScripts = false;  // Arabic-Indic and Persian digits become 0-9
    bool point = false;         // the decimal point stays
};

QString keptDigits(const QString& text, DigitRule rule) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : rule.otherScripts ? normalizeDigits(text) : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (rule.point && c == u'.')) out += c;
    return out;
}

void keepOnly(QLineEdit* field, DigitRule rule, Qt::InputMethodHints hints) {
    field->setInputMethodHints(hints | Qt::ImhNoPredictiveText);
    QObject::connect(field, &QLineEdit::textEdited, field, [field, rule](const QString& text) {
        const QString kept = keptDigits(text, rule);
        if (kept == text) return;
        // The cursor goes after the kept characters that stood before it: with "12a3" and the
        // cursor after the "a", "12a" filters to "12", so it lands at 2.
        const int cursor =
            static_cast<int>(keptDigits(text.left(field->cursorPosition()), rule).size());
        field->setText(kept);
        field->setCursorPosition(cursor);
    });
}

}  // namespace

QString onlyAsciiDigits(const QString& text) {
    return keptDigits(text, {});
}

void keepAsciiDigitsOnly(QLineEdit* field) {
    keepOnly(field, {}, Qt::ImhDialableCharactersOnly);
}

void keepDigitsOfAnyScript(QLineEdit* field) {
    keepOnly(field, {.otherScripts = true}, Qt::ImhDialableCharactersOnly);
}

void keepDecimalTextOfAnyScript(QLineEdit* field) {
    keepOnly(field, {.otherScripts = true, .point = true}, Qt::ImhFormattedNumbersOnly);
}
