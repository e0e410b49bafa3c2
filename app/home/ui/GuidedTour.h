#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "home/TourSteps.h"

class AppScope;
class IconLabel;
class QLabel;
class QPushButton;
class QHBoxLayout;

// Paints the dim layer (black at 74 %) with a rounded hole around the rectangle, outlined in
// the tour accent.
void paintSpotlight(QPainter& painter, const QRectF& area, const std::optional<QRectF>& hole);

// The tour over the window: swallows every pointer event, shows one step at a time and closes
// with no result or "settings".
class TourOverlay : public QWidget {
  public:
    explicit TourOverlay(QWidget* window);
    ~TourOverlay() override;

    int currentIndex() const { return index_; }
    std::optional<QRectF> targetRect() const { return rect_; }
    QWidget* card() const { return card_; }
    bool isClosed() const { return state_->done; }

    // Moves to the first showable step at or after index, or closes the tour.
    QCoro::Task<> showTourStep(int index);
    void close(std::optional<QString> result);

    struct State {
        bool done = false;
        std::optional<QString> result;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        std::optional<QString> await_resume() const { return state->result; }
    };
    Awaiter result() const { return Awaiter{state_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refreshCard();
    void placeCard();
    QPointer<QWidget> window_;
    std::shared_ptr<State> state_;
    int index_ = 0;
    std::optional<QRectF> rect_;
    QWidget* card_;
    QLabel* title_;
    IconLabel* titleIcon_;
    QLabel* text_;
    QWidget* dots_;
    QWidget* buttons_;
};

// Invisible; after every data revision it checks whether the tour is due and runs it once.
class TourLauncher : public QWidget {
  public:
    TourLauncher(AppScope& scope, QWidget* parent = nullptr);
    bool wasShown() const { return shown_; }
    QCoro::Task<> startTourIfDue();

  private:
    QCoro::Task<> runTour();
    QPointer<AppScope> scope_;
    bool shown_ = false;
    bool busy_ = false;
};
