#pragma once

#include <cstdint>
#include <functional>

#include "kit/SharedControls.h"

// A tappable card offering one ready amount: the label and formatMoney of the amount in the
// accent colour, on the accent at 8 % with a 2-unit border of the accent at 40 %.
class AmountChoiceCard : public TapSurface {
  public:
    AmountChoiceCard(const QString& label, std::int64_t amount, QColor color,
                     std::function<void(std::int64_t)> onTap, QWidget* parent = nullptr);
    QString amountText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    QLabel* amount_;
};
