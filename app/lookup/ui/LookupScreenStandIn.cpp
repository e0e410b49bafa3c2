// Stand-in: the customer lookup screen arrives with the lookup portal. This page looks nothing
// up; it only offers the customer-mode settings, so the shop can switch back.
#include "lookup/ui/LookupScreenStandIn.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "kit/Actions.h"
#include "kit/GradientAppBar.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "security/ui/ModeSwitchScreens.h"

QWidget* createLookupScreen(AppScope& scope, bool saveResults, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("lookupScreen"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> actions;
    if (saveResults) {
        auto* settings = new QToolButton();
        settings->setObjectName(QStringLiteral("lookupSettingsButton"));
        settings->setToolTip(QStringLiteral("الإعدادات"));
        settings->setIcon(glyphIcon(0xe8b8, 24, Qt::white));
        settings->setAutoRaise(true);
        AppScope* scopePtr = &scope;
        QObject::connect(settings, &QToolButton::clicked, page, [page, scopePtr] {
            openPage(page, new CustomerModeSettingsScreen(*scopePtr));
        });
        actions << settings;
    }
    layout->addWidget(buildGradientAppBar(
        saveResults ? QStringLiteral("بيلومار") : QStringLiteral("استعلام عن عقد"), actions,
        saveResults));
    layout->addStretch(1);
    return page;
}
