/*
 * Keeps one copy of a damaged database file for each distinct damage report, and supplies the
 * wording of the question and banner about it. The report is reduced to a short hash inside the
 * copy's name, so the folder listing itself is the record of which damage was already kept. The
 * question text and the banner sentence read damagedFileState() at each call, so their wording
 * follows whether a copy is recorded there.
 */
#include "backup/DamagedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "shell/FileSystemError.h"

QString keepDamagedFileCopy(const QString& databasePath, const QDateTime& now,
                            const QString& damageReport) {
    const QString damage = QString::fromLatin1(
        QCryptographicHash::hash(damageReport.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const QFileInfo live(databasePath);
    const QString prefix = live.fileName() + QStringLiteral(".تالف-");
    const QDir folder = live.absoluteDir();
    for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files)) {
        // A ".part" name is a copy that never reached its rename, so it must not count as kept.
        if (name.endsWith(QLatin1String(".part"))) continue;
        // "<date>_<time>-<damage>", perhaps with "-<n>" after it.
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('-'));
        // The date and time contain dashes too: "2024-03-05_14-07-09-1a2b3c4d-2" splits into 2024,
        // 03, 05_14, 07, 09, 1a2b3c4d, 2, which puts the damage at index 5 with or without a
        // number after it.
        if (parts.size() >= 6 && parts.at(5) == damage) return folder.filePath(name);
    }
    const QDate d = now.date();
    const QTime t = now.time();
    const QString base = databasePath + QStringLiteral(".تالف-") + QString::number(d.year()) +
                         QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') +
                         twoDigits(d.day()) + QLatin1Char('_') + twoDigits(t.hour()) +
                         QLatin1Char('-') + twoDigits(t.minute()) + QLatin1Char('-') +
                         twoDigits(t.second()) + QLatin1Char('-') + damage;
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    const QString temporary = target + QLatin1Char('.') + randomHex6() + QStringLiteral(".part");
    copyFileSynced(databasePath, temporary);
    // Checked again because copying takes time and renameReplacing would overwrite a file that
    // took the name meanwhile.
    if (QFileInfo::exists(target)) {
        removeFileQuietly(temporary);
        throw FileSystemError(QStringLiteral("the copy's name was taken meanwhile"), target);
    }
    try {
        renameReplacing(temporary, target);
    } catch (...) {
        removeFileQuietly(temporary);
        throw;
    }
    // The rename changes the folder, not the file's contents, so the folder is synced as well.
    syncToDisk(live.absolutePath());
    return target;
}

QString damagedFileQuestionTitle() {
    return QStringLiteral("ملف البيانات فيه تلف");
}

QString damagedFileQuestionText() {
    QString text = QStringLiteral(
        "لقينا تلف في ملف البيانات. لو كملت تسجيل فيه ممكن التلف يزيد ويبوّظ بيانات تانية. "
        "الأحسن ترجّع آخر نسخة احتياطية دلوقتي.");
    if (damagedFileState().keptCopy)
        text += QStringLiteral("\n\n") +
                QStringLiteral("احتفظنا بنسخة من الملف زي ما لقيناه جنبه في مجلد المستندات.");
    return text;
}

QString keptCopySentence() {
    const std::optional<QString> copy = damagedFileState().keptCopy;
    if (!copy) return {};
    return QStringLiteral("احتفظنا بنسخة من الملف زي ما لقيناه هنا: ") +
           QDir::toNativeSeparators(*copy);
}

QString damagedFileRestoreButton() {
    return QStringLiteral("رجّع نسخة احتياطية");
}

QString damagedFileGoOnButton() {
    return QStringLiteral("كمّل في الملف ده وأنا عارف");
}
