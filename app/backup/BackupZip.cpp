/*
 * Writes a backup as a zip and reads one back, on top of libzip. writeBackupZip adds the database
 * entry and the photos, lets zip_close do the packing, then syncs the file to disk. BackupArchive
 * checks the whole directory in its constructor, names and sizes both, before a byte is unpacked;
 * its extract methods then hold each entry to the size recorded there. Refusals of a backup are
 * thrown as BackupError with a sentence for the user, failures to write as FileSystemError with a
 * cause. The limits are shared by all threads behind one mutex.
 */
#include "backup/BackupZip.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <mutex>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "backup/CreateBackup.h"
#include "platform/WholeFile.h"
#include "shell/FileSystemError.h"

namespace {

// Deflate's fastest level: on a shop of ten years it packs the database in well under half the
// time of the default level, into a file of about the same size (SQLite pages compress alike at
// every level).
constexpr int databaseDeflateLevel = 1;

std::mutex& limitsMutex() {
    static std::mutex m;
    return m;
}

std::optional<ZipLimits>& limitsForTesting() {
    static std::optional<ZipLimits> limits;
    return limits;
}

// A libzip source on a file, by its full path (wide on Windows).
zip_source_t* fileSource(const QString& path, zip_error_t* error) {
#ifdef Q_OS_WIN
    // Start 0 and length -1 take the whole file. On failure the result is null and error says why.
    // The source belongs to the caller until an archive accepts it.
    return zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, error);
#else
    return zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, error);
#endif
}

QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// The cause of a failed zip step by the system error libzip kept (an errno; on Windows, libzip
// keeps the system's codes it has no errno for as 10000 + the code).
FileSystemError::Cause zipFailureCause(zip_error_t* error) {
    // Only an error of the system type carries a system code; the other types, such as a zlib
    // error, have none to translate.
    if (zip_error_system_type(error) != ZIP_ET_SYS) return FileSystemError::Cause::storage;
    const int code = zip_error_code_system(error);
#ifdef Q_OS_WIN
    // Windows codes 32 and 33, a sharing violation and a lock violation: another program holds the
    // file.
    if (code == 10032 || code == 10033) return FileSystemError::Cause::busy;
#endif
    return fileFailureCause(std::error_code(code, std::generic_category()));
}

// The photo entries' share of the progress is counted by bytes, so the database entry, which
// is compressed, weighs what its size says.
struct ProgressState {
    const ZipWriteProgress* report;
};

void onZipProgress(zip_t*, double share, void* state) {
    const auto* s = static_cast<ProgressState*>(state);
    // Both the pointer and the function are tested, since calling an empty std::function throws,
    // and here that would happen inside libzip's callback.
    if (s->report && *s->report) (*s->report)(share);
}

// Qt's permission bits as the Unix mode a zip tool reads.
unsigned unixMode(QFileDevice::Permissions p) {
    const auto bits = static_cast<unsigned>(p.toInt());
    // Qt keeps owner, user, group and other in one hex digit each; the user digit is skipped.
    // 0x6644 gives 6, 4 and 4, which is mode 0644.
    return (((bits >> 12) & 7u) << 6) | (((bits >> 4) & 7u) << 3) | (bits & 7u);
}

bool hasControlCharacter(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

QStringList nameElements(const QString& name) {
    // Both slashes separate on every platform, so a name such as "a\..\b" is taken apart and
    // refused on Linux as on Windows.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return name.split(separators);
}

bool isDeviceName(const QString& element) {
    // Windows reserves these names with an extension too: "con.txt" matches, "console" does not.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return device.match(element.trimmed()).hasMatch();
}

// An entry name that could lead anywhere but below the folder it is unpacked into: absolute as a
// whole or from any element on (an empty element, as in "صور//etc"), a drive (any ":"), a
// control character, or an element that is ".", ".." or a device name. Only a folder entry's
// final "/" leaves an empty last element.
bool isUnsafeEntryName(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char(':')) || hasControlCharacter(name)) return true;
    const QStringList elements = nameElements(name);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QString& element = elements.at(i);
        if (element.isEmpty()) {
            // "a/" splits into "a" and an empty last element, which passes. "/" splits into two
            // empty ones and is refused at the first, and "a\" is refused because its end is not
            // "/".
            if (i + 1 == elements.size() && i > 0 && name.endsWith(QLatin1Char('/'))) continue;
            return true;
        }
        if (element == QLatin1String(".") || element == QLatin1String("..") ||
            isDeviceName(element))
            return true;
    }
    return false;
}

QString photoBaseName(const QString& name) {
    const QStringList elements = nameElements(name);
    // Walks from the end to the last element that has text: "x/y/b.jpg" gives "b.jpg".
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (!it->isEmpty()) return *it;
    return {};
}

}  // namespace

QString cannotOpenBackupSentence() {
    return QStringLiteral("ملف النسخة تالف — مش قادرين نفتحه");
}

QString missingBackupSentence() {
    return QStringLiteral("ملف النسخة مش موجود");
}

QString noDatabaseEntrySentence() {
    return QStringLiteral(
        "الملف ده مش نسخة بيلومار — جوّاه مفيش بيانات التطبيق. اختار ملف اسمه بيبدأ بـ«نسخة» أو "
        "«تلقائية» أو «تسليم».");
}

QString unsafeEntriesSentence() {
    return QStringLiteral(
        "ملف النسخة جوّاه ملفات بأسماء مش مقبولة — مش هنرجّعه، ومفيش حاجة اتغيرت عندك.");
}

QString oversizedBackupSentence() {
    return QStringLiteral(
        "ملف النسخة أكبر من المعقول أو مفيش مساحة كفاية على الجهاز — مش هنرجّعه، ومفيش حاجة "
        "اتغيرت عندك.");
}

ZipLimits zipLimits() {
    std::lock_guard lock(limitsMutex());
    // Returns a copy, so an archive being checked keeps the same limits even if they are set again
    // meanwhile.
    return limitsForTesting().value_or(ZipLimits{});
}

void setZipLimitsForTesting(std::optional<ZipLimits> limits) {
    std::lock_guard lock(limitsMutex());
    limitsForTesting() = limits;
}

bool isSafePhotoBaseName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    static const QRegularExpression refused(QStringLiteral("[/\\\\:*?\"<>|]"));
    if (name.contains(refused) || hasControlCharacter(name)) return false;
    // Windows drops a final dot or space, so "a.jpg." would land on the name "a.jpg".
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) return false;
    return !isDeviceName(name);
}

void writeBackupZip(const QString& path, const QString& databaseFile, const QStringList& photos,
                    const ZipWriteProgress& progress) {
    zip_error_t error;
    zip_error_init(&error);
    // Always throws, so the code after a call to it can count on success. The error is released
    // first; why must therefore be a finished text, not something still read from it.
    const auto fail = [&](const QString& why, FileSystemError::Cause cause) {
        zip_error_fini(&error);
        removeFileQuietly(path);
        throw FileSystemError(QStringLiteral("cannot write the backup zip: ") + why, path, cause);
    };
    zip_source_t* target = fileSource(path, &error);
    if (!target) fail(zipErrorText(&error), zipFailureCause(&error));
    zip_t* archive = zip_open_from_source(target, ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) {
        // libzip takes over a source only when the call succeeds. After a failure it is still ours
        // to free, here and after zip_file_add below.
        zip_source_free(target);
        fail(zipErrorText(&error), zipFailureCause(&error));
    }
    const auto add = [&](const QString& file, const QString& name, bool compress) {
        zip_source_t* source = fileSource(file, &error);
        if (!source) return false;
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        const QFileInfo info(file);
        // 0100000 marks a regular file. The Unix mode sits in the upper 16 bits of the external
        // attributes, hence the shift by 16 below.
        const auto mode = static_cast<zip_uint32_t>(0100000 | unixMode(info.permissions()));
        const qint64 mtime = info.lastModified().toSecsSinceEpoch();
        // The zip's own time has a two-second step: the extended timestamp keeps the second.
        const auto seconds = static_cast<quint32>(mtime);
        // The first byte says that a modification time follows, then come its four bytes, lowest
        // first: 0x66554433 is written as 33 44 55 66.
        const zip_uint8_t stamp[5] = {1, zip_uint8_t(seconds), zip_uint8_t(seconds >> 8),
                                      zip_uint8_t(seconds >> 16), zip_uint8_t(seconds >> 24)};
        return zip_set_file_compression(archive, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                        compress ? databaseDeflateLevel : 0) == 0 &&
               zip_file_set_mtime(archive, i, mtime, 0) == 0 &&
               zip_file_extra_field_set(archive, i, 0x5455, ZIP_EXTRA_FIELD_NEW, stamp,
                                        sizeof stamp, ZIP_FL_LOCAL | ZIP_FL_CENTRAL) == 0 &&
               zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
    };
    bool added = add(databaseFile, backupDatabaseEntry, true);
    // Stops at the first failure. A photo keeps only the last part of its path, and zip_file_add
    // without the overwrite flag refuses a name already present, so two photos of the same name
    // fail the whole backup.
    for (qsizetype i = 0; added && i < photos.size(); ++i)
        added = add(photos[i], backupPhotoEntryPrefix + lastPathPart(photos[i]), false);
    if (!added) {
        // Text and cause are taken before zip_discard, which frees the archive together with its
        // error.
        const QString why = zipErrorText(zip_get_error(archive));
        const FileSystemError::Cause cause = zipFailureCause(zip_get_error(archive));
        zip_discard(archive);
        fail(why, cause);
    }
    // The callback is called during zip_close and reads this state through a pointer, so it has to
    // live until then. The step of 0.01 limits the calls to about one per percent.
    ProgressState state{&progress};
    zip_register_progress_callback_with_state(archive, 0.01, onZipProgress, nullptr, &state);
    // The files are read, packed and written only here, so they must still be in place and
    // unchanged. A failed close leaves the archive open, and it has to be discarded.
    if (zip_close(archive) != 0) {
        const QString why = zipErrorText(zip_get_error(archive));
        const FileSystemError::Cause cause = zipFailureCause(zip_get_error(archive));
        zip_discard(archive);
        fail(why, cause);
    }
    try {
        syncFileToDisk(path);
    } catch (const FileSystemError& e) {
        fail(e.message(), e.cause());
    }
    zip_error_fini(&error);
}

struct BackupArchive::Handle {
    // Opened for reading only, so there is nothing to save and discarding is enough. As a member
    // of its own it also closes the archive when the constructor throws halfway, a case in which
    // ~BackupArchive does not run.
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive) zip_discard(archive);
    }
};

BackupArchive::BackupArchive(const QString& path) : handle_(std::make_unique<Handle>()) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = fileSource(path, &error);
    if (source) {
        // ZIP_CHECKCONS makes libzip compare the entries' own headers with the central directory
        // and refuse an archive where they disagree.
        handle_->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!handle_->archive) zip_source_free(source);
    }
    // A file that is not there is not a damaged one.
    const bool missing = !handle_->archive && zip_error_code_zip(&error) == ZIP_ER_NOENT;
    zip_error_fini(&error);
    if (missing) throw BackupError(missingBackupSentence());
    if (!handle_->archive) throw BackupError(cannotOpenBackupSentence());

    const ZipLimits limits = zipLimits();
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    if (count < 0) throw BackupError(cannotOpenBackupSentence());
    // Checked before the loop, so a huge directory is turned away without being walked.
    if (count > limits.maxEntries) throw BackupError(oversizedBackupSentence());
    std::int64_t totalPacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(handle_->archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            throw BackupError(cannotOpenBackupSentence());
        const QString name = QString::fromUtf8(st.name);
        if (isUnsafeEntryName(name)) throw BackupError(unsafeEntriesSentence());
        const bool folder = name.endsWith(QLatin1Char('/'));
        const auto size = static_cast<std::int64_t>(st.size);
        // A size of 2^63 or more turns negative in the cast and is refused. Bounding each size
        // first also keeps the sum below from growing by more than one limit at a time.
        if (size < 0 || size > limits.maxTotalBytes) throw BackupError(oversizedBackupSentence());
        const std::int64_t packed =
            (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<std::int64_t>(st.comp_size) : size;
        // Limits how far an entry may swell. With a ratio of 10 and a slack of 1000, 50 packed
        // bytes could declare up to 1500. The slack spares small entries that pack very well; an
        // entry without a packed size counts as stored.
        if (packed < 0 || size > packed * limits.maxRatio + limits.ratioSlackBytes)
            throw BackupError(oversizedBackupSentence());
        totalSize_ += size;
        totalPacked += packed;
        // The same test over the running totals stops many entries that each stay within their own
        // slack but together unpack to far too much.
        if (totalSize_ > limits.maxTotalBytes ||
            totalSize_ > totalPacked * limits.maxArchiveRatio + limits.archiveSlackBytes)
            throw BackupError(oversizedBackupSentence());
        // Folder entries have passed the name and size checks by now, but are not kept.
        if (folder) continue;
        if (name == backupDatabaseEntry) {
            if (database_) continue;  // the first one counts
            if (size > limits.maxDatabaseBytes) throw BackupError(oversizedBackupSentence());
            database_ = static_cast<std::uint64_t>(i);
            databaseSize_ = size;
        } else if (name.startsWith(backupPhotoEntryPrefix)) {
            // Folders below the prefix are dropped: only the base name is kept, and it has to pass
            // the stricter test for a file name.
            const QString base = photoBaseName(name);
            if (!isSafePhotoBaseName(base)) throw BackupError(unsafeEntriesSentence());
            if (size > limits.maxPhotoBytes) throw BackupError(oversizedBackupSentence());
            photos_.push_back(Photo{static_cast<std::uint64_t>(i), base, size});
        }
    }
}

// Defined here because the unique_ptr needs the complete Handle to destroy it.
BackupArchive::~BackupArchive() = default;

void BackupArchive::extractDatabase(const QString& path) const {
    // An archive without a database opens normally; it is refused only when the database is asked
    // for.
    if (!database_) throw BackupError(noDatabaseEntrySentence());
    extract(*database_, databaseSize_, path);
}

void BackupArchive::extractPhoto(const Photo& photo, const QString& path) const {
    extract(photo.index, photo.size, path);
}

void BackupArchive::extract(std::uint64_t index, std::int64_t size, const QString& path) const {
    zip_file_t* entry = zip_fopen_index(handle_->archive, index, 0);
    if (!entry) throw BackupError(cannotOpenBackupSentence());
    // The entry is closed however the write ends; a damaged entry is refused (its file removed
    // with every other failed write), never written on.
    bool damaged = false;
    const auto writeEntry = [&](QIODevice& out) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        std::int64_t written = 0;
        for (;;) {
            const zip_int64_t n =
                zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (n < 0) {
                damaged = true;
                break;
            }
            if (n == 0) break;
            written += n;
            // Tested before the write, so no more than the declared size reaches the disk even if
            // the entry goes on.
            if (written > size) {
                damaged = true;  // more than the directory said
                break;
            }
            // False stands for a failed write to the target, while a damaged entry leaves through
            // the exception below.
            if (out.write(buffer.constData(), n) != n) return false;
        }
        // Catches an entry that ends early: 900 bytes read where the directory said 1000.
        if (written != size) damaged = true;
        if (damaged) throw BackupError(cannotOpenBackupSentence());
        return true;
    };
    try {
        // Only filesystem errors are turned into a FileSystemError; the rest, the BackupError from
        // writeEntry included, pass through unchanged once the entry is closed.
        writeFileInPlace(path, writeEntry);
    } catch (const std::filesystem::filesystem_error& e) {
        zip_fclose(entry);
        throw FileSystemError(
            QStringLiteral("cannot write an unpacked file: ") + QString::fromLocal8Bit(e.what()),
            path, fileFailureCause(e.code()));
    } catch (...) {
        zip_fclose(entry);
        throw;
    }
    // An error can still come out at the close, when the file is already fully written, so it is
    // removed here by hand.
    if (zip_fclose(entry) != 0) {
        removeFileQuietly(path);
        throw BackupError(cannotOpenBackupSentence());
    }
}
