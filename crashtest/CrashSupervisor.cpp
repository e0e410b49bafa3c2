// The crash test's supervisor. It runs the driver on a shop file, kills it at random moments
// (after a random number of acknowledged operations, then a random few milliseconds more, so
// kills land inside transactions as well as between them), and after every kill checks a copy
// of the file and its journal: integrity and foreign keys, every acknowledged operation there,
// none half written. The last online copy the driver finished is checked the same way against
// the operations acknowledged before it. Then the driver goes on with the same file.
//
//     pellomar_crash_supervisor DRIVER WORK-FOLDER kills COUNT [SEED]
//     pellomar_crash_supervisor DRIVER WORK-FOLDER copies COUNT
//     pellomar_crash_supervisor DRIVER WORK-FOLDER backups COUNT [SEED]
//     pellomar_crash_supervisor DRIVER WORK-FOLDER cuts COUNT [SEED]
//     pellomar_crash_supervisor DRIVER WORK-FOLDER backup-cuts COUNT [SEED]
//
// "copies" runs COUNT settings saves in a row in the driver while this process copies the file
// with VACUUM INTO every 0.3 s, as another program reading the file would (the backups copy
// its pages with SQLite's online backup instead); every save must succeed. The driver pauses
// a few milliseconds between saves, as a user's saves are apart, so that the saves run through
// many copies; at least one copy must be made for every second of saving.
//
// "backups" runs backups and restores of two shops in turn in the driver and kills it COUNT
// times; after each kill the live files must be one shop whole (its database with exactly its
// photos) and every backup in the folder a whole zip.
//
// "cuts" and "backup-cuts" make every stop a power cut rather than a kill: the driver's syncs
// are recorded in an image (DurableImage.h), and after the kill its files are made what a cut
// leaves (only what was synced), on which the checks run and the next driver goes on. "cuts" is
// the work of "kills" (every acknowledged operation there, the last acknowledged copy whole);
// "backup-cuts" is the work of "backups" on a shop whose customers have photos, with extra
// photos stored between the backups and restores: after the next start's completion of a
// restore cut short, the live database is one shop whole with every photo its rows name there
// whole, every acknowledged photo has its row, every backup is whole and the last acknowledged
// one is there (or a newer).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "BackupCrashChecks.h"
#include "CrashChecks.h"
#include "CrashLines.h"
#include "DurableImage.h"
#include "backup/BackupFiles.h"
#include "backup/RestoreBackup.h"
#include "data/AppConnection.h"
#include "data/Db.h"
#include "data/Migrations.h"
#include "platform/Platform.h"
#include "security/SettingsStore.h"

namespace {

// A running driver with its output pipe.
class DriverProcess {
  public:
    DriverProcess(const std::string& driver, const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(driver.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(driver.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~DriverProcess() {
        if (pid_ > 0 && !exited_) kill();
        if (out_ >= 0) ::close(out_);
    }

    // Reads what is there within ms milliseconds and hands over each whole line; false at the
    // end of the output.
    template <class F>
    bool read(int ms, F&& onLine) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            onLine(QString::fromUtf8(pending_.data(), static_cast<qsizetype>(end)));
            pending_.erase(0, end + 1);
        }
        return true;
    }

    // True when the driver ended by itself; its exit status then.
    bool ended(int& status) {
        if (exited_) return true;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }

    // False when the driver had ended by itself before the kill (it failed, or ran out).
    bool kill() {
        if (exited_) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Everything still in the pipe after the driver is gone.
    template <class F>
    void drain(F&& onLine) {
        while (read(0, onLine)) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
        }
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string pending_;
};

bool copyWithJournal(const QString& file, const QString& copy) {
    for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
        QFile::remove(copy + suffix);
        if (QFile::exists(file + suffix) && !QFile::copy(file + suffix, copy + suffix))
            return false;
    }
    return true;
}

// The power-cut model of a run: the driver's syncs recorded in the image, the folder made what
// a cut leaves once the driver is gone.
class CutModel {
  public:
    CutModel(const QString& root, const QString& image)
        : root_(root.toStdString()), image_(image.toStdString()) {
        ::setenv(durableimage::imageVariable, image_.c_str(), 1);
    }
    ~CutModel() { ::unsetenv(durableimage::imageVariable); }
    CutModel(const CutModel&) = delete;
    CutModel& operator=(const CutModel&) = delete;

    // Before a driver starts: what is there now is durable.
    void begin() { durableimage::beginImage(root_, image_); }
    // After the driver is killed: the folder as the cut leaves it. False when the driver's syncs
    // were not seen though it acknowledged something (the model was not in force).
    bool cut(bool acknowledged) {
        if (acknowledged && !QFileInfo::exists(QString::fromStdString(image_) + QLatin1Char('/') +
                                               QString::fromLatin1(durableimage::engagedName)))
            return false;
        durableimage::rebuildFromImage(image_, root_);
        return true;
    }

  private:
    std::string root_;
    std::string image_;
};

// One run of the driver: its lines read until it has acknowledged `wanted` operations (or limitMs
// has passed), extraMs more, then it is killed and, with the power-cut model, the folder made
// what a cut leaves. False, said on stderr, when the driver stopped by itself or none of its
// syncs was recorded.
template <class OnLine>
bool runToItsStop(const std::string& driver, const std::vector<std::string>& args,
                  std::optional<CutModel>& model, const int& acksThisRun, int wanted, int limitMs,
                  int extraMs, const OnLine& onLine, int k, const QString& stop) {
    if (model) model->begin();
    {
        DriverProcess process(driver, args);
        QElapsedTimer run;
        run.start();
        int status = 0;
        while (acksThisRun < wanted && run.elapsed() < limitMs) {
            process.read(20, onLine);
            if (process.ended(status)) {
                std::fprintf(stderr, "run %d: the driver stopped by itself (status %d)\n", k,
                             status);
                return false;
            }
        }
        QElapsedTimer extra;
        extra.start();
        while (extra.elapsed() < extraMs) process.read(1, onLine);
        const bool killed = process.kill();
        process.drain(onLine);
        if (!killed) {
            std::fprintf(stderr, "run %d: the driver stopped by itself before the %s\n", k,
                         qPrintable(stop));
            return false;
        }
    }
    if (model && !model->cut(acksThisRun > 0)) {
        std::fprintf(stderr, "run %d: the driver's syncs were not recorded\n", k);
        return false;
    }
    return true;
}

int runKills(const std::string& driver, const QString& work, int kills, std::uint64_t seed,
             bool cuts) {
    // With cuts, the driver's files are in a folder of their own, the image of it beside.
    const QString live = cuts ? work + QStringLiteral("/live") : work;
    QDir().mkpath(live);
    std::optional<CutModel> model;
    if (cuts) model.emplace(live, work + QStringLiteral("/image"));
    const QString stop = cuts ? QStringLiteral("cut") : QStringLiteral("kill");
    const QString file = live + QStringLiteral("/morvek.sqlite");
    const QString copy = work + QStringLiteral("/check/morvek.sqlite");
    QString snapshot;  // the last copy acknowledged
    const QString snapshotCopy = work + QStringLiteral("/check/snapshot.sqlite");
    QDir().mkpath(work + QStringLiteral("/check"));
    std::mt19937_64 rng(seed);
    crashlines::Acks acks;
    // The operations acknowledged before the last copy acknowledged: that copy holds them all.
    std::optional<crashlines::Acks> acksAtCopy;
    int copies = 0;
    QElapsedTimer clock;
    clock.start();
    for (int k = 1; k <= kills; ++k) {
        const int acksBeforeKill = std::uniform_int_distribution<int>(0, 8)(rng);
        const int extraMs = std::uniform_int_distribution<int>(0, 40)(rng);
        int acksThisRun = 0;
        const auto onLine = [&](const QString& line) {
            if (line.startsWith(QLatin1String("ack copy "))) {
                acksAtCopy = acks;
                snapshot = live + QLatin1Char('/') + line.mid(9);
                ++copies;
                return;
            }
            if (acks.read(line) && line.startsWith(QLatin1String("ack"))) ++acksThisRun;
        };
        if (!runToItsStop(driver, {"work", file.toStdString(), std::to_string(rng())}, model,
                          acksThisRun, acksBeforeKill, 20000, extraMs, onLine, k, stop))
            return 1;
        if (!copyWithJournal(file, copy)) {
            std::fprintf(stderr, "run %d: the file could not be copied\n", k);
            return 1;
        }
        const QStringList problems = checkShopFile(copy, acks);
        if (!problems.isEmpty()) {
            std::fprintf(stderr, "after %s %d (%d acknowledged operations), the copy in %s:\n",
                         qPrintable(stop), k, acks.count, qPrintable(copy));
            for (const QString& p : problems) std::fprintf(stderr, "  %s\n", qPrintable(p));
            return 1;
        }
        if (acksAtCopy) {
            // Copies made but not acknowledged (a kill between the rename and the line) and
            // older ones go.
            for (const QString& name :
                 QDir(live).entryList({QStringLiteral("snapshot-*.sqlite")}, QDir::Files))
                if (live + QLatin1Char('/') + name != snapshot) QFile::remove(live + '/' + name);
            QFile::remove(snapshotCopy);
            const QStringList copyProblems = QFile::copy(snapshot, snapshotCopy)
                                                 ? checkShopFile(snapshotCopy, *acksAtCopy)
                                                 : QStringList{QStringLiteral("no copy in place")};
            if (!copyProblems.isEmpty()) {
                std::fprintf(stderr, "after %s %d, the online copy of %d operations:\n",
                             qPrintable(stop), k, acksAtCopy->count);
                for (const QString& p : copyProblems) std::fprintf(stderr, "  %s\n", qPrintable(p));
                return 1;
            }
        }
        if (k % 10 == 0 || k == kills)
            std::printf(
                "%d %ss, %d acknowledged operations, all there; %d copies, the last whole\n", k,
                qPrintable(stop), acks.count, copies);
        std::fflush(stdout);
    }
    std::printf(
        "done: %d %ss, %d acknowledged operations, nothing lost or half written; %d online "
        "copies made between the writes, each whole (%.1f s)\n",
        kills, qPrintable(stop), acks.count, copies, clock.elapsed() / 1000.0);
    return 0;
}

// The backup phase: backups and restores of two shops in turn, killed at random moments; after
// each kill the next start's completion runs, then the home is checked.
int runBackupKills(const std::string& driver, const QString& work, int kills, std::uint64_t seed,
                   bool cuts) {
    const QString home = work + QStringLiteral("/home");
    Platform::setKnownFolders(std::make_shared<RootedKnownFolders>(home));
    {
        DriverProcess prepare(driver, {"prepare-backups", home.toStdString(), "0"});
        bool ready = false;
        int status = 0;
        QElapsedTimer wait;
        wait.start();
        while (!prepare.ended(status) && wait.elapsed() < 120000)
            prepare.read(
                20, [&](const QString& line) { ready = ready || line == QLatin1String("ready"); });
        prepare.drain(
            [&](const QString& line) { ready = ready || line == QLatin1String("ready"); });
        if (!ready) {
            std::fprintf(stderr, "the two shops could not be prepared (status %d)\n", status);
            return 1;
        }
    }
    std::optional<CutModel> model;
    if (cuts) model.emplace(home, work + QStringLiteral("/image"));
    const QString stop = cuts ? QStringLiteral("cut") : QStringLiteral("kill");
    PhotoShopAcks photoAcks;
    std::mt19937_64 rng(seed);
    std::set<char> possible{'A'};
    int acks = 0, restores = 0, photos = 0;
    QElapsedTimer clock;
    clock.start();
    for (int k = 1; k <= kills; ++k) {
        const int acksBeforeKill = std::uniform_int_distribution<int>(0, 3)(rng);
        const int extraMs = std::uniform_int_distribution<int>(0, 800)(rng);
        int acksThisRun = 0;
        const auto onLine = [&](const QString& line) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (line.startsWith(QLatin1String("try restore ")) && line.size() > 12) {
                possible.insert(line.back().toLatin1());
                photoAcks = PhotoShopAcks{};
            } else if (line.startsWith(QLatin1String("ack restore ")) && line.size() > 12) {
                possible = {line.back().toLatin1()};
                ++restores;
                ++acks;
                ++acksThisRun;
            } else if (line.startsWith(QLatin1String("ack backup"))) {
                if (w.size() == 4) {
                    photoAcks.lastBackup = w[2];
                    photoAcks.lastBackupMs = w[3].toLongLong();
                }
                ++acks;
                ++acksThisRun;
            } else if (line.startsWith(QLatin1String("ack photo ")) && w.size() == 4) {
                photoAcks.photos.emplace_back(w[2].toLongLong(), w[3]);
                ++photos;
                ++acks;
                ++acksThisRun;
            }
        };
        if (!runToItsStop(
                driver,
                {cuts ? "photo-backups" : "backups", home.toStdString(), std::to_string(rng())},
                model, acksThisRun, acksBeforeKill, 60000, extraMs, onLine, k, stop))
            return 1;
        // What the next start does before it opens the database.
        finishInterruptedRestore();
        const QStringList problems =
            cuts ? checkPhotoShopHome(home, possible, photoAcks) : checkBackupHome(home, possible);
        if (!problems.isEmpty()) {
            std::fprintf(stderr, "after %s %d (%d acknowledged operations):\n", qPrintable(stop), k,
                         acks);
            for (const QString& p : problems) std::fprintf(stderr, "  %s\n", qPrintable(p));
            return 1;
        }
        if (k % 10 == 0 || k == kills)
            std::printf("%d %ss, %d backups, restores and photos acknowledged, all whole\n", k,
                        qPrintable(stop), acks);
        std::fflush(stdout);
    }
    std::printf(
        "done: %d %ss, %d acknowledged (%d restores, %d photos), never a mix, nothing lost "
        "(%.1f s)\n",
        kills, qPrintable(stop), acks, restores, photos, clock.elapsed() / 1000.0);
    return 0;
}

int runCopies(const std::string& driver, const QString& work, int saves) {
    const QString file = work + QStringLiteral("/morvek.sqlite");
    const QString copy = work + QStringLiteral("/copy.sqlite");
    {
        // The schema first, so that the copier has a file to copy from the start.
        Db db = openAppConnection(file);
        runOpeningSequence(db, buildMigrationPlan());
        // A few megabytes of rows, so that each copy holds its read lock for a while, as a
        // copy of a shop with years of data does.
        db.transaction([&] {
            const QString filler(200, QLatin1Char('x'));
            for (int i = 0; i < 20000; ++i)
                writeSetting(db, QStringLiteral("copies_filler_%1").arg(i), filler);
        });
    }
    Db copier = Db::open(file);
    copier.connection().setBusyTimeout(appBusyTimeoutMs);
    int saved = 0, failed = 0, copies = 0, copyFailures = 0;
    QStringList failures;
    DriverProcess process(driver, {"saves", file.toStdString(), std::to_string(saves)});
    const auto onLine = [&](const QString& line) {
        if (line.startsWith(QLatin1String("saved "))) {
            ++saved;
        } else if (line.startsWith(QLatin1String("failed "))) {
            ++failed;
            if (failures.size() < 5) failures << line;
        }
    };
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    while (process.read(10, onLine)) {
        if (sinceCopy.elapsed() >= 300) {
            sinceCopy.restart();
            QFile::remove(copy);
            try {
                copier.execute(QStringLiteral("VACUUM INTO ?"), {copy});
                ++copies;
            } catch (const std::exception&) {
                ++copyFailures;
            }
        }
    }
    int status = 0;
    while (!process.ended(status)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("%d saves, %d failed, %d copies made (%d could not be made)\n", saved, failed,
                copies, copyFailures);
    for (const QString& f : failures) std::printf("  %s\n", qPrintable(f));
    // A run the copier never overlapped would prove nothing.
    const bool overlapped = copies >= std::max(1, saves / 100);
    if (!overlapped) std::printf("too few copies were made while saving\n");
    return saved == saves && failed == 0 && overlapped ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s DRIVER WORK-FOLDER kills|cuts|backups|backup-cuts COUNT [SEED]\n"
                     "       %s DRIVER WORK-FOLDER copies COUNT\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string driver = argv[1];
    const QString work = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const std::string mode = argv[3];
    const int count = std::atoi(argv[4]);
    // A fresh folder for every run.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    if (mode == "copies") return runCopies(driver, work, count);
    const bool cuts = mode == "cuts" || mode == "backup-cuts";
    if (mode == "kills" || mode == "cuts" || mode == "backups" || mode == "backup-cuts") {
        const std::uint64_t seed =
            argc > 5 ? std::strtoull(argv[5], nullptr, 10) : std::random_device{}();
        std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
        try {
            if (mode == "kills" || mode == "cuts") return runKills(driver, work, count, seed, cuts);
            return runBackupKills(driver, work, count, seed, cuts);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the run stopped: %s\n", e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[3]);
    return 2;
}
