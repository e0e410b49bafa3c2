#pragma once

#include <QColor>
#include <QString>
#include <Qt>

#include "kit/Theme.h"

class QLabel;
class QWidget;

// What a label may change from the kit's defaults.
struct LabelOptions {
    const char* name = nullptr;  // its object name, for tests
    bool wrap = true;            // false: one line, as wide as its text
    // Leading follows the layout direction: the right edge in right to left.
    Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter;
};

// The one label factory of the screens: plain text (a name, a note or a server text shows as
// written, never as markup), word wrap, the font of a text token and a colour. The label
// answers its height for a width from a small cache (see WrapLabel).
QLabel* makeLabel(const QString& text, const TextStyle& style, const QColor& color,
                  QWidget* parent = nullptr, const LabelOptions& options = {});

// The text as a wrapping label shows a link or a code: a word joiner after every hyphen, so a
// line never breaks inside a code such as "ZR-4WKY-M2V-SNM". Only for showing: what is copied
// or opened is the text as it was.
QString keepHyphenatedWhole(const QString& text);
