#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// The guided tour of the home: its steps and where its card goes.

// One step of the tour: the tour key of its control (none for the welcome and closing steps),
// title and text.
struct TourStep {
    std::optional<QString> target;
    QString title;
    QString text;
};
// The seven steps in order.
const std::vector<TourStep>& tourSteps();

// Where the card's top edge goes: 0.32 of the height without a target; below the target when
// more than 300 is left under it; otherwise its bottom 16 above the target.
int tourCardTop(int windowHeight, int cardHeight, const std::optional<QRectF>& target);
