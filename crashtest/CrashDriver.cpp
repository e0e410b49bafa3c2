// The crash test's driver: performs the program's own operations on a shop file through the real
// database layer, with the program's connection settings, and prints one line per operation
// right after its commit. The supervisor kills it at random moments and holds the file to those
// lines.
//
//     pellomar_crash_driver work FILE SEED       operations until killed, with the automatic
//                                                backup's online copy of the file made in steps
//                                                between them (snapshot-*.sqlite beside FILE)
//     pellomar_crash_driver saves FILE COUNT     COUNT settings saves 10 ms apart, one line each
//     pellomar_crash_driver prepare-backups HOME 0
//                                                the two shops of the backup phase, in HOME
//     pellomar_crash_driver backups HOME SEED    backups and restores of the two shops, until
//                                                killed
//     pellomar_crash_driver photo-backups HOME SEED
//                                                the same with extra photos of the customers
//                                                stored between them, as the customer file
//                                                stores them, and automatic backups made
//                                                through the live connection while photos are
//                                                stored
//
// Lines (UTF-8, one write each, so a kill never leaves half a line):
//     ack customer ID
//     ack note CUSTOMER SERIAL
//     ack sale CONTRACT MONTHS DOWN
//     ack payment CONTRACT INSTALLMENT-PAYMENT LATE-FEE-PAYMENT   (0 for none)
//     try undo PAYMENT                                            (before the transaction)
//     ack undo PAYMENT
//     ack setting SERIAL
//     ack copy NAME                                               (a copy finished, in place as
//                                                                  NAME beside FILE)
//     saved N | failed N TEXT                                     (saves mode)
//     ack backup | try restore X | ack restore X | ready          (backup modes; X is A or B)
//     ack backup NAME MS                                          (photo-backups: the zip's
//                                                                  name and modification time)
//     ack photo CUSTOMER NAME                                     (photo-backups: an extra
//                                                                  photo, its file and its row)
//
// With the environment naming an image folder (DurableImage.h), every sync of the process is
// recorded there, for the supervisor to rebuild what a power cut leaves.
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "BackupStates.h"
#include "CrashLines.h"
#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/CreateBackup.h"
#include "backup/RestoreBackup.h"
#include "customers/CustomerPhotos.h"
#include "customers/CustomerWrites.h"
#include "data/AppConnection.h"
#include "data/AppDatabase.h"
#include "data/CompanionForms.h"
#include "data/Companions.h"
#include "data/DatabaseConnection.h"
#include "data/FieldValues.h"
#include "data/Migrations.h"
#include "data/OnlineCopy.h"
#include "data/QueryHelpers.h"
#include "data/Schema.h"
#include "engine/Plan.h"
#include "engine/PostPayment.h"
#include "engine/UndoPayment.h"
#include "platform/Platform.h"
#include "sales/CreateSale.h"
#include "security/SettingsStore.h"

namespace {

const QString user = QStringLiteral("المدير");

void say(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // One write of a short line: the pipe takes it whole or not at all.
    if (::write(STDOUT_FILENO, bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
        std::exit(3);
}

// A serial above the one stored (so a later write is always told from an earlier one, even
// when the clock steps back between runs): microseconds of the wall clock as a rule.
std::int64_t serialAfter(const std::optional<ResultRow>& stored) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const auto* text = stored ? std::get_if<QString>(&stored->at(0)) : nullptr;
    const std::optional<std::int64_t> last = text ? crashlines::serialOf(*text) : std::nullopt;
    return last ? std::max(now, *last + 1) : now;
}

class Driver {
  public:
    Driver(Db& db, std::uint64_t seed) : db_(db), rng_(seed) {}

    void step() {
        const int pick = between(1, 100);
        if (pick <= 10 || count(QStringLiteral("customers")) == 0) return addCustomer();
        if (pick <= 16) return writeNote();
        if (pick <= 32 || activeContracts() == 0) return sell();
        if (pick <= 70) return pay();
        if (pick <= 85) return undo();
        return saveSetting();
    }

  private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::int64_t count(const QString& table) {
        const auto row = db_.queryOne(QStringLiteral("SELECT count(*) FROM ") + table);
        return std::get<std::int64_t>(row->at(0));
    }
    std::int64_t activeContracts() {
        const auto row = db_.queryOne(
            QStringLiteral("SELECT count(*) FROM contracts WHERE status = ? AND sale_kind = ?"),
            {toSqlValue(ContractStatusKind::active), toSqlValue(SaleKind::installment)});
        return std::get<std::int64_t>(row->at(0));
    }
    // The id at a random place among the rows the query gives.
    std::optional<std::int64_t> randomId(const QString& sql, const Db::Binds& binds = {}) {
        const std::vector<ResultRow> rows = db_.query(sql, binds);
        if (rows.empty()) return std::nullopt;
        const int at = between(0, static_cast<int>(rows.size()) - 1);
        return std::get<std::int64_t>(rows[static_cast<std::size_t>(at)].at(0));
    }

    void addCustomer() {
        CustomersCompanion c;
        c.name = QStringLiteral("عميل %1").arg(between(1, 1000000));
        c.phone1 = QStringLiteral("0100%1").arg(between(1000000, 9999999));
        const std::int64_t id = db_.insert(schema::customers(), columnValues(c));
        say(crashlines::customer(id));
    }

    void writeNote() {
        const auto id = randomId(QStringLiteral("SELECT id FROM customers"));
        if (!id) return;
        const std::int64_t serial = db_.transaction([&] {
            const std::int64_t next = serialAfter(
                db_.queryOne(QStringLiteral("SELECT notes FROM customers WHERE id = ?"), {*id}));
            setCustomerNote(db_, *id, crashlines::noteText(next));
            return next;
        });
        say(crashlines::note(*id, serial));
    }

    void sell() {
        const auto customer = randomId(QStringLiteral("SELECT id FROM customers"));
        if (!customer) return;
        PlanInput in;
        in.cost = 1000 * between(100, 2000);
        in.marginType = MarginType::percent;
        in.marginValue = 20;
        in.months = between(3, 12);
        in.downPayment = between(0, 1) ? in.cost / 10 : 0;
        in.interestMode = InterestMode::totalPercent;
        in.roundingUnit = 100;
        const PlanResult plan = computePlan(in);
        const QDateTime saleDate = QDate::currentDate().addDays(-between(20, 700)).startOfDay();
        const std::int64_t id = createSale(db_, user, *customer, QStringLiteral("تلاجة"),
                                           std::nullopt, between(1, 28), in, plan, saleDate);
        say(crashlines::sale(id, in.months, plan.downPayment));
    }

    void pay() {
        const auto contract =
            randomId(QStringLiteral("SELECT id FROM contracts WHERE status = ? AND sale_kind = ?"),
                     {toSqlValue(ContractStatusKind::active), toSqlValue(SaleKind::installment)});
        if (!contract) return;
        const std::vector<InstallmentRow> rows = installmentsOfContract(db_, *contract);
        const QDateTime now = QDateTime::currentDateTime();
        std::int64_t remaining = 0;
        std::optional<std::int64_t> overdue;
        for (const InstallmentRow& r : rows) {
            if (r.settled) continue;
            remaining += r.amountDue - r.amountPaid;
            if (!overdue && r.dueDate < now) overdue = r.number;
        }
        if (remaining <= 0) return;
        const std::int64_t amount =
            between(0, 3) == 0 ? remaining : 1 + rng_() % static_cast<std::uint64_t>(remaining);
        std::int64_t lateFee = 0;
        std::vector<LateFeeItem> items;
        if (overdue && between(0, 1)) {
            lateFee = 100 * between(1, 50);
            items.push_back(LateFeeItem{*overdue, 1, lateFee});
        }
        // The ids of the rows this payment adds, read inside its own transaction.
        const auto [installment, fee] = db_.transaction([&] {
            const std::int64_t before = maxPaymentId();
            collectPayment(db_, amount, user, *contract, items, std::nullopt, lateFee,
                           PaymentMethod::cash, now);
            std::int64_t installmentId = 0, feeId = 0;
            for (const ResultRow& r : db_.query(
                     QStringLiteral("SELECT id, kind FROM payments WHERE id > ?"), {before})) {
                const auto id = std::get<std::int64_t>(r.at(0));
                if (r.at(1) == toSqlValue(PaymentKind::lateFee))
                    feeId = id;
                else
                    installmentId = id;
            }
            return std::pair{installmentId, feeId};
        });
        if (installment || fee) say(crashlines::payment(*contract, installment, fee));
    }

    std::int64_t maxPaymentId() {
        const auto row = db_.queryOne(QStringLiteral("SELECT coalesce(max(id), 0) FROM payments"));
        return std::get<std::int64_t>(row->at(0));
    }

    // Undoes the newest installment or late-fee payment of a contract (what the undo allows).
    void undo() {
        const SqlValue installment = toSqlValue(PaymentKind::installment);
        const SqlValue fee = toSqlValue(PaymentKind::lateFee);
        const auto contract = randomId(
            QStringLiteral("SELECT DISTINCT contract_id FROM payments WHERE kind IN (?, ?)"),
            {installment, fee});
        if (!contract) return;
        const auto row = db_.queryOne(
            QStringLiteral("SELECT max(id) FROM payments WHERE contract_id = ? AND kind IN (?, ?)"),
            {*contract, installment, fee});
        const auto payment = std::get<std::int64_t>(row->at(0));
        say(crashlines::tryUndo(payment));
        if (!undoPayment(db_, payment, user)) say(crashlines::undone(payment));
    }

    void saveSetting() {
        const QString key = QStringLiteral("business_name");
        const std::int64_t serial = db_.transaction([&] {
            const std::int64_t next = serialAfter(db_.queryOne(
                QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {key}));
            writeSetting(db_, key, crashlines::settingText(next));
            return next;
        });
        say(crashlines::setting(serial));
    }

    Db& db_;
    std::mt19937_64 rng_;
};

int work(const QString& file, std::uint64_t seed) {
    Db db = openAppConnection(file);
    runOpeningSequence(db, buildMigrationPlan());
    Driver driver(db, seed);
    // Copies of the live file as the automatic backup makes them: on the same connection, a few
    // pages at a time between the writes, so that kills land in copies and in writes made while
    // a copy is under way. A copy done is renamed into place and acknowledged.
    const QString folder = QFileInfo(file).absolutePath();
    const QString partial = folder + QStringLiteral("/snapshot.tmp");
    QFile::remove(partial);
    int made = 0;
    std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
    std::unique_ptr<OnlineCopy> copy;
    for (;;) {
        driver.step();
        if (!copy && rng() % 3 == 0) {
            QFile::remove(partial);
            copy = std::make_unique<OnlineCopy>(db.connection(), partial);
        }
        if (!copy) continue;
        // About a third of the file per step.
        const auto pages =
            std::get<std::int64_t>(db.queryOne(QStringLiteral("PRAGMA page_count"))->at(0));
        if (!copy->step(static_cast<int>(std::max<std::int64_t>(4, pages / 3)))) continue;
        copy.reset();
        const QString name = QStringLiteral("snapshot-%1-%2.sqlite").arg(seed).arg(++made);
        const QString done = folder + QLatin1Char('/') + name;
        // Kept as a backup is kept: its content durable before the rename, the rename before
        // the acknowledgement.
        syncToDisk(partial);
        if (::rename(partial.toLocal8Bit().constData(), done.toLocal8Bit().constData()) != 0)
            throw std::runtime_error("cannot put the copy in place");
        syncToDisk(folder);
        say(QStringLiteral("ack copy ") + name);
    }
}

int saves(const QString& file, int count) {
    Db db = openAppConnection(file);
    runOpeningSequence(db, buildMigrationPlan());
    for (int i = 1; i <= count; ++i) {
        try {
            writeSetting(db, QStringLiteral("business_name"), crashlines::settingText(i));
            say(QStringLiteral("saved %1").arg(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } catch (const std::exception& e) {
            say(QStringLiteral("failed %1 ").arg(i) + QString::fromUtf8(e.what()));
        }
    }
    return 0;
}

// Runs the event loop until the task ends; its result, or its error rethrown.
template <class T>
T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

void finish(QCoro::Task<void> task) {
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    finish(wrapped(std::move(task)));
}

BackupFile fileOf(const QString& path) {
    return BackupFile{path, QDateTime::currentDateTime(), QFileInfo(path).size()};
}

// Makes the live files those of the state, then a zip of them kept under states/. Each photo
// is a customer's, named by that customer's row.
void makeState(const QString& home, char which) {
    const backupstates::State state = backupstates::state(which);
    const QString photos = customerPhotosDirectory();
    {
        Db db = openAppConnection(databaseFile());
        runOpeningSequence(db, buildMigrationPlan());
        writeSetting(db, QStringLiteral("business_name"), state.shopName);
        db.execute(QStringLiteral("DELETE FROM extra_photos"));
        db.execute(QStringLiteral("DELETE FROM customers"));
        for (const auto& [name, bytes] : state.photos) {
            CustomersCompanion c;
            c.name = QStringLiteral("عميل ") + name;
            c.photoPath = OptText(photos + QLatin1Char('/') + name);
            db.insert(schema::customers(), columnValues(c));
        }
    }
    for (const QString& old : QDir(photos).entryList(QDir::Files))
        QFile::remove(photos + '/' + old);
    for (const auto& [name, bytes] : state.photos) {
        QFile f(photos + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write a photo");
    }
    const BackupFile made = finish(createBackup(BackupOptions{.prune = false}));
    QDir().mkpath(home + QStringLiteral("/states"));
    QFile::remove(backupstates::stateZip(home, which));
    if (!QFile::rename(made.file, backupstates::stateZip(home, which)))
        throw std::runtime_error("cannot keep the state's zip");
}

int prepareBackups(const QString& home) {
    makeState(home, 'A');
    makeState(home, 'B');
    // The pictures a customer's extra photos are picked from.
    QDir().mkpath(backupstates::sourcesFolder(home));
    for (int i = 1; i <= backupstates::sourceCount; ++i) {
        QImage picture(8 * i, 6 * i, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(40 * i, 200, 200));
        if (!picture.save(backupstates::sourcePicture(home, i), "PNG"))
            throw std::runtime_error("cannot write a picture");
    }
    finish(restoreBackup(fileOf(backupstates::stateZip(home, 'A'))));
    say(QStringLiteral("ready"));
    return 0;
}

// An extra photo of a random customer, stored and named by its row as the customer file does.
void addExtraPhoto(const QString& home, std::mt19937_64& rng) {
    Db db = openAppConnection(databaseFile());
    const std::vector<ResultRow> customers = db.query(QStringLiteral("SELECT id FROM customers"));
    if (customers.empty()) return;
    const auto customer = std::get<std::int64_t>(customers[rng() % customers.size()].at(0));
    const int source = 1 + static_cast<int>(rng() % backupstates::sourceCount);
    const QString stored =
        finish(storePickedExtraPhoto(customer, backupstates::sourcePicture(home, source)));
    insertExtraPhoto(db, customer, stored);
    say(QStringLiteral("ack photo %1 ").arg(customer) + QFileInfo(stored).fileName());
}

// An automatic backup as a write brings it: its snapshot through the live connection's hook, in
// steps on the database worker, with extra photos stored and their rows written through that
// connection while the copy is under way.
QCoro::Task<void> backupDuringWrites(const QString& home, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    AppDatabase database(openAppDatabase());
    setBackupSnapshotHook(database);
    auto listing =
        database.run([](Db& db) { return db.query(QStringLiteral("SELECT id FROM customers")); });
    const std::vector<ResultRow> customers = co_await listing;
    auto backup = createBackup(BackupOptions{.kind = backupkind::automatic});
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0 && !customers.empty(); --n) {
        const auto customer = std::get<std::int64_t>(customers[rng() % customers.size()].at(0));
        const int source = 1 + static_cast<int>(rng() % backupstates::sourceCount);
        auto storing = storePickedExtraPhoto(customer, backupstates::sourcePicture(home, source));
        const QString stored = co_await std::move(storing);
        auto inserting = insertExtraPhoto(database, customer, stored);
        co_await inserting;
        say(QStringLiteral("ack photo %1 ").arg(customer) + QFileInfo(stored).fileName());
    }
    const BackupFile made = co_await std::move(backup);
    say(QStringLiteral("ack backup ") + QFileInfo(made.file).fileName() +
        QStringLiteral(" %1").arg(QFileInfo(made.file).lastModified().toMSecsSinceEpoch()));
    database.close();
}

int backups(const QString& home, std::uint64_t seed, bool photos) {
    finishInterruptedRestore();
    std::mt19937_64 rng(seed);
    for (;;) {
        if (photos && std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
            addExtraPhoto(home, rng);
        } else if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
            const char which = std::uniform_int_distribution<int>(0, 1)(rng) ? 'B' : 'A';
            say(QStringLiteral("try restore ") + QLatin1Char(which));
            finish(restoreBackup(fileOf(backupstates::stateZip(home, which))));
            say(QStringLiteral("ack restore ") + QLatin1Char(which));
        } else {
            const bool automatic = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
            if (photos && automatic) {
                finish(backupDuringWrites(home, rng()));
                continue;
            }
            const BackupFile made = finish(createBackup(
                BackupOptions{.kind = automatic ? backupkind::automatic : backupkind::manual}));
            if (photos)
                say(QStringLiteral("ack backup ") + QFileInfo(made.file).fileName() +
                    QStringLiteral(" %1").arg(
                        QFileInfo(made.file).lastModified().toMSecsSinceEpoch()));
            else
                say(QStringLiteral("ack backup"));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s work FILE SEED | saves FILE COUNT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    try {
        if (mode == "prepare-backups" || mode == "backups" || mode == "photo-backups") {
            QCoreApplication app(argc, argv);
            Platform::setKnownFolders(std::make_shared<RootedKnownFolders>(file));
            QDir().mkpath(file + QStringLiteral("/Documents"));
            if (mode == "prepare-backups") return prepareBackups(file);
            return backups(file, std::strtoull(argv[3], nullptr, 10), mode == "photo-backups");
        }
        if (mode == "work") return work(file, std::strtoull(argv[3], nullptr, 10));
        if (mode == "saves") return saves(file, std::atoi(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "driver stopped: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
