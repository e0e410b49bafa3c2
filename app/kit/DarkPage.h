#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "kit/ProgressCircle.h"
#include "kit/Theme.h"

class QVBoxLayout;
class QPushButton;

// A full dark navy page whose content stands in a column at most maxWidth wide, centred both
// ways, scrolling when the window is short.
class DarkPage : public QWidget {
  public:
    explicit DarkPage(int maxWidth, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* column_;
};

// A centred, wrapped label in the given text style and colour.
QLabel* darkPageText(const QString& text, const TextStyle& style, const QColor& color,
                     const char* objectName = nullptr);
// The error line of a dark sheet (the light red on navy), hidden until it is given a text. It
// keeps the room of one line while hidden, so nothing above it moves when an error shows.
QLabel* darkErrorLine(const char* objectName);
// A suggestion chip of a dark sheet: translucent white with a thin white border, rounded 14.
QPushButton* darkChip(const QString& text, const char* objectName);
// The green filled button of a dark sheet, 56 high.
QPushButton* darkSheetButton(const QString& text, const char* objectName);
// The wait of a dark page shows smallProgressRing (kit/ProgressCircle.h, included above).
