#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

class AppScope;
class QWidget;

// How a placeholder page differs from the plain one, which is named "plannedScreen_" and the
// screen's name, has the app bar of its title with the way back, and repeats the title in its
// middle.
struct PlaceholderOptions {
    QString pageName;         // the page's object name instead
    bool bare = false;        // the app bar alone, nothing in the middle
    bool firstPage = false;   // the app bar of the program's first page: the logo, no way back
    QList<QWidget*> actions;  // the app bar's buttons (for a page made with arguments)
};

// A screen the program can open by name: its title and the factory that makes its page. A
// route without a factory opens the placeholder page of a screen still to come.
struct Route {
    QString name;
    QString title;
    std::function<QWidget*(AppScope& scope)> factory;
    PlaceholderOptions placeholder;  // how its placeholder page looks while it has no factory
    // The factory of a screen made for one record (a contract, a customer): it is given the
    // arguments of the call that opens it.
    std::function<QWidget*(AppScope& scope, const QVariantMap& arguments)> factoryWithArguments{};
};

// The screens by name. The table itself is written once, above every subsystem's screens
// (appRouteTable()); the kit only looks routes up and makes their pages. Screens open one another
// only through the typed openers of kit/RouteOpeners.h, never by a route's name.
class RouteTable {
  public:
    explicit RouteTable(std::vector<Route> routes);

    // The route of the name, or null.
    const Route* find(const QString& name) const;
    // The title of the named screen; the name itself when it has no route.
    QString titleOf(const QString& name) const;
    // The page of the named screen: made by its factory (given the arguments when it is made
    // for one record), else the placeholder page. Every page holds the route's name as its
    // "screenName" property and each argument as a property of its own (unless it set them).
    QWidget* page(AppScope& scope, const QString& name, const QVariantMap& arguments) const;
    const std::vector<Route>& routes() const { return routes_; }

  private:
    std::vector<Route> routes_;
};

// The program's route table.
const RouteTable& appRouteTable();
// Every name the typed openers may open (each is checked against this list when the program is
// compiled); the table has one route for each.
QStringList appRouteNames();

// The page of a screen still to come: the app bar of its title and, unless bare, the title
// again in its middle.
QWidget* createPlaceholderPage(const QString& screenName, const QString& title,
                               QWidget* parent = nullptr);
QWidget* createPlaceholderPage(const QString& screenName, const QString& title,
                               const PlaceholderOptions& options, QWidget* parent = nullptr);
