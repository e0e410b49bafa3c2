/*
 * Builds a plain page of an app bar above empty space, where the stretch keeps the bar at the top
 * of the layout.
 */
#include "backup/ui/RestoreScreenStandIn.h"

#include <QVBoxLayout>

#include "kit/GradientAppBar.h"

QWidget* createRestoreScreen(QWidget* parent) {
    // Stand-in: nothing is restored from this page yet.
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("restoreScreen"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildGradientAppBar(QStringLiteral("استرجاع نسخة احتياطية")));
    layout->addStretch(1);
    return page;
}
