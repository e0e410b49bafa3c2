/*
 * Turns a screen name into a page widget. The name is looked up among the table's routes and the
 * route's factory builds the page; a name without a route or factory gets a placeholder page. The
 * result is then tagged with its screen name and arguments as properties.
 */
#include "kit/RouteTable.h"

#include <QLabel>
#include <QVBoxLayout>

#include "kit/GradientAppBar.h"
#include "kit/Theme.h"

RouteTable::RouteTable(std::vector<Route> routes) : routes_(std::move(routes)) {}

// The first route wins when two share a name. The pointer leads into routes_, so it must not
// outlive the table.
const Route* RouteTable::find(const QString& name) const {
    for (const Route& route : routes_) {
        if (route.name == name) return &route;
    }
    return nullptr;
}

QString RouteTable::titleOf(const QString& name) const {
    const Route* route = find(name);
    return route ? route->title : name;
}

QWidget* RouteTable::page(AppScope& scope, const QString& name,
                          const QVariantMap& arguments) const {
    const Route* route = find(name);
    QWidget* page = nullptr;
    // With both factories set, this one wins; the plain one leaves the arguments to the properties
    // set below.
    if (route && route->factoryWithArguments)
        page = route->factoryWithArguments(scope, arguments);
    else if (route && route->factory)
        page = route->factory(scope);
    else
        page = createPlaceholderPage(name, titleOf(name),
                                     route ? route->placeholder : PlaceholderOptions{});
    // Every page says which screen it is and the record it was opened for.
    if (!page->property("screenName").isValid()) page->setProperty("screenName", name);
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const QByteArray key = it.key().toUtf8();
        // A value the page already has stays, Qt's own properties included: an argument named
        // "enabled" is skipped, as every QWidget has one.
        if (!page->property(key.constData()).isValid())
            page->setProperty(key.constData(), it.value());
    }
    return page;
}

QWidget* createPlaceholderPage(const QString& screenName, const QString& title, QWidget* parent) {
    return createPlaceholderPage(screenName, title, PlaceholderOptions{}, parent);
}

QWidget* createPlaceholderPage(const QString& screenName, const QString& title,
                               const PlaceholderOptions& options, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(options.pageName.isEmpty() ? QStringLiteral("plannedScreen_") + screenName
                                                   : options.pageName);
    page->setProperty("screenName", screenName);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildGradientAppBar(title, options.actions, options.firstPage, page));
    if (options.bare) {
        column->addStretch(1);
        return page;
    }
    auto* label = new QLabel(title, page);
    label->setObjectName(QStringLiteral("plannedScreenName"));
    // The title may be an unknown route's bare name, so it is shown literally, not parsed as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    styleText(label, TextToken::screenName, QColor::fromRgb(AppColor::muted));
    column->addWidget(label, 1);
    return page;
}
