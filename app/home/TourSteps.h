#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// The guided tour of the home: its steps, a step title's closing emoji and where its card goes.

// One step of the tour: the tour key of its control (none for the welcome and closing steps),
// title and text.
struct TourStep {
    std::optional<QString> target;
    QString title;
    QString text;
};
// The seven steps in order.
const std::vector<TourStep>& tourSteps();

// The emoji a step's title may close with; the card draws it with the icon font.
enum class TourTitleMark { wavingHand, celebration };

// A step's title as the card shows it: the text without its closing emoji, and which emoji
// that was (none when the title has none).
struct TourTitleParts {
    QString text;
    std::optional<TourTitleMark> mark;
};
TourTitleParts tourTitleParts(const QString& title);

// Where the card's top edge goes: 0.32 of the height without a target; below the target when
// more than 300 is left under it; otherwise its bottom 16 above the target.
int tourCardTop(int windowHeight, int cardHeight, const std::optional<QRectF>& target);
