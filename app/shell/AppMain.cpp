#include "shell/AppMain.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include "data/AppDatabase.h"
#include "data/DatabaseTooNewError.h"
#include "shell/AppScope.h"

namespace {

QLabel* showPage(QMainWindow& window, const QString& objectName, const QString& text) {
    auto* page = new QLabel(text, &window);
    page->setObjectName(objectName);
    page->setAlignment(Qt::AlignCenter);
    page->setTextFormat(Qt::PlainText);
    page->setWordWrap(true);
    window.setCentralWidget(page);
    return page;
}

// Sends a first statement so the file is created or upgraded at once, and turns the start
// page into the error page when that fails.
QCoro::Task<> openDatabaseAtStart(QPointer<QMainWindow> window, AppDatabase& database) {
    QFuture<std::int64_t> first = database.run([](Db& db) {
        return std::get<std::int64_t>(db.queryOne(QStringLiteral("SELECT 1"))->at(0));
    });
    QString failure;
    try {
        co_await first;
        co_return;
    } catch (const DatabaseTooNewError& e) {
        failure = newerDataVersionMessage(e.storedVersion, e.supportedVersion);
    } catch (const std::exception& e) {
        failure = QStringLiteral("مشكلة في قراءة الإعدادات: ") + QString::fromUtf8(e.what());
    }
    if (!window) co_return;  // the window closed while the statement ran
    showPage(*window, QStringLiteral("startupErrorPage"), failure);
}

}  // namespace

void appMain(QMainWindow& window, const QStringList& /*arguments*/) {
    auto* scope = new AppScope(&window);
    scope->setObjectName(QStringLiteral("appScope"));
    showPage(window, QStringLiteral("startPage"), QStringLiteral("بيلومار"));
    openDatabaseAtStart(QPointer<QMainWindow>(&window), scope->database());
}
