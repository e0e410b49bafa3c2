/*
 * Turns a customer's score into a coloured card with a grade label and the reason for it. state()
 * copies each score the provider delivers into kept_ and answers data or empty from that copy, so
 * buildData and afterRebuild work on kept_ and not on the provider.
 */
#include "customers/ui/CustomerGradeCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "customers/CustomerProviders.h"
#include "engine/EnumLabels.h"
#include "kit/Icons.h"
#include "kit/SharedControls.h"
#include "kit/TextLabel.h"
#include "kit/Theme.h"
#include "kit/WidgetLooks.h"

CustomerGradeCard::CustomerGradeCard(AppScope& scope, std::int64_t customerId, QWidget* parent)
    : ProviderView(parent), provider_(customerScoreProvider(scope, customerId)) {
    setObjectName(QStringLiteral("customerGradeCard"));
    watch(provider_.get());
    rebuild();
}

ViewState CustomerGradeCard::state() {
    const AsyncValue<CustomerScore>& s = provider_->state();
    // Without data kept_ stays as it was, so a reload that delivers nothing yet leaves the earlier
    // grade standing.
    if (s.hasData()) kept_ = *s.value();
    if (!kept_ || kept_->contractCount == 0) return ViewState::empty();
    return ViewState::data();
}

// Dereferences kept_ unchecked, so it may run only after state() has answered data.
void CustomerGradeCard::buildData(QVBoxLayout* column) {
    const GradeStyle style = gradeStyle(kept_->grade);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("gradeCardBody"));
    BoxLook look;
    look.fill = style.background;
    look.edge = withOpacity(style.color, 0.25);
    look.radius = Radius::xl;
    setBoxLook(card, look, LookReach::widgetOnly);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Space::lNudge, Space::m, Space::lNudge, Space::m);
    row->setSpacing(Space::m);
    row->addWidget(new IconLabel(style.glyph, IconSize::xxxl, style.color, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::xxs);
    texts->addWidget(makeLabel(customerGradeLabel(kept_->grade), TextToken::gradeLabel, style.color,
                               card, {.name = "gradeLabel", .wrap = false}));
    texts->addWidget(makeLabel(scoreReason(*kept_), TextToken::detail,
                               withOpacity(style.color, 0.9), card, {.name = "gradeReason"}));
    row->addLayout(texts, 1);
    column->addWidget(card);
}

// Hides the whole widget under the same condition that makes state() answer empty; an empty but
// visible widget could still cost its parent layout a gap.
void CustomerGradeCard::afterRebuild() {
    setVisible(kept_ && kept_->contractCount > 0);
}
