/*
 * Copies picked pictures into the customer photos folder, ties them to database rows and clears
 * away files that no row names. A pick is checked as a real picture, named after its customer and
 * copied off the UI thread; the caller then gets the path and has to write it to a row in a
 * separate step. Reading goes the other way: a stored path is cut down to its file name and looked
 * up in the present folder. Deleting a customer removes the rows first and the files after. The
 * QFuture overloads run the same work through AppDatabase.
 */
#include "customers/CustomerPhotos.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "backup/BackupFileOps.h"
#include "backup/BackupFiles.h"
#include "customers/CustomerWrites.h"
#include "data/AppDatabase.h"
#include "data/Db.h"
#include "data/QueryHelpers.h"
#include "data/RowOps.h"
#include "data/Schema.h"
#include "engine/AuditLog.h"
#include "platform/Platform.h"
#include "shell/AppScope.h"
#include "shell/FileSystemError.h"
#include "shell/OffUiThread.h"
#include "shell/ScopedProvider.h"

namespace {

[[noreturn]] void fail(const char* sentence) {
    throw std::runtime_error(sentence);
}

// Goes through UTF-16 so that Arabic file names survive: a narrow string would be read in the
// platform's own encoding, which on Windows may not hold them.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

[[noreturn]] void throwMissingSource(const QString& source) {
    throw FileSystemError(QStringLiteral("the picked photo is not there"), source,
                          FileSystemError::Cause::missingSource);
}

}  // namespace

QString photoKindColumn(PhotoKind kind) {
    switch (kind) {
        case PhotoKind::customerPhoto:
            return QStringLiteral("photo_path");
        case PhotoKind::idFront:
            return QStringLiteral("id_front_path");
        case PhotoKind::idBack:
            return QStringLiteral("id_back_path");
    }
    return {};
}

// Returns a reference into customer, so the customer must outlive it; do not pass a temporary and
// keep the result.
const OptText& storedPhotoPath(const Customer& customer, PhotoKind kind) {
    switch (kind) {
        case PhotoKind::idFront:
            return customer.idFrontPath;
        case PhotoKind::idBack:
            return customer.idBackPath;
        case PhotoKind::customerPhoto:
            break;
    }
    return customer.photoPath;
}

// Splits on both kinds of slash, so a path written on Windows also resolves elsewhere:
// "C:\shop\a.jpg" and "/home/shop/a.jpg" both give "a.jpg". An empty result means the path names
// no usable file: it ends in a slash or in "..", or its last part holds a null character or a
// colon, which on Windows could mean a drive or a stream.
QString storedPhotoFileName(const QString& storedPath) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QString name = storedPath.split(separators).constLast().trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
        return {};
    return name;
}

// The folder part of the stored path is ignored, so rows keep working after the photos folder has
// moved. Gives nothing when the path is empty, the folder is not known, the name is unusable or
// the file is gone; callers need no check of their own before it.
std::optional<QString> resolvePhotoPath(const OptText& storedPath) {
    if (!storedPath || storedPath->isEmpty()) return std::nullopt;
    const std::optional<QString> folder = knownCustomerPhotosDirectory();
    if (!folder) return std::nullopt;
    const QString name = storedPhotoFileName(*storedPath);
    if (name.isEmpty()) return std::nullopt;
    const QFileInfo info(*folder + QLatin1Char('/') + name);
    if (!info.exists()) return std::nullopt;
    // A link in the folder that leads out of it, or a folder of that name, is not a photo here.
    const QFileInfo target(info.canonicalFilePath());
    // A comparison of text against a canonical path: it holds only while the known folder is
    // itself in canonical form, otherwise every photo would be turned down.
    if (!target.isFile() || target.absolutePath() != *folder) return std::nullopt;
    return target.filePath();
}

// Goes through resolvePhotoPath, so whatever folder a row names, only a file directly inside the
// photos folder is removed. A removal that fails is not reported.
void deleteFileIfExists(const OptText& storedPath) {
    if (const auto file = resolvePhotoPath(storedPath)) QFile::remove(*file);
}

namespace {

// Copies under a temporary name, flushes, then renames, so a failure halfway never leaves a
// partial picture under the final name. The temporary file is in the same folder because a rename
// is a single step only within one file system. Each failure before the rename is done removes the
// temporary file and throws.
QString copyIntoFolder(const QString& folder, const QString& source, const QString& fileName) {
    // The name must come through the same cut that reading applies, or the row would later resolve
    // to another file: "a/b.jpg" becomes "b.jpg" and is refused.
    if (storedPhotoFileName(fileName) != fileName) fail("اسم ملف الصورة مش مقبول.");
    const QString target = folder + QLatin1Char('/') + fileName;
    if (!QFileInfo(source).isFile()) throwMissingSource(source);
    // A random part in the name keeps two copies running at once from writing to the same file.
    const QString temporary = folder + QLatin1Char('/') + photoCopyPrefix +
                              QUuid::createUuid().toString(QUuid::Id128) + photoCopySuffix;
    std::error_code error;
    std::filesystem::copy_file(fsPath(source), fsPath(temporary),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        QFile::remove(temporary);
        // The source may have gone since the first check (a card pulled out, say), so it is looked
        // at again to report the right cause.
        if (!QFileInfo(source).isFile()) throwMissingSource(source);
        // The copy does not say which side failed: a picture that may not be read is the
        // source's fault, not a folder that may not be written.
        if (!QFileInfo(source).isReadable())
            throw FileSystemError(QStringLiteral("cannot read the picked photo"), source,
                                  FileSystemError::Cause::readDenied);
        throw FileSystemError(
            QStringLiteral("cannot copy the photo: ") + QString::fromStdString(error.message()),
            temporary, fileFailureCause(error));
    }
    // The content is durable before the rename, and the rename before the row that names the
    // file is written.
    try {
        syncFileToDisk(temporary);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // Replaces a file already at target, which QFile::rename would refuse to do; picking a photo
    // again depends on this.
    std::filesystem::rename(fsPath(temporary), fsPath(target), error);
    if (error) {
        QFile::remove(temporary);
        throw FileSystemError(QStringLiteral("cannot put the photo in place: ") +
                                  QString::fromStdString(error.message()),
                              target, fileFailureCause(error));
    }
    syncToDisk(folder);
    return target;
}

}  // namespace

QString copyIntoPhotosFolder(const QString& source, const QString& fileName) {
    return copyIntoFolder(customerPhotosDirectory(), source, fileName);
}

QString notAPictureSentence() {
    return QStringLiteral("الملف ده مش صورة أو مش بيتقري.");
}

// The extension comes from the content, not from the picked name: a PNG called "x.jpg" is stored
// as ".png". Throws when the file is missing or does not decode.
QString storedPhotoExtension(const QString& pickedPath) {
    if (!QFileInfo(pickedPath).isFile()) throwMissingSource(pickedPath);
    QImageReader reader(pickedPath);
    reader.setDecideFormatFromContent(true);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    // A large picture is checked at a reduced size (JPEG decodes it that way cheaply).
    const QSize full = reader.size();
    // Fits the picture in 1024 by 1024 with its proportions kept: 4000 by 3000 is decoded at 1024
    // by 768, while 800 by 600 is left as it is. This affects the check alone; the file is copied
    // unchanged.
    if (full.isValid() && (full.width() > 1024 || full.height() > 1024))
        reader.setScaledSize(full.scaled(1024, 1024, Qt::KeepAspectRatio));
    // Decoded in full: a file that only starts like a picture is none.
    if (format.isEmpty() || reader.read().isNull()) {
        // A file that vanished during the check also fails to decode, so it is told apart here
        // from one that is not a picture.
        if (!QFileInfo(pickedPath).isFile()) throwMissingSource(pickedPath);
        throw std::runtime_error(notAPictureSentence().toStdString());
    }
    // Qt names these two formats by their long names; the others serve as the extension directly,
    // "png" giving ".png".
    if (format == QLatin1String("jpeg")) return QStringLiteral(".jpg");
    if (format == QLatin1String("tiff")) return QStringLiteral(".tif");
    return QLatin1Char('.') + format;
}

namespace {

// sweepStrayPhotoFiles knows the app's pictures by the same leading word, so the two must change
// together. The dash after the id keeps customer 1 from matching the files of customer 12.
QString customerFilePrefix(std::int64_t customerId) {
    return QStringLiteral("عميل-") + QString::number(customerId) + QLatin1Char('-');
}

}  // namespace

// The name carries no time, so a second pick of the same kind and format replaces the first file.
// A pick in another format gets another extension and leaves the earlier file beside it. The
// worker owns copies of the folder, stem and source, so it refers to nothing in this coroutine.
QCoro::Task<QString> storePickedPhoto(std::int64_t customerId, PhotoKind kind, QString picked) {
    const QString folder = customerPhotosDirectory();
    const QString stem = customerFilePrefix(customerId) + photoKindFileTag(kind);
    auto storing = runOffUiThread([folder, stem, source = std::move(picked)] {
        return copyIntoFolder(folder, source, stem + storedPhotoExtension(source));
    });
    co_return co_await std::move(storing);
}

// A customer can have many extra photos, so the name carries the time in milliseconds instead of a
// kind.
QCoro::Task<QString> storePickedExtraPhoto(std::int64_t customerId, QString picked) {
    const QString folder = customerPhotosDirectory();
    const QString stem = customerFilePrefix(customerId) + QStringLiteral("زيادة-") +
                         QString::number(Platform::clock().now().toMSecsSinceEpoch());
    auto storing = runOffUiThread([folder, stem, source = std::move(picked)] {
        const QString extension = storedPhotoExtension(source);
        QString name = stem + extension;
        // Two picks in the same millisecond would share a name and the second would replace the
        // first, so a number is added until the name is free: stem.jpg, then stem-1.jpg, then
        // stem-2.jpg.
        for (int n = 1; QFileInfo::exists(folder + QLatin1Char('/') + name); ++n)
            name = stem + QLatin1Char('-') + QString::number(n) + extension;
        return copyIntoFolder(folder, source, name);
    });
    co_return co_await std::move(storing);
}

// Gives nothing when the user picks no image. Otherwise the file is stored but no row names it
// yet: the caller has to pass the path to setCustomerPhotoPath.
QCoro::Task<std::optional<QString>> saveCustomerPhoto(std::int64_t customerId, PhotoKind kind,
                                                      QString pickerTitle) {
    const std::optional<QString> picked = co_await Platform::imagePicker().pickImage(pickerTitle);
    if (!picked) co_return std::nullopt;
    auto storing = storePickedPhoto(customerId, kind, *picked);
    co_return co_await std::move(storing);
}

// As saveCustomerPhoto, but the path belongs in a new row, through insertExtraPhoto.
QCoro::Task<std::optional<QString>> addExtraPhoto(std::int64_t customerId, QString pickerTitle) {
    const std::optional<QString> picked = co_await Platform::imagePicker().pickImage(pickerTitle);
    if (!picked) co_return std::nullopt;
    auto storing = storePickedExtraPhoto(customerId, *picked);
    co_return co_await std::move(storing);
}

// Removes leftover temporary copies and customer pictures that no row names, and returns how many
// went. Does nothing while the photos folder is not known.
int sweepStrayPhotoFiles(Db& db, const QDateTime& before) {
    const std::optional<QString> folder = knownCustomerPhotosDirectory();
    if (!folder) return 0;
    QSet<QString> named;
    db.queryEach(QStringLiteral("SELECT photo_path FROM customers UNION ALL SELECT id_front_path "
                                "FROM customers UNION ALL SELECT id_back_path FROM customers "
                                "UNION ALL SELECT path FROM extra_photos"),
                 {}, [&](const ResultRow& row) {
                     // Null columns are passed over. Names are collected rather than paths, since
                     // rows may hold folders from another machine.
                     if (const auto* text = std::get_if<QString>(&row.at(0)))
                         named.insert(storedPhotoFileName(*text));
                 });
    int removed = 0;
    const QFileInfoList files =
        QDir(*folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        const bool temporary = isPhotoCopyName(name);
        // Only names with the app's own prefix can be stray, so other files put in the folder are
        // left alone.
        const bool stray = name.startsWith(QStringLiteral("عميل-")) && !named.contains(name);
        // Links and files modified at or after before are kept, whatever their name.
        if (!(temporary || stray) || file.isSymLink() || file.lastModified() >= before) continue;
        if (QFile::remove(file.filePath())) ++removed;
    }
    return removed;
}

QFuture<int> sweepStrayPhotoFiles(AppDatabase& database, const QDateTime& before) {
    // Captures by value because the work may run after the caller's arguments are gone; the other
    // overloads taking an AppDatabase do the same.
    return database.run([=](Db& db) { return sweepStrayPhotoFiles(db, before); });
}

// Changes the row alone: the file named before stays in the folder. Unlike the national id, a
// photo path does not mark the contracts unsynced.
std::int64_t setCustomerPhotoPath(Db& db, std::int64_t customerId, PhotoKind kind,
                                  const OptText& path) {
    return db.update(schema::customers(), {{photoKindColumn(kind), toSqlValue(path)}},
                     QStringLiteral("id = ?"), {customerId});
}

// One transaction for both writes, so a new number is never saved with the customer's contracts
// still counted as synced. When no customer has the id, nothing is marked and 0 is returned.
std::int64_t setCustomerNationalId(Db& db, std::int64_t customerId, const OptText& nationalId) {
    return db.transaction([&] {
        const std::int64_t changed = db.update(
            schema::customers(), {{QStringLiteral("national_id"), toSqlValue(nationalId)}},
            QStringLiteral("id = ?"), {customerId});
        if (changed > 0) markContractsUnsynced(db, {.customerId = customerId});
        return changed;
    });
}

std::int64_t insertExtraPhoto(Db& db, std::int64_t customerId, const QString& path) {
    return db.insert(schema::extraPhotos(),
                     {{QStringLiteral("customer_id"), customerId}, {QStringLiteral("path"), path}});
}

// Removes the row alone; the picture stays in the folder until it is deleted separately.
std::int64_t deleteExtraPhoto(Db& db, std::int64_t photoId) {
    return db.deleteWhere(schema::extraPhotos(), QStringLiteral("id = ?"), {photoId});
}

// Returns the reason when the deletion is refused, with every file untouched, and nothing when it
// went through. The paths are gathered first because they cannot be read once the rows are gone.
// Inside a caller's transaction the files are left in place even after success.
std::optional<QString> deleteCustomerWithPhotos(Db& db, const QString& userName,
                                                std::int64_t customerId) {
    std::vector<OptText> files;
    if (const auto customer = customerById(db, customerId))
        files = {customer->photoPath, customer->idFrontPath, customer->idBackPath};
    for (const ExtraPhoto& photo : extraPhotosOf(db, customerId)) files.push_back(photo.path);
    if (auto refusal = deleteCustomer(db, userName, customerId)) return refusal;
    // Only once the deletion holds: a rolled-back one keeps every picture.
    if (db.inTransaction()) return std::nullopt;
    // A file that another row still names (data put together from two shops, a restored copy)
    // stays for that row.
    QSet<QString> stillNamed;
    // Has to run after the deletion: before it, the customer's own row would still name his
    // pictures and none would be removed.
    db.queryEach(QStringLiteral("SELECT photo_path FROM customers UNION ALL SELECT id_front_path "
                                "FROM customers UNION ALL SELECT id_back_path FROM customers "
                                "UNION ALL SELECT path FROM extra_photos"),
                 {}, [&](const ResultRow& row) {
                     if (const auto* text = std::get_if<QString>(&row.at(0)))
                         stillNamed.insert(storedPhotoFileName(*text));
                 });
    for (const OptText& file : files)
        if (file && !stillNamed.contains(storedPhotoFileName(*file))) deleteFileIfExists(file);
    return std::nullopt;
}

QFuture<std::int64_t> setCustomerPhotoPath(AppDatabase& database, std::int64_t customerId,
                                           PhotoKind kind, const OptText& path) {
    return database.run([=](Db& db) { return setCustomerPhotoPath(db, customerId, kind, path); });
}

QFuture<std::int64_t> setCustomerNationalId(AppDatabase& database, std::int64_t customerId,
                                            const OptText& nationalId) {
    return database.run([=](Db& db) { return setCustomerNationalId(db, customerId, nationalId); });
}

QFuture<std::int64_t> insertExtraPhoto(AppDatabase& database, std::int64_t customerId,
                                       const QString& path) {
    return database.run([=](Db& db) { return insertExtraPhoto(db, customerId, path); });
}

QFuture<std::int64_t> deleteExtraPhoto(AppDatabase& database, std::int64_t photoId) {
    return database.run([=](Db& db) { return deleteExtraPhoto(db, photoId); });
}

QFuture<std::optional<QString>> deleteCustomerWithPhotos(AppDatabase& database,
                                                         const QString& userName,
                                                         std::int64_t customerId) {
    return database.run([=](Db& db) { return deleteCustomerWithPhotos(db, userName, customerId); });
}

namespace {

// Keeps the extra photos providers by customer id. Each one depends on the scope's data revision,
// so the list follows changes to the data.
class ExtraPhotosFamily : public QObject {
  public:
    explicit ExtraPhotosFamily(AppScope& scope)
        : family_([family = ScopeRef(scope)](const std::int64_t& id) {
              return makeScopedProvider<std::vector<ExtraPhoto>>(
                  *family, {&family->dataRevision()},
                  [id](ScopeRef scope) -> QCoro::Task<std::vector<ExtraPhoto>> {
                      // id is the lambda's own copy: the family hands it over by reference, and
                      // loading happens after that call has returned.
                      auto photos = extraPhotosOf(scope->database(), id);
                      co_return co_await photos;
                  });
          }) {}

    std::shared_ptr<FutureProvider<std::vector<ExtraPhoto>>> watch(std::int64_t id) {
        return family_.watch(id);
    }

  private:
    ProviderFamily<std::int64_t, std::vector<ExtraPhoto>> family_;
};

struct ExtraPhotosFamilyTag {
    using Provider = ExtraPhotosFamily;
    static std::unique_ptr<Provider> create(AppScope& scope) {
        return std::make_unique<ExtraPhotosFamily>(scope);
    }
};

}  // namespace

std::shared_ptr<FutureProvider<std::vector<ExtraPhoto>>> extraPhotosProvider(
    AppScope& scope, std::int64_t customerId) {
    return scope.provider<ExtraPhotosFamilyTag>().watch(customerId);
}

// Counts from 0 to 2 by files present, not by paths stored: a side whose row has a path but whose
// file is gone counts as missing. A front that resolves and an empty back give 1.
int missingIdCardSides(const OptText& frontPath, const OptText& backPath) {
    return (resolvePhotoPath(frontPath) ? 0 : 1) + (resolvePhotoPath(backPath) ? 0 : 1);
}
