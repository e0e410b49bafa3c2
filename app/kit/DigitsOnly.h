#pragma once

#include <QString>

class QLineEdit;

// The text with every character but 0-9 dropped (Arabic-Indic and Persian digits too).
QString onlyAsciiDigits(const QString& text);

// Makes the field keep only 0-9: anything else typed or pasted is dropped as it comes in, the
// cursor staying after what was kept; the field asks for the number keyboard. A text the
// program puts in (a stored value) is left as it is.
void keepAsciiDigitsOnly(QLineEdit* field);
