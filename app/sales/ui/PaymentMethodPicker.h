#pragma once

#include <QList>
#include <functional>

#include "data/Enums.h"
#include "kit/SharedViews.h"

class QPushButton;

// The section "دفع بإيه؟": one chip per payment method in declared order; the owner rebuilds it
// with the new selection.
class PaymentMethodPicker : public SectionCard {
  public:
    PaymentMethodPicker(PaymentMethod selected, std::function<void(PaymentMethod)> onChanged,
                        QWidget* parent = nullptr);
    QList<QPushButton*> chips() const { return chips_; }

  private:
    QList<QPushButton*> chips_;
};
