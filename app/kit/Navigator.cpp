#include "kit/Navigator.h"

#include <QThreadPool>

#include "platform/FreeMemory.h"
#include "platform/WorkPool.h"

namespace {
// Long enough for a page's deferred deletion and the providers it let go (deleted a turn
// later), short enough to come before the next page's data is read.
constexpr int releaseDelayMs = 300;
}  // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    release_.setSingleShot(true);
    release_.setInterval(releaseDelayMs);
    // On a worker: going through a large heap takes tens of milliseconds the window would wait.
    connect(&release_, &QTimer::timeout, this,
            [] { workThreadPool().start([] { returnFreeMemory(); }); });
}

void Navigator::push(QWidget* page) {
    if (!page) return;
    const int index = addWidget(page);
    setCurrentIndex(index);
    page->setFocus();
    emit pagesChanged();
}

void Navigator::dropPage(QWidget* page) {
    // Out of the stack and hidden, it stays the navigator's child until it is deleted on the next
    // turn: taken out of the window instead, every widget of a large page would take its style,
    // font and palette anew (about as long as building the page).
    removeWidget(page);
    page->hide();
    page->deleteLater();
    release_.start();
}

bool Navigator::pop() {
    if (count() <= 1) return false;
    dropPage(widget(count() - 1));
    setCurrentIndex(count() - 1);
    emit pagesChanged();
    return true;
}

void Navigator::replace(QWidget* page) {
    if (!page) return;
    QWidget* old = count() ? widget(count() - 1) : nullptr;
    const int index = addWidget(page);
    setCurrentIndex(index);
    if (old) dropPage(old);
    page->setFocus();
    emit pagesChanged();
}

void Navigator::popToFirst() {
    if (count() <= 1) return;
    while (count() > 1) dropPage(widget(count() - 1));
    setCurrentIndex(0);
    emit pagesChanged();
}

bool Navigator::closePage(QWidget* page) {
    const int at = page ? indexOf(page) : -1;
    if (at < 1) return false;
    while (count() > at) dropPage(widget(count() - 1));
    setCurrentIndex(count() - 1);
    emit pagesChanged();
    return true;
}

QWidget* Navigator::pageHolding(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->parentWidget() == this && indexOf(const_cast<QWidget*>(w)) >= 0)
            return const_cast<QWidget*>(w);
    return nullptr;
}

Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    }
    return appNavigatorKey().navigator();
}

NavigatorKey& appNavigatorKey() {
    static NavigatorKey key;
    return key;
}
