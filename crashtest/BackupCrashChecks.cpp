/*
 * Inspects a shop's home folder and returns the problems found as text, an empty list meaning that
 * each check passed. Both entry points identify the live database as state A or B by its shop
 * name, compare the photos with that state, look for restore leftovers, then unpack the listed
 * backups' databases to a scratch file and judge them likewise. One variant allows for photos and
 * backups added since and acknowledged; the other demands exactly the state's own photo set. The
 * helpers append to a shared problem list rather than stopping, so one run can report several
 * faults.
 */
#include "BackupCrashChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "BackupStates.h"
#include "backup/BackupFiles.h"
#include "backup/BackupZip.h"
#include "backup/RestoreBackup.h"
#include "data/Db.h"

namespace {

// Which state a database file holds, by its shop name; 0 for neither.
char stateOf(const QString& file, QStringList& problems, const QString& what) {
    try {
        Db db = Db::open(file);
        // SQLite answers a sound database with the single row "ok". Anything else is noted, but
        // the shop name is still read, so a state can be returned together with a problem.
        const auto check = db.queryOne(QStringLiteral("PRAGMA integrity_check"));
        if (!check || check->at(0) != SqlValue(QStringLiteral("ok")))
            problems << what + QStringLiteral(": the integrity check fails");
        const auto name =
            db.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"),
                        {SqlValue(QStringLiteral("business_name"))});
        // A missing row gives an empty shop name, which is left to the comparison below. A value
        // that is not text makes std::get throw, and the file is then reported as unreadable.
        const QString shop = name ? std::get<QString>(name->at(0)) : QString();
        for (char which : {'A', 'B'})
            if (shop == backupstates::state(which).shopName) return which;
        problems << what + QStringLiteral(": a shop of neither state: ") + shop;
    } catch (const std::exception& e) {
        problems << what + QStringLiteral(": cannot be read: ") + QString::fromUtf8(e.what());
    }
    return 0;
}

std::map<QString, QByteArray> photosIn(const QString& folder) {
    std::map<QString, QByteArray> out;
    // Hidden files are included so that a stray one also makes the map differ from the expected
    // one. A missing folder gives an empty map.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.absoluteFilePath());
        // A file that cannot be opened is left out, so a comparison sees it as missing.
        if (f.open(QIODevice::ReadOnly)) out[info.fileName()] = f.readAll();
    }
    return out;
}

QString fileNameOf(const QString& path) {
    // Takes what follows the last separator of either kind. For "C:\a/b.jpg" the positions are 4
    // and 2, so the name starts at 5: "b.jpg". Without a separator both are -1, and -1 + 1 = 0
    // keeps the whole path.
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\')) + 1);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file names the database's rows give for photos.
std::vector<QString> photosNamedIn(const QString& database) {
    // Null and empty paths are skipped, while duplicates stay, since UNION ALL does not merge
    // rows. Database exceptions are left to the caller.
    std::vector<QString> names;
    Db db = Db::open(database);
    for (const ResultRow& row : db.query(QStringLiteral(
             "SELECT photo_path FROM customers UNION ALL SELECT id_front_path FROM customers "
             "UNION ALL SELECT id_back_path FROM customers UNION ALL SELECT path FROM "
             "extra_photos")))
        if (const auto* text = std::get_if<QString>(&row.at(0)))
            if (!text->isEmpty()) names.push_back(fileNameOf(*text));
    return names;
}

// Whether the bytes are what a photo of that name must hold in a shop of the state.
bool wholePhoto(const QString& name, const QByteArray& bytes, char state,
                const std::vector<QByteArray>& pictures) {
    const auto own = backupstates::state(state).photos;
    // A photo belonging to the state must match its own bytes; any other name counts as added
    // later and may hold any one of the source pictures.
    if (const auto it = own.find(name); it != own.end()) return bytes == it->second;
    return std::find(pictures.begin(), pictures.end(), bytes) != pictures.end();
}

// The state's database: sound, with no broken reference; its state, 0 when neither.
char soundState(const QString& file, QStringList& problems, const QString& what) {
    // The state comes from the shop name alone: broken references add problems but do not turn it
    // into 0, so callers go on to check the photos.
    const char which = stateOf(file, problems, what);
    try {
        Db db = Db::open(file);
        for (const ResultRow& row : db.query(QStringLiteral("PRAGMA foreign_key_check")))
            problems << what + QStringLiteral(": a broken reference in ") +
                            std::get<QString>(row.at(0));
    } catch (const std::exception& e) {
        problems << what + QStringLiteral(": cannot be read: ") + QString::fromUtf8(e.what());
    }
    return which;
}

// What a restore stages or sets aside beside the live files, found still there.
void noteLeftBesideTheLiveFiles(const QString& database, const QString& photos,
                                QStringList& problems) {
    for (const QString& left :
         {database + QStringLiteral(".استعادة"), database + QStringLiteral(".استعادة-جارية"),
          photos + QStringLiteral(".استعادة"), photos + QStringLiteral(".قديمة")})
        if (QFileInfo::exists(left))
            problems << QStringLiteral("left beside the live files: ") + left;
}

}  // namespace

QStringList checkPhotoShopHome(const QString& home, const std::set<char>& possible,
                               const PhotoShopAcks& acks) {
    QStringList problems;
    const QString documents = home + QStringLiteral("/Documents");
    const QString database = documents + QStringLiteral("/morvek.sqlite");
    const QString photos = documents + QStringLiteral("/صور_العملاء");
    std::vector<QByteArray> pictures;
    // Source pictures are numbered from 1, so the bound is inclusive.
    for (int i = 1; i <= backupstates::sourceCount; ++i)
        pictures.push_back(contentOf(backupstates::sourcePicture(home, i)));

    const char live = soundState(database, problems, QStringLiteral("the live database"));
    if (live && !possible.count(live))
        problems << QStringLiteral("the live database is state %1, which no restore asked for")
                        .arg(QLatin1Char(live));
    // Without a known state there is nothing to compare the photos with, and soundState has
    // already noted why.
    if (live) {
        try {
            for (const QString& name : photosNamedIn(database)) {
                const QString file = photos + QLatin1Char('/') + name;
                if (!QFileInfo(file).isFile())
                    problems << QStringLiteral("the live photo %1 is missing").arg(name);
                else if (!wholePhoto(name, contentOf(file), live, pictures))
                    problems << QStringLiteral("the live photo %1 is not whole (%2 bytes)")
                                    .arg(name)
                                    .arg(QFileInfo(file).size());
            }
            Db db = Db::open(database);
            // An acknowledged photo must still have its row for that customer. The slash in the
            // pattern anchors the whole file name: "%/7.jpg" matches "x/7.jpg" but not "x/17.jpg".
            for (const auto& [customer, name] : acks.photos)
                if (!db.queryOne(QStringLiteral("SELECT 1 FROM extra_photos WHERE customer_id = ? "
                                                "AND path LIKE ?"),
                                 {customer, QStringLiteral("%/") + name}))
                    problems << QStringLiteral("the acknowledged photo %1 lost its row").arg(name);
        } catch (const std::exception& e) {
            problems << QStringLiteral("the live rows cannot be read: ") +
                            QString::fromUtf8(e.what());
        }
        // Finding a photo of the other state means that two shops were mixed. Only names are
        // compared, so this relies on the two states sharing no photo name.
        const char other = live == 'A' ? 'B' : 'A';
        for (const auto& [name, bytes] : backupstates::state(other).photos)
            if (QFileInfo::exists(photos + QLatin1Char('/') + name))
                problems << QStringLiteral("a photo of state %1 among those of state %2: %3")
                                .arg(QString(QLatin1Char(other)), QString(QLatin1Char(live)), name);
    }
    noteLeftBesideTheLiveFiles(database, photos, problems);

    const QString scratch = home + QStringLiteral("/check.sqlite");
    const QString scratchPhoto = home + QStringLiteral("/check.photo");
    // Starts true when no backup was acknowledged, so it can only end false when acks.lastBackup
    // has a value; the final message depends on that when it dereferences it.
    bool lastOrNewer = !acks.lastBackup;
    try {
        for (const BackupFile& b : listBackups()) {
            const QString name = QFileInfo(b.file).fileName();
            // The acknowledged backup may have been replaced, but only by a strictly later one:
            // with lastBackupMs at 5000, another file counts from 5001. This is decided before the
            // archive is opened; whether it is whole is judged separately below.
            if (acks.lastBackup &&
                (name == *acks.lastBackup || b.modifiedAt.toMSecsSinceEpoch() > acks.lastBackupMs))
                lastOrNewer = true;
            // Each archive has its own try, so a damaged one is noted and the next is still
            // checked.
            try {
                const BackupArchive archive(b.file);
                // Clears the previous archive's database first, so that it cannot be judged in
                // place of this one.
                QFile::remove(scratch);
                archive.extractDatabase(scratch);
                validateRestoreCandidate(scratch);
                const char which = soundState(scratch, problems, name);
                if (!which) continue;
                // Holds pointers to the archive's own photo entries, so the archive must outlive
                // the map. If a base name occurs twice, the last entry wins.
                std::map<QString, const BackupArchive::Photo*> packed;
                for (const BackupArchive::Photo& p : archive.photos()) packed[p.baseName] = &p;
                // Goes from the rows to the archive: each photo named in the database must be
                // packed and whole. Packed photos that no row names are not reported.
                for (const QString& photo : photosNamedIn(scratch)) {
                    const auto it = packed.find(photo);
                    if (it == packed.end()) {
                        problems << name + QStringLiteral(": the photo %1 is not in it").arg(photo);
                        continue;
                    }
                    // Removed before each extraction, so that the bytes compared are never those
                    // of the photo before.
                    QFile::remove(scratchPhoto);
                    archive.extractPhoto(*it->second, scratchPhoto);
                    if (!wholePhoto(photo, contentOf(scratchPhoto), which, pictures))
                        problems << name + QStringLiteral(": its photo %1 is not whole").arg(photo);
                }
            } catch (const std::exception& e) {
                problems << name + QStringLiteral(": not a whole backup: ") +
                                QString::fromUtf8(e.what());
            }
        }
    } catch (const std::exception& e) {
        problems << QStringLiteral("the backups cannot be listed: ") + QString::fromUtf8(e.what());
    }
    if (!lastOrNewer)
        problems << QStringLiteral("the acknowledged backup %1 is gone, and no newer one is there")
                        .arg(*acks.lastBackup);
    // Reached after failures too, since both try blocks above catch them, so the scratch files do
    // not stay in the home.
    QFile::remove(scratch);
    QFile::remove(scratchPhoto);
    return problems;
}

QStringList checkBackupHome(const QString& home, const std::set<char>& possible) {
    QStringList problems;
    const QString documents = home + QStringLiteral("/Documents");
    const QString database = documents + QStringLiteral("/morvek.sqlite");
    const QString photos = documents + QStringLiteral("/صور_العملاء");

    const char live = stateOf(database, problems, QStringLiteral("the live database"));
    if (live && !possible.count(live))
        problems << QStringLiteral("the live database is state %1, which no restore asked for")
                        .arg(QLatin1Char(live));
    // Compares names and bytes as whole maps, so a missing, changed or extra file each counts as a
    // problem.
    if (live && photosIn(photos) != backupstates::state(live).photos)
        problems << QStringLiteral("the live photos are not those of state %1: ")
                            .arg(QLatin1Char(live)) +
                        QStringList(QDir(photos).entryList(QDir::Files)).join(QLatin1Char(' '));
    noteLeftBesideTheLiveFiles(database, photos, problems);

    const QString scratch = home + QStringLiteral("/check.sqlite");
    // The listing stands outside the try, so an exception from listBackups() goes to the caller
    // instead of into the list.
    for (const BackupFile& b : listBackups()) {
        const QString name = QFileInfo(b.file).fileName();
        try {
            const BackupArchive archive(b.file);
            QFile::remove(scratch);
            archive.extractDatabase(scratch);
            validateRestoreCandidate(scratch);
            const char which = stateOf(scratch, problems, name);
            if (!which) continue;
            std::map<QString, QByteArray> packed;
            // The values are left empty on both sides, so the comparison is of names only: {1.jpg,
            // 2.jpg} against {1.jpg} differs, while the packed bytes are not looked at.
            for (const BackupArchive::Photo& p : archive.photos()) packed[p.baseName] = {};
            std::map<QString, QByteArray> expected;
            for (const auto& [photo, bytes] : backupstates::state(which).photos)
                expected[photo] = {};
            if (packed != expected)
                problems << name + QStringLiteral(": its photos are not those of its state");
        } catch (const std::exception& e) {
            problems << name + QStringLiteral(": not a whole backup: ") +
                            QString::fromUtf8(e.what());
        }
    }
    QFile::remove(scratch);
    return problems;
}
