#include "shell/AppMain.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include "data/AppDatabase.h"
#include "data/DatabaseTooNewError.h"
#include "shell/AppRoot.h"
#include "shell/AppScope.h"
#include "shell/Navigator.h"
#include "shell/SharedControls.h"
#include "shell/Theme.h"

namespace {

// The start page: the product name centred on the page colour.
QLabel* makeStartPage() {
    auto* page = new QLabel(QStringLiteral("بيلومار"));
    page->setObjectName(QStringLiteral("startPage"));
    page->setAlignment(Qt::AlignCenter);
    page->setTextFormat(Qt::PlainText);
    styleText(page, 38, 800, QColor::fromRgb(AppColor::darkNavy));
    return page;
}

void showStartupError(QMainWindow& window, const QString& message) {
    auto* root = qobject_cast<AppRoot*>(window.centralWidget());
    if (!root) return;
    auto* page = new StartupErrorPage(message);
    // The message label answers to the page's name too, for code that reads the text.
    if (auto* text = page->findChild<QLabel*>(QStringLiteral("infoBoxText")))
        text->setObjectName(QStringLiteral("startupErrorPage"));
    root->navigator()->replace(page);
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
    showStartupError(*window, failure);
}

}  // namespace

void appMain(QMainWindow& window, const QStringList& /*arguments*/) {
    auto* scope = new AppScope(&window);
    scope->setObjectName(QStringLiteral("appScope"));
    auto* root = new AppRoot(&window);
    window.setCentralWidget(root);
    root->navigator()->push(makeStartPage());
    // The first statement opens the file, so it is created or upgraded right away.
    QFuture<std::int64_t> first = scope->database().run([](Db& db) {
        const auto row = db.queryOne(QStringLiteral("SELECT 1"));
        return row ? std::get<std::int64_t>(row->at(0)) : std::int64_t{0};
    });
    showStartupFailure(QPointer<QMainWindow>(&window), std::move(first));
}
