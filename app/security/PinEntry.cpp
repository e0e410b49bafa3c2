/*
 * Collects PIN digits one by one and reports each change and the completed PIN through callbacks.
 */
#include "security/PinEntry.h"

void PinEntry::addDigit(const QString& digit) {
    if (text_.size() >= length) return;
    if (digit.size() != 1 || digit.at(0) < QLatin1Char('0') || digit.at(0) > QLatin1Char('9'))
        return;
    text_.append(digit);
    // onChanged comes before onComplete, so the fourth digit is announced before the PIN is handed
    // over.
    if (onChanged) onChanged();
    if (text_.size() == length) {
        if (haptic) haptic();
        if (onComplete) onComplete(text_);
    }
}

void PinEntry::removeLastDigit() {
    if (text_.isEmpty()) return;
    text_.chop(1);
    if (onChanged) onChanged();
}

void PinEntry::clearEntry() {
    text_.clear();
    if (onChanged) onChanged();
}

QString pinDigitOf(const QString& typed) {
    if (typed.size() != 1) return {};
    const char16_t c = typed.at(0).unicode();
    if (c >= u'0' && c <= u'9') return typed;
    // U+0663 gives '0' + 3, the Latin "3".
    if (c >= 0x0660 && c <= 0x0669) return QString(QChar(u'0' + (c - 0x0660)));
    return {};
}
