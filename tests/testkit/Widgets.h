#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class LongListView;
class QAbstractButton;
class Navigator;

// Reaching and driving widgets the way a user would, by object name.

// The first widget of the type with the object name under root that root shows, or null.
template <class W = QWidget>
W* findShown(const QWidget* root, const QString& name) {
    for (W* w : root->findChildren<W*>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}
template <class W = QWidget>
W* findShown(const QWidget* root, const char* name) {
    return findShown<W>(root, QString::fromLatin1(name));
}

// Clicks a row of a long list as a user would (a press and a release on its viewport), at the
// point of the viewport given or at the row's middle; false when the list has no such row.
bool clickListRow(LongListView* list, int row, QPoint at = {});

// Types each character of text into the widget as a key press and release carrying the
// character (works for any script, unlike QTest::keyClicks).
void typeText(QWidget* widget, const QString& text);

// Turns the mouse wheel by notches (down when positive, one notch being 120) with the pointer
// over the middle of the widget, as the window delivers it: to the widget the pointer is over
// there, and on to its parents while none takes it.
void turnWheelOver(QWidget* widget, int notches = 1);

// Presses the digits on a PIN pad as keyboard digits, one key press each.
void pressDigits(QWidget* pad, const QString& digits);

// The text of the snack bar shown in the window of context; empty when none is shown.
QString shownSnackText(const QWidget* context);

// A navigator that fills the window without margins, as the program's root holds one.
Navigator* fillWithNavigator(QWidget* window);

// The columns, left to right, where a grab of the widget has ink: pixels that differ from the
// colour at `backgroundAt` (the widget's middle top row by default). {-1, -1} when it has none.
struct InkColumns {
    int first = -1;
    int last = -1;
};
InkColumns inkColumns(QWidget& widget);
// The pixels of the image (within the rectangle, when one is given) whose red, green and blue
// each lie within tolerance of the colour's.
int pixelsLike(const QImage& image, const QColor& color, int tolerance, QRect within = {});
InkColumns inkColumns(const QImage& image, QPoint backgroundAt, QRect within = {});
// How the icon of a button reads on what is drawn behind it, as the window shows the button now
// (under the pointer, pressed, or at rest): the contrast ratio (1 to 21, as the web's contrast
// guidelines count it) of the icon's pixels to the pixels of its square the icon leaves free.
// A white icon on a white panel gives about 1.
double iconContrast(QAbstractButton& button);

// Whether the glyph drawn within the rectangle of the image (pixels within tolerance of the
// ink's colour) is a chevron that points left: its middle row reaches further left than the row
// a quarter down. Reads what is drawn, as the screen shows it.
bool drawnChevronPointsLeft(const QImage& image, QRect within, const QColor& ink,
                            int tolerance = 60);
