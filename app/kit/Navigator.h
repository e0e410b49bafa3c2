#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <vector>

// The application's one stack of pages. A page given to push or replace belongs to the
// navigator; a page that leaves the stack is deleted with everything it made.
class Navigator : public QStackedWidget {
    Q_OBJECT
  public:
    explicit Navigator(QWidget* parent = nullptr);

    void push(QWidget* page);
    // Closes the top page; the first page is never popped. False when there was nothing above it.
    bool pop();
    // The top page goes away and page takes its place (no way back to the old one).
    void replace(QWidget* page);
    // Closes every page above the first.
    void popToFirst();
    // Closes the page and every page above it (the first page is never closed). False when the
    // page is not in the stack above the first.
    bool closePage(QWidget* page);
    // The page of the stack that holds the widget, or null.
    QWidget* pageHolding(const QWidget* widget) const;

    int depth() const { return count(); }
    bool canPop() const { return count() > 1; }
    QWidget* topPage() const { return currentWidget(); }
    QWidget* firstPage() const { return count() ? widget(0) : nullptr; }

    // The navigator the widget lies in, else the application's navigator (may be null).
    static Navigator* of(const QWidget* context);

  signals:
    void pagesChanged();

  private:
    void dropPage(QWidget* page);

    // Once the closed pages and what they held are gone, the free memory goes back to the system.
    QTimer release_;
};

// The key of the application's one navigator: set once by the application root, reachable from
// code that has no screen of its own.
class NavigatorKey {
  public:
    Navigator* navigator() const { return navigator_; }
    void attach(Navigator* navigator) { navigator_ = navigator; }

  private:
    QPointer<Navigator> navigator_;
};

NavigatorKey& appNavigatorKey();
