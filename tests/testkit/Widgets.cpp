#include "testkit/Widgets.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "kit/Navigator.h"
#include "kit/SnackBar.h"

void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void pressDigits(QWidget* pad, const QString& digits) {
    for (QChar c : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier,
                        QString(c));
        QCoreApplication::sendEvent(pad, &press);
    }
}

QString shownSnackText(const QWidget* context) {
    const SnackBar* bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

Navigator* fillWithNavigator(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(window);
    layout->addWidget(navigator);
    return navigator;
}
