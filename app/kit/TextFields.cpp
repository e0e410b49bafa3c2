#include "kit/TextFields.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextOption>

#include "kit/Theme.h"

namespace {

// The direction of what surrounds the field: its parent's, else the program's. A field typed
// left to right has a direction of its own and still stands where its screen reads from.
Qt::LayoutDirection surroundingDirection(const QWidget* field) {
    if (const QWidget* parent = field->parentWidget()) return parent->layoutDirection();
    return QApplication::layoutDirection();
}

Qt::Alignment readingStartOf(const QWidget* field) {
    return surroundingDirection(field) == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
}

// Qt draws its own placeholder in the palette's colour, in the field's face and at the side the
// hint's text reads from; the kit draws the hint instead, so Qt's is made invisible.
void hideQtPlaceholder(QWidget* field) {
    if (field->palette().color(QPalette::PlaceholderText).alpha() == 0) return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::All, QPalette::PlaceholderText, Qt::transparent);
    field->setPalette(palette);
}

bool followsTheSurroundings(QEvent::Type type) {
    return type == QEvent::Polish || type == QEvent::ParentChange ||
           type == QEvent::LayoutDirectionChange;
}

bool changesThePalette(QEvent::Type type) {
    return type == QEvent::Polish || type == QEvent::PaletteChange || type == QEvent::StyleChange;
}

// The theme's hint face, never larger or bolder than what the field shows when typed in.
QFont hintFontFor(const QFont& typed) {
    QFont font = appFont(TextToken::fieldHint);
    if (typed.pixelSize() > 0 && font.pixelSize() > typed.pixelSize())
        font.setPixelSize(typed.pixelSize());
    if (font.weight() > typed.weight()) font.setWeight(typed.weight());
    return font;
}

// Draws the hint in its own reading order (so "14 رقم" reads as written), at the edge given.
void paintHint(QPainter& p, const QRect& rect, const QString& hint, const QFont& font,
               Qt::Alignment edge, int flags) {
    p.setFont(font);
    p.setPen(QColor::fromRgb(AppColor::hint));
    p.setLayoutDirection(hint.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(rect, static_cast<int>(edge | Qt::AlignAbsolute) | flags, hint);
}

}  // namespace

// ---- TextField ----

TextField::TextField(const TextFieldOptions& options, QWidget* parent)
    : QLineEdit(options.text, parent), centred_(options.centred) {
    if (options.name) setObjectName(QString::fromLatin1(options.name));
    if (options.leftToRight) setLayoutDirection(Qt::LeftToRight);
    setPlaceholderText(options.hint);
    followReadingDirection();
    hideQtPlaceholder(this);
}

Qt::Alignment TextField::readingStart() const {
    return centred_ ? Qt::AlignHCenter : readingStartOf(this);
}

void TextField::followReadingDirection() {
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    const Qt::Alignment wanted =
        readingStart() | Qt::AlignAbsolute | (vertical ? vertical : Qt::AlignVCenter);
    if (alignment() != wanted) setAlignment(wanted);
    placeEndWidget();
}

bool TextField::event(QEvent* event) {
    const bool handled = QLineEdit::event(event);
    if (followsTheSurroundings(event->type())) followReadingDirection();
    if (changesThePalette(event->type())) hideQtPlaceholder(this);
    return handled;
}

void TextField::setEndWidget(QWidget* widget) {
    if (end_ && end_ != widget) end_->deleteLater();
    end_ = widget;
    if (end_) {
        end_->setParent(this);
        end_->show();
    }
    placeEndWidget();
}

void TextField::placeEndWidget() {
    if (!end_) {
        setTextMargins(0, 0, 0, 0);
        return;
    }
    const QSize size = end_->sizeHint().boundedTo(QSize(height(), height()));
    const int room = size.width() + Space::s;
    const bool endAtLeft = surroundingDirection(this) == Qt::RightToLeft;
    const int x = endAtLeft ? Space::s : width() - Space::s - size.width();
    end_->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    // Text margins count from the field's own left and right, whatever its direction.
    setTextMargins(endAtLeft ? room : 0, 0, endAtLeft ? 0 : room, 0);
}

void TextField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeEndWidget();
}

QFont TextField::hintFont() const {
    return hintFontFor(font());
}

QRect TextField::hintRect() const {
    if (placeholderText().isEmpty() || !text().isEmpty()) return {};
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    // The caret of the empty field stands where the first character would: past the icons
    // Qt keeps at the field's sides and the two pixels before the text.
    const int caret = cursorRect().center().x();
    if (readingStart() == Qt::AlignRight) r.setRight(std::min(r.right(), caret));
    if (readingStart() == Qt::AlignLeft) r.setLeft(std::max(r.left(), caret));
    return r;
}

void TextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    const QRect r = hintRect();
    if (r.isEmpty()) return;
    QPainter p(this);
    const QFont font = hintFont();
    const QString shown =
        QFontMetrics(font).elidedText(placeholderText(), Qt::ElideRight, r.width());
    paintHint(p, r, shown, font, readingStart(), Qt::AlignVCenter | Qt::TextSingleLine);
}

// ---- TextArea ----

TextArea::TextArea(const TextFieldOptions& options, QWidget* parent)
    : QPlainTextEdit(options.text, parent) {
    if (options.name) setObjectName(QString::fromLatin1(options.name));
    if (options.leftToRight) setLayoutDirection(Qt::LeftToRight);
    setPlaceholderText(options.hint);
    followReadingDirection();
    hideQtPlaceholder(this);
}

Qt::Alignment TextArea::readingStart() const {
    return readingStartOf(this);
}

void TextArea::followReadingDirection() {
    // Qt lays a plain text's lines out at the left whatever they read; every line here stands
    // at the reading start, in the reading direction of its screen.
    QTextOption option = document()->defaultTextOption();
    const Qt::Alignment wanted = readingStart() | Qt::AlignAbsolute;
    const Qt::LayoutDirection direction = layoutDirection();
    if (option.alignment() == wanted && option.textDirection() == direction) return;
    option.setAlignment(wanted);
    option.setTextDirection(direction);
    document()->setDefaultTextOption(option);
}

bool TextArea::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    if (followsTheSurroundings(event->type())) followReadingDirection();
    if (changesThePalette(event->type())) hideQtPlaceholder(this);
    return handled;
}

QFont TextArea::hintFont() const {
    return hintFontFor(font());
}

QRect TextArea::hintRect() const {
    if (placeholderText().isEmpty() || !document()->isEmpty()) return {};
    const int margin = static_cast<int>(document()->documentMargin());
    return viewport()->rect().adjusted(margin, margin, -margin, -margin);
}

void TextArea::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    const QRect r = hintRect();
    if (r.isEmpty()) return;
    QPainter p(viewport());
    paintHint(p, r, placeholderText(), hintFont(), readingStart(), Qt::AlignTop | Qt::TextWordWrap);
}

// ---- factories ----

QLineEdit* makeTextField(const TextFieldOptions& options, QWidget* parent) {
    return new TextField(options, parent);
}

QPlainTextEdit* makeTextArea(const TextFieldOptions& options, QWidget* parent) {
    return new TextArea(options, parent);
}

void setFieldEndWidget(QLineEdit* field, QWidget* widget) {
    if (auto* ours = dynamic_cast<TextField*>(field)) ours->setEndWidget(widget);
}
