#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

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

// A centred, wrapped label in the given size, weight and colour.
QLabel* darkPageText(const QString& text, double size, int weight, const QColor& color,
                     const char* objectName = nullptr);
QLabel* darkPageText(const QString& text, const TextStyle& style, const QColor& color,
                     const char* objectName = nullptr);
// A small white progress ring (the busy state of a button or a status line).
QWidget* smallProgressRing(int side, const QColor& color, QWidget* parent = nullptr);
