/*
 * Draws a tappable card with a label and a fixed amount, and passes that amount to the callback
 * when tapped.
 */
#include "sales/ui/AmountChoiceCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "kit/TextLabel.h"
#include "shell/MoneyText.h"

AmountChoiceCard::AmountChoiceCard(const QString& label, std::int64_t amount, QColor color,
                                   std::function<void(std::int64_t)> onTap, QWidget* parent)
    : TapSurface(
          [onTap, amount] {
              // The amount is captured when the card is made, so a different amount needs a new
              // card. An empty callback makes the tap do nothing.
              if (onTap) onTap(amount);
          },
          parent),
      color_(color) {
    setObjectName(QStringLiteral("amountChoiceCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::l, Space::m, Space::l, Space::m);
    column->setSpacing(Space::xxs);
    column->addWidget(
        makeLabel(label, TextToken::itemTitle, color, this, {.name = "amountChoiceLabel"}));
    amount_ = makeLabel(formatMoney(amount), TextToken::amount, color, this,
                        {.name = "amountChoiceAmount", .wrap = false});
    column->addWidget(amount_);
}

QString AmountChoiceCard::amountText() const {
    return amount_->text();
}

void AmountChoiceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(color_, 0.40), 2));
    p.setBrush(withOpacity(color_, pressed_ ? 0.16 : 0.08));
    // The 2-unit pen is centred on the outline, so the rectangle is drawn in by 1 on each side to
    // keep the outer half of the border from being cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::l, Radius::l);
}
