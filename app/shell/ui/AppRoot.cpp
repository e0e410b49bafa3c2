/*
 * Builds the nesting of root view, frame and navigator, and sets the process-wide locale, layout
 * direction and theme on the way. The constructor settles those before it makes the navigator,
 * then hands the navigator to the shared key and to appBuilder, which sets the text scale.
 */
#include "shell/ui/AppRoot.h"

#include <QApplication>
#include <QVBoxLayout>

#include "kit/Navigator.h"
#include "kit/Theme.h"
#include "shell/QtTranslations.h"

QWidget* appBuilder(Navigator* navigator, double systemTextScale) {
    setAppTextScale(clampTextScale(systemTextScale));
    auto* wrapper = new QWidget();
    wrapper->setObjectName(QStringLiteral("appFrame"));
    wrapper->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the navigator to the wrapper, which from then on deletes it.
    layout->addWidget(navigator);
    return wrapper;
}

AppRoot::AppRoot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QStringLiteral("بيلومار"));
    setLayoutDirection(Qt::RightToLeft);
    // A default-constructed QLocale takes the default of that moment, so this comes before any
    // page is made.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // The standard dialogs (printing, files) speak Arabic too.
    installQtTranslations();
    // Under a plain QCoreApplication the cast gives null, and the widget-only direction and theme
    // are skipped.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        applyAppTheme(*app);
    }
    navigator_ = new Navigator();
    appNavigatorKey().attach(navigator_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(appBuilder(navigator_));
}

void AppRoot::setSystemTextScale(double systemScale) {
    setAppTextScale(clampTextScale(systemScale));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) applyAppTheme(*app);
}
