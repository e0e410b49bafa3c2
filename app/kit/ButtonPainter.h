#pragma once

#include <QObject>
#include <QRect>

class QPushButton;

// Paints every push button that has both an icon and a text, for the whole program: the style's
// own background and border, then the icon and the text as one group centred in the button, the
// icon at the reading start (the right in right to left), drawn as given. A button whose icon
// belongs after its text (a forward arrow) says so with setIconAfterText.
class ButtonPainter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Puts the button's icon after its text in reading order (before it again with false).
void setIconAfterText(QPushButton* button, bool after = true);

// Where the icon and the text of the button stand, in its own coordinates.
struct ButtonLabelRects {
    QRect icon;
    QRect text;
};
ButtonLabelRects buttonLabelRects(const QPushButton& button);
