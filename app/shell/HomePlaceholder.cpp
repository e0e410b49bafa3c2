// A plain home page until the dashboard is built.
#include <QLabel>

#include "shell/MerchantHome.h"

QWidget* createMerchantHome(AppScope& /*scope*/, QWidget* parent) {
    auto* page = new QLabel(QStringLiteral("بيلومار"), parent);
    page->setObjectName(QStringLiteral("homeScreen"));
    page->setAlignment(Qt::AlignCenter);
    page->setTextFormat(Qt::PlainText);
    return page;
}
