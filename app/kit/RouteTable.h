#pragma once

#include <QString>
#include <functional>
#include <vector>

class AppScope;
class QWidget;

// A screen the program can open by name: its title and the factory that makes its page. A
// route without a factory opens the placeholder page of a screen still to come.
struct Route {
    QString name;
    QString title;
    std::function<QWidget*(AppScope& scope)> factory;
};

// The screens by name. The table itself is written once, above every subsystem's screens
// (appRouteTable()); the kit only looks routes up and opens them.
class RouteTable {
  public:
    explicit RouteTable(std::vector<Route> routes);

    // The route of the name, or null.
    const Route* find(const QString& name) const;
    // The title of the named screen; the name itself when it has no route.
    QString titleOf(const QString& name) const;
    // Pushes the named screen on the navigator of context (the placeholder page when it is
    // still to come, or has no route at all).
    void open(AppScope& scope, QWidget* context, const QString& name) const;
    const std::vector<Route>& routes() const { return routes_; }

  private:
    std::vector<Route> routes_;
};

// The program's route table.
const RouteTable& appRouteTable();

// Opens the named screen through the program's route table.
void openRoute(AppScope& scope, QWidget* context, const QString& name);

// A plain page that names a screen still to come, with the app bar of its title.
QWidget* createPlaceholderPage(const QString& screenName, const QString& title,
                               QWidget* parent = nullptr);
