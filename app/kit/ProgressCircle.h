#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QTimer;

// The small busy circle that stands in a button's icon place while its write runs: a turning
// arc in the given ink on a faint ring of the same ink, drawn by the kit (Qt's busy bar is a
// long strip and draws as a grey block when squeezed into an icon's square). Given the share of
// a measured task, it stands still and fills the ring clockwise from twelve o'clock to that share.
class ProgressCircle : public QWidget {
  public:
    ProgressCircle(const QColor& ink, int diameter, QWidget* parent = nullptr);
    QColor ink() const { return ink_; }
    int angle() const { return angle_; }
    bool isTurning() const;
    // The share done, 0 to 1 (clamped), while the task's size is known; none (the turning arc)
    // otherwise.
    void setFraction(std::optional<double> share);
    std::optional<double> fraction() const { return fraction_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QColor ink_;
    int diameter_;
    int angle_ = 0;
    std::optional<double> fraction_;
    QTimer* turn_;
};
