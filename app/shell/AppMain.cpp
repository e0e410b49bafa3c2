#include "shell/AppMain.h"

#include <QLabel>
#include <QMainWindow>

void appMain(QMainWindow& window, const QStringList& /*arguments*/) {
    auto* page = new QLabel(QStringLiteral("بيلومار"), &window);
    page->setObjectName(QStringLiteral("startPage"));
    page->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(page);
}
