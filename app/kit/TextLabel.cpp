#include "kit/TextLabel.h"

#include <QLabel>

#include "kit/SharedViews.h"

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
