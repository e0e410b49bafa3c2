/*
 * Makes the screens' plain-text labels and prepares hyphenated codes so that they wrap as a whole.
 */
#include "kit/TextLabel.h"

#include <QLabel>

#include "kit/SharedViews.h"

QString keepHyphenatedWhole(const QString& text) {
    QString shown;
    // One extra place per hyphen makes the reserve exact: "ZR-4WKY-M2V-SNM" grows from 15
    // characters to 18.
    shown.reserve(text.size() + text.count(QLatin1Char('-')));
    for (const QChar c : text) {
        shown.append(c);
        if (c == QLatin1Char('-')) shown.append(QChar(0x2060));  // WORD JOINER
    }
    return shown;
}

QLabel* makeLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                  const LabelOptions& options) {
    auto* label = new WrapLabel(text, parent);
    if (options.name) label->setObjectName(QString::fromLatin1(options.name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(options.wrap);
    label->setAlignment(options.alignment);
    styleText(label, style, color);
    return label;
}
