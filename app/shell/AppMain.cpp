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

// Waits for the run's first statement, which creates or upgrades the file, and turns the
// start page into the start-up error page when it fails.
QCoro::Task<> showStartupFailure(QPointer<QMainWindow> window, QFuture<std::int64_t> first) {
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
    // The first statement opens the file, so it is created or upgraded right away.
    QFuture<std::int64_t> first = scope->database().run([](Db& db) {
        const auto row = db.queryOne(QStringLiteral("SELECT 1"));
        return row ? std::get<std::int64_t>(row->at(0)) : std::int64_t{0};
    });
    showStartupFailure(QPointer<QMainWindow>(&window), std::move(first));
}
