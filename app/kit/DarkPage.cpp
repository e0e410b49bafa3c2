/*
 * Builds the dark navy page and the widgets that stand on it. The page nests a scroll area, a
 * holder with margins and a middle widget of limited width, and callers fill the innermost column,
 * reached through column(). The helper functions return styled widgets without a parent, so the
 * caller has to put them in a layout or give them a parent to have them owned.
 */
#include "kit/DarkPage.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/Theme.h"

DarkPage::DarkPage(int maxWidth, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("darkPageScroll"));
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("darkPageHolder"));
    // The theme paints scroll areas in the page colour; this page is dark throughout.
    setStyleSheet(QStringLiteral("QScrollArea#darkPageScroll, QScrollArea#darkPageScroll > QWidget,"
                                 " QWidget#darkPageHolder { background: %1; border: none; }")
                      .arg(cssColor(QColor::fromRgb(AppColor::darkNavy))));
    // The margins and inner's maximum width centre the column sideways: with maxWidth 480 and a
    // page 1000 wide, 952 lie between the margins and inner takes 480, leaving 236 on either side.
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(24, 24, 24, 24);
    auto* inner = new QWidget(holder);
    inner->setMaximumWidth(maxWidth);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* vertical = new QVBoxLayout(inner);
    vertical->setContentsMargins(0, 0, 0, 0);
    // Equal stretches above and below the content share the spare height, which centres it; with
    // none to spare they shrink to nothing.
    vertical->addStretch(1);
    auto* content = new QWidget(inner);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    vertical->addWidget(content);
    vertical->addStretch(1);
    centring->addWidget(inner);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
}

// The style sheet names only the scroll area and its holder, so the page's own ground is filled
// here.
void DarkPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(AppColor::darkNavy));
}

QLabel* darkPageText(const QString& text, const TextStyle& style, const QColor& color,
                     const char* objectName) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    styleText(label, style, color);
    if (objectName) label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QLabel* darkErrorLine(const char* objectName) {
    auto* label = darkPageText(QString(), TextToken::sheetError,
                               QColor::fromRgb(AppColor::errorOnDark), objectName);
    // Measured after the style is applied, so it is the line height of the error font. A message
    // that wraps to two lines still grows past it.
    label->setMinimumHeight(label->fontMetrics().lineSpacing());
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    // Setting a text does not show the label: the caller has to show it too.
    label->hide();
    return label;
}

QPushButton* darkChip(const QString& text, const char* objectName) {
    auto* chip = new QPushButton(text);
    chip->setObjectName(QString::fromLatin1(objectName));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // min-height leaves out the border, so a chip is at least 42 high: 40 and 1 each above and
    // below.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2;"
                                       " border-radius: 14px; color: %3; min-height: 40px;"
                                       " padding: 0 14px; %4 }"
                                       "QPushButton:pressed { background: %5; }")
                            .arg(cssColor(withOpacity(AppColor::white, 0.1)),
                                 cssColor(withOpacity(AppColor::white, 0.35)),
                                 cssColor(QColor::fromRgb(AppColor::white)),
                                 cssFont(TextToken::darkChip),
                                 cssColor(withOpacity(AppColor::white, 0.22))));
    return chip;
}

QPushButton* darkSheetButton(const QString& text, const char* objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setMinimumHeight(56);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(cssColor(QColor::fromRgb(AppColor::successGreen)),
                 cssColor(QColor::fromRgb(AppColor::white)),
                 cssColor(QColor::fromRgb(AppColor::disabledFill)),
                 cssColor(QColor::fromRgb(AppColor::disabledText))));
    return button;
}
