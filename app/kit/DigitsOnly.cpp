#include "kit/DigitsOnly.h"

#include <QLineEdit>

QString onlyAsciiDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

void keepAsciiDigitsOnly(QLineEdit* field) {
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhNoPredictiveText);
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString kept = onlyAsciiDigits(text);
        if (kept == text) return;
        const int cursor =
            static_cast<int>(onlyAsciiDigits(text.left(field->cursorPosition())).size());
        field->setText(kept);
        field->setCursorPosition(cursor);
    });
}
