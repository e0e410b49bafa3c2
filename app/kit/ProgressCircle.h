#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QTimer;

// How a ProgressCircle is drawn. The arc's angles are Qt's: degrees anticlockwise from three
// o'clock, a negative span running clockwise; the arc moves clockwise as it turns.
struct ProgressCircleLook {
    double stroke = 0;   // the pen's width; 0: a ninth of the diameter, at least 2
    double inset = -1;   // from the edge to the middle of the pen; below 0: half the pen
    int arcStart = 90;   // where the arc starts before its first turn
    int arcSpan = -100;  // how long it is
    bool track = true;   // the faint whole ring under the arc
};

// The kit's one turning circle, drawn by the kit (Qt's busy bar is a long strip and draws as a
// grey block when squeezed into an icon's square). By default it is the busy circle that stands
// in a button's icon place while its write runs: a short arc in the given ink turning on a faint
// ring of the same ink. Given the share of a measured task, it stands still and fills the ring
// clockwise from twelve o'clock to that share. It turns while it is shown.
class ProgressCircle : public QWidget {
  public:
    using Look = ProgressCircleLook;
    // The thin ring of a status line or a dark page: three quarters of a circle of a 2.5 pen,
    // with no ring under it.
    static Look thinRing();

    ProgressCircle(const QColor& ink, int diameter, QWidget* parent = nullptr, Look look = {});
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
    Look look_;
    int angle_ = 0;
    std::optional<double> fraction_;
    QTimer* turn_;
};

// The thin turning ring of the side in the colour (the busy state of a button or a status line,
// the wait of a dark page): a ProgressCircle of the thin ring's look, named "progressRing".
QWidget* smallProgressRing(int side, const QColor& color, QWidget* parent = nullptr);
