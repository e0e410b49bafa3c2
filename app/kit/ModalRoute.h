#pragma once

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>

class QVBoxLayout;

// A modal route over the whole window: a scrim that catches every pointer event and a panel
// (a centred dialog or a sheet at the bottom). It closes with an answer, or with none when the
// scrim is tapped, Escape is pressed or the window goes away; the awaiting coroutine gets the
// answer from the event loop, never from inside a destructor.
class ModalRoute : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { dialog, bottomSheet };

    // content becomes the panel's child; host is any widget of the window to cover.
    ModalRoute(QWidget* host, Kind kind, QWidget* content, QColor panelColor = Qt::white);
    ~ModalRoute() override;

    Kind kind() const { return kind_; }
    QWidget* panel() const { return panel_; }
    bool isClosed() const { return state_->done; }
    // Closes with the answer (none: no answer). Later calls are ignored.
    void close(std::optional<QVariant> answer);
    // Whether a tap on the scrim dismisses the route (true by default).
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }

    // The nearest route that holds the widget, or null.
    static ModalRoute* of(const QWidget* inside);
    // The route on top of the window of the widget, or null.
    static ModalRoute* topOf(const QWidget* window);

    struct State {
        bool done = false;
        std::optional<QVariant> answer;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        std::optional<QVariant> await_resume() const { return state->answer; }
    };
    Awaiter answer() const { return Awaiter{state_}; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Puts the content in the panel, inside the panel's scrolling part.
    void holdContent(QWidget* content, QVBoxLayout* layout);
    // Gives the focus to the content as it opens: its first field, else the route.
    void takeFirstFocus(QWidget* content);
    void layoutPanel();
    // Gives the focus back to where the user types next on what the route uncovers.
    void returnFocus();
    Kind kind_;
    QWidget* panel_;
    QPointer<QAbstractScrollArea> scroll_;  // the panel's scrolling part
    QPointer<QWidget> window_;
    QPointer<QWidget> previousFocus_;
    std::shared_ptr<State> state_;
    bool dismissible_ = true;
};

// Marks a row of a route's content (a dialog's buttons) that stays in view under the part that
// scrolls. The content is laid out as a box of two widgets, its part and the row under it; the
// route holds the part in the scroll area, in the content's place for it.
void pinBelowScroll(QWidget* row);

// Marks the field the user types into on its screen (a search field): a sheet or picker that
// closes gives the keys back to it, unless the user was typing in another field.
void markTypingHome(QWidget* field);

// Closes the topmost route that holds the widget with true, false or no answer.
void popWithTrue(QWidget* inside);
void popWithFalse(QWidget* inside);
void popWithoutResult(QWidget* inside);
void popWithValue(QWidget* inside, const QVariant& value);

// Shows content in a new route and waits for its answer.
template <typename T>
QCoro::Task<std::optional<T>> showModal(QWidget* host, ModalRoute::Kind kind, QWidget* content,
                                        QColor panelColor = Qt::white) {
    auto* route = new ModalRoute(host, kind, content, panelColor);
    const std::optional<QVariant> answer = co_await route->answer();
    if (!answer) co_return std::nullopt;
    if constexpr (std::is_same_v<T, QVariant>) {
        co_return *answer;
    } else {
        if (!answer->template canConvert<T>()) co_return std::nullopt;
        co_return answer->template value<T>();
    }
}
