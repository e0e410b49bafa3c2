#include "kit/DigitsOnly.h"

#include <QLineEdit>

#include "shell/MoneyText.h"

namespace {

QString keptDigits(const QString& text, bool withPoint) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : normalizeDigits(text))
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (withPoint && c == u'.')) out += c;
    return out;
}

void keepOnly(QLineEdit* field, bool withPoint, Qt::InputMethodHints hints) {
    field->setInputMethodHints(hints | Qt::ImhNoPredictiveText);
    QObject::connect(field, &QLineEdit::textEdited, field, [field, withPoint](const QString& text) {
        const QString kept = keptDigits(text, withPoint);
        if (kept == text) return;
        const int cursor =
            static_cast<int>(keptDigits(text.left(field->cursorPosition()), withPoint).size());
        field->setText(kept);
        field->setCursorPosition(cursor);
    });
}

}  // namespace

QString onlyAsciiDigits(const QString& text) {
    return keptDigits(text, false);
}

QString onlyDecimalText(const QString& text) {
    return keptDigits(text, true);
}

void keepAsciiDigitsOnly(QLineEdit* field) {
    keepOnly(field, false, Qt::ImhDialableCharactersOnly);
}

void keepDecimalTextOnly(QLineEdit* field) {
    keepOnly(field, true, Qt::ImhFormattedNumbersOnly);
}
