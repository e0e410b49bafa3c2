#pragma once

#include <QString>

class QLineEdit;

// The text with Arabic-Indic and Persian digits turned into 0-9 and every other character
// dropped.
QString onlyAsciiDigits(const QString& text);
// The same, keeping the decimal point too.
QString onlyDecimalText(const QString& text);

// Makes the field keep only 0-9: Arabic-Indic and Persian digits typed or pasted become the
// Western digit of the same value, anything else is dropped as it comes in, the cursor staying
// after what was kept; the field asks for the number keyboard. A text the program puts in (a
// stored value) is left as it is.
void keepAsciiDigitsOnly(QLineEdit* field);
// The same for a number with a decimal point.
void keepDecimalTextOnly(QLineEdit* field);
