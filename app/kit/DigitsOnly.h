#pragma once

#include <QString>

class QLineEdit;

// The text with every character but 0-9 dropped (Arabic-Indic and Persian digits too).
QString onlyAsciiDigits(const QString& text);

// Makes the field keep only 0-9: anything else typed or pasted is dropped as it comes in, the
// cursor staying after what was kept; the field asks for the number keyboard. A text the
// program puts in (a stored value) is left as it is.
void keepAsciiDigitsOnly(QLineEdit* field);
// The same, but Arabic-Indic and Persian digits are taken as the Western digit of the same
// value instead of being dropped (the sale screens' phone fields).
void keepDigitsOfAnyScript(QLineEdit* field);
// The same for a number with a decimal point (the interest sheet's value).
void keepDecimalTextOfAnyScript(QLineEdit* field);
