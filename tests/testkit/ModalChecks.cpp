/*
 * Measures the topmost modal route by mapping widget rectangles into a common ancestor and testing
 * whether one contains the other. The button check goes from the outside in, panel in window, then
 * button in panel, then button in scroll view, and reports the first misfit; both checks look the
 * route up afresh at each call.
 */
#include "testkit/ModalChecks.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "kit/ModalRoute.h"

namespace {

QScrollArea* panelScroll(const ModalRoute* route) {
    return route->panel()->findChild<QScrollArea*>(QStringLiteral("modalScroll"));
}

QRect rectIn(const QWidget* w, const QWidget* root) {
    return QRect(w->mapTo(root, QPoint()), w->size());
}

}  // namespace

::testing::AssertionResult routeButtonsStandWhole(const QWidget* window) {
    const ModalRoute* route = ModalRoute::topOf(window);
    if (!route) return ::testing::AssertionFailure() << "no dialog or sheet is shown";
    const QWidget* panel = route->panel();
    const QRect panelRect = rectIn(panel, window);
    if (!window->rect().contains(panelRect))
        return ::testing::AssertionFailure()
               << "the panel (" << panelRect.x() << ", " << panelRect.y() << ", "
               << panelRect.width() << " x " << panelRect.height() << ") leaves the window";
    const QScrollArea* scroll = panelScroll(route);
    int buttons = 0;
    for (const QPushButton* b : panel->findChildren<QPushButton*>()) {
        // Visibility is asked relative to the panel, so a button hidden by itself or by a parent
        // inside the panel is passed over.
        if (!b->isVisibleTo(panel)) continue;
        ++buttons;
        const QString name = b->objectName().isEmpty() ? b->text() : b->objectName();
        if (!panel->rect().contains(rectIn(b, panel)))
            return ::testing::AssertionFailure()
                   << "the button " << name.toStdString() << " leaves the panel";
        if (scroll && scroll->viewport()->isAncestorOf(b)) {
            // Relative to the viewport, the rectangle already includes the scroll position. In a
            // view 400 high, a button 40 high at 380 covers 380 .. 419 and is cut, since the view
            // ends at 399.
            const QRect inView = rectIn(b, scroll->viewport());
            if (!scroll->viewport()->rect().contains(inView))
                return ::testing::AssertionFailure()
                       << "the button " << name.toStdString() << " is cut: it stands at "
                       << inView.top() << " .. " << inView.bottom() << " of a view 0 .. "
                       << scroll->viewport()->height() - 1;
        }
    }
    // Without this, a panel with no visible button would pass with nothing checked.
    if (buttons == 0) return ::testing::AssertionFailure() << "the route shows no button";
    return ::testing::AssertionSuccess();
}

bool routeScrolls(const QWidget* window) {
    const ModalRoute* route = ModalRoute::topOf(window);
    const QScrollArea* scroll = route ? panelScroll(route) : nullptr;
    // The maximum is the height that does not fit: content of 600 in a view of 400 gives 200,
    // content that fits gives 0.
    return scroll && scroll->verticalScrollBar()->maximum() > 0;
}
