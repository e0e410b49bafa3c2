/*
 * Finds the program's folders under Documents, lists the backups kept there, and builds and reads
 * their names. Documents is asked of the platform afresh when a path is needed; the one changing
 * state is the remembered photos folder, shared between threads under a mutex. Listing filters by
 * name, then by file type, and sorts newest first, and the newest-backup functions pick from that
 * order. Names made by backupZipName are read back by backupNameTime and isRecognisedBackupName,
 * so a change of format must be made in all three.
 */
#include "backup/BackupFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/Platform.h"
#include "shell/FileSystemError.h"
#include "shell/MoneyText.h"

namespace {

std::mutex& photosFolderMutex() {
    static std::mutex m;
    return m;
}

// Use the returned reference only while holding photosFolderMutex. The value is empty until
// customerPhotosDirectory first succeeds.
std::optional<QString>& photosFolderPath() {
    static std::optional<QString> path;
    return path;
}

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString documentsFolder() {
    const auto documents = Platform::knownFolders().documents();
    if (!documents) throw std::runtime_error("مش لاقيين مجلد المستندات على الجهاز.");
    return *documents;
}

// The folder of that name in Documents, made with its parents when missing.
QString documentsFolderMade(const QString& name, const char* what) {
    const QString folder = documentsFolder() + QLatin1Char('/') + name;
    if (!QFileInfo(folder).isDir()) {
        std::error_code error;
        std::filesystem::create_directories(nativePath(folder), error);
        // The path is looked at again, so that success means a folder really is there. One that
        // another thread made meanwhile passes too.
        if (error || !QFileInfo(folder).isDir())
            throw FileSystemError(QString::fromLatin1(what) + QStringLiteral(": ") +
                                      QString::fromStdString(error.message()),
                                  folder, fileFailureCause(error));
    }
    return folder;
}

bool endsWithNoCase(const QString& text, const char* ending) {
    return text.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

}  // namespace

QString backupFolder() {
    return documentsFolderMade(QStringLiteral("بيلومار-نسخ-احتياطية"),
                               "cannot make the backup folder");
}

QString customerPhotosDirectory() {
    const QString folder =
        documentsFolderMade(QStringLiteral("صور_العملاء"), "cannot make the photos folder");
    // canonicalFilePath resolves links but gives an empty string for a path that does not exist;
    // the cleaned path is remembered in that case.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    std::lock_guard lock(photosFolderMutex());
    photosFolderPath() = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    // The caller's copy is built before the lock is released, since the return value is made
    // before local objects are destroyed.
    return *photosFolderPath();
}

// After a failure the path remembered earlier, or none, stays as it was.
void customerPhotosDirectoryQuietly() {
    try {
        customerPhotosDirectory();
    } catch (...) {
    }
}

std::optional<QString> knownCustomerPhotosDirectory() {
    std::lock_guard lock(photosFolderMutex());
    return photosFolderPath();
}

QString databaseFile() {
    return documentsFolder() + QLatin1Char('/') + backupDatabaseEntry;
}

// A ".sqlite" name counts whatever its stem, while a ".zip" needs a known beginning:
// "holiday.sqlite" is recognised, "holiday.zip" is not. The hand-over file has a test of its own
// because its name begins with none of the prefixes. fromDrivePrefix already ends in an
// underscore, so none is added to it.
bool isRecognisedBackupName(const QString& baseName) {
    if (endsWithNoCase(baseName, ".sqlite")) return true;
    if (!endsWithNoCase(baseName, ".zip")) return false;
    if (baseName == handoverZipName) return true;
    static const QString prefixes[] = {backupkind::manual + QLatin1Char('_'),
                                       backupkind::automatic + QLatin1Char('_'),
                                       backupkind::safetyCopy + QLatin1Char('_'),
                                       backupkind::handover + QLatin1Char('_'), fromDrivePrefix};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const QString& p) { return baseName.startsWith(p); });
}

// Makes the folder when it is missing, through backupFolder, so a listing before the first backup
// is empty and not an error.
std::vector<BackupFile> listBackups() {
    const QString folder = backupFolder();
    std::vector<BackupFile> out;
    std::error_code error;
    std::filesystem::directory_iterator it(nativePath(folder), error);
    if (error)
        throw FileSystemError(QStringLiteral("cannot list the backup folder: ") +
                                  QString::fromStdString(error.message()),
                              folder, fileFailureCause(error));
    for (const std::filesystem::directory_entry& entry : it) {
        const QString name = QString::fromStdU16String(entry.path().filename().u16string());
        // The name is checked before the status, so that an unrelated file whose status cannot be
        // read does not fail the whole listing.
        if (!isRecognisedBackupName(name)) continue;
        const auto status = entry.symlink_status(error);
        if (error == std::errc::no_such_file_or_directory) continue;  // gone meanwhile
        if (error)
            throw FileSystemError(QStringLiteral("cannot read a backup's status: ") +
                                      QString::fromStdString(error.message()),
                                  name, fileFailureCause(error));
        if (status.type() != std::filesystem::file_type::regular) continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (!info.exists()) continue;  // gone meanwhile
        out.push_back(BackupFile{path, info.lastModified(), info.size()});
    }
    // Stable, so files with equal times stay in the order the directory gave them.
    std::stable_sort(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.modifiedAt > b.modifiedAt;
    });
    return out;
}

std::optional<BackupFile> newestBackup() {
    const auto all = listBackups();
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::optional<BackupFile> newestRegularBackup() {
    for (const BackupFile& b : listBackups())
        if (!isSafetyCopy(b)) return b;
    return std::nullopt;
}

std::optional<BackupFile> newestLocalBackup() {
    const auto all = listBackups();
    for (const BackupFile& b : all)
        if (!isSafetyCopy(b)) return b;
    if (all.empty()) return std::nullopt;
    return all.front();
}

bool isSqliteBackup(const BackupFile& backup) {
    return backup.file.toLower().endsWith(QLatin1String(".sqlite"));
}

bool isPhotoCopyName(const QString& baseName) {
    return baseName.startsWith(photoCopyPrefix) && baseName.endsWith(photoCopySuffix);
}

// Tests the beginning of the base name, so a name that puts fromDrivePrefix before the safety-copy
// word does not count as one.
bool isSafetyCopy(const BackupFile& backup) {
    return QFileInfo(backup.file).fileName().startsWith(backupkind::safetyCopy);
}

// Searches the whole name, because numberedBackupName puts its "-2" after the mark.
bool isDamagedSourceBackup(const BackupFile& backup) {
    return QFileInfo(backup.file).fileName().contains(damagedSourceMark);
}

// The parts are padded because backupNameTime reads fixed widths: month 3, day 7 at 9:05:03 gives
// "03-07_09-05-03". Dashes separate the time because Windows does not allow colons in file names.
QString backupZipName(const QString& kind, const QDateTime& begunAt, bool damagedSource) {
    const QDate d = begunAt.date();
    const QTime t = begunAt.time();
    QString name = kind + QLatin1Char('_') + QString::number(d.year()) + QLatin1Char('-') +
                   twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day()) + QLatin1Char('_') +
                   twoDigits(t.hour()) + QLatin1Char('-') + twoDigits(t.minute()) +
                   QLatin1Char('-') + twoDigits(t.second());
    if (damagedSource) name += QLatin1Char('_') + damagedSourceMark;
    return name + QStringLiteral(".zip");
}

// A number below 2 changes nothing, so a loop can start at 1 and try the plain name first. "a.zip"
// with 2 gives "a-2.zip"; a name without a dot gets the number at its end.
QString numberedBackupName(const QString& name, int n) {
    if (n < 2) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString out = name;
    out.insert(dot < 0 ? out.size() : dot, QLatin1Char('-') + QString::number(n));
    return out;
}

std::optional<QDateTime> backupNameTime(const QString& baseName) {
    // The groups around the words do not capture, so captures 1 to 6 run from year to second. The
    // end is not anchored, which lets the damaged-source mark, a number and the extension follow.
    static const QRegularExpression pattern(
        QStringLiteral(
            "^(?:%1)?(?:%2|%3|%4|%5)_(\\d{4})-(\\d{2})-(\\d{2})_(\\d{2})-(\\d{2})-(\\d{2})")
            .arg(fromDrivePrefix, backupkind::manual, backupkind::automatic, backupkind::safetyCopy,
                 backupkind::handover));
    const QRegularExpressionMatch match = pattern.match(baseName);
    if (!match.hasMatch()) return std::nullopt;
    const auto part = [&match](int i) { return match.captured(i).toInt(); };
    const QDateTime at(QDate(part(1), part(2), part(3)), QTime(part(4), part(5), part(6)));
    // The pattern checks digits, not their range: month 13 or hour 25 matches it and is refused
    // here.
    if (!at.isValid()) return std::nullopt;
    return at;
}

QDateTime importedBackupTime(const QString& chosenName, const QDateTime& fileTime,
                             const QDateTime& arrivedAt) {
    const QDateTime own = backupNameTime(chosenName).value_or(fileTime);
    // A name's time later than the arrival gives way to arrivedAt directly, without trying
    // fileTime. A name that says 14:00 on a file arriving at 12:00 the same day is dated 12:00.
    if (!own.isValid() || own > arrivedAt) return arrivedAt;
    return own;
}

QString importedBackupName(const QString& chosenName, const QDateTime& ownTime,
                           const std::function<bool(const QString&)>& taken, bool replaceTaken) {
    if (isRecognisedBackupName(chosenName)) {
        if (replaceTaken || !taken(chosenName)) return chosenName;
        for (int n = 2;; ++n) {
            const QString name = numberedBackupName(chosenName, n);
            // A numbered form of handoverZipName matches neither the exact name nor a prefix, so
            // the loop stops at 2 and a manual name is made below.
            if (!isRecognisedBackupName(name)) break;
            if (!taken(name)) return name;
        }
    }
    const QString made = backupZipName(backupkind::manual, ownTime);
    // Begins with the unnumbered name. replaceTaken has no effect here: a made name is numbered
    // until taken returns false.
    for (int n = 1;; ++n) {
        const QString name = numberedBackupName(made, n);
        if (!taken(name)) return name;
    }
}

// Digits are drawn one at a time, so leading zeros stay. There are 16,777,216 possible texts and
// two calls may give the same one, so a caller that needs a free name has to check it.
QString randomHex6() {
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<int> digit(0, 15);
    QString out;
    for (int i = 0; i < 6; ++i) out += QLatin1Char("0123456789abcdef"[digit(generator)]);
    return out;
}

QString twoDigits(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

std::int64_t sizeInKilobytes(std::int64_t bytes) {
    // Halves go up: 511 bytes give 0, 512 give 1 and 1,536 give 2.
    return static_cast<std::int64_t>(std::llround(static_cast<double>(bytes) / 1024.0));
}

QString sizeText(std::int64_t bytes, const QString& megabyteUnit) {
    // Just below the limit the kilobytes round up, so 1,048,575 bytes show as 1,024 kilobytes.
    if (bytes <= 1'048'575) return kilobytesText(bytes);
    // Tenths of a megabyte, halves away from zero; the whole megabytes grouped as a count is.
    const auto tenths =
        static_cast<std::int64_t>(std::llround(static_cast<double>(bytes) * 10.0 / 1'048'576.0));
    // Rounding came before this split, so a carry reaches the whole part: 2,050,000 bytes are
    // 19.55 tenths, rounded to 20 and shown as 2.0, never as 1 with a tenth digit of 10.
    return countText(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + megabyteUnit;
}

QString kilobytesText(std::int64_t bytes) {
    return countText(sizeInKilobytes(bytes)) + QStringLiteral(" كيلوبايت");
}

QString backupSizeText(std::int64_t bytes) {
    return sizeText(bytes, QStringLiteral(" ميجا"));
}

// Unlike customerPhotosDirectory, it neither makes the folder nor raises when Documents is
// missing. The folder's name is written out again here and must match the one used there.
std::int64_t photosFolderSize() {
    const auto documents = Platform::knownFolders().documents();
    if (!documents) return 0;
    const QDir folder(*documents + QStringLiteral("/صور_العملاء"));
    if (!folder.exists()) return 0;
    std::int64_t total = 0;
    // Hidden files are asked for because a leading dot hides a file on Unix-like systems. Photos
    // still being copied in begin with one, so they count towards the total.
    for (const QFileInfo& info :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort))
        total += info.size();
    return total;
}
