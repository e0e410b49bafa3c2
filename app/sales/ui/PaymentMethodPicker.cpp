/*
 * Shows the payment methods as chips inside a section card and reports taps through a callback.
 * The selection is fixed at construction: a tap changes nothing here, and the owner answers it by
 * building a new picker.
 */
#include "sales/ui/PaymentMethodPicker.h"

#include <QPushButton>

#include "data/EnumTraits.h"
#include "engine/EnumLabels.h"
#include "kit/FlowLayout.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"

namespace {
QWidget* chipsBox(PaymentMethod selected, const std::function<void(PaymentMethod)>& onChanged) {
    auto* box = new QWidget();
    auto* flow = new FlowLayout(box, Space::s, Space::s);
    for (PaymentMethod method :
         {PaymentMethod::cash, PaymentMethod::wallet, PaymentMethod::instapay, PaymentMethod::bank,
          PaymentMethod::other}) {
        const bool on = method == selected;
        auto* chip = new QPushButton(paymentMethodLabel(method), box);
        chip->setObjectName(QStringLiteral("paymentMethodChip"));
        chip->setProperty("method", static_cast<int>(method));
        chip->setCheckable(true);
        chip->setChecked(on);
        chip->setCursor(Qt::PointingHandCursor);
        if (on)
            chip->setIcon(glyphIcon(Glyph::check, IconSize::s, QColor::fromRgb(AppColor::white)));
        setButtonLook(chip, ButtonVariant::methodChip(on));
        // A checkable button flips itself before clicked arrives, so the old state is put back
        // first. With cash selected, a tap on wallet checks wallet, unchecks it again and then
        // reports wallet. Tapping the selected chip reports it too.
        QObject::connect(chip, &QPushButton::clicked, chip, [chip, onChanged, method, on] {
            chip->setChecked(on);  // the owner rebuilds with the new selection
            if (onChanged) onChanged(method);
        });
        flow->addWidget(chip);
    }
    return box;
}
}  // namespace

PaymentMethodPicker::PaymentMethodPicker(PaymentMethod selected,
                                         std::function<void(PaymentMethod)> onChanged,
                                         QWidget* parent)
    : SectionCard(Options{QStringLiteral("دفع بإيه؟"), Glyph::payments, QMargins(18, 18, 18, 18),
                          QColor::fromRgb(AppColor::white), nullptr, std::nullopt},
                  chipsBox(selected, onChanged), parent) {
    setObjectName(QStringLiteral("paymentMethodPicker"));
    // Found by object name once the base class has taken in the box; the list only points at the
    // chips.
    chips_ = findChildren<QPushButton*>(QStringLiteral("paymentMethodChip"));
}
