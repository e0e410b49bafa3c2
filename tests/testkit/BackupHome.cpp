/*
 * Builds a shop database and photos on disk for backup tests, then reads files, folders and zips
 * back into maps and lists that a test can compare. The constructor fills the database first and
 * the photos after it. Folder paths come from folders_, so the path getters still work once the
 * database is closed. The zip functions stand apart from the fixture and work on a path alone: the
 * writer throws on failure, while the two readers answer with an empty result.
 */
#include "testkit/BackupHome.h"

#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <stdexcept>

#include "backup/BackupFiles.h"
#include "data/Db.h"
#include "security/SettingsStore.h"
#include "testkit/DatabaseDump.h"
#include "testkit/PhotoFiles.h"
#include "testkit/ShopRows.h"
#include "testkit/WorkerCalls.h"

BackupHome::BackupHome(const QString& shopName, int photos) {
    database_ = std::make_unique<AppDatabase>(openAppDatabase());
    runOn(*database_, [shopName](Db& db) {
        writeSetting(db, QStringLiteral("business_name"), shopName);
        const std::int64_t a = insertTestCustomer(db, QStringLiteral("أحمد سعيد"));
        insertTestCustomer(db, QStringLiteral("منى علي"));
        const std::int64_t contract = insertTestContract(db, testContractCompanion(a));
        // n runs from 1 to 3, so the months fall on 10 February, 10 March and 10 April 2024.
        for (int n = 1; n <= 3; ++n)
            insertTestInstallment(db, contract, n, QDateTime(QDate(2024, 1 + n, 10), QTime(0, 0)),
                                  100000);
        db.execute(QStringLiteral("INSERT INTO payments (contract_id, amount, paid_at, kind, "
                                  "method) VALUES (?, 100000, 1707523200, 1, 0)"),
                   {SqlValue(contract)});
        db.execute(
            QStringLiteral("INSERT INTO app_users (name, role, pin_hash, pin_salt, "
                           "active, created_at) VALUES ('المدير', 0, 'h', 's', 1, 0)"));
    });
    customerPhotosDirectory();
    // The tag joins the shop name and the number, so photos of one home differ from each other,
    // and homes with different shop names get different bytes under the same file names.
    for (int i = 1; i <= photos; ++i)
        addPhoto(QStringLiteral("عميل-%1-صورة.jpg").arg(i), shopName + QString::number(i));
}

BackupHome::~BackupHome() {
    // This body runs before the members are destroyed, so the database is closed while folders_
    // still exists.
    closeDatabase();
}

void BackupHome::closeDatabase() {
    // A second call does nothing. The object is kept after closing, so database() still refers to
    // it.
    if (database_ && !database_->isClosed()) database_->close();
}

QString BackupHome::databasePath() const {
    return folders_.documentsFile(QStringLiteral("morvek.sqlite"));
}

QString BackupHome::photosFolder() const {
    return folders_.documentsFile(QStringLiteral("صور_العملاء"));
}

QString BackupHome::backupFolderPath() const {
    return folders_.documentsFile(QStringLiteral("بيلومار-نسخ-احتياطية"));
}

QString BackupHome::addPhoto(const QString& name, const QString& tag) {
    const QString path = photosFolder() + QLatin1Char('/') + name;
    QByteArray bytes("\xFF\xD8\xFF\xE0 picture ");
    // The tag's UTF-8 bytes are repeated 200 times after a 13-byte head: the tag "A1" gives 13 +
    // 400 = 413 bytes.
    bytes += tag.toUtf8().repeated(200);
    writeBytes(path, bytes);
    return path;
}

std::map<QString, QStringList> BackupHome::dumpFile(const QString& path) {
    Db db = Db::open(path);
    // The defaults of dumpTables apply, so the audit log and the schedule row ids count as
    // differences too.
    auto out = dumpTables(db);
    db.close();
    return out;
}

std::map<QString, QByteArray> BackupHome::filesIn(const QString& folder) {
    std::map<QString, QByteArray> out;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.absoluteFilePath());
        // A file that cannot be opened is left out of the map, and a missing folder gives an empty
        // map. Subfolders are not entered.
        if (f.open(QIODevice::ReadOnly)) out[info.fileName()] = f.readAll();
    }
    return out;
}

std::map<QString, QByteArray> BackupHome::documentsTree() const {
    std::map<QString, QByteArray> out;
    const QDir root(folders_.documents());
    QDirIterator it(folders_.documents(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString key = root.relativeFilePath(path);
        if (info.isDir()) {
            // The trailing slash tells an empty folder from an empty file, since both have empty
            // content.
            out[key + QLatin1Char('/')] = QByteArray();
        } else {
            QFile f(path);
            // An unreadable file keeps its key, so a comparison still sees that it exists.
            out[key] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
        }
    }
    return out;
}

void writeTestZip(const QString& path, const std::vector<TestZipEntry>& entries) {
    int error = 0;
    QFile::remove(path);
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot make the test zip");
    // libzip reads the buffers only in zip_close and does not own them (last argument 0), so kept
    // holds the bytes until then.
    std::vector<QByteArray> kept;
    kept.reserve(entries.size());
    for (const TestZipEntry& e : entries) {
        kept.push_back(e.bytes);
        zip_source_t* source =
            zip_source_buffer(archive, kept.back().constData(), kept.back().size(), 0);
        const zip_int64_t index =
            e.name.endsWith(QLatin1Char('/'))
                ? zip_dir_add(archive, e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8)
                : zip_file_add(archive, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over the source when it succeeds, but zip_dir_add never receives it.
        // A name such as "a/" therefore frees it here, and its bytes are not written.
        if (e.name.endsWith(QLatin1Char('/'))) zip_source_free(source);
        // A repeated name also ends here, because libzip refuses it without the overwrite flag.
        if (index < 0) throw std::runtime_error("cannot add a test zip entry");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // The archive is written only now. With no entries libzip leaves no file at all.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write the test zip");
}

std::vector<TestZipListing> listTestZip(const QString& path) {
    std::vector<TestZipListing> out;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        qint64 mtime = static_cast<qint64>(st.mtime);
        zip_uint16_t length = 0;
        const zip_uint8_t* stamp = zip_file_extra_field_get_by_id(
            archive, static_cast<zip_uint64_t>(i), 0x5455, 0, &length, ZIP_FL_CENTRAL);
        // The field needs a flag byte with bit 0 set and four little-endian bytes of seconds: 01
        // 10 27 00 00 gives 0x2710 = 10000. Otherwise st.mtime stays. The top byte is widened
        // first so that its shift cannot reach an int's sign bit.
        if (stamp && length >= 5 && (stamp[0] & 1))
            mtime = stamp[1] | (stamp[2] << 8) | (stamp[3] << 16) | (qint64(stamp[4]) << 24);
        out.push_back(TestZipListing{QString::fromUtf8(st.name), st.comp_method,
                                     static_cast<std::int64_t>(st.size), mtime});
    }
    zip_discard(archive);
    return out;
}

QByteArray readTestZipEntry(const QString& path, const QString& name) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray out;
    zip_stat_t st;
    // A name that is not found leaves the result empty, just as an entry without content does.
    if (zip_stat(archive, name.toUtf8().constData(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen_index(archive, st.index, 0);
        out.resize(static_cast<qsizetype>(st.size));
        if (f) {
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_discard(archive);
    return out;
}
