#include "BackupCrashChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        const auto check = db.queryOne(QStringLiteral("PRAGMA integrity_check"));
        if (!check || check->at(0) != SqlValue(QStringLiteral("ok")))
            problems << what + QStringLiteral(": the integrity check fails");
        const auto name =
            db.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"),
                        {SqlValue(QStringLiteral("business_name"))});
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
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) out[info.fileName()] = f.readAll();
    }
    return out;
}

}  // namespace

QStringList checkBackupHome(const QString& home, const std::set<char>& possible) {
    QStringList problems;
    const QString documents = home + QStringLiteral("/Documents");
    const QString database = documents + QStringLiteral("/morvek.sqlite");
    const QString photos = documents + QStringLiteral("/صور_العملاء");

    const char live = stateOf(database, problems, QStringLiteral("the live database"));
    if (live && !possible.count(live))
        problems << QStringLiteral("the live database is state %1, which no restore asked for")
                        .arg(QLatin1Char(live));
    if (live && photosIn(photos) != backupstates::state(live).photos)
        problems << QStringLiteral("the live photos are not those of state %1: ")
                            .arg(QLatin1Char(live)) +
                        QStringList(QDir(photos).entryList(QDir::Files)).join(QLatin1Char(' '));
    for (const QString& left :
         {database + QStringLiteral(".استعادة"), database + QStringLiteral(".استعادة-جارية"),
          photos + QStringLiteral(".استعادة"), photos + QStringLiteral(".قديمة")})
        if (QFileInfo::exists(left))
            problems << QStringLiteral("left beside the live files: ") + left;

    const QString scratch = home + QStringLiteral("/check.sqlite");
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
