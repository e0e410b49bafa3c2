#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

// The one kind of text field of the screens, one line or several. Whatever its text reads
// (Arabic, digits, a code typed left to right), the text, the caret and the hint stand at the
// reading start of the screen around it: the right edge while the program reads right to left.
// The hint is drawn by the kit in the theme's hint face (never larger or bolder than what is
// typed) and in the hint colour; it stays readable through placeholderText().
//
// A screen makes its fields with makeTextField and makeTextArea, then gives them their look
// (setBoxLook, setFieldFont) and filters (DigitsOnly.h) as before.

struct TextFieldOptions {
    QString text{};
    QString hint{};
    const char* name = nullptr;  // its object name, for tests
    // Typed left to right (digits, a national id, a serial): the characters keep their order,
    // and still stand at the reading start of the screen.
    bool leftToRight = false;
    bool centred = false;  // a short number in the middle of its box (one line only)
};

class TextField : public QLineEdit {
  public:
    explicit TextField(const TextFieldOptions& options, QWidget* parent = nullptr);

    // A small widget inside the field at its reading end (a save mark, a spinner): the text
    // keeps clear of it. The field owns it; nullptr takes it away.
    void setEndWidget(QWidget* widget);
    QWidget* endWidget() const { return end_; }

    // Where the text and the hint stand: the reading start (Qt::AlignRight or Qt::AlignLeft),
    // or Qt::AlignHCenter for a centred field.
    Qt::Alignment readingStart() const;
    // Where the hint is drawn, in the field's coordinates (empty while it is not drawn).
    QRect hintRect() const;
    QFont hintFont() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void followReadingDirection();
    void placeEndWidget();
    QPointer<QWidget> end_;
    bool centred_ = false;
};

class TextArea : public QPlainTextEdit {
  public:
    explicit TextArea(const TextFieldOptions& options, QWidget* parent = nullptr);

    Qt::Alignment readingStart() const;
    QRect hintRect() const;  // in the viewport's coordinates
    QFont hintFont() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void followReadingDirection();
};

// The factories answer the Qt types: a screen needs no more than them (the field at hand is a
// TextField or a TextArea; setFieldEndWidget reaches the one thing a TextField adds).
QLineEdit* makeTextField(const TextFieldOptions& options, QWidget* parent = nullptr);
QPlainTextEdit* makeTextArea(const TextFieldOptions& options, QWidget* parent = nullptr);
// TextField::setEndWidget on a field made by makeTextField.
void setFieldEndWidget(QLineEdit* field, QWidget* widget);
