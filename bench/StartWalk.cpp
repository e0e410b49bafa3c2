// Opens the program on a copy of the generated shop, as its host does, and walks it: the
// sign-in, the home until its figures are on screen, the settings, the operations log four
// times, the due list (opened, each filter chosen, scrolled to its end), its CSV and its PDF, the
// customers list opened and put in another order, the grading list, the customer list of the
// installment sale and of the cash sale with a name typed into each and a sale made on each, the
// customer file of a customer with about ten contracts (its target: under 100 ms) and his contract
// with the longest schedule, and back, a tap at a time; the collect picker before the due list; the
// shop's Excel workbook last.
// Prints how long each step took, the longest time the UI thread was held in it (wall-clock and
// the thread's CPU time), and the memory of the process, the last time on the home after every
// page has closed.
//   QT_QPA_PLATFORM=offscreen PELLOMAR_BENCH_DB=bench-shop/morvek.sqlite pellomar_walk
// PELLOMAR_WALK_WRITES=<n> walks only n rounds of a cash sale and a payment, with the automatic
// backup off and then on, and compares the two. PELLOMAR_WALK_AFTER_PROFIT=<n> opens and closes
// the profit report, then walks n rounds of a cash sale to his file's content against the same
// file opened from the home, and times the worker's answer after a raise of the data revision.
// PELLOMAR_WALK_EDITS=<n> opens and closes the profit report, then walks n rounds of a contract's
// item renamed on its edit screen and saved, and that edit undone from the operations log.
// PELLOMAR_WALK_PAY_AT_TILES=<n> walks n payments made with the home scrolled down to its
// due-today card, and the home's turns after each done dialog.
// PELLOMAR_WALK_TRACE=<ms> prints the UI thread's long events and turns, PELLOMAR_WALK_SQL=<ms>
// the database worker's long statements.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sqlite3.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PELLOMAR_WALK_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define PELLOMAR_WALK_DUMP(name) ((void)(name))
#endif

#include "BenchZone.h"
#include "backup/AutomaticBackups.h"
#include "backup/CreateBackup.h"
#include "customers/CustomerProviders.h"
#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/RowReaders.h"
#include "documents/ExcelExport.h"
#include "documents/ProfitReport.h"
#include "engine/ui/AuditLogScreen.h"
#include "home/HomeProviders.h"
#include "kit/GradientAppBar.h"
#include "kit/LongList.h"
#include "kit/Navigator.h"
#include "kit/RouteOpeners.h"
#include "kit/SharedControls.h"
#include "kit/SnackBar.h"
#include "kit/Theme.h"
#include "kit/TurnQueue.h"
#include "platform/Platform.h"
#include "sales/SalesProviders.h"
#include "sales/ui/DueListScreen.h"
#include "sales/ui/SaleFormPieces.h"
#include "security/CurrentUser.h"
#include "security/SettingsProvider.h"
#include "security/SettingsStore.h"
#include "security/ui/SettingsScreen.h"
#include "security/ui/SignInScreen.h"
#include "shell/AppScope.h"
#include "shell/LiveFileCondition.h"
#include "shell/ui/AppMain.h"

namespace {

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ')[0].toLong();
    return -1;
}

// The CPU time the calling thread has used, in nanoseconds (0 where it cannot be read): on a
// loaded machine a turn's wall-clock time holds the time the thread waited for a processor,
// which its CPU time does not.
qint64 threadCpuNs() {
#ifdef __linux__
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
#endif
    return 0;
}

// The longest gap between two turns of the event loop while a step runs, in wall-clock time and
// in the UI thread's CPU time.
// The events of the UI thread's current turn that took a millisecond or more (with
// PELLOMAR_WALK_TRACE set): printed with the turn when it is longer than the trace's bound.
struct TurnTrace {
    qint64 fromNs = -1;
    std::vector<std::string> events;
};
TurnTrace& turnTrace() {
    static TurnTrace trace;
    return trace;
}

class StallWatch : public QObject {
  public:
    StallWatch() {
        timer_.setObjectName(QStringLiteral("walkStallTimer"));
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { note(); });
        clock_.start();
        timer_.start();
    }
    struct Longest {
        double wallMs;
        double cpuMs;
        double cpuTotalMs;  // the UI thread's CPU time over the whole step
    };
    // The longest gaps since the last restart, the one still open counted up to now: a long
    // turn that ends a step (the step's condition checked right after it) has not met the
    // timer yet, and work done outside the event loop between two turns is a turn too.
    Longest takeLongest() {
        note();
        const Longest longest{static_cast<double>(longest_) / 1e6,
                              static_cast<double>(longestCpu_) / 1e6,
                              static_cast<double>(lastCpu_ - stepCpu_) / 1e6};
        longest_ = longestCpu_ = 0;
        return longest;
    }
    // How many gaps since the last restart took 50 ms or more of the UI thread's CPU time.
    int longTurns() const { return longTurns_; }
    // A step's gaps begin here: what came before (the printing of the last step) is not one.
    void restart() {
        longest_ = longestCpu_ = 0;
        longTurns_ = 0;
        last_ = clock_.nsecsElapsed();
        lastCpu_ = stepCpu_ = threadCpuNs();
    }

  private:
    void note() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (last_ > 0) {
            longest_ = std::max(longest_, now - last_);
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            if (cpu - lastCpu_ >= 50000000) ++longTurns_;
            TurnTrace& trace = turnTrace();
            if (trace.fromNs >= 0 && now - last_ > trace.fromNs) {
                std::printf("    a turn of %.1f ms (CPU %.1f):\n",
                            static_cast<double>(now - last_) / 1e6,
                            static_cast<double>(cpu - lastCpu_) / 1e6);
                for (const std::string& e : trace.events) std::printf("      %s\n", e.c_str());
            }
        }
        turnTrace().events.clear();
        last_ = now;
        lastCpu_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
    qint64 stepCpu_ = 0;
    qint64 longest_ = 0;
    qint64 longestCpu_ = 0;
    int longTurns_ = 0;
};

// With PELLOMAR_WALK_TRACE=<ms> set, every event that takes longer than that is printed: the
// receiver's class and name, the event's type, how long, and how long without the events
// handed out inside it (a nested event loop, a sent event), indented by that nesting.
class WalkApplication : public QApplication {
  public:
    WalkApplication(int& argc, char** argv)
        : QApplication(argc, argv),
          traceFromNs_(qEnvironmentVariableIsSet("PELLOMAR_WALK_TRACE")
                           ? qEnvironmentVariableIntValue("PELLOMAR_WALK_TRACE") * 1000000LL
                           : -1) {
        turnTrace().fromNs = traceFromNs_;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        // The UI thread's events only: the workers' loops hand theirs out through here too.
        if (traceFromNs_ < 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        const QString name = receiver->objectName();
        const char* className = receiver->metaObject()->className();
        // Read before the event: the receiver may be gone after it.
        const QObject* parent = receiver->parent();
        const char* parentClass = parent ? parent->metaObject()->className() : "-";
        const QString parentName = parent ? parent->objectName() : QString();
        QElapsedTimer t;
        t.start();
        const qint64 nestedBefore = nestedNs_;
        nestedNs_ = 0;
        ++depth_;
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const qint64 ns = t.nsecsElapsed();
        const qint64 own = ns - nestedNs_;
        nestedNs_ = nestedBefore + ns;
        if (depth_ == 0 && ns >= 1000000) {
            turnTrace().events.push_back(
                QStringLiteral("event %1 to %2 \"%3\" (in %4 \"%5\"): %6 ms")
                    .arg(static_cast<int>(type))
                    .arg(QLatin1String(className), name, QLatin1String(parentClass), parentName)
                    .arg(static_cast<double>(ns) / 1e6, 0, 'f', 1)
                    .toStdString());
        }
        if (ns > traceFromNs_)
            std::printf("    %*sevent %d to %s \"%s\": %.1f ms, %.1f ms its own\n", 2 * depth_, "",
                        static_cast<int>(type), className, qPrintable(name),
                        static_cast<double>(ns) / 1e6, static_cast<double>(own) / 1e6);
        return done;
    }

  private:
    qint64 traceFromNs_;
    qint64 nestedNs_ = 0;
    int depth_ = 0;
};

// Spins the event loop until done() holds; false after the time limit.
bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QWidget* findNamed(QWidget* root, const char* name) {
    return root->findChild<QWidget*>(QString::fromLatin1(name));
}

// With PELLOMAR_WALK_SQL=<ms> set, every statement of the database worker that runs longer than
// that is printed as it ends: when it ended on the walk's clock, how long, and its text.
struct SqlTrace {
    const QElapsedTimer* clock;
    qint64 fromNs;
};
int traceStatement(unsigned type, void* context, void* statement, void* nanoseconds) {
    const auto* trace = static_cast<const SqlTrace*>(context);
    const auto ns = static_cast<qint64>(*static_cast<const sqlite3_int64*>(nanoseconds));
    if (type == SQLITE_TRACE_PROFILE && ns >= trace->fromNs)
        std::printf("    sql at %lld ms: %.1f ms  %s\n", trace->clock->elapsed(),
                    static_cast<double>(ns) / 1e6,
                    sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

// Scrolls the home so that its due-today card stands at the top of the page; answers the
// contract of the card's first month then on screen (0: none shown).
std::int64_t scrollHomeToDueCard(QWidget& window) {
    QWidget* card = findNamed(&window, "dueTodayCard");
    QScrollArea* area = nullptr;
    for (QWidget* w = card ? card->parentWidget() : nullptr; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget()) return 0;
    area->verticalScrollBar()->setValue(card->mapTo(area->widget(), QPoint()).y());
    QCoreApplication::processEvents();
    const QRect view = area->viewport()->rect();
    for (QWidget* tile : card->findChildren<QWidget*>(QStringLiteral("installmentTile"))) {
        const QRect at(tile->mapTo(area->viewport(), QPoint()), tile->size());
        if (tile->isVisible() && view.intersects(at))
            return tile->property("contractId").toLongLong();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    useShopZone();
    const QByteArray source = qEnvironmentVariableIsSet("PELLOMAR_BENCH_DB")
                                  ? qgetenv("PELLOMAR_BENCH_DB")
                                  : QByteArrayLiteral("bench-shop/morvek.sqlite");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    const QString shopPath = home.path() + QStringLiteral("/Documents/morvek.sqlite");
    if (!QFile::copy(QString::fromUtf8(source), shopPath)) {
        std::fprintf(stderr, "cannot copy %s\n", source.constData());
        return 1;
    }
    std::vector<AppUser> users;
    // The customer whose number of contracts is nearest ten, for the customer file.
    std::int64_t fileCustomer = 0;
    std::int64_t fileContracts = 0;
    std::int64_t pageContract = 0;
    QString pageContractTitle;
    std::int64_t pageContractMonths = 0;
    QString searchText;
    {
        Db db = Db::open(shopPath);
        for (const auto& r : db.query(QStringLiteral("SELECT * FROM app_users ORDER BY id")))
            users.push_back(readAppUserRow(r));
        const auto nearest = db.query(
            QStringLiteral("SELECT customer_id, COUNT(*) AS n FROM contracts GROUP BY customer_id "
                           "ORDER BY ABS(COUNT(*) - 10), customer_id LIMIT 1"));
        if (!nearest.empty()) {
            fileCustomer = std::get<std::int64_t>(nearest.front().at(0));
            fileContracts = std::get<std::int64_t>(nearest.front().at(1));
        }
        // His contract with the longest schedule, for the contract page.
        const auto longest = db.query(
            QStringLiteral("SELECT c.id, c.device_name, COUNT(r.id) FROM contracts c JOIN "
                           "installment_rows r ON r.contract_id = c.id WHERE c.customer_id = ? "
                           "GROUP BY c.id ORDER BY COUNT(r.id) DESC, c.id LIMIT 1"),
            {fileCustomer});
        if (!longest.empty()) {
            pageContract = std::get<std::int64_t>(longest.front().at(0));
            pageContractTitle = std::get<QString>(longest.front().at(1));
            pageContractMonths = std::get<std::int64_t>(longest.front().at(2));
        }
        // His first two names, searched for in the sale screens' customer list.
        const auto name =
            db.query(QStringLiteral("SELECT name FROM customers WHERE id = ?"), {fileCustomer});
        if (!name.empty())
            searchText = std::get<QString>(name.front().at(0))
                             .section(QLatin1Char(' '), 0, 1, QString::SectionSkipEmpty);
    }
    if (users.empty()) {
        std::fprintf(stderr, "the shop has no users\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    WalkApplication application(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    applyAppTheme(application);
    QMainWindow window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(720, 1024);
    StallWatch stalls;
    appMain(window, {});
    window.show();
    auto* scope = window.findChild<AppScope*>();
    const auto step = [&](const char* name, qint64 since) {
        const double took = static_cast<double>(clock.elapsed() - since);
        const StallWatch::Longest stall = stalls.takeLongest();
        std::printf(
            "%-34s %6.0f ms (UI CPU %4.0f)  longest UI stall %5.1f ms (CPU %4.1f)  RSS %4ld "
            "MB  peak %4ld MB\n",
            name, took, stall.cpuTotalMs, stall.wallMs, stall.cpuMs, statusKb("VmRSS") / 1024,
            statusKb("VmHWM") / 1024);
        std::fflush(stdout);
        // Under callgrind each step's instructions go to a part of their own.
        PELLOMAR_WALK_DUMP(name);
        stalls.restart();
    };

    // A page closed as a tap closes it: the walk runs outside exec(), where the navigator's
    // deferred deletion of the page would wait for an event loop that never starts.
    Navigator* navigator = nullptr;
    const auto closePage = [&] {
        navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    qint64 t = clock.elapsed();
    SignInScreen* signIn = nullptr;
    if (!waitFor([&] {
            signIn = static_cast<SignInScreen*>(findNamed(&window, "signInScreen"));
            return signIn && signIn->isVisible() && findNamed(signIn, "userPickTile");
        }))
        std::fprintf(stderr, "no sign-in screen\n");
    step("start to the sign-in screen", 0);

    t = clock.elapsed();
    if (signIn) {
        signIn->selectSignInUser(users.front());
        signIn->submitPinSignIn(QStringLiteral("1234"));
    }
    // The home's cards built from their data: the due card's pill and the near-finishing list.
    // (The income card is not shown while privacy mode is on, as in the generated shop.)
    // On the way: when the user was signed in, when the start-up check of the file answered.
    qint64 signedInAt = -1;
    qint64 checkedAt = -1;
    const bool homeShown = waitFor([&] {
        if (!scope) return false;
        if (signedInAt < 0 && currentUserProvider(*scope).signedIn()) signedInAt = clock.elapsed();
        if (checkedAt < 0 && liveFileCheckEnded().isFinished()) checkedAt = clock.elapsed();
        const auto ready = [](auto& provider) {
            return provider.started() && provider.state().hasValue() &&
                   !provider.state().isLoading();
        };
        QWidget* pill = findNamed(&window, "duePill");
        return ready(dueTodayCardProvider(*scope)) && ready(nearFinishingProvider(*scope)) &&
               pill && pill->isVisible();
    });
    if (!homeShown) std::fprintf(stderr, "the home's cards never showed\n");
    std::printf("%-34s %8lld ms\n", "  signed in", signedInAt - t);
    if (checkedAt >= 0)
        std::printf("%-34s %8lld ms\n", "  the file's check answered", checkedAt - t);
    else
        std::printf("%-34s\n", "  the file's check answered later");
    step("sign-in to the home's cards", t);
    std::printf("%-34s %8lld ms\n", "start to the home's cards", clock.elapsed());

    navigator = window.findChild<Navigator*>(QString(), Qt::FindChildrenRecursively);
    if (!scope || !navigator) {
        std::fprintf(stderr, "no scope or navigator\n");
        return 1;
    }
    const SqlTrace sqlTrace{&clock, qEnvironmentVariableIntValue("PELLOMAR_WALK_SQL") * 1000000LL};
    if (qEnvironmentVariableIsSet("PELLOMAR_WALK_SQL")) {
        bool traced = false;
        auto tracing = [](AppScope* scope, const SqlTrace* trace, bool* traced) -> QCoro::Task<> {
            auto installing = scope->database().run([trace](Db& db) {
                sqlite3_trace_v2(db.connection().handle(), SQLITE_TRACE_PROFILE, traceStatement,
                                 const_cast<SqlTrace*>(trace));
            });
            co_await installing;
            *traced = true;
        }(scope, &sqlTrace, &traced);
        waitFor([&] { return traced; });
    }
    // PELLOMAR_WALK_FILE_ONLY=<n>: only the customer file and his contract, n times (to time
    // them alone, again and again).
    const int fileOnly = qEnvironmentVariableIntValue("PELLOMAR_WALK_FILE_ONLY");
    const int writeRounds = qEnvironmentVariableIntValue("PELLOMAR_WALK_WRITES");
    const int afterProfit = qEnvironmentVariableIntValue("PELLOMAR_WALK_AFTER_PROFIT");
    const int editRounds = qEnvironmentVariableIntValue("PELLOMAR_WALK_EDITS");
    const int tilesRounds = qEnvironmentVariableIntValue("PELLOMAR_WALK_PAY_AT_TILES");
    // Only the writes, only the sales after the profit report or only the edits after it: the
    // reading steps are left out.
    const bool readingSteps =
        writeRounds == 0 && afterProfit == 0 && editRounds == 0 && tilesRounds == 0;
    if (fileOnly == 0) {
        // The reading steps, left out when only the writes are timed.
        if (readingSteps) {
            t = clock.elapsed();
            openSettings(*scope, navigator);
            waitFor([&] { return findNamed(&window, "settingsScreen") != nullptr; });
            waitFor([&] { return settingsProvider(*scope).state().hasValue(); });
            // Until the list is built to its last entry (it is built over a few turns).
            waitFor([&] {
                auto* settings =
                    dynamic_cast<SettingsScreen*>(findNamed(&window, "settingsScreen"));
                return settings && !settings->entries().empty();
            });
            waitFor([] { return false; }, 50);
            step("the settings", t);
            closePage();

            for (int i = 1; i <= 4; ++i) {
                t = clock.elapsed();
                navigator->push(createOperationsLogScreen(*scope));
                waitFor([&] { return findNamed(&window, "operationsLogRows") != nullptr; });
                waitFor([] { return false; }, 50);
                step(qPrintable(QStringLiteral("the operations log, %1").arg(i)), t);
                t = clock.elapsed();
                closePage();
                waitFor([] { return false; }, 50);
                step(qPrintable(QStringLiteral("back to the home, %1").arg(i)), t);
            }

            // The collect picker: until today's due months show (or the sentence that there are
            // none).
            t = clock.elapsed();
            openCollect(*scope, navigator);
            waitFor([&] {
                for (const char* name : {"todayDueList", "todayDueEmpty"})
                    if (QWidget* w = findNamed(&window, name); w && w->isVisible()) return true;
                return false;
            });
            step("the collect picker", t);
            t = clock.elapsed();
            closePage();
            waitFor([] { return false; }, 50);
            step("back to the home from collecting", t);

            t = clock.elapsed();
            openInstallments(*scope, navigator);
            DueListView* dueList = nullptr;
            // Held only for this step: the list holds its rows itself, and gives them back on
            // closing.
            auto dueHandle = dueListRowsProvider(*scope);
            auto& due = *dueHandle;
            waitFor([&] { return due.state().hasValue() && !due.state().isLoading(); });
            const qint64 queried = clock.elapsed();
            std::printf("%-34s %8lld ms\n", "  its rows queried", queried - t);
            waitFor([&] {
                dueList = window.findChild<DueListView*>(QStringLiteral("dueListView"));
                auto* rows = dueList
                                 ? dueList->findChild<DueRowsList*>(QStringLiteral("dueRowsList"))
                                 : nullptr;
                return rows && rows->isVisible() && rows->shownRows();
            });
            std::printf("%-34s %8lld ms\n", "  then shown", clock.elapsed() - queried);
            step("the due list", t);
            std::printf("%-34s %8zu\n", "due list rows", (*due.state().value())->size());
            dueHandle.reset();
            if (!dueList) return 1;

            // The promised rows and the deferred deletions.
            t = clock.elapsed();
            waitFor([] { return false; }, 500);
            step("  the due list, half a second on", t);
            // A filter switch is synchronous: the chips and the rows in view are built again at
            // once.
            for (DueFilter f : {DueFilter::late30Plus, DueFilter::late1To30, DueFilter::today,
                                DueFilter::promised, DueFilter::thisWeek, DueFilter::all}) {
                QElapsedTimer switchTime;
                switchTime.start();
                dueList->selectFilter(f);
                QCoreApplication::processEvents();
                const double ms = static_cast<double>(switchTime.nsecsElapsed()) / 1e6;
                auto* shown = dueList->findChild<DueRowsList*>(QStringLiteral("dueRowsList"));
                std::printf("%-34s %8.1f ms  %d rows\n",
                            qPrintable(QStringLiteral("  filter ") + dueFilterLabel(f)), ms,
                            shown ? shown->rowCount() : 0);
            }
            stalls.restart();

            t = clock.elapsed();
            auto* rows = dueList->findChild<DueRowsList*>(QStringLiteral("dueRowsList"));
            for (int i = 0; rows && i < rows->rowCount(); i += std::max(1, rows->rowCount() / 50)) {
                rows->scrollToRow(i);
                QCoreApplication::processEvents();
            }
            step("the due list scrolled, 50 jumps", t);

            // The CSV of the whole list, shown nowhere.
            class NoReveal final : public FileRevealer {
              public:
                bool reveal(const QString&) override { return true; }
            };
            Platform::setFileRevealer(std::make_shared<NoReveal>());
            t = clock.elapsed();
            dueList->exportCsv();
            const QString reports = home.path() + QStringLiteral("/Documents/بيلومار-تقارير");
            waitFor([&] { return !QDir(reports).entryList(QDir::Files).isEmpty(); });
            waitFor([] { return false; }, 50);
            step("the due list's CSV", t);

            // The PDF of the whole list, until it is saved and the list says so.
            t = clock.elapsed();
            dueList->sharePdf();
            waitFor(
                [&] { return QFile::exists(reports + QStringLiteral("/الأقساط-المستحقة.pdf")); });
            waitFor([&] {
                const SnackBar* bar = SnackBar::current(dueList);
                return bar && bar->text().startsWith(QStringLiteral("القايمة اتحفظت"));
            });
            step("the due list's PDF", t);
            closePage();
        }

        // The customers list: opened until its table shows every customer, then put in the due
        // order until the table shows the new first row; the grading list until its rows show.
        const auto tableRows = [&](const char* name) {
            auto* list = qobject_cast<QAbstractItemView*>(findNamed(&window, name));
            return list && list->isVisible() && list->model() ? list->model()->rowCount() : -1;
        };
        const auto firstRow = [&] {
            auto* list = qobject_cast<QAbstractItemView*>(findNamed(&window, "customersTable"));
            return list ? list->model()->index(0, 0).data().toString() : QString();
        };
        if (readingSteps) {
            t = clock.elapsed();
            openCustomers(*scope, navigator);
            waitFor([&] { return tableRows("customersTable") > 0; });
            step("the customers list", t);
            std::printf("%-34s %8d\n", "customers listed", tableRows("customersTable"));
            const QString byName = firstRow();
            t = clock.elapsed();
            setCustomerListOptions(*scope, std::nullopt, CustomerSort::dueSoonest);
            waitFor([&] { return firstRow() != byName; });
            step("the customers list re-sorted", t);
            setCustomerListOptions(*scope, std::nullopt, CustomerSort::nameAsc);
            closePage();

            t = clock.elapsed();
            openCustomerScores(*scope, navigator);
            waitFor([&] { return tableRows("scoresList") > 0; });
            step("the grading list", t);
            closePage();
        }

        // The sale screens' customer list, every customer on an empty search: until its rows show.
        // Keys typed into the named field (or the field inside the named money field).
        const auto typeInto = [&](const char* name, const QString& text) {
            QWidget* named = findNamed(&window, name);
            auto* field = qobject_cast<QLineEdit*>(named);
            if (!field && named) field = named->findChild<QLineEdit*>();
            if (!field) return false;
            for (const QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(field, &press);
            }
            return true;
        };
        // The sale to the first customer found: on the cash sale the device, its cost and its
        // price, then the save; on the wizard the customer step, the device with its cost and
        // down payment (the shop's default months and margin), the review and its save. Until
        // the screen gives way to his file.
        // The customer of the last sale, his contracts, the time to his file's content, and
        // whether the customer file shows a card per contract.
        std::int64_t soldTo = 0;
        std::int64_t soldToContracts = 0;
        qint64 contentTook = -1;
        qint64 reachedFile = -1;
        const auto fileCardsShown = [&](std::int64_t contracts) {
            QWidget* file = findNamed(&window, "customerFileScreen");
            return file && file->isVisible() &&
                   file->findChildren<QWidget*>(QStringLiteral("contractCard")).size() == contracts;
        };
        const auto sell = [&](bool cash) -> qint64 {
            const char* what = cash ? "the cash sale" : "the sale wizard";
            const auto fail = [&](const char* sentence) -> qint64 {
                std::fprintf(stderr, "%s: %s\n", what, sentence);
                return -1;
            };
            auto* list = dynamic_cast<LongListView*>(findNamed(&window, "customerPickRows"));
            if (!list || list->rowCount() == 0) return fail("nobody to pick");
            const qint64 began = clock.elapsed();
            const QPoint at = list->rowRect(0).center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(list->viewport(), &click);
            }
            if (!waitFor([&] { return findNamed(&window, "changeCustomer"); }, 10000))
                return fail("the customer was not picked");
            const auto saveButton = [&] {
                return window.findChild<SaveButton*>(
                    QString::fromLatin1(cash ? "saveButton" : "wizardNext"));
            };
            const auto press = [&](int limitMs) {
                SaveButton* button = nullptr;
                if (!waitFor([&] { return (button = saveButton()) && button->isButtonEnabled(); },
                             limitMs))
                    return false;
                button->click();
                return true;
            };
            if (!cash) {
                if (!press(5000)) return fail("no next after the customer");
                if (!waitFor([&] { return findNamed(&window, "deviceName"); }, 5000))
                    return fail("no device step");
            }
            waitFor([] { return false; }, 30);
            if (!typeInto("deviceName", QStringLiteral("شاشة 43 بوصة")) ||
                !typeInto("costField", QStringLiteral("9000")) ||
                !typeInto(cash ? "priceField" : "downField",
                          cash ? QStringLiteral("11000") : QStringLiteral("2000")))
                return fail("the device's fields were not found");
            if (!cash) {
                if (!press(5000)) return fail("no next after the device");
                if (!waitFor([&] { return findNamed(&window, "reviewSummary"); }, 5000))
                    return fail("no review");
            }
            if (!press(5000)) return fail("the save never opened");
            // The offer to send the customer his papers is declined.
            if (!waitFor([&] {
                    if (QWidget* offer = findNamed(&window, "sendOfferDialog");
                        offer && offer->isVisible())
                        if (auto* no =
                                offer->findChild<QAbstractButton*>(QStringLiteral("sendOfferNo")))
                            no->click();
                    QWidget* top = navigator->topPage();
                    return top && top->objectName() == QLatin1String("customerFileScreen");
                }))
                return fail("the sale did not reach the customer file");
            const qint64 took = clock.elapsed() - began;
            step(cash ? "  sold for cash, to his file" : "  sold in installments, to his file",
                 began);
            // Until his file shows a card per contract, the new one with them (less the time the
            // walk takes to look his contracts up).
            const qint64 asked = clock.elapsed();
            {
                Db db = Db::open(shopPath);
                const auto last = db.query(QStringLiteral(
                    "SELECT c.customer_id, (SELECT COUNT(*) FROM contracts k WHERE k.customer_id "
                    "= c.customer_id) FROM contracts c ORDER BY c.id DESC LIMIT 1"));
                if (!last.empty()) {
                    soldTo = std::get<std::int64_t>(last.front().at(0));
                    soldToContracts = std::get<std::int64_t>(last.front().at(1));
                }
            }
            const qint64 lookedUp = clock.elapsed() - asked;
            waitFor([&] { return fileCardsShown(soldToContracts); });
            contentTook = clock.elapsed() - began - lookedUp;
            reachedFile = took;
            std::printf("%-34s %8lld ms\n", "  to his file's content", contentTook);
            std::printf("%-34s %8lld ms\n", "  his file empty", contentTook - took);
            // The write's automatic backup holds the database for a few seconds: the steps
            // after it wait for it, and its own turns are a step.
            const qint64 backing = clock.elapsed();
            waitFor([] { return backupsRunning() == 0; });
            waitFor([] { return false; }, 50);
            step("  its automatic backup", backing);
            closePage();
            return took;
        };
        // A sale screen opened, a name searched and a sale made to the first customer found: the
        // time from the save to his file (-1 when it failed).
        const auto saleRound = [&](bool cash) -> qint64 {
            qint64 took = -1;
            t = clock.elapsed();
            if (cash)
                openCashSale(*scope, navigator);
            else
                openNewSale(*scope, navigator);
            waitFor([&] { return tableRows("customerPickRows") > 0; });
            step(cash ? "the cash sale's customer list" : "the new sale's customer list", t);
            const int all = tableRows("customerPickRows");
            std::printf("%-34s %8d\n", "customers to pick", all);
            // A search typed into its field: until the list shows only what it finds.
            auto* search = qobject_cast<QLineEdit*>(findNamed(&window, "customerSearch"));
            if (search && !searchText.isEmpty()) {
                t = clock.elapsed();
                // Typed a key at a time, as the field hears a typist (each key searches anew).
                for (const QChar c : searchText) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QCoreApplication::sendEvent(search, &press);
                    waitFor([] { return false; }, 30);
                }
                waitFor([&] {
                    const int n = tableRows("customerPickRows");
                    return n > 0 && n < all;
                });
                step("  a name searched", t);
                std::printf("%-34s %8d\n", "  customers found", tableRows("customerPickRows"));
                took = sell(cash);
            }
            closePage();
            return took;
        };
        // The profit report of this month, opened until its figures show, and closed. Its lock
        // is taken off first: the walk types no PIN into its dialog.
        const auto profitOpenedAndClosed = [&] {
            bool unlocked = false;
            auto unlocking = [](AppScope* scope, bool* unlocked) -> QCoro::Task<> {
                auto writing =
                    writeSetting(scope->database(), QString::fromLatin1(SettingKey::profitLock),
                                 QStringLiteral("false"));
                co_await writing;
                *unlocked = true;
            }(scope, &unlocked);
            waitFor([&] { return unlocked; });
            bumpDataRevision(*scope);
            waitFor([&] {
                const AppSettings* settings = settingsProvider(*scope).currentValue();
                return settings && !settings->profitLock;
            });
            t = clock.elapsed();
            openProfit(*scope, navigator);
            if (!waitFor([&] {
                    QWidget* card = findNamed(&window, "profitNetCard");
                    return card && card->isVisible() &&
                           !profitReportProvider(*scope).heldState().isLoading() &&
                           previousPeriodProfitProvider(*scope).heldState().hasData() &&
                           monthlyNetProvider(*scope).heldState().hasData();
                }))
                std::fprintf(stderr, "the profit report never showed its figures\n");
            step("the profit report", t);
            closePage();
            waitFor([] { return false; }, 500);
        };
        if (afterProfit > 0) {
            profitOpenedAndClosed();
            scope->setAfterWriteBackup({});
            std::vector<qint64> fromSale;
            std::vector<qint64> fromHome;
            std::vector<qint64> wakes;
            for (int round = 0; round < afterProfit; ++round) {
                std::printf("round %d\n", round + 1);
                if (saleRound(true) < 0 || soldTo == 0) return 1;
                fromSale.push_back(contentTook - reachedFile);
                waitFor([] { return false; }, 300);
                // The same file from the home, as a tap on his row of the customers list opens it.
                t = clock.elapsed();
                openCustomerFile(*scope, navigator, soldTo);
                const qint64 pushed = clock.elapsed();
                waitFor([&] { return fileCardsShown(soldToContracts); });
                fromHome.push_back(clock.elapsed() - pushed);
                std::printf("%-34s %8lld ms\n", "  the same file empty, from the home",
                            clock.elapsed() - pushed);
                step("  the same file from the home", t);
                // What a write pressed now (an edit, an undo) would wait for on the worker: the
                // time to the answer of an empty request sent right after a raise of the
                // revision, his file shown.
                QElapsedTimer wake;
                wake.start();
                bumpDataRevision(*scope);
                bool answered = false;
                auto asking = [](AppScope* scope, bool* answered) -> QCoro::Task<> {
                    auto empty = scope->database().run([](Db&) {});
                    co_await empty;
                    *answered = true;
                }(scope, &answered);
                waitFor([&] { return answered; });
                wakes.push_back(wake.elapsed());
                std::printf("%-34s %8lld ms\n", "  the worker after a raise", wake.elapsed());
                waitFor([] { return false; }, 300);
                closePage();
                waitFor([] { return false; }, 300);
            }
            const auto median = [](std::vector<qint64> v) {
                std::sort(v.begin(), v.end());
                return v.empty() ? 0.0 : static_cast<double>(v[v.size() / 2]);
            };
            const double sale = median(fromSale);
            const double home = median(fromHome);
            std::printf("%-34s %5.0f ms  from the home %5.0f ms  %.2fx\n",
                        "his file empty after a cash sale", sale, home, home > 0 ? sale / home : 0);
            std::printf("%-34s %5.0f ms\n", "the worker after a raise", median(wakes));
            return 0;
        }
        // PELLOMAR_WALK_EDITS=<n>: after the profit report, n rounds of an edit and its undo. The
        // item of the file customer's contract renamed on its edit screen (reached from his file
        // and the contract's page) and saved, until the page shows the new name; then that edit
        // undone from the operations log, until its row says so.
        if (editRounds > 0) {
            if (!fileCustomer || !pageContract) return 1;
            profitOpenedAndClosed();
            scope->setAfterWriteBackup({});
            const auto fail = [](const char* sentence) {
                std::fprintf(stderr, "the edit and its undo: %s\n", sentence);
                return 1;
            };
            const auto snackSays = [&](const QString& text) {
                const SnackBar* bar = SnackBar::current(&window);
                return bar && bar->isVisible() && bar->text().startsWith(text);
            };
            // The pages rebuild their parts over a few turns and replace their buttons and fields
            // as they do, so none is held from one turn to the next: each is looked up by its
            // name in what holds it, and a button is pressed in the same turn it is found shown
            // and enabled.
            const auto topPageNamed = [&](const char* name) -> QWidget* {
                QWidget* page = navigator->topPage();
                return page && page->objectName() == QLatin1String(name) ? page : nullptr;
            };
            const auto pressWhenReady = [&](const std::function<QWidget*()>& within,
                                            const char* name) {
                return waitFor([&] {
                    QWidget* holder = within();
                    if (!holder) return false;
                    // A replaced button may still stand hidden beside its successor this turn.
                    for (QAbstractButton* button :
                         holder->findChildren<QAbstractButton*>(QString::fromLatin1(name)))
                        if (button->isVisible() && button->isEnabled()) {
                            button->click();
                            return true;
                        }
                    return false;
                });
            };
            const auto itemNameField = [&]() -> QLineEdit* {
                QWidget* edit = topPageNamed("contractEditScreen");
                return edit ? edit->findChild<QLineEdit*>(QStringLiteral("editItemName")) : nullptr;
            };
            std::vector<qint64> edits;
            std::vector<qint64> undos;
            for (int round = 0; round < editRounds; ++round) {
                std::printf("round %d\n", round + 1);
                stalls.restart();
                t = clock.elapsed();
                openCustomerFile(*scope, navigator, fileCustomer);
                waitFor([&] { return fileCardsShown(fileContracts); });
                openContract(*scope, navigator, pageContract, pageContractTitle);
                const auto contractPage = [&] { return topPageNamed("contractPage"); };
                if (!waitFor([&] {
                        QWidget* page = contractPage();
                        auto* edit = page ? page->findChild<QAbstractButton*>(
                                                QStringLiteral("editContractButton"))
                                          : nullptr;
                        return edit && edit->isVisible();
                    }))
                    return fail("the contract's page never showed its edit button");
                // Whole, a tile per month, before the user taps on: the pages' parts are built
                // over a few turns.
                waitFor([&] {
                    QWidget* page = contractPage();
                    return page &&
                           page->findChildren<QWidget*>(QStringLiteral("installmentTile")).size() ==
                               pageContractMonths &&
                           turnQueueIdle();
                });
                step("  his file and the contract", t);

                t = clock.elapsed();
                if (!pressWhenReady(contractPage, "editContractButton"))
                    return fail("the contract's edit button was gone");
                const auto editScreen = [&] { return topPageNamed("contractEditScreen"); };
                if (!waitFor([&] {
                        QWidget* edit = editScreen();
                        QLineEdit* itemName = itemNameField();
                        auto* save = edit ? edit->findChild<QAbstractButton*>(
                                                QStringLiteral("editSaveButton"))
                                          : nullptr;
                        return itemName && itemName->isVisible() && save && save->isVisible() &&
                               save->isEnabled();
                    }))
                    return fail("the edit screen never showed its form");
                waitFor([] { return turnQueueIdle(); });
                step("  the edit screen", t);
                QLineEdit* itemName = itemNameField();
                if (!itemName) return fail("the edit screen lost its form");
                const QString before = itemName->text();
                const QString renamed = QStringLiteral("شاشة 50 بوصة %1").arg(round + 1);
                itemName->setFocus();
                itemName->selectAll();
                typeInto("editItemName", renamed);
                if (itemName->text() != renamed) return fail("the new name was not typed");
                waitFor([] { return false; }, 30);
                waitFor([] { return turnQueueIdle(); });
                stalls.restart();

                // From the press on the save until the contract's page is back on top with the
                // new name in its bar, and the snack says the edit was saved.
                const qint64 pressed = clock.elapsed();
                if (!pressWhenReady(editScreen, "editSaveButton"))
                    return fail("the edit screen's save was gone");
                if (!waitFor([&] {
                        QWidget* page = navigator->topPage();
                        if (!page || page->objectName() != QLatin1String("contractPage") ||
                            !page->isVisible())
                            return false;
                        auto* bar = page->findChild<GradientAppBar*>();
                        return bar && bar->title() == renamed &&
                               snackSays(QStringLiteral("بيانات السلعة اتحفظت"));
                    }))
                    return fail("the saved name never showed on the contract's page");
                edits.push_back(clock.elapsed() - pressed);
                step("  saved, to the new name shown", pressed);
                waitFor([] { return false; }, 300);
                while (navigator->depth() > 1) closePage();
                waitFor([] { return false; }, 300);

                // The operations log, until its newest row is this edit and offers its undo.
                stalls.restart();
                t = clock.elapsed();
                openOperationsLog(*scope, navigator);
                OperationsLogRows* rows = nullptr;
                std::int64_t entry = 0;
                if (!waitFor([&] {
                        rows = window.findChild<OperationsLogRows*>(
                            QStringLiteral("operationsLogRows"));
                        if (!rows || !rows->isVisible() || rows->rows().empty()) return false;
                        const OperationsLogRows::Row& newest = rows->rows().front();
                        entry = newest.entry.id;
                        return newest.entry.action == QLatin1String("edit_item") &&
                               newest.entry.contractId == pageContract &&
                               newest.end == OperationsLogRows::End::undo && newest.undoEnabled;
                    }))
                    return fail("the log's newest row is not the edit, or offers no undo");
                step("  the operations log", t);

                // Its undo button tapped, until the dialog asks.
                t = clock.elapsed();
                const QPoint at = rows->undoRect(entry).center();
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent click(
                        type, at, rows->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
                    QCoreApplication::sendEvent(rows, &click);
                }
                const auto undoDialog = [&] { return findNamed(&window, "undoConfirmDialog"); };
                if (!waitFor([&] {
                        QWidget* dialog = undoDialog();
                        auto* yes = dialog ? dialog->findChild<QAbstractButton*>(
                                                 QStringLiteral("undoConfirmYes"))
                                           : nullptr;
                        return yes && yes->isVisible();
                    }))
                    return fail("the undo was never asked");
                step("  its undo asked", t);
                waitFor([] { return false; }, 30);
                stalls.restart();

                // From the press on the dialog's yes until the row shows the edit undone and the
                // snack says so.
                const qint64 confirmed = clock.elapsed();
                if (!pressWhenReady(undoDialog, "undoConfirmYes"))
                    return fail("the undo's question was gone");
                if (!waitFor([&] {
                        auto* shown = window.findChild<OperationsLogRows*>(
                            QStringLiteral("operationsLogRows"));
                        const OperationsLogRows::Row* row = shown ? shown->rowOf(entry) : nullptr;
                        return shown && shown->isVisible() && row &&
                               row->end == OperationsLogRows::End::undone &&
                               snackSays(QStringLiteral("اتراجعنا عن العملية"));
                    }))
                    return fail("the undo never showed on its row");
                undos.push_back(clock.elapsed() - confirmed);
                step("  undone, to its row marked", confirmed);
                waitFor([] { return false; }, 300);
                closePage();
                waitFor([] { return false; }, 300);
                {
                    Db db = Db::open(shopPath);
                    const auto name =
                        db.query(QStringLiteral("SELECT device_name FROM contracts WHERE id = ?"),
                                 {pageContract});
                    if (name.empty() || std::get<QString>(name.front().at(0)) != before)
                        return fail("the undo did not give the item its name back");
                }
            }
            const auto median = [](std::vector<qint64> v) {
                std::sort(v.begin(), v.end());
                return v.empty() ? 0.0 : static_cast<double>(v[v.size() / 2]);
            };
            std::printf("%-34s %5.0f ms  undo %5.0f ms\n", "an edit saved, to its page",
                        median(edits), median(undos));
            return 0;
        }
        if (readingSteps)
            for (const bool cash : {false, true}) saleRound(cash);

        // PELLOMAR_WALK_WRITES=<n>: n rounds of a cash sale and a payment made with the
        // automatic backup off, then the same with it on, each after the last one's backup has
        // ended; the median of each against its twin at the end.
        // With a contract chosen (the home at its due-today card), that one is paid and the home's
        // turns after the done dialog are watched for two seconds.
        std::int64_t paidContract = 0;
        const auto pay = [&](std::int64_t chosen = 0) -> qint64 {
            const auto fail = [&](const char* sentence) -> qint64 {
                std::fprintf(stderr, "the payment: %s\n", sentence);
                return -1;
            };
            if (chosen) {
                paidContract = chosen;
            } else {
                Db db = Db::open(shopPath);
                const auto open = db.query(
                    QStringLiteral("SELECT r.contract_id FROM installment_rows r JOIN contracts c "
                                   "ON c.id = r.contract_id WHERE c.status = 0 AND r.settled = 0 "
                                   "AND r.written_off = 0 AND r.amount_paid < r.amount_due "
                                   "AND r.contract_id > ? ORDER BY r.contract_id "
                                   "LIMIT 1"),
                    {paidContract});
                if (open.empty()) return fail("no contract to pay");
                paidContract = std::get<std::int64_t>(open.front().at(0));
            }
            t = clock.elapsed();
            openCollect(*scope, navigator, paidContract);
            QWidget* confirm = nullptr;
            if (!waitFor([&] {
                    confirm = findNamed(&window, "collectConfirmButton");
                    return confirm && confirm->isVisible() &&
                           findNamed(&window, "collectAmountField");
                }))
                return fail("the payment page never showed");
            step("  the payment page", t);
            // The next month whole, as its card offers it (a part of it asks about the rest).
            auto* whole = dynamic_cast<TapSurface*>(findNamed(&window, "choiceNext"));
            if (!whole) return fail("no card of the next month");
            whole->tap();
            waitFor([] { return false; }, 30);
            const qint64 began = clock.elapsed();
            qobject_cast<QAbstractButton*>(confirm)->click();
            QWidget* done = nullptr;
            if (!waitFor([&] {
                    // The last payment's dialog may still wait for its deletion, hidden.
                    done = nullptr;
                    for (QWidget* w :
                         window.findChildren<QWidget*>(QStringLiteral("paymentDoneDialog")))
                        if (w->isVisible()) done = w;
                    return done != nullptr;
                }))
                return fail("no done dialog");
            const qint64 took = clock.elapsed() - began;
            step("  paid, to its done dialog", began);
            if (auto* close = done->findChild<QAbstractButton*>(QStringLiteral("paymentDoneClose")))
                close->click();
            const qint64 backing = clock.elapsed();
            waitFor([] { return backupsRunning() == 0; });
            waitFor([] { return false; }, chosen ? 2000 : 50);
            const int longTurns = stalls.longTurns();
            step(chosen ? "  the home after its done dialog" : "  its automatic backup", backing);
            if (chosen) std::printf("%-34s %8d\n", "  its turns of 50 ms or more", longTurns);
            while (navigator->depth() > 1) closePage();
            return took;
        };
        std::vector<qint64> saleTimes[2];
        std::vector<qint64> payTimes[2];
        for (int round = 0; round < writeRounds; ++round)
            for (const bool backupOn : {false, true}) {
                if (backupOn)
                    installAutomaticBackup(*scope);
                else
                    scope->setAfterWriteBackup({});
                std::printf("round %d, automatic backup %s\n", round + 1, backupOn ? "on" : "off");
                saleTimes[backupOn].push_back(saleRound(true));
                payTimes[backupOn].push_back(pay());
            }
        if (writeRounds > 0) {
            const auto median = [](std::vector<qint64> v) {
                std::sort(v.begin(), v.end());
                return v.empty() ? 0.0 : static_cast<double>(v[v.size() / 2]);
            };
            for (const auto& [name, times] : {std::pair{"cash sale to his file", saleTimes},
                                              std::pair{"payment to its done dialog", payTimes}}) {
                const double off = median(times[0]);
                const double on = median(times[1]);
                std::printf("%-34s off %5.0f ms  on %5.0f ms  %.2fx\n", name, off, on,
                            off > 0 ? on / off : 0.0);
            }
            return 0;
        }

        // PELLOMAR_WALK_PAY_AT_TILES=<n>: n payments, the automatic backup off, each of the
        // contract of the first month on screen once the home is scrolled to its due-today card.
        if (tilesRounds > 0) {
            scope->setAfterWriteBackup({});
            for (int round = 0; round < tilesRounds; ++round) {
                std::printf("round %d, the home at its due-today card\n", round + 1);
                waitFor([] { return false; }, 300);
                const std::int64_t contract = scrollHomeToDueCard(window);
                if (!contract) {
                    std::fprintf(stderr, "no month on the due-today card\n");
                    return 1;
                }
                stalls.restart();
                if (pay(contract) < 0) return 1;
            }
            return 0;
        }
    }

    // The customer file: from the tap until its summary shows a card per contract.
    for (int round = 0; fileCustomer && round < std::max(1, fileOnly); ++round) {
        t = clock.elapsed();
        openCustomerFile(*scope, navigator, fileCustomer);
        waitFor([&] {
            QWidget* file = findNamed(&window, "customerFileScreen");
            return file && file->isVisible() &&
                   file->findChildren<QWidget*>(QStringLiteral("contractCard")).size() ==
                       fileContracts;
        });
        step(qPrintable(QStringLiteral("the customer file, %1 contracts").arg(fileContracts)), t);

        // One of his contracts, the one with the longest schedule: until a tile per month shows.
        if (pageContract) {
            t = clock.elapsed();
            openContract(*scope, navigator, pageContract, pageContractTitle);
            waitFor([&] {
                QWidget* page = findNamed(&window, "contractPage");
                return page && page->isVisible() &&
                       page->findChildren<QWidget*>(QStringLiteral("installmentTile")).size() ==
                           pageContractMonths;
            });
            step(qPrintable(QStringLiteral("the contract page, %1 months").arg(pageContractMonths)),
                 t);
            // Back to the file as a tap does it, the turns between two taps taken.
            t = clock.elapsed();
            closePage();
            waitFor([] { return false; }, 50);
            step("back to the file", t);
        }
        t = clock.elapsed();
        closePage();
        waitFor([] { return false; }, 50);
        step("back to the home from the file", t);
    }

    // The workbook of the whole shop, written as its screen writes it, until the file is there.
    // It begins a second after the last page closed, as a tap on its button comes at the
    // soonest (the navigator hands the closed pages' memory back 300 ms after they close).
    if (scope) {
        waitFor([] { return false; }, 1000);
        stalls.restart();
        t = clock.elapsed();
        bool written = false;
        auto exporting = [](AppScope* scope, bool* written) -> QCoro::Task<> {
            co_await exportExcel(scope->database(), Platform::clock().now());
            *written = true;
        }(scope, &written);
        waitFor([&] { return written; }, 300000);
        step("the Excel workbook", t);
    }

    // What the walk's pages held once they are closed: the deferred deletions done.
    t = clock.elapsed();
    waitFor([] { return false; }, 500);
    step("the walk's end, on the home", t);
#ifdef __GLIBC__
    // What of it the allocator holds free rather than the program live.
    malloc_trim(0);
    std::printf("%-34s %8s     RSS %6ld MB\n", "  the allocator's free pages returned", "",
                statusKb("VmRSS") / 1024);
#endif
    return 0;
}
